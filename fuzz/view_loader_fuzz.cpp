// The view's loader on any bytes: every frame is composed on the work picture and handed
// on; the parse ends with one of its result codes.
#include <QBuffer>
#include <QByteArray>
#include <cstdlib>

#include "kelvo/view/gifloader.h"

namespace {

class Counter : public GIFImage {
public:
    Counter() : GIFImage(&loops, 0x00FF8040) {}
    bool FrameDone(const QImage& work, const uint8_t control[4], const QRect& rect) override
    {
        // Touch the first and the last pixel of the picture handed on.
        if (!work.isNull()) sum += work.pixel(0, 0) ^ work.pixel(work.width() - 1, work.height() - 1);
        sum += control[0] + rect.width();
        return ++frames < 100000;
    }
    int loops = 0;
    int frames = 0;
    unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Counter loader;
    loader.ClearToTransparent = size && (data[size - 1] & 1);
    const int code = loader.Decode(&buffer);
    if (code < GifOk || code > GifTooLarge) std::abort();
    return 0;
}
