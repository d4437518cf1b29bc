/*
 * Checks the colour functions the quantiser builds on: rounding down to a step, the distance
 * between two colours and the search for the nearest palette entry. Tables fix the edge cases, and
 * a seeded random run compares NearestColor with a plain search made from ColorDistance, so that
 * run relies on the distance table being right.
 */
#include "raster/colour.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TruncateCase { uint32_t rgb, step, expected; };

TEST(ColourFunctions, TruncateColorRoundsEachComponentDown)
{
    // Rounding goes to multiples of the step, not to bit masks: with step 3, 200 becomes 198 and
    // 50 becomes 48.
    const TruncateCase cases[] = {
        {MakeColor(0, 0, 0), 16, MakeColor(0, 0, 0)},
        {MakeColor(15, 16, 17), 16, MakeColor(0, 16, 16)},
        {MakeColor(255, 255, 255), 16, MakeColor(240, 240, 240)},
        {MakeColor(255, 128, 7), 8, MakeColor(248, 128, 0)},
        {MakeColor(1, 2, 3), 1, MakeColor(1, 2, 3)},
        {MakeColor(200, 100, 50), 3, MakeColor(198, 99, 48)},
        // The step works per component: no carry from one byte into the next.
        {MakeColor(0x0F, 0xFF, 0x01), 2, MakeColor(0x0E, 0xFE, 0x00)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateColor(c.rgb, c.step), c.expected) << std::hex << c.rgb << " step " << std::dec << c.step;
}

struct DistanceCase { uint32_t a, b; int expected; };

// The fraction is dropped, not rounded: 9, 6, 1 gives the root of 118, about 10.86, and counts as
// 10. Ties in the palette search depend on this.
TEST(ColourFunctions, ColorDistanceIsTruncatedEuclidean)
{
    const DistanceCase cases[] = {
        {MakeColor(10, 20, 30), MakeColor(10, 20, 30), 0},
        {MakeColor(0, 0, 0), MakeColor(3, 4, 0), 5},
        {MakeColor(0, 0, 0), MakeColor(1, 1, 1), 1},        // 1.73
        {MakeColor(0, 0, 0), MakeColor(10, 2, 0), 10},      // 10.198
        {MakeColor(0, 0, 0), MakeColor(9, 6, 1), 10},       // 10.86
        {MakeColor(0, 0, 0), MakeColor(0, 0, 11), 11},
        {MakeColor(0, 0, 0), MakeColor(255, 255, 255), 441},  // 441.67
        {MakeColor(255, 0, 0), MakeColor(0, 0, 0), 255},    // each component on its own byte
        {MakeColor(0, 255, 0), MakeColor(0, 0, 0), 255},
        {MakeColor(0, 0, 255), MakeColor(0, 0, 0), 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorDistance(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
        // Swapping the arguments reverses the sign of each difference, which must not change the
        // result.
        EXPECT_EQ(ColorDistance(c.b, c.a), c.expected) << "symmetric";
    }
}

// The palette has three bytes an entry, red first, and may hold more entries than the n that are
// searched.
struct NearestCase {
    const char* what;
    uint32_t rgb;
    std::vector<uint8_t> palette;
    int n;
    int expected;
};

TEST(ColourFunctions, NearestColorPrefersStrictlyCloserAndLowestOnTies)
{
    const NearestCase cases[] = {
        {"single entry", MakeColor(1, 2, 3), {200, 200, 200}, 1, 0},
        {"exact match later", MakeColor(9, 9, 9), {0, 0, 0, 9, 9, 9, 10, 10, 10}, 3, 1},
        {"equal entries: first", MakeColor(50, 50, 50), {0, 0, 0, 60, 60, 60, 60, 60, 60}, 3, 1},
        // 10.86 and 10.198 both truncate to 10: the lower index stays.
        {"10.9 before 10.2", MakeColor(0, 0, 0), {9, 6, 1, 10, 2, 0}, 2, 0},
        {"10.2 before 10.9", MakeColor(0, 0, 0), {10, 2, 0, 9, 6, 1}, 2, 0},
        {"9.9 beats both", MakeColor(0, 0, 0), {9, 6, 1, 10, 2, 0, 7, 7, 0}, 3, 2},
        {"entries past n are not searched", MakeColor(9, 9, 9), {0, 0, 0, 9, 9, 9}, 1, 0},
        {"components are not mixed up", MakeColor(0, 0, 200), {200, 0, 0, 0, 200, 0, 0, 0, 200}, 3, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestColor(c.rgb, c.palette.data(), c.n), c.expected) << c.what;
}

// The search skips square roots; it must still choose what a plain search by truncated
// distance chooses, ties included.
TEST(ColourFunctions, NearestColorMatchesPlainSearch)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        // Rounds 0 to 199 give palettes of 1 to 200 entries.
        const int n = 1 + round % 256;
        std::vector<uint8_t> palette(3 * n);
        // Coarse values make equal truncated distances common.
        for (auto& v : palette) v = uint8_t(byte(rng) & (round % 2 ? 0xF8 : 0xFF));
        for (int probe = 0; probe < 50; ++probe) {
            const uint32_t rgb = MakeColor(byte(rng), byte(rng), byte(rng));
            // The start value exceeds the greatest possible distance, 441, so entry 0 is taken
            // first.
            int expected = 0, bestDist = 1 << 30;
            for (int i = 0; i < n; ++i) {
                int d = ColorDistance(rgb, MakeColor(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
                // The strict comparison keeps the lowest index when distances are equal, which is
                // the rule NearestColor has to share.
                if (d < bestDist) { bestDist = d; expected = i; }
            }
            ASSERT_EQ(NearestColor(rgb, palette.data(), n), expected) << "round " << round;
        }
    }
}

}  // namespace
