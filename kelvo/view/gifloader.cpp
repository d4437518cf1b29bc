#include "kelvo/view/gifloader.h"

#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "kelvo/view/gifanimate.h"
#include "kelvo/support/hourcursor.h"

namespace {

inline int LE16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Fills rect of an ARGB32 picture (rect already inside it).
void FillRect(QImage& img, const QRect& rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y)) + rect.left();
        std::fill(line, line + rect.width(), colour);
    }
}

// Copies src (same format) into img with its top left corner at `at`.
void CopyInto(QImage& img, const QImage& src, QPoint at)
{
    const QRect target = QRect(at, src.size()) & img.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - at.y())) + (target.left() - at.x());
        QRgb* to = reinterpret_cast<QRgb*>(img.scanLine(y)) + target.left();
        std::memcpy(to, from, size_t(target.width()) * sizeof(QRgb));
    }
}

// Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1.
constexpr int kPassStep[4] = {8, 8, 4, 2};
constexpr int kPassStart[4] = {0, 4, 2, 1};

// An internal marker: the data ended inside a frame's header; the parse ends with GifOk.
constexpr int kDataEnded = -1;

}  // namespace

uint32_t ColorToRgb(uint32_t colour)
{
    if (colour & 0x80000000u) {
        // A system colour reference: the platform's window colour is the closest stand-in.
        if (qGuiApp) return QGuiApplication::palette().color(QPalette::Window).rgb() | 0xFF000000u;
        return 0xFF000000u;
    }
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

bool ReadGifFile(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (!file.isSequential() && file.size() > kMaxGifBytes) return false;
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) break;
        if (data.size() + n > kMaxGifBytes) return false;
        data.append(chunk, qsizetype(n));
    }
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

int GIFImage::ReadBytes(uint8_t* buffer, int n)
{
    if (!Source || n <= 0 || dataEnded_) return 0;
    // Once no further row can land on the picture, stop feeding the decoder: the rest of
    // the frame's data is skipped unread, so a frame announcing far more pixels than the
    // screen holds costs no more than the part that shows.
    if (Row >= height_ || (!Interlaced && top_ + Row >= Work.height())) return 0;
    const qint64 got = Source->read(reinterpret_cast<char*>(buffer), n);
    if (got <= 0) return 0;
    // Follow the sub-block framing, so that after the decoder stops the rest of the
    // frame's sub-blocks can be passed over and never taken for blocks of their own.
    int i = 0;
    while (i < got) {
        if (expectSize_) {
            const int size = buffer[i++];
            if (size == 0) {
                dataEnded_ = true;
                break;
            }
            blockLeft_ = size;
            expectSize_ = false;
        } else {
            const int take = std::min<int>(blockLeft_, int(got) - i);
            i += take;
            blockLeft_ -= take;
            if (blockLeft_ == 0) expectSize_ = true;
        }
    }
    return int(got);
}

bool GIFImage::RowsWanted() const { return Row < height_ && (Interlaced || top_ + Row < Work.height()); }

void GIFImage::PutRow(const uint8_t* pixels, int n)
{
    if (Row >= height_) return;
    const int y = top_ + Row;
    const int end = std::min({n, width_, Work.width() - left_});
    if (y < Work.height() && end > 0) {
        QRgb* line = reinterpret_cast<QRgb*>(Work.scanLine(y)) + left_;
        if (useTransparent_) {
            for (int i = 0; i < end; ++i)
                if (pixels[i] != transparent_) line[i] = rowColours_[pixels[i]];
        } else {
            for (int i = 0; i < end; ++i) line[i] = rowColours_[pixels[i]];
        }
    }
    if (Interlaced) {
        // Passes whose first row lies below the frame are skipped, so frames of 2 to 4
        // rows are placed like taller ones.
        Row += kPassStep[Pass];
        while (Row >= height_ && Pass < 4) {
            ++Pass;
            Row = Pass < 4 ? kPassStart[Pass] : height_;
        }
    } else {
        ++Row;
    }
}

bool GIFImage::FrameDone(const QImage&, const uint8_t[4], const QRect&) { return true; }

void GIFImage::SkipSubBlocks()
{
    for (;;) {
        const int size = GetByte();
        if (size <= 0) return;
        if (Source->skip(size) < size) return;
    }
}

int GIFImage::Decode(QIODevice* stream)
{
    if (!stream) return GifNoData;
    Source = stream;
    std::memset(header_, 0, sizeof header_);
    stream->read(reinterpret_cast<char*>(header_), sizeof header_);
    if (std::memcmp(header_, "GIF", 3) != 0) return GifBadFormat;
    if (std::memcmp(header_ + 3, "87a", 3) != 0 && std::memcmp(header_ + 3, "89a", 3) != 0) return GifBadVersion;

    // Entries past the end of a short colour table stay black.
    uint8_t triples[768] = {};
    if (header_[10] & 0x80) {
        stream->read(reinterpret_cast<char*>(triples), 3 << ((header_[10] & 7) + 1));
        ExpandPalette(triples, GlobalColors);
    } else {
        for (uint32_t i = 0; i < 256; ++i) GlobalColors[i] = i | (i << 8) | (i << 16);
    }
    // Graphic control values stay in force for the following frames until replaced.
    std::memset(Control, 0, sizeof Control);

    for (;;) {
        const int b = GetByte();
        if (b == -1 || b == 0x3B) return GifOk;
        if (b == 0x21) {
            const int label = GetByte();
            if (label < 0) return GifOk;
            // Only the first application extension of the stream may set the loop count.
            bool examine = label == 0xFF && !appSeen_;
            if (label == 0xFF) appSeen_ = true;
            uint8_t block[255];
            for (;;) {
                const int size = GetByte();
                if (size <= 0) break;
                const int got = int(std::max<qint64>(0, stream->read(reinterpret_cast<char*>(block), size)));
                if (label == 0xF9) {
                    std::memcpy(Control, block, size_t(std::min(got, 4)));
                } else if (examine) {
                    examine = false;
                    if (got == 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0) {
                        const int s = GetByte();
                        if (s <= 0) break;
                        const int got2 = int(std::max<qint64>(0, stream->read(reinterpret_cast<char*>(block), s)));
                        if (s == 3 && got2 == 3 && LoopCountOut) *LoopCountOut = LE16(block + 1);
                        if (got2 < s) break;
                    }
                }
                if (got < size) break;
            }
        } else if (b == 0x2C) {
            const int r = DecodeFrame();
            if (r == kDataEnded) return GifOk;
            if (r != GifOk) return r;
        }
        // Any other byte is passed over.
    }
}

