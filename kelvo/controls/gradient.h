#pragma once
// Banded colour gradients, shared by the background panel, the spin button and the file list.

#include <cstdint>

#include "kelvo/controls/colors.h"

class QPainter;

// Direction of a background's colour change.
enum class TDir : uint8_t {
    UpToDown = 0,    // Color at the top to ColorEnd at the bottom
    Solid = 1,       // plain Color
    LeftToRight = 2, // Color at the left to ColorEnd at the right
};

// Rectangle by its edges; Right and Bottom lie just outside it.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// a * b / c with a 64-bit product, rounded to nearest, halves away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Fills rect with bands colours from start to end: horizontal strips stacked top to bottom
// when topToBottom, else vertical strips left to right. mirror runs start->end->start over
// two halves. bands <= 0 draws nothing; a single band is the start colour.
void FillGradientRect(QPainter& dc, const TRect& rect, TColor start, TColor end, int32_t bands,
                      bool topToBottom, bool mirror);
