// Writing the Out side of the frame model as a GIF file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "codec/gif_io.h"
#include "codec/lzw.h"
#include "codec/pending_file.h"

bool WriteFrameData(int codeSize, FILE* file, bool interlaced, int height, int width, const uint8_t* pixels)
{
    const size_t w = size_t(std::max(width, 0)), hgt = size_t(std::max(height, 0));
    const size_t total = w * hgt;
    std::unique_ptr<uint8_t[]> copy;
    if (interlaced && hgt > 4 && total) {
        // Rows in the order of the four passes: every 8th from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1.
        copy.reset(new (std::nothrow) uint8_t[total]);
        if (!copy) {
            errno = ENOMEM;
            return false;
        }
        static const size_t kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        uint8_t* to = copy.get();
        for (int pass = 0; pass < 4; ++pass)
            for (size_t row = kFirst[pass]; row < hgt; row += kStep[pass], to += w)
                std::memcpy(to, pixels + row * w, w);
        pixels = copy.get();
    }
    ENCODE enc;
    enc.OutFile = file;
    enc.Input = total ? pixels : nullptr;
    enc.Remaining = total;
    const bool encoded = enc.Encode(codeSize);
    if (encoded && !enc.WriteFailed) return true;
    if (!enc.WriteFailed) errno = enc.OutOfMemory() ? ENOMEM : 0;
    return false;
}

namespace {

constexpr int kBadPixels = -1;  // a frame's pixels did not fit its code size

size_t PaletteBytes(uint8_t packed) { return 3u << ((packed & 7) + 1); }

}  // namespace

uint32_t WriteGif(GifDocument& doc, CodecHost& host, const std::string& path)
{
    HostBusy busy(host, uint32_t(doc.FFrames.size()));
    PendingFile out(path);
    auto fail = [&](int frame) -> uint32_t {
        char reason[160];
        if (frame >= 0 && out.Error() == kBadPixels)
            std::snprintf(reason, sizeof reason, "the pixels of frame %d do not fit its size or palette", frame);
        else
            std::snprintf(reason, sizeof reason, "%s", std::strerror(out.Error() > 0 ? out.Error() : EIO));
        ReportLine(host, host.Text(kTextCannotWrite), path.c_str(), reason);
        return 0;
    };
    if (!out.File()) return fail(-1);

    const uint8_t* hdr = doc.FOutHeader;
    out.Put(hdr, 13);
    if (hdr[HdrPacked] & 0x80) out.Put(doc.FOutGlobalPalette, PaletteBytes(hdr[HdrPacked]));

    // First pass: frames that have lost every row are dropped and their display time goes to
    // the frame shown before them; the source view learns where each frame went.
    const size_t count = doc.FFrames.size();
    const int peers = host.PeerFrameCount();
    size_t lastKept = 0;
    int kept = 0;
    for (size_t i = 0; i < count; ++i) {
        BMPItem& f = *doc.FFrames[i];
        if (f.OutHeight() <= 4 && (f.OutDescriptor[DescPacked] & 0x40)) {
            f.OutDescriptor[DescPacked] &= uint8_t(~0x40);
            TraceLine(host, "КАДР#%d Удалил INTERLACE из-за HEIGHT<=4", int(i));
        }
        if (f.OutHeight() != 0) {
            lastKept = i;
            if (int(i) < peers) host.SetPeerFrame(int(i), kept);
            ++kept;
        } else {
            TraceLine(host, "УБИРАЮ КАДР!!! #%d", int(i));
            BMPItem& to = *doc.FFrames[lastKept];
            // Saturate rather than wrap: a wrapped delay would make the frame flash by.
            uint32_t delay = std::min<uint32_t>(uint32_t(to.OutDelay()) + f.OutDelay(), 0xFFFF);
            PutLE16(to.OutControl + CtlDelay, uint16_t(delay));
            if (int(i) < peers) host.SetPeerFrame(int(i), -1);
        }
    }

    const bool animation = count > 1 && lastKept != 0;
    // Only a source that looped gets a looping result, and with its own count.
    if (animation && doc.FHasLoop) {
        static const uint8_t kLoopHead[14] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const uint8_t three = 3, zero = 0;
        out.Put(kLoopHead, sizeof kLoopHead);
        out.Put(&three, 1);
        out.Put(doc.FLoopData, 3);
        out.Put(&zero, 1);
    }

    for (size_t i = 0; i < count; ++i) {
        BMPItem& f = *doc.FFrames[i];
        if (f.OutHeight() == 0) continue;
        const uint8_t ctl = f.OutControl[CtlPacked];
        const bool transparent = (ctl & 1) != 0;
        bool control;
        if (animation)
            // Disposal and user input change how later frames are drawn, so frame 0 keeps them too.
            control = i != 0 || transparent || f.OutDelay() != 0 || (ctl & 0x1E) != 0;
        else
            control = transparent;
        if (control) {
            static const uint8_t kHead[3] = {0x21, 0xF9, 0x04};
            const uint8_t zero = 0;
            out.Put(kHead, 3);
            out.Put(f.OutControl, 4);
            out.Put(&zero, 1);
        }
        out.Put(f.OutDescriptor, 10);
        const uint8_t packed = f.OutDescriptor[DescPacked];
        if (packed & 0x80) out.Put(f.OutPalette, PaletteBytes(packed));
        if (size_t(f.OutWidth()) * f.OutHeight() > f.PixelCount()) {  // more than its buffer holds
            out.Fail(kBadPixels);
            return fail(int(i));
        }
        const int s = packed & 7;
        const uint8_t codeSize = uint8_t(s + 1 == 1 ? 2 : s + 1);
        if (!out.Put(&codeSize, 1)) return fail(-1);
        if (!WriteFrameData(codeSize, out.File(), (packed & 0x40) != 0, f.OutHeight(), f.OutWidth(), f.OutPixels.get())) {
            const int why = errno;
            if (ferror(out.File()))
                out.Fail(why ? why : EIO);
            else
                out.Fail(why == ENOMEM ? ENOMEM : kBadPixels);
            return fail(int(i));
        }
        busy.Progress(uint32_t(i + 1));
    }
    const uint8_t trailer = 0x3B;
    out.Put(&trailer, 1);
    uint32_t length = out.Commit();
    if (!length) return fail(-1);
    return length;
}
