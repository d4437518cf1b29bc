/*
 * Turns a GIF byte stream into a view's list of composed pictures. Decode walks the blocks and
 * passes each image to DecodeFrame, which creates the work picture when needed, points the
 * compositor at it and receives decoded rows through PutRow. FrameDone then gets the finished
 * screen, and GIFX captures it as an ImageItem that shares unchanged tiles with the frame before.
 * The work picture, the compositor and the last capture carry over from frame to frame, so frames
 * must be handled in stream order. A nonzero result ends the walk and leaves the frames already
 * delivered in place.
 */
#include "kelvo/view/gifloader.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "codec/gif_block_reader.h"
#include "codec/gif_model.h"

#include "kelvo/view/gifanimate.h"
#include "kelvo/support/hourcursor.h"

namespace {



// The stream of a QIODevice for the block reader. A QBuffer (how the view holds its bytes)
// is read straight from its memory; the device is left where the parse stopped.
class DeviceSource : public GifByteSource {
public:
    // Positions are absolute in the device. For a 100-byte QBuffer standing at 10, the memory
    // source covers 90 bytes; after 20 of them Position() is 30, and the destructor seeks there.
    explicit DeviceSource(QIODevice* device) : device_(device), start_(device->pos())
    {
        if (auto* buffer = qobject_cast<QBuffer*>(device); buffer && buffer->isReadable()) {
            const QByteArray& bytes = buffer->data();
            // The clamp keeps a start past the end from wrapping into a huge size_t.
            memory_.emplace(reinterpret_cast<const uint8_t*>(bytes.constData()) + start_,
                            size_t(std::max<qint64>(0, bytes.size() - start_)));
        }
    }
    ~DeviceSource() override
    {
        // Reading from memory does not move the QBuffer, so its position is brought up to date
        // here.
        if (memory_) device_->seek(start_ + qint64(memory_->Position()));
    }
    DeviceSource(const DeviceSource&) = delete;
    DeviceSource& operator=(const DeviceSource&) = delete;

    int Byte() override
    {
        if (memory_) return memory_->Byte();
        char c;
        if (!device_->getChar(&c)) return -1;
        ++pos_;
        // The cast keeps bytes from 0x80 up positive; where char is signed, 0xFF would otherwise
        // be returned as -1 and taken for the end.
        return uint8_t(c);
    }
    size_t Read(uint8_t* buffer, size_t n) override
    {
        if (memory_) return memory_->Read(buffer, n);
        const qint64 got = device_->read(reinterpret_cast<char*>(buffer), qint64(n));
        // End of data and a device error both read as 0 bytes, and pos_ counts only what really
        // arrived.
        if (got <= 0) return 0;
        pos_ += uint64_t(got);
        return size_t(got);
    }
    void Skip(size_t n) override
    {
        if (memory_) return memory_->Skip(n);
        const qint64 got = device_->skip(qint64(n));
        if (got > 0) pos_ += uint64_t(got);
    }
    uint64_t Position() const override { return uint64_t(start_) + (memory_ ? memory_->Position() : pos_); }

private:
    QIODevice* device_;
    qint64 start_;
    std::optional<MemoryByteSource> memory_;
    uint64_t pos_ = 0;
};

}  // namespace

uint32_t ColorToRgb(uint32_t colour)
{
    if (colour & 0x80000000u) {
        // A system colour reference: the platform's window colour is the closest stand-in.
        if (qGuiApp) return QGuiApplication::palette().color(QPalette::Window).rgb() | 0xFF000000u;
        return 0xFF000000u;
    }
    // Swaps red and blue and makes the colour opaque: 0x00123456 (blue 0x12, green 0x34, red 0x56)
    // becomes 0xFF563412.
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

bool ReadGifFile(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Sequential devices have no total size to test, so for them only the running check in the
    // loop applies.
    if (!file.isSequential() && file.size() > kMaxGifBytes) return false;
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) break;
        // Tested before appending, so data never passes the limit, even when a file grows while it
        // is read.
        if (data.size() + n > kMaxGifBytes) return false;
        data.append(chunk, qsizetype(n));
    }
    // The caller's array is replaced only after a complete read; every failure leaves it as it
    // was.
    bytes = std::move(data);
    return true;
}

GIFImage::GIFImage(int* loopCountOut, uint32_t backColor) : BackColor(backColor), LoopCountOut(loopCountOut) {}

GIFImage::~GIFImage() = default;

QRgb GIFImage::ClearColour() const { return ClearToTransparent ? 0u : ColorToRgb(BackColor); }

void GIFImage::ExpandPalette(const uint8_t triples[768], uint32_t colours[256])
{
    for (int k = 0; k < 256; ++k)
        colours[k] = uint32_t(triples[3 * k]) | (uint32_t(triples[3 * k + 1]) << 8) | (uint32_t(triples[3 * k + 2]) << 16);
}

