// The bitmaps of the main window and its dialogs. Sizes follow the controls the pictures sit
// on: the button panel is 199 pixels wide, its rows 16 pixels high, the big buttons two to a
// row.
#include "picture_table.h"

#include <cmath>
#include <cstring>

#include <QFontMetrics>
#include <QPainter>

#include "skin.h"

using skin::Look;
using skin::Tone;

namespace {

using Art = std::vector<const char*>;

// Glyph pictures, '#' the ink. Each is centred on its button.
const Art kPlay = {"#", "##", "###", "####", "#####", "####", "###", "##", "#"};
const Art kStop = {"#######", "#######", "#######", "#######", "#######", "#######", "#######"};
// kFirst and kLast are mirror images row by row, as are kPrev and kNext, so a change to one of a
// pair needs the same change in the other to keep them matched.
const Art kFirst = {"#    #   #", "#   ##  ##", "#  ### ###", "# ########", "##########", "# ########",
                    "#  ### ###", "#   ##  ##", "#    #   #"};
const Art kPrev = {"#    #", "#   ##", "#  ###", "# ####", "######", "# ####", "#  ###", "#   ##", "#    #"};
const Art kNext = {"#    #", "##   #", "###  #", "#### #", "######", "#### #", "###  #", "##   #", "#    #"};
const Art kLast = {"#   #    #", "##  ##   #", "### ###  #", "######## #", "##########", "######## #",
                   "### ###  #", "##  ##   #", "#   #    #"};
const Art kHide = {"######", "######"};
const Art kMax = {"########", "########", "#      #", "#      #", "#      #", "#      #", "########"};
const Art kRestore = {"  ######", "  ######", "  #    #", "######.#", "######.#", "#    ###", "#    #", "######"};
const Art kExit = {"##    ##", "###  ###", " ###### ", "  ####  ", "  ####  ", " ###### ", "###  ###", "##    ##"};
const Art kUp = {"    #    ", "   ###   ", "  #####  ", " ####### ", "#########"};
const Art kDown = {"#########", " ####### ", "  #####  ", "   ###   ", "    #    "};
// The blank rows between the bars leave room for the shadow that Stamp puts one pixel lower.
const Art kGrip = {"#######", "       ", "#######", "       ", "#######"};
// The file browser's pictures: '#' outline, '.' fill, '+' a light.
const Art kDisk = {"  ##########  ", " #..........# ", "#............#", "##############", "#............#",
                   "#.........++.#", "#............#", "##############"};
const Art kFile = {"######   ", "#....##  ", "#....#.# ", "#....####", "#.......#", "#.#####.#", "#.......#",
                   "#.#####.#", "#.......#", "#.####..#", "#.......#", "#########"};
// The blanks at the row ends count towards the width that Centre measures. This picture is 14 wide
// with them, so on an 18-pixel button it starts at x = 2.
const Art kUpDir = {" ####         ", "#....#######  ", "#...........# ", "#.....+.....# ", "#....+++....# ",
                    "#...+++++...# ", "#.....+.....# ", "#.....+.....# ", "#.....+.....# ", "#############"};
// Glyphs of the big buttons, 12 x 12 or so.
const Art kOpenGlyph = {" ####       ", "#....#####  ", "#.........# ", "#..#########", "#.#.......# ",
                        "##.......#  ", "#........#  ", "#########   "};
const Art kPressGlyph = {"#          #", "##        ##", "###      ###", "####    ####", "#####  #####",
                         "####    ####", "###      ###", "##        ##", "#          #"};
// The '+' and '.' cells have no colour of their own here: DrawBigButton chooses both by look and
// passes them to Stamp as second and third.
const Art kSaveGlyph = {"##########", "#+......+#", "#+......+#", "#+......+#", "#++++++++#", "#++####++#",
                        "#++#..#++#", "#++#..#++#", "##########"};
const Art kSaveAsGlyph = {"##########   ", "#+......+#   ", "#+......+# # ", "#+......+##.#",
                          "#++++++++#.# ", "#++####+#.#  ", "#++#..##.#   ", "#++#..#.#    ", "####### #    "};

// Returns the top left corner that centres the art, shifted by dx and dy. The width is that of the
// longest row, so rows may differ in length; one character is one pixel. Halves round down: kPlay
// is 5 x 9, so on a 22 x 16 button with dx = 1 it lands at (22 - 5) / 2 + 1 = 9 and (16 - 9) / 2 =
// 3.
QPoint Centre(const QImage& img, const Art& art, int dx = 0, int dy = 0)
{
    int w = 0;
    for (const char* row : art) w = std::max(w, int(std::strlen(row)));
    return QPoint((img.width() - w) / 2 + dx, (img.height() - int(art.size())) / 2 + dy);
}

// A glyph with a one-pixel shadow below and right of it.
void Stamp(QImage& img, const Art& art, QPoint at, const QColor& ink, const QColor& second = Qt::transparent,
           const QColor& third = Qt::transparent)
{
    // The shadow goes first so that the glyph covers all of it but the offset edge. The '+' cells
    // cast a shadow only if second has some alpha; the '.' cells get a transparent shadow,
    // whatever third is.
    skin::PixelArt(img, at.x() + 1, at.y() + 1, art.data(), int(art.size()), QColor(0, 0, 0),
                   second.alpha() ? QColor(0, 0, 0) : second, Qt::transparent);
    skin::PixelArt(img, at.x(), at.y(), art.data(), int(art.size()), ink, second, third);
}

// The painter lives only inside this function. Callers can therefore open their own painter on the
// same image right afterwards, which Qt would refuse while another one is active on it.
void FaceOf(QImage& img, Look look, Tone tone = Tone::Blue)
{
    QPainter p(&img);
    skin::Face(p, img.rect(), look, tone);
}

// A button: face and a centred glyph.
std::function<void(QImage&)> GlyphButton(const Art& art, Look look, Tone tone = Tone::Blue, int dx = 0, int dy = 0)
{
    // Everything is captured by value because the picture is drawn later, when the caller's local
    // tables of glyphs no longer exist.
    return [art, look, tone, dx, dy](QImage& img) {
        FaceOf(img, look, tone);
        Stamp(img, art, Centre(img, art, dx, dy), skin::Ink(look, tone));
    };
}

// The result becomes part of the picture's name, and so of its file and resource path; changing a
// suffix renames the pictures that use it. Any look other than Active and Disabled counts as
// normal.
QString LookSuffix(Look look)
{
    return look == Look::Active ? "_ACTIVE" : look == Look::Disabled ? "_DISABLED" : "_NORMAL";
}

// The strip's colour at a row, so that pictures sitting on it can continue it.
QColor StripRow(int y)
{
    // The divisor is the last row of the 14-pixel strip, so t runs from 0 to 1 over its height:
    // row 0 gives (30, 52, 110) and row 13 gives (2, 4, 14). A strip of another height needs
    // another divisor to end on the same colour.
    const double t = y / 13.0;
    return QColor(int(30 * (1 - t) + 2 * t), int(52 * (1 - t) + 4 * t), int(110 * (1 - t) + 14 * t));
}

// Paints the gradient row by row, then lays the dark blue line over the last row. The dots come
// last, from x = 72 to x = 144, each with a black pixel one step right and down; they start clear
// of the 64-pixel logo.
void DrawStrip(QImage& img)
{
    QPainter p(&img);
    for (int y = 0; y < img.height(); ++y) p.fillRect(0, y, img.width(), 1, StripRow(y));
    p.setPen(skin::kDarkBlue);
    p.drawLine(0, img.height() - 1, img.width() - 1, img.height() - 1);
    // A row of fine grip dots between the logo and the window buttons: the strip moves the window.
    for (int x = 72; x < 146; x += 3) {
        img.setPixelColor(x, 5, QColor(70, 110, 190));
        img.setPixelColor(x + 1, 6, QColor(0, 0, 0));
        img.setPixelColor(x, 8, QColor(70, 110, 190));
        img.setPixelColor(x + 1, 9, QColor(0, 0, 0));
    }
}

// Offsetting the row by one makes the 12 logo rows take the colours of strip rows 1 to 12, so the
// logo's background blends into BMP_STRIP. The word is drawn twice, black first and then one pixel
// up and left in the visible colour, which leaves a shadow.
void DrawLogo(QImage& img, bool active)
{
    QPainter p(&img);
    // The logo sits on the strip one pixel below its top.
    for (int y = 0; y < img.height(); ++y) p.fillRect(0, y, img.width(), 1, StripRow(y + 1));
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = skin::CaptionFont(11, true);
    f.setItalic(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRect(3, 1, img.width() - 3, img.height()), Qt::AlignLeft | Qt::AlignVCenter, "Ombrelt");
    p.setPen(active ? skin::kHighlight : skin::kText);
    p.drawText(QRect(2, 0, img.width() - 3, img.height()), Qt::AlignLeft | Qt::AlignVCenter, "Ombrelt");
}

// Red needs both flags, so the close button looks like its neighbours until it is active. The
// painter is ended by hand because Stamp goes on to write to the same image.
void WindowButton(QImage& img, const Art& art, bool active, bool danger)
{
    QPainter p(&img);
    skin::Face(p, img.rect(), active ? Look::Active : Look::Normal, danger && active ? Tone::Red : Tone::Blue);
    p.end();
    Stamp(img, art, Centre(img, art), active ? QColor(255, 255, 255) : skin::kText);
}

// A box behind a zoom or level digit.
void DrawBox(QImage& img, Tone tone)
{
    QPainter p(&img);
    skin::Face(p, img.rect(), Look::Normal, tone);
}

// Colours a 10 x 10 disc pixel by pixel from the distance to its centre. The loop bounds are
// fixed, so the image must be at least that large.
void DrawLamp(QImage& img)
{
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The centre (4.5, 4.5) lies between pixels, which keeps an even-sized disc symmetric.
            // Pixels farther than 4.9 stay black: a corner is about 6.4 away.
            const double dx = x - 4.5, dy = y - 4.5, d = std::sqrt(dx * dx + dy * dy);
            if (d > 4.9) continue;
            // Lit from inside: white-hot middle, amber body, dark rim; a glint top left.
            double heat = std::max(0.0, 1.0 - d / 4.9);
            // Green and blue rise with heat, blue by its square, so blue falls off faster away
            // from the middle. At (4, 4) the distance is 0.71 and heat 0.86, which gives (255,
            // 218, 137).
            QColor c(255, int(90 + 150 * heat), int(20 + 160 * heat * heat));
            if (d > 3.9) c = QColor(150, 50, 0);
            // The sum of distances is zero only at (3, 3), so the glint is a single pixel. It is
            // tested last so that it replaces the body colour.
            if (std::abs(x - 3) + std::abs(y - 3) <= 0) c = QColor(255, 255, 230);
            img.setPixelColor(x, y, c);
        }
}

