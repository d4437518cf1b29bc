#pragma once
// The dotted focus frame: every other pixel of the outline inverted, so drawing it twice
// removes it again.

class QPainter;

// Frame of the rectangle (left, top, right, bottom), right and bottom just outside it.
void DrawFocusRectXor(QPainter& p, int left, int top, int right, int bottom);
