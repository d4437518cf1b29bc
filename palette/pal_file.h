#pragma once
// Microsoft RIFF palette files (".pal"): "RIFF", size, "PAL data", chunk size, version 0x0300,
// count, then count entries of red, green, blue, flags. All numbers little-endian; the file
// is 24 + 4 x count bytes long. Colours are red | green << 8 | blue << 16.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The whole file for these colours (every flags byte 0).
std::vector<uint8_t> PalFileBytes(const std::vector<uint32_t>& colours);

// The colours of a palette file's bytes: at most 256, and no more than the file really holds
// (a file that announces more entries than it has gives the whole ones it has). False when
// the bytes are no RIFF palette or hold no whole entry; colours is then left alone.
bool ParsePalFile(const uint8_t* data, size_t size, std::vector<uint32_t>& colours);

enum class PalRead {
    Ok,
    CannotOpen,  // missing, unreadable, or not a plain file
    NotPalette,  // no palette in it (or none that could be used): nothing to take
};
// Reads a palette file (only its first 24 + 4 x 256 bytes matter).
PalRead ReadPalFile(const std::string& path, std::vector<uint32_t>& colours);

// Writes the colours to path through a file beside it that replaces it only once it is
// completely written, so an existing file is either untouched or the whole new palette.
// Saving over a link writes the file it points to; an existing file keeps its permission
// bits. False, with the errno in *error, when anything failed.
bool WritePalFile(const std::string& path, const std::vector<uint32_t>& colours, int* error = nullptr);
