#pragma once
// Memory-backed coders and small stream builders shared by the codec tests.

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/lzw.h"
#include "codec/tests/corpus_dir.h"

using Bytes = std::vector<uint8_t>;

// n values drawn evenly from 0 .. values-1.
inline Bytes Noise(size_t n, int values, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = uint8_t(rng() % unsigned(values));
    return b;
}

inline Bytes ReadWholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string CorpusPath(const std::string& rel) { return CorpusFile(rel); }

// Decodes from a byte vector (sub-blocks and terminator), collecting the rows as delivered.
class MemDecoder : public GIFLZW {
public:
    explicit MemDecoder(Bytes data) : data_(std::move(data)) {}
    int ReadBytes(uint8_t* buffer, int n) override
    {
        int take = int(std::min<size_t>(size_t(n), data_.size() - pos_));
        if (take) std::memcpy(buffer, data_.data() + pos_, size_t(take));
        pos_ += size_t(take);
        return take;
    }
    void PutRow(const uint8_t* bytes, int n) override { rows.emplace_back(bytes, bytes + n); }
    Bytes Joined() const
    {
        Bytes all;
        for (const Bytes& r : rows) all.insert(all.end(), r.begin(), r.end());
        return all;
    }
    size_t Consumed() const { return pos_; }

    std::vector<Bytes> rows;

private:
    Bytes data_;
    size_t pos_ = 0;
};

// Encodes a byte vector, giving it out in chunks of at most `chunk` bytes.
class MemEncoder : public GIFLZW {
public:
    explicit MemEncoder(Bytes input, size_t chunk = SIZE_MAX) : input_(std::move(input)), chunk_(chunk) {}
    int ReadBytes(uint8_t* buffer, int n) override
    {
        size_t take = std::min({size_t(n), chunk_, input_.size() - pos_});
        if (take) std::memcpy(buffer, input_.data() + pos_, take);
        pos_ += take;
        return int(take);
    }
    void PutRow(const uint8_t* bytes, int n) override { out.insert(out.end(), bytes, bytes + n); }

    Bytes out;

private:
    Bytes input_;
    size_t chunk_;
    size_t pos_ = 0;
};

// Packs a raw code stream (no sub-blocks) into sub-blocks of up to `blockSize` bytes and a terminator.
inline Bytes ToSubBlocks(const uint8_t* raw, size_t n, size_t blockSize = 255)
{
    Bytes out;
    for (size_t i = 0; i < n; i += blockSize) {
        size_t len = std::min(blockSize, n - i);
        out.push_back(uint8_t(len));
        out.insert(out.end(), raw + i, raw + i + len);
    }
    out.push_back(0);
    return out;
}

// Writes codes of chosen widths, low bits first, as the GIF code stream packs them.
class CodeWriter {
public:
    CodeWriter& Put(int code, int width)
    {
        acc_ |= uint64_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
        return *this;
    }
    Bytes Blocks() const
    {
        Bytes raw = bytes_;
        if (count_) raw.push_back(uint8_t(acc_));
        return ToSubBlocks(raw.data(), raw.size());
    }

private:
    Bytes bytes_;
    uint64_t acc_ = 0;
    int count_ = 0;
};

// Codes of a stream with minimum code size 8 that starts with a clear code, each written
// with the width a decoder reads it at (growing as the table fills, at most 12 bits).
class GrowingCodes {
public:
    GrowingCodes() { w_.Put(256, 9); }
    void operator()(int code)
    {
        w_.Put(code, width_);
        if (++codesRead_ > (1 << width_) && width_ < 12) ++width_;
    }
    Bytes Blocks() const { return w_.Blocks(); }

private:
    CodeWriter w_;
    int width_ = 9, codesRead_ = 258;
};

// Clear, a literal 0, then every free code in turn as the string being defined (ever longer
// runs of 0), then the last code over and over: a few KB that stand for ~80 million pixels.
inline Bytes LongStringStream(int repeats)
{
    GrowingCodes put;
    put(0);
    for (int c = 258; c < 4096; ++c) put(c);
    for (int i = 0; i < repeats; ++i) put(4095);
    put(257);
    return put.Blocks();
}

// Decodes every frame of a GIF held in memory with giflib. False when giflib refuses it.
struct GiflibImage {
    int width = 0, height = 0;
    Bytes pixels;
};
inline bool GiflibDecode(const Bytes& gif, std::vector<GiflibImage>& images)
{
    struct Src {
        const Bytes* data;
        size_t pos;
    } src{&gif, 0};
    auto reader = [](GifFileType* g, GifByteType* buf, int n) -> int {
        Src* s = static_cast<Src*>(g->UserData);
        int take = int(std::min<size_t>(size_t(n), s->data->size() - s->pos));
        std::memcpy(buf, s->data->data() + s->pos, size_t(take));
        s->pos += size_t(take);
        return take;
    };
    int err = 0;
    GifFileType* g = DGifOpen(&src, reader, &err);
    if (!g) return false;
    bool ok = DGifSlurp(g) == GIF_OK;
    if (ok) {
        for (int i = 0; i < g->ImageCount; ++i) {
            const SavedImage& im = g->SavedImages[i];
            GiflibImage out;
            out.width = im.ImageDesc.Width;
            out.height = im.ImageDesc.Height;
            out.pixels.assign(im.RasterBits, im.RasterBits + size_t(out.width) * out.height);
            images.push_back(std::move(out));
        }
    }
    DGifCloseFile(g, &err);
    return ok;
}

// A one-frame GIF87a around an encoded image (code size byte, sub-blocks, terminator).
inline Bytes WrapInGif(int width, int height, int codeSize, const Bytes& data)
{
    Bytes g = {'G', 'I', 'F', '8', '7', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
               uint8_t(height >> 8), uint8_t(0x80 | 0x07), 0, 0};
    for (int i = 0; i < 256; ++i) g.insert(g.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0});
    g.push_back(uint8_t(codeSize));
    g.insert(g.end(), data.begin(), data.end());
    g.push_back(0x3B);
    return g;
}
