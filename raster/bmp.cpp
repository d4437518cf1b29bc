// Reader of BMP files: OS/2 and Windows headers, 1 to 32 bits per pixel, RLE4 and RLE8,
// bit-field masks, rows bottom-up or top-down. Every size and offset in the headers is
// checked against the file before it is used.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "codec/gif_io.h"
#include "raster/readers.h"

namespace {

// Turns a BMP stream into a RasterPicture whose rows run top to bottom, holding one index byte per
// pixel up to 8 bits and blue, green, red bytes above that. ReadBmp drives the work: ParseHeader
// fills a Header, CheckLayout settles its depth and compression, ReadPalette loads the colours,
// and then either DecodeRle or the row loop writes the pixels. That order matters, because the
// later steps shift, divide and index by header values the earlier ones have limited. The helpers
// throw Damaged on bad data and ReadBmp turns it into error text, while an oversized picture comes
// back as a plain false with the error filled by CheckPictureSize.
enum : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5, BiAlphaBitfields = 6 };

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never lands in
// the sign bit of an int.
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// `why` completes the sentence ReadBmp builds around it, so it starts in lower case and has no
// full stop.
struct Damaged {
    const char* why;
};

// The bytes of the file from some offset on, read only as far as needed.
class FileBytes {
public:
    // If the stream cannot seek or tell, the size stays 0, every Read then returns 0, and
    // ParseHeader reports a file that is too short.
    explicit FileBytes(std::FILE* f) : f_(f)
    {
        if (std::fseek(f_, 0, SEEK_END) == 0) {
            long end = std::ftell(f_);
            size_ = end > 0 ? uint64_t(end) : 0;
        }
    }
    uint64_t size() const { return size_; }
    // Reads n bytes at offset into dst; returns how many could be read.
    size_t Read(uint64_t offset, uint8_t* dst, size_t n)
    {
        if (offset >= size_) return 0;
        // Seeking on each call makes reads independent of one another, which lets bottom-up rows
        // be fetched in any order.
        if (std::fseek(f_, long(offset), SEEK_SET) != 0) return 0;
        return std::fread(dst, 1, n, f_);
    }

private:
    // Borrowed: the caller opens and closes it.
    std::FILE* f_;
    uint64_t size_ = 0;
};

// One colour channel of a bit-field pixel, scaled to 8 bits by repeating its bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!m) return;
        shift = std::countr_zero(m);
        // Counts from the lowest to the highest set bit, so a mask with gaps is treated as one
        // wide field. 0x03E0 gives shift 5 and bits 5.
        bits = std::bit_width(m >> shift);
    }
    uint8_t Get(uint32_t pixel) const
    {
        if (!bits) return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        uint32_t out = 0;
        // Copies of v are laid from the top bit down until 8 bits are filled, and the last one is
        // cut by a right shift. With 5 bits, v = 16 gives 16 << 3 | 16 >> 2 = 132, and v = 31
        // gives 248 | 7 = 255, so full intensity stays full.
        for (int filled = 0; filled < 8; filled += bits) {
            int s = 8 - filled - bits;
            out |= s >= 0 ? v << s : v >> -s;
        }
        return uint8_t(out);
    }
};

struct Header {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BiRgb;
    // 0 stands for the full 2^bits entries.
    uint32_t colorsUsed = 0;
    // In the order red, green, blue.
    uint32_t masks[3] = {};
    // Decides for 32-bit pixels whether the masks or the plain byte order is used; CheckLayout
    // also sets it for uncompressed 16-bit pixels.
    bool hasMasks = false;
    bool core = false;          // OS/2 1.x: 3-byte palette entries
    uint64_t paletteOffset = 0;
    uint64_t pixelOffset = 0;
    uint32_t imageSize = 0;
};

