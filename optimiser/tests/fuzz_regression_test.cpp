// Inputs the fuzzers found, kept in fuzz/regressions/TARGET/ and replayed here through the
// reader and the whole run (default and lossy options), each with what must now happen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "codec/gif_io.h"
#include "codec/tempfiles.h"
#include "optimiser/optimiser.h"

namespace fs = std::filesystem;

namespace {

class QuietHost : public CodecHost {
public:
    void Report(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

}  // namespace

TEST(FuzzRegressions, TinyFileAnnouncingAHugeDamagedFrameLoadsNothingOfIt)
{
    // 2,625 bytes declaring a 9503 x 7936 frame on a 65535 x 64894 screen, its data damaged:
    // the run did work for 75 million pixels the file does not hold (a fuzz timeout). Now
    // the file's budget refuses the frame before anything is allocated for it.
    GifDocument doc;
    doc.FSourceName = std::string(OMBRELT_FUZZ_REGRESSIONS) + "/compress_lossy/tiny-file-huge-damaged-frame.gif";
    QuietHost host;
    ASSERT_TRUE(ReadGif(doc, host));
    EXPECT_TRUE(doc.FFrames.empty());
    EXPECT_EQ(doc.FReadFault, ReadFault::TooLarge);
}

TEST(FuzzRegressions, AFrameAnnouncingMorePixelsThanTheRestOfTheFileCouldHoldIsNotLoaded)
{
    // 31,070 bytes; its sixth frame, near the end, announces 23208 x 6087 pixels (141
    // million) outside a 76 x 80 screen, with a few bytes of data (a fuzz timeout: the run
    // worked on all of them). The frames before it are kept.
    GifDocument doc;
    doc.FSourceName = std::string(OMBRELT_FUZZ_REGRESSIONS) + "/compress/huge-frame-near-the-end.gif";
    QuietHost host;
    ASSERT_TRUE(ReadGif(doc, host));
    EXPECT_EQ(doc.FFrames.size(), 5u);
    EXPECT_NE(doc.FReadFault, ReadFault::Whole);  // an earlier frame is damaged already
}

TEST(FuzzRegressions, EveryKeptInputRunsToTheEnd)
{
    ScopedTempDir temp;
    for (const char* target : {"gif_reader", "compress", "compress_lossy", "view_loader"}) {
        const fs::path dir = fs::path(OMBRELT_FUZZ_REGRESSIONS) / target;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            for (bool lossy : {false, true}) {
                GifDocument doc;
                doc.FSourceName = entry.path().string();
                doc.FTempFolder = temp.Path();
                QuietHost host;
                if (!ReadGif(doc, host)) continue;
                CompressSettings settings;
                if (lossy) {
                    settings.FReduceLevel = 3;
                    settings.cbxSmoothingNoise = true;
                }
                const CompressResult res = Compress(doc, host, settings);
                if (res.ran) {
                    EXPECT_EQ(res.partialSource, doc.FReadFault != ReadFault::Whole);
                }
                if (!doc.FResultName.empty()) unlink(doc.FResultName.c_str());
            }
        }
    }
}
