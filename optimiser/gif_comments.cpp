/*
 * Walks a GIF's block structure in memory to read, drop or add comment extensions without decoding
 * pixels. Reading, stripping and inserting start from HeaderLength, where 0 means the bytes cannot
 * be used; the first two then move a BlockWalk from block to block. Stripping builds a second
 * buffer and swaps it in only on success, while appending and inserting change the given vector
 * directly.
 */
#include "optimiser/gif_comments.h"

#include <algorithm>
#include <cstring>

#include "codec/gif_model.h"

void AppendGifComment(std::vector<uint8_t>& g, const std::string& text)
{
    g.push_back(0x21);
    g.push_back(0xFE);
    // 300 bytes of text become sub-blocks of 255 and 45. Empty text skips the loop, leaving just
    // the introducer, label and terminator, which ReadGifComments returns as an empty string.
    for (size_t at = 0; at < text.size();) {
        const size_t n = std::min<size_t>(255, text.size() - at);
        g.push_back(uint8_t(n));
        g.insert(g.end(), text.begin() + long(at), text.begin() + long(at + n));
        at += n;
    }
    g.push_back(0);
}

namespace {

// Steps over the blocks of a GIF held in memory; false at the end or on damage.
struct BlockWalk {
    const std::vector<uint8_t>& f;
    size_t at = 0;
    bool SkipSubBlocks()
    {
        while (at < f.size()) {
            const size_t n = f[at++];
            if (n == 0) return true;
            // This may step past the end on cut-off data; the loop test then fails and the result
            // is false, so no byte out there is read.
            at += n;
        }
        return false;
    }
};

size_t HeaderLength(const std::vector<uint8_t>& f)
{
    if (f.size() < 13 || std::memcmp(f.data(), "GIF8", 4) != 0) return 0;
    size_t n = 13;
    // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, so the first block
    // starts at 781.
    if (f[HdrPacked] & 0x80) n += size_t(3) << ((f[HdrPacked] & 7) + 1);
    return n <= f.size() ? n : 0;
}

}  // namespace

// On damage the walk stops and the comments completed before it are still returned; one cut off
// midway is dropped. Unlike StripGifComments, it passes over unknown bytes between blocks.
std::vector<std::string> ReadGifComments(const std::vector<uint8_t>& f)
{
    std::vector<std::string> out;
    BlockWalk w{f, HeaderLength(f)};
    if (!w.at) return out;
    while (w.at < f.size()) {
        const uint8_t b = f[w.at++];
        if (b == 0x21 && w.at < f.size()) {
            const uint8_t label = f[w.at++];
            if (label != 0xFE) {
                if (!w.SkipSubBlocks()) break;
                continue;
            }
            std::string text;
            bool whole = false;
            while (w.at < f.size()) {
                const size_t n = f[w.at++];
                if (n == 0) {
                    whole = true;
                    break;
                }
                if (w.at + n > f.size()) break;
                text.append(reinterpret_cast<const char*>(f.data() + w.at), n);
                w.at += n;
            }
            if (!whole) break;
            out.push_back(std::move(text));
        } else if (b == 0x2C) {
            if (w.at + 9 > f.size()) break;
            // Counted from after the 0x2C, the packed byte is the last of the descriptor's nine;
            // its top bit announces a local colour table to step over.
            const uint8_t packed = f[w.at + 8];
            w.at += 9;
            if (packed & 0x80) w.at += size_t(3) << ((packed & 7) + 1);
            ++w.at;  // code size
            if (!w.SkipSubBlocks()) break;
        } else if (b == 0x3B) {
            break;
        }
    }
    return out;
}

bool StripGifComments(std::vector<uint8_t>& f)
{
    BlockWalk w{f, HeaderLength(f)};
    if (!w.at) return false;
    std::vector<uint8_t> out(f.begin(), f.begin() + long(w.at));
    while (w.at < f.size()) {
        const size_t start = w.at;
        const uint8_t b = f[w.at++];
        if (b == 0x21 && w.at < f.size()) {
            const uint8_t label = f[w.at++];
            if (!w.SkipSubBlocks()) return false;
            // Skipping the copy below is what removes the block.
            if (label == 0xFE) continue;
        } else if (b == 0x2C) {
            if (w.at + 9 > f.size()) return false;
            const uint8_t packed = f[w.at + 8];
            w.at += 9;
            if (packed & 0x80) w.at += size_t(3) << ((packed & 7) + 1);
            ++w.at;
            if (!w.SkipSubBlocks()) return false;
        } else if (b == 0x3B) {
            out.push_back(b);
            // Only reaching the trailer commits the copy, so each failure return leaves f as it
            // was. Bytes after the trailer are not carried over.
            f.swap(out);
            return true;
        } else {
            return false;
        }
        if (w.at > f.size()) return false;
        out.insert(out.end(), f.begin() + long(start), f.begin() + long(w.at));
    }
    return false;
}

bool InsertGifComments(std::vector<uint8_t>& file, const std::vector<std::string>& comments)
{
    const size_t at = HeaderLength(file);
    if (!at) return false;
    // With nothing to insert, the version bytes stay as they are too.
    if (comments.empty()) return true;
    std::vector<uint8_t> blocks;
    for (const std::string& text : comments) AppendGifComment(blocks, text);
    file.insert(file.begin() + long(at), blocks.begin(), blocks.end());
    // Comment extensions belong to the 89a version, so a GIF87a signature has to change with them.
    std::memcpy(file.data() + 3, "89a", 3);
    return true;
}
