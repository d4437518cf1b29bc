/*
 * Paints an 8 x 8 tile whose diagonals join up when it is repeated.
 */
#include "app/face_tile.h"

QImage FaceTile(QColor face)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    const QColor line = face.lighter(125);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixelColor(x, y, (x + y) % 8 == 0 ? line : face);
    return tile;
}
