// Gradient bands, MulDiv rounding and colour text.
#include <gtest/gtest.h>

#include <QPainter>

#include "kelvo/controls/gradient.h"
#include "paint_util.h"

using test_util::At;

// Worked values: 3 * 255 / 127 = 6.02 gives 6, 124 * 255 / 127 = 248.98 gives 249, and -1 / 2 =
// -0.5 gives -1. A zero divisor returns -1. In the last case the product 2^33 does not fit 32
// bits, so it needs a wider type before the division by 16 gives 0x20000000.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesZeroDivisor)
{
    struct { int a, b, c, want; } cases[] = {
        {3, 255, 127, 6}, {124, 255, 127, 249}, {1, 1, 2, 1}, {-1, 1, 2, -1},
        {1, 1, 3, 0},     {2, 1, 3, 1},         {5, 7, 0, -1}, {0x40000000, 8, 16, 0x20000000},
    };
    for (const auto& t : cases)
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.want) << t.a << "*" << t.b << "/" << t.c;
}

namespace {
struct Probe {
    int x, y;
    TColor want; // 0x00BBGGRR
};
} // namespace

// Each case fills the rectangle (2, 3) .. (2 + w, 3 + h) of a 40 x 40 image filled with
// the marker colour, which must survive outside the rectangle and where nothing is drawn.
TEST(FillGradientRect, BandsRowsAndMirror)
{
    const TColor marker = 0x030201;
    // For 128 bands over 20 rows, band edges at MulDiv(i, 20, 128) leave bands 0 to 2 without
    // height, so band 3 colours the top row: 3 * 255 / 127 = 6. The bottom row belongs to band
    // 124, which gives 249 or 0xF9. With mirror on an odd height of 11, the middle row 8 must be
    // painted too, in the end colour, and not left as marker.
    struct Case {
        const char* name;
        int w, h, bands;
        TColor start, end;
        bool topToBottom, mirror;
        std::vector<Probe> probes; // image coordinates
    } cases[] = {
        {"128 bands over 20 rows", 10, 20, 128, clBlack, clWhite, true, false,
         {{2, 3, 0x060606}, {11, 3, 0x060606}, {2, 22, 0xF9F9F9}, {2, 2, marker}, {2, 23, marker}}},
        {"one band per row", 4, 10, 10, 0x0000FF, 0xFF0000, true, false,
         {{2, 3, 0x0000FF}, {5, 12, 0xFF0000}, {2, 13, marker}}},
        {"mirror on odd height", 4, 11, 5, clBlack, clWhite, true, true,
         {{2, 3, 0x000000}, {2, 7, 0xFFFFFF}, {2, 8, 0xFFFFFF}, {2, 13, 0x000000},
          {2, 2, marker}, {2, 14, marker}}},
        {"left to right", 8, 4, 8, 0x00FF00, 0x0000FF, false, false,
         {{2, 3, 0x00FF00}, {9, 6, 0x0000FF}, {10, 3, marker}}},
        {"mirror left to right", 9, 2, 3, clBlack, clWhite, false, true,
         {{2, 3, 0x000000}, {5, 3, 0xFFFFFF}, {6, 3, 0xFFFFFF}, {10, 3, 0x000000}, {11, 3, marker}}},
        {"single band is the start colour", 5, 5, 1, 0x123456, clWhite, true, false,
         {{2, 3, 0x123456}, {6, 7, 0x123456}}},
        {"no bands", 5, 5, 0, clBlack, clWhite, true, false, {{2, 3, marker}, {6, 7, marker}}},
        {"negative bands", 5, 5, -4, clBlack, clWhite, true, false, {{2, 3, marker}}},
        {"empty rectangle", 0, 5, 8, clBlack, clWhite, true, false, {{2, 3, marker}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(test_util::Rgb(marker));
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            FillGradientRect(p, TRect{2, 3, 2 + c.w, 3 + c.h}, c.start, c.end, c.bands, c.topToBottom,
                             c.mirror);
        }
        for (const Probe& pr : c.probes)
            EXPECT_EQ(At(img, pr.x, pr.y), pr.want) << "at " << pr.x << "," << pr.y;
    }
}

TEST(FillGradientRect, ResolvesSystemColours)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    // One band gives the start colour alone, so the pixel shows directly how the system colour was
    // resolved. clBtnFace is an index with the high bit set, not an RGB value.
    QPainter p(&img);
    FillGradientRect(p, TRect{0, 0, 4, 4}, clBtnFace, clWhite, 1, true, false);
    p.end();
    EXPECT_EQ(At(img, 1, 1), ColorToRGB(clBtnFace));
}

TEST(ColorText, NamesHexAndDecimal)
{
    struct { TColor value; const char* text; } written[] = {
        {clBtnFace, "clBtnFace"}, {clWhite, "clWhite"}, {clBlack, "clBlack"}, {clWindow, "clWindow"},
        {0x123456, "$00123456"},  {16751715, "$00FF9C63"}, {0x80000040, "$80000040"},
    };
    // Each pair is checked in both directions, so what is written can be read back. A colour
    // without a name becomes $ and eight hex digits: 16751715 is $00FF9C63.
    for (const auto& t : written) {
        EXPECT_EQ(ColorToString(t.value), t.text);
        EXPECT_EQ(StringToColor(t.text), t.value) << t.text;
    }
    struct { const char* text; TColor value; } read[] = {
        {"clbtnface", clBtnFace}, {" clWhite ", clWhite}, {"16751715", 16751715},
        {"0xFF", 0xFF}, {"-2147483633", clBtnFace},
    };
    // Reading accepts more than writing produces: other letter case, outer spaces, decimal, 0x,
    // and negative decimals taken as 32-bit patterns, so -2147483633 is 0x8000000F, clBtnFace.
    for (const auto& t : read) EXPECT_EQ(StringToColor(t.text), t.value) << t.text;
    for (const char* bad : {"", "clNope", "$", "$12G", "12a", "99999999999", "$123456789"}) {
        // The 7 is a sentinel: a failed try must leave the caller's variable untouched. The last
        // two texts in the list are well-formed numbers that do not fit 32 bits.
        TColor c = 7;
        EXPECT_FALSE(TryStringToColor(bad, c)) << bad;
        EXPECT_EQ(c, 7u);
        EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
    }
}
