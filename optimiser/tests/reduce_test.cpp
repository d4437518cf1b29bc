// Percent, BitsFor, margins, smoothing and the colour-depth reduction.
#include <gtest/gtest.h>

#include <vector>

#include "optimiser/optimiser.h"
#include "test_doc.h"

// The result is the part as a percentage of the whole, rounded to the nearest number: 3300 of 4000
// is 82.5 and gives 83, 1 of 3 gives 33. A whole of 0 gives 0 whatever the part, so nothing is
// divided by zero.
TEST(Numbers, PercentRoundsAndScalesLargeSizes)
{
    struct Case { uint32_t whole, part, expected; };
    const Case cases[] = {
        {1000, 750, 75},            // 25 percent saved
        {0, 0, 0},                  // nothing loaded: 100 percent saved
        {0, 500, 0},
        {4000, 3300, 83},           // 82.5 rounds up
        {3, 1, 33},
        {3, 2, 67},
        {1000, 1000, 100},
        {1000, 1500, 150},          // a larger result
        {16777215, 16777215, 100},  // the largest whole taken as it is
        {16777216 * 4, 16777216, 25},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100},  // no overflow near the top
        {10, 0xFFFFFFFFu, 0xFFFFFFFFu},   // an absurd result is capped, not wrapped
    };
    for (const Case& c : cases) EXPECT_EQ(Percent(c.whole, c.part), c.expected) << c.whole << " " << c.part;
}

TEST(Numbers, BitsForIsTheHighestBitPlusOne)
{
    struct Case { uint32_t n; int bits; };
    // The values sit on both sides of powers of two, where the count steps up: 127 fits in 7 bits,
    // 128 needs 8. Zero has no bit set but still counts as 1.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {127, 7}, {128, 8}, {255, 8},
                          {256, 9}, {0x80000000u, 32}};
    for (const Case& c : cases) EXPECT_EQ(BitsFor(c.n), c.bits) << c.n;
}

