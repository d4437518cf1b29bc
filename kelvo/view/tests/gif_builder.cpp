/*
 * Assembles GIF streams in memory and runs the loader over them, gathering what it composes for
 * the tests to inspect. A GifBuilder appends to one byte string as each call is made, so calls
 * must come in file order: a control block before its image, the trailer last. The size of the
 * global table, fixed at construction, later decides the code size of images without a table of
 * their own. Decoding goes the other way: bytes are wrapped in a buffer, and a loader subclass
 * copies each finished frame into the result.
 */
#include "kelvo/view/tests/gif_builder.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include "codec/tests/corpus_dir.h"

namespace {

int SizeFieldFor(size_t colours)
{
    // A field s stands for 2 << s entries. Three colours give s = 1, a table of four, and the
    // field stops at 7, which is 256 entries.
    int s = 0;
    while ((size_t(2) << s) < colours && s < 7) ++s;
    return s;
}

void PutLE16(std::string& out, int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void PutTable(std::string& out, const std::vector<uint32_t>& colours, int sizeField)
{
    // A decoder reads exactly as many entries as the size field promises, so missing colours are
    // padded with black and surplus ones dropped. Otherwise the blocks after the table would be
    // read from the wrong place.
    const size_t entries = size_t(2) << sizeField;
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        out += char((c >> 16) & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char(c & 0xFF);
    }
}

class Collector : public GIFImage {
public:
    using GIFImage::GIFImage;
    std::vector<DecodedFrame> frames;
    bool FrameDone(const QImage& work, const uint8_t control[4], const QRect& rect) override
    {
        DecodedFrame f;
        // copy() takes the pixels themselves, so a stored frame stays as it was whatever is
        // painted on the working picture later.
        f.picture = work.copy();
        std::copy(control, control + 4, f.control);
        f.rect = rect;
        frames.push_back(f);
        return true;
    }
};

}  // namespace

std::string LiteralLzw(const std::vector<uint8_t>& indices, int codeSize)
{
    const int clear = 1 << codeSize, end = clear + 1, width = codeSize + 1;
    // A decoder adds a table entry for each code after the first one following a clear, and widens
    // its codes when the table outgrows them. With codeSize 2 the entries start at 6 and codes
    // have 3 bits: two literals leave the next entry at 7, while a third would bring it to 8 and
    // widen the codes. The lower bound of 1 keeps the modulo below from dividing by zero at
    // codeSize 1.
    const size_t perClear = size_t(std::max(1, (1 << codeSize) - 2));
    std::string packed;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        // Codes are packed from the lowest bit up. Fewer than 8 bits are left over between calls,
        // so the accumulator has room for the next code.
        acc |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            packed += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // Index 0 meets this condition too, so the data starts with a clear code. An empty list
        // yields the end code alone.
        if (i % perClear == 0) put(clear);
        // The mask keeps an index too large for the code size from turning into the clear or end
        // code.
        put(indices[i] & (clear - 1));
    }
    put(end);
    if (bits > 0) packed += char(acc & 0xFF);
    std::string out;
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out += char(n);
        out += packed.substr(at, n);
    }
    out += '\0';
    return out;
}

GifBuilder::GifBuilder(int width, int height, const std::vector<uint32_t>& colours, const char* version)
{
    data_ = std::string("GIF") + version;
    PutLE16(data_, width);
    PutLE16(data_, height);
    if (colours.empty()) {
        data_ += char(0x07);  // no global table; colour resolution only
    } else {
        globalSizeField_ = SizeFieldFor(colours.size());
        data_ += char(0x80 | 0x70 | globalSizeField_);
    }
    data_ += '\0';  // background index
    data_ += '\0';  // aspect
    if (!colours.empty()) PutTable(data_, colours, globalSizeField_);
}

GifBuilder& GifBuilder::Control(int disposal, int delayCs, int transparent)
{
    data_ += "\x21\xF9\x04";
    // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
    // transparent index gives 0x09.
    data_ += char(((disposal & 7) << 2) | (transparent >= 0 ? 1 : 0));
    PutLE16(data_, delayCs);
    data_ += char(transparent >= 0 ? transparent : 0);
    data_ += '\0';
    return *this;
}

GifBuilder& GifBuilder::Application(const std::string& id11, const std::vector<std::string>& subBlocks)
{
    data_ += "\x21\xFF";
    data_ += char(id11.size());
    data_ += id11;
    for (const std::string& b : subBlocks) {
        // The length is a single byte and zero ends the list, so a sub-block must hold 1 to 255
        // bytes.
        data_ += char(b.size());
        data_ += b;
    }
    data_ += '\0';
    return *this;
}

GifBuilder& GifBuilder::Comment(const std::string& text)
{
    data_ += "\x21\xFE";
    data_ += char(text.size());
    data_ += text;
    data_ += '\0';
    return *this;
}

GifBuilder& GifBuilder::Image(const Frame& f)
{
    data_ += ',';
    PutLE16(data_, f.left);
    PutLE16(data_, f.top);
    PutLE16(data_, f.width);
    PutLE16(data_, f.height);
    int packed = f.interlaced ? 0x40 : 0;
    int localField = -1;
    if (!f.local.empty()) {
        localField = f.localSizeField >= 0 ? f.localSizeField : SizeFieldFor(f.local.size());
        packed |= 0x80 | localField;
    }
    data_ += char(packed);
    if (localField >= 0) PutTable(data_, f.local, localField);
    // With neither table the field counts as 7, which makes the code size 8 and lets pixels use
    // the full range of a byte. A two-colour table has field 0 and would give 1, so the code size
    // is raised to 2, the smallest the format allows.
    const int tableField = localField >= 0 ? localField : (globalSizeField_ >= 0 ? globalSizeField_ : 7);
    const int m = f.minCodeSize >= 0 ? f.minCodeSize : std::max(2, tableField + 1);
    data_ += char(m);
    int cs = f.codeSize;
    // A local table of more than two colours sets the coding width even when minCodeSize puts
    // another value in the file: four colours give 2. In other cases the data follows the byte
    // written.
    if (cs < 0) cs = (localField > 0) ? localField + 1 : m;
    data_ += LiteralLzw(f.pixels, cs);
    return *this;
}

GifBuilder& GifBuilder::Solid(int left, int top, int width, int height, uint8_t index)
{
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels.assign(size_t(width) * height, index);
    return Image(f);
}

GifBuilder& GifBuilder::Raw(const std::string& bytes)
{
    data_ += bytes;
    return *this;
}

GifBuilder& GifBuilder::Trailer()
{
    data_ += ';';
    return *this;
}

Decoded DecodeBytes(const QByteArray& bytes, bool opaque, uint32_t backColor)
{
    Decoded d;
    // The loader writes the loop count straight into d, which therefore has to be declared first
    // and outlive it. Without a loop block the count stays -1.
    Collector loader(&d.loopCount, backColor);
    loader.ClearToTransparent = !opaque;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    d.code = loader.Decode(&buffer);
    d.frames = std::move(loader.frames);
    return d;
}

Decoded DecodeFile(const std::string& path) { return DecodeBytes(ReadAll(path)); }

QRgb Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

std::string Corpus(const std::string& relative) { return CorpusFile(relative); }

QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened reads as empty, which the loader then reports as GifBadFormat.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void EnsureApp()
{
    // QApplication refers to argc and argv for as long as it lives, so they are static. The
    // application itself is kept until the process ends.
    static int argc = 1;
    static char name[] = "view_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}