// Layers go from back to front: the slot, the lit band when on, then the knob. The band spans x =
// 3 to 26, but the knob of the on position starts at 16 and hides its right part.
void DrawSwitch(QImage& img, bool on)
{
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    // The slot.
    skin::SunkenFace(p, QRect(1, 3, 28, 10));
    if (on) skin::HorizontalBand(p, QRect(3, 6, 24, 4), QColor(30, 60, 130), skin::kLightBlue);
    // The knob: a bevelled block at the left (off) or the right (on), with grip lines.
    QRect knob = on ? QRect(16, 0, 14, 16) : QRect(0, 0, 14, 16);
    skin::Face(p, knob, on ? Look::Active : Look::Normal);
    const QColor grip = on ? skin::kHighlight : skin::kText;
    // The lines stand at 4, 6 and 8 pixels from the knob's left edge, so they move with it.
    for (int i = 0; i < 3; ++i) p.fillRect(knob.left() + 4 + 2 * i, 4, 1, 8, grip);
}

void DrawAbout(QImage& img, Look look)
{
    FaceOf(img, look);
    QPainter p(&img);
    skin::Caption(p, img.rect().adjusted(0, 0, 0, 0), "?", skin::Ink(look), 13);
}

// Draws three sliders on rails at y = 4, 8 and 12. The knobs array holds the middle x of each 3 x
// 3 knob, and the black column just right of a knob is its shadow.
void DrawAdvanced(QImage& img, Look look)
{
    FaceOf(img, look);
    QPainter p(&img);
    const QColor rail = look == Look::Active ? QColor(120, 170, 240) : QColor(60, 96, 170);
    const QColor knob = skin::Ink(look);
    const int knobs[] = {13, 7, 11};
    for (int i = 0; i < 3; ++i) {
        const int y = 4 + 4 * i;
        p.fillRect(5, y, 12, 1, rail);
        p.fillRect(knobs[i] - 1, y - 1, 3, 3, knob);
        p.fillRect(knobs[i] + 2, y - 1, 1, 3, QColor(0, 0, 0));
    }
}

