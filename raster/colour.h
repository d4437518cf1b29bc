#pragma once
// Colour functions shared by the picture import, the global palette of the optimiser
// and the palette editor. A colour value holds red in its lowest byte, then green,
// then blue: red | green << 8 | blue << 16. A palette is a run of red, green, blue bytes.

#include <cstdint>

constexpr uint32_t MakeColor(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t ColorR(uint32_t rgb) { return rgb & 0xFF; }
constexpr uint32_t ColorG(uint32_t rgb) { return (rgb >> 8) & 0xFF; }
constexpr uint32_t ColorB(uint32_t rgb) { return (rgb >> 16) & 0xFF; }

// Each component c becomes step * (c / step). step is at least 1.
uint32_t TruncateColor(uint32_t rgb, uint32_t step);

// Euclidean distance of two colours, truncated toward zero (0 to 441).
int ColorDistance(uint32_t rgb, uint32_t other);

// Index of the entry among the first n of `palette` (3 bytes an entry) with the smallest
// ColorDistance to rgb; on a tie the lowest index wins. n is at least 1. To search the
// entries from `first` on, pass palette + 3 * first and add `first` to the result.
int NearestColor(uint32_t rgb, const uint8_t* palette, int n);
