// Times ReadGif and WriteGif on the large corpus files beside giflib's DGifSlurp, and prints
// pixels per second for each. Every figure is the best of several rounds, each round long
// enough (about 0.3 s) to be steady.
#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "codec/codec.h"
#include "codec/lzw_reuse.h"
#include "codec/tempfiles.h"

namespace {

class QuietHost : public CodecHost {
public:
    void Report(const char*) override {}
};

// Seconds per call of fn: the best round of `rounds`, each repeating fn for ~0.3 s.
double SecondsPerCall(const std::function<bool()>& fn, int rounds = 5)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        int calls = 0;
        const auto start = Clock::now();
        double elapsed = 0;
        do {
            if (!fn()) return -1;
            ++calls;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < 0.3);
        best = std::min(best, elapsed / calls);
    }
    return best;
}

bool GiflibSlurp(const std::string& path)
{
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return false;
    bool ok = DGifSlurp(g) == GIF_OK;
    DGifCloseFile(g, &err);
    return ok;
}

void Line(const char* what, uint64_t pixels, double s)
{
    if (s < 0)
        std::printf("  %-22s failed\n", what);
    else
        std::printf("  %-22s %8.1f Mpixel/s  (%.3f ms per file)\n", what, pixels / s / 1e6, s * 1e3);
}

}  // namespace

int main()
{
    // WriteGif is timed over the same frames again and again: kept codings would stand in
    // for the coder.
    LzwReuse::Enable(false);
    const std::string corpus = OMBRELT_CORPUS_DIR;
    const std::string dir = PrivateTempDir();
    if (dir.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    int status = 0;
    for (const char* name : {"harvesters.gif", "gifplayer-muybridge.gif"}) {
        const std::string path = corpus + "/real/" + name;
        QuietHost host;
        GifDocument doc;
        doc.FSourceName = path;
        if (!ReadGif(doc, host) || doc.FFrames.empty()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        uint64_t pixels = 0;
        for (BMPItem* f : doc.FFrames) pixels += f->PixelCount();
        std::printf("%s: %zu frame(s), %llu pixels, %u bytes\n", name, doc.FFrames.size(), (unsigned long long)pixels,
                    doc.FSourceSize);

        const double ours = SecondsPerCall([&] {
            GifDocument d;
            d.FSourceName = path;
            return ReadGif(d, host) && !d.FFrames.empty();
        });
        const double theirs = SecondsPerCall([&] { return GiflibSlurp(path); });

        OutAsRead(doc);
        const std::string out = dir + "/codec-bench.gif";
        uint32_t written = 0;
        const double write = SecondsPerCall([&] { return (written = WriteGif(doc, host, out)) != 0; });
        std::remove(out.c_str());

        Line("ReadGif", pixels, ours);
        Line("giflib DGifSlurp", pixels, theirs);
        Line("WriteGif", pixels, write);
        if (ours > 0 && theirs > 0) std::printf("  decode speed vs giflib: %.2fx\n", theirs / ours);
        std::printf("  written: %u bytes\n", written);
        if (ours < 0 || theirs < 0 || write < 0) status = 1;
    }
    return status;
}