// The kind numbers come from the showTypes table in BitmapEntries: 1 and 2 choose a glyph, and any
// other value takes the zoom branch, which leaves a plain face unless the look is Active. The
// glyph branches end the painter before Stamp writes to the image.
void DrawShowType(QImage& img, Look look, int kind)
{
    FaceOf(img, look);
    QPainter p(&img);
    const QColor ink = skin::Ink(look);
    p.setPen(ink);
    if (kind == 1) {
        // Stretch: a double arrow from edge to edge between two bars.
        const Art art = {"#                 #", "#  #           #  #", "# ##           ## #", "###################",
                         "# ##           ## #", "#  #           #  #", "#                 #"};
        p.end();
        Stamp(img, art, Centre(img, art), ink);
    } else if (kind == 2) {
        // Proportional: a picture growing from one corner, its shape kept.
        const Art art = {"  ###########", "  #         #", "  #       ###", "#####     ###", "#...#    #  #",
                         "#...#   #   #", "#...#  #    #", "#####       #", "  ###########"};
        p.end();
        // The '.' cells, the inside of the small starting picture, get the third colour; no colour
        // is needed for '+', which this art does not use.
        Stamp(img, art, Centre(img, art), ink, Qt::transparent, look == Look::Active ? skin::kLightBlue : skin::kDarkBlue);
    } else {
        // Zoom: the control writes the factor over the face; a corner mark tells the chosen one.
        if (look == Look::Active) {
            // Two L-shaped marks, three pixels long on each side. On the 30 x 16 button one has
            // its corner at (2, 2) and the other at (27, 13), the same distance from the opposite
            // edges.
            p.fillRect(2, 2, 3, 1, ink);
            p.fillRect(2, 2, 1, 3, ink);
            p.fillRect(img.width() - 5, img.height() - 3, 3, 1, ink);
            p.fillRect(img.width() - 3, img.height() - 5, 1, 3, ink);
        }
    }
}