TEST(Numbers, MarginTextsMustBeWholeNumbersOfZeroOrMore)
{
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"0", true, 0}, {"12", true, 12}, {" 7 ", true, 7}, {"+3", true, 3}, {"65535", true, 65535},
        {"", false, 0}, {"-1", false, 0}, {"abc", false, 0}, {"1.5", false, 0}, {"3x", false, 0},
        {"65536", false, 0}, {"99999999999999999999", false, 0}, {" ", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted text yields -99, so a parser that reports success without storing a value is
        // caught.
        int v = -99;
        EXPECT_EQ(ParseMargin(c.text, v), c.ok) << '"' << c.text << '"';
        // After a rejected text the content of v is left open; only the return value is checked.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Each pixel but the last of a row is replaced in place by the middle one of three: the pixel
// before it, itself and the one after. For {1, 9, 1, 9, 1} the first window 1, 9, 1 gives 1; the
// next is then 1, 1, 9 rather than 9, 1, 9 and gives 1 as well, so the whole row ends as 1.
TEST(SmoothNoiseTest, RowsTakeTheMiddleBrightnessOfEachWindow)
{
    // Greys: index k has brightness 10 * k.
    uint8_t palette[768] = {};
    // Brightness stops at 255 from index 26 on, but the rows below use indices up to 9, whose
    // brightness values all differ.
    for (int k = 0; k < 256; ++k) palette[3 * k] = palette[3 * k + 1] = palette[3 * k + 2] = uint8_t(std::min(10 * k, 255));
    struct Case { std::vector<uint8_t> row, expected; };
    const Case cases[] = {
        {{1, 9, 1}, {1, 1, 1}},                // a spike goes
        {{1, 5, 9}, {1, 5, 9}},                // a ramp stays
        {{9, 1, 9}, {9, 9, 9}},                // a dip goes
        {{1, 9, 9, 1, 1}, {1, 9, 9, 1, 1}},    // a two-pixel step is no spike
        {{1, 9, 1, 9, 1}, {1, 1, 1, 1, 1}},    // each window sees the pixel just changed
        {{5, 9}, {5, 9}},                      // rows under 3 pixels are left alone
        {{3, 7, 3, 7}, {3, 3, 3, 7}},          // the last pixel never changes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px = c.row;
        SmoothNoise(px.data(), palette, 1, int(px.size()));
        EXPECT_EQ(px, c.expected);
    }
    // Rows are independent.
    std::vector<uint8_t> two = {1, 9, 1, 9, 9, 9};
    SmoothNoise(two.data(), palette, 2, 3);
    EXPECT_EQ(two, (std::vector<uint8_t>{1, 1, 1, 9, 9, 9}));
}

namespace {

struct Reduced {
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> colours;  // the first `used` entries of the new palette
    int bits;
};

// Runs ReduceColors on copies, since it rewrites both pixels and palette in place. A negative t
// means that the frame has no transparent index. `used` is the number of entries the case expects;
// they are packed as red, green << 8, blue << 16, the layout PutColours takes.
Reduced Reduce(uint32_t level, std::vector<uint8_t> px, const std::vector<uint32_t>& colours, int t, size_t used)
{
    RecordingHost host;
    uint8_t palette[768] = {};
    PutColours(palette, colours);
    Reduced r;
    r.bits = ReduceColors(host, level, 8, px.data(), palette, px.size(), t >= 0, uint8_t(t >= 0 ? t : 0));
    r.pixels = px;
    for (size_t k = 0; k < used; ++k) r.colours.push_back(palette[3 * k] | palette[3 * k + 1] << 8 | palette[3 * k + 2] << 16);
    // Entries past the expected ones must be zero, so a surplus colour left in the table fails
    // here, unless it is black.
    for (size_t k = used; k < 256; ++k)
        EXPECT_EQ(palette[3 * k] | palette[3 * k + 1] | palette[3 * k + 2], 0) << "entry " << k << " should be cleared";
    return r;
}

}  // namespace

TEST(ReduceColorsTest, KeepsOnlyUsedColoursInOrderOfFirstUse)
{
    std::vector<uint32_t> grey(256);
    // Every index gets a different grey, so at level 0 no two of them merge and the cases show the
    // renumbering alone.
    for (int k = 0; k < 256; ++k) grey[k] = uint32_t(k * 0x010101);
    struct Case {
        const char* what;
        uint32_t level;
        std::vector<uint8_t> px;
        std::vector<uint32_t> colours;
        int t;
        std::vector<uint8_t> pixels;
        std::vector<uint32_t> palette;
        int bits;
    };
    // In the first case 200 is met first and becomes 0, then 3 becomes 1, 77 becomes 2, 9 becomes
    // 3 and 250 becomes 4; the highest index, 4, needs 3 bits. At level 2 the colours 0x302010 and
    // 0x332112 agree once the low two bits of each channel are ignored, and the second stays
    // because two pixels use it against one. A transparent index takes entry 0 even if no pixel
    // has it, and does not merge with an opaque colour of the same value.
    const Case cases[] = {
        {"5 of 256 colours, renumbered in order of first use", 0, {200, 3, 200, 77, 9, 3, 250}, grey, -1,
         {0, 1, 0, 2, 3, 1, 4}, {200 * 0x010101u, 3 * 0x010101u, 77 * 0x010101u, 9 * 0x010101u, 250 * 0x010101u}, 3},
        {"two colours give 1 bit", 0, {5, 6, 5}, grey, -1, {0, 1, 0}, {5 * 0x010101u, 6 * 0x010101u}, 1},
        {"one colour still gives 1 bit", 0, {5, 5}, grey, -1, {0, 0}, {5 * 0x010101u}, 1},
        {"three colours give 2 bits", 0, {1, 2, 3}, grey, -1, {0, 1, 2}, {0x010101u, 0x020202u, 0x030303u}, 2},
        {"equal colours at level 0 merge (same value)", 0, {0, 1}, {0x102030, 0x102030}, -1, {0, 0}, {0x102030}, 1},
        {"transparent index 7 becomes entry 0, an equal opaque colour gets its own", 0, {7, 3, 7, 7},
         {0, 0, 0, 0x0000FF, 0, 0, 0, 0x0000FF}, 7, {0, 1, 0, 0}, {0x0000FF, 0x0000FF}, 1},
        {"transparent frame without transparent pixels keeps slot 0", 0, {1, 2}, {0x11, 0x22, 0x33}, 0,
         {1, 2}, {0x11, 0x22, 0x33}, 2},
        {"level 2 merges colours equal in all but the low 2 bits, most used wins", 2,
         {0, 1, 1, 2}, {0x302010, 0x332112, 0x000040}, -1, {0, 0, 0, 1}, {0x332112, 0x000040}, 1},
        {"level 2 on a tie takes the lower old index", 2, {1, 0}, {0x302010, 0x332112}, -1, {0, 0}, {0x302010}, 1},
        {"level 7 merges everything below 0x80", 7, {0, 1, 2, 1}, {0x000000, 0x7F7F7F, 0x808080}, -1,
         {0, 0, 1, 0}, {0x7F7F7F, 0x808080}, 1},
        {"level 1 keeps a transparent colour unmerged", 1, {0, 1, 2}, {0x000001, 0x000000, 0x000001}, 0,
         {0, 1, 1}, {0x000001, 0x000000}, 1},
        {"empty frame", 0, {}, grey, -1, {}, {}, 1},
        // Runs of eight pixels whose indices were all met before are mapped eight at a time;
        // a new index late in a run, and the transparent one among them.
        {"long frame, transparent 4, a new index at the end of the third eight", 0,
         {9, 4, 9, 4, 9, 4, 9, 4, 9, 4, 4, 9, 4, 9, 4, 9, 4, 9, 4, 9, 4, 9, 4, 2, 2, 9, 4},
         grey, 4,
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 2, 2, 1, 0},
         {4 * 0x010101u, 9 * 0x010101u, 2 * 0x010101u}, 2},
    };
    for (const Case& c : cases) {
        const Reduced r = Reduce(c.level, c.px, c.colours, c.t, c.palette.size());
        EXPECT_EQ(r.pixels, c.pixels) << c.what;
        EXPECT_EQ(r.colours, c.palette) << c.what;
        EXPECT_EQ(r.bits, c.bits) << c.what;
    }
}