int GIFImage::DecodeFrame()
{
    Descriptor[0] = 0x2C;
    if (Source->read(reinterpret_cast<char*>(Descriptor + 1), 9) < 9) return kDataEnded;
    left_ = LE16(Descriptor + 1);
    top_ = LE16(Descriptor + 3);
    width_ = LE16(Descriptor + 5);
    height_ = LE16(Descriptor + 7);
    const int packed = Descriptor[9];
    const bool local = packed & 0x80;
    if (local) {
        uint8_t triples[768] = {};
        Source->read(reinterpret_cast<char*>(triples), 3 << ((packed & 7) + 1));
        ExpandPalette(triples, LocalColors);
    }
    const int m = GetByte();
    int codeSize;
    if (local && (packed & 7) != 0)
        codeSize = (packed & 7) + 1;
    else if (m > 0)
        codeSize = m;
    else
        codeSize = (header_[10] & 7) + 1;
    Interlaced = packed & 0x40;

    // The work picture is the logical screen, filled with the background before the first
    // frame. A screen announced with no width or height takes the first frame's extent, and
    // so does one too large to hold (a bogus header over small frames). Until a frame has an
    // extent there is no picture, and the next frame tries again.
    if (Work.isNull()) {
        qint64 w = LE16(header_ + 6), h = LE16(header_ + 8);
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
        }
    }

    // The previous frame's disposal acts now, after it has been shown, on its own area.
    if (prevDisposal_ == 2 && !prevRect_.isEmpty())
        FillRect(Work, prevRect_, ClearColour());
    else if (prevDisposal_ == 3 && !Previous.isNull())
        CopyInto(Work, Previous, prevRect_.topLeft());

    const QRect rect(left_, top_, width_, height_);
    const QRect shown = rect & Work.rect();
    Changed = shown;
    if (prevDisposal_ == 2 || prevDisposal_ == 3) Changed |= prevRect_;
    const int disposal = (Control[0] >> 2) & 7;
    Previous = disposal == 3 && !shown.isEmpty() ? Work.copy(shown) : QImage();

    const uint32_t* colours = local ? LocalColors : GlobalColors;
    for (int i = 0; i < 256; ++i) rowColours_[i] = ColorToRgb(colours[i]);
    useTransparent_ = Control[0] & 1;
    transparent_ = Control[3];
    Row = 0;
    Pass = 0;
    expectSize_ = true;
    blockLeft_ = 0;
    dataEnded_ = false;

    if (m >= 0) {
        if (width_ == 0 || height_ == 0) {
            SkipSubBlocks();
        } else {
            if (!DecodeImage(width_, codeSize)) return GifDecodeError;
            if (!dataEnded_) {
                if (!expectSize_ && blockLeft_ > 0) Source->skip(blockLeft_);
                SkipSubBlocks();
            }
        }
    }
    ++FrameCount;
    prevDisposal_ = disposal;
    prevRect_ = shown;
    if (!FrameDone(Work, Control, rect)) return GifTooLarge;
    return GifOk;
}

void DrawFocusFrame(FramePicture& picture, const QRect& rect)
{
    const QRect r = rect & picture.rect();
    if (r.isEmpty()) return;
    auto invert = [&](int x, int y) { *picture.MutablePixel(x, y) ^= 0x00FFFFFFu; };
    // Walk the border once, inverting every other pixel along the way.
    int step = 0;
    for (int x = r.left(); x <= r.right(); ++x, ++step)
        if (!(step & 1)) invert(x, r.top());
    for (int y = r.top() + 1; y <= r.bottom(); ++y, ++step)
        if (!(step & 1)) invert(r.right(), y);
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
        const qint64 bytes = kFrameOverheadBytes + item->Bitmap.Capture(work, FrameCount > 1 ? &last_ : nullptr, Changed | marked_);
        if (ComposedBytes + bytes > MemoryLimit) return false;
        marked_ = QRect();
        if (View->ShowSlideFrame && (rect.width() < MaxWidth || rect.height() < MaxHeight)) {
            DrawFocusFrame(item->Bitmap, rect);
            marked_ = rect & work.rect();
        }
        item->Delay = LE16(control + 1) * 10;
        item->Disposal = uint8_t((control[0] >> 2) & 7);
        last_ = item->Bitmap;
        View->Images.push_back(item.get());   // on failure the list is unchanged and item still owns
        item.release();
        ComposedBytes += bytes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (Busy) Busy->Progress(long(Source->pos()));
    return true;
}
