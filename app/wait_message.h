#pragma once
// TWaitMessage: the small non-modal box shown while a slow step runs ("PALETTE",
// "BMP > GIF"...). Its close button is the user's request to abandon the step: the step
// reads ClosedByUser() when it can stop. The box can be dragged by its face and its text.

#include <QPoint>
#include <QWidget>

class TBackGround;
class TLabelExt;
class TWebBtn;

class TWaitMessage : public QWidget {
    Q_OBJECT
public:
    explicit TWaitMessage(QWidget* owner = nullptr);

    TBackGround* BackGr() const { return backGr_; }
    TLabelExt* Text() const { return text_; }
    TWebBtn* CloseButton() const { return close_; }

    bool ClosedByUser() const { return closedByUser_; }
    bool Dragging() const { return dragging_; }
    void ResetFlags() { dragging_ = closedByUser_ = false; }

    // Sets the closed-by-user flag and hides the box.
    void CloseForm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void FormMouseDown(QPoint at);
    void FormMouseMove(QPoint at);
    void FormMouseUp();

    TBackGround* backGr_;
    TLabelExt* text_;
    TWebBtn* close_;
    bool dragging_ = false, closedByUser_ = false;
    QPoint grab_; // where the drag began, in the pressed control's coordinates
};

// Creates the box over owner (centred on it; on the screen without one), shows it without
// making it modal, lets it be drawn and returns it. The caller deletes it when done.
TWaitMessage* ShowWaitMessage(QWidget* owner, const QString& text);
