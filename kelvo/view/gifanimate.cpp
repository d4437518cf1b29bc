/*
 * Plays the frames of a GIF in a widget and keeps the file's bytes beside them for saving. Bytes
 * arrive through LoadFromFile or ImageData and are held in GifData; Load decodes them into Images
 * and starts playing. A timer tick hands CurImage to DrawPicture, which leaves it in pending_ for
 * the next paint event, where Paint scales and draws it. Loading keeps a second load and the ticks
 * out while a decode lets events run. A view can also lead a Follower, choosing its frame by
 * PeerFrame.
 */
#include "kelvo/view/gifanimate.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "kelvo/view/gifloader.h"
#include "kelvo/support/hourcursor.h"
#include "kelvo/support/msgbox.h"
#include "codec/pending_file.h"

namespace {

void SetBytes(QBuffer* buffer, const QByteArray& bytes)
{
    // QBuffer ignores setData while it is open, so it is closed first; reopening also puts the
    // read position back at the start.
    buffer->close();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
}

// Load failures: error icon, no caption.
void ErrorBox(const QString& text) { MsgBox(MB_ICONHAND, nullptr, "%s", text.toUtf8().constData()); }

int ClampToWidget(qint64 v) { return int(std::clamp<qint64>(v, 0, QWIDGETSIZE_MAX)); }

}  // namespace

bool ImageData::HasData() const { return !view_->GifData->data().isEmpty(); }

QByteArray ImageData::Data() const { return view_->GifData->data(); }

void ImageData::SetData(const QByteArray& bytes)
{
    // A running decode is reading from this very buffer, so new bytes are dropped until it ends.
    if (view_->Loading) return;
    SetBytes(view_->GifData, bytes);
    view_->Load();
}

TGIFAnimate::TGIFAnimate(QWidget* owner)
    : QWidget(owner), GifData(new QBuffer(this)), PlayTimer(new QTimer(this)), picture_(new ImageData(this))
{
    GifData->open(QIODevice::ReadOnly);
    // Holds only until the first tick, which sets the interval from the delay of the frame it
    // shows.
    PlayTimer->setInterval(1000);
    connect(PlayTimer, &QTimer::timeout, this, [this] { OnTickTimer(); });
    Clear();
    // Forms that place the view give it their own cursor.
    setCursor(Qt::BlankCursor);
}

TGIFAnimate::~TGIFAnimate()
{
    Clear();
    delete picture_;
}

// Returns the view to having no frames. pending_, shown_ and assembled_ are indexes into Images,
// so they must go back to -1 together with it. GifData is left alone, which lets Load clear first
// and then decode from it.
void TGIFAnimate::Clear()
{
    PlayTimer->stop();
    active_ = false;
    Images.clear();
    CurImage = 0;
    defImageNum_ = 0;
    pending_ = -1;
    shown_ = -1;
    assembled_ = -1;
    assembledImage_ = QImage();
    update();
}

bool TGIFAnimate::LoadFromFile(const QString& name)
{
    // The busy cursor lets events run while a file decodes; a second load then waits.
    if (Loading) return false;
    QByteArray bytes;
    if (!ReadGifFile(name, bytes)) {
        ErrorBox(QStringLiteral("Bad open for %1").arg(name));
        return false;
    }
    SetBytes(GifData, bytes);
    return Load();
}

bool TGIFAnimate::Load()
{
    if (Loading) return false;
    Loading = true;
    Clear();
    LoopCount = 0;
    int code;
    {
        // The block ends the loader and the busy cursor before an error box can open and before
        // Loading is released.
        GIFX loader(this, &LoopCount, BackGroundColor);
        std::unique_ptr<THourCursor> busy;
        if (ShowProgress) {
            busy = std::make_unique<THourCursor>(long(GifData->size()));
            loader.Busy = busy.get();
        }
        // An earlier decode may have left the position further on.
        GifData->seek(0);
        code = loader.Decode(GifData);
        if (showType_ == stNormal) resize(loader.MaxWidth, loader.MaxHeight);
        if (busy) busy->Close();
    }
    Loading = false;
    if (code != GifOk) {
        ErrorBox(QString::fromUtf8(GIFImage::ResultText(code)));
        return false;
    }
    AdjustBounds();
    SetActive(true);
    return true;
}

bool TGIFAnimate::SaveToFile(const QString& name)
{
    // Saves the bytes as they were loaded; the decoded frames play no part.
    const QByteArray& bytes = GifData->data();
    if (bytes.isEmpty()) return false;
    // Written beside the target, flushed and renamed over it, as every file the program
    // writes: a failed write leaves no half file, and a link keeps pointing at the file.
    PendingFile file(QFile::encodeName(name).toStdString());
    file.Put(bytes.constData(), size_t(bytes.size()));
    return file.Commit() != 0;
}

