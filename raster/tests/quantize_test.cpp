#include "raster/quantize.h"

#include <vector>

#include <gtest/gtest.h>

#include "raster/array.h"
#include "raster/colour.h"

namespace {

struct Key {
    uint32_t k;
    int payload;
    uint32_t SortKey() const { return k; }
};

TEST(SortedArray, FindOrInsertKeepsKeysSortedAndFindsExisting)
{
    sarray<Key> a;
    const uint32_t keys[] = {50, 10, 30, 10, 0xFFFFFFFFu, 0, 30, 20};
    for (uint32_t k : keys) {
        size_t i = a.findOrInsert({k, int(k)});
        ASSERT_EQ(a[i].k, k);
        a[i].payload++;  // counts how often each key came
    }
    std::vector<uint32_t> seen;
    for (const Key& item : a) seen.push_back(item.k);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 10, 20, 30, 50, 0xFFFFFFFFu}));  // unsigned order
    EXPECT_EQ(a[size_t(a.find(10))].payload, 10 + 2);
    EXPECT_EQ(a[size_t(a.find(20))].payload, 20 + 1);
    EXPECT_EQ(a.find(40), -1);
}

TEST(SortedArray, IndexAtOrPastCountRaisesWithCountAndIndex)
{
    struct Case { size_t records, index; };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{3, 100}}) {
        sarray<Key> a;
        for (size_t i = 0; i < c.records; ++i) a.findOrInsert({uint32_t(i), 0});
        try {
            (void)a[c.index];
            ADD_FAILURE() << "no exception for index " << c.index;
        } catch (const arrayException& e) {
            EXPECT_EQ(e.Count, c.records);
            EXPECT_EQ(e.Index, c.index);
        }
    }
}

TEST(SortedArray, GrowsByItsStep)
{
    sarray<Key> a(4096);
    a.findOrInsert({1, 0});
    EXPECT_EQ(a.capacity(), 4096u);
    for (uint32_t k = 2; k <= 4096; ++k) a.findOrInsert({k, 0});
    EXPECT_EQ(a.capacity(), 4096u);  // the whole grid fits in one growth
    a.findOrInsert({5000, 0});
    EXPECT_EQ(a.capacity(), 8192u);
}

// A picture given as red, green, blue triples, stored the way the import hands it over:
// blue, green, red, with the row fill of width mod 4 bytes (filled with junk here).
struct Picture {
    int width, height;
    std::vector<uint8_t> bytes;

    Picture(int w, int h, const std::vector<uint32_t>& rgb) : width(w), height(h)
    {
        const int stride = w * 3 + w % 4;
        bytes.assign(size_t(stride) * h, 0xA5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = rgb[size_t(y) * w + x];
                uint8_t* p = &bytes[size_t(y) * stride + 3 * x];
                p[0] = uint8_t(ColorB(c));
                p[1] = uint8_t(ColorG(c));
                p[2] = uint8_t(ColorR(c));
            }
    }
    QuantizedPicture Run()
    {
        QuantizedPicture q;
        Quantize(bytes.data(), width, height, width % 4, q);
        return q;
    }
};

uint32_t Entry(const QuantizedPicture& q, int i)
{
    return MakeColor(q.Palette[3 * i], q.Palette[3 * i + 1], q.Palette[3 * i + 2]);
}

std::vector<uint8_t> Indices(const QuantizedPicture& q, size_t n) { return {q.Indices.get(), q.Indices.get() + n}; }

struct QuantizeCase {
    const char* what;
    int width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;   // expected entries in order
    std::vector<uint8_t> indices;
};