void DrawBrowserButton(QImage& img, const Art& art, Look look)
{
    FaceOf(img, look);
    const QColor fill = look == Look::Active ? QColor(40, 90, 190) : QColor(16, 34, 80);
    const QColor light = look == Look::Active ? QColor(120, 255, 120) : QColor(60, 190, 60);
    // The light is passed as second and the fill as third, matching '+' and '.'. The order matters
    // for the shadow too: the light casts one, the fill does not.
    Stamp(img, art, Centre(img, art), skin::Ink(look), light, fill);
}

void DrawScrollButton(QImage& img, const Art& art, bool active)
{
    const Look look = active ? Look::Active : Look::Normal;
    FaceOf(img, look);
    Stamp(img, art, Centre(img, art), skin::Ink(look));
}

// Each row gets the same colours, so the picture can be repeated downwards without a seam. Column
// 7 is the middle of the 15-pixel width.
void DrawTrack(QImage& img)
{
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(2, 4, 12));
    p.fillRect(0, 0, 1, img.height(), QColor(14, 24, 52));
    p.fillRect(img.width() - 1, 0, 1, img.height(), QColor(14, 24, 52));
    p.fillRect(7, 0, 1, img.height(), QColor(20, 36, 80));
}

void DrawCorner(QImage& img)
{
    QPainter p(&img);
    // Continues the bottom bar, with the usual three diagonal rows of grip dots.
    for (int y = 0; y < img.height(); ++y) {
        const double t = y / 13.0;
        // The same formula is used in DrawBottomBar. Both must change together, or the corner will
        // no longer match the bar beside it.
        p.fillRect(0, y, img.width(), 1, QColor(int(20 * (1 - t)), int(36 * (1 - t) + 2 * t), int(80 * (1 - t) + 8 * t)));
    }
    p.fillRect(0, 0, img.width(), 1, skin::kDarkBlue);
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k <= d; ++k) {
            // Dots line up on diagonals, d + 1 of them on diagonal d, four pixels apart. d = 0
            // gives only (10, 10); d = 2 gives (2, 10), (6, 6) and (10, 2). Together they fill the
            // lower right triangle of the 14 x 14 picture.
            const int x = 11 - 4 * (d - k) - 1, y = 11 - 4 * k - 1;
            img.setPixelColor(x + 1, y + 1, QColor(0, 0, 0));
            img.setPixelColor(x, y, skin::kLightBlue);
            img.setPixelColor(x + 1, y, skin::kDarkBlue);
            img.setPixelColor(x, y + 1, skin::kDarkBlue);
        }
}

// Columns are all alike, so this 16-pixel piece can be repeated sideways to any width. The top
// line is painted after the gradient and replaces its row 0.
void DrawBottomBar(QImage& img)
{
    QPainter p(&img);
    for (int y = 0; y < img.height(); ++y) {
        const double t = y / 13.0;
        p.fillRect(0, y, img.width(), 1, QColor(int(20 * (1 - t)), int(36 * (1 - t) + 2 * t), int(80 * (1 - t) + 8 * t)));
    }
    p.fillRect(0, 0, img.width(), 1, skin::kDarkBlue);
}

