/*
 * Builds a spin control from two halves that share one set of callbacks. A click, whether from a
 * mouse release, a repeat tick or a key, ends in BtnClick(), which calls OnUpClick or OnDownClick
 * with the control as sender. A left press starts a timer in TTimerBtn that repeats the click
 * while the button stays held. The halves have no focus policy of their own: TWebUpDn holds the
 * focus, and focused_ names the half that Space clicks and that carries the frame. Colours also
 * live in the control, and the halves read them when painting.
 */
#include "kelvo/controls/webupdn.h"

#include <exception>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "kelvo/controls/focusrect.h"

TTimerBtn::TTimerBtn(TWebUpDn* owner)
    : QAbstractButton(owner), PressedButtons(&QGuiApplication::mouseButtons), owner_(owner)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick) OnClick(this);
    });
}

void TTimerBtn::SetGlyph(const TBitmap& b)
{
    glyph_.Assign(b);
    update();
}

bool TTimerBtn::HoldsMouse() const
{
    const Qt::MouseButtons held = PressedButtons ? PressedButtons() : QGuiApplication::mouseButtons();
    if (!(held & Qt::LeftButton)) return false;
    // While another modal window is up the release may go there and never arrive here, so the hold
    // counts as lost. The button's own window being modal does no harm.
    QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window();
}

void TTimerBtn::TimerTick()
{
    if (!timer_) return;
    // The first tick comes after 400 ms and switches to 100 ms for those that follow.
    timer_->setInterval(100);
    // Qt brings the button up while the pointer is dragged off it; the timer keeps running, so
    // repeating resumes when the pointer returns.
    if (!isDown()) return;
    if (!HoldsMouse()) {
        // The release never reached us: stop repeating instead of clicking on and on.
        setDown(false);
        timer_->stop();
        return;
    }
    try {
        if (OnClick) OnClick(this);
    } catch (...) {
        timer_->stop();
        throw;
    }
}

void TTimerBtn::mousePressEvent(QMouseEvent* e)
{
    QAbstractButton::mousePressEvent(e);
    QPoint pos = e->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (autoRepeat_ && e->button() == Qt::LeftButton) {
        if (!timer_) {
            timer_ = new QTimer(this);
            connect(timer_, &QTimer::timeout, this, [this] {
                // Errors must not unwind through the event loop; the tick has stopped the timer.
                try {
                    TimerTick();
                } catch (const std::exception& ex) {
                    qWarning("spin button: click handler failed: %s", ex.what());
                } catch (...) {
                    qWarning("spin button: click handler failed");
                }
            });
        }
        // Set on each press, because ticks leave the interval at 100.
        timer_->setInterval(400);
        timer_->start();
    }
}

void TTimerBtn::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class emits clicked() here when released over the button; that is the click that
    // follows any repeats, or the sole one after a short press.
    QAbstractButton::mouseReleaseEvent(e);
    if (timer_) timer_->stop();
}

void TTimerBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    if (owner_->ColorDirect() == TDir::Solid) {
        p.fillRect(rect(), ColorToQColor(owner_->Color()));
        p.setPen(QPen(ColorToQColor(owner_->BorderColor()), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, w - 1, h - 1));
    } else {
        FillGradientRect(p, TRect{0, 0, w, h}, owner_->Color(), owner_->ColorEnd(), 128,
                         owner_->ColorDirect() == TDir::UpToDown, owner_->ColorMirror());
    }
    glyph_.Draw(p, (w - glyph_.Width()) / 2, (h - glyph_.Height()) / 2);
    if (focusFrame_) {
        int d = isDown() ? 1 : 0;
        DrawFocusRectXor(p, 2 + d, 2 + d, w - 2 + d, h - 2 + d);
    }
}

TWebUpDn::TWebUpDn(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::NoFocus);
    // Both halves and focused_ must exist before anything that uses them: the glyph setters, the
    // sizing and the focus and resize events dereference them without a check.
    up_ = CreateButton();
    down_ = CreateButton();
    focused_ = up_;
    SetUpGlyph(nullptr);
    SetDownGlyph(nullptr);
    resize(20, 25);
    int w = width(), h = height();
    // Until the control is shown Qt defers the resize event, so the halves are placed here.
    AdjustUpDnSize(w, h);
}

TTimerBtn* TWebUpDn::CreateButton()
{
    auto* b = new TTimerBtn(this);
    b->OnClick = [this](QObject* sender) { BtnClick(sender); };
    b->OnMouseDown = [this](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        BtnMouseDown(sender, button);
    };
    b->SetAutoRepeat(true);
    b->setVisible(true);
    return b;
}

void TWebUpDn::SetColorMirror(bool on)
{
    if (on == mirror_) return;
    mirror_ = on;
    up_->update();
    down_->update();
}