TEST(ReduceColorsTest, NeedsEightBitsFor129ColoursAndTracesTheChange)
{
    std::vector<uint32_t> colours(256);
    std::vector<uint8_t> px;
    for (int k = 0; k < 256; ++k) colours[k] = uint32_t(k);
    // Indices 255 down to 127 are 129 different colours. Renumbered, they reach 128, which is the
    // first index that needs 8 bits, so the depth stays as it was and nothing is traced.
    for (int k = 0; k < 129; ++k) px.push_back(uint8_t(255 - k));
    RecordingHost host;
    uint8_t palette[768] = {};
    PutColours(palette, colours);
    EXPECT_EQ(ReduceColors(host, 0, 8, px.data(), palette, px.size(), false, 0), 8);
    EXPECT_TRUE(host.traces.empty());
    px.resize(128);
    // The call above renumbered the palette in place, so it has to be filled again before the
    // second reduction.
    PutColours(palette, colours);
    std::vector<uint8_t> again(128);
    // With 128 colours the highest new index is 127, which fits in 7 bits; the depth drops and
    // exactly one trace line is expected.
    for (int k = 0; k < 128; ++k) again[k] = uint8_t(k);
    EXPECT_EQ(ReduceColors(host, 0, 8, again.data(), palette, again.size(), false, 0), 7);
    ASSERT_EQ(host.traces.size(), 1u);
    EXPECT_EQ(host.traces[0], "Уменьшаю бит-на-пиксел: 8->7 (127)");
}
