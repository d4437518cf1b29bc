// The hand cursors and the application icon.
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "picture_table.h"
#include "skin.h"

namespace {

using Art = std::vector<const char*>;

// '#' the black outline, '.' the white of the hand, '+' a light blue cuff.
const Art kPoint = {
    "     ##          ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..###       ",
    "    #..#..###    ",
    "    #..#..#..##  ",
    "    #..#..#..#.# ",
    " ## #..#..#..#.# ",
    "#..##..........# ",
    "#...#..........# ",
    " #..#..........# ",
    " #.............# ",
    "  #............# ",
    "  #...........#  ",
    "   #..........#  ",
    "   #.........#   ",
    "    #........#   ",
    "    ##########   ",
    "    #++++++++#   ",
    "    ##########   ",
};

// The same hand with the finger bent down on the button.
const Art kPointDown = {
    "     ##          ",
    "    #..#         ",
    "    #..###       ",
    "    #..#..###    ",
    "    #..#..#..##  ",
    " ## #..#..#..#.# ",
    "#..##..#..#..#.# ",
    "#...#..........# ",
    " #..#..........# ",
    " #.............# ",
    "  #............# ",
    "  #...........#  ",
    "   #..........#  ",
    "   #.........#   ",
    "    #........#   ",
    "    ##########   ",
    "    #++++++++#   ",
    "    ##########   ",
};

// A closed hand holding what it moves.
const Art kGrab = {
    "                 ",
    "    ## ## ##     ",
    "   #..#..#..##   ",
    "   #..#..#..#.#  ",
    " ###..#..#..#.#  ",
    "#..#..#..#..#.#  ",
    "#..#..........#  ",
    "#.............#  ",
    " #............#  ",
    "  #...........#  ",
    "  #..........#   ",
    "   #.........#   ",
    "   #.........#   ",
    "   ###########   ",
    "   #+++++++++#   ",
    "   ###########   ",
};

// An open hand, fingers up: the hand that looks over a text.
const Art kOpen = {
    "        ##        ",
    "     ###..###     ",
    "    #..#..#..#    ",
    "    #..#..#..###  ",
    "    #..#..#..#..# ",
    "    #..#..#..#..# ",
    "    #..#..#..#..# ",
    "    #..#..#..#..# ",
    " ## #..#..#..#..# ",
    "#..##...........# ",
    "#...#...........# ",
    " #..............# ",
    "  #.............# ",
    "   #...........#  ",
    "   #...........#  ",
    "    #.........#   ",
    "    #.........#   ",
    "    ###########   ",
    "    #+++++++++#   ",
    "    ###########   ",
};

// The arrow of the window.
const Art kArrow = {
    "#          ",
    "##         ",
    "#.#        ",
    "#..#       ",
    "#...#      ",
    "#....#     ",
    "#.....#    ",
    "#......#   ",
    "#.......#  ",
    "#........# ",
    "#.....#####",
    "#..#..#    ",
    "#.# #..#   ",
    "##  #..#   ",
    "#    #..#  ",
    "     #..#  ",
    "      ##   ",
};

std::function<void(QImage&)> Draw(const Art& art, QPoint at)
{
    return [art, at](QImage& img) {
        skin::PixelArt(img, at.x(), at.y(), art.data(), int(art.size()), Qt::black, skin::kLightBlue, Qt::white);
    };
}
} // namespace

std::vector<CursorEntry> CursorEntries()
{
    // Hotspots: the fingertip for the pointing hands, the arrow's tip, the middle of the palm
    // for the hands that hold or look.
    return {
        {"IDC_HANDARROW", QPoint(1, 1), Draw(kArrow, QPoint(1, 1))},
        {"IDC_HANDPOINT", QPoint(10, 1), Draw(kPoint, QPoint(4, 1))},
        {"IDC_HANDPOINTDOWN", QPoint(10, 3), Draw(kPointDown, QPoint(4, 3))},
        {"IDC_HANDDRAG", QPoint(12, 11), Draw(kGrab, QPoint(4, 2))},
        {"IDC_HANDVIEW", QPoint(12, 11), Draw(kOpen, QPoint(3, 1))},
    };
}

QImage DrawIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 64.0;
    p.scale(s, s);

    // A dark rounded tile with the window's two-colour frame.
    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(20, 36, 84));
    back.setColorAt(1, QColor(2, 4, 14));
    p.setPen(QPen(skin::kDarkBlue, size <= 24 ? 3.0 : 2.0));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    if (size > 24) {
        p.setPen(QPen(skin::kLightBlue, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    }

    // The canopy of a parasol: a dome with a scalloped lower edge.
    QPainterPath canopy;
    canopy.moveTo(9, 33);
    canopy.cubicTo(10, 16, 22, 9, 32, 9);
    canopy.cubicTo(42, 9, 54, 16, 55, 33);
    const double step = 46.0 / 4;
    for (int i = 0; i < 4; ++i) {
        const double x0 = 55 - i * step, x1 = x0 - step;
        canopy.quadTo((x0 + x1) / 2, 27, x1, 33);
    }
    canopy.closeSubpath();
    QLinearGradient cloth(0, 9, 0, 33);
    cloth.setColorAt(0, skin::kHighlight);
    cloth.setColorAt(0.45, skin::kLightBlue);
    cloth.setColorAt(1, skin::kDarkBlue);
    p.setPen(QPen(QColor(4, 10, 40), 1.5));
    p.setBrush(cloth);
    p.drawPath(canopy);
    // Ribs from the tip to each point of the edge.
    if (size >= 32) {
        p.setPen(QPen(QColor(20, 50, 140), 1.0));
        for (int i = 1; i < 4; ++i) {
            const double x = 55 - i * step;
            p.drawLine(QPointF(32, 10), QPointF(x, 33));
        }
    }
    // Shaft and crook.
    p.setPen(QPen(skin::kText, size <= 24 ? 4.5 : 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(32, 31);
    handle.lineTo(32, 50);
    handle.cubicTo(32, 56, 24, 56, 24, 50);
    p.drawPath(handle);
    p.setPen(QPen(skin::kHighlight, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(32, 7.5));

    // Three pixels of a picture getting smaller, for the larger sizes: what the program does.
    if (size >= 48) {
        const QColor squares[] = {QColor(255, 120, 90), QColor(250, 220, 90), QColor(120, 230, 120)};
        for (int i = 0; i < 3; ++i) {
            const double side = 8 - i * 2, x = 38 + i * 10 - i * i, y = 54 - side;
            p.setPen(Qt::NoPen);
            p.setBrush(squares[i]);
            p.drawRect(QRectF(x, y, side, side));
        }
    }
    return img;
}
