// The spin button: halves, minimum width, auto-repeat driven by hand, keys and focus.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "kelvo/controls/webupdn.h"
#include "paint_util.h"

using test_util::At;
using test_util::Render;

namespace {

// Delivers the event straight to the widget at its middle, past the window system, so
// QGuiApplication::mouseButtons() does not see the button as held. A release carries Qt::NoButton
// as the held state, because that field describes the buttons still down after the event.
void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton b = Qt::LeftButton)
{
    QPointF at(w.width() / 2, w.height() / 2);
    QMouseEvent e(type, at, w.mapToGlobal(at), b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void Key(QWidget& w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(WebUpDn, HalvesAndMinimumWidth)
{
    // An odd height leaves one row between the halves: 19 gives 19 / 2 = 9 rows each, and the
    // lower half starts at 9 + 1 = 10. An even 20 leaves none. In the last case the width 10 is
    // raised to 15, and 25 puts the lower half at 12 + 1 = 13.
    struct { int w, h; QRect up, down; } cases[] = {
        {17, 19, {0, 0, 17, 9}, {0, 10, 17, 9}},
        {17, 20, {0, 0, 17, 10}, {0, 10, 17, 10}},
        {10, 25, {0, 0, 15, 12}, {0, 13, 15, 12}},
    };
    for (const auto& c : cases) {
        TWebUpDn u;
        u.SetBounds(3, 4, c.w, c.h);
        EXPECT_EQ(u.geometry(), QRect(3, 4, std::max(c.w, 15), c.h));
        EXPECT_EQ(u.UpButton()->geometry(), c.up);
        EXPECT_EQ(u.DownButton()->geometry(), c.down);
    }
    TWebUpDn fresh;
    EXPECT_EQ(fresh.size(), QSize(20, 25));
    EXPECT_EQ(fresh.FocusedButton(), fresh.UpButton());

    // A plain resize goes through the same rule once the control is shown.
    QWidget form;
    form.resize(100, 100);
    // Created before form.show(), so it becomes visible together with its parent and receives
    // resize events at once.
    auto* shown = new TWebUpDn(&form);
    form.show();
    shown->resize(10, 30);
    QApplication::processEvents();
    EXPECT_EQ(shown->width(), 15);
    EXPECT_EQ(shown->DownButton()->geometry(), QRect(0, 15, 15, 15));
}

TEST(WebUpDn, Painting)
{
    TWebUpDn u;
    // Height 19 puts the up button on rows 0 to 8 and the down button on rows 10 to 18, so row 9
    // shows what the control paints itself.
    u.SetBounds(0, 0, 17, 19);
    u.SetColorDirect(TDir::Solid);
    u.SetColor(0x00FF00);
    u.SetBorderColor(clRed);
    QImage img = Render(u);
    EXPECT_EQ(At(img, 8, 9), 0x00FF00u) << "the uncovered middle row is the control's own";
    EXPECT_EQ(At(img, 0, 0), clRed) << "outline of the up button";
    EXPECT_EQ(At(img, 16, 8), clRed);
    EXPECT_EQ(At(img, 1, 1), 0x00FF00u);
    // The up arrow's tip sits centred: glyph 9 x 5 at ((17 - 9) / 2, (9 - 5) / 2); its white left out.
    EXPECT_EQ(At(img, 4 + 4, 2), clBlack);
    EXPECT_EQ(At(img, 4, 2), 0x00FF00u);
    EXPECT_EQ(At(img, 4 + 4, 10 + 2 + 3), clBlack) << "the down arrow's tip";

    // Setting the current direction again swaps the colours.
    u.SetColorEnd(clBlue);
    u.SetColorDirect(TDir::Solid);
    EXPECT_EQ(u.Color(), clBlue);
    EXPECT_EQ(u.ColorEnd(), 0x00FF00u);
    // A different direction leaves the colours as swapped above, so the gradient runs from blue to
    // green. This branch draws no outline, which is why column 0 can be sampled.
    u.SetColorDirect(TDir::UpToDown);
    img = Render(u);
    // 128 bands over 9 rows: the first and last rows show bands near either end.
    const QColor top = img.pixelColor(0, 0), bottom = img.pixelColor(0, 8);
    EXPECT_TRUE(top.blue() > 220 && top.green() < 35) << "gradient from Color";
    EXPECT_TRUE(bottom.green() > 220 && bottom.blue() < 35) << "to ColorEnd";
}

TEST(WebUpDn, AutoRepeat)
{
    // Ticks fall at 400 ms and then every 100 ms, so a second holds 1 + (1000 - 400) / 100 = 7 of
    // them; the release adds one click, giving 8.
    struct Case {
        const char* name;
        int ticks;  // repeat timer firings while held
        int clicks; // OnUpClick calls in all, the one on release included
    } cases[] = {
        {"released before 400 ms", 0, 1},
        {"first repeat at 400 ms", 1, 2},
        {"held for a second", 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebUpDn u;
        int ups = 0, downs = 0;
        u.OnUpClick = [&](QObject* s) { ups += s == &u; };
        u.OnDownClick = [&](QObject*) { ++downs; };
        TTimerBtn* b = u.UpButton();
        // Synthetic events leave the application's button state untouched, so without this
        // HoldsMouse() would be false and the first tick would end the repeat.
        b->PressedButtons = [] { return Qt::MouseButtons(Qt::LeftButton); };
        Mouse(*b, QEvent::MouseButtonPress);
        ASSERT_NE(b->RepeatTimer(), nullptr);
        EXPECT_TRUE(b->RepeatTimer()->isActive());
        EXPECT_EQ(b->RepeatTimer()->interval(), 400);
        // Ticks are made by hand and the event loop does not run here, so the real timer adds
        // none.
        for (int i = 0; i < c.ticks; ++i) b->TimerTick();
        EXPECT_EQ(b->RepeatTimer()->interval(), c.ticks ? 100 : 400);
        EXPECT_EQ(ups, c.ticks) << "nothing on the press itself";
        Mouse(*b, QEvent::MouseButtonRelease);
        EXPECT_FALSE(b->RepeatTimer()->isActive());
        EXPECT_EQ(ups, c.clicks);
        EXPECT_EQ(downs, 0);
    }

    // A tick after the button was released outside (no longer down) clicks nothing.
    TWebUpDn u;
    int downs = 0;
    u.OnDownClick = [&](QObject*) { ++downs; };
    Mouse(*u.DownButton(), QEvent::MouseButtonPress);
    u.DownButton()->setDown(false);
    u.DownButton()->TimerTick();
    EXPECT_EQ(downs, 0);

    // A failing handler stops the repeat before the error goes on.
    TWebUpDn failing;
    failing.UpButton()->PressedButtons = [] { return Qt::MouseButtons(Qt::LeftButton); };
    failing.OnUpClick = [](QObject*) { throw std::runtime_error("handler failed"); };
    Mouse(*failing.UpButton(), QEvent::MouseButtonPress);
    // Calling TimerTick() directly lets the exception reach the test; the slot connected to the
    // timer would catch and log it.
    EXPECT_THROW(failing.UpButton()->TimerTick(), std::runtime_error);
    EXPECT_FALSE(failing.UpButton()->RepeatTimer()->isActive());
}

TEST(WebUpDn, RepeatOnlyWhileTheMouseIsHeld)
{
    enum class Modal { None, Other, Own };
    struct Case {
        const char* name;
        Qt::MouseButtons held;
        Modal modal;
        bool repeats;
    } cases[] = {
        {"left button held", Qt::LeftButton, Modal::None, true},
        {"left and right held", Qt::LeftButton | Qt::RightButton, Modal::None, true},
        {"released where the button never saw it", Qt::NoButton, Modal::None, false},
        {"only the right button held", Qt::RightButton, Modal::None, false},
        {"another window went modal", Qt::LeftButton, Modal::Other, false},
        {"the button's own window is the modal one", Qt::LeftButton, Modal::Own, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog own;
        own.resize(60, 60);
        auto* u = new TWebUpDn(&own);
        QDialog other;
        if (c.modal != Modal::None) {
            QDialog& modal = c.modal == Modal::Own ? own : other;
            modal.setWindowModality(Qt::ApplicationModal);
            modal.show();
            ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        }
        int ups = 0;
        u->OnUpClick = [&](QObject*) { ++ups; };
        TTimerBtn* b = u->UpButton();
        b->PressedButtons = [&] { return c.held; };
        Mouse(*b, QEvent::MouseButtonPress);
        ASSERT_TRUE(b->isDown());
        b->TimerTick();
        // After a lost hold the first tick has brought the button up, so this one returns early
        // and adds no click.
        b->TimerTick();
        EXPECT_EQ(ups, c.repeats ? 2 : 0);
        EXPECT_EQ(b->isDown(), c.repeats) << "a lost hold brings the button up";
        EXPECT_EQ(b->RepeatTimer()->isActive(), c.repeats);
        EXPECT_EQ(b->HoldsMouse(), c.repeats);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Without a replacement the application's own button state counts: nothing is held here.
    TWebUpDn plain;
    plain.UpButton()->PressedButtons = nullptr;
    EXPECT_FALSE(plain.UpButton()->HoldsMouse());
    EXPECT_FALSE(TWebUpDn().UpButton()->HoldsMouse());
}

TEST(WebUpDn, KeysAndFocus)
{
    QWidget form;
    form.resize(100, 100);
    auto* u = new TWebUpDn(&form);
    auto* other = new QWidget(&form);
    other->setFocusPolicy(Qt::StrongFocus);
    u->SetTabStop(true);
    form.show();
    // hasFocus() needs an active window, and CanFocus() a visible control; without both the focus
    // checks below could not hold.
    QApplication::setActiveWindow(&form);
    int ups = 0, downs = 0;
    u->OnUpClick = [&](QObject*) { ++ups; };
    u->OnDownClick = [&](QObject*) { ++downs; };

    // A press on a button takes the focus; the focused button shows the frame.
    Mouse(*u->DownButton(), QEvent::MouseButtonPress);
    Mouse(*u->DownButton(), QEvent::MouseButtonRelease);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(u->hasFocus());
    EXPECT_EQ(u->FocusedButton(), u->DownButton());
    EXPECT_TRUE(u->DownButton()->FocusFrame());
    EXPECT_FALSE(u->UpButton()->FocusFrame());

    // Rows build on each other: the first Space clicks the down button left focused above, Up
    // moves the frame and clicks, and the second Space then clicks the up button. Left is not
    // handled and changes neither count nor frame.
    struct { int key; int ups, downs; bool upFramed; } keys[] = {
        {Qt::Key_Space, 0, 1, false}, {Qt::Key_Up, 1, 0, true}, {Qt::Key_Space, 1, 0, true},
        {Qt::Key_Down, 0, 1, false}, {Qt::Key_Left, 0, 0, false},
    };
    for (const auto& k : keys) {
        ups = downs = 0;
        Key(*u, k.key);
        EXPECT_EQ(ups, k.ups) << k.key;
        EXPECT_EQ(downs, k.downs) << k.key;
        EXPECT_EQ(u->UpButton()->FocusFrame(), k.upFramed) << k.key;
        EXPECT_EQ(u->DownButton()->FocusFrame(), !k.upFramed) << k.key;
    }
    // The frame goes but focused_ stays on the down button, which the check after the next press
    // relies on.
    other->setFocus();
    EXPECT_FALSE(u->DownButton()->FocusFrame()) << "no frame without the focus";

    // TabStop off: a press neither moves the frame nor takes the focus...
    u->SetTabStop(false);
    Mouse(*u->UpButton(), QEvent::MouseButtonPress);
    Mouse(*u->UpButton(), QEvent::MouseButtonRelease);
    EXPECT_EQ(u->FocusedButton(), u->DownButton());
    EXPECT_TRUE(other->hasFocus());
    // ...unless a FocusControl is set, which then receives it.
    auto* edit = new QWidget(&form);
    // BtnMouseDown() hands the focus just to a visible, enabled widget whose policy includes
    // TabFocus; StrongFocus does.
    edit->setFocusPolicy(Qt::StrongFocus);
    // Children added after the form was shown stay hidden until shown themselves.
    edit->show();
    u->FocusControl = edit;
    Mouse(*u->UpButton(), QEvent::MouseButtonPress);
    Mouse(*u->UpButton(), QEvent::MouseButtonRelease);
    EXPECT_TRUE(edit->hasFocus());
}
