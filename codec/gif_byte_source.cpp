/*
 * Skips by reading into a scratch buffer and copies from memory within bounds; both stop quietly
 * where the data ends.
 */
#include "codec/gif_byte_source.h"

#include <algorithm>
#include <cstring>

void GifByteSource::Skip(size_t n)
{
    uint8_t scratch[256];
    while (n) {
        const size_t step = std::min(n, sizeof scratch);
        // A short read means the end, where further reads would never bring n to zero.
        if (Read(scratch, step) < step) return;
        n -= step;
    }
}

size_t MemoryByteSource::Read(uint8_t* buffer, size_t n)
{
    const size_t take = std::min(n, size_ - pos_);
    if (take) std::memcpy(buffer, data_ + pos_, take);  // no bytes may come with no pointer
    pos_ += take;
    return take;
}
