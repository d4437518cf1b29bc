// Reading a GIF file into the frame model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "codec/gif_io.h"
#include "codec/lzw.h"

namespace {

// The open source file. Every read past its end gives zeros, so a file that ends early
// anywhere is read as if the missing bytes were 0; `Ended` tells the parser to stop.
class Source {
public:
    explicit Source(FILE* f) : f_(f) { std::setvbuf(f_, nullptr, _IOFBF, 1 << 16); }
    ~Source() { std::fclose(f_); }
    FILE* File() const { return f_; }

    // The next byte, or -1 at the end of the file (between blocks: the trailer is missing,
    // which loses nothing).
    int Byte()
    {
        int b = getc_unlocked(f_);
        if (b >= 0) ++pos_;
        return b;
    }
    // The next byte inside a block: the end of the file there means the file was cut short.
    int InnerByte()
    {
        const int b = Byte();
        if (b < 0) cut_ = true;
        return b;
    }
    // Reads n bytes; what the file does not hold is set to 0. False when anything was missing.
    bool Read(uint8_t* buf, size_t n)
    {
        size_t got = fread_unlocked(buf, 1, n, f_);
        pos_ += got;
        if (got < n) {
            std::memset(buf + got, 0, n - got);
            cut_ = true;
        }
        return got == n;
    }
    // Whether the file ended inside a block read here, or (EndedInData) also inside image
    // data read straight from File() by the decoder. Asked right after a block: the end of
    // the file between blocks loses nothing.
    bool CutShort() const { return cut_; }
    bool EndedInData() const { return cut_ || std::feof(f_); }
    void Skip(size_t n)
    {
        uint8_t scratch[256];
        while (n) {
            size_t step = std::min(n, sizeof scratch);
            if (!Read(scratch, step)) return;
            n -= step;
        }
    }
    // Bytes read by someone else straight from File().
    void Advance(uint64_t n) { pos_ += n; }
    // Passes over data sub-blocks up to and including the zero-size one.
    void SkipSubBlocks()
    {
        for (;;) {
            int n = InnerByte();
            if (n <= 0) return;
            Skip(size_t(n));
        }
    }
    uint32_t Position() const { return uint32_t(std::min<uint64_t>(pos_, UINT32_MAX)); }

private:
    FILE* f_;
    uint64_t pos_ = 0;
    bool cut_ = false;
};

// The file decoder, counting what it reads so the busy cursor knows the position.
// and the pixels it placed, so a frame whose data stops early is known.
class FrameDecoder : public DECODE {
public:
    uint64_t bytesRead = 0;
    uint64_t pixels = 0;
    int ReadBytes(uint8_t* buffer, int n) override
    {
        int got = DECODE::ReadBytes(buffer, n);
        bytesRead += uint64_t(got);
        return got;
    }
    void PutRow(const uint8_t* bytes, int n) override
    {
        if (Row < FrameHeight) pixels += uint64_t(std::min(n, FrameWidth));
        DECODE::PutRow(bytes, n);
    }
};

size_t PaletteBytes(uint8_t packed) { return 3u << ((packed & 7) + 1); }

// The extension introduced by 0x21: graphic control, looping, or something to pass over.
void ReadExtension(Source& in, GifDocument& doc, CodecHost& host, uint8_t control[4])
{
    const int label = in.InnerByte();
    if (label < 0) return;
    uint8_t buf[256];
    for (;;) {
        int n = in.InnerByte();
        if (n <= 0) return;
        in.Read(buf, size_t(n));
        if (label == 0xF9) {
            std::memset(control, 0, 4);
            std::memcpy(control, buf, std::min(n, 4));
        } else if (label == 0xFF && n == 11 && !std::memcmp(buf, "NETSCAPE2.0", 11)) {
            int m = in.InnerByte();
            if (m <= 0) return;  // the extension ends right after its name
            in.Read(buf, size_t(m));
            if (m == 3) {
                std::memcpy(doc.FLoopData, buf, 3);
                doc.FHasLoop = true;
                TraceLine(host, "APPLICATION EXT: %d,loopCounter=%d", buf[0], GetLE16(buf + 1));
            }
        }
    }
}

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

bool ReadGif(GifDocument& doc, CodecHost& host)
{
    if (!doc.FBatchRunning) host.ClearReport();
    doc.FFrames.clear();
    // Everything below belongs to this file only; nothing is inherited from the one before.
    std::memset(doc.FLoopData, 0, sizeof doc.FLoopData);
    doc.FHasLoop = false;
    std::memset(doc.FSrcHeader, 0, sizeof doc.FSrcHeader);
    std::memset(doc.FSrcGlobalPalette, 0, sizeof doc.FSrcGlobalPalette);
    doc.FMaxBitsPerPixel = 0;
    doc.FSourceSize = 0;
    doc.FReadFault = ReadFault::Whole;
    // Only the first fault is kept: it is the one that cost frames.
    auto fault = [&](ReadFault f) {
        if (doc.FReadFault == ReadFault::Whole) doc.FReadFault = f;
    };

    const char* name = doc.FSourceName.c_str();
    // Opened without waiting, so a FIFO or a device cannot hold the reader up; only a plain
    // file is read, and then in blocking mode again.
    FILE* f = nullptr;
    struct stat st;
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            f = fdopen(fd, "rb");
        if (!f) ::close(fd);
    }
    if (!f) {
        ReportLine(host, host.Text(5030), name);
        return false;
    }
    Source in(f);
    doc.FSourceSize = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));

    in.Read(doc.FSrcHeader, sizeof doc.FSrcHeader);
    const uint8_t* h = doc.FSrcHeader;
    if (std::memcmp(h, "GIF", 3) != 0 || (std::memcmp(h + 3, "87a", 3) != 0 && std::memcmp(h + 3, "89a", 3) != 0)) {
        ReportLine(host, host.Text(5049), name);
        return false;
    }
    if (h[HdrPacked] & 0x80) in.Read(doc.FSrcGlobalPalette, PaletteBytes(h[HdrPacked]));

    HostBusy busy(host, doc.FSourceSize);
    // A graphic control extension stays in force for every later image until replaced.
    uint8_t control[4] = {};
    uint64_t budget = std::min(kMaxTotalPixels, uint64_t(st.st_size) * kPixelsPerFileByte + kMinPixelBudget);
    uint64_t used = 0;

    for (;;) {
        const int b = in.Byte();
        if (b < 0 || b == 0x3B) break;
        if (b == 0x21) {
            ReadExtension(in, doc, host, control);
        } else if (b == 0x2C) {
            uint8_t desc[10] = {0x2C};
            const bool whole = in.Read(desc + 1, 9);
            const uint64_t pixels = uint64_t(GetLE16(desc + DescWidth)) * GetLE16(desc + DescHeight);
            if (!whole) {  // a descriptor cut short has no image behind it
                fault(ReadFault::CutShort);
                break;
            }
            BMPItem* item = nullptr;
            // The frame's record costs memory of its own, however few pixels it has.
            const uint64_t charge = pixels + kFrameRecordPixels;
            if (pixels <= kMaxFramePixels && used + charge <= budget) {
                try {
                    item = new BMPItem(desc);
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
            std::memcpy(item->SrcControl, control, 4);
            const uint8_t packed = desc[DescPacked];
            if (packed & 0x80) in.Read(item->SrcPalette, PaletteBytes(packed));
            const int m = std::max(in.InnerByte(), 0);
            const int bpp = FrameBitsPerPixel(desc, m, h);
            doc.FMaxBitsPerPixel = std::max(doc.FMaxBitsPerPixel, bpp);

            FrameDecoder dec;
            dec.InFile = in.File();
            dec.PixelsOut = item->SrcPixels.get();
            dec.FrameWidth = item->SrcWidth();
            dec.FrameHeight = item->SrcHeight();
            dec.Interlaced = (packed & 0x40) != 0;
            // The stream's own code size; any other width would decode garbage. Outside
            // 2..11 the frame stays blank and reading goes on after its data.
            const bool decoded = dec.DecodeImage(dec.FrameWidth, m);
            in.Advance(dec.bytesRead);
            if (!dec.ReachedTerminator()) in.SkipSubBlocks();
            if (!decoded || dec.pixels < item->PixelCount())
                fault(in.EndedInData() ? ReadFault::CutShort : dec.OutOfMemory() ? ReadFault::TooLarge : ReadFault::Damaged);
            else if (in.EndedInData())
                fault(ReadFault::CutShort);

            TraceLine(host, "#%d, (%d,%d,%d,%d) BPP=%d,%d,INTRL=%d,LOCALPAL=%d,USETR=%d,TR=%d,USERINP=%d,DISPOSE=%d,DELAY=%d",
                      int(doc.FFrames.size() - 1), item->SrcLeft(), item->SrcTop(), item->SrcWidth(), item->SrcHeight(), bpp,
                      m, (packed >> 6) & 1, (packed >> 7) & 1, control[CtlPacked] & 1, control[CtlTransparent],
                      (control[CtlPacked] >> 1) & 1, (control[CtlPacked] >> 2) & 7, GetLE16(control + CtlDelay));
        }
        // Any other byte between blocks is passed over.
        busy.Progress(in.Position());
    }

    if (in.CutShort()) fault(ReadFault::CutShort);
    if (!doc.FBatchRunning)
        ReportLine(host, host.Text(5080), h[4] == '7' ? "87" : "89", int(doc.FFrames.size()), doc.ScreenWidth(),
                   doc.ScreenHeight(), (h[HdrPacked] & 7) + 1, doc.FSourceSize);
    return true;
}
