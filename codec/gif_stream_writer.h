#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The one writer of GIF streams: blocks in the order given, into a file that appears at its
// path only once Finish succeeds (PendingFile). WriteGif writes the frame model through it,
// the picture import its one-image files.
class PendingFile;

class GifStreamWriter {
public:
    // scratch: a temporary version, not flushed to the disk (see PendingFile).
    explicit GifStreamWriter(const std::string& path, bool scratch = false);
    // Into memory: Finish hands the stream to *memory; path only names it in messages.
    GifStreamWriter(const std::string& path, std::vector<uint8_t>* memory);
    ~GifStreamWriter();
    GifStreamWriter(const GifStreamWriter&) = delete;
    GifStreamWriter& operator=(const GifStreamWriter&) = delete;

    // errno of the first failure (kBadPixels: pixels that do not fit their code size), 0 while all is well.
    int Error() const;
    static constexpr int kBadPixels = -1;

    // The 13 header bytes as given, then the global table when the header announces one.
    void Header(const uint8_t header[13], const uint8_t* globalPalette);
    // The looping block with its 3 data bytes (sub-block id, 16-bit count).
    void Loop(const uint8_t data[3]);
    // A graphic control extension with its 4 bytes.
    void Control(const uint8_t control[4]);
    // The descriptor, the local table when the descriptor announces one, the code size byte
    // and the pixels' data (width x height of the descriptor, rows stride bytes apart).
    // False (and the file fails) when they could not be written.
    bool Image(const uint8_t descriptor[10], const uint8_t* palette, int codeSize, const uint8_t* pixels,
               size_t stride);
    // The same with the pixels' data coded already (sub-blocks and terminator).
    bool Image(const uint8_t descriptor[10], const uint8_t* palette, int codeSize, const std::vector<uint8_t>& data);
    // Marks the file failed with an errno value or kBadPixels.
    void Fail(int error);
    // The trailer; flushes and renames into place. The length, or 0 (nothing left behind).
    uint32_t Finish();

private:
    PendingFile* out_;
};
