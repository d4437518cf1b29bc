// Writing the frame model as a GIF file, through the stream writer.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codec/gif_io.h"
#include "codec/gif_stream_writer.h"
#include "codec/lzw.h"
#include "codec/pending_file.h"

bool WriteFrameData(int codeSize, FILE* file, bool interlaced, int height, int width, const uint8_t* pixels,
                    size_t stride)
{
    const size_t w = size_t(std::max(width, 0)), hgt = size_t(std::max(height, 0));
    const size_t total = w * hgt;
    if (stride == 0) stride = w;
    if (stride != w && !interlaced && total) {
        // Rows apart in memory: the coder takes them one by one.
        GIFSAVE coder;
        coder.File = file;
        coder.Pixels = pixels;
        coder.Stride = stride;
        coder.Width = int(w);
        coder.Height = int(hgt);
        const bool encoded = coder.Encode(codeSize);
        if (encoded && !coder.WriteFailed) return true;
        if (!coder.WriteFailed) errno = coder.OutOfMemory() ? ENOMEM : 0;
        return false;
    }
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
                std::memcpy(to, pixels + row * stride, w);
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

uint32_t WriteGif(GifDocument& doc, CodecHost& host, const std::string& path, bool scratch,
                  std::vector<uint8_t>* memory)
{
    HostBusy busy(host, uint32_t(doc.FFrames.size()));
    std::unique_ptr<GifStreamWriter> writer =
        memory ? std::make_unique<GifStreamWriter>(path, memory) : std::make_unique<GifStreamWriter>(path, scratch);
    GifStreamWriter& out = *writer;
    auto fail = [&](int frame) -> uint32_t {
        char reason[160];
        if (frame >= 0 && out.Error() == GifStreamWriter::kBadPixels)
            std::snprintf(reason, sizeof reason, "the pixels of frame %d do not fit its size or palette", frame);
        else
            std::snprintf(reason, sizeof reason, "%s", std::strerror(out.Error() > 0 ? out.Error() : EIO));
        ReportLine(host, host.Text(kTextCannotWrite), path.c_str(), reason);
        return 0;
    };
    if (out.Error()) return fail(-1);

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
            to.SetOutDelay(uint16_t(std::min<uint32_t>(uint32_t(to.OutDelay()) + f.OutDelay(), 0xFFFF)));
            if (int(i) < peers) host.SetPeerFrame(int(i), -1);
        }
    }

    const bool animation = count > 1 && lastKept != 0;
    // Only a source that looped gets a looping result, and with its own count.
    const bool loop = animation && doc.FHasLoop;
    // Which frames get a control extension.
    std::vector<bool> control(count, false);
    bool extensions = loop;
    for (size_t i = 0; i < count; ++i) {
        const BMPItem& f = *doc.FFrames[i];
        if (f.OutHeight() == 0) continue;
        if (animation)
            // Disposal and user input change how later frames are drawn, so frame 0 keeps them too.
            control[i] = i != 0 || f.OutTransparent() || f.OutDelay() != 0 || (f.OutControl[CtlPacked] & 0x1E) != 0;
        else
            control[i] = f.OutTransparent();
        extensions = extensions || control[i];
    }

    // The version follows the content: extensions need GIF89a; without any, GIF87a says all.
    uint8_t header[13];
    std::memcpy(header, doc.FOutHeader, sizeof header);
    std::memcpy(header, extensions ? "GIF89a" : "GIF87a", 6);
    out.Header(header, doc.FOutGlobalPalette);
    if (loop) out.Loop(doc.FLoopData);

    for (size_t i = 0; i < count; ++i) {
        BMPItem& f = *doc.FFrames[i];
        if (f.OutHeight() == 0) continue;
        if (control[i]) out.Control(f.OutControl);
        if (size_t(f.OutWidth()) * f.OutHeight() > f.PixelCount()) {  // more than its buffer holds
            out.Fail(GifStreamWriter::kBadPixels);
            return fail(int(i));
        }
        const int s = f.OutDescriptor[DescPacked] & 7;
        const int codeSize = s + 1 == 1 ? 2 : s + 1;
        if (!out.Image(f.OutDescriptor, f.OutPalette, codeSize, f.OutPixels.get(), f.OutWidth()))
            return fail(int(i));
        busy.Progress(uint32_t(i + 1));
    }
    const uint32_t length = out.Finish();
    if (!length) return fail(-1);
    return length;
}
