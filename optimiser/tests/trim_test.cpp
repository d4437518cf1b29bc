// Trimming frames to what they change, without changing what is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimiser/compose.h"
#include "optimiser/optimiser.h"
#include "test_doc.h"

namespace {

// One frame of a test animation, written compactly. The pixel text is only pointed to, so it must
// outlive the call to Build, which turns each digit into a palette index.
struct TrimFrame {
    int x, y, w, h;
    const char* pixels;  // one digit per pixel, rows one after the other
    int disposal;
    bool transparent;    // index 0 is transparent
};

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};
// Lets a failed comparison print a rectangle as "2,1 2x2" rather than as raw bytes.
std::ostream& operator<<(std::ostream& o, const Rect& r) { return o << r.x << "," << r.y << " " << r.w << "x" << r.h; }

// Frames on a screen that already share a 10-colour global palette, as the run has them
// when it trims.
void Build(GifDocument& doc, int w, int h, const std::vector<TrimFrame>& frames)
{
    std::vector<uint32_t> colours;
    for (int k = 0; k < 10; ++k) colours.push_back(uint32_t(k * 0x1A1A1A + 1));
    SetScreen(doc, w, h, colours);
    std::memcpy(doc.FOutHeader, doc.FSrcHeader, 13);
    std::memcpy(doc.FOutGlobalPalette, doc.FSrcGlobalPalette, 768);
    // The top bit announces a global table, without which TrimFrames returns at once. The low
    // three bits hold 3, a table of 16 entries, enough for the ten colours.
    doc.FOutHeader[HdrPacked] = 0x80 | 0x33;
    for (const TrimFrame& t : frames) {
        TestFrame tf;
        tf.x = t.x, tf.y = t.y, tf.w = t.w, tf.h = t.h;
        for (const char* p = t.pixels; *p; ++p) tf.pixels.push_back(uint8_t(*p - '0'));
        tf.transparent = t.transparent ? 0 : -1;
        tf.disposal = t.disposal;
        tf.delay = 10;
        // AddFrame fills the Src side and leaves OutPixels zeroed, while TrimFrames works on the
        // Out side, so the lines below copy descriptor, control and pixels across.
        BMPItem& f = AddFrame(doc, tf);
        std::memcpy(f.OutDescriptor, f.SrcDescriptor, 10);
        // With the top bit clear the frame has no local table and uses the global one.
        f.OutDescriptor[DescPacked] = 0x03;
        std::memcpy(f.OutControl, f.SrcControl, 4);
        f.OutControl[CtlTransparent] = 0;
        if (!tf.pixels.empty()) std::memcpy(f.OutPixels.get(), tf.pixels.data(), tf.pixels.size());
    }
}

Rect OutRect(const BMPItem& f) { return {f.OutLeft(), f.OutTop(), f.OutWidth(), f.OutHeight()}; }

// Reads the pixels with the trimmed width, as ApplyCut packs the rows that are left to the front
// of the buffer. Indices must be 0 to 9 to come out as digits.
std::string OutPixels(const BMPItem& f)
{
    std::string s;
    for (size_t k = 0; k < size_t(f.OutWidth()) * f.OutHeight(); ++k) s += char('0' + f.OutPixels[k]);
    return s;
}

}  // namespace

