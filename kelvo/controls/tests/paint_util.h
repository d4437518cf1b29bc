#pragma once
// Helpers of the controls' tests: render a widget into an image and look at its pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "kelvo/controls/colors.h"

namespace test_util {

// The widget (and its children) rendered over a plain background.
inline QImage Render(QWidget& w, QColor background = QColor(1, 2, 3))
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(background);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

inline TColor At(const QImage& img, int x, int y) { return QColorToColor(img.pixelColor(x, y)); }

// The smallest rectangle holding every pixel of exactly colour c (null when there is none).
inline QRect BoundsOf(const QImage& img, QColor c)
{
    QRect r;
    const QRgb key = c.rgb() | 0xFF000000u;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) == key) r |= QRect(x, y, 1, 1);
    return r;
}

// A solid picture with one pixel of another colour at its top-left corner.
inline QImage Solid(int w, int h, QColor fill, QColor corner = QColor())
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    if (corner.isValid()) img.setPixelColor(0, 0, corner);
    return img;
}

// A font drawn without antialiasing, so that text pixels have exactly the pen colour.
inline QFont PlainFont(int pixels = 12)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

inline QColor Rgb(TColor c) { return ColorToQColor(c); }

} // namespace test_util
