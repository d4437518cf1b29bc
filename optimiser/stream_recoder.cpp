#include "optimiser/stream_recoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/gif_image_spans.h"
#include "codec/gif_model.h"
#include "codec/job_group.h"
#include "codec/lzw_memory.h"
#include "codec/lzw_tuned.h"

namespace {

// Files of more pixels than this are recoded the quick way: the tuned coder's cheapest
// level gained next to nothing on them for three times the time (their many small frames
// rarely fill a dictionary)...
constexpr uint64_t kTunedPixels = uint64_t(4) << 20;
// ...except for frames of a megapixel and more, whatever the file: a photograph's dictionary
// fills over and over, and where to start it over is what pays. A still of 4000 x 3000 came
// out 8 % shorter than the usual coder's (and gifsicle's), the frames of a 1080p animation
// 5 %, a still of 1165 x 859 3 %.
constexpr size_t kTunedFrame = 1000 * 1000;
// Frames larger than this get the coder's shorter look (see where it is used).
constexpr size_t kLongLookFrame = size_t(16) << 20;
// The pixels of such frames a file may hold: the coder's memory (a few bytes a pixel)
// and time stay within those of the rest of the run.
constexpr uint64_t kMaxTunedFramePixels = uint64_t(1) << 26;

}  // namespace

bool RecodeGifStreams(std::vector<uint8_t>& f, uint64_t maxPixels, int threads, ThreadBudget* budget)
{
    // First the walk, so that nothing is done to a file that does not end well.
    std::vector<GifImageSpan> images;
    if (!ListGifImages(f.data(), f.size(), images)) return false;
    uint64_t pixels = 0, largePixels = 0;
    for (const GifImageSpan& im : images) {
        const uint64_t n = uint64_t(im.width) * im.height;
        pixels += n;
        if (n >= kTunedFrame) largePixels += n;
    }
    if (pixels - largePixels > maxPixels || largePixels > kMaxTunedFramePixels) return false;
    // Helpers only for a frame that pays for them, made once.
    std::unique_ptr<JobGroup> helpers;

    std::vector<uint8_t> out(f.begin(), f.begin() + long(images.empty() ? f.size() : images[0].codeSizeAt + 1));
    for (size_t k = 0; k < images.size(); ++k) {
        const GifImageSpan& im = images[k];
        const size_t imPixels = im.width * im.height;
        const size_t dataAt = im.codeSizeAt + 1;
        const int codeSize = f[im.codeSizeAt];
        bool replaced = false;
        if (imPixels > (pixels <= kTunedPixels ? 0 : 3000) && codeSize >= 2 && codeSize <= 8) {
            // The data as one run, without the sub-block sizes, for the decoder to read.
            std::vector<uint8_t> px;
            MemoryLzw dec(f.data() + dataAt, im.dataEnd - dataAt, &px, imPixels);
            if (dec.DecodeImage(int(std::min<size_t>(imPixels, 65535)), codeSize) && px.size() == imPixels) {
                // The coder that chooses its parse and its clear points (the full dictionary
                // going on to the end is one of its choices); for the small frames of files
                // too large for its time, the usual coder that keeps the full dictionary,
                // which is what gains on most of them.
                std::vector<uint8_t> best;
                if (pixels <= kTunedPixels || imPixels >= kTunedFrame) {
                    TunedLzwOptions tuned = TunedLzwOptions::ForPixels(imPixels, pixels);
                    // On a large frame the source's own stream is what a new one must beat:
                    // the greedy stream besides would be one more pass over the whole frame.
                    // On the largest frames the look at shorter strings in a full
                    // dictionary is left out too: on a still of 8000 x 6000 it gained
                    // 1.3 % for a tenth of the run's time, which then came near gifsicle's.
                    if (imPixels >= kTunedFrame) tuned.greedyFallback = false;
                    if (imPixels > kLongLookFrame) tuned.fullPrefixes = 0;
                    if (threads > 1 && TunedLzwOptions::PaysThreads(imPixels)) {
                        if (!helpers) {
                            try {
                                helpers = std::make_unique<JobGroup>(threads, budget);
                            } catch (const std::bad_alloc&) {
                                threads = 1;  // coded on this thread alone
                            }
                        }
                        tuned.jobs = helpers.get();
                    }
                    TunedLzw(px.data(), px.size(), codeSize, &best, tuned);
                } else {
                    MemoryLzw enc(px.data(), px.size(), &best);
                    if (!enc.Encode(codeSize, kClearNever)) best.clear();
                }
                // Read back, so that the file is known to hold the very same pixels.
                if (!best.empty() && best.size() < im.dataEnd - dataAt) {
                    std::vector<uint8_t> back;
                    MemoryLzw check(best.data(), best.size(), &back, imPixels);
                    if (!check.DecodeImage(int(std::min<size_t>(imPixels, 65535)), codeSize) || back != px)
                        best.clear();
                }
                if (!best.empty() && best.size() < im.dataEnd - dataAt) {
                    out.insert(out.end(), best.begin(), best.end());
                    replaced = true;
                }
            }
        }
        if (!replaced) out.insert(out.end(), f.begin() + long(dataAt), f.begin() + long(im.dataEnd));
        // What lies between this image's data and the next image's code size byte.
        const size_t to = k + 1 < images.size() ? images[k + 1].codeSizeAt + 1 : f.size();
        out.insert(out.end(), f.begin() + long(im.dataEnd), f.begin() + long(to));
    }
    f.swap(out);
    return true;
}
