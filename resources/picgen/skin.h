#pragma once
// The colours and drawing steps every picture of the program shares, so the window reads as
// one piece: near-black faces, blue bevels, light blue text; dialogs in the same build with
// the dialog red.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace skin {

// Colours of the window, as the forms give them (0x00BBGGRR values).
QColor FromColorRef(unsigned bgr);
extern const QColor kLightBlue; // 16751715
extern const QColor kDarkBlue;  // 13132840
extern const QColor kText;      // 16760445
extern const QColor kHighlight; // 16777110, text of a chosen entry
extern const QColor kDialogRed; // 6711039, dialog text and borders
extern const QColor kDialogFace; // 102, the dialogs' panel colour

// How a control looks: at rest, under the mouse or held (lit), or switched off.
enum class Look { Normal, Active, Disabled };
// Colour families: the window's blue, the dialogs' red, the chosen red box, plain grey.
enum class Tone { Blue, Red, Dialog, Grey };

// Ink of glyphs and captions for a look.
QColor Ink(Look look, Tone tone = Tone::Blue);

// A bevelled face filling r: a vertical gradient, a one-pixel border with its corner pixels
// left out, a light line inside the top edge and a dark one inside the bottom edge.
void Face(QPainter& p, const QRect& r, Look look, Tone tone = Tone::Blue);
// A face pushed in: dark top line, no highlight; used for the "on" state of switches.
void SunkenFace(QPainter& p, const QRect& r, Tone tone = Tone::Blue);

// The font of captions, in pixels.
QFont CaptionFont(int pixelSize, bool bold = true);
// Text drawn into r with a one-pixel dark shadow below it, so it reads on any face.
void Caption(QPainter& p, const QRect& r, const QString& text, const QColor& ink, int pixelSize,
             int align = Qt::AlignCenter, bool bold = true);
void Caption(QPainter& p, const QRect& r, const QString& text, const QColor& ink, const QFont& font,
             int align = Qt::AlignCenter);
// The largest pixel size (not above maxSize) at which text fits into width.
int FittingSize(const QString& text, int width, int maxSize, bool bold = true);
// The caption font for text in width: the regular face as large as fits down to minSize, then
// the narrow face, so long captions stay readable instead of shrinking to specks.
QFont FittedFont(const QString& text, int width, int maxSize, int minSize = 11);
// Fonts for a set of captions shown side by side: one size for all of them (the largest at
// which every caption that can fit in the regular face does), the narrow face for the rest.
std::vector<QFont> UniformFonts(const QStringList& texts, int width, int maxSize, int minSize = 11);

// A filled polygon in pixel coordinates, without smoothing, so glyphs stay crisp.
void Glyph(QPainter& p, const QPolygon& poly, const QColor& ink);
// A one-pixel horizontal gradient band from a to b over r.
void HorizontalBand(QPainter& p, const QRect& r, const QColor& a, const QColor& b);
void VerticalBand(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);

// Draws a small picture given as rows of characters: '#' in ink, '+' in the second colour,
// '.' in the third, anything else left alone; at (x, y), each character one pixel.
void PixelArt(QImage& img, int x, int y, const char* const* rows, int n, const QColor& ink,
              const QColor& second = Qt::transparent, const QColor& third = Qt::transparent);

} // namespace skin
