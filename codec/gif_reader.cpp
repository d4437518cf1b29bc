// Reading a GIF file into the frame model.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "codec/gif_block_reader.h"
#include "codec/gif_io.h"
#include "codec/lzw.h"
#include "codec/plain_file.h"

namespace {

// The open source file. Every read past its end gives nothing, and the block reader takes
// missing bytes as 0, so a file that ends early anywhere is read as far as it goes.
class FileSource : public GifByteSource {
public:
    explicit FileSource(FILE* f) : f_(f) { std::setvbuf(f_, nullptr, _IOFBF, 1 << 16); }
    ~FileSource() override { std::fclose(f_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    int Byte() override
    {
        const int b = getc_unlocked(f_);
        if (b >= 0) ++pos_;
        return b;
    }
    size_t Read(uint8_t* buf, size_t n) override
    {
        const size_t got = fread_unlocked(buf, 1, n, f_);
        pos_ += got;
        return got;
    }
    uint64_t Position() const override { return pos_; }

private:
    FILE* f_;
    uint64_t pos_ = 0;
};

// The block reader of one file, tracing its looping blocks and moving the busy cursor on.
class DocumentReader : public GifBlockReader {
public:
    DocumentReader(GifByteSource& in, CodecHost& host) : GifBlockReader(in), host_(host) {}
    HostBusy* busy = nullptr;

protected:
    void LoopBlock(const uint8_t data[3]) override
    {
        TraceLine(host_, "APPLICATION EXT: %d,loopCounter=%d", data[0], GetLE16(data + 1));
    }
    void BlockRead() override
    {
        if (busy) busy->Progress(uint32_t(std::min<uint64_t>(Source().Position(), UINT32_MAX)));
    }

private:
    CodecHost& host_;
};

// The decoder counting the pixels it placed, so a frame whose data stops early is known.
class CountingDecoder : public DECODE {
public:
    uint64_t pixels = 0;
    void PutRow(const uint8_t* bytes, int n) override
    {
        if (Row < FrameHeight) pixels += uint64_t(std::min(n, FrameWidth));
        DECODE::PutRow(bytes, n);
    }
};

// Bits per pixel of a frame: its local table's size when that says more than 2 colours,
// else the code size byte, else the global table's size.
int FrameBitsPerPixel(const uint8_t desc[10], int codeSizeByte, const uint8_t header[13])
{
    const uint8_t packed = desc[DescPacked];
    if ((packed & 0x80) && (packed & 7)) return (packed & 7) + 1;
    if (codeSizeByte) return codeSizeByte;
    return (header[HdrPacked] & 7) + 1;
}

}  // namespace

namespace {

// Everything below belongs to the file being read only; nothing is inherited from the one
// before.
void ForgetFile(GifDocument& doc)
{
    doc.FFrames.clear();
    std::memset(doc.FLoopData, 0, sizeof doc.FLoopData);
    doc.FHasLoop = false;
    std::memset(doc.FSrcHeader, 0, sizeof doc.FSrcHeader);
    std::memset(doc.FSrcGlobalPalette, 0, sizeof doc.FSrcGlobalPalette);
    doc.FMaxBitsPerPixel = 0;
    doc.FSourceSize = 0;
    doc.FReadFault = ReadFault::Whole;
}

bool ReadOpened(GifDocument& doc, CodecHost& host, GifByteSource& in, uint64_t length);

}  // namespace

bool ReadGifBytes(GifDocument& doc, CodecHost& host, const uint8_t* data, size_t size)
{
    if (!doc.FBatchRunning) host.ClearReport();
    ForgetFile(doc);
    MemoryByteSource in(data, size);
    return ReadOpened(doc, host, in, size);
}

bool ReadGif(GifDocument& doc, CodecHost& host)
{
    if (!doc.FBatchRunning) host.ClearReport();
    ForgetFile(doc);
    struct stat st;
    FILE* f = OpenPlainFile(doc.FSourceName, &st);
    if (!f) {
        ReportLine(host, host.Text(5030), doc.FSourceName.c_str());
        return false;
    }
    FileSource in(f);
    return ReadOpened(doc, host, in, uint64_t(st.st_size));
}

namespace {

bool ReadOpened(GifDocument& doc, CodecHost& host, GifByteSource& in, uint64_t length)
{
    // Only the first fault is kept: it is the one that cost frames.
    auto fault = [&](ReadFault f) {
        if (doc.FReadFault == ReadFault::Whole) doc.FReadFault = f;
    };
    const char* name = doc.FSourceName.c_str();
    doc.FSourceSize = uint32_t(std::min<uint64_t>(length, UINT32_MAX));

    DocumentReader reader(in, host);
    const GifBlockReader::HeaderResult header = reader.ReadHeader();
    std::memcpy(doc.FSrcHeader, reader.Header(), sizeof doc.FSrcHeader);
    const uint8_t* h = doc.FSrcHeader;
    if (header != GifBlockReader::HeaderOk) {
        ReportLine(host, host.Text(5049), name);
        return false;
    }
    std::memcpy(doc.FSrcGlobalPalette, reader.GlobalPalette(), sizeof doc.FSrcGlobalPalette);

    HostBusy busy(host, doc.FSourceSize);
    reader.busy = &busy;
    uint64_t budget = std::min(kMaxTotalPixels, length * kPixelsPerFileByte + kMinPixelBudget);
    uint64_t used = 0;

    GifImageBlock image;
    while (reader.NextImage(image)) {
        const uint64_t pixels = uint64_t(image.Width()) * image.Height();
        BMPItem* item = nullptr;
        // The frame's record costs memory of its own, however few pixels it has.
        const uint64_t charge = pixels + kFrameRecordPixels;
        // A frame's data lies in what is left of the file, so it can describe no more pixels
        // than that part of the file could: a frame announcing more is cut off or damaged,
        // and is not given buffers for pixels that are not there.
        const uint64_t left = length - std::min<uint64_t>(in.Position(), length);
        const bool fitsItsData = pixels <= left * kPixelsPerFileByte + kMinPixelBudget;
        if (pixels <= kMaxFramePixels && fitsItsData && used + charge <= budget) {
            try {
                item = new BMPItem(image.Descriptor, !doc.FComposeOnly);
            } catch (const std::bad_alloc&) {
                item = nullptr;
            }
        }
        if (!item) {
            ReportLine(host, host.Text(kTextTooLarge), name, int(doc.FFrames.size()));
            fault(ReadFault::TooLarge);
            break;
        }
        used += charge;
        doc.FFrames.push_back(item);
        std::memcpy(item->SrcControl, image.Control, 4);
        std::memcpy(item->SrcPalette, image.Palette, sizeof item->SrcPalette);
        const int m = std::max(image.CodeSize, 0);
        const int bpp = FrameBitsPerPixel(image.Descriptor, m, h);
        doc.FMaxBitsPerPixel = std::max(doc.FMaxBitsPerPixel, bpp);

        // A damaged frame keeps what was decoded; the rest of it stays index 0.
        CountingDecoder dec;
        dec.Input = &in;
        dec.PixelsOut = item->SrcPixels.get();
        dec.FrameWidth = item->SrcWidth();
        dec.FrameHeight = item->SrcHeight();
        dec.Interlaced = image.Interlaced();
        const bool decoded = reader.DecodeImage(dec, image);
        if (!decoded || dec.pixels < item->PixelCount())
            fault(reader.CutShort() ? ReadFault::CutShort : dec.OutOfMemory() ? ReadFault::TooLarge : ReadFault::Damaged);

        const uint8_t* c = item->SrcControl;
        const uint8_t packed = image.Descriptor[DescPacked];
        TraceLine(host, "#%d, (%d,%d,%d,%d) BPP=%d,%d,INTRL=%d,LOCALPAL=%d,USETR=%d,TR=%d,USERINP=%d,DISPOSE=%d,DELAY=%d",
                  int(doc.FFrames.size() - 1), item->SrcLeft(), item->SrcTop(), item->SrcWidth(), item->SrcHeight(), bpp,
                  m, (packed >> 6) & 1, (packed >> 7) & 1, ControlTransparent(c), ControlTransparentIndex(c),
                  ControlUserInput(c), ControlDisposal(c), ControlDelay(c));
        busy.Progress(uint32_t(std::min<uint64_t>(in.Position(), UINT32_MAX)));
    }

    if (reader.CutShort()) fault(ReadFault::CutShort);
    if (!doc.FBatchRunning)
        ReportLine(host, host.Text(5080), h[4] == '7' ? "87" : "89", int(doc.FFrames.size()), doc.ScreenWidth(),
                   doc.ScreenHeight(), (h[HdrPacked] & 7) + 1, doc.FSourceSize);
    if (reader.HasLoop()) {
        std::memcpy(doc.FLoopData, reader.LoopData(), sizeof doc.FLoopData);
        doc.FHasLoop = true;
    }
    return true;
}

}  // namespace
