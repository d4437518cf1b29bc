#pragma once
// Decoders of the picture files the import accepts. Both deliver what the GIF writer
// and the quantiser take: an 8-bit picture with its own palette, or true-colour rows.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct RasterPicture {
    int Width = 0;
    int Height = 0;
    int SourceBits = 0;      // bits per pixel of the file
    bool Indexed = false;    // 8 bits or fewer: Pixels are palette indices
    uint8_t Palette[768] = {};
    int PaletteCount = 0;    // entries the file gave (the rest of Palette is zero)
    // Indexed: width bytes a row. Otherwise blue, green, red a pixel and width mod 4 fill
    // bytes a row (zero). Rows from the top.
    std::unique_ptr<uint8_t[]> Pixels;

    size_t Stride() const { return Indexed ? size_t(Width) : size_t(Width) * 3 + size_t(Width % 4); }
};

// Why a picture could not be read: TextId 0 means Text is the decoder's own message;
// otherwise TextId is a numbered message taking the width and height as arguments.
struct ReadError {
    int TextId = 0;
    std::string Text;
    long long Width = 0, Height = 0;
};

// Numbered messages of the import beyond the shared ones.
enum : int {
    kTextTooLargeForGif = 5100,   // wider or higher than a GIF can be
    kTextTooManyPixels = 5101,    // more pixels than the codec takes
};

// Refuses sizes a GIF cannot hold or the codec would not take. True when w x h is fine.
bool CheckPictureSize(long long width, long long height, ReadError& error);

// Both read the whole picture from an open file positioned anywhere; false with `error`
// filled when the file is damaged, unsupported, too large, or memory runs out.
bool ReadBmp(std::FILE* file, RasterPicture& picture, ReadError& error);
bool ReadJpeg(std::FILE* file, RasterPicture& picture, ReadError& error);