// A quiet diagonal weave that tiles without seams (the period divides the tile).
void DrawWeave(QImage& img, const QColor& base, const QColor& line, const QColor& dot)
{
    img.fill(base);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The line moves one pixel left on each row and repeats every 8 pixels. Row 31 of a
            // 32-pixel tile has it at x = 1, 9, 17 and 25, and row 0 of the next tile continues at
            // x = 0, 8, 16 and 24.
            if ((x + y) % 8 == 0) img.setPixelColor(x, y, line);
            if ((x - y + 64) % 8 == 4 && (x / 4 + y / 4) % 2 == 0) img.setPixelColor(x, y, dot);
        }
}

// All positions follow from the image width, so one function serves the 200 and the 228 pixel
// bars. The dots stop 30 pixels before the right end to leave room for the close mark, which is 8
// wide and starts 14 pixels from that end.
void DrawDialogBar(QImage& img, bool active)
{
    QPainter p(&img);
    skin::HorizontalBand(p, img.rect(), active ? QColor(170, 40, 40) : QColor(110, 16, 16), QColor(30, 0, 0));
    p.fillRect(0, 0, img.width(), 1, active ? QColor(255, 150, 150) : skin::kDialogRed);
    p.fillRect(0, img.height() - 1, img.width(), 1, QColor(20, 0, 0));
    // Grip dots over the left part: the bar is where the dialog is held.
    const QColor dot = active ? QColor(255, 170, 160) : QColor(190, 80, 80);
    for (int x = 6; x < img.width() - 30; x += 3) {
        img.setPixelColor(x, 5, dot);
        img.setPixelColor(x + 1, 6, Qt::black);
        img.setPixelColor(x, 8, dot);
        img.setPixelColor(x + 1, 9, Qt::black);
    }
    p.end();
    // The close mark at the right end: clicking the bar closes the dialog.
    Stamp(img, kExit, QPoint(img.width() - 14, 3), active ? QColor(255, 255, 255) : skin::kDialogRed);
}

// The state is an index into buttonStates in BitmapEntries: 0 normal, 1 active, 2 pressed, 3
// disabled. The two must keep the same order, or pictures are saved under the wrong names. Pressed
// is handled apart because it uses the sunken face and not a Look.
void DrawDialogButton(QImage& img, int state)
{
    QPainter p(&img);
    if (state == 2)
        skin::SunkenFace(p, img.rect(), Tone::Dialog);
    else
        skin::Face(p, img.rect(), state == 1 ? Look::Active : state == 3 ? Look::Disabled : Look::Normal, Tone::Dialog);
}

// A small caption beside a row of buttons: text over a fading underline, on the panel's black.
void DrawRowCaption(QImage& img, const QString& text, const QFont& font, bool enabled)
{
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    const QColor ink = enabled ? skin::kText : QColor(78, 84, 104);
    const QColor line = enabled ? skin::kDarkBlue : QColor(50, 54, 66);
    // The underline takes the row second from the bottom. The text rectangle below is two pixels
    // shorter than the image, so centring ignores the underline and the row under it.
    skin::HorizontalBand(p, QRect(0, img.height() - 2, img.width(), 1), line, Qt::black);
    skin::Caption(p, QRect(1, 0, img.width() - 2, img.height() - 2), text, ink, font, Qt::AlignLeft | Qt::AlignVCenter);
}

// A big button with its glyph at the left and its caption in the rest.
void DrawBigButton(QImage& img, const QString& text, const QFont& font, const Art& glyph, Look look)
{
    {
        // The inner block ends this painter before Stamp writes to the image and before the second
        // painter is opened for the caption.
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::black);
        skin::Face(p, img.rect(), look);
        // A second, inner frame gives the big buttons more weight than the small ones.
        const QColor inner = look == Look::Active ? QColor(90, 140, 230) : look == Look::Disabled ? QColor(30, 32, 40) : QColor(22, 40, 90);
        p.setPen(inner);
        // An outline drawn by drawRect reaches one pixel beyond the rectangle's width and height.
        // Taking 3 off the right and bottom but 2 off the left and top therefore leaves an equal
        // margin of two pixels on all sides.
        p.drawRect(img.rect().adjusted(2, 2, -3, -3));
    }
    int gw = 0;
    for (const char* row : glyph) gw = std::max(gw, int(std::strlen(row)));
    const QColor ink = skin::Ink(look);
    const QColor second = look == Look::Active ? QColor(80, 140, 240) : look == Look::Disabled ? QColor(50, 54, 66) : QColor(40, 80, 170);
    const QColor third = look == Look::Active ? QColor(30, 60, 140) : look == Look::Disabled ? QColor(24, 26, 32) : QColor(12, 24, 60);
    Stamp(img, glyph, QPoint(8, (img.height() - int(glyph.size())) / 2), ink, second, third);
    QPainter p(&img);
    // The caption gets what remains after 8 pixels, the glyph, a gap of 4 and a right margin of 6.
    // On a 97-pixel button the widest glyph, kSaveAsGlyph with 13, leaves 66, enough for fonts
    // fitted to 64. A glyph wider than 15 would leave too little.
    const int left = 8 + gw + 4, width = img.width() - left - 6;
    skin::Caption(p, QRect(left, 0, width, img.height()), text, ink, font);
}

