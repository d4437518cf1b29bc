#pragma once
// Reading a GIF file into the frame model and writing the model back as a GIF file.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/gif_model.h"
#include "codec/host.h"

// Memory limits of the reader. Every frame holds two buffers of width x height bytes (as
// read and as to be written), so a pixel costs two bytes.
// - One frame may have at most kMaxFramePixels pixels: a 16384 x 16384 frame loads, the
//   65535 x 65535 a descriptor can announce does not.
// - All frames of a file together may have at most kMaxTotalPixels pixels (640 MiB of
//   buffers), so that a compression run on them, which reads its written versions back to
//   compare them, stays within its 2 GiB (kMaxRunBytes: at most six bytes a pixel).
// - Within that, a file gets no more pixels than its data could describe: LZW codes are at
//   least 9 bits and none stands for more than 4096 pixels, so kPixelsPerFileByte pixels per
//   byte of file is more than any real file needs, plus kMinPixelBudget (a 4096 x 4096
//   frame) for frames whose data is missing. The same holds for each frame and the part of
//   the file after its descriptor, where its data is. A small file announcing huge frames
//   thus gets no more than a few tens of MiB, and a run on it no more than a moment's work.
// - Each frame is also charged kFrameRecordPixels for its record (palettes, descriptors and
//   the small allocations around it), so a file of many tiny or empty frames is held to the
//   same limits as one of large frames.
// Past a limit the reader stops with a report line and keeps the frames it has.
constexpr uint64_t kMaxFramePixels = uint64_t(16384) * 16384;
constexpr uint64_t kMaxTotalPixels = uint64_t(320) << 20;
constexpr uint64_t kPixelsPerFileByte = 4096;
constexpr uint64_t kMinPixelBudget = uint64_t(1) << 24;
constexpr uint64_t kFrameRecordPixels = (sizeof(BMPItem) + 128) / 2;  // at two bytes a pixel

// Numbered messages of the codec beyond those of the reader's summary.
enum : int {
    kTextCannotWrite = 5097,  // "Cannot write %s: %s" (path, reason); nothing is left behind
    kTextTooLarge = 5098,     // "%s is too large to load in full; %d frame(s) kept"
};

// Reads doc.FSourceName into doc.FFrames and the Src members. False when the file could
// not be opened or is not a GIF (the report line says which); a damaged or truncated
// file still gives true with the frames read so far.
bool ReadGif(GifDocument& doc, CodecHost& host);
// The same for a whole file already in memory (doc.FSourceName only names it in messages).
bool ReadGifBytes(GifDocument& doc, CodecHost& host, const uint8_t* data, size_t size);

// Writes the Out side as a GIF file and returns its size in bytes; 0, with a report line
// and no file left behind, when it cannot be created or fully written. The file is written
// beside `path` under a passing name and renamed over it only when complete, so a failure
// never harms a file that was there before. The version is "89a" when the file holds any
// extension (a control extension, the looping block), "87a" otherwise. A scratch file (a
// candidate of the run in its temporary folder) is not flushed to the disk. With memory
// given, the file's bytes go there instead and nothing is written (path names it in messages).
uint32_t WriteGif(GifDocument& doc, CodecHost& host, const std::string& path, bool scratch = false,
                  std::vector<uint8_t>* memory = nullptr);

// Encodes one frame's pixels (sub-blocks and terminator) into the open file. False when a
// write fell short (the file's error flag is set), memory ran out (errno is ENOMEM) or the
// pixels could not be encoded, a value being too big for the code size (errno is 0).
// Rows are `stride` bytes apart (0: width).
bool WriteFrameData(int codeSize, FILE* file, bool interlaced, int height, int width, const uint8_t* pixels,
                    size_t stride = 0);