TEST(TrimFramesTest, CutsToWhatChangesAndKeepsTheLook)
{
    struct Case {
        const char* what;
        int w, h;
        std::vector<TrimFrame> frames;
        std::vector<Rect> rects;  // expected out rectangles of every frame
        const char* last;         // expected pixels of the last frame, or null
    };
    // A dropped frame has all its rows counted from the top, so its top moves down by its height:
    // 3x2 at 0,0 becomes 3x0 at 0,2. In the third case the second frame's rows are 11111, 11221,
    // 11211 and 11111 over a screen of 1s; one row goes at the top and one at the bottom, two
    // columns at the left and one at the right, which leaves 2x2 at 2,1 with the pixels 2221.
    const Case cases[] = {
        {"identical frame is dropped", 3, 2,
         {{0, 0, 3, 2, "123456", 1, false}, {0, 0, 3, 2, "123456", 1, false}},
         {{0, 0, 3, 2}, {0, 2, 3, 0}}, nullptr},
        {"identical frame restoring the previous keeps its top-left pixel", 3, 2,
         {{0, 0, 3, 2, "123456", 1, false}, {0, 0, 3, 2, "123456", 3, false}},
         {{0, 0, 3, 2}, {0, 0, 1, 1}}, "1"},
        {"a change inside is cut down to its rectangle", 5, 4,
         {{0, 0, 5, 4, "11111111111111111111", 1, false}, {0, 0, 5, 4, "11111112211121111111", 1, false}},
         {{0, 0, 5, 4}, {2, 1, 2, 2}}, "2221"},
        {"transparent pixels never stop the counting", 4, 2,
         {{0, 0, 4, 2, "12341234", 1, false}, {0, 0, 4, 2, "00500000", 1, true}},
         {{0, 0, 4, 2}, {2, 0, 1, 1}}, "5"},
        {"after a restore to background the same picture is drawn again in full", 3, 2,
         {{0, 0, 3, 2, "123456", 2, false}, {0, 0, 3, 2, "123456", 1, false}},
         {{0, 0, 3, 2}, {0, 0, 3, 2}}, "123456"},
        {"a frame restoring to background keeps rows that a clear would wipe", 3, 3,
         {{0, 0, 3, 3, "111111111", 1, false}, {0, 0, 3, 3, "111151111", 2, false}},
         {{0, 0, 3, 3}, {0, 0, 3, 3}}, "111151111"},
        {"a frame restoring to background loses only transparent edges over clear cells", 4, 2,
         {{0, 0, 2, 2, "1111", 2, false}, {0, 0, 4, 2, "00500000", 2, true}},
         {{0, 0, 2, 2}, {2, 0, 1, 1}}, "5"},
        {"a frame that changes nothing after a clear keeps a pixel, so the clear is shown", 2, 1,
         {{0, 0, 2, 1, "12", 2, false}, {0, 0, 2, 1, "00", 1, true}},
         {{0, 0, 2, 1}, {0, 0, 1, 1}}, "0"},
        {"restore to previous puts back what was there", 3, 1,
         {{0, 0, 3, 1, "123", 1, false}, {1, 0, 1, 1, "9", 3, false}, {0, 0, 3, 1, "173", 1, false}},
         {{0, 0, 3, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}}, "7"},
        {"rows and columns off the screen go", 3, 2,
         {{0, 0, 3, 2, "111111", 1, false}, {1, 1, 3, 3, "222222222", 1, false}},
         {{0, 0, 3, 2}, {1, 1, 2, 1}}, "22"},
        {"a frame wholly off the screen changes nothing", 2, 2,
         {{0, 0, 2, 2, "1111", 1, false}, {5, 5, 2, 1, "22", 1, false}},
         {{0, 0, 2, 2}, {5, 6, 2, 0}}, nullptr},
        {"an empty frame is passed over", 2, 1,
         {{0, 0, 2, 1, "12", 1, false}, {0, 0, 2, 0, "", 2, false}, {0, 0, 2, 1, "13", 1, false}},
         {{0, 0, 2, 1}, {0, 0, 2, 0}, {1, 0, 1, 1}}, "3"},
        {"the first frame is drawn where it stands", 4, 1,
         {{2, 0, 2, 1, "55", 1, false}, {0, 0, 4, 1, "0055", 1, true}},
         {{2, 0, 2, 1}, {0, 1, 4, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        GifDocument doc;
        RecordingHost host;
        Build(doc, c.w, c.h, c.frames);
        GifDocument before;
        // The copy must be taken before trimming, because TrimFrames changes the Out side of doc
        // in place.
        AsWritten(doc, before);
        TrimFrames(doc, host);
        // Trimming does not take frames out of the list. A dropped one stays with height 0, and
        // AsWritten later leaves it out and adds its delay to the frame before.
        ASSERT_EQ(doc.FFrames.size(), c.rects.size()) << c.what;
        for (size_t i = 0; i < c.rects.size(); ++i) EXPECT_EQ(OutRect(*doc.FFrames[i]), c.rects[i]) << c.what << " #" << i;
        if (c.last) {
            EXPECT_EQ(OutPixels(*doc.FFrames[c.rects.size() - 1]), c.last) << c.what;
        }
        EXPECT_EQ(GetLE16(doc.FOutHeader + HdrWidth), c.w) << c.what << ": the screen keeps its size";
        EXPECT_EQ(GetLE16(doc.FOutHeader + HdrHeight), c.h) << c.what;
        GifDocument after;
        AsWritten(doc, after);
        EXPECT_TRUE(SameLook(before, after)) << c.what;
    }
}

// The second frame repeats the first, so it loses all its rows when trimming runs and keeps its
// height of 1 when it does not. The trace line comes after the check for two frames and a global
// palette, so it shows which way the call went.
TEST(TrimFramesTest, NeedsAnAnimationWithAGlobalPalette)
{
    for (const bool global : {true, false}) {
        GifDocument doc;
        RecordingHost host;
        Build(doc, 2, 1, {{0, 0, 1, 1, "1", 1, false}, {0, 0, 1, 1, "1", 1, false}});
        // Clearing the packed byte removes the global table flag while the frames stay the same,
        // so only that flag can make the difference.
        if (!global) doc.FOutHeader[HdrPacked] = 0;
        TrimFrames(doc, host);
        EXPECT_EQ(doc.FFrames[1]->OutHeight(), global ? 0 : 1);
        EXPECT_EQ(host.Traced("Попытка усекания..."), global);
    }
    GifDocument single;
    RecordingHost host;
    // A lone 1x1 frame on a 3x3 screen must keep its place, and the screen must not shrink to fit
    // it.
    Build(single, 3, 3, {{1, 1, 1, 1, "1", 1, false}});
    TrimFrames(single, host);
    EXPECT_EQ(OutRect(*single.FFrames[0]), (Rect{1, 1, 1, 1}));
    EXPECT_EQ(GetLE16(single.FOutHeader + HdrWidth), 3);
}

TEST(TrimFramesTest, RowsDifferHonoursWildcardAndClearing)
{
    const uint16_t X = kClearCell;
    struct Case { bool wildcard; std::vector<uint16_t> canvas; std::vector<uint8_t> frame; bool clears; bool differ; };
    // When the area is cleared after the frame, equal values are not enough: over {X, 1} two
    // transparent pixels draw nothing, yet the 1 would be wiped by the clear and would stay if the
    // pixel were cut, so the row counts as different. The same holds for an opaque 1 over a 1.
    const Case cases[] = {
        {false, {1, 2, 3}, {1, 2, 3}, false, false},
        {false, {1, 2, 3}, {1, 2, 4}, false, true},
        {false, {0, X}, {0, 0}, false, true},   // a clear cell never equals an opaque pixel
        {true, {5, X}, {0, 0}, false, false},   // transparent pixels match anything
        {true, {5, 6}, {0, 7}, false, true},
        {false, {}, {}, false, false},
        {true, {X, X}, {0, 0}, true, false},    // cleared afterwards: only nothing over nothing goes
        {true, {X, 1}, {0, 0}, true, true},
        {false, {1}, {1}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsDiffer(c.wildcard, c.canvas.data(), c.frame.data(), int(c.frame.size()), c.clears), c.differ);
}

TEST(TrimFramesTest, RandomAnimationsKeepTheirLook)
{
    // Small animations of every kind of frame: offsets, frames reaching off the screen,
    // transparency, all disposal methods, repeated and empty frames.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run tests the same animations
    // and a failing round can be repeated. The unsigned product wraps by design, and the result is
    // taken from the upper 16 bits because the low ones repeat after short periods. n must not be
    // 0.
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        const int w = 1 + int(next(6)), h = 1 + int(next(6));
        std::vector<TrimFrame> frames;
        std::vector<std::string> pixels;  // kept alive for the frames' pointers
        // Two to six frames, since TrimFrames leaves a single one alone.
        const int n = 2 + int(next(5));
        // The frames keep c_str() pointers into these strings. Growing the vector would move the
        // strings, and short ones usually store their characters inside the object, so the
        // pointers would dangle. At most n strings are added, so this reserve rules that out.
        pixels.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            TrimFrame f{};
            f.x = int(next(uint32_t(w + 1)));
            f.y = int(next(uint32_t(h + 1)));
            // The width can be 0 or one more than the screen's, and the left edge can lie on the
            // screen's right border, so empty, overhanging and wholly hidden frames all occur.
            f.w = int(next(uint32_t(w + 2)));
            f.h = int(next(uint32_t(h + 2)));
            if (i > 0 && next(4) == 0) {
                // Place, size and pixels are repeated, but disposal and transparency are drawn
                // anew below, so the copy may still act differently on the screen.
                f = frames[size_t(next(uint32_t(i)))];  // a frame seen before
            } else {
                std::string px;
                // With only the indices 0 to 2, pixels often match what is on screen or are
                // transparent, which gives the trimmer edges to cut.
                for (int k = 0; k < f.w * f.h; ++k) px += char('0' + next(3));
                pixels.push_back(px);
                f.pixels = pixels.back().c_str();
            }
            f.disposal = int(next(4));
            f.transparent = next(2) == 0;
            frames.push_back(f);
        }
        GifDocument doc;
        RecordingHost host;
        Build(doc, w, h, frames);
        GifDocument before;
        AsWritten(doc, before);
        TrimFrames(doc, host);
        GifDocument after;
        AsWritten(doc, after);
        std::string desc;
        for (const TrimFrame& f : frames)
            desc += std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.w) + "x" + std::to_string(f.h) +
                    " d" + std::to_string(f.disposal) + (f.transparent ? " t " : " ") + f.pixels + "\n";
        for (const BMPItem* f : doc.FFrames)
            desc += "-> " + std::to_string(f->OutLeft()) + "," + std::to_string(f->OutTop()) + " " +
                    std::to_string(f->OutWidth()) + "x" + std::to_string(f->OutHeight()) + " " + OutPixels(*f) + "\n";
        // Stops at the first animation whose look changed and prints its frames before and after
        // trimming, enough to turn it into a case of the table above.
        ASSERT_TRUE(SameLook(before, after)) << "round " << round << " screen " << w << "x" << h << "\n" << desc;
    }
}
