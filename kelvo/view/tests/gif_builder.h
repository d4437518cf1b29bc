#pragma once
// Small GIF streams made to order for the view's tests, and the helpers they share.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvo/view/gifloader.h"

// Builds a GIF stream block by block. Image data is coded with literal codes only (a
// clear code whenever the code width would grow), which any LZW decoder reads.
class GifBuilder {
public:
    // The header and logical screen; colours (RGB triples as 0xRRGGBB) become the global
    // table when given, its size field the smallest that holds them.
    explicit GifBuilder(int width, int height, const std::vector<uint32_t>& colours = {}, const char* version = "89a");
    GifBuilder& Control(int disposal, int delayCs, int transparent = -1);
    GifBuilder& Application(const std::string& id11, const std::vector<std::string>& subBlocks);
    GifBuilder& Netscape(int loops) { return Application("NETSCAPE2.0", {std::string{1, char(loops & 0xFF), char(loops >> 8)}}); }
    GifBuilder& Comment(const std::string& text);
    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<uint8_t> pixels;        // in stored order, width x height (may be shorter)
        bool interlaced = false;
        std::vector<uint32_t> local;        // local table; empty: none
        int localSizeField = -1;            // size field of the local table; -1: smallest
        int minCodeSize = -1;               // the byte in the file; -1: from the tables
        int codeSize = -1;                  // width the data is coded for; -1: as a decoder picks it
    };
    GifBuilder& Image(const Frame& frame);
    // A frame of one colour index.
    GifBuilder& Solid(int left, int top, int width, int height, uint8_t index);
    GifBuilder& Raw(const std::string& bytes);
    GifBuilder& Trailer();
    QByteArray Bytes() const { return QByteArray(data_.data(), qsizetype(data_.size())); }
    std::string Str() const { return data_; }

private:
    std::string data_;
    int globalSizeField_ = -1;
};

// Codes indices with literal codes only, as sub-blocks and the terminator.
std::string LiteralLzw(const std::vector<uint8_t>& indices, int codeSize);

// What a decode gave: every composed frame with its control bytes and rectangle.
struct DecodedFrame {
    QImage picture;
    uint8_t control[4];
    QRect rect;
};
struct Decoded {
    int code = -1;
    int loopCount = -1;
    std::vector<DecodedFrame> frames;
};
// Decodes bytes with the loader, on transparency (or on backColor when opaque is set).
Decoded DecodeBytes(const QByteArray& bytes, bool opaque = false, uint32_t backColor = 0);
Decoded DecodeFile(const std::string& path);

QRgb Opaque(uint32_t rgb);   // 0xRRGGBB to an opaque QRgb
std::string Corpus(const std::string& relative);
QByteArray ReadAll(const std::string& path);
// Makes the QApplication the widget tests need (once).
void EnsureApp();
