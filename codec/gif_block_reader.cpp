#include "codec/gif_block_reader.h"

#include <algorithm>
#include <cstring>

#include "codec/lzw.h"

GifBlockReader::HeaderResult GifBlockReader::ReadHeader()
{
    std::memset(header_, 0, sizeof header_);
    std::memset(global_, 0, sizeof global_);
    std::memset(loop_, 0, sizeof loop_);
    hasLoop_ = false;
    cut_ = in_.Read(header_, sizeof header_) < sizeof header_;
    if (std::memcmp(header_, "GIF", 3) != 0) return NotGif;
    if (std::memcmp(header_ + 3, "87a", 3) != 0 && std::memcmp(header_ + 3, "89a", 3) != 0) return BadVersion;
    if (header_[10] & 0x80 && in_.Read(global_, ColourTableBytes(header_[10])) < ColourTableBytes(header_[10])) cut_ = true;
    return HeaderOk;
}

void GifBlockReader::SkipSubBlocks()
{
    for (;;) {
        const int n = in_.Byte();
        if (n < 0) cut_ = true;
        if (n <= 0) return;
        const uint64_t at = in_.Position();
        in_.Skip(size_t(n));
        if (in_.Position() - at < uint64_t(n)) cut_ = true;
    }
}

void GifBlockReader::Extension(uint8_t control[4], bool& hasControl)
{
    const int label = in_.Byte();
    if (label < 0) {
        cut_ = true;
        return;
    }
    uint8_t buf[256];
    for (;;) {
        const int n = in_.Byte();
        if (n < 0) cut_ = true;
        if (n <= 0) return;
        const size_t got = in_.Read(buf, size_t(n));
        if (got < size_t(n)) {
            std::memset(buf + got, 0, size_t(n) - got);
            cut_ = true;
        }
        if (label == 0xF9) {
            std::memset(control, 0, 4);
            std::memcpy(control, buf, size_t(std::min(n, 4)));
            hasControl = true;
        } else if (label == 0xFF && n == 11 && !std::memcmp(buf, "NETSCAPE2.0", 11)) {
            const int m = in_.Byte();
            if (m < 0) cut_ = true;
            if (m <= 0) return;  // the extension ends right after its name
            const size_t got2 = in_.Read(buf, size_t(m));
            if (got2 < size_t(m)) {
                std::memset(buf + got2, 0, size_t(m) - got2);
                cut_ = true;
            }
            if (m == 3) {
                std::memcpy(loop_, buf, 3);
                hasLoop_ = true;
                LoopBlock(loop_);
            }
        }
    }
}

bool GifBlockReader::NextImage(GifImageBlock& image)
{
    // A control extension belongs to the image right after it; one that no image follows
    // before the next control extension is replaced by it.
    std::memset(image.Control, 0, sizeof image.Control);
    image.HasControl = false;
    for (;;) {
        const int b = in_.Byte();
        // A stream that ends without its trailer may have been cut at a block boundary:
        // what followed cannot be known, so it counts as cut short.
        if (b < 0) cut_ = true;
        if (b < 0 || b == 0x3B) return false;
        if (b == 0x21) {
            Extension(image.Control, image.HasControl);
        } else if (b == 0x2C) {
            image.Descriptor[0] = 0x2C;
            const size_t got = in_.Read(image.Descriptor + 1, 9);
            if (got < 9) {  // a descriptor cut short has no image behind it
                cut_ = true;
                return false;
            }
            std::memset(image.Palette, 0, sizeof image.Palette);
            if (image.LocalTable() &&
                in_.Read(image.Palette, ColourTableBytes(image.Descriptor[9])) < ColourTableBytes(image.Descriptor[9]))
                cut_ = true;
            image.CodeSize = in_.Byte();
            if (image.CodeSize < 0) cut_ = true;
            return true;
        }
        // Any other byte between blocks is passed over.
        BlockRead();
    }
}

bool GifBlockReader::DecodeImage(GIFLZW& decoder, const GifImageBlock& image)
{
    if (image.CodeSize < 0) return false;
    // The stream's own code size: any other width would decode garbage. Outside 2..11
    // nothing is decoded and reading goes on after the data.
    const bool ok = decoder.DecodeImage(image.Width(), image.CodeSize);
    if (!decoder.ReachedTerminator()) SkipSubBlocks();
    return ok;
}

void GifBlockReader::SkipImage() { SkipSubBlocks(); }
