// The shared composition rules on a small screen: clipping, transparency, each disposal,
// and short rows completed with index 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/screen_compositor.h"

namespace {

// Pixels are the index values themselves plus 100, so the screen reads back as indices;
// 0 is the clear colour.
struct Frame {
    int left, top, width, height, disposal, transparent;
    std::vector<uint8_t> pixels;
};

std::vector<uint32_t> Compose(int w, int h, const std::vector<Frame>& frames, std::vector<ScreenRect>* disposed = nullptr)
{
    std::vector<uint32_t> screen(size_t(w) * h, 0), lut(256);
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = uint32_t(100 + i);
    ScreenCompositor c;
    c.Attach(screen.data(), w, h, size_t(w));
    c.SetClear(0);
    for (const Frame& f : frames) {
        c.BeginFrame(f.left, f.top, f.width, f.height, f.disposal, f.transparent, lut.data());
        if (disposed) disposed->push_back(c.Disposed());
        c.DrawFrame(f.pixels.data());
    }
    return screen;
}

TEST(ScreenCompositor, ClipsDrawsAndDisposes)
{
    // A 3 x 2 screen; frame 0 fills it with 1; frame 1 (2 x 2 at column 2, half off the
    // screen) draws 2 and 3 with the disposal under test; frame 2 draws one 4 at 0,0.
    struct Case {
        const char* what;
        int disposal, transparent;
        std::vector<uint32_t> last;
    };
    const Case cases[] = {
        {"kept", 0, -1, {104, 101, 102, 101, 101, 102}},
        {"kept, index 2 transparent", 1, 2, {104, 101, 101, 101, 101, 101}},
        {"cleared to the clear colour, only on the screen", 2, -1, {104, 101, 0, 101, 101, 0}},
        {"restored to what was beneath", 3, -1, {104, 101, 101, 101, 101, 101}},
        {"other values keep", 5, -1, {104, 101, 102, 101, 101, 102}},
    };
    for (const Case& c : cases) {
        std::vector<ScreenRect> disposed;
        const std::vector<uint32_t> got = Compose(
            3, 2,
            {{0, 0, 3, 2, 0, -1, {1, 1, 1, 1, 1, 1}},
             {2, 0, 2, 2, c.disposal, c.transparent, {2, 3, 2, 3}},
             {0, 0, 1, 1, 0, -1, {4}}},
            &disposed);
        EXPECT_EQ(got, c.last) << c.what;
        const bool acts = c.disposal == 2 || c.disposal == 3;
        EXPECT_EQ(disposed[2].Empty(), !acts) << c.what;
        if (acts) {
            EXPECT_EQ(disposed[2].x, 2) << c.what;
            EXPECT_EQ(disposed[2].w, 1) << c.what;
            EXPECT_EQ(disposed[2].h, 2) << c.what;
        }
    }
}

TEST(ScreenCompositor, ShortRowsAreCompletedWithIndexZero)
{
    std::vector<uint32_t> screen(4, 0), lut(256);
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = uint32_t(100 + i);
    ScreenCompositor c;
    c.Attach(screen.data(), 4, 1, 4);
    c.BeginFrame(-1, 0, 5, 1, 0, -1, lut.data());  // one column off the left edge
    const uint8_t row[2] = {7, 8};
    c.DrawRow(0, row, 2);
    EXPECT_EQ(screen, (std::vector<uint32_t>{108, 100, 100, 100}));
    c.DrawRow(1, row, 2);  // below the frame: nothing
    EXPECT_EQ(screen, (std::vector<uint32_t>{108, 100, 100, 100}));
}

TEST(ScreenCompositor, RowsOfEveryLengthDrawOnlyTheirOpaqueIndices)
{
    // Rows are drawn several indices at a time: every length up to a few of those blocks,
    // every position of the clear index inside one, runs of it and rows without it must
    // draw exactly what one pixel at a time draws.
    std::vector<uint32_t> lut(256);
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = uint32_t(1000 + i);
    struct Pattern {
        const char* what;
        uint8_t (*index)(int x, int variant);
    };
    const Pattern patterns[] = {
        {"no clear index", [](int x, int) { return uint8_t(10 + x % 7); }},
        {"all clear", [](int, int) { return uint8_t(5); }},
        {"one clear index at each position", [](int x, int v) { return uint8_t(x == v ? 5 : 20 + x); }},
        {"runs of clear ones", [](int x, int v) { return uint8_t((x + v) / 5 % 2 ? 5 : 30 + x % 3); }},
        {"every other one clear", [](int x, int v) { return uint8_t((x + v) % 2 ? 5 : 255); }},
        {"index 0 against clear 5", [](int x, int v) { return uint8_t((x * 7 + v) % 3 == 0 ? 5 : 0); }},
    };
    for (const Pattern& p : patterns) {
        for (int width = 1; width <= 27; ++width) {
            for (int variant = 0; variant < 9; ++variant) {
                for (int transparent : {-1, 5}) {
                    std::vector<uint8_t> row(static_cast<size_t>(width));
                    for (int x = 0; x < width; ++x) row[size_t(x)] = p.index(x, variant);
                    // The screen is one pixel wider on each side: nothing may be drawn there.
                    std::vector<uint32_t> screen(size_t(width) + 2, 7), want = screen;
                    for (int x = 0; x < width; ++x)
                        if (row[size_t(x)] != transparent) want[size_t(x) + 1] = lut[row[size_t(x)]];
                    ScreenCompositor c;
                    c.Attach(screen.data() + 1, width, 1, size_t(width));
                    c.BeginFrame(0, 0, width, 1, 0, transparent, lut.data());
                    c.DrawRow(0, row.data(), width);
                    ASSERT_EQ(screen, want) << p.what << ", width " << width << ", variant " << variant
                                            << ", transparent " << transparent;
                }
            }
        }
    }
}

}  // namespace
