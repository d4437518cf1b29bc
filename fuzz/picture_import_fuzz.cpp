// The BMP or JPEG import (OMBRELT_FUZZ_JPEG chooses) on any bytes: a damaged picture is
// refused with a message, a readable one becomes a GIF file the reader accepts.
#include <unistd.h>

#include <cstdlib>

#include "codec/gif_io.h"
#include "fuzz/fuzz_input.h"
#include "codec/tempfiles.h"
#include "raster/import.h"

namespace {

class Messages : public ConvertMessages {
public:
    void Error(const char* text) override { errors += text != nullptr; }
    int errors = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScopedTempDir temp;
#ifdef OMBRELT_FUZZ_JPEG
    const char* extension = ".jpg";
#else
    const char* extension = ".bmp";
#endif
    FuzzHost host;
    Messages messages;
    ConvertContext ctx{host, messages, nullptr, temp.Path()};
    const std::string source = FuzzFile(data, size, extension);
    std::string name = source;
    if (ConvertPicture(name, ctx)) {
        if (name != source) {
            GifDocument doc;
            doc.FSourceName = name;
            if (!ReadGif(doc, host) || doc.FFrames.size() != 1) std::abort();
            unlink(name.c_str());
        }
    } else if (messages.errors == 0) {
        std::abort();   // a refusal always says why
    }
    return 0;
}
