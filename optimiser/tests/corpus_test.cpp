// Whole-corpus checks: compressed files keep their look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "codec/gif_io.h"
#include "corpus.h"
#include "optimiser/compose.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"
#include "test_doc.h"

namespace {

std::string Name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return path.substr(slash + 1, path.size() - slash - 5);
}

}  // namespace

TEST(CorpusCompress, ConformanceFilesComposeToTheirReferencesWithDefaultOptions)
{
    ScopedTempDir temp;  // results of a run of these tests at the same time go elsewhere
    std::vector<std::string> files;
    ListGifs(CorpusPath("conformance/gifs"), files);
    ASSERT_GE(files.size(), 13u);
    for (const std::string& path : files) {
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = path;
        doc.FTempFolder = temp.Path();
        ASSERT_TRUE(ReadGif(doc, host)) << path;
        std::vector<ComposedPicture> expected;
        ASSERT_TRUE(ReferencePictures(Name(path), doc, expected)) << path;
        const CompressResult res = Compress(doc, host, CompressSettings{});
        ASSERT_TRUE(res.ran) << path;
        EXPECT_FALSE(res.sourceKept) << path;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result)) << path;
        std::remove(res.resultName.c_str());
        const std::vector<ComposedPicture> want = Collapse(expected), got = Collapse(ComposeAll(result));
        ASSERT_EQ(got.size(), want.size()) << path;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_TRUE(got[k].pixels == want[k].pixels) << path << " picture " << k;
            if (want.size() > 1) {
                EXPECT_EQ(got[k].delay, want[k].delay) << path << " picture " << k;
            }
        }
    }
}

TEST(CorpusCompress, RealFilesKeepTheirPicturesAndTimesWithLosslessOptions)
{
    ScopedTempDir temp;  // results of a run of these tests at the same time go elsewhere
    std::vector<std::string> files;
    ListGifs(CorpusPath("real"), files);
    ASSERT_GE(files.size(), 40u);
    for (const std::string& path : files) {
        for (const bool global : {true, false}) {
            GifDocument doc;
            RecordingHost host;
            doc.FSourceName = path;
            doc.FTempFolder = temp.Path();
            if (!ReadGif(doc, host) || doc.FFrames.empty()) continue;  // the reader said why
            CompressSettings s;
            s.useGlobPal = global;
            s.exactRun = true;  // the two versions of old, and their fallback
            const CompressResult res = Compress(doc, host, s);
            ASSERT_TRUE(res.ran) << path;
            // The writer drops empty frames, so a file of only empty frames cannot come out
            // looking the same: its copy is the result then. Every other file compresses.
            bool allEmpty = true;
            for (const BMPItem* f : doc.FFrames) allEmpty &= f->PixelCount() == 0;
            EXPECT_EQ(res.sourceKept, allEmpty) << path << (global ? "" : " (local palettes)");
            if (res.sourceKept) {
                // Only the global-palette trial traces that it looks different; either way
                // the run reports that the result is an unchanged copy.
                if (global) {
                    EXPECT_TRUE(host.Traced("looks different")) << path;
                }
                EXPECT_NE(std::find(host.reports.begin(), host.reports.end(), std::string(host.Text(5111))),
                          host.reports.end())
                    << path << (global ? "" : " (local palettes)");
                EXPECT_EQ(res.resultSize, doc.FSourceSize);
            }
            GifDocument result;
            ASSERT_TRUE(ReadForCompose(res.resultName, result)) << path;
            std::remove(res.resultName.c_str());
            EXPECT_TRUE(SameLook(doc, result)) << path;
        }
    }
}

TEST(CorpusCompress, DamagedFilesCompressToWhatWasReadOrStopWithAMessage)
{
    ScopedTempDir temp;  // results of a run of these tests at the same time go elsewhere
    std::vector<std::string> files;
    ListGifs(CorpusPath("malformed"), files);
    ASSERT_GE(files.size(), 20u);
    for (const std::string& path : files) {
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = path;
        doc.FTempFolder = temp.Path();
        if (!ReadGif(doc, host) || doc.FFrames.empty()) {
            EXPECT_FALSE(host.reports.empty()) << path;
            continue;
        }
        const CompressResult res = Compress(doc, host, CompressSettings{});
        ASSERT_TRUE(res.ran) << path;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result)) << path;
        std::remove(res.resultName.c_str());
        EXPECT_TRUE(SameLook(doc, result)) << path;
    }
}