// A size beyond the limits is reported through sizeOk instead of Damaged, because its message is a
// numbered text that shows the dimensions. The Header returned then has no offsets set, so the
// caller must stop there.
Header ParseHeader(FileBytes& file, ReadError& error, bool& sizeOk)
{
    uint8_t head[14 + 124 + 16] = {};
    size_t got = file.Read(0, head, sizeof head);
    // 14 bytes of file header plus 12 of the smallest info header; this also covers the size field
    // read next.
    if (got < 14 + 12 || head[0] != 'B' || head[1] != 'M') throw Damaged{"the file is too short for a BMP header"};
    Header h;
    const uint32_t infoSize = LE32(head + 14);
    const uint8_t* info = head + 14;
    if (infoSize == 12) {
        h.core = true;
        h.width = LE16(info + 4);
        h.height = LE16(info + 6);
        h.bits = LE16(info + 10);
    } else if (infoSize >= 16 && infoSize <= 124 + 1024) {
        // All fields used below lie within the first 124 bytes, so a longer header needs only that
        // much present.
        if (got < 14 + std::min<size_t>(infoSize, 124)) throw Damaged{"the bitmap header is cut off"};
        const int32_t w = int32_t(LE32(info + 4));
        const int32_t hh = int32_t(LE32(info + 8));
        h.bits = LE16(info + 14);
        if (infoSize >= 20) h.compression = LE32(info + 16);
        if (infoSize >= 24) h.imageSize = LE32(info + 20);
        if (infoSize >= 36) h.colorsUsed = LE32(info + 32);
        // INT32_MIN is refused because negating it for a top-down picture would overflow.
        if (w <= 0 || hh == 0 || hh == INT32_MIN) throw Damaged{"the picture has no pixels"};
        h.width = w;
        h.topDown = hh < 0;
        h.height = hh < 0 ? -hh : hh;
        // OS/2 2.x headers (16 to 64 bytes other than 40) use 3 for Huffman and 4 for RLE24.
        const bool os2 = infoSize <= 64 && infoSize != 40 && infoSize != 52 && infoSize != 56;
        if (os2 && (h.compression == 3 || h.compression == 4)) throw Damaged{"OS/2 Huffman and RLE24 compression are not supported"};
        if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
            h.hasMasks = true;
            if (infoSize >= 52) {
                for (int i = 0; i < 3; ++i) h.masks[i] = LE32(info + 40 + 4 * i);
            } else {
                // The masks follow a 40-byte header.
                uint8_t m[12];
                if (file.Read(14 + uint64_t(infoSize), m, 12) != 12) throw Damaged{"the colour masks are cut off"};
                for (int i = 0; i < 3; ++i) h.masks[i] = LE32(m + 4 * i);
            }
        }
    } else {
        throw Damaged{"the bitmap header has an unknown size"};
    }
    if (h.width <= 0 || h.height <= 0) throw Damaged{"the picture has no pixels"};
    sizeOk = CheckPictureSize(h.width, h.height, error);
    if (!sizeOk) return h;

    uint64_t afterHeader = 14 + uint64_t(infoSize);
    // The masks stored behind a short header push the palette back: three of 4 bytes, or four with
    // alpha, though the fourth is only skipped.
    if (h.hasMasks && infoSize < 52) afterHeader += h.compression == BiAlphaBitfields ? 16 : 12;
    h.paletteOffset = afterHeader;
    h.pixelOffset = LE32(head + 10);
    if (h.pixelOffset < afterHeader) {
        // A zero or bogus offset: the pixels follow the palette the header announces.
        const uint64_t entries = h.bits <= 8 ? std::min<uint64_t>(h.colorsUsed ? h.colorsUsed : 1u << h.bits, 1u << h.bits) : 0;
        // For a 40-byte header at 8 bits with colorsUsed 0, this gives 54 + 256 * 4 = 1078; at 24
        // bits there are no entries and it stays 54.
        h.pixelOffset = afterHeader + entries * (h.core ? 3 : 4);
    }
    return h;
}

// Must run before ReadPalette and the row loop, which shift and divide by h.bits and have no case
// for other depths.
void CheckLayout(Header& h)
{
    switch (h.bits) {
    case 1: case 2: case 4: case 8:
        if (h.compression == BiRle8 && h.bits != 8) throw Damaged{"RLE8 compression needs 8 bits per pixel"};
        if (h.compression == BiRle4 && h.bits != 4) throw Damaged{"RLE4 compression needs 4 bits per pixel"};
        if (h.compression != BiRgb && h.compression != BiRle8 && h.compression != BiRle4)
            throw Damaged{"this compression is not supported for palette pictures"};
        break;
    case 16: case 24: case 32:
        if (h.compression == BiRgb) {
            h.hasMasks = h.bits == 16;
            // Uncompressed 16-bit pixels hold 5 bits per channel, so fixed masks send them down
            // the same path as bit-field pixels.
            if (h.bits == 16) { h.masks[0] = 0x7C00; h.masks[1] = 0x03E0; h.masks[2] = 0x001F; }
        } else if ((h.compression == BiBitfields || h.compression == BiAlphaBitfields) && h.bits != 24) {
            // masks already read
        } else {
            throw Damaged{"this compression is not supported"};
        }
        break;
    default:
        throw Damaged{"this number of bits per pixel is not supported"};
    }
    if (h.bits <= 8 && (h.compression == BiRle8 || h.compression == BiRle4) && h.topDown)
        h.topDown = false;  // compressed pictures are always stored bottom-up; a negative height is just its size
}

