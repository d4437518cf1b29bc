/*
 * Walks a GIF's blocks by offset alone, hopping over sub-blocks by their length bytes and noting
 * where each image's data lies. Images listed before a failed walk stay in the vector.
 */
#include "codec/gif_image_spans.h"

#include <cstring>

#include "codec/gif_model.h"

namespace {

// Where the sub-blocks starting at `at` end (past the zero-size one), or 0.
size_t SubBlocksEnd(const uint8_t* f, size_t n, size_t at)
{
    while (at < n) {
        const size_t len = f[at++];
        if (len == 0) return at;
        // May land past n; the loop then ends and gives 0, which no true end equals, as that is at
        // least 1.
        at += len;
    }
    return 0;
}

}  // namespace

bool ListGifImages(const uint8_t* f, size_t n, std::vector<GifImageSpan>& images)
{
    images.clear();
    if (n < 13 || std::memcmp(f, "GIF8", 4) != 0) return false;
    size_t at = 13;
    if (f[HdrPacked] & 0x80) at += size_t(3) << ((f[HdrPacked] & 7) + 1);
    for (;;) {
        if (at >= n) return false;
        const uint8_t b = f[at++];
        if (b == 0x3B) return true;
        if (b == 0x21) {
            if (++at > n || !(at = SubBlocksEnd(f, n, at))) return false;
        } else if (b == 0x2C) {
            if (at + 9 > n) return false;
            GifImageSpan im;
            im.width = GetLE16(f + at + 4);
            im.height = GetLE16(f + at + 6);
            const uint8_t packed = f[at + 8];
            at += 9;
            if (packed & 0x80) at += size_t(3) << ((packed & 7) + 1);
            im.codeSizeAt = at;
            // A local table may already have carried at past n, so the bound is tested before the
            // sub-blocks are read.
            if (++at > n || !(at = SubBlocksEnd(f, n, at))) return false;
            im.dataEnd = at;
            images.push_back(im);
        } else {
            return false;
        }
    }
}
