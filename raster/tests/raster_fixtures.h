#pragma once
// Test pictures made on the spot: BMP files in every layout the reader takes, JPEG files
// through libjpeg's encoder, and GIF files read back with giflib as an independent decoder.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <unistd.h>

#include "raster/readers.h"

namespace fixtures {

inline void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
inline void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }

// A BMP file from its parts. `data` is the pixel data exactly as stored.
struct BmpRecipe {
    int infoSize = 40;            // 12 (OS/2 1.x), 16 or 64 (OS/2 2.x), 40, 108, 124
    int32_t width = 0, height = 0;  // height < 0: top-down
    int bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // red, green, blue (after a 40-byte header, or inside a larger one)
    std::vector<uint8_t> data;
    int32_t offsetAdjust = 0;       // added to the stored pixel offset
};

inline std::vector<uint8_t> MakeBmp(const BmpRecipe& s)
{
    std::vector<uint8_t> info;
    if (s.infoSize == 12) {
        Put32(info, 12);
        Put16(info, uint32_t(s.width));
        Put16(info, uint32_t(s.height));
        Put16(info, 1);
        Put16(info, uint32_t(s.bits));
    } else {
        Put32(info, uint32_t(s.infoSize));
        Put32(info, uint32_t(s.width));
        Put32(info, uint32_t(s.height));
        Put16(info, 1);
        Put16(info, uint32_t(s.bits));
        if (s.infoSize > 16) {
            Put32(info, s.compression);
            Put32(info, uint32_t(s.data.size()));
            Put32(info, 2835);
            Put32(info, 2835);
            Put32(info, s.colorsUsed);
            Put32(info, 0);
        }
        if (s.infoSize >= 52 && s.infoSize != 64) {
            for (size_t i = 0; i < 3; ++i) Put32(info, i < s.masks.size() ? s.masks[i] : 0);
            Put32(info, 0);  // alpha mask
        }
        info.resize(size_t(s.infoSize), 0);
        if (s.infoSize == 40)
            for (uint32_t m : s.masks) Put32(info, m);
    }
    std::vector<uint8_t> pal;
    for (uint32_t c : s.palette) {
        pal.push_back(uint8_t(c));
        pal.push_back(uint8_t(c >> 8));
        pal.push_back(uint8_t(c >> 16));
        if (s.infoSize != 12) pal.push_back(0);
    }
    const uint32_t offset = uint32_t(14 + info.size() + pal.size());
    std::vector<uint8_t> file = {'B', 'M'};
    Put32(file, uint32_t(offset + s.data.size()));
    Put32(file, 0);
    Put32(file, uint32_t(int32_t(offset) + s.offsetAdjust));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pal.begin(), pal.end());
    file.insert(file.end(), s.data.begin(), s.data.end());
    return file;
}

// Rows of values packed at `bits` per pixel, each row padded to 4 bytes; `rows` top first,
// stored bottom-up unless topDown.
inline std::vector<uint8_t> PackRows(const std::vector<std::vector<uint32_t>>& rows, int bits, bool topDown)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[topDown ? i : rows.size() - 1 - i];
        std::vector<uint8_t> bytes;
        if (bits < 8) {
            bytes.assign((row.size() * size_t(bits) + 7) / 8, 0);
            for (size_t x = 0; x < row.size(); ++x)
                bytes[x * size_t(bits) / 8] |= uint8_t(row[x] << (8 - bits - int(x * size_t(bits) % 8)));
        } else {
            for (uint32_t v : row)
                for (int b = 0; b < bits; b += 8) bytes.push_back(uint8_t(v >> b));
        }
        while (bytes.size() % 4) bytes.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// A picture reader's outcome on the given bytes, read from a real file.
struct Decoded {
    bool ok = false;
    RasterPicture pic;
    ReadError error;
};

inline Decoded ReadWith(bool (*reader)(std::FILE*, RasterPicture&, ReadError&), const std::vector<uint8_t>& bytes)
{
    Decoded d;
    std::FILE* f = tmpfile();
    if (!f) return d;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    d.ok = reader(f, d.pic, d.error);
    std::fclose(f);
    return d;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A JPEG of `components` 1 (grey), 3 (RGB) or 4 (CMYK, as Adobe writes it) from
// interleaved samples, written at quality 100 without chroma subsampling.
inline std::vector<uint8_t> MakeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(c.next_scanline) * size_t(width) * size_t(components)]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// A GIF read back by giflib: the first image's indices and the global colour table.
struct DecodedGif {
    bool ok = false;
    int width = 0, height = 0;
    int colours = 0;                 // entries of the global table
    std::vector<uint8_t> palette;    // r, g, b
    std::vector<uint8_t> indices;
    int images = 0;
    int extensionBlocks = 0;
};

inline DecodedGif DecodeGif(const std::string& path)
{
    DecodedGif g;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return g;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap) {
        g.ok = true;
        g.width = gif->SWidth;
        g.height = gif->SHeight;
        g.colours = gif->SColorMap->ColorCount;
        for (int i = 0; i < g.colours; ++i) {
            g.palette.push_back(gif->SColorMap->Colors[i].Red);
            g.palette.push_back(gif->SColorMap->Colors[i].Green);
            g.palette.push_back(gif->SColorMap->Colors[i].Blue);
        }
        const SavedImage& im = gif->SavedImages[0];
        g.indices.assign(im.RasterBits, im.RasterBits + size_t(im.ImageDesc.Width) * size_t(im.ImageDesc.Height));
        g.images = gif->ImageCount;
        g.extensionBlocks = gif->ExtensionBlockCount + im.ExtensionBlockCount;
    }
    DGifCloseFile(gif, &error);
    return g;
}

// A folder of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/raster-test-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir()
    {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace fixtures