void ReadPalette(FileBytes& file, const Header& h, RasterPicture& pic)
{
    const uint32_t entry = h.core ? 3 : 4;
    uint32_t count = h.colorsUsed ? h.colorsUsed : (1u << h.bits);
    count = std::min<uint32_t>({count, 1u << h.bits, 256});
    // Some writers announce more entries than they store before the pixels.
    if (h.pixelOffset > h.paletteOffset)
        count = uint32_t(std::min<uint64_t>(count, (h.pixelOffset - h.paletteOffset) / entry));
    else
        count = 0;
    uint8_t raw[256 * 4];
    const size_t got = file.Read(h.paletteOffset, raw, count * entry) / entry;
    if (got < count) throw Damaged{"the palette is cut off"};
    for (uint32_t i = 0; i < count; ++i) {
        // The file stores blue first, while Palette holds red, green, blue.
        pic.Palette[3 * i] = raw[entry * i + 2];
        pic.Palette[3 * i + 1] = raw[entry * i + 1];
        pic.Palette[3 * i + 2] = raw[entry * i];
    }
    pic.PaletteCount = int(count);
}

// Run-length data: 8 or 4 bits a pixel. Pixels the data skips stay index 0.
void DecodeRle(const uint8_t* data, size_t size, const Header& h, RasterPicture& pic)
{
    const bool four = h.compression == BiRle4;
    const size_t w = size_t(h.width), rows = size_t(h.height);
    size_t x = 0, y = 0;  // y counts rows from the bottom
    size_t i = 0;
    auto put = [&](uint8_t v) {
        // Skips and literal runs can carry x or y past the picture; such pixels are dropped but x
        // still advances, and nothing wraps to the next row.
        if (x < w && y < rows) pic.Pixels[(rows - 1 - y) * w + x] = v;
        ++x;
    };
    while (y < rows) {
        if (i + 2 > size) throw Damaged{"the compressed pixels are cut off"};
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count) {
            // In RLE4 the two nibbles alternate, high one first: count 5 with value 0x12 gives 1,
            // 2, 1, 2, 1.
            for (unsigned k = 0; k < count && x < w; ++k) put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: x = 0; ++y; break;         // end of line
        case 1: return;                     // end of picture
        case 2:                             // move right and up
            if (i + 2 > size) throw Damaged{"the compressed pixels are cut off"};
            x += data[i];
            y += data[i + 1];
            i += 2;
            break;
        default: {                          // `value` pixels stored as they are, padded to 16 bits
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (i + bytes > size) throw Damaged{"the compressed pixels are cut off"};
            for (unsigned k = 0; k < value; ++k) {
                const uint8_t b = data[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? b & 15 : b >> 4) : b);
            }
            // Five RLE4 pixels take 3 bytes and advance i by 4. If the pad byte is absent at the
            // end, i passes size and the check at the top of the loop catches it.
            i += (bytes + 1) & ~size_t(1);
            break;
        }
        }
    }
}

}  // namespace

// Expects positive sides, which ParseHeader has ensured. The dimensions are stored even on
// success, since the error texts are formatted with them.
bool CheckPictureSize(long long width, long long height, ReadError& error)
{
    error.Width = width;
    error.Height = height;
    if (width > 65535 || height > 65535) {
        error.TextId = kTextTooLargeForGif;
        return false;
    }
    // Widened to 64 bits so the product cannot overflow before it is compared.
    if (uint64_t(width) * uint64_t(height) > kMaxFramePixels) {
        error.TextId = kTextTooManyPixels;
        return false;
    }
    return true;
}

