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
#include "codec/job_group.h"
#include "codec/lzw.h"
#include "codec/lzw_memory.h"
#include "codec/pending_file.h"

namespace {

// Rows in the order of the four passes: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1. Null when there is no memory for them.
std::unique_ptr<uint8_t[]> InterlacedRows(const uint8_t* pixels, size_t w, size_t hgt, size_t stride)
{
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[w * hgt]);
    if (!copy) return copy;
    static const size_t kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint8_t* to = copy.get();
    for (int pass = 0; pass < 4; ++pass)
        for (size_t row = kFirst[pass]; row < hgt; row += kStep[pass], to += w)
            std::memcpy(to, pixels + row * stride, w);
    return copy;
}

// The frame's data as WriteFrameData writes it (rows of `width` bytes each), into memory.
bool CodeFrameData(int codeSize, bool interlaced, int height, int width, const uint8_t* pixels,
                   std::vector<uint8_t>& data)
{
    const size_t w = size_t(std::max(width, 0)), hgt = size_t(std::max(height, 0));
    std::unique_ptr<uint8_t[]> copy;
    if (interlaced && hgt > 4 && w > 0) {
        copy = InterlacedRows(pixels, w, hgt, w);
        if (!copy) return false;
        pixels = copy.get();
    }
    data.clear();
    MemoryLzw coder(w > 0 && hgt > 0 ? pixels : nullptr, w * hgt, &data);
    return coder.Encode(codeSize);
}

// A file with this many pixels in frames of kAheadFrame to kAheadLargest pixels has those
// coded on helper threads, a few frames ahead of the writing (not in a batch, which keeps
// every core busy with files of its own); smaller frames cost less to code than to hand
// out, and larger ones would hold too much memory while they wait to be written (at most
// kAheadPerThread frames a thread, 1.5 bytes a pixel at worst).
constexpr uint64_t kThreadedPixels = uint64_t(1) << 20;
constexpr uint64_t kAheadFrame = uint64_t(1) << 14;
constexpr uint64_t kAheadLargest = uint64_t(1) << 21;
constexpr size_t kAheadPerThread = 4;

bool CodedAhead(const BMPItem& f)
{
    const uint64_t pixels = uint64_t(f.OutWidth()) * f.OutHeight();
    return f.OutHeight() != 0 && pixels >= kAheadFrame && pixels <= kAheadLargest && pixels <= f.PixelCount();
}

int WriterThreads(const GifDocument& doc)
{
    if (doc.FBatchRunning || doc.FFrames.size() < 2) return 1;
    uint64_t pixels = 0;
    for (const BMPItem* f : doc.FFrames)
        if (CodedAhead(*f)) pixels += uint64_t(f->OutWidth()) * f->OutHeight();
    if (pixels < kThreadedPixels) return 1;
    return JobGroup::ForFile(doc.FBatchRunning);
}

}  // namespace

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
        copy = InterlacedRows(pixels, w, hgt, stride);
        if (!copy) {
            errno = ENOMEM;
            return false;
        }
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

    auto codeSizeOf = [](const BMPItem& f) {
        const int s = f.OutDescriptor[DescPacked] & 7;
        return s + 1 == 1 ? 2 : s + 1;
    };
    // With helper threads the frames' data is coded a few frames ahead, in memory, to the
    // bytes the writing would give; a frame whose coding failed is written the usual way,
    // which says why.
    const int threads = WriterThreads(doc);
    std::unique_ptr<JobGroup> jobs;
    std::vector<std::vector<uint8_t>> coded;
    std::vector<char> codedOk;
    if (threads > 1) {
        try {
            jobs.reset(new JobGroup(threads));
            coded.resize(kAheadPerThread * size_t(jobs->Threads()));
            codedOk.resize(coded.size(), 0);
        } catch (const std::bad_alloc&) {
            jobs.reset();  // written the usual way
        }
    }
    const size_t ahead = jobs ? coded.size() : 1;
    for (size_t from = 0; from < count; from += ahead) {
        const size_t to = std::min(count, from + ahead);
        if (jobs) {
            for (size_t i = from; i < to; ++i) codedOk[i - from] = 0;
            try {
                for (size_t i = from; i < to; ++i) {
                    if (!CodedAhead(*doc.FFrames[i])) continue;
                    jobs->Add([&, i, from](int) {
                        const BMPItem& g = *doc.FFrames[i];
                        codedOk[i - from] = CodeFrameData(codeSizeOf(g), (g.OutDescriptor[DescPacked] & 0x40) != 0,
                                                          g.OutHeight(), g.OutWidth(), g.OutPixels.get(), coded[i - from]);
                    });
                }
            } catch (const std::bad_alloc&) {
                // the frames not handed out are written the usual way
            }
            try {
                jobs->Wait();
            } catch (const std::bad_alloc&) {
                // and so are those whose coding ran out of memory
            }
        }
        for (size_t i = from; i < to; ++i) {
            BMPItem& f = *doc.FFrames[i];
            if (f.OutHeight() == 0) continue;
            if (control[i]) out.Control(f.OutControl);
            if (size_t(f.OutWidth()) * f.OutHeight() > f.PixelCount()) {  // more than its buffer holds
                out.Fail(GifStreamWriter::kBadPixels);
                return fail(int(i));
            }
            const int codeSize = codeSizeOf(f);
            const bool written = jobs && codedOk[i - from]
                                     ? out.Image(f.OutDescriptor, f.OutPalette, codeSize, coded[i - from])
                                     : out.Image(f.OutDescriptor, f.OutPalette, codeSize, f.OutPixels.get(), f.OutWidth());
            if (!written) return fail(int(i));
            busy.Progress(uint32_t(i + 1));
        }
    }
    const uint32_t length = out.Finish();
    if (!length) return fail(-1);
    return length;
}
