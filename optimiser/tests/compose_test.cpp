// The compositor against the reference pictures of the conformance suite, and the rules
// those pictures do not reach.
#include <gtest/gtest.h>

#include "corpus.h"
#include "optimiser/compose.h"
#include "test_doc.h"

// Checks the pictures ComposeAll makes, one per frame, and when SameLook calls two documents
// alike. The conformance files are read from disk and compared with stored references. The other
// tests build their documents in memory, setting the screen first and then adding frames in
// showing order, since each picture builds on what earlier frames left. SameLook is tried first on
// single pixels, then on a large picture with several thread counts.
TEST(Compose, ConformanceFilesComposeToTheirReferencePictures)
{
    std::vector<std::string> files;
    ListGifs(CorpusPath("conformance/gifs"), files);
    // Without this floor, an empty list would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_GE(files.size(), 13u);
    for (const std::string& path : files) {
        // The bare file name without its four-character ending: for "a/cat.gif" the slash is at 1,
        // so the name starts at 2 and has 9 - 1 - 5 = 3 characters, "cat".
        const std::string name = path.substr(path.find_last_of('/') + 1, path.size() - path.find_last_of('/') - 5);
        GifDocument doc;
        ASSERT_TRUE(ReadForCompose(path, doc)) << name;
        std::vector<ComposedPicture> expected;
        ASSERT_TRUE(ReferencePictures(name, doc, expected)) << name;
        const std::vector<ComposedPicture> got = ComposeAll(doc);
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k].pixels == expected[k].pixels) << name << " frame " << k;
    }
}

TEST(Compose, DisposalActsAfterTheFrameIsShown)
{
    // Table colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue.
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    const Rgba R = MakeRgba(0xFF, 0, 0), B = MakeRgba(0, 0, 0xFF), K = MakeRgba(0, 0, 0), _ = 0;
    struct Case {
        const char* what;
        std::vector<TestFrame> frames;
        std::vector<std::vector<Rgba>> pictures;  // 2 x 1 screen
    };
    // A frame lists x, y, width, height, pixel indices, colours, transparent index (-1 for none),
    // disposal and delay. In the first case frame 1 puts blue on the right pixel, its disposal 2
    // clears only that pixel, and frame 2 then draws blue on the left, giving {B, _}.
    const Case cases[] = {
        {"restore to background clears only that frame's rectangle, to transparent",
         {{0, 0, 2, 1, {0, 0}, {red}, -1, 0, 5}, {1, 0, 1, 1, {0}, {blue}, -1, 2, 5}, {0, 0, 1, 1, {1}, {red, blue}, -1, 0, 5}},
         {{R, R}, {R, B}, {B, _}}},
        {"restore to previous brings back what the rectangle held",
         {{0, 0, 2, 1, {0, 0}, {red}, -1, 0, 5}, {0, 0, 2, 1, {0, 0}, {blue}, -1, 3, 5}, {1, 0, 1, 1, {0}, {blue}, 0, 0, 5}},
         {{R, R}, {B, B}, {R, R}}},
        {"a transparent index leaves the screen as it is; missing entries are black",
         {{0, 0, 2, 1, {1, 3}, {red, blue}, -1, 0, 5}, {0, 0, 2, 1, {2, 1}, {red, blue, red}, 2, 0, 5}},
         {{B, K}, {B, B}}},
        {"frames are clipped to the screen",
         {{1, 0, 3, 2, {0, 0, 0, 0, 0, 0}, {red}, -1, 2, 5}, {5, 5, 1, 1, {0}, {blue}, -1, 0, 5}},
         {{_, R}, {_, _}}},
        {"a first frame restoring to previous leaves a transparent screen",
         {{0, 0, 2, 1, {0, 0}, {red}, -1, 3, 5}, {0, 0, 1, 1, {0}, {blue}, -1, 0, 5}},
         {{R, R}, {B, _}}},
    };
    for (const Case& c : cases) {
        GifDocument doc;
        SetScreen(doc, 2, 1);
        for (const TestFrame& f : c.frames) AddFrame(doc, f);
        const std::vector<ComposedPicture> got = ComposeAll(doc);
        ASSERT_EQ(got.size(), c.pictures.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].pixels, c.pictures[k]) << c.what << " frame " << k;
            EXPECT_EQ(got[k].delay, 5u);
        }
    }
}

