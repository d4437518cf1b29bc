#pragma once
// The view's GIF loader: composes every frame of a GIF87a/GIF89a stream on a work picture
// the size of the logical screen, the way a GIF89a player shows it. The stream is walked by
// the codec's block reader and the frames drawn by its screen compositor, so the view shows
// exactly the frames, loop count and pictures the compression run reads. GIFImage hands
// each composed frame to FrameDone; GIFX fills a TGIFAnimate with them.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstdint>

#include "codec/lzw.h"
#include "codec/screen_compositor.h"
#include "kelvo/view/framepicture.h"

class GifBlockReader;
class GifByteSource;
struct GifImageBlock;
class QIODevice;
class QString;
class TGIFAnimate;
class THourCursor;

// Result codes of GIFImage::Decode.
enum : int {
    GifOk = 0,            // the trailer or the end of the data was reached
    GifNoData = 1,        // no stream was given
    GifBadFormat = 2,     // the signature is not "GIF"
    GifBadVersion = 3,    // the version is neither "87a" nor "89a"
    GifDecodeError = 4,   // the LZW decoder could not run (no memory for it); frames so far stand
    GifTooLarge = 6,      // the pictures would pass the memory limits below; frames so far stand
};

// Memory limits. The work picture (the logical screen, 4 bytes a pixel) may hold at most
// kMaxWorkPixels pixels; a view keeps one composed picture per frame and stops loading,
// keeping what it has, once their total would pass kMaxComposedBytes. Frames share the
// tiles they leave unchanged (FramePicture), so real animations stay far below: the 380
// frames of a 472 x 298 animation of small changes take a few megabytes.
constexpr qint64 kMaxWorkPixels = qint64(64) << 20;      // e.g. 8192 x 8192
constexpr qint64 kMaxComposedBytes = qint64(1) << 30;   // 1 GiB per view
// What each kept frame costs besides its tiles: its ImageItem and the heap blocks around
// it (allocator headers, its place in the view's list). Charged against kMaxComposedBytes,
// so millions of tiny frames stop at the limit as well as a few large ones do.
constexpr qint64 kFrameOverheadBytes = 128;

// GIF files larger than this are not read (their raw bytes stay in memory beside the pictures).
constexpr qint64 kMaxGifBytes = qint64(256) << 20;
// Reads a whole GIF file into bytes: false when it cannot be opened or read, or passes
// kMaxGifBytes (also for endless devices and pipes, which are read only up to that).
bool ReadGifFile(const QString& name, QByteArray& bytes);

// Colour values are 0x00BBGGRR: red in the lowest byte, then green, then blue.
uint32_t ColorToRgb(uint32_t colour);   // to a QRgb (opaque); system colours via the palette

class GIFImage : public GIFLZW {
public:
    // loopCountOut receives the looping extension's count (may be null);
    // backColor is the colour value the picture starts with and disposals clear to.
    GIFImage(int* loopCountOut, uint32_t backColor);
    ~GIFImage() override;

    uint32_t GlobalColors[256] = {};
    uint32_t LocalColors[256] = {};
    uint32_t BackColor = 0;
    // Compose on full transparency instead of BackColor (for writing frames out as RGBA).
    bool ClearToTransparent = false;
    QImage Work;       // the logical screen, ARGB32
    uint8_t Descriptor[10] = {};
    uint8_t Control[4] = {};
    QIODevice* Source = nullptr;
    int* LoopCountOut = nullptr;
    bool Interlaced = false;
    int Row = 0;
    int Pass = 0;
    int FrameCount = 0;
    // The part of Work that changed since the previous frame was done.
    QRect Changed;

    // Parses the stream from its current position; returns one of the codes above. A
    // damaged frame is kept with what could be decoded (the rest drawn as index 0), and the
    // frames after it are read, as the codec reads them.
    int Decode(QIODevice* stream);
    // The next byte of Source (0..255), or -1 at or past its end.
    int GetByte();
    // 256 triples (red, green, blue) into 256 colour values.
    static void ExpandPalette(const uint8_t triples[768], uint32_t colours[256]);
    // The message shown for a result code ("" for 0 and for codes without one).
    static const char* ResultText(int code);

    int ReadBytes(uint8_t* buffer, int n) override;
    void PutRow(const uint8_t* pixels, int n) override;
    // False once no further row of the frame can land on the picture.
    bool RowsWanted() const override;
    // Called after each frame with the work picture, the frame's own control bytes (zeros
    // when it has no control extension) and its rectangle as the file gives it. Returning
    // false stops the parse with GifTooLarge (the frame is not kept).
    virtual bool FrameDone(const QImage& work, const uint8_t control[4], const QRect& rect);

protected:
    // Bytes of the stream parsed so far.
    qint64 StreamPosition() const;

private:
    int DecodeFrame(GifBlockReader& reader, const GifImageBlock& image);
    QRgb ClearColour() const;

    uint8_t header_[13] = {};
    QRgb rowColours_[256] = {};
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    ScreenCompositor compositor_;
    GifByteSource* in_ = nullptr;   // the stream while Decode runs
};

// Fills a view: every composed frame becomes one of its ImageItems.
class GIFX : public GIFImage {
public:
    GIFX(TGIFAnimate* view, int* loopCountOut, uint32_t backColor);

    TGIFAnimate* View;
    THourCursor* Busy = nullptr;   // not owned
    int MaxWidth = 0;
    int MaxHeight = 0;
    qint64 ComposedBytes = 0;   // memory taken by the pictures kept so far
    qint64 MemoryLimit = kMaxComposedBytes;

    bool FrameDone(const QImage& work, const uint8_t control[4], const QRect& rect) override;

private:
    FramePicture last_;      // the previous frame's picture, whose unchanged tiles are shared
    QRect marked_;           // where the previous frame's dotted frame was drawn
};

// Inverts every other pixel along the inside of rect (clipped to the picture): the dotted
// frame that marks a frame smaller than the picture.
void DrawFocusFrame(FramePicture& picture, const QRect& rect);
