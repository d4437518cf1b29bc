/*
 * Turns a look and a tone into colours and paints the parts that pictures are built from. The same
 * pair picks a face's colours and the ink for what lies on it, so passing equal values to both
 * gives a matching result. A face goes down first and captions, polygons or character pictures
 * follow, since each step paints over the last. Nothing is kept between calls but the colour
 * constants; the caller owns the painter or image. Faces leave the painter's pen changed, while
 * captions and polygons restore its state.
 */
#include "skin.h"

#include <algorithm>
#include <cstring>

#include <QFontMetrics>
#include <QLinearGradient>

namespace skin {

// The lowest byte is red, the reverse of Qt's own packed order: 16751715 is 0xFF9C63 and gives red
// 99, green 156, blue 255.
QColor FromColorRef(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// These are built at program start, so a global initialiser in another source file must not count
// on them being ready.
const QColor kLightBlue = FromColorRef(16751715);
const QColor kDarkBlue = FromColorRef(13132840);
const QColor kText = FromColorRef(16760445);
const QColor kHighlight = FromColorRef(16777110);
const QColor kDialogRed = FromColorRef(6711039);
const QColor kDialogFace = FromColorRef(102);

namespace {

struct FaceColours {
    QColor top, bottom, border, light, dark;
};

// Disabled wins over the tone and Grey wins over the look, so both end in the same grey set and
// the switch below never sees them. Blue is handled by the default branch.
FaceColours ColoursOf(Look look, Tone tone)
{
    if (look == Look::Disabled || tone == Tone::Grey)
        return {QColor(34, 36, 44), QColor(14, 15, 20), QColor(58, 62, 76), QColor(52, 56, 68), QColor(8, 8, 12)};
    switch (tone) {
    case Tone::Red:
        if (look == Look::Active)
            return {QColor(255, 84, 70), QColor(150, 14, 10), QColor(255, 170, 150), QColor(255, 190, 170), QColor(90, 0, 0)};
        return {QColor(220, 44, 36), QColor(120, 8, 6), QColor(255, 120, 100), QColor(255, 150, 130), QColor(70, 0, 0)};
    case Tone::Dialog:
        if (look == Look::Active)
            return {QColor(150, 34, 34), QColor(60, 6, 6), kDialogRed, QColor(220, 110, 110), QColor(30, 0, 0)};
        return {QColor(96, 14, 14), QColor(34, 2, 2), QColor(170, 60, 60), QColor(140, 50, 50), QColor(20, 0, 0)};
    default:
        if (look == Look::Active)
            return {QColor(50, 100, 205), QColor(10, 30, 84), kLightBlue, QColor(130, 180, 255), QColor(4, 12, 40)};
        return {QColor(28, 48, 104), QColor(4, 8, 26), kDarkBlue, QColor(62, 96, 170), QColor(0, 2, 10)};
    }
}

} // namespace

// Grey has no ink of its own: unless the look is Disabled, it takes the blue family's inks.
QColor Ink(Look look, Tone tone)
{
    if (look == Look::Disabled) return QColor(84, 90, 110);
    if (tone == Tone::Dialog || tone == Tone::Red) return look == Look::Active ? QColor(255, 220, 200) : kDialogRed;
    return look == Look::Active ? kHighlight : kText;
}

void VerticalBand(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom)
{
    // QRect's bottom() is the last row inside the rectangle, hence <=. An empty rectangle paints
    // nothing.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // t is 0 on the first row and 1 on the last: with 21 rows, row 10 gets 0.5. A single row
        // takes the top colour, which avoids dividing by zero.
        double t = r.height() > 1 ? double(y - r.top()) / (r.height() - 1) : 0;
        QColor c = QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                    top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                    top.blueF() + (bottom.blueF() - top.blueF()) * t);
        p.fillRect(QRect(r.left(), y, r.width(), 1), c);
    }
}

void HorizontalBand(QPainter& p, const QRect& r, const QColor& a, const QColor& b)
{
    for (int x = r.left(); x <= r.right(); ++x) {
        double t = r.width() > 1 ? double(x - r.left()) / (r.width() - 1) : 0;
        QColor c = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t);
        p.fillRect(QRect(x, r.top(), 1, r.height()), c);
    }
}

