/*
 * Holds, draws, saves and loads the controls' pictures, and paints the built-in ones pixel by
 * pixel. TBitmap keeps its image in 32-bit ARGB and builds a masked copy when a transparent bitmap
 * is first drawn; changing the image or the flag discards that copy. TPicture wraps a TBitmap with
 * a kind that decides what SaveToBytes writes. Built-in pictures are made by name on first request
 * and then served from a cache.
 */
#include "kelvo/controls/bitmap.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <QBuffer>
#include <QPainter>

void TBitmap::SetImage(const QImage& image)
{
    // Drawable reads rows as QRgb values, so the pixels must be 32 bits wide whatever format came
    // in.
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    masked_ = QImage();
}

void TBitmap::Assign(const TBitmap& other)
{
    if (&other == this) return;
    image_ = other.image_;
    transparent_ = other.transparent_;
    masked_ = QImage();
}

void TBitmap::SetTransparent(bool on)
{
    if (on != transparent_) masked_ = QImage();
    transparent_ = on;
}

// Gives the plain image, or the masked copy when transparency is on. The reference points at a
// member, so use it before the bitmap changes again.
const QImage& TBitmap::Drawable() const
{
    if (!transparent_ || Empty()) return image_;
    if (masked_.isNull()) {
        masked_ = image_;
        // Forcing the alpha bits on both sides makes the match depend on RGB alone: 0x00FF0000 and
        // 0xFFFF0000 count as the same colour.
        QRgb key = image_.pixel(0, image_.height() - 1) | 0xFF000000u;
        for (int y = 0; y < masked_.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(masked_.scanLine(y));
            for (int x = 0; x < masked_.width(); ++x)
                if ((row[x] | 0xFF000000u) == key) row[x] = 0;
        }
    }
    return masked_;
}

void TBitmap::Draw(QPainter& p, int x, int y) const
{
    if (!Empty()) p.drawImage(x, y, Drawable());
}

void TBitmap::StretchDraw(QPainter& p, const QRect& target) const
{
    if (Empty()) return;
    // Scaling without smoothing keeps edge pixels from blending with cleared neighbours; the
    // painter gets its own hint back afterwards.
    bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, Drawable());
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

bool TBitmap::LoadFromResourceName(const char* name)
{
    QImage img = KelvoResourcePicture(name);
    if (img.isNull()) return false;
    SetImage(img);
    return true;
}

void TPicture::Assign(const TPicture& other)
{
    if (&other == this) return;
    kind_ = other.kind_;
    bitmap_.Assign(other.bitmap_);
    original_ = other.original_;
}

// Going through RGB32 drops the alpha channel, which SetIcon keeps. Clear also resets the
// transparent flag, so callers set it afterwards, as FromStrList does.
void TPicture::SetBitmap(const QImage& image)
{
    Clear();
    if (image.isNull()) return;
    kind_ = TGraphicKind::Bitmap;
    bitmap_.SetImage(image.convertToFormat(QImage::Format_RGB32));
}

void TPicture::SetIcon(const QImage& image)
{
    Clear();
    if (image.isNull()) return;
    kind_ = TGraphicKind::Icon;
    bitmap_.SetImage(image);
}

void TPicture::Clear()
{
    kind_ = TGraphicKind::None;
    bitmap_ = TBitmap();
    original_.clear();
}

// An Other graphic goes back byte for byte, with no second encoding. A failed save yields an empty
// array rather than partial data.
QByteArray TPicture::SaveToBytes() const
{
    QByteArray out;
    if (kind_ == TGraphicKind::Other) return original_;
    if (kind_ == TGraphicKind::None) return out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    const char* format = kind_ == TGraphicKind::Bitmap ? "BMP" : "ICO";
    QImage img = kind_ == TGraphicKind::Bitmap
                     ? bitmap_.Image().convertToFormat(QImage::Format_RGB888)
                     : bitmap_.Image();
    if (!img.save(&buf, format)) out.clear();
    return out;
}

// Decodes into a local image before touching any member, so a failure leaves the picture whole.
// The tag is the first two bytes, low byte first: 'B' (0x42) and 'M' (0x4D) give 0x4D42.
bool TPicture::LoadFromBytes(const QByteArray& data)
{
    if (data.size() < 2) return false;
    unsigned tag = uint8_t(data[0]) | unsigned(uint8_t(data[1])) << 8;
    QImage img;
    if (tag == 0) {
        if (!img.loadFromData(data, "ICO")) return false;
        // SetIcon resets the flag through Clear, so it is saved here and put back; the other two
        // branches leave it off.
        bool transparent = bitmap_.Transparent();
        SetIcon(img);
        bitmap_.SetTransparent(transparent);
    } else if (tag == 0x4D42) {
        if (!img.loadFromData(data, "BMP")) return false;
        SetBitmap(img);
    } else {
        if (!img.loadFromData(data)) return false;
        Clear();
        kind_ = TGraphicKind::Other;
        bitmap_.SetImage(img);
        original_ = data;
    }
    return true;
}

