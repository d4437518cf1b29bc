#include "codec/gif_model.h"

#include <cstring>

BMPItem::BMPItem(const uint8_t descriptor[10], bool withOut)
{
    std::memcpy(SrcDescriptor, descriptor, sizeof SrcDescriptor);
    // Cleared, so a frame whose data is damaged or missing always gives the same pixels.
    const size_t n = PixelCount();
    SrcPixels = std::make_unique<uint8_t[]>(n);
    if (withOut) OutPixels = std::make_unique_for_overwrite<uint8_t[]>(n);
}
