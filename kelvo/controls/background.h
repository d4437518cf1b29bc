#pragma once
// TBackGround: a panel that paints its whole client area itself (solid colour or gradient,
// then an optional picture, then an optional one-pixel frame), composed in one off-screen
// image that reaches the screen in a single copy. Qt's erase step is switched off
// (opaque paint events), which is what keeps it flicker-free.

#include <functional>
#include <string>

#include <QImage>
#include <QWidget>

#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/colors.h"
#include "kelvo/controls/gradient.h"

class TStrList;

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBorderStyle { bsNone, bsSingle };

class TBackGround : public QWidget {
    Q_OBJECT
public:
    explicit TBackGround(QWidget* parent = nullptr);
    ~TBackGround() override;

    // Fill.
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TDir ColorDirect() const { return direct_; }
    void SetColorDirect(TDir d);
    int ColorGradient() const { return gradient_; }
    void SetColorGradient(int n);
    TColor ColorEnd() const { return colorEnd_; }
    void SetColorEnd(TColor c) { SetLastColor(c); }
    bool ColorMirror() const { return mirror_; }
    void SetColorMirror(bool on);
    void SetColors(TColor first, TColor last);
    void SetFirstColor(TColor c);
    void SetLastColor(TColor c);
    // Swaps Color and ColorEnd.
    void ChangeColors();

    // Frame: drawn when BorderStyle is bsNone and both bevels are not bvNone.
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);

    // Picture over the background.
    const TPicture& Picture() const { return picture_; }
    void SetPicture(const TPicture& p);
    void SetPictureBitmap(const QImage& image); // convenience: a bitmap picture
    bool PictureAutoSize() const { return autoSize_; }
    void SetPictureAutoSize(bool on);
    bool PictureCenter() const { return center_; }
    void SetPictureCenter(bool on);
    bool PictureStretch() const { return stretch_; }
    void SetPictureStretch(bool on);
    bool PictureWallPaper() const { return wallPaper_; }
    void SetPictureWallPaper(bool on);
    bool PictureTransparent() const { return pictureTransparent_; }
    void SetPictureTransparent(bool on);

    // A transparent panel paints only its frame; what lies behind it shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

    // Settings as "key=value" lines, each ended by CR LF; only values other than the
    // reader's defaults are written.
    void ToString(QString& text) const;
    // Reads them back in the order ToString writes them. Malformed values (unknown names,
    // colour texts, a short or bad picture data line) leave that setting alone.
    void FromStrList(TStrList& list);

    // Paints the panel into dc.
    void PaintWindow(QPainter& dc);
    // The off-screen image of the last paint.
    const QImage& Buffer() const { return buffer_; }
    // Called with the off-screen image after it is composed, before it is copied out.
    std::function<void(QImage&)> OnPaintBuffer;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // Called after every size change.
    virtual void Resize() {}
    void Repaint() { update(); }

private:
    bool FrameWanted() const;

    TColor color_ = clBtnFace;
    TDir direct_ = TDir::UpToDown;
    int gradient_ = 128;
    TColor colorEnd_ = clWhite;
    TColor borderColor_ = clBlack;
    bool mirror_ = false;
    TPicture picture_;
    bool autoSize_ = false, center_ = false, stretch_ = false, wallPaper_ = false;
    bool pictureTransparent_ = false, transparent_ = false;
    TBevelCut bevelInner_ = TBevelCut::bvNone, bevelOuter_ = TBevelCut::bvNone;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    QImage buffer_;
};

// Draws a one-pixel frame just inside r.
void FrameRect(QPainter& p, const QRect& r, const QColor& c);
