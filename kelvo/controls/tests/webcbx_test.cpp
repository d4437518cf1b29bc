// The bitmap check box: toggling, automatic size, built-in pictures and painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include "kelvo/controls/webcbx.h"
#include "paint_util.h"

using test_util::At;
using test_util::Render;
using test_util::Solid;

namespace {
void Press(QWidget& w, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)), b, b,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
// QImage comparison counts a different pixel format as a difference. Bringing the built-in picture
// to ARGB32 lets the checks against a control's stored image depend on the pixels.
QImage Builtin(const char* name) { return KelvoResourcePicture(name).convertToFormat(QImage::Format_ARGB32); }
} // namespace

TEST(WebCbx, ToggleOnLeftPressOfAnEnabledBox)
{
    struct { Qt::MouseButton button; bool enabled; bool checked; } cases[] = {
        {Qt::LeftButton, true, true},
        {Qt::RightButton, true, false},
        {Qt::MiddleButton, true, false},
        {Qt::LeftButton, false, false},
    };
    for (const auto& c : cases) {
        TWebCbx b;
        b.resize(20, 20);
        b.SetEnabled(c.enabled);
        bool seenInClick = false;
        // The handler reads the state at the moment of the click. Had the box toggled after
        // calling it, this would record the old value.
        b.OnClick = [&](QObject*) { seenInClick = b.Checked(); };
        Press(b, c.button);
        // No release has been sent yet, so this pins the toggle to the press.
        EXPECT_EQ(b.Checked(), c.checked) << "button " << c.button << " enabled " << c.enabled;
        if (c.checked) {
            // The click is checked after a full press and release, so the test does not say which
            // of the two raises it.
            QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), b.mapToGlobal(QPointF(2, 2)),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&b, &up);
            EXPECT_TRUE(seenInClick) << "the click handler sees the new state";
        }
    }
}