namespace {

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A 12 x 12 bevelled square: light top and left edge, dark bottom and right edge.
QImage CheckSquare(QRgb face, QRgb light, QRgb dark, bool tick)
{
    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(face);
    for (int i = 0; i < 12; ++i) {
        img.setPixel(i, 0, light);
        img.setPixel(0, i, light);
        img.setPixel(i, 11, dark);
        img.setPixel(11, i, dark);
    }
    for (int i = 1; i < 11; ++i) {
        img.setPixel(i, 1, light);
        img.setPixel(1, i, light);
        img.setPixel(i, 10, dark);
        img.setPixel(10, i, dark);
    }
    img.setPixel(0, 11, light); // keep the bottom-left corner in the light bevel colour
    if (tick) {
        // A two-pixel-thick tick: short stroke down to the right, long stroke up to the right.
        static const int pts[][2] = {{3, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 5}, {8, 4}};
        for (const auto& pt : pts) {
            img.setPixel(pt[0], pt[1], Rgb(0, 0, 0));
            img.setPixel(pt[0], pt[1] + 1, Rgb(0, 0, 0));
        }
    }
    return img;
}

// A 9-pixel-wide triangle of rows 1, 3, 5 and 7 pixels on a background; height rows in all,
// the triangle starting at row top; up = point at the top.
QImage Arrow(int height, int top, bool up, QRgb background)
{
    QImage img(9, height, QImage::Format_RGB32);
    img.fill(background);
    for (int k = 0; k < 4; ++k) {
        // With up set, k = 0 fills only x = 4 and k = 3 fills x = 1 to 7; otherwise the rows run
        // the other way. Row top + 3 must lie inside the image.
        int half = up ? k : 3 - k;
        for (int x = 4 - half; x <= 4 + half; ++x) img.setPixel(x, top + k, Rgb(0, 0, 0));
    }
    return img;
}

// A 12 x 12 round button on black corners, lit from the top left, in one colour family.
QImage RadioButton(int rMax, int gMax, int bMax, bool dot)
{
    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(Rgb(0, 0, 0));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // The centre falls between pixels 5 and 6. Pixel (0, 0) is about 7.8 away and stays
            // black; pixel (5, 5) has lit at about 0.695, so a maximum of 255 gives 177.
            double dx = x - 5.5, dy = y - 5.5;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > 5.9) continue;
            // Brighter towards the top left, darker towards the bottom right.
            double lit = 0.65 - (dx + dy) / 22.0;
            if (d > 4.6) lit *= 0.7; // a darker rim
            lit = std::min(1.0, std::max(0.15, lit));
            img.setPixel(x, y, Rgb(int(rMax * lit), int(gMax * lit), int(bMax * lit)));
        }
    // A 4 x 4 block without its corners, in a pale tint: maxima of 255, 40 and 40 give 255, 202
    // and 202.
    if (dot)
        for (int y = 4; y < 8; ++y)
            for (int x = 4; x < 8; ++x)
                if (!((x == 4 || x == 7) && (y == 4 || y == 7)))
                    img.setPixel(x, y, Rgb(std::min(255, rMax / 4 + 192), std::min(255, gMax / 4 + 192),
                                           std::min(255, bMax / 4 + 192)));
    return img;
}

QImage MakePicture(const std::string& name)
{
    if (name == "CBXECHK") return CheckSquare(Rgb(255, 0, 0), Rgb(255, 160, 160), Rgb(128, 0, 0), true);
    if (name == "CBXEUN") return CheckSquare(Rgb(255, 0, 0), Rgb(255, 160, 160), Rgb(128, 0, 0), false);
    if (name == "CBXDCHK") return CheckSquare(Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(64, 64, 64), true);
    if (name == "CBXDUN") return CheckSquare(Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(64, 64, 64), false);
    if (name == "UDNUP") return Arrow(5, 0, true, Rgb(255, 255, 255));
    if (name == "UDNDOWN") return Arrow(5, 1, false, Rgb(255, 255, 255));
    if (name == "SPINUP") return Arrow(6, 1, true, Rgb(128, 128, 0));
    if (name == "SPINDOWN") return Arrow(6, 1, false, Rgb(128, 128, 0));
    if (name == "RBTCHK") return RadioButton(255, 40, 40, true);
    if (name == "RBTUNC") return RadioButton(40, 80, 255, false);
    if (name == "RBTDIS") return RadioButton(200, 200, 200, false);
    return QImage();
}

} // namespace

QImage KelvoResourcePicture(const char* name)
{
    if (!name) return QImage();
    // Unknown names are kept too, as null images, so a repeated request does not run MakePicture
    // again.
    static std::map<std::string, QImage> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, MakePicture(name)).first;
    return it->second;
}

QImage CloseCrossPicture(QColor face, QColor ink)
{
    QImage img(13, 13, QImage::Format_RGB32);
    img.fill(face);
    // Each row sets x = i and i + 1 and their mirror images about column 6. Row 2 fills 2, 3, 9
    // and 10; in row 6 the strokes meet at 5, 6 and 7.
    for (int i = 2; i < 11; ++i) {
        img.setPixelColor(i, i, ink);
        img.setPixelColor(12 - i, i, ink);
        img.setPixelColor(i + 1, i, ink);
        img.setPixelColor(11 - i, i, ink);
    }
    return img;
}