TEST(Compose, SameLookComparesRunsOfPicturesAndTheirTimes)
{
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    auto doc = [](std::vector<TestFrame> frames, GifDocument& d) {
        SetScreen(d, 1, 1);
        for (const TestFrame& f : frames) AddFrame(d, f);
    };
    // The only pixel of none5 has the transparent index 0, so it draws nothing whatever its table
    // says.
    const TestFrame r5{0, 0, 1, 1, {0}, {red}, -1, 0, 5}, r10{0, 0, 1, 1, {0}, {red}, -1, 0, 10},
        b5{0, 0, 1, 1, {0}, {blue}, -1, 0, 5}, b10{0, 0, 1, 1, {0}, {blue}, -1, 0, 10}, none5{0, 0, 1, 1, {0}, {red}, 0, 0, 5};
    struct Case { const char* what; std::vector<TestFrame> a, b; bool same; };
    // In the first case red for 5 and again for 5 counts as red for 10, so both sides become red
    // 10, blue 5.
    const Case cases[] = {
        {"equal frames merge their times", {r5, r5, b5}, {r10, b5}, true},
        {"a frame that draws nothing adds its time", {r5, none5, b5}, {r10, b5}, true},
        {"other times", {r5, b5}, {r5, b10}, false},
        {"other pictures", {r5, b5}, {r5, r5}, false},
        {"one more picture", {r5, b5}, {r5, b5, r5}, false},
        {"a still picture's time does not matter", {r5}, {r10}, true},
        {"transparent is not black", {none5}, {TestFrame{0, 0, 1, 1, {0}, {0}, -1, 0, 5}}, false},
    };
    for (const Case& c : cases) {
        GifDocument a, b;
        doc(c.a, a);
        doc(c.b, b);
        EXPECT_EQ(SameLook(a, b), c.same) << c.what;
    }
    // Neither document has a frame, so only the screen sizes can tell them apart.
    GifDocument small, large;
    SetScreen(small, 1, 1);
    SetScreen(large, 2, 1);
    EXPECT_FALSE(SameLook(small, large));
}

TEST(Compose, SameLookOnHelperThreadsGivesTheAnswerOfOne)
{
    // A picture large enough to be compared in stripes, and a square that moves from its
    // top to its bottom; what differs lies in one stripe only, or in the times.
    const int w = 480, h = 400, side = 20, steps = 12;
    const std::vector<uint32_t> colours = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x808080, 0x00FFFF, 0xFF00FF};
    // Frame -1 matches no frame, so a default Change leaves the animation as it is. The pixel
    // position counts from the frame's own corner, not the screen's.
    struct Change {
        int frame = -1, x = 0, y = 0;  // a pixel of that frame drawn in another colour
        int slowFrame = -1;            // a frame shown for longer
        bool splitLast = false;        // the last picture shown twice, for half its time each
    };
    auto make = [&](const Change& c, GifDocument& d) {
        SetScreen(d, w, h);
        TestFrame back{0, 0, w, h, std::vector<uint8_t>(size_t(w) * h), colours, -1, 0, 5};
        // The k / w term shifts the pattern by one colour per row. Without it all rows would be
        // equal, as a row of 480 pixels advances the index by 672, a multiple of 8.
        for (size_t k = 0; k < back.pixels.size(); ++k) back.pixels[k] = uint8_t((k * 7 / 5 + k / w) % 8);
        // Flipping the lowest bit stays within the eight colours and always gives a different one.
        if (c.frame == 0) back.pixels[size_t(c.y) * w + c.x] ^= 1;
        AddFrame(d, back);
        for (int i = 1; i < steps; ++i) {
            // Square 11 lies at x 330, y 380 and so ends on the last row, 399. The squares are 30
            // apart and 20 wide, so none covers another.
            TestFrame dot{i * 30, i * (h - side) / (steps - 1), side, side,
                          std::vector<uint8_t>(size_t(side) * side, uint8_t(i % 8)), colours, -1, 0, 5};
            if (i == c.frame) dot.pixels[size_t(c.y) * side + c.x] ^= 1;
            if (i == c.slowFrame) dot.delay = 9;
            // The same square is added twice, for 2 and then 3, which together make the usual 5.
            if (c.splitLast && i == steps - 1) {
                dot.delay = 2;
                AddFrame(d, dot);
                dot.delay = 3;
            }
            AddFrame(d, dot);
        }
    };
    struct Case {
        const char* what;
        Change change;
        bool same;
    };
    const Case cases[] = {
        {"the same", {}, true},
        {"the last picture shown in two halves", {-1, 0, 0, -1, true}, true},
        {"a pixel of the background near the top", {0, 300, 2}, false},
        {"a pixel of the square at the bottom", {steps - 1, 19, 19}, false},
        {"a square in the middle shown for longer", {-1, 0, 0, steps / 2}, false},
    };
    GifDocument reference;
    make({}, reference);
    for (const Case& c : cases) {
        GifDocument other;
        make(c.change, other);
        EXPECT_EQ(SameLook(reference, other, 1), c.same) << c.what;
        EXPECT_EQ(SameLook(reference, other, 4), c.same) << c.what << ", on 4 threads";
        // The documents also change places here, as the answer must not depend on their order.
        EXPECT_EQ(SameLook(other, reference, 3), c.same) << c.what << ", on 3 threads";
    }
}
