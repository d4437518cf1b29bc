/*
 * Turns header, extension and image records into GIF bytes and hands them to one PendingFile,
 * which stands for either a file or memory and carries the error state. The caller sets the block
 * order: Header first, Control directly before the Image it applies to, and Finish last, since it
 * adds the trailer and commits.
 */
#include "codec/gif_stream_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "codec/gif_io.h"
#include "codec/gif_model.h"
#include "codec/pending_file.h"

GifStreamWriter::GifStreamWriter(const std::string& path, bool scratch) : out_(new PendingFile(path, 0666, scratch)) {}

GifStreamWriter::GifStreamWriter(const std::string& path, std::vector<uint8_t>* memory)
    : out_(new PendingFile(path, memory)) {}

GifStreamWriter::~GifStreamWriter() { delete out_; }

int GifStreamWriter::Error() const { return out_->Error(); }

void GifStreamWriter::Fail(int error) { out_->Fail(error); }

void GifStreamWriter::Header(const uint8_t header[13], const uint8_t* globalPalette)
{
    out_->Put(header, 13);
    // The packed byte alone decides how much is read from the palette: 0x91 has the flag set and
    // size field 1, so 3 << 2 = 12 bytes. Without the flag the pointer is not touched.
    if (header[HdrPacked] & 0x80) out_->Put(globalPalette, ColourTableBytes(header[HdrPacked]));
}

void GifStreamWriter::Loop(const uint8_t data[3])
{
    static const uint8_t kLoopHead[14] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const uint8_t three = 3, zero = 0;
    out_->Put(kLoopHead, sizeof kLoopHead);
    out_->Put(&three, 1);
    out_->Put(data, 3);
    out_->Put(&zero, 1);
}

void GifStreamWriter::Control(const uint8_t control[4])
{
    static const uint8_t kHead[3] = {0x21, 0xF9, 0x04};
    const uint8_t zero = 0;
    out_->Put(kHead, 3);
    out_->Put(control, 4);
    out_->Put(&zero, 1);
}

bool GifStreamWriter::Image(const uint8_t descriptor[10], const uint8_t* palette, int codeSize, const uint8_t* pixels,
                            size_t stride)
{
    out_->Put(descriptor, 10);
    const uint8_t packed = descriptor[DescPacked];
    if (packed & 0x80) out_->Put(palette, ColourTableBytes(packed));
    const uint8_t code = uint8_t(codeSize);
    // Checked because the image data that follows is written straight to File(), not through Put.
    if (!out_->Put(&code, 1)) return false;
    const int width = GetLE16(descriptor + DescWidth), height = GetLE16(descriptor + DescHeight);
    if (!WriteFrameData(codeSize, out_->File(), (packed & 0x40) != 0, height, width, pixels, stride)) {
        // Taken at once, before a later call can change errno.
        const int why = errno;
        // A stream error without a reason becomes EIO. With no stream error, ENOMEM means memory
        // ran out, and otherwise a pixel value was too big for the code size.
        if (ferror(out_->File()))
            out_->Fail(why ? why : EIO);
        else
            out_->Fail(why == ENOMEM ? ENOMEM : kBadPixels);
        return false;
    }
    return true;
}

bool GifStreamWriter::Image(const uint8_t descriptor[10], const uint8_t* palette, int codeSize,
                            const std::vector<uint8_t>& data)
{
    out_->Put(descriptor, 10);
    const uint8_t packed = descriptor[DescPacked];
    if (packed & 0x80) out_->Put(palette, ColourTableBytes(packed));
    const uint8_t code = uint8_t(codeSize);
    if (!out_->Put(&code, 1)) return false;
    // Straight to the file, as the coder writes it.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out_->File()) != data.size()) {
        const int why = errno;
        out_->Fail(why ? why : EIO);
        return false;
    }
    return true;
}

uint32_t GifStreamWriter::Finish()
{
    const uint8_t trailer = 0x3B;
    out_->Put(&trailer, 1);
    // Capped, since a plain cast would turn a size of exactly 4 GiB into 0.
    return uint32_t(std::min<uint64_t>(out_->Commit(), UINT32_MAX));
}