TEST(Quantize, PaletteIsCellMeansByPopularityAndPixelsMapByCubeCorner)
{
    const uint32_t black = 0, white = MakeColor(255, 255, 255), red = MakeColor(200, 10, 10);
    const QuantizeCase cases[] = {
        {"one colour", 3, 2, std::vector<uint32_t>(6, red), {red}, {0, 0, 0, 0, 0, 0}},
        {"two colours of one cell merge to their mean", 2, 2,
         {0, MakeColor(15, 15, 15), MakeColor(15, 15, 15), 0}, {MakeColor(7, 7, 7)}, {0, 0, 0, 0}},
        {"mean per component, truncated", 3, 1,
         {MakeColor(1, 16, 32), MakeColor(2, 17, 33), MakeColor(2, 17, 47)}, {MakeColor(1, 16, 37)}, {0, 0, 0}},
        {"most populated cell first", 5, 1, {white, black, white, red, white}, {white, black, red}, {0, 1, 0, 2, 0}},
        // (15, 15, 15) is nearer to (24, 24, 24) than to its cell's mean (3, 3, 3), but its
        // cube corner (8, 8, 8) is nearer to the mean: the corner decides.
        {"cube corner, not the pixel, is matched", 6, 1,
         {0, 0, 0, MakeColor(24, 24, 24), MakeColor(24, 24, 24), MakeColor(15, 15, 15)},
         {MakeColor(3, 3, 3), MakeColor(24, 24, 24)}, {0, 0, 0, 1, 1, 0}},
    };
    for (auto c : cases) {
        Picture pic(c.width, c.height, c.pixels);
        QuantizedPicture q = pic.Run();
        ASSERT_EQ(q.Count, int(c.palette.size())) << c.what;
        for (int i = 0; i < q.Count; ++i) EXPECT_EQ(Entry(q, i), c.palette[size_t(i)]) << c.what << " entry " << i;
        EXPECT_EQ(Indices(q, c.indices.size()), c.indices) << c.what;
    }
}

TEST(Quantize, RowFillBytesAreSkippedAndBufferEndsInRedGreenBlue)
{
    for (int width : {5, 6, 7, 8}) {
        std::vector<uint32_t> rgb;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) rgb.push_back(MakeColor(x * 40, y * 100, 255 - x * 30));
        Picture pic(width, 3, rgb);
        QuantizedPicture q = pic.Run();
        const int stride = width * 3 + width % 4;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &pic.bytes[size_t(y) * stride + 3 * x];
                uint32_t c = rgb[size_t(y) * width + x];
                ASSERT_EQ(MakeColor(p[0], p[1], p[2]), c) << "width " << width;
                // Every colour here has a cell of its own, so it maps to its own mean.
                EXPECT_EQ(Entry(q, q.Indices[size_t(y) * width + x]), c) << "width " << width << " x " << x;
            }
            for (int f = width * 3; f < stride; ++f) EXPECT_EQ(pic.bytes[size_t(y) * stride + f], 0xA5);
        }
    }
}

TEST(Quantize, CellsBeyondTheFirst256MapToNearestKeptMean)
{
    // 300 cells, cell i filled with 400 - i pixels of its corner colour: the first 256 are
    // kept in that order; the rest (blue 16) fall to the nearest kept one.
    std::vector<uint32_t> rgb;
    auto corner = [](int i) { return MakeColor((i % 16) * 16, ((i / 16) % 16) * 16, (i / 256) * 16); };
    for (int i = 0; i < 300; ++i) rgb.insert(rgb.end(), size_t(400 - i), corner(i));
    Picture pic(int(rgb.size()), 1, rgb);
    QuantizedPicture q = pic.Run();
    ASSERT_EQ(q.Count, 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(q, i), corner(i)) << i;
    size_t at = 0;
    for (int i = 0; i < 300; ++i) {
        // corner(256 + k) is corner(k) with blue 16: nearest is corner(k), 16 away.
        const int expected = i < 256 ? i : i - 256;
        EXPECT_EQ(q.Indices[at], expected) << "cell " << i;
        at += size_t(400 - i);
    }
}

TEST(Quantize, EveryCubeOfTheColourSpaceGetsAValidIndex)
{
    // All 32768 cube corners, plus their far corners: 65536 pixels, 4096 cells.
    std::vector<uint32_t> rgb;
    for (int c = 0; c < 32768; ++c) {
        int r = (c & 31) << 3, g = ((c >> 5) & 31) << 3, b = (c >> 10) << 3;
        rgb.push_back(MakeColor(r, g, b));
        rgb.push_back(MakeColor(r + 7, g + 7, b + 7));
    }
    Picture pic(256, 256, rgb);
    QuantizedPicture q = pic.Run();
    ASSERT_EQ(q.Count, 256);
    for (size_t i = 0; i < rgb.size(); i += 2) {
        ASSERT_EQ(q.Indices[i], q.Indices[i + 1]) << "one cube, one index";
        ASSERT_EQ(q.Indices[i], NearestColor(rgb[i], q.Palette, q.Count));
    }
}

}  // namespace
