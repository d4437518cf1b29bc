#pragma once
// Reading a GIF file into the frame model and writing the model back as a GIF file.

#include <cstdint>
#include <cstdio>
#include <string>

#include "codec/gif_model.h"
#include "codec/host.h"

// Limits that keep a hostile file from taking unbounded memory; real files stay far below.
constexpr uint64_t kMaxFramePixels = uint64_t(16384) * 16384 * 2;   // one frame
constexpr uint64_t kMaxTotalPixels = uint64_t(1) << 31;             // all frames of a file

// Reads doc.FSourceName into doc.FFrames and the Src members. False when the file could
// not be opened or is not a GIF (the report line says which); a damaged or truncated
// file still gives true with the frames read so far.
bool ReadGif(GifDocument& doc, CodecHost& host);

// Writes the Out side as a GIF file and returns its size in bytes; 0, with a report line
// and no file left behind, when it cannot be created or fully written.
uint32_t WriteGif(GifDocument& doc, CodecHost& host, const std::string& path);

// Encodes one frame's pixels (sub-blocks and terminator) into the open file.
bool WriteFrameData(int codeSize, FILE* file, bool interlaced, int height, int width, const uint8_t* pixels);
