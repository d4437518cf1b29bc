/*
 * Runs a scroll bar built from two end buttons and a thumb, which are TWebBtn children. Presses on
 * the end buttons or the bar itself start a repeating timer, dragging goes through ThumbMove, and
 * both end in SetPosition, which clamps the value, places the thumb, updates the linked window and
 * fires OnChange. In the other direction CallbackSynchr takes the linked window's count and index,
 * sets the range and calls SetPosition with synchronising_ set, so that the value is not written
 * back. Two busy flags are shared by all bars.
 */
#include "kelvo/controls/sbarex.h"

#include <climits>

#include <QMouseEvent>
#include <QTimer>

#include "codec/containers.h"
#include "kelvo/support/cursors.h"

namespace {

bool gSynchrBusy = false;    // CallbackSynchr of any bar
bool gThumbMoveBusy = false; // thumb moves of any bar

int ClampToInt(int64_t v) { return int(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v); }

} // namespace

TSBarEx::TSBarEx(QWidget* parent) : TBackGround(parent)
{
    back_ = new TWebBtn(this);
    forward_ = new TWebBtn(this);
    thumb_ = new TWebBtn(this);
    for (TWebBtn* b : {back_, forward_, thumb_}) {
        b->SetAutoSize(false);
        b->resize(ButtonWidth, ButtonHeight);
    }
    back_->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        StartRepeat(-1, x, y);
    };
    forward_->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        StartRepeat(+1, x, y);
    };
    back_->OnMouseUp = forward_->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers,
                                                    int, int) { StopRepeat(); };
    thumb_->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        ThumbDown(x, y);
    };
    thumb_->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int x, int y) { ThumbMove(x, y); };
    thumb_->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ThumbUp(); };
    AdjustControls();
}

TSBarEx::~TSBarEx()
{
    // The drag cursor is set on the shared Screen object, so a bar destroyed in mid-drag must put
    // it back.
    if (dragging_) Screen().SetCursor(crDefault);
}

void TSBarEx::SetKind(TSBarExOrientation k)
{
    if (k == kind_) return;
    kind_ = k;
    AdjustControls();
}

void TSBarEx::SetMax(int v)
{
    if (v == max_) return;
    max_ = v;
    // Max stays above Min: with Min 10, SetMax(5) ends at 11. A Min of INT_MAX is lowered first,
    // as adding 1 to it would overflow.
    if (max_ <= min_) {
        if (min_ == INT_MAX) min_ = INT_MAX - 1;
        max_ = min_ + 1;
    }
}

void TSBarEx::SetMin(int v)
{
    if (v == min_) return;
    min_ = v;
    if (min_ >= max_) {
        if (max_ == INT_MIN) max_ = INT_MIN + 1;
        min_ = max_ - 1;
    }
}

void TSBarEx::SetPicture(TBitmap& target, const TBitmap& b)
{
    if (&b == &target) return;
    target.Assign(b);
    Repaint();
}

void TSBarEx::Loaded()
{
    auto give = [](TWebBtn* b, const TBitmap& normal, const TBitmap& active) {
        b->SetPictureNormal(normal);
        b->SetPictureActive(active);
        b->SetPicturePress(active);
    };
    give(back_, pictureUp_, pictureUpActive_);
    give(thumb_, pictureThumb_, pictureThumbActive_);
    give(forward_, pictureDown_, pictureDownActive_);
    AdjustControls();
}

void TSBarEx::Resize() { AdjustControls(); }

void TSBarEx::AdjustControls()
{
    const int bw = ButtonWidth, bh = ButtonHeight;
    if (kind_ == TSBarExOrientation::sbeHorizontal) {
        if (height() != bh) resize(width(), bh);
        forward_->setGeometry(width() - bw - 1, 0, bw, bh);
    } else {
        if (width() != bw) resize(bw, height());
        forward_->setGeometry(0, height() - bh + 1, bw, bh);
    }
    back_->setGeometry(0, 0, bw, bh);
    const int old = position_;
    // Gets SetPosition past its test for an unchanged value, so the thumb is placed again; the
    // linked window is updated and OnChange fires too.
    position_ = -1;
    if (old == -1) position_ = 0; // still re-place the thumb for a bar sitting at -1
    SetPosition(old);
}