const char* GIFImage::ResultText(int code)
{
    // Place 5 belongs to the writer, which the view never runs.
    static const char* const kTexts[] = {"", "No data", "Bad format", "Unknown version", "Decode error",
                                         "Encode error", "Picture too large to show whole"};
    if (code < 0 || code >= int(sizeof kTexts / sizeof kTexts[0])) return "";
    return kTexts[code];
}

int GIFImage::GetByte()
{
    char c;
    if (!Source || !Source->getChar(&c)) return -1;
    return uint8_t(c);
}

qint64 GIFImage::StreamPosition() const
{
    // During Decode the device may lag behind, because a QBuffer is moved only when its source is
    // destroyed.
    if (in_) return qint64(in_->Position());
    return Source ? Source->pos() : 0;
}

int GIFImage::ReadBytes(uint8_t* buffer, int n)
{
    if (!in_ || n <= 0) return 0;
    return int(in_->Read(buffer, size_t(n)));
}

// Interlaced rows jump back up, so such a frame is wanted to its last row. Other rows only go
// down: with a screen 100 high and a frame at top 90, decoding can stop at row 10.
bool GIFImage::RowsWanted() const { return Row < height_ && (Interlaced || top_ + Row < Work.height()); }

void GIFImage::PutRow(const uint8_t* pixels, int n)
{
    if (Row >= height_) return;
    compositor_.DrawRow(Row, pixels, n);
    NextStoredRow(Row, Pass, height_, Interlaced);
}

bool GIFImage::FrameDone(const QImage&, const uint8_t[4], const QRect&) { return true; }

int GIFImage::Decode(QIODevice* stream)
{
    if (!stream) return GifNoData;
    Source = stream;
    DeviceSource in(stream);
    // in_ points at a local object, so it must be cleared before Decode returns.
    in_ = &in;
    GifBlockReader reader(in);
    const GifBlockReader::HeaderResult header = reader.ReadHeader();
    std::memcpy(header_, reader.Header(), sizeof header_);
    int result = GifOk;
    if (header == GifBlockReader::NotGif) {
        result = GifBadFormat;
    } else if (header == GifBlockReader::BadVersion) {
        result = GifBadVersion;
    } else {
        // Entries past the end of a short colour table stay black.
        if (header_[10] & 0x80) {
            ExpandPalette(reader.GlobalPalette(), GlobalColors);
        } else {
            // Without a global table the index becomes a grey level: index 10 gives 0x0A0A0A.
            for (uint32_t i = 0; i < 256; ++i) GlobalColors[i] = i | (i << 8) | (i << 16);
        }
        compositor_.Reset();
        GifImageBlock image;
        while (result == GifOk && reader.NextImage(image)) result = DecodeFrame(reader, image);
        // Read after the last image, since the extension may come anywhere in the stream. Without
        // one the caller's count keeps its value.
        if (reader.HasLoop() && LoopCountOut) *LoopCountOut = reader.LoopCount();
    }
    in_ = nullptr;
    return result;
}

int GIFImage::DecodeFrame(GifBlockReader& reader, const GifImageBlock& image)
{
    std::memcpy(Descriptor, image.Descriptor, sizeof Descriptor);
    std::memcpy(Control, image.Control, sizeof Control);
    left_ = image.Left();
    top_ = image.Top();
    width_ = image.Width();
    height_ = image.Height();
    const bool local = image.LocalTable();
    if (local) ExpandPalette(image.Palette, LocalColors);
    Interlaced = image.Interlaced();

    // The work picture is the logical screen, filled with the background before the first
    // frame. A screen announced with no width or height takes the first frame's extent, and
    // so does one too large to hold (a bogus header over small frames). Until a frame has an
    // extent there is no picture, and the next frame tries again.
    if (Work.isNull()) {
        // 64 bits are needed: a 65535 x 65535 screen has more pixels than an int can count.
        qint64 w = GetLE16(header_ + HdrWidth), h = GetLE16(header_ + HdrHeight);
        if (w == 0) w = left_ + width_;
        if (h == 0) h = top_ + height_;
        if (w * h > kMaxWorkPixels) {
            w = left_ + width_;
            h = top_ + height_;
        }
        if (w * h > kMaxWorkPixels) return GifTooLarge;
        if (w > 0 && h > 0) {
            Work = QImage(int(w), int(h), QImage::Format_ARGB32);
            if (Work.isNull()) return GifTooLarge;
            Work.fill(ClearColour());
            compositor_.Reset();
        }
    }
    // The picture handed out last may share its pixels: bits() gives this one its own.
    if (!Work.isNull())
        compositor_.Attach(reinterpret_cast<uint32_t*>(Work.bits()), Work.width(), Work.height(),
                           size_t(Work.bytesPerLine()) / sizeof(QRgb));
    compositor_.SetClear(ClearColour());

    const uint32_t* colours = local ? LocalColors : GlobalColors;
    // Table entries have a zero top byte, so ColorToRgb never takes them for system colours.
    for (int i = 0; i < 256; ++i) rowColours_[i] = ColorToRgb(colours[i]);
    compositor_.BeginFrame(left_, top_, width_, height_, ControlDisposal(Control),
                           ControlTransparent(Control) ? ControlTransparentIndex(Control) : -1, rowColours_);
    // Valid only after BeginFrame. Changed must cover the area cleared by the previous frame's
    // disposal as well as the new frame, or Capture could share tiles that are out of date.
    const ScreenRect shown = compositor_.Shown(), disposed = compositor_.Disposed();
    Changed = QRect(shown.x, shown.y, shown.w, shown.h);
    if (!disposed.Empty()) Changed |= QRect(disposed.x, disposed.y, disposed.w, disposed.h);
    Row = 0;
    Pass = 0;

    if (width_ == 0 || height_ == 0) {
        // A frame without area draws nothing, but its data must still be passed over to reach the
        // next block. It counts as a frame all the same.
        if (image.CodeSize >= 0) reader.SkipImage();
    } else {
        // Only lack of memory ends the parse; after damaged data the rows still missing are filled
        // below.
        if (!reader.DecodeImage(*this, image) && OutOfMemory()) return GifDecodeError;
        // What damaged data did not give is index 0, as the codec reads it.
        if (RowsWanted()) {
            const std::vector<uint8_t> zeros(size_t(width_), 0);
            while (RowsWanted()) PutRow(zeros.data(), width_);
        }
    }
    // Raised before FrameDone, where GIFX takes a count above 1 to mean that a previous picture
    // exists.
    ++FrameCount;
    const QRect rect(left_, top_, width_, height_);
    if (!FrameDone(Work, Control, rect)) return GifTooLarge;
    return GifOk;
}

