#pragma once
// Opening a BMP or JPEG picture: it is converted into a one-image GIF file in a temporary
// folder, which then stands in for the picture. A GIF passes unchanged.

#include <cstdint>
#include <cstdio>
#include <string>

#include "codec/host.h"
#include "codec/lzw.h"

struct RasterPicture;

// The wait message shown while a picture is converted, and the user's way to stop it.
// The defaults do nothing, which is what a caller without a window wants.
class ConvertObserver {
public:
    virtual ~ConvertObserver() = default;
    virtual void Show(const char* /*text*/) {}
    virtual void Close() {}
    virtual bool ClosedByUser() { return false; }
    // Lets pending window events run.
    virtual void ProcessEvents() {}
};

// Error messages of the conversion (error icon, no caption).
class ConvertMessages {
public:
    virtual ~ConvertMessages() = default;
    virtual void Error(const char* text) = 0;
};

struct ConvertContext {
    CodecHost& host;              // numbered texts
    ConvertMessages& messages;
    ConvertObserver* wait = nullptr;
    std::string tempFolder;       // where the converted GIF goes; empty: the private temporary folder
};

// What the first bytes of a file say it is ("GIF"; 0xFF 0xD8 0xFF; "BM").
enum class PictureKind { Unreadable, Gif, Jpeg, Bmp, Other };
PictureKind SniffPicture(const std::string& fileName);

// True when `currentName` now names a GIF file that can be opened: unchanged for a GIF,
// the converted file for a BMP or JPEG picture. False when the open must stop; the reason
// has been shown, unless the user closed the wait message.
bool ConvertPicture(std::string& currentName, ConvertContext& ctx);
// The JPEG branch of ConvertPicture.
bool ConvertJpeg(std::string& currentName, ConvertContext& ctx);

// Both write a one-image GIF89a file with a 256-entry global colour table through the
// codec's writer and return 0, or 5 when the file cannot be fully written (nothing is then
// left at `fileName`).
// SaveBitmap takes an 8-bit picture with its own palette; SaveIndexed an index buffer of
// width x height bytes and a 768-byte colour table.
int SaveBitmap(const std::string& fileName, const RasterPicture& picture);
int SaveIndexed(const std::string& fileName, const uint8_t* indices, const uint8_t* palette, int width, int height);

