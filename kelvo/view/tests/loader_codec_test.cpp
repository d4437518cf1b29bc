// The view's loader and the codec read every corpus file alike: the same frames, the same
// loop count and the same composed pictures (the loader's show its background colour where
// the codec's are clear).
#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "kelvo/view/gifloader.h"
#include "kelvo/view/tests/gif_builder.h"
#include "optimiser/compose.h"
#include "codec/tests/corpus_dir.h"

namespace {

namespace fs = std::filesystem;

// The colour value 0x00BBGGRR the loader starts from and clears to.
constexpr uint32_t kBack = 0x446688;

QRgb AsLoaderPixel(Rgba codec)
{
    if ((codec >> 24) == 0) return ColorToRgb(kBack);
    return qRgb(codec & 0xFF, (codec >> 8) & 0xFF, (codec >> 16) & 0xFF);
}

TEST(LoaderAndCodec, AgreeOnEveryCorpusFile)
{
    const fs::path root(CorpusFile(""));
    ASSERT_TRUE(fs::is_directory(root));
    int compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".gif") continue;
        const std::string path = e.path().string();
        SCOPED_TRACE(path);
        GifDocument doc;
        const bool read = ReadForCompose(path, doc);
        const Decoded view = DecodeBytes(ReadAll(path), true, kBack);
        if (!read) {
            EXPECT_TRUE(view.code == GifBadFormat || view.code == GifBadVersion) << view.code;
            continue;
        }
        // A file past the view's own memory limits loads as far as they allow.
        if (view.code == GifTooLarge) {
            ASSERT_LE(view.frames.size(), doc.FFrames.size());
        } else {
            ASSERT_EQ(view.code, GifOk);
            ASSERT_EQ(view.frames.size(), doc.FFrames.size());
        }
        EXPECT_EQ(view.loopCount, doc.FHasLoop ? int(GetLE16(doc.FLoopData + 1)) : -1);
        ++compared;
        // Pictures are compared where both have the same screen; the loader gives a screen
        // without a usable size the first frame's extent.
        const std::vector<ComposedPicture> pictures = ComposeAll(doc);
        std::vector<QRgb> want;
        for (size_t k = 0; k < view.frames.size(); ++k) {
            const QImage& p = view.frames[k].picture;
            if (p.width() != doc.ScreenWidth() || p.height() != doc.ScreenHeight()) continue;
            want.resize(size_t(p.width()));
            for (int y = 0; y < p.height(); ++y) {
                const Rgba* row = pictures[k].pixels.data() + size_t(y) * p.width();
                for (int x = 0; x < p.width(); ++x) want[size_t(x)] = AsLoaderPixel(row[x]);
                const QRgb* got = reinterpret_cast<const QRgb*>(p.constScanLine(y));
                if (!std::equal(want.begin(), want.end(), got)) {
                    const int x = int(std::mismatch(want.begin(), want.end(), got).first - want.begin());
                    FAIL() << "frame " << k << " differs at " << x << "," << y << ": " << std::hex << got[x] << " against "
                           << want[size_t(x)];
                }
            }
        }
    }
    EXPECT_GT(compared, 90);
}

}  // namespace