void TGIFAnimate::Assign(QObject* source)
{
    auto* src = qobject_cast<TGIFAnimate*>(source);
    if (!src || src == this) return;
    Images.clear();
    pending_ = -1;
    shown_ = -1;
    assembled_ = -1;
    for (ImageItem* from : src->Images) {
        auto* item = new ImageItem;
        item->Bitmap = from->Bitmap;  // shared until either side changes it
        item->Delay = from->Delay;
        item->PeerFrame = from->PeerFrame;
        item->Disposal = from->Disposal;
        Images.push_back(item);
    }
    FileName = src->FileName;
    Follower = nullptr;
    LoopCount = src->LoopCount;
    CurImage = src->CurImage;
    defImageNum_ = src->defImageNum_;
    SetZoomLevel(src->zoomLevel_);
    ShowProgress = src->ShowProgress;
    ShowSlideFrame = src->ShowSlideFrame;
    // Loading is not taken over: this view is not loading, and a copied true would keep
    // it from ever playing.
    SetShowType(src->showType_);
    BackGroundColor = src->BackGroundColor;
    // Comes after the frames and defImageNum_ are in place, because SetActive counts the former
    // and starts from the latter. If the view already has this state, the call does nothing and
    // the copied CurImage stands.
    SetActive(src->active_);
    AdjustBounds();
    update();
}

void TGIFAnimate::SetActive(bool a)
{
    if (a == active_) return;
    active_ = a;
    if (a) {
        if (FrameCount() == 1) {
            update();
        } else {
            PlayTimer->start();
            CurImage = defImageNum_;
        }
    } else {
        PlayTimer->stop();
        // Drops a queued animation frame, so the next paint falls through to OnRepaint and shows
        // the default frame.
        pending_ = -1;
        update();
    }
}

void TGIFAnimate::SetDefImageNum(int n)
{
    // With 5 frames, 9 becomes 4 and -1 becomes 0; with no frames the number is 0.
    if (n == defImageNum_) return;
    // Kept inside the frame list: a negative or too large number selects the nearest frame.
    defImageNum_ = std::clamp(n, 0, std::max(0, FrameCount() - 1));
    if (!active_) {
        pending_ = -1;
        update();
    }
    // Views may follow each other in a ring; a view reached again during its own call stops here
    // instead of recursing without end.
    TNotReent guard(selecting_);
    if (guard.entered() && FrameCount() > 0 && Follower && !Follower->Loading) {
        const int k = Images[size_t(defImageNum_)]->PeerFrame;
        // The unsigned comparison rejects a negative number too: -1 turns into the largest
        // unsigned value, so a frame without a valid peer leaves the follower where it is.
        if (unsigned(k) < unsigned(Follower->FrameCount())) Follower->SetDefImageNum(k);
    }
}

void TGIFAnimate::SetShowType(TShowType t)
{
    if (t == showType_) return;
    showType_ = t;
    if (t == stNormal && FrameCount() > 0)
        AdjustBounds();
    else
        update();
}

void TGIFAnimate::SetZoomLevel(int z)
{
    if (z == zoomLevel_ || z <= 0) return;
    zoomLevel_ = z;
    if (showType_ == stNormal) AdjustBounds();
}

void TGIFAnimate::AdjustBounds()
{
    if (FrameCount() == 0 || Images[0]->Bitmap.isNull()) return;
    const FramePicture& first = Images[0]->Bitmap;
    resize(ClampToWidget(qint64(first.width()) * zoomLevel_), ClampToWidget(qint64(first.height()) * zoomLevel_));
    update();
}

void TGIFAnimate::Loaded() { AdjustBounds(); }

// Gives the largest rectangle of the picture's shape that fits the client area, placed at the top
// left corner.
QRect TGIFAnimate::ProportionalRect(int w, int h, int cw, int ch)
{
    if (w <= 0 || h <= 0) return QRect();
    // Whole numbers only: the side that fits takes the client's side exactly, the other
    // side the truncated product (a 64-bit product, so nothing overflows or rounds).
    const qint64 W = w, H = h, CW = std::max(cw, 0), CH = std::max(ch, 0);
    qint64 sw, sh;
    if (H < W) {
        sw = CW;
        sh = H * CW / W;
        // A 200 x 100 picture in a 300 x 90 area first gets 300 x 150; that is too high, so the
        // width becomes 300 * 90 / 150 = 180 and the height 90.
        if (sh > CH) {
            sw = sw * CH / sh;
            sh = CH;
        }
    } else {
        sh = CH;
        sw = W * CH / H;
        if (sw > CW) {
            sh = sh * CW / sw;
            sw = CW;
        }
    }
    return QRect(0, 0, int(sw), int(sh));
}

