#pragma once
// TSBarEx: the skinned scroll bar. A background panel holding three TWebBtn (back arrow,
// thumb, forward arrow) that keeps an integer Position within Min...Max. Holding an arrow or
// the track steps every 30 ms; dragging the thumb sets the position. A bar can be linked to a
// list or a text pane (LinkToWin): moving the bar moves the window's current item or caret
// line, and the window reports its own changes back through CallbackSynchr.

#include <QPoint>
#include <QPointer>

#include "kelvo/controls/background.h"
#include "kelvo/controls/webbtn.h"

class QTimer;

// What a list widget gives a linked scroll bar.
class TSBarListLink {
public:
    virtual ~TSBarListLink() = default;
    virtual int ItemCount() const = 0;
    virtual int VisibleRows() const = 0;   // client height / item height
    virtual int CurrentItem() const = 0;
    virtual void SetCurrentItem(int index) = 0;
};

// What a multi-line text pane gives a linked scroll bar.
class TSBarTextLink {
public:
    virtual ~TSBarTextLink() = default;
    virtual int LineCount() const = 0;
    virtual int VisibleRows() const = 0;   // client height / height of a line
    virtual int CaretLine() const = 0;     // the line holding the selection start
    // Puts the caret at the start of line, selects nothing, scrolls it into view.
    virtual void SetCaretLine(int line) = 0;
};

enum class TSBarExOrientation { sbeHorizontal = 0, sbeVertical = 1 };

class TSBarEx : public TBackGround {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 15, ButtonHeight = 15;

    explicit TSBarEx(QWidget* parent = nullptr);
    ~TSBarEx() override;

    TSBarExOrientation Kind() const { return kind_; }
    void SetKind(TSBarExOrientation k);
    int Position() const { return position_; }
    void SetPosition(int p);
    int Max() const { return max_; }
    void SetMax(int v);
    int Min() const { return min_; }
    void SetMin(int v);
    int PageSize = 25; // step of a press on the track

    // Pictures of the three buttons (normal, and hovered or held); they reach the buttons in
    // Loaded, so changes made later stay with the bar.
    const TBitmap& PictureUp() const { return pictureUp_; }
    void SetPictureUp(const TBitmap& b) { SetPicture(pictureUp_, b); }
    const TBitmap& PictureUpActive() const { return pictureUpActive_; }
    void SetPictureUpActive(const TBitmap& b) { SetPicture(pictureUpActive_, b); }
    const TBitmap& PictureThumb() const { return pictureThumb_; }
    void SetPictureThumb(const TBitmap& b) { SetPicture(pictureThumb_, b); }
    const TBitmap& PictureThumbActive() const { return pictureThumbActive_; }
    void SetPictureThumbActive(const TBitmap& b) { SetPicture(pictureThumbActive_, b); }
    const TBitmap& PictureDown() const { return pictureDown_; }
    void SetPictureDown(const TBitmap& b) { SetPicture(pictureDown_, b); }
    const TBitmap& PictureDownActive() const { return pictureDownActive_; }
    void SetPictureDownActive(const TBitmap& b) { SetPicture(pictureDownActive_, b); }

    TNotifyEvent OnChange;

    // A widget implementing TSBarListLink or TSBarTextLink; any other widget is only stored.
    QWidget* LinkToWin() const { return link_; }
    void SetLinkToWin(QWidget* w);
    // Moves the linked window to Position.
    void SynchrToWin();
    // Called by the linked window when its item count, visible rows or current item change.
    void CallbackSynchr(int count, int rows, int index);

    void Loaded();
    void AdjustControls();

    TWebBtn* BackButton() const { return back_; }
    TWebBtn* ForwardButton() const { return forward_; }
    TWebBtn* Thumb() const { return thumb_; }
    QTimer* RepeatTimer() const { return timer_; }
    int Step() const { return step_; }
    bool Dragging() const { return dragging_; }
    // One tick of the repeat timer: Position += Step.
    void StepTick();

protected:
    void Resize() override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void SetPicture(TBitmap& target, const TBitmap& b);
    void StartRepeat(int tag, int x, int y);
    void StopRepeat();
    void ThumbDown(int x, int y);
    void ThumbMove(int x, int y);
    void ThumbUp();

    TBitmap pictureUp_, pictureUpActive_, pictureThumb_, pictureThumbActive_, pictureDown_,
        pictureDownActive_;
    TSBarExOrientation kind_ = TSBarExOrientation::sbeHorizontal;
    int position_ = 0, max_ = 100, min_ = 0;
    TWebBtn* back_;
    TWebBtn* forward_;
    TWebBtn* thumb_;
    bool dragging_ = false, synchronising_ = false;
    QPoint grab_;
    int step_ = 0;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> link_; // cleared by Qt when the linked window goes away
};
