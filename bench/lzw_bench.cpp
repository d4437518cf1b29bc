// The LZW coders over every frame of corpus/real and corpus/animations: the present greedy
// coder (clear once full, and the best of its three clear policies) against the tuned coder
// (parse and clear points chosen), in bytes and in time per megapixel. Two kinds of frame:
// those of the source files, and those the exact version writes (its chosen pixels).
//
//   ombrelt-bench-lzw [rounds] [prefixes lookahead clearGrid clearSpan] [real|animations]
// Without the four figures each frame gets what TunedLzwOptions::ForPixels gives it in its file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codec/gif_image_spans.h"
#include "codec/gif_model.h"
#include "codec/lzw_memory.h"
#include "codec/lzw_reuse.h"
#include "codec/lzw_tuned.h"
#include "optimiser/compose.h"
#include "optimiser/exact_version.h"

namespace {

struct Frame {
    std::vector<uint8_t> px;
    int codeSize;
    size_t stored;  // the bytes of its data in the file (sub-blocks and terminator)
    uint64_t filePixels = 0;  // of all the frames of its file
};

// Every image of a whole GIF in memory, decoded to its indices.
void Frames(const std::vector<uint8_t>& f, std::vector<Frame>& frames)
{
    std::vector<GifImageSpan> images;
    ListGifImages(f.data(), f.size(), images);
    for (const GifImageSpan& im : images) {
        const int codeSize = f[im.codeSizeAt];
        const size_t at = im.codeSizeAt + 1, w = im.width, h = im.height;
        // The sub-blocks as they are: the decoder reads them itself.
        std::vector<uint8_t> px;
        MemoryLzw dec(f.data() + at, im.dataEnd - at, &px, w * h);
        if (w && h && codeSize >= 2 && codeSize <= 8 && dec.DecodeImage(int(w), codeSize) && px.size() == w * h)
            frames.push_back({std::move(px), codeSize, im.dataEnd - at});
    }
}

size_t Greedy(const Frame& fr, LzwClear clear)
{
    MemoryLzw o(fr.px.data(), fr.px.size());
    return o.Encode(fr.codeSize, clear) ? o.Size() : 0;
}

bool Decodes(const std::vector<uint8_t>& data, const Frame& fr)
{
    std::vector<uint8_t> px;
    MemoryLzw dec(data.data(), data.size(), &px, fr.px.size());
    const int w = int(std::min<size_t>(fr.px.size(), 65535));
    return dec.DecodeImage(w, fr.codeSize) && px == fr.px;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    // Every round codes the same frames: kept codings would stand in for the coder timed.
    LzwReuse::Enable(false);
    // A last word that is not a figure names the one set to measure.
    const char* only = argc > 2 && (argv[argc - 1][0] < '0' || argv[argc - 1][0] > '9') ? argv[--argc] : nullptr;
    const bool fixed = argc > 5;
    TunedLzwOptions tuned;
    if (fixed) {
        tuned.prefixes = std::atoi(argv[2]);
        tuned.lookahead = std::atoi(argv[3]);
        tuned.clearGrid = std::atoi(argv[4]);
        tuned.clearSpan = std::atoi(argv[5]);
    }
    const char* sets[] = {"real", "animations"};
    // stored: the data as the files hold it; greedy: the usual coder, clearing once full;
    // best-of-3: its best clear policy (on frames of more than 3000 pixels, as the exact
    // version tried them); tuned: the tuned coder, or best-of-3 where that is shorter.
    std::printf("%-12s %-7s %7s %9s %10s %10s %10s %10s %9s %12s %12s\n", "set", "frames", "count", "Mpixels",
                "stored", "greedy", "best-of-3", "tuned", "tuned/b3", "greedy-s/MP", "tuned-s/MP");
    for (const char* set : sets) {
        if (only && std::strcmp(only, set) != 0) continue;
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<Frame> frames;
            for (const std::string& path : CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/" + set)) {
                std::vector<uint8_t> file;
                if (kind == 0) {
                    if (FILE* f = std::fopen(path.c_str(), "rb")) {
                        uint8_t buf[65536];
                        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
                        std::fclose(f);
                    }
                } else {
                    GifDocument doc;
                    if (!ReadForCompose(path, doc) || !BuildExactVersion(doc, ExactOptions(), file)) continue;
                }
                const size_t first = frames.size();
                Frames(file, frames);
                uint64_t total = 0;
                for (size_t k = first; k < frames.size(); ++k) total += frames[k].px.size();
                for (size_t k = first; k < frames.size(); ++k) frames[k].filePixels = total;
            }
            size_t stored = 0, greedy = 0, best3 = 0, mine = 0, wrong = 0;
            double pixels = 0, tGreedy = 0, tTuned = 0;
            for (int r = 0; r < rounds; ++r) {
                for (const Frame& fr : frames) {
                    const double t0 = Now();
                    const size_t g = Greedy(fr, kClearWhenFull);
                    const double t1 = Now();
                    std::vector<uint8_t> out;
                    const size_t t = TunedLzw(fr.px.data(), fr.px.size(), fr.codeSize, &out,
                                              fixed ? tuned : TunedLzwOptions::ForPixels(fr.px.size(), fr.filePixels));
                    const double t2 = Now();
                    tGreedy += t1 - t0;
                    tTuned += t2 - t1;
                    if (r) continue;
                    size_t b = g;
                    if (fr.px.size() > 3000) b = std::min({b, Greedy(fr, kClearNever), Greedy(fr, kClearWhenWorse)});
                    if (!Decodes(out, fr) || out.size() != t) ++wrong;
                    pixels += double(fr.px.size());
                    stored += fr.stored;
                    greedy += g;
                    best3 += b;
                    mine += std::min(t, b);
                }
            }
            std::printf("%-12s %-7s %7zu %9.3f %10zu %10zu %10zu %10zu %9.4f %12.4f %12.4f%s\n", set,
                        kind ? "exact" : "source", frames.size(), pixels / 1e6, stored, greedy, best3, mine,
                        double(mine) / double(best3), tGreedy / rounds / (pixels / 1e6), tTuned / rounds / (pixels / 1e6),
                        wrong ? "  DECODE FAILURES" : "");
        }
    }
    return 0;
}
