#pragma once
// Where the images of a whole GIF held in memory keep their data, found by walking its
// blocks without decoding anything: for the tools that work on image data as it is stored
// (recoding it, measuring coders on it).

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifImageSpan {
    size_t width = 0, height = 0;
    size_t codeSizeAt = 0;  // the LZW code-size byte; the sub-blocks follow it
    size_t dataEnd = 0;     // just past the zero-size sub-block that ends the data
};

// Lists the images of f[0..n) up to the trailer or the first block that is cut short or
// unknown. True when the walk reached the trailer.
bool ListGifImages(const uint8_t* f, size_t n, std::vector<GifImageSpan>& images);