// Not idempotent: setting the direction already in force swaps Color and ColorEnd instead.
void TWebUpDn::SetColorDirect(TDir d)
{
    if (d != direct_)
        direct_ = d;
    else
        std::swap(color_, colorEnd_);
    update();
    up_->update();
    down_->update();
}

void TWebUpDn::SetColorEnd(TColor c)
{
    if (c == colorEnd_) return;
    colorEnd_ = c;
    up_->update();
    down_->update();
}

void TWebUpDn::SetBorderColor(TColor c)
{
    if (c == borderColor_) return;
    borderColor_ = c;
    up_->update();
    down_->update();
}

void TWebUpDn::SetColor(TColor c)
{
    if (c == color_) return;
    color_ = c;
    update();
    up_->update();
    down_->update();
}

void TWebUpDn::SetUpGlyph(const TBitmap* b)
{
    if (b) {
        up_->SetGlyph(*b);
        return;
    }
    TBitmap glyph;
    glyph.LoadFromResourceName("UDNUP");
    glyph.SetTransparent(true);
    up_->SetGlyph(glyph);
}

void TWebUpDn::SetDownGlyph(const TBitmap* b)
{
    if (b) {
        down_->SetGlyph(*b);
        return;
    }
    TBitmap glyph;
    glyph.LoadFromResourceName("UDNDOWN");
    glyph.SetTransparent(true);
    down_->SetGlyph(glyph);
}

void TWebUpDn::SetTabStop(bool on)
{
    tabStop_ = on;
    // The control focuses itself when a button goes down; Qt only handles the Tab key.
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

// Corrects the caller's values in place and places the halves; it does not resize the control, so
// callers do that. Height 19 gives 9 rows each, the lower from row 9 + 1 = 10, with row 9 left to
// paintEvent().
void TWebUpDn::AdjustUpDnSize(int& width, int& height)
{
    if (width < 15) width = 15;
    if (height < 0) height = 0;
    up_->setGeometry(0, 0, width, height / 2);
    down_->setGeometry(0, height / 2 + height % 2, width, height / 2);
}

void TWebUpDn::SetBounds(int left, int top, int width, int height)
{
    AdjustUpDnSize(width, height);
    setGeometry(left, top, width, height);
}

void TWebUpDn::Loaded()
{
    int w = width(), h = height();
    AdjustUpDnSize(w, h);
    if (w != width()) resize(w, h);
}

void TWebUpDn::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    int w = width(), h = height();
    AdjustUpDnSize(w, h);
    // This leads to a nested resize event; with the width now at least 15 that second pass changes
    // nothing and the recursion ends.
    if (w != width() || h != height()) resize(w, h);
}

void TWebUpDn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // WA_OpaquePaintEvent means Qt erases nothing, so the whole area must be filled.
    p.fillRect(rect(), ColorToQColor(color_));
}

bool TWebUpDn::CanFocus() const { return isVisible() && isEnabled(); }

void TWebUpDn::SetFocusBtn(TTimerBtn* button)
{
    if (!tabStop_ || !CanFocus() || button == focused_) return;
    focused_->SetFocusFrame(false);
    focused_->update();
    focused_ = button;
    // Without the focus just the choice changes; focusInEvent() turns the frame on later.
    if (hasFocus()) {
        focused_->SetFocusFrame(true);
        focused_->update();
    }
}

void TWebUpDn::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    focused_->SetFocusFrame(true);
    focused_->update();
}

void TWebUpDn::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    focused_->SetFocusFrame(false);
    focused_->update();
}

void TWebUpDn::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space: BtnClick(focused_); break;
    case Qt::Key_Up:
        SetFocusBtn(up_);
        BtnClick(up_);
        break;
    case Qt::Key_Down:
        SetFocusBtn(down_);
        BtnClick(down_);
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TWebUpDn::BtnClick(QObject* sender)
{
    if (sender == up_) {
        if (OnUpClick) OnUpClick(this);
    } else if (OnDownClick)
        OnDownClick(this);
}

void TWebUpDn::BtnMouseDown(QObject* sender, Qt::MouseButton button)
{
    if (button != Qt::LeftButton) return;
    // Before setFocus() below, so that focusInEvent() frames the half just pressed.
    SetFocusBtn(static_cast<TTimerBtn*>(sender));
    QWidget* fc = FocusControl;
    if (fc && (fc->focusPolicy() & Qt::TabFocus) && fc->isVisible() && fc->isEnabled() &&
        !fc->hasFocus())
        fc->setFocus(Qt::MouseFocusReason);
    else if (tabStop_ && !hasFocus() && CanFocus())
        setFocus(Qt::MouseFocusReason);
}
