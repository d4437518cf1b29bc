#pragma once
// LZW coding of pixels of which some may take either of two values (a pixel that stays as
// it was on screen may be drawn in its colour or left transparent). The parse picks, pixel
// by pixel, the value that lets the current string go on in the dictionary, so the choice
// follows what the coder has already seen. The stream is plain GIF LZW: any decoder reads
// it to the values chosen.

#include <cstddef>
#include <cstdint>
#include <vector>

// Codes n pixels: pixel i is first[i], or second[i] where that differs. Appends the
// sub-blocks and the terminator to *out (when given) and the value chosen for every pixel to
// *chosen (when given); returns the coded size in bytes, 0 when a value does not fit the
// code size (2..8). When neither value continues a string, preferSecond says which one
// starts the next.
size_t ChoiceLzw(const uint8_t* first, const uint8_t* second, size_t n, int minCodeSize, bool preferSecond,
                 std::vector<uint8_t>* out, std::vector<uint8_t>* chosen);
