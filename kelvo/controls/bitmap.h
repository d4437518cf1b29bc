#pragma once
// Pictures of the skinned controls: TBitmap (a picture with an optional transparent colour,
// the bottom-left pixel, left out when drawing), TPicture (the panel's picture: a bitmap, an
// icon or another image format) and the library's built-in pictures looked up by name.

#include <QByteArray>
#include <QImage>

class QPainter;
class QRect;

class TBitmap {
public:
    TBitmap() = default;
    explicit TBitmap(const QImage& image) { SetImage(image); }

    bool Empty() const { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }
    int Width() const { return image_.isNull() ? 0 : image_.width(); }
    int Height() const { return image_.isNull() ? 0 : image_.height(); }
    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image);
    void Assign(const TBitmap& other);
    void Clear() { SetImage(QImage()); }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

    // Draws at (x, y), leaving the transparent colour out when Transparent is set.
    void Draw(QPainter& p, int x, int y) const;
    void StretchDraw(QPainter& p, const QRect& target) const;

    // Loads one of the library's built-in pictures; false (and unchanged) for an unknown name.
    bool LoadFromResourceName(const char* name);

private:
    const QImage& Drawable() const;

    QImage image_;
    bool transparent_ = false;
    mutable QImage masked_; // image_ with the transparent colour cleared, made on first draw
};

// What a panel's picture holds.
enum class TGraphicKind { None, Bitmap, Icon, Other };

class TPicture {
public:
    TGraphicKind Kind() const { return kind_; }
    bool HasGraphic() const { return kind_ != TGraphicKind::None; }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
    const TBitmap& Graphic() const { return bitmap_; }
    TBitmap& Graphic() { return bitmap_; }

    void Assign(const TPicture& other);
    void SetBitmap(const QImage& image);
    void SetIcon(const QImage& image);
    void Clear();

    // The graphic in its own file format: BMP for a bitmap, ICO for an icon, the bytes it was
    // loaded from for another format. Empty for no graphic.
    QByteArray SaveToBytes() const;
    // Loads a bitmap (data starting "BM"), an icon (first 16-bit word 0) or any other image
    // format the graphics layer reads. False and unchanged when the data does not decode.
    bool LoadFromBytes(const QByteArray& data);

private:
    TGraphicKind kind_ = TGraphicKind::None;
    TBitmap bitmap_;
    QByteArray original_; // source bytes of an Other graphic
};

// The library's built-in pictures: "CBXECHK", "CBXEUN", "CBXDCHK", "CBXDUN", "UDNUP", "UDNDOWN",
// "SPINUP", "SPINDOWN", "RBTCHK", "RBTUNC", "RBTDIS". A null image for any other name.
QImage KelvoResourcePicture(const char* name);

// The small close cross of the frameless forms: 13 x 13, two pixels thick, `ink` on `face`.
QImage CloseCrossPicture(QColor face, QColor ink);