void Face(QPainter& p, const QRect& r, Look look, Tone tone)
{
    const FaceColours c = ColoursOf(look, tone);
    // The gradient goes first because the light and dark lines are drawn over its outer rows. For
    // a 97 x 28 face at the origin it fills 95 x 26 pixels, and the top border runs from x 1 to
    // 95, leaving the corners as they were.
    VerticalBand(p, r.adjusted(1, 1, -1, -1), c.top, c.bottom);
    p.setPen(c.border);
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    // In a smaller face the two bevel lines would cover most or all of the gradient.
    if (r.width() > 4 && r.height() > 4) {
        p.setPen(c.light);
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        p.setPen(c.dark);
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    }
}

void SunkenFace(QPainter& p, const QRect& r, Tone tone)
{
    const FaceColours c = ColoursOf(Look::Normal, tone);
    // The same colours as a resting face with the gradient turned over, so the light seems to fall
    // into it.
    VerticalBand(p, r.adjusted(1, 1, -1, -1), c.bottom, c.top);
    p.setPen(c.border);
    p.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    p.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    p.setPen(c.dark);
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
}

QFont CaptionFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

int FittingSize(const QString& text, int width, int maxSize, bool bold)
{
    // Counting down makes the first size that fits the largest one. Size 6 is returned unmeasured,
    // so a very long text can still be wider than width.
    for (int size = maxSize; size > 6; --size)
        if (QFontMetrics(CaptionFont(size, bold)).horizontalAdvance(text) <= width) return size;
    return 6;
}

QFont FittedFont(const QString& text, int width, int maxSize, int minSize)
{
    const int regular = FittingSize(text, width, maxSize);
    // With maxSize 14 and minSize 11, a regular fit of 12 is used as it is; a fit of 9 is rejected
    // and the narrow face is tried from 14 down again.
    if (regular >= minSize) return CaptionFont(regular);
    QFont narrow = CaptionFont(maxSize);
    narrow.setFamily(QStringLiteral("Liberation Sans Narrow"));
    for (int size = maxSize; size > 6; --size) {
        narrow.setPixelSize(size);
        if (QFontMetrics(narrow).horizontalAdvance(text) <= width) return narrow;
    }
    return narrow;
}

std::vector<QFont> UniformFonts(const QStringList& texts, int width, int maxSize, int minSize)
{
    int common = maxSize;
    for (const QString& t : texts) {
        const int size = FittingSize(t, width, maxSize);
        // A caption that would need less than minSize has no say here, or one long text would
        // shrink the whole set. With limits 14 and 11, fits of 13, 11 and 8 give a common size of
        // 11, and the third text goes to the narrow face at 11 or less.
        if (size >= minSize) common = std::min(common, size);
    }
    std::vector<QFont> fonts;
    for (const QString& t : texts) fonts.push_back(FittedFont(t, width, common, minSize));
    return fonts;
}

void Caption(QPainter& p, const QRect& r, const QString& text, const QColor& ink, int pixelSize, int align, bool bold)
{
    Caption(p, r, text, ink, CaptionFont(pixelSize, bold), align);
}

void Caption(QPainter& p, const QRect& r, const QString& text, const QColor& ink, const QFont& font, int align)
{
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 200));
    // The shadow comes first so that the ink covers it where the two overlap.
    p.drawText(r.translated(1, 1), align, text);
    p.setPen(ink);
    p.drawText(r, align, text);
    p.restore();
}

void Glyph(QPainter& p, const QPolygon& poly, const QColor& ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Pen and brush share the ink because Qt's fill alone leaves out the right and bottom edge
    // pixels; the outline adds them.
    p.setPen(ink);
    p.setBrush(ink);
    p.drawPolygon(poly);
    p.restore();
}

void PixelArt(QImage& img, int x, int y, const char* const* rows, int n, const QColor& ink, const QColor& second,
              const QColor& third)
{
    for (int j = 0; j < n; ++j) {
        const int len = int(std::strlen(rows[j]));
        for (int i = 0; i < len; ++i) {
            const QColor* c = rows[j][i] == '#' ? &ink : rows[j][i] == '+' ? &second : rows[j][i] == '.' ? &third : nullptr;
            // Transparent means "leave the pixel alone", which is why '+' and '.' do nothing until
            // a colour is passed. Pixels outside the image are skipped, so a picture may hang over
            // an edge. The others are replaced, not blended.
            if (!c || c->alpha() == 0 || !img.rect().contains(x + i, y + j)) continue;
            img.setPixelColor(x + i, y + j, *c);
        }
    }
}

} // namespace skin
