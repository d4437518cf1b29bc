/*
 * Draws a one-pixel dotted outline by XORing white onto the edge pixels whose x + y is even.
 */
#include "kelvo/controls/focusrect.h"

#include <QPainter>

void DrawFocusRectXor(QPainter& p, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top) return;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor white(255, 255, 255);
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) p.fillRect(x, y, 1, 1, white);
    };
    for (int x = left; x < right; ++x) {
        dot(x, top);
        // In a rectangle one pixel high both rows coincide, and a second XOR would erase the
        // first.
        if (bottom - 1 != top) dot(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
        dot(left, y);
        if (right - 1 != left) dot(right - 1, y);
    }
    p.restore();
}
