/*
 * Paints a panel from a plain colour or gradient, an optional picture and a one-pixel frame. The
 * setters store a property and ask for a repaint, many of them only when the value changes.
 * Painting runs from paintEvent through PaintWindow, which composes everything in buffer_, lets
 * OnPaintBuffer at it and then copies it to the widget; a transparent panel skips the buffer and
 * draws its frame at most.
 */
#include "kelvo/controls/background.h"

#include <QPainter>
#include <QResizeEvent>

#include "codec/containers.h"

namespace {
bool gPaintBusy = false; // one paint of any panel at a time
}

// The strips lie inside r: QRect's bottom is top + height - 1, so a height of 10 from 0 puts the
// lower one at row 9.
void FrameRect(QPainter& p, const QRect& r, const QColor& c)
{
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

TBackGround::TBackGround(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

TBackGround::~TBackGround() = default;

void TBackGround::SetColor(TColor c)
{
    if (c == color_) return;
    color_ = c;
    Repaint();
}

void TBackGround::SetColorDirect(TDir d)
{
    if (d == direct_) {
        ChangeColors(); // assigning the current direction again swaps the colours
        return;
    }
    direct_ = d;
    Repaint();
}

void TBackGround::SetColorGradient(int n)
{
    if (n == gradient_) return;
    gradient_ = n;
    Repaint();
}

void TBackGround::SetColorMirror(bool on)
{
    if (on == mirror_) return;
    mirror_ = on;
    Repaint();
}

void TBackGround::SetColors(TColor first, TColor last)
{
    SetColor(first);
    colorEnd_ = last;
    // SetColor returns early when the first colour is unchanged, and otherwise repaints before
    // colorEnd_ is set, so this call is needed for the new last colour.
    Repaint();
}

void TBackGround::SetFirstColor(TColor c)
{
    SetColor(c);
    Repaint();
}

void TBackGround::SetLastColor(TColor c)
{
    colorEnd_ = c;
    Repaint();
}

void TBackGround::ChangeColors()
{
    std::swap(color_, colorEnd_);
    Repaint();
}

void TBackGround::SetBorderColor(TColor c)
{
    if (c == borderColor_) return;
    borderColor_ = c;
    Repaint();
}

void TBackGround::SetBevelInner(TBevelCut b)
{
    if (b == bevelInner_) return;
    bevelInner_ = b;
    Repaint();
}

void TBackGround::SetBevelOuter(TBevelCut b)
{
    if (b == bevelOuter_) return;
    bevelOuter_ = b;
    Repaint();
}

void TBackGround::SetBorderStyle(TBorderStyle s)
{
    if (s == borderStyle_) return;
    borderStyle_ = s;
    Repaint();
}

void TBackGround::SetPicture(const TPicture& p)
{
    picture_.Assign(p);
    // Applies the panel's own setting to the new picture, including one chosen while there was no
    // picture.
    if (picture_.HasGraphic()) picture_.Graphic().SetTransparent(pictureTransparent_);
    Repaint();
}

void TBackGround::SetPictureBitmap(const QImage& image)
{
    TPicture p;
    p.SetBitmap(image);
    SetPicture(p);
}

void TBackGround::SetPictureAutoSize(bool on)
{
    autoSize_ = on;
    // There is no early return for an unchanged value, so passing true again fits the panel to its
    // present picture.
    if (on && picture_.Width() > 0 && picture_.Height() > 0)
        setGeometry(x(), y(), picture_.Width(), picture_.Height());
    Repaint();
}

void TBackGround::SetPictureCenter(bool on)
{
    if (on == center_) return;
    center_ = on;
    Repaint();
}

void TBackGround::SetPictureStretch(bool on)
{
    if (on == stretch_) return;
    stretch_ = on;
    Repaint();
}

void TBackGround::SetPictureWallPaper(bool on)
{
    if (on == wallPaper_) return;
    wallPaper_ = on;
    Repaint();
}

void TBackGround::SetPictureTransparent(bool on)
{
    if (on == pictureTransparent_) return;
    pictureTransparent_ = on;
    if (picture_.HasGraphic()) {
        picture_.Graphic().SetTransparent(on);
        Repaint();
    }
}

void TBackGround::SetTransparent(bool on)
{
    if (on == transparent_) return;
    transparent_ = on;
    // What lies behind shows through: Qt must paint the parent first.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    setAttribute(Qt::WA_NoSystemBackground, !on);
    Repaint();
}

bool TBackGround::FrameWanted() const
{
    // All three conditions must hold: a single bevel at bvNone is enough to drop the frame.
    return borderStyle_ == TBorderStyle::bsNone && bevelInner_ != TBevelCut::bvNone &&
           bevelOuter_ != TBevelCut::bvNone;
}

void TBackGround::PaintWindow(QPainter& dc)
{
    TNotReent guard(gPaintBusy);
    if (!guard.entered()) return;
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    const QRect client(0, 0, w, h);
    if (transparent_) {
        if (FrameWanted()) FrameRect(dc, client, ColorToQColor(borderColor_));
        return;
    }
    if (buffer_.width() != w || buffer_.height() != h) {
        buffer_ = QImage(w, h, QImage::Format_RGB32);
        if (buffer_.isNull()) return; // no memory for a panel this size: leave it unpainted
    }

    QPainter p(&buffer_);
    // The size checks in hasGraphic also keep the divisions by pw and ph below from dividing by
    // zero.
    const TBitmap& g = picture_.Graphic();
    const bool hasGraphic = picture_.HasGraphic() && g.Width() > 0 && g.Height() > 0;
    // An opaque bitmap that covers the panel leaves nothing of the background to see.
    const bool covered = hasGraphic && picture_.Kind() == TGraphicKind::Bitmap && g.Width() >= w &&
                         g.Height() >= h && (!g.Transparent() || stretch_);
    // An opaque 200x100 bitmap on a 150x80 panel skips the fill. A 100x100 one does not, being
    // narrower than the panel, even when it is to be stretched.
    if (!covered) {
        if (direct_ == TDir::Solid)
            p.fillRect(client, ColorToQColor(color_));
        else
            FillGradientRect(p, TRect{0, 0, w, h}, color_, colorEnd_, gradient_,
                             direct_ == TDir::UpToDown, mirror_);
    }
    if (hasGraphic) {
        const int pw = g.Width(), ph = g.Height();
        if (wallPaper_) {
            // The <= adds a tile for the remainder: with w = 100 and pw = 30, c runs from 0 to 3
            // and the tile at 90 is cut off by the buffer's edge.
            for (int c = 0; c <= w / pw; ++c)
                for (int r = 0; r <= h / ph; ++r) g.Draw(p, c * pw, r * ph);
        } else if (stretch_) {
            g.StretchDraw(p, client);
        } else if (center_) {
            // A picture larger than the panel gets a negative offset and loses both sides equally:
            // w = 150 and pw = 200 give -25.
            g.Draw(p, (w - pw) / 2, (h - ph) / 2);
        } else {
            g.Draw(p, 0, 0);
        }
    }
    if (FrameWanted()) FrameRect(p, client, ColorToQColor(borderColor_));
    // The painter must let go of buffer_ first, since a QImage takes one painter at a time and the
    // handler may want to draw on it.
    p.end();
    if (OnPaintBuffer) OnPaintBuffer(buffer_);
    dc.drawImage(0, 0, buffer_);
}

void TBackGround::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintWindow(p);
}

void TBackGround::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Resize();
}
