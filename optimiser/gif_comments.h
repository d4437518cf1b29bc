#pragma once
// The comment extensions of a GIF file's bytes: read, removed and put in, for results that
// carry an author's credits only when asked to.

#include <cstdint>
#include <string>
#include <vector>

// Appends one comment extension holding text (in sub-blocks of up to 255 bytes).
void AppendGifComment(std::vector<uint8_t>& file, const std::string& text);

// The comment extensions of a GIF file in file order (each one's data joined), for carrying
// them into a result; an unreadable file gives none.
std::vector<std::string> ReadGifComments(const std::vector<uint8_t>& file);

// Removes every comment extension from a GIF file's bytes; false (bytes unchanged) when
// they cannot be walked to the trailer as a GIF.
bool StripGifComments(std::vector<uint8_t>& file);

// Puts comment extensions into a GIF file's bytes right after its header and global colour
// table (and marks it GIF89a). False when the bytes are not a GIF with a whole header.
bool InsertGifComments(std::vector<uint8_t>& file, const std::vector<std::string>& comments);
