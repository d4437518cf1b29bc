// The LZW decoder alone, fed raw sub-block data from memory: the first byte is the
// minimum code size, the next two the row width, the rest the image data. Whatever it
// decodes is encoded again, by the usual coder and by the tuned one, and decoded back; each
// must agree, and the tuned stream must be no longer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/lzw.h"
#include "codec/lzw_tuned.h"

namespace {

// Reads its input from memory and gathers what it puts out.
class MemoryCoder : public GIFLZW {
public:
    const uint8_t* in = nullptr;
    size_t left = 0;
    std::vector<uint8_t> out;

    int ReadBytes(uint8_t* buffer, int n) override
    {
        const int k = int(std::min<size_t>(size_t(n), left));
        std::memcpy(buffer, in, size_t(k));
        in += k;
        left -= size_t(k);
        return k;
    }
    void PutRow(const uint8_t* bytes, int n) override { out.insert(out.end(), bytes, bytes + n); }
};

class MemoryDecoder : public MemoryCoder {
public:
    size_t limit = 0;   // rows * width the consumer takes

    bool RowsWanted() const override { return out.size() < limit; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int codeSize = data[0] & 15;
    const int width = 1 + (data[1] | (data[2] << 8)) % 4096;
    MemoryDecoder dec;
    dec.in = data + 3;
    dec.left = size - 3;
    dec.limit = size_t(width) * 4096;
    const bool decoded = dec.DecodeImage(width, codeSize);
    if (codeSize < 2 || codeSize > 11) {
        if (decoded) std::abort();   // sizes outside 2..11 are refused
        return 0;
    }
    for (uint8_t v : dec.out)
        if (v >> codeSize) std::abort();   // no index wider than the code size
    if (dec.out.empty()) return 0;

    MemoryCoder enc;
    enc.in = dec.out.data();
    enc.left = dec.out.size();
    if (!enc.Encode(codeSize)) std::abort();
    MemoryDecoder back;
    back.in = enc.out.data();
    back.left = enc.out.size();
    back.limit = dec.out.size();
    if (!back.DecodeImage(int(dec.out.size()), codeSize) || back.out != dec.out) std::abort();

    std::vector<uint8_t> tuned;
    const size_t coded = TunedLzw(dec.out.data(), dec.out.size(), codeSize, &tuned, TunedLzwOptions::ForPixels(dec.out.size()));
    if (coded != tuned.size() || coded > enc.out.size()) std::abort();
    MemoryDecoder again;
    again.in = tuned.data();
    again.left = tuned.size();
    again.limit = dec.out.size();
    if (!again.DecodeImage(int(dec.out.size()), codeSize) || again.out != dec.out) std::abort();
    return 0;
}
