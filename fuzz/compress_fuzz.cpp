// The whole compression run on what the reader makes of any bytes, with the default
// options (OMBRELT_FUZZ_LOSSY undefined) or with a lossy set: colour reduction, noise
// smoothing, cut margins and interlacing set. A run that reports success leaves a result
// file that reads back as a GIF.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "codec/gif_io.h"
#include "fuzz/fuzz_input.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"

namespace {
constexpr uint64_t kFuzzedPixels = uint64_t(1) << 24;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScopedTempDir temp;   // the run's temporary files, gone at exit
    FuzzHost host;
    GifDocument doc;
    doc.FSourceName = FuzzFile(data, size, ".gif");
    doc.FTempFolder = temp.Path();
    if (!ReadGif(doc, host)) return 0;
    // The run's work grows with the pixels, no faster; but a small file may rightly announce
    // tens of millions of them (a frame far off the screen, its data cut short), and under
    // the sanitizers a run over so many outlasts the fuzzer's timeout, which is there to
    // find hangs. Those files are left to the reader's fuzzer and to the corpus tests.
    uint64_t pixels = 0;
    for (const BMPItem* f : doc.FFrames) pixels += f->PixelCount();
    if (pixels > kFuzzedPixels) return 0;
    CompressSettings settings;
#ifdef OMBRELT_FUZZ_LOSSY
    settings.FReduceLevel = 3;
    settings.cbxSmoothingNoise = true;
    settings.cbxCut = true;
    settings.CLeft = settings.CTop = "1";
    settings.CRight = settings.CBottom = "2";
    settings.webInterlace = 2;
#endif
    const CompressResult result = Compress(doc, host, settings);
    if (result.ran) {
        GifDocument back;
        back.FSourceName = result.resultName;
        if (!ReadGif(back, host)) std::abort();
    }
    if (!doc.FResultName.empty()) unlink(doc.FResultName.c_str());
    return 0;
}
