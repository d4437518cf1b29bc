/*
 * Builds a frameless box of fixed size from a background that fills it, with a text label and a
 * close button on top. Because the background covers the whole box, an event filter catches the
 * mouse events of the background and the label and hands them to the same three drag routines that
 * the box's own mouse handlers call. Closing only sets a flag and hides the box, so the object
 * stays alive for its creator to query.
 */
#include "app/wait_message.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/face_tile.h"
#include "kelvo/kelvo.h"

namespace {

constexpr TColor kFace = 102;          // dark red face
constexpr TColor kInk = 6711039;       // text and border
constexpr int kWidth = 239, kHeight = 142;

// The close button: a light cross on the face colour, 13 x 13, normal and hovered.
QImage CrossPicture(QColor ink) { return CloseCrossPicture(ColorToQColor(kFace), ink); }

} // namespace

TWaitMessage::TWaitMessage(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kWidth, kHeight);

    backGr_ = new TBackGround(this);
    backGr_->setGeometry(0, 0, kWidth, kHeight);
    backGr_->SetColorDirect(TDir::Solid);
    backGr_->SetColor(kFace);
    backGr_->SetBevelInner(TBevelCut::bvLowered);
    backGr_->SetBevelOuter(TBevelCut::bvLowered);
    backGr_->SetBorderColor(kInk); // the thin border of the box
    backGr_->SetPictureWallPaper(true);
    backGr_->SetPictureBitmap(FaceTile(ColorToQColor(kFace)));

    text_ = new TLabelExt(backGr_);
    text_->SetAutoSize(false);
    // Centred, then lowered by 6: x is 38 / 2 = 19 and y is 45 / 2 + 6 = 28 in whole numbers. The
    // label ends before x = 220, clear of the close button, which starts at 221.
    text_->setGeometry((kWidth - 201) / 2, (kHeight - 97) / 2 + 6, 201, 97);
    QFont font("Arial");
    font.setPixelSize(32);
    font.setBold(true);
    text_->SetFont(font);
    text_->SetFontColor(kInk);
    text_->SetTransparent(true);
    text_->SetAlignment(TAlignment::taCenter);
    text_->SetLayout(TTextLayout::tlCenter);
    text_->SetWordWrap(true);
    text_->SetCaption("TEXT");

    close_ = new TWebBtn(backGr_);
    close_->setGeometry(kWidth - 13 - 5, 5, 13, 13);
    close_->SetPictureNormal(TBitmap(CrossPicture(ColorToQColor(kInk))));
    close_->SetPictureActive(TBitmap(CrossPicture(Qt::white)));
    close_->SetPicturePress(TBitmap(CrossPicture(Qt::white)));
    close_->SetColor(kFace);
    close_->OnClick = [this](QObject*) { CloseForm(); };

    // The face and the text drag the box; the close button keeps its own mouse handling.
    backGr_->installEventFilter(this);
    text_->installEventFilter(this);
}

void TWaitMessage::CloseForm()
{
    closedByUser_ = true;
    hide();
}

// Returning true consumes the press, move or release, so the watched control never handles it
// itself; other events, painting among them, pass through.
bool TWaitMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == backGr_ || watched == text_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FormMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            FormMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            FormMouseUp();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWaitMessage::mousePressEvent(QMouseEvent* e) { FormMouseDown(e->position().toPoint()); }
void TWaitMessage::mouseMoveEvent(QMouseEvent* e) { FormMouseMove(e->position().toPoint()); }
void TWaitMessage::mouseReleaseEvent(QMouseEvent*) { FormMouseUp(); }

void TWaitMessage::FormMouseDown(QPoint at)
{
    // A second button pressed during a drag must not replace the grab point.
    if (dragging_) return;
    dragging_ = true;
    grab_ = at;
}

void TWaitMessage::FormMouseMove(QPoint at)
{
    if (!dragging_) return;
    // Both points are in the pressed control's coordinates, so its offset in the box cancels out.
    // Grabbed at (10, 10) and moved to (30, 25), the box shifts by (20, 15).
    move(at.x() + x() - grab_.x(), at.y() + y() - grab_.y());
}

void TWaitMessage::FormMouseUp() { dragging_ = false; }

TWaitMessage* ShowWaitMessage(QWidget* owner, const QString& text)
{
    auto* box = new TWaitMessage(owner);
    box->ResetFlags();
    QRect over;
    // A child widget's geometry is relative to its parent, while the box is placed in screen
    // coordinates, hence the mapping.
    if (owner)
        over = owner->isWindow() ? owner->geometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    box->move(over.left() + (over.width() - box->width()) / 2, over.top() + (over.height() - box->height()) / 2);
    box->Text()->SetCaption(text);
    box->show();
    // Pending input is handled here as well as painting, so the box may already be closed by the
    // user on return.
    QCoreApplication::processEvents();
    return box;
}