bool ReadBmp(std::FILE* f, RasterPicture& pic, ReadError& error)
{
    try {
        FileBytes file(f);
        bool sizeOk = true;
        Header h = ParseHeader(file, error, sizeOk);
        if (!sizeOk) return false;
        CheckLayout(h);

        pic = RasterPicture();
        pic.Width = h.width;
        pic.Height = h.height;
        pic.SourceBits = h.bits;
        pic.Indexed = h.bits <= 8;
        if (pic.Indexed) ReadPalette(file, h, pic);

        const size_t w = size_t(h.width), rows = size_t(h.height);
        // Rows are filled up to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
        const size_t inStride = (w * size_t(h.bits) + 31) / 32 * 4;
        const size_t lastRow = (w * size_t(h.bits) + 7) / 8;  // bytes of a row without its fill
        const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
        // Refuse a short file before taking the memory its header asks for.
        if (!rle && (file.size() < h.pixelOffset || file.size() - h.pixelOffset < uint64_t(rows - 1) * inStride + lastRow))
            throw Damaged{"the pixels are cut off"};
        const size_t outStride = pic.Stride();
        pic.Pixels.reset(new uint8_t[outStride * rows]);

        if (rle) {
            std::memset(pic.Pixels.get(), 0, outStride * rows);
            // A valid stream needs at most about 2 bytes a pixel; more is never read.
            const uint64_t bound = uint64_t(w) * rows * 2 + rows * 4 + 1024;
            const uint64_t avail = file.size() > h.pixelOffset ? file.size() - h.pixelOffset : 0;
            std::vector<uint8_t> data(size_t(std::min(bound, avail)));
            // Shrinks the buffer to what was really read, because DecodeRle checks its bounds
            // against this size.
            data.resize(file.Read(h.pixelOffset, data.data(), data.size()));
            DecodeRle(data.data(), data.size(), h, pic);
            return true;
        }

        std::vector<uint8_t> row(inStride);
        const Channel ch[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
        for (size_t r = 0; r < rows; ++r) {
            // Output row 0 is the top one, which a bottom-up file stores last.
            const size_t fileRow = h.topDown ? r : rows - 1 - r;
            const size_t got = file.Read(h.pixelOffset + uint64_t(fileRow) * inStride, row.data(), inStride);
            // The final row's fill bytes may be missing; pixels may not.
            if (got < lastRow) throw Damaged{"the pixels are cut off"};
            if (got < inStride) std::memset(row.data() + got, 0, inStride - got);
            uint8_t* out = pic.Pixels.get() + r * outStride;
            switch (h.bits) {
            case 1: case 2: case 4: {
                const unsigned bits = unsigned(h.bits), perByte = 8 / bits, mask = (1u << bits) - 1;
                for (size_t x = 0; x < w; ++x) {
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0.
                    const unsigned shift = 8 - bits * (1 + unsigned(x % perByte));
                    out[x] = uint8_t((row[x / perByte] >> shift) & mask);
                }
                break;
            }
            case 8: std::memcpy(out, row.data(), w); break;
            case 24: std::memcpy(out, row.data(), w * 3); break;
            case 16: case 32:
                for (size_t x = 0; x < w; ++x) {
                    uint32_t px = h.bits == 16 ? LE16(&row[2 * x]) : LE32(&row[4 * x]);
                    if (h.bits == 32 && !h.hasMasks) {
                        out[3 * x] = uint8_t(px);
                        out[3 * x + 1] = uint8_t(px >> 8);
                        out[3 * x + 2] = uint8_t(px >> 16);
                    } else {
                        // Output is blue, green, red, so the masks are applied in reverse order.
                        out[3 * x] = ch[2].Get(px);
                        out[3 * x + 1] = ch[1].Get(px);
                        out[3 * x + 2] = ch[0].Get(px);
                    }
                }
                break;
            }
            // Clears the fill bytes after the pixels, which new[] left uninitialised.
            if (!pic.Indexed) std::memset(out + 3 * w, 0, outStride - 3 * w);
        }
        return true;
    } catch (const Damaged& d) {
        // TextId 0 tells the caller to show Text instead of a numbered message.
        error.TextId = 0;
        error.Text = std::string("The BMP picture cannot be read: ") + d.why + ".";
    } catch (const std::bad_alloc&) {
        error.TextId = 0;
        error.Text = "There is not enough memory to read the BMP picture.";
    }
    // Reached only after an exception; rows decoded so far are released so no partial picture is
    // handed back.
    pic.Pixels.reset();
    return false;
}