void DrawFocusFrame(FramePicture& picture, const QRect& rect)
{
    const QRect r = rect & picture.rect();
    if (r.isEmpty()) return;
    // The XOR leaves alpha alone. Inverting a pixel twice would restore it, so the walk must visit
    // each border pixel once.
    auto invert = [&](int x, int y) { *picture.MutablePixel(x, y) ^= 0x00FFFFFFu; };
    // Walk the border once, inverting every other pixel along the way.
    int step = 0;
    // step runs on around the corners, so the dots stay evenly spaced: a 4 x 4 frame has 12 border
    // pixels, of which 6 are inverted.
    for (int x = r.left(); x <= r.right(); ++x, ++step)
        if (!(step & 1)) invert(x, r.top());
    for (int y = r.top() + 1; y <= r.bottom(); ++y, ++step)
        if (!(step & 1)) invert(r.right(), y);
    // In a frame one row high the bottom edge is the top edge, and walking it again could undo
    // dots. The left edge has the same guard for a width of 1.
    if (r.height() > 1)
        for (int x = r.right() - 1; x >= r.left(); --x, ++step)
            if (!(step & 1)) invert(x, r.bottom());
    if (r.width() > 1)
        for (int y = r.bottom() - 1; y > r.top(); --y, ++step)
            if (!(step & 1)) invert(r.left(), y);
}

// The item with its allocator header, its tile list's header and its place in the list.
static_assert(qint64(sizeof(ImageItem)) + 16 + 16 + 2 * qint64(sizeof(ImageItem*)) <= kFrameOverheadBytes);

GIFX::GIFX(TGIFAnimate* view, int* loopCountOut, uint32_t backColor) : GIFImage(loopCountOut, backColor), View(view) {}

bool GIFX::FrameDone(const QImage& work, const uint8_t control[4], const QRect& rect)
{
    MaxWidth = std::max(MaxWidth, work.width());
    MaxHeight = std::max(MaxHeight, work.height());
    try {
        auto item = std::make_unique<ImageItem>();
        // The previous picture contains its dotted frame but the work picture does not, so the
        // marked area is captured again even where the GIF changed nothing.
        const qint64 bytes = kFrameOverheadBytes + item->Bitmap.Capture(work, FrameCount > 1 ? &last_ : nullptr, Changed | marked_);
        if (ComposedBytes + bytes > MemoryLimit) return false;
        marked_ = QRect();
        if (View->ShowSlideFrame && (rect.width() < MaxWidth || rect.height() < MaxHeight)) {
            DrawFocusFrame(item->Bitmap, rect);
            marked_ = rect & work.rect();
        }
        item->Delay = ControlDelay(control) * 10;
        item->Disposal = uint8_t(ControlDisposal(control));
        // Taken after the dotted frame is drawn, which is why marked_ has to be remembered for the
        // next capture.
        last_ = item->Bitmap;
        View->Images.push_back(item.get());   // on failure the list is unchanged and item still owns
        item.release();
        ComposedBytes += bytes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Progress can let pending events run, so it comes after the item is in the list and counted.
    if (Busy) Busy->Progress(long(StreamPosition()));
    return true;
}