// The heading above a picture pane: a down arrow and the name on a band that fades out.
void DrawPaneHeading(QImage& img, const QString& text)
{
    // Works in three turns on one image: a painter for the bands, Stamp for the arrow, a second
    // painter for the text. The first must end before the others start.
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    skin::HorizontalBand(p, QRect(0, 1, img.width(), img.height() - 2), QColor(28, 56, 130), Qt::black);
    skin::HorizontalBand(p, QRect(0, 0, img.width(), 1), skin::kLightBlue, Qt::black);
    p.end();
    const Art arrow = {"#######", " ##### ", "  ###  ", "   #   "};
    Stamp(img, arrow, QPoint(4, (img.height() - 4) / 2), skin::kLightBlue);
    QPainter q(&img);
    // The arrow covers x = 4 to 10 and its shadow reaches 11, so text starting at 15 stays clear
    // of it. The size is fitted to the same width that the rectangle has.
    skin::Caption(q, QRect(15, 0, img.width() - 16, img.height()), text, skin::kHighlight,
                  skin::FittingSize(text, img.width() - 16, 11), Qt::AlignLeft | Qt::AlignVCenter);
}

void DrawLanguageButton(QImage& img, const QString& text, Look look)
{
    FaceOf(img, look);
    QPainter p(&img);
    skin::Caption(p, img.rect().adjusted(0, 0, 0, 0), text, skin::Ink(look), skin::FittingSize(text, img.width() - 4, 11));
}

// The wording for one language. The sets are filled by position and nearly all members are
// QString, so a swapped pair still compiles and merely puts captions on the wrong pictures. The
// lang member ends up in picture names, as in PICTEXT_E_.
struct CaptionSet {
    const char* lang;
    QString anim, zoom, redu, view, info, press, open, save, saveAs, source, target, langName;
};

// Only records the entry. The draw function runs later, when main hands it an image of w by h
// pixels already filled with black, so painters may rely on that size.
void Add(std::vector<PictureEntry>& v, const QString& name, int w, int h, std::function<void(QImage&)> draw)
{
    v.push_back({name, w, h, std::move(draw)});
}

} // namespace

