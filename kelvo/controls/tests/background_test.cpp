// The background panel: painting layers, setter rules, settings text and nested paints.
#include <gtest/gtest.h>

#include <functional>

#include <QPainter>

#include "kelvo/controls/background.h"
#include "kelvo/support/strlist.h"
#include "paint_util.h"

using test_util::At;
using test_util::Render;
using test_util::Rgb;
using test_util::Solid;

namespace {
const QColor kBehind(1, 2, 3); // what lies behind the panel in Render
// The same colour in TColor order, 0x00BBGGRR: red 1 sits in the lowest byte and blue 3 in the
// third.
const TColor kBehindC = 0x030201;
} // namespace

// Every case sizes a fresh panel, applies its setup, renders it over kBehind and compares single
// pixels, so a failure names both the case and the point.
TEST(BackGround, PaintLayers)
{
    struct Case {
        const char* name;
        int w, h;
        std::function<void(TBackGround&)> setup;
        std::vector<std::pair<QPoint, TColor>> probes;
    } cases[] = {
        {"solid fill", 10, 6, [](TBackGround& b) { b.SetColorDirect(TDir::Solid); b.SetColor(0x112233); },
         {{{0, 0}, 0x112233}, {{9, 5}, 0x112233}}},
        {"default gradient top to bottom", 4, 128, [](TBackGround& b) { b.SetColor(clBlack); },
         {{{0, 0}, 0x000000}, {{3, 127}, 0xFFFFFF}}},
        {"wallpaper tiles 16x16 on 40x20 at 0, 16, 32 and 0, 16", 40, 20,
         [](TBackGround& b) {
             // The one blue pixel marks the top-left corner of a tile, so the blue probes find the
             // tile origins. Point (39, 19) is pixel (7, 3) of the last, cut-off tile and
             // therefore red.
             b.SetPictureBitmap(Solid(16, 16, Qt::red, Qt::blue));
             b.SetPictureWallPaper(true);
         },
         {{{0, 0}, clBlue}, {{16, 0}, clBlue}, {{32, 0}, clBlue}, {{0, 16}, clBlue},
          {{16, 16}, clBlue}, {{32, 16}, clBlue}, {{1, 0}, clRed}, {{39, 19}, clRed}}},
        {"centred picture larger than the panel", 4, 4,
         [](TBackGround& b) {
             QImage img = Solid(8, 8, Qt::red);
             img.setPixelColor(2, 2, Qt::blue); // lands on (0, 0): offset (4 - 8) / 2 = -2
             b.SetPictureBitmap(img);
             b.SetPictureCenter(true);
         },
         {{{0, 0}, clBlue}, {{1, 1}, clRed}}},
        {"stretched picture", 8, 8,
         [](TBackGround& b) {
             // Scaled from 2x2 to 8x8, each source pixel covers a 4x4 block and the blue one takes
             // columns and rows 4 to 7. The probes (3, 3) and (4, 4) touch the block edge from
             // both sides, so a smoothing scaler would blend them and fail.
             QImage img = Solid(2, 2, Qt::red);
             img.setPixelColor(1, 1, Qt::blue);
             b.SetPictureBitmap(img);
             b.SetPictureStretch(true);
         },
         {{{0, 0}, clRed}, {{3, 3}, clRed}, {{4, 4}, clBlue}, {{7, 7}, clBlue}}},
        {"transparent picture shows the fill where its bottom-left colour is", 4, 4,
         [](TBackGround& b) {
             b.SetColorDirect(TDir::Solid);
             b.SetColor(0x00FF00);
             // The bottom-left pixel (0, 3) is red, so red is the colour left out and the green
             // fill shows at (0, 0). The blue pixel differs from it and is still drawn.
             QImage img = Solid(4, 4, Qt::red);
             img.setPixelColor(3, 0, Qt::blue);
             b.SetPictureBitmap(img);
             b.SetPictureTransparent(true);
         },
         {{{0, 0}, clLime}, {{3, 0}, clBlue}}},
        {"frame with both bevels", 6, 6,
         [](TBackGround& b) {
             // Two bevels other than none are what bring out the frame here. It is one pixel wide:
             // (1, 1) already has the fill colour.
             b.SetColorDirect(TDir::Solid);
             b.SetColor(clWhite);
             b.SetBevelInner(TBevelCut::bvRaised);
             b.SetBevelOuter(TBevelCut::bvLowered);
             b.SetBorderColor(clRed);
         },
         {{{0, 0}, clRed}, {{5, 3}, clRed}, {{3, 5}, clRed}, {{1, 1}, clWhite}}},
        {"no frame with the inner bevel none", 6, 6,
         [](TBackGround& b) {
             b.SetColorDirect(TDir::Solid);
             b.SetColor(clWhite);
             // Only the outer bevel is set and the inner one keeps its default, so the border
             // colour must not appear even at the corners.
             b.SetBevelOuter(TBevelCut::bvLowered);
             b.SetBorderColor(clRed);
         },
         {{{0, 0}, clWhite}, {{5, 5}, clWhite}}},
        {"transparent panel draws only its frame", 6, 6,
         [](TBackGround& b) {
             b.SetColorDirect(TDir::Solid);
             b.SetColor(clWhite);
             b.SetBevelInner(TBevelCut::bvRaised);
             b.SetBevelOuter(TBevelCut::bvRaised);
             b.SetBorderColor(clRed);
             // The fill and the picture are both set so that their absence can be seen: (2, 2)
             // must still show what lies behind the panel.
             b.SetPictureBitmap(Solid(6, 6, Qt::blue));
             b.SetTransparent(true);
         },
         {{{0, 0}, clRed}, {{5, 5}, clRed}, {{2, 2}, kBehindC}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBackGround b;
        b.resize(c.w, c.h);
        c.setup(b);
        QImage img = Render(b, kBehind);
        for (const auto& [pt, want] : c.probes)
            EXPECT_EQ(At(img, pt.x(), pt.y()), want) << "at " << pt.x() << "," << pt.y();
    }
}

// Setting the direction has a side effect that depends on the current value: the same direction
// again swaps the two colours, a different one leaves them alone.
TEST(BackGround, SetterRules)
{
    TBackGround b;
    b.SetColors(0x111111, 0x222222);
    b.SetColorDirect(TDir::UpToDown); // the current direction again: swap
    EXPECT_EQ(b.Color(), 0x222222u);
    EXPECT_EQ(b.ColorEnd(), 0x111111u);
    // A real change of direction: Color keeps the value it got from the swap above.
    b.SetColorDirect(TDir::LeftToRight);
    EXPECT_EQ(b.ColorDirect(), TDir::LeftToRight);
    EXPECT_EQ(b.Color(), 0x222222u);

    b.resize(50, 50);
    b.SetPictureBitmap(Solid(16, 12, Qt::red));
    EXPECT_EQ(b.size(), QSize(50, 50)); // the size does not follow a new picture
    // Turning auto-size on acts at once, with the picture already loaded: 50x50 becomes 16x12.
    b.SetPictureAutoSize(true);
    EXPECT_EQ(b.size(), QSize(16, 12));
}

// The text leaves out values that the reader would fill in by itself, so writer and reader must
// agree on those defaults; changing one alone breaks the round trip.
TEST(BackGround, SettingsText)
{
    TBackGround def;
    QString text;
    def.ToString(text);
    // A new panel still writes these two lines because its own defaults differ from the reader's,
    // which are Solid and true for missing lines. Without them a default panel would read back
    // changed.
    EXPECT_EQ(text, "ColorDirect=UpToDown\r\nPictureAutoSize=false\r\n");

    // Reading it back restores the direction (without swapping colours) and auto-size.
    TBackGround b;
    // The direction goes first and differs from the initial UpToDown, so nothing is swapped. All
    // the values set here differ from the expected ones, which shows that the reader wrote them.
    b.SetColorDirect(TDir::Solid);
    b.SetColors(0x010101, 0x020202);
    b.SetPictureAutoSize(true);
    TStrList list;
    list.SetText(text);
    b.FromStrList(list);
    EXPECT_EQ(b.ColorDirect(), TDir::UpToDown);
    EXPECT_FALSE(b.PictureAutoSize());
    EXPECT_EQ(b.Color(), clBtnFace);
    EXPECT_EQ(b.ColorEnd(), clWhite);

    // A text naming the current direction does not swap the colours.
    TBackGround same;
    same.SetColors(0x0000FF, 0x00FF00);
    TStrList dir;
    // The direction named here is the one the panel already has. A reader that used the swapping
    // rule of SetColorDirect would exchange the colours halfway through.
    dir.SetText("Color=$000000FF\r\nColorDirect=UpToDown\r\nColorEnd=$0000FF00\r\n");
    same.FromStrList(dir);
    EXPECT_EQ(same.Color(), 0x0000FFu);
    EXPECT_EQ(same.ColorEnd(), 0x00FF00u);

    // Everything set, picture included, survives the round trip.
    TBackGround full;
    full.SetColorDirect(TDir::LeftToRight);
    full.SetColors(0x123456, clRed);
    full.SetPictureCenter(true);
    full.SetPictureWallPaper(true);
    full.SetPictureTransparent(true);
    // Blue at the top left and green elsewhere: the orientation of the stored bitmap can be
    // checked, and the bottom-left colour that counts as transparent is not the one probed below.
    QImage pic = Solid(3, 2, Qt::green, Qt::blue);
    full.SetPictureBitmap(pic);
    full.ToString(text);
    const QStringList lines = text.split("\r\n");
    // Indexes up to 8 are used below, so a shorter text has to stop the test here.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "Color=$00123456");
    EXPECT_EQ(lines[1], "ColorDirect=LeftToRight");
    EXPECT_EQ(lines[2], "ColorEnd=clRed");
    EXPECT_TRUE(lines[8].startsWith("424D")) << "bitmap data starts with BM";
    TBackGround back;
    TStrList all;
    all.SetText(text);
    back.FromStrList(all);
    QString again;
    back.ToString(again);
    // Comparing the second text with the first covers every written setting at once, including
    // those without a check of their own.
    EXPECT_EQ(again, text);
    EXPECT_EQ(back.Picture().Kind(), TGraphicKind::Bitmap);
    EXPECT_EQ(back.Picture().Graphic().Image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(back.Picture().Graphic().Transparent());
}

TEST(BackGround, ReaderDefaultsAndMalformedPictureData)
{
    // An empty list sets every reader default and keeps the picture.
    TBackGround b;
    b.SetColorDirect(TDir::LeftToRight);
    b.SetColors(0x010101, 0x020202);
    b.SetPictureCenter(true);
    b.SetPictureBitmap(Solid(5, 4, Qt::red));
    b.resize(30, 30);
    TStrList empty;
    b.FromStrList(empty);
    EXPECT_EQ(b.Color(), clBtnFace);
    // Solid is the reader's default, not that of a new panel, which starts as UpToDown.
    EXPECT_EQ(b.ColorDirect(), TDir::Solid);
    EXPECT_EQ(b.ColorEnd(), clWhite);
    EXPECT_TRUE(b.PictureAutoSize());
    // The default auto-size takes effect on the picture that was kept, so the panel shrinks from
    // 30x30 to 5x4.
    EXPECT_EQ(b.size(), QSize(5, 4));
    EXPECT_FALSE(b.PictureCenter());
    EXPECT_EQ(b.Picture().Width(), 5);

    // Picture data that is short, badly spelt or not a picture keeps the current one.
    struct { const char* name; QString lines; } bad[] = {
        {"short line", "PictureSize=100\r\n424D00"},
        {"no data line", "PictureSize=4\r\n"},
        {"lower-case digits", "PictureSize=2\r\n424d"},
        {"not hex", "PictureSize=2\r\n4Z4D"},
        {"truncated bitmap", "PictureSize=4\r\n424D0000"},
        {"negative size", "PictureSize=-5\r\n424D"},
        {"huge size", "PictureSize=2147483647\r\n424D"},
    };
    // PictureSize counts bytes, two hex digits each: 424D is 2 bytes. The truncated bitmap has the
    // promised 4 bytes and valid digits, and fails only when decoded. For the huge size the number
    // of digits, twice 2147483647, does not fit an int.
    for (const auto& t : bad) {
        SCOPED_TRACE(t.name);
        TBackGround p;
        // The width of 7 identifies the old picture in the checks after the failed read.
        p.SetPictureBitmap(Solid(7, 3, Qt::red));
        TStrList list;
        list.SetText(t.lines);
        p.FromStrList(list);
        EXPECT_EQ(p.Picture().Kind(), TGraphicKind::Bitmap);
        EXPECT_EQ(p.Picture().Width(), 7);
    }
}

// The flag that marks a running paint must be shared by all panels: inner is not painting itself,
// yet its paint is dropped while outer's is under way.
TEST(BackGround, NestedPaintIsDropped)
{
    TBackGround outer, inner;
    outer.resize(4, 4);
    inner.resize(4, 4);
    bool called = false;
    // The handler runs inside outer's paint, which is the only moment when the flag is set.
    outer.OnPaintBuffer = [&](QImage& buffer) {
        called = true;
        EXPECT_EQ(buffer.size(), QSize(4, 4));
        // The nested paint gets a valid target of its own, so nothing but the flag can hold it
        // back.
        QImage other(4, 4, QImage::Format_RGB32);
        QPainter p(&other);
        inner.PaintWindow(p); // a paint of another panel while one is running
    };
    Render(outer);
    // Without this check the next one would also pass if the handler had not run at all.
    EXPECT_TRUE(called);
    // A null buffer shows that the dropped paint ended before inner prepared anything.
    EXPECT_TRUE(inner.Buffer().isNull());
    Render(inner); // the flag is clear again afterwards
    EXPECT_FALSE(inner.Buffer().isNull());
}