TEST(WebCbx, AutomaticSize)
{
    struct Case {
        const char* name;
        QSize enabledPic, disabledPic;
        QString caption;
        int margin;
        bool autoSize;
    } cases[] = {
        {"12x12 and 10x10 pictures, margin 4", {12, 12}, {10, 10}, "Checkbox", 4, true},
        {"tall pictures set the height", {12, 30}, {10, 10}, "Checkbox", 2, true},
        {"wider disabled pictures set the width", {12, 12}, {20, 5}, "x", 0, true},
        {"AutoSize off keeps the size", {12, 12}, {10, 10}, "Checkbox", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebCbx b;
        b.SetAutoSize(c.autoSize);
        // A start size that none of the automatic cases ends with, and that the last case must
        // keep.
        b.resize(100, 50);
        b.SetPictureChecked(TBitmap(Solid(c.enabledPic.width(), c.enabledPic.height(), Qt::red)));
        b.SetPictureUnchecked(TBitmap(Solid(c.enabledPic.width(), c.enabledPic.height(), Qt::red)));
        b.SetPictureCheckedDisabled(TBitmap(Solid(c.disabledPic.width(), c.disabledPic.height(), Qt::gray)));
        b.SetPictureUncheckedDisabled(TBitmap(Solid(c.disabledPic.width(), c.disabledPic.height(), Qt::gray)));
        b.SetTextMargin(c.margin);
        b.SetCaption(c.caption);
        // All four pictures are set by now, so Loaded finds no empty one to replace and the sizes
        // stay those of the case.
        b.Loaded();
        // expandedTo takes the larger width and the larger height separately, so the result need
        // not be the size of one picture: 12 x 12 with 20 x 5 gives 20 x 12.
        const QSize pic = c.enabledPic.expandedTo(c.disabledPic);
        EXPECT_EQ(b.GetMaxPicture(), pic);
        QFontMetrics fm(b.font());
        // Width is widest picture, caption and margin; height is the taller of text line and
        // picture, plus 4. With 12 x 30 pictures and a lower text line the height is 30 + 4 = 34.
        const QSize want = c.autoSize ? QSize(pic.width() + fm.horizontalAdvance(c.caption) + c.margin,
                                              std::max(fm.height(), pic.height()) + 4)
                                      : QSize(100, 50);
        EXPECT_EQ(b.size(), want);
    }
    // The figures of a 40 x 13 caption with 12 x 12 and 10 x 10 pictures, margin 4:
    // 12 + 40 + 4 by max(13, 12) + 4.
    TWebCbx pinned;
    pinned.SetFont(test_util::PlainFont(11));
    const QFontMetrics fm(pinned.font());
    // The fixed figures below hold for these metrics alone. Asserting them first makes a different
    // font stop the test here, with its cause, and not as a puzzling size mismatch.
    ASSERT_EQ(fm.horizontalAdvance("Frames"), 40) << "DejaVu Sans 11 px";
    ASSERT_EQ(fm.height(), 13) << "DejaVu Sans 11 px";
    pinned.SetPictureChecked(TBitmap(Solid(12, 12, Qt::red)));
    pinned.SetPictureUnchecked(TBitmap(Solid(12, 12, Qt::red)));
    pinned.SetPictureCheckedDisabled(TBitmap(Solid(10, 10, Qt::gray)));
    pinned.SetPictureUncheckedDisabled(TBitmap(Solid(10, 10, Qt::gray)));
    pinned.SetTextMargin(4);
    pinned.SetCaption("Frames");
    // Neither SetAutoSize nor Loaded is called: automatic sizing is on by default and the setters
    // alone bring the box to its size.
    EXPECT_EQ(pinned.size(), QSize(56, 17));
}

TEST(WebCbx, PicturesAndPainting)
{
    // Created in code: no pictures, only the caption, TextMargin from the left edge.
    TWebCbx code;
    // Automatic sizing would replace the 60 x 20 set next.
    code.SetAutoSize(false);
    code.resize(60, 20);
    code.SetColor(clWhite);
    code.SetFontColor(clBlack);
    code.SetFont(test_util::PlainFont());
    code.SetCaption("III");
    code.SetTextMargin(7);
    // Without Loaded the built-in pictures are not filled in, so nothing shifts the caption to the
    // right.
    EXPECT_EQ(code.GetMaxPicture(), QSize(0, 0));
    QRect text = test_util::BoundsOf(Render(code), Qt::black);
    ASSERT_FALSE(text.isNull());
    EXPECT_GE(text.left(), 7);
    // Two pixels of slack allow for the blank space a font leaves before the first stroke of a
    // letter.
    EXPECT_LE(text.left(), 9);

    // Loaded fills the empty pictures with the built-in ones, keeping those already given.
    TWebCbx loaded;
    loaded.SetPictureUnchecked(TBitmap(Solid(12, 12, Qt::blue)));
    loaded.Loaded();
    EXPECT_EQ(loaded.PictureChecked().Image(), Builtin("CBXECHK"));
    // The given bitmap is solid blue, so one inner pixel is enough to tell it from a built-in
    // picture.
    EXPECT_EQ(loaded.PictureUnchecked().Image().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(loaded.PictureCheckedDisabled().Image(), Builtin("CBXDCHK"));
    EXPECT_EQ(loaded.PictureUncheckedDisabled().Image(), Builtin("CBXDUN"));

    // A box sized to its caption makes room for the built-in pictures as well.
    TWebCbx sized;
    sized.SetCaption("Caption");
    sized.SetTextMargin(4);
    // Loaded has to fill the pictures before the size is final; a width taken earlier would lack
    // the 12 pixels of the built-in pictures.
    sized.Loaded();
    EXPECT_EQ(sized.width(), 12 + QFontMetrics(sized.font()).horizontalAdvance("Caption") + 4);

    // The bitmap by state, at x = 0 and centred on the largest height.
    struct { bool enabled, checked; TColor want; } states[] = {
        {true, true, clRed}, {true, false, clBlue}, {false, true, clLime}, {false, false, clYellow},
    };
    for (const auto& s : states) {
        TWebCbx b;
        b.SetAutoSize(false);
        b.resize(40, 20);
        b.SetColor(clWhite);
        b.SetPictureChecked(TBitmap(Solid(6, 6, Qt::red)));
        b.SetPictureUnchecked(TBitmap(Solid(6, 6, Qt::blue)));
        // The disabled pictures are 10 high and the enabled ones 6, so the shared box is 10 high
        // and starts at (20 - 10) / 2 = 5. The enabled bitmap starts there as well; centred on its
        // own it would start at (20 - 6) / 2 = 7 and leave row 5 white.
        b.SetPictureCheckedDisabled(TBitmap(Solid(6, 10, Qt::green)));
        b.SetPictureUncheckedDisabled(TBitmap(Solid(6, 10, Qt::yellow)));
        b.SetEnabled(s.enabled);
        b.SetChecked(s.checked);
        QImage img = Render(b);
        EXPECT_EQ(At(img, 0, 5), s.want) << s.enabled << s.checked;  // top of the 10-high box
        // Column 6 is the first one right of the 6-pixel bitmap.
        EXPECT_EQ(At(img, 6, 10), clWhite);
    }
    // A disabled box with empty disabled pictures draws no bitmap.
    TWebCbx none;
    none.SetAutoSize(false);
    none.resize(20, 20);
    none.SetColor(clWhite);
    none.SetPictureChecked(TBitmap(Solid(6, 6, Qt::red)));
    none.SetEnabled(false);
    // The box does not fall back to the enabled picture. Drawn here, that one would cover rows 7
    // to 12 and turn this pixel red.
    EXPECT_EQ(At(Render(none), 1, 9), clWhite);
}

TEST(BuiltInPictures, SizesAndLooks)
{
    // Each entry samples one telling pixel besides the size. For the arrows it is the tip: the
    // middle of the top row for UDNUP, (4, 0), and of the bottom row for UDNDOWN, (4, 4).
    struct { const char* name; int w, h; QPoint at; QColor colour; } cases[] = {
        {"CBXECHK", 12, 12, {4, 6}, Qt::black},  {"CBXEUN", 12, 12, {5, 6}, Qt::red},
        {"CBXDCHK", 12, 12, {4, 6}, Qt::black},  {"CBXDUN", 12, 12, {5, 6}, QColor(128, 128, 128)},
        {"UDNUP", 9, 5, {4, 0}, Qt::black},      {"UDNDOWN", 9, 5, {4, 4}, Qt::black},
        {"SPINUP", 9, 6, {0, 0}, QColor(128, 128, 0)}, {"SPINDOWN", 9, 6, {0, 5}, QColor(128, 128, 0)},
        {"RBTCHK", 12, 12, {0, 0}, Qt::black},   {"RBTUNC", 12, 12, {11, 11}, Qt::black},
        {"RBTDIS", 12, 12, {0, 11}, Qt::black},
    };
    for (const auto& c : cases) {
        QImage img = KelvoResourcePicture(c.name);
        // An assertion, because the pixel read next needs a point inside the image.
        ASSERT_EQ(img.size(), QSize(c.w, c.h)) << c.name;
        EXPECT_EQ(img.pixelColor(c.at), c.colour) << c.name;
    }
    // The arrows: rows 1, 3, 5, 7 wide, and one white row.
    QImage up = KelvoResourcePicture("UDNUP");
    for (int row = 0; row < 5; ++row) {
        int black = 0;
        for (int x = 0; x < 9; ++x) black += up.pixelColor(x, row) == QColor(Qt::black);
        // Row 0 has 1 black pixel, row 3 has 2 * 3 + 1 = 7, and row 4 has none.
        EXPECT_EQ(black, row < 4 ? 2 * row + 1 : 0) << "row " << row;
    }
    // An unknown name or a null pointer gives a null image, which callers can test for.
    EXPECT_TRUE(KelvoResourcePicture("NOSUCH").isNull());
    EXPECT_TRUE(KelvoResourcePicture(nullptr).isNull());
}