// Builds the table in which each entry pairs a name and size with a function that draws it. No
// picture is painted here, but the caption fonts are chosen at once, so a QGuiApplication must
// exist before the call. Names must be unique: each becomes a file name, and a repeated one would
// overwrite the earlier picture and be listed twice.
std::vector<PictureEntry> BitmapEntries()
{
    std::vector<PictureEntry> v;
    const Look looks[] = {Look::Normal, Look::Active, Look::Disabled};

    // Window strip with the logo and the minimise, maximise/restore and close buttons.
    Add(v, "BMP_STRIP", 199, 14, DrawStrip);
    Add(v, "BMP_LOGO", 64, 12, [](QImage& i) { DrawLogo(i, false); });
    Add(v, "BMP_LOGO_A", 64, 12, [](QImage& i) { DrawLogo(i, true); });
    // The names and glyphs pair up less plainly than elsewhere: BMP_HIDE has the flat bar, while
    // BMP_MIN has kRestore.
    const std::pair<const char*, Art> windowButtons[] = {
        {"BMP_HIDE", kHide}, {"BMP_MAX", kMax}, {"BMP_MIN", kRestore}, {"BMP_EXIT", kExit}};
    for (const auto& [name, art] : windowButtons) {
        // Only the close button gets the flag that turns it red when active.
        const bool danger = QString(name) == "BMP_EXIT";
        Add(v, name, 14, 12, [art, danger](QImage& i) { WindowButton(i, art, false, danger); });
        Add(v, QString(name) + "_A", 14, 12, [art, danger](QImage& i) { WindowButton(i, art, true, danger); });
    }

    // Player buttons.
    const std::pair<const char*, Art> steps[] = {
        {"BMP_FIRST", kFirst}, {"BMP_PREV", kPrev}, {"BMP_NEXT", kNext}, {"BMP_LAST", kLast}};
    for (const auto& [name, art] : steps)
        for (Look look : looks) Add(v, name + LookSuffix(look), 22, 16, GlyphButton(art, look));
    // These names have no underscore before the look, so they are written out and do not go
    // through LookSuffix. The last argument shifts the triangle one pixel right, from x = 8 to x =
    // 9.
    Add(v, "BMP_PLAYNORMAL", 22, 16, GlyphButton(kPlay, Look::Normal, Tone::Blue, 1));
    Add(v, "BMP_PLAYACTIVE", 22, 16, GlyphButton(kPlay, Look::Active, Tone::Blue, 1));
    Add(v, "BMP_PLAYDISABLED", 22, 16, GlyphButton(kPlay, Look::Disabled, Tone::Blue, 1));
    Add(v, "BMP_STOPNORMAL", 22, 16, GlyphButton(kStop, Look::Normal));
    Add(v, "BMP_STOPACTIVE", 22, 16, GlyphButton(kStop, Look::Active));

    // Show types: active marks the chosen one.
    const std::pair<const char*, int> showTypes[] = {{"BMP_ZOOM", 0}, {"BMP_STRETCH", 1}, {"BMP_PROPOR", 2}};
    for (const auto& [name, kind] : showTypes)
        for (Look look : {Look::Normal, Look::Active})
            Add(v, name + LookSuffix(look), 30, 16, [look, kind](QImage& i) { DrawShowType(i, look, kind); });

    // Zoom and level boxes: red for the chosen one, blue for the others, grey when switched off.
    Add(v, "BMP_REDBOX", 16, 16, [](QImage& i) { DrawBox(i, Tone::Red); });
    Add(v, "BMP_BLUEBOX", 16, 16, [](QImage& i) { DrawBox(i, Tone::Blue); });
    Add(v, "BMP_GREYBOX", 16, 16, [](QImage& i) { DrawBox(i, Tone::Grey); });

    // Batch switch (up while the batch runs) and its lamps.
    Add(v, "BMP_SWITCH_UP", 30, 16, [](QImage& i) { DrawSwitch(i, true); });
    Add(v, "BMP_SWITCH_DOWN", 30, 16, [](QImage& i) { DrawSwitch(i, false); });
    Add(v, "BMP_LAMP", 10, 10, DrawLamp);

    // About and advanced options.
    for (Look look : {Look::Normal, Look::Active}) {
        Add(v, "BMP_ABOUT" + LookSuffix(look), 22, 16, [look](QImage& i) { DrawAbout(i, look); });
        Add(v, "BMP_ADVANCED" + LookSuffix(look), 22, 16, [look](QImage& i) { DrawAdvanced(i, look); });
    }

    // File browser.
    const std::pair<const char*, Art> browser[] = {{"BMP_DISK", kDisk}, {"BMP_FILE", kFile}, {"BMP_UPDIR", kUpDir}};
    for (const auto& [name, art] : browser)
        for (Look look : {Look::Normal, Look::Active})
            Add(v, name + LookSuffix(look), 18, 18, [art, look](QImage& i) { DrawBrowserButton(i, art, look); });

    // Scroll bars.
    const std::pair<const char*, Art> scroll[] = {{"BMP_SB_UP", kUp}, {"BMP_SB_DOWN", kDown}, {"BMP_SB_THUMB", kGrip}};
    for (const auto& [name, art] : scroll) {
        Add(v, name, 15, 15, [art](QImage& i) { DrawScrollButton(i, art, false); });
        Add(v, QString(name) + "_A", 15, 15, [art](QImage& i) { DrawScrollButton(i, art, true); });
    }
    Add(v, "BMP_SB_TRACK", 15, 16, DrawTrack);

    // Skins of panes, bars and dialogs.
    Add(v, "BMP_CORNER", 14, 14, DrawCorner);
    Add(v, "BMP_BOTTOMBAR", 16, 14, DrawBottomBar);
    Add(v, "BMP_WALLPAPER", 32, 32, [](QImage& i) { DrawWeave(i, QColor(4, 8, 20), QColor(10, 18, 40), QColor(16, 28, 62)); });
    Add(v, "BMP_DIALOGPAPER", 32, 32,
        [](QImage& i) { DrawWeave(i, QColor(62, 0, 0), QColor(78, 6, 6), QColor(96, 14, 14)); });
    Add(v, "BMP_ABOUTBAR", 200, 14, [](QImage& i) { DrawDialogBar(i, false); });
    Add(v, "BMP_ABOUTBAR_A", 200, 14, [](QImage& i) { DrawDialogBar(i, true); });
    Add(v, "BMP_OPTIONSBAR", 228, 14, [](QImage& i) { DrawDialogBar(i, false); });
    Add(v, "BMP_OPTIONSBAR_A", 228, 14, [](QImage& i) { DrawDialogBar(i, true); });
    // The position in this array is the state number that DrawDialogButton receives.
    const char* buttonStates[] = {"_NORMAL", "_ACTIVE", "_PRESSED", "_DISABLED"};
    for (int s = 0; s < 4; ++s)
        Add(v, QString("BMP_BUTTON") + buttonStates[s], 72, 20, [s](QImage& i) { DrawDialogButton(i, s); });

    // Captions in both languages.
    const CaptionSet sets[] = {
        {"E", "Animation", "Zoom", "Colours", "View", "Info", "Compress", "Open", "Save", "Save as", "Source",
         "Result", "Eng"},
        {"R", "Анимация", "Масштаб", "Цвета", "Вид", "Инфо", "Сжать", "Открыть", "Сохранить", "Сохранить как",
         "Исходный", "Результат", "Рус"},
    };
    // Each pass adds the same 22 names under its own prefix, such as PICTEXT_E_ANIM_ACTIVE and
    // PICTEXT_R_ANIM_ACTIVE, so switching language only means changing the letter. Fonts are
    // chosen inside the loop, so the sizes of one language do not depend on the longer words of
    // the other.
    for (const CaptionSet& s : sets) {
        const QString p = QString("PICTEXT_") + s.lang + "_";
        // The row captions share one size, and so do the big buttons.
        const std::vector<QFont> rowFonts = skin::UniformFonts({s.anim, s.zoom, s.redu, s.view, s.info}, 55, 11, 10);
        // The text and font are copied into the lambda because sets and rowFonts are gone by the
        // time it runs. The index must follow the order of the captions given to UniformFonts: 0
        // is the animation caption. This is the only row caption that also has a disabled picture.
        Add(v, p + "ANIM_ACTIVE", 58, 16, [t = s.anim, f = rowFonts[0]](QImage& i) { DrawRowCaption(i, t, f, true); });
        Add(v, p + "ANIM_DISABLED", 58, 16, [t = s.anim, f = rowFonts[0]](QImage& i) { DrawRowCaption(i, t, f, false); });
        const std::tuple<const char*, QString, QFont> rows[] = {
            {"ZOOM", s.zoom, rowFonts[1]}, {"REDU", s.redu, rowFonts[2]}, {"VIEW", s.view, rowFonts[3]}, {"INFO", s.info, rowFonts[4]}};
        for (const auto& [n, t, f] : rows)
            Add(v, p + n + "_ACTIVE", 58, 16, [t, f](QImage& i) { DrawRowCaption(i, t, f, true); });
        // 97 less the glyph and the margins leaves 64 pixels for the text.
        const std::vector<QFont> bigFonts = skin::UniformFonts({s.press, s.open, s.save, s.saveAs}, 64, 13);
        // Ties each name to its caption, glyph and font. The bigFonts indices follow the order
        // press, open, save, save as used in the call above, so a new button has to be added in
        // both places.
        const std::tuple<const char*, QString, Art, QFont> big[] = {{"BTNPRESS", s.press, kPressGlyph, bigFonts[0]},
                                                                    {"BTNOPEN", s.open, kOpenGlyph, bigFonts[1]},
                                                                    {"BTNSAVE", s.save, kSaveGlyph, bigFonts[2]},
                                                                    {"BTNSAVEAS", s.saveAs, kSaveAsGlyph, bigFonts[3]}};
        for (const auto& [n, t, g, f] : big)
            for (Look look : looks)
                Add(v, p + n + LookSuffix(look), 97, 28, [t, f, g, look](QImage& i) { DrawBigButton(i, t, f, g, look); });
        Add(v, p + "SRCTEXT", 98, 16, [t = s.source](QImage& i) { DrawPaneHeading(i, t); });
        Add(v, p + "TARGETTEXT", 98, 16, [t = s.target](QImage& i) { DrawPaneHeading(i, t); });
        // The button shows the name of the set it belongs to: the E pictures read Eng and the R
        // pictures Рус.
        Add(v, p + "SWLANG_NORMAL", 30, 16, [t = s.langName](QImage& i) { DrawLanguageButton(i, t, Look::Normal); });
        Add(v, p + "SWLANG_ACTIVE", 30, 16, [t = s.langName](QImage& i) { DrawLanguageButton(i, t, Look::Active); });
    }
    return v;
}
