#include "optimiser/stream_recoder.h"

#include <algorithm>
#include <cstring>

#include "codec/gif_model.h"
#include "codec/lzw_memory.h"
#include "codec/lzw_tuned.h"

namespace {

// Files of more pixels than this are recoded the quick way: the tuned coder's cheapest
// level gained next to nothing on them for three times the time.
constexpr uint64_t kTunedPixels = uint64_t(4) << 20;

// Where the data sub-blocks starting at `at` end (past the zero-size one), or 0.
size_t SubBlocksEnd(const std::vector<uint8_t>& f, size_t at)
{
    while (at < f.size()) {
        const size_t n = f[at++];
        if (n == 0) return at;
        at += n;
    }
    return 0;
}

}  // namespace

bool RecodeGifStreams(std::vector<uint8_t>& f, uint64_t maxPixels)
{
    if (f.size() < 13 || std::memcmp(f.data(), "GIF8", 4) != 0) return false;
    size_t at = 13;
    if (f[HdrPacked] & 0x80) at += size_t(3) << ((f[HdrPacked] & 7) + 1);
    // First the walk, so that nothing is done to a file that does not end well.
    struct Image { size_t codeSizeAt, dataEnd, pixels; };
    std::vector<Image> images;
    uint64_t pixels = 0;
    for (;;) {
        if (at >= f.size()) return false;
        const uint8_t b = f[at++];
        if (b == 0x3B) break;
        if (b == 0x21) {
            if (++at > f.size() || !(at = SubBlocksEnd(f, at))) return false;
        } else if (b == 0x2C) {
            if (at + 9 > f.size()) return false;
            const size_t n = size_t(GetLE16(&f[at + 4])) * GetLE16(&f[at + 6]);
            const uint8_t packed = f[at + 8];
            at += 9;
            if (packed & 0x80) at += size_t(3) << ((packed & 7) + 1);
            const size_t codeSizeAt = at;
            if (++at > f.size() || !(at = SubBlocksEnd(f, at))) return false;
            images.push_back({codeSizeAt, at, n});
            pixels += n;
        } else {
            return false;
        }
    }
    if (pixels > maxPixels) return false;

    std::vector<uint8_t> out(f.begin(), f.begin() + long(images.empty() ? f.size() : images[0].codeSizeAt + 1));
    for (size_t k = 0; k < images.size(); ++k) {
        const Image& im = images[k];
        const size_t dataAt = im.codeSizeAt + 1;
        const int codeSize = f[im.codeSizeAt];
        bool replaced = false;
        if (im.pixels > (pixels <= kTunedPixels ? 0 : 3000) && codeSize >= 2 && codeSize <= 8) {
            // The data as one run, without the sub-block sizes, for the decoder to read.
            std::vector<uint8_t> px;
            MemoryLzw dec(f.data() + dataAt, im.dataEnd - dataAt, &px, im.pixels);
            if (dec.DecodeImage(int(std::min<size_t>(im.pixels, 65535)), codeSize) && px.size() == im.pixels) {
                // The coder that chooses its parse and its clear points (the full dictionary
                // going on to the end is one of its choices); on files too large for its
                // time, the usual coder that keeps the full dictionary, which is what gains
                // on most of them.
                std::vector<uint8_t> best;
                if (pixels <= kTunedPixels) {
                    TunedLzw(px.data(), px.size(), codeSize, &best, TunedLzwOptions::ForPixels(im.pixels, pixels));
                } else {
                    MemoryLzw enc(px.data(), px.size(), &best);
                    if (!enc.Encode(codeSize, kClearNever)) best.clear();
                }
                // Read back, so that the file is known to hold the very same pixels.
                if (!best.empty() && best.size() < im.dataEnd - dataAt) {
                    std::vector<uint8_t> back;
                    MemoryLzw check(best.data(), best.size(), &back, im.pixels);
                    if (!check.DecodeImage(int(std::min<size_t>(im.pixels, 65535)), codeSize) || back != px)
                        best.clear();
                }
                if (!best.empty() && best.size() < im.dataEnd - dataAt) {
                    out.insert(out.end(), best.begin(), best.end());
                    replaced = true;
                }
            }
        }
        if (!replaced) out.insert(out.end(), f.begin() + long(dataAt), f.begin() + long(im.dataEnd));
        // What lies between this image's data and the next image's code size byte.
        const size_t to = k + 1 < images.size() ? images[k + 1].codeSizeAt + 1 : f.size();
        out.insert(out.end(), f.begin() + long(im.dataEnd), f.begin() + long(to));
    }
    f.swap(out);
    return true;
}
