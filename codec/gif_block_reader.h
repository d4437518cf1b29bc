#pragma once
// The one walk over the blocks of a GIF stream, shared by the codec's reader and the view's
// loader, so both see the same file: the header and global colour table; extensions (a
// graphic control extension applies to the next image only; the loop count is that of the
// last NETSCAPE2.0 block); images with their own table; their LZW data decoded with the
// code size the stream gives, the rest of a frame's data passed over after damage.

#include <cstddef>
#include <cstdint>

#include "codec/gif_byte_source.h"
#include "codec/gif_model.h"

class GIFLZW;

// One image as the stream gives it.
struct GifImageBlock {
    uint8_t Descriptor[10] = {0x2C};
    uint8_t Palette[768] = {};  // the image's own table when it has one; entries past it are 0
    uint8_t Control[4] = {};    // the control extension just before the image; zeros when none
    bool HasControl = false;
    int CodeSize = -1;          // the code size byte; -1 when the stream ends before it

    uint16_t Left() const { return GetLE16(Descriptor + DescLeft); }
    uint16_t Top() const { return GetLE16(Descriptor + DescTop); }
    uint16_t Width() const { return GetLE16(Descriptor + DescWidth); }
    uint16_t Height() const { return GetLE16(Descriptor + DescHeight); }
    bool LocalTable() const { return Descriptor[DescPacked] & 0x80; }
    bool Interlaced() const { return Descriptor[DescPacked] & 0x40; }
};

class GifBlockReader {
public:
    enum HeaderResult { HeaderOk, NotGif, BadVersion };

    explicit GifBlockReader(GifByteSource& in) : in_(in) {}
    virtual ~GifBlockReader() = default;
    GifBlockReader(const GifBlockReader&) = delete;
    GifBlockReader& operator=(const GifBlockReader&) = delete;

    // Reads the 13-byte header (bytes the stream lacks are 0) and the global table.
    HeaderResult ReadHeader();
    const uint8_t* Header() const { return header_; }
    const uint8_t* GlobalPalette() const { return global_; }  // 768 bytes, zeros past the table

    // Walks over extensions and stray bytes to the next image and reads its descriptor,
    // table and code size byte. False at the trailer, at the end of the stream, or when a
    // descriptor is cut short (no image behind it). BlockRead is told after each block.
    bool NextImage(GifImageBlock& image);
    // Decodes the image just found through decoder, whose ReadBytes must take from Source(),
    // and leaves the stream after the image's data whatever happened. The decoder's result:
    // false when the data was damaged, its code size impossible, or memory short.
    bool DecodeImage(GIFLZW& decoder, const GifImageBlock& image);
    // Passes over the image's data without decoding it.
    void SkipImage();

    GifByteSource& Source() { return in_; }
    // True once the stream ended before its trailer: inside a block (a header, table,
    // extension, descriptor or image data cut off) or between blocks, where it may have been
    // cut at a block boundary.
    bool CutShort() const { return cut_; }
    bool HasLoop() const { return hasLoop_; }
    const uint8_t* LoopData() const { return loop_; }  // sub-block id and 16-bit count
    int LoopCount() const { return loop_[1] | loop_[2] << 8; }

protected:
    // Told of every looping block as it is read.
    virtual void LoopBlock(const uint8_t /*data*/[3]) {}
    // Told after each block between images, with the position reached.
    virtual void BlockRead() {}

private:
    void Extension(uint8_t control[4], bool& hasControl);
    void SkipSubBlocks();

    GifByteSource& in_;
    uint8_t header_[13] = {};
    uint8_t global_[768] = {};
    uint8_t loop_[3] = {};
    bool hasLoop_ = false;
    bool cut_ = false;
};

// Steps row through the order in which a frame of `height` rows is stored: top to bottom,
// or interlaced in four passes (every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1; passes without a row in a low frame are skipped). Past the last row,
// row is height.
inline void NextStoredRow(int& row, int& pass, int height, bool interlaced)
{
    if (!interlaced) {
        ++row;
        return;
    }
    static constexpr int kStep[4] = {8, 8, 4, 2}, kFirst[4] = {0, 4, 2, 1};
    row += kStep[pass];
    while (row >= height) {
        if (pass >= 3) {
            row = height;
            return;
        }
        row = kFirst[++pass];
    }
}
