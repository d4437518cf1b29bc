// The frame reader on any bytes: it must stop cleanly, keep the frames it could read and
// hold every frame's pixel buffers to the size its descriptor gives.
#include <cstdlib>

#include "codec/gif_io.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHost host;
    GifDocument doc;
    doc.FSourceName = FuzzFile(data, size, ".gif");
    if (ReadGif(doc, host)) {
        for (BMPItem* f : doc.FFrames) {
            // Every pixel buffer must be readable in full: ASan checks the last byte.
            if (f->PixelCount() && (f->SrcPixels[f->PixelCount() - 1] | f->OutPixels[f->PixelCount() - 1]) > 255)
                std::abort();
        }
        // Writing what was read back must work on anything the reader accepted.
        OutAsRead(doc);
    }
    return 0;
}
