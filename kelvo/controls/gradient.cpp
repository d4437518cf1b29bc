/*
 * Scales integers with rounding and uses that to paint gradients as flat strips. FillGradientRect
 * turns away empty or oversized rectangles, then splits a mirrored fill into two plain halves
 * drawn by calling itself. A plain fill takes both its strip edges and its colours from MulDiv.
 */
#include "kelvo/controls/gradient.h"

#include <QPainter>

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) return -1;
    int64_t p = int64_t(a) * b;
    int64_t q = p / c, r = p % c;
    int64_t ar = r < 0 ? -r : r, ac = c < 0 ? -int64_t(c) : int64_t(c);
    // 7 / 2 leaves 3 remainder 1, and 2 * 1 >= 2 moves it to 4; -7 / 2 likewise goes to -4.
    if (2 * ar >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int32_t(q);
}

void FillGradientRect(QPainter& dc, const TRect& rect, TColor start, TColor end, int32_t bands,
                      bool topToBottom, bool mirror)
{
    // 64-bit extents: a rectangle spanning the whole 32-bit range must not overflow.
    int64_t w = int64_t(rect.Right) - rect.Left, h = int64_t(rect.Bottom) - rect.Top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
    if (mirror) {
        TRect a = rect, b = rect;
        if (topToBottom) {
            int32_t h1 = int32_t(h / 2);
            a.Bottom = rect.Top + h1;
            b.Top = rect.Top + h1;
        } else {
            int32_t w1 = int32_t(w / 2);
            a.Right = rect.Left + w1;
            b.Left = rect.Left + w1;
        }
        FillGradientRect(dc, a, start, end, bands, topToBottom, false);
        FillGradientRect(dc, b, end, start, bands, topToBottom, false);
        return;
    }
    TColor s = ColorToRGB(start), e = ColorToRGB(end);
    int32_t r0 = s & 0xFF, g0 = (s >> 8) & 0xFF, b0 = (s >> 16) & 0xFF;
    int32_t dr = int32_t(e & 0xFF) - r0, dg = int32_t((e >> 8) & 0xFF) - g0,
            db = int32_t((e >> 16) & 0xFF) - b0;
    if (bands <= 0) return;
    int32_t extent = int32_t(topToBottom ? h : w);
    for (int32_t i = 0; i < bands; ++i) {
        // Neighbouring bands compute their common edge alike, so no gap or overlap appears: 10
        // pixels in 4 bands have edges 0, 3, 5, 8, 10.
        int32_t from = MulDiv(i, extent, bands), to = MulDiv(i + 1, extent, bands);
        // With more bands than pixels some strips come out empty.
        if (to <= from) continue;
        // One band has nothing to blend towards: it shows the start colour.
        int32_t k = bands - 1;
        int r = k ? (r0 + MulDiv(i, dr, k)) & 0xFF : r0;
        int g = k ? (g0 + MulDiv(i, dg, k)) & 0xFF : g0;
        int b = k ? (b0 + MulDiv(i, db, k)) & 0xFF : b0;
        QRect band = topToBottom ? QRect(rect.Left, rect.Top + from, int(w), to - from)
                                 : QRect(rect.Left + from, rect.Top, to - from, int(h));
        dc.fillRect(band, QColor(r, g, b));
    }
}
