#pragma once
// TWebUpDn: a spin button of two stacked TTimerBtn halves that report clicks through
// OnUpClick / OnDownClick and repeat them while held (first repeat after 400 ms, then every
// 100 ms). It takes the keyboard focus and answers the arrow keys and the space bar.

#include <functional>

#include <QAbstractButton>

#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/colors.h"
#include "kelvo/controls/gradient.h"
#include "kelvo/controls/label.h"

class QTimer;
class TWebUpDn;

// One half of the spin button: a flat button filled in its owner's colours with a centred
// glyph, an auto-repeat timer and an optional dotted focus frame.
class TTimerBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit TTimerBtn(TWebUpDn* owner);

    const TBitmap& Glyph() const { return glyph_; }
    void SetGlyph(const TBitmap& b);
    bool FocusFrame() const { return focusFrame_; }
    void SetFocusFrame(bool on) { focusFrame_ = on; }
    bool AutoRepeat() const { return autoRepeat_; }
    void SetAutoRepeat(bool on) { autoRepeat_ = on; }

    // The repeat timer (null until the button first goes down).
    QTimer* RepeatTimer() const { return timer_; }
    // One tick of the repeat timer: from now on every 100 ms; clicks while the button is down
    // and still holds the mouse. Once it no longer holds it (the release went elsewhere, or a
    // modal window took over), the button comes up and the timer stops.
    // An error raised by the click handler stops the timer and is passed on.
    void TimerTick();
    // The mouse buttons held at the moment; the application's own state unless replaced
    // (tests replace it, having no real mouse to hold).
    std::function<Qt::MouseButtons()> PressedButtons;
    // The left button is still pressed and no modal window other than our own is active.
    bool HoldsMouse() const;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    TWebUpDn* owner_;
    TBitmap glyph_;
    QTimer* timer_ = nullptr;
    bool focusFrame_ = false, autoRepeat_ = true;
};

class TWebUpDn : public QWidget {
    Q_OBJECT
public:
    explicit TWebUpDn(QWidget* parent = nullptr);

    bool ColorMirror() const { return mirror_; }
    void SetColorMirror(bool on);
    TDir ColorDirect() const { return direct_; }
    // A different direction is stored; the current one again swaps Color and ColorEnd.
    void SetColorDirect(TDir d);
    TColor ColorEnd() const { return colorEnd_; }
    void SetColorEnd(TColor c);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Null: the built-in arrow, drawn with its white left out.
    const TBitmap& UpGlyph() const { return up_->Glyph(); }
    void SetUpGlyph(const TBitmap* b);
    const TBitmap& DownGlyph() const { return down_->Glyph(); }
    void SetDownGlyph(const TBitmap* b);
    // Receives the focus when a button goes down.
    QWidget* FocusControl = nullptr;
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on);

    TNotifyEvent OnUpClick, OnDownClick;

    TTimerBtn* UpButton() const { return up_; }
    TTimerBtn* DownButton() const { return down_; }
    TTimerBtn* FocusedButton() const { return focused_; }

    // Width at least 15; the up button gets the top half, the down button the bottom half
    // (an odd height leaves the middle row to the control's own background).
    void AdjustUpDnSize(int& width, int& height);
    void SetBounds(int left, int top, int width, int height);
    void Loaded();
    void SetFocusBtn(TTimerBtn* button);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    TTimerBtn* CreateButton();
    void BtnClick(QObject* sender);
    void BtnMouseDown(QObject* sender, Qt::MouseButton button);
    bool CanFocus() const;

    TTimerBtn* up_;
    TTimerBtn* down_;
    TTimerBtn* focused_;
    bool mirror_ = false, tabStop_ = false;
    TDir direct_ = TDir::UpToDown;
    TColor colorEnd_ = clWhite, borderColor_ = clBlack, color_ = clWindow;
};
