#pragma once
// Reduction of a true-colour picture to at most 256 colours: the means of the most
// populated cells of a 16 x 16 x 16 colour grid form the palette, and every pixel maps
// to the palette entry nearest to the corner of its 8 x 8 x 8 cube. No dithering.

#include <cstdint>
#include <memory>

// One cell of the popularity count. Color is the cell's key (its colour truncated to a
// multiple of 16) while counting and the mean colour of its pixels afterwards. The sums
// are 64 bits wide: one cell of a large picture can hold far more than 2^32 / 255 pixels.
struct PxStat {
    uint32_t Color = 0;
    uint32_t Count = 0;
    uint64_t SumR = 0;
    uint64_t SumG = 0;
    uint64_t SumB = 0;

    uint32_t SortKey() const { return Color; }
};

struct QuantizedPicture {
    uint8_t Palette[768] = {};            // the first Count entries are used
    int Count = 0;                        // 1 to 256
    std::unique_ptr<uint8_t[]> Indices;   // width x height, top row first, no fill bytes
};

// `pixels` holds `height` rows from the top, each width x 3 bytes of blue, green, red and
// `pad` fill bytes. The buffer is left in red, green, blue order. Throws std::bad_alloc
// when the index buffer cannot be had.
void Quantize(uint8_t* pixels, int width, int height, int pad, QuantizedPicture& out);