void TSBarEx::SetPosition(int p)
{
    // The test comes before clamping: with Max 100, SetPosition(150) on a bar already at 100 still
    // goes through and fires OnChange.
    if (p == position_) return;
    // A linked list with one item gives 0..0, which would divide by zero below, so it becomes
    // 0..1.
    if (max_ == min_) {
        min_ = 0;
        max_ = 1;
    }
    if (p < min_) p = min_;
    // For an empty list Max is -1 and Min 0; the upper clamp runs last, so the position becomes
    // -1.
    if (p > max_) p = max_;
    position_ = p;
    const int64_t range = int64_t(max_) - min_; // non-zero from here on
    const bool horizontal = kind_ == TSBarExOrientation::sbeHorizontal;
    const int b = horizontal ? ButtonWidth : ButtonHeight, length = horizontal ? width() : height();
    // The thumb travels the length less the two end buttons and itself. With length 199, b 15,
    // range 0..100 and position 40: 15 + 40 * 154 / 100 = 76.
    int64_t at = b + position_ * int64_t(length - 3 * b) / range;
    // With a Min other than 0 the scaled position can leave the bar; keep it near.
    const int64_t limit = int64_t(length) + b;
    at = at < -limit ? -limit : at > limit ? limit : at;
    if (horizontal)
        thumb_->setGeometry(int(at), 0, ButtonWidth, ButtonHeight);
    else
        thumb_->setGeometry(0, int(at), ButtonWidth, ButtonHeight);
    if (link_ && !synchronising_) SynchrToWin();
    if (OnChange) OnChange(this);
}

void TSBarEx::SetLinkToWin(QWidget* w)
{
    if (w == link_) return;
    link_ = w;
    // A null w matches neither cast, so passing it just removes the link.
    if (auto* list = dynamic_cast<TSBarListLink*>(w))
        CallbackSynchr(list->ItemCount(), list->VisibleRows(), list->CurrentItem());
    else if (auto* text = dynamic_cast<TSBarTextLink*>(w))
        CallbackSynchr(text->LineCount(), text->VisibleRows(), text->CaretLine());
}

void TSBarEx::SynchrToWin()
{
    QWidget* w = link_;
    if (auto* list = dynamic_cast<TSBarListLink*>(w))
        list->SetCurrentItem(qMin(position_, list->ItemCount() - 1));
    else if (auto* text = dynamic_cast<TSBarTextLink*>(w))
        text->SetCaretLine(qMin(position_, text->LineCount() - 1));
}

void TSBarEx::CallbackSynchr(int count, int rows, int index)
{
    TNotReent guard(gSynchrBusy);
    if (!guard.entered() || !link_) return;
    TNotReent synchronising(synchronising_);
    min_ = 0;
    max_ = ClampToInt(int64_t(count) - 1);
    PageSize = rows;
    SetPosition(qMax(index, 0));
}

// A tag of 0 means the bar itself was pressed: it steps by a page towards the side of the thumb
// that was hit. The first step comes when the timer first fires, about 30 ms later.
void TSBarEx::StartRepeat(int tag, int x, int y)
{
    if (tag == 0) {
        bool before = kind_ == TSBarExOrientation::sbeHorizontal ? x < thumb_->x() : y < thumb_->y();
        step_ = before ? -PageSize : PageSize;
    } else
        step_ = tag;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &TSBarEx::StepTick);
    }
    timer_->setInterval(30);
    timer_->start();
}

void TSBarEx::StopRepeat()
{
    if (timer_) timer_->stop();
}

void TSBarEx::StepTick()
{
    try {
        // The sum is made in 64 bits so that a step near INT_MAX cannot overflow.
        SetPosition(ClampToInt(int64_t(position_) + step_));
    } catch (...) {
        // A failing change handler ends the stepping; the error goes no further.
        StopRepeat();
    }
}

void TSBarEx::mousePressEvent(QMouseEvent* e)
{
    QPoint pos = e->position().toPoint();
    StartRepeat(0, pos.x(), pos.y());
}

void TSBarEx::mouseReleaseEvent(QMouseEvent*) { StopRepeat(); }

void TSBarEx::ThumbDown(int x, int y)
{
    if (dragging_) return;
    grab_ = QPoint(x, y);
    Screen().SetCursor(crDrag);
    dragging_ = true;
}

void TSBarEx::ThumbMove(int x, int y)
{
    // SetPosition moves the thumb and runs handlers, so a thumb move arriving meanwhile is
    // dropped.
    TNotReent guard(gThumbMoveBusy);
    if (!guard.entered() || !dragging_) return;
    const bool horizontal = kind_ == TSBarExOrientation::sbeHorizontal;
    const int b = horizontal ? ButtonWidth : ButtonHeight;
    const int track = (horizontal ? width() : height()) - 2 * b;
    // A bar only two buttons long has no track to drag along: the position stays.
    if (track <= 0) return;
    // x and y are relative to the thumb, which itself moves, so the new place is the thumb's own
    // plus the distance from the grab point.
    int64_t c = horizontal ? int64_t(thumb_->x()) + x - grab_.x() : int64_t(thumb_->y()) + y - grab_.y();
    if (c <= b)
        c = 0;
    else if (c > track)
        c = track;
    SetPosition(ClampToInt((int64_t(max_) - min_) * c / track));
}

void TSBarEx::ThumbUp()
{
    if (!dragging_) return;
    Screen().SetCursor(crDefault);
    dragging_ = false;
}
