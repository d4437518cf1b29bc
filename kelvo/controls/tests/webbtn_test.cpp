// The bitmap button: look by state, hover frame, sizing from the background, events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "kelvo/controls/webbtn.h"
#include "paint_util.h"

using test_util::At;
using test_util::Render;
using test_util::Solid;

namespace {

void Enter(QWidget& w)
{
    // The same point serves as local, scene and global position, so the event claims to be inside
    // the button wherever the widget really is.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton b = Qt::LeftButton)
{
    // Qt reports in buttons() what is held after the event: a press includes its own button, a
    // release no longer does. Hence NoButton for the release.
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), b,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A 30 x 20 button with a 6 x 6 state bitmap of a distinct colour per state.
void Skin(TWebBtn& b, bool withDisabled)
{
    b.resize(30, 20);
    b.SetColor(clWhite);
    // A 6 x 6 bitmap centred on 30 x 20 starts at (30 - 6) / 2 = 12 and (20 - 6) / 2 = 7. It
    // covers columns 12 to 17 and rows 7 to 12, so (15, 10) is well inside it.
    b.SetPictureNormal(TBitmap(Solid(6, 6, Qt::red)));
    b.SetPictureActive(TBitmap(Solid(6, 6, Qt::green)));
    b.SetPicturePress(TBitmap(Solid(6, 6, Qt::blue)));
    // Left unset, a disabled button falls back to the normal picture, which is why that case
    // expects red.
    if (withDisabled) b.SetPictureDisabled(TBitmap(Solid(6, 6, Qt::yellow)));
}

} // namespace

TEST(WebBtn, LookByState)
{
    struct Case {
        const char* name;
        bool enabled, disabledPicture, hover, press;
        TColor centre;     // state bitmap at (12 + 3, 7 + 3)
        bool frame;        // hover frame on the middle of the top edge (DrawFocusRect on)
    } cases[] = {
        {"normal", true, true, false, false, clRed, false},
        {"hovered", true, true, true, false, clLime, true},
        {"held down", true, true, true, true, clBlue, false},
        {"disabled", false, true, false, false, clYellow, false},
        {"disabled without its picture", false, false, false, false, clRed, false},
        {"disabled ignores the pointer", false, true, true, false, clYellow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebBtn b;
        Skin(b, c.disabledPicture);
        b.DrawFocusRect = true;
        // Magenta differs from the white background and from each state bitmap, so a match can
        // come from the frame alone. Its red and blue bytes are equal, so it reads the same in
        // either byte order.
        b.ColorFrame = 0x00FF00FF;
        // Disabling comes before the pointer events, so the last case checks that an enter event
        // on a disabled button sets neither the hover flag nor the hover look.
        b.SetEnabled(c.enabled);
        if (c.hover) Enter(b);
        if (c.press) Mouse(b, QEvent::MouseButtonPress, QPoint(15, 10));
        EXPECT_EQ(b.Hovered(), c.hover && c.enabled);
        QImage img = Render(b);
        EXPECT_EQ(At(img, 15, 10), c.centre);
        // Without Ctl3D the frame lies on the outermost rows, 0 and 19. A held button drops it
        // although the pointer is still inside.
        EXPECT_EQ(At(img, 15, 0) == 0x00FF00FF, c.frame);
        EXPECT_EQ(At(img, 15, 19) == 0x00FF00FF, c.frame);
        EXPECT_NE(At(img, 0, 0), 0x00FF00FFu) << "the frame's corners are rounded";
        if (c.press) {
            // The pointer has not left, so the release must lead to the active picture and not to
            // the normal one.
            Mouse(b, QEvent::MouseButtonRelease, QPoint(15, 10));
            EXPECT_EQ(At(Render(b), 15, 10), clLime) << "back to the hover look";
        }
    }
}

TEST(WebBtn, HoverFrameAndCaption)
{
    // Ctl3D: white outline from (0, 0) to (W - 2, H - 2), the frame colour one pixel inside.
    TWebBtn b;
    Skin(b, false);
    b.DrawFocusRect = true;
    b.Ctl3D = true;
    b.ColorFrame = 0x00FF00FF;
    Enter(b);
    QImage img = Render(b);
    // With W = 30 and H = 20 the white outline runs along row 0, row 18 and column 28, and the
    // frame colour along row 1 and column 1. Row 19 belongs to neither.
    EXPECT_EQ(At(img, 15, 0), clWhite);
    EXPECT_EQ(At(img, 15, 1), 0x00FF00FFu);
    EXPECT_EQ(At(img, 1, 10), 0x00FF00FFu);
    EXPECT_EQ(At(img, 15, 18), clWhite) << "both bottoms on row H - 2, white drawn last";
    EXPECT_EQ(At(img, 28, 10), clWhite);
    EXPECT_EQ(At(img, 15, 19), clWhite) << "background below the outlines";
    Leave(b);
    EXPECT_FALSE(b.Hovered());

    // Without DrawFocusRect hovering changes only bitmap and caption colour.
    TWebBtn plain;
    Skin(plain, false);
    plain.SetFont(test_util::PlainFont());
    plain.SetCaption("OK");
    plain.SetFontColor(clBlack);
    plain.ColorActive = clBlue;
    // Skin has set pictures; clearing them leaves the caption as the one thing drawn on the white
    // background, so the bounds below measure text alone.
    plain.SetPictureNormal(TBitmap());
    plain.SetPictureActive(TBitmap());
    QImage normal = Render(plain);
    Enter(plain);
    QImage hovered = Render(plain);
    const QRect black = test_util::BoundsOf(normal, Qt::black);
    // Needed before the next check: if no text were drawn, two null rectangles would compare equal
    // and pass.
    EXPECT_FALSE(black.isNull());
    // Equal bounds in the other colour show that hovering recolours the caption without moving it.
    EXPECT_EQ(test_util::BoundsOf(hovered, Qt::blue), black);
    EXPECT_TRUE(test_util::BoundsOf(hovered, Qt::black).isNull());
    EXPECT_EQ(At(hovered, 15, 0), clWhite);
    // The caption is centred: as much room on the left as on the right, give or take one.
    EXPECT_LE(std::abs(black.left() - (29 - black.right())), 3);

    // A button with an empty caption and no pictures draws only its background.
    TWebBtn empty;
    empty.resize(10, 10);
    empty.SetColor(0x123456);
    // TColor keeps red in the lowest byte, so 0x123456 is red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(test_util::BoundsOf(Render(empty), QColor(0x56, 0x34, 0x12)), QRect(0, 0, 10, 10));
}

TEST(WebBtn, SizeFollowsTheBackground)
{
    TBitmap back(Solid(71, 12, Qt::gray));
    struct Case {
        const char* name;
        std::function<void(TWebBtn&)> act;
        QSize want;
    } cases[] = {
        {"TextDX resizes even when unchanged", [](TWebBtn& b) { b.SetTextDX(0); }, {71, 12}},
        {"PictureDY resizes too", [](TWebBtn& b) { b.SetPictureDY(3); }, {71, 12}},
        {"loading with AutoSize", [](TWebBtn& b) { b.SetAutoSize(true); b.Loaded(); }, {71, 12}},
        {"loading without AutoSize keeps the size", [](TWebBtn& b) { b.SetAutoSize(false); b.Loaded(); }, {40, 40}},
        {"a caption does not size the button", [](TWebBtn& b) { b.SetCaption("a long caption here"); }, {40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebBtn b;
        b.resize(40, 40);
        // Assigning the background does not resize by itself: the caption case does nothing else
        // that could, and still expects 40 x 40.
        b.SetPictureBackGr(back);
        c.act(b);
        EXPECT_EQ(b.size(), c.want);
    }
}

TEST(WebBtn, ClickOnReleaseOverTheButton)
{
    struct { const char* name; Qt::MouseButton button; QPoint release; int clicks; } cases[] = {
        {"left press and release", Qt::LeftButton, {5, 5}, 1},
        {"released outside", Qt::LeftButton, {50, 5}, 0},
        {"right button", Qt::RightButton, {5, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWebBtn b;
        b.resize(20, 20);
        int clicks = 0, downs = 0;
        // The comparison adds 1 only when the button passes itself as sender, so a click with a
        // wrong sender would show up as a missing one.
        b.OnClick = [&](QObject* sender) { clicks += sender == &b; };
        b.OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
        Mouse(b, QEvent::MouseButtonPress, {5, 5}, c.button);
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. The event therefore goes to the button with x = 50, beyond its width of 20.
        Mouse(b, QEvent::MouseButtonRelease, c.release, c.button);
        EXPECT_EQ(clicks, c.clicks);
        // OnMouseDown reports the right button too, unlike OnClick.
        EXPECT_EQ(downs, 1);
    }
}