QRect TGIFAnimate::PictureRect(int i) const
{
    if (i < 0 || i >= FrameCount()) return QRect();
    const FramePicture& bmp = Images[size_t(i)]->Bitmap;
    switch (showType_) {
    case stStretch:
        return rect();
    case stProportionalStretch:
        return ProportionalRect(bmp.width(), bmp.height(), width(), height());
    case stNormal:
        break;
    }
    const qint64 w = qint64(bmp.width()) * zoomLevel_, h = qint64(bmp.height()) * zoomLevel_;
    return QRect(0, 0, ClampToWidget(w), ClampToWidget(h));
}

void TGIFAnimate::DrawPicture(int i)
{
    if (!isEnabled() || i < 0 || i >= FrameCount()) return;
    shown_ = i;
    // painter_ is set only during paintEvent. A timer tick therefore takes the other branch, and
    // if several come before the next paint, only the last frame is drawn.
    if (painter_) {
        Paint(*painter_, i);
    } else {
        // Outside a paint event the frame is painted on the next one.
        pending_ = i;
        update();
    }
}

void TGIFAnimate::Paint(QPainter& painter, int i)
{
    const FramePicture& frame = Images[size_t(i)]->Bitmap;
    if (frame.isNull()) return;
    // Joining the tiles is done once per frame shown, and repaints of the same frame reuse the
    // image. The cache is keyed by index alone, so whoever replaces Images must set assembled_ to
    // -1.
    if (assembled_ != i) {
        assembledImage_ = frame.ToImage();
        assembled_ = i;
    }
    const QImage& bmp = assembledImage_;
    if (showType_ == stNormal && zoomLevel_ == 1) {
        painter.drawImage(0, 0, bmp);
        return;
    }
    if (showType_ == stNormal) {
        const qint64 w = qint64(bmp.width()) * zoomLevel_, h = qint64(bmp.height()) * zoomLevel_;
        if (w > QWIDGETSIZE_MAX || h > QWIDGETSIZE_MAX) {
            // Beyond what the painter can address: fill the area and tell the owner.
            const QRect area(0, 0, ClampToWidget(w), ClampToWidget(h));
            painter.fillRect(area, palette().brush(QPalette::Window));
            if (OnError) {
                TGIFErrorInfo info;
                info.Kind = 0;
                info.Width = int(std::min<qint64>(w, INT32_MAX));
                info.Height = int(std::min<qint64>(h, INT32_MAX));
                OnError(&info);
            }
            return;
        }
    }
    // Pixel replication: no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(PictureRect(i), bmp);
}

void TGIFAnimate::OnTickTimer()
{
    if (Loading || FrameCount() < 2) return;
    // Views that follow each other in a ring stop where the ring closes.
    TNotReent guard(ticking_);
    if (!guard.entered()) return;
    if (CurImage < 0 || CurImage >= FrameCount()) CurImage = 0;
    if (Follower && Follower != this && !Follower->Loading) {
        // The leader now drives the follower: its timer stays stopped, since the tick below
        // changes only the interval and does not start it. The call recurses, so a follower can
        // lead a further view.
        Follower->PlayTimer->stop();
        const int k = Images[size_t(CurImage)]->PeerFrame;
        if (unsigned(k) < unsigned(Follower->FrameCount())) {
            Follower->CurImage = k;
            Follower->OnTickTimer();
        }
    }
    DrawPicture(CurImage);
    const int delay = Images[size_t(CurImage)]->Delay;
    // Milliseconds. A zero interval would fire as fast as the event loop turns, so such frames get
    // 100.
    PlayTimer->setInterval(delay == 0 ? 100 : delay);
    CurImage = CurImage + 1 >= FrameCount() ? 0 : CurImage + 1;
}

// Reached when no frame is queued. For a playing animation the paint itself counts as a tick:
// CurImage is drawn at once and the sequence moves on.
void TGIFAnimate::OnRepaint()
{
    if (FrameCount() >= 2 && active_)
        OnTickTimer();
    else if (FrameCount() >= 1)
        DrawPicture(defImageNum_);
}

void TGIFAnimate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter_ = &painter;
    if (pending_ >= 0) {
        const int i = pending_;
        // Cleared before drawing, so the frame is used up even if a disabled view draws nothing.
        pending_ = -1;
        DrawPicture(i);
    } else {
        OnRepaint();
    }
    // The painter is local to this call, so a later DrawPicture must not find it.
    painter_ = nullptr;
}
