#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "raster/readers.h"
#include "raster_fixtures.h"
#include "codec/tests/corpus_dir.h"

using namespace fixtures;

namespace {

Decoded Read(const std::vector<uint8_t>& bytes) { return ReadWith(ReadJpeg, bytes); }

// Samples of a smooth picture (JPEG at quality 100 keeps them within a few steps).
std::vector<uint8_t> Samples(int w, int h, int components, const std::vector<uint8_t>& pixel)
{
    std::vector<uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) s.push_back(pixel[size_t(c)]);
    return s;
}

// One picture a colour space: the decoder must give blue, green, red rows with fill bytes.
TEST(JpegReader, ColourSpacesBecomeBlueGreenRedRows)
{
    struct Case {
        const char* what;
        int components;
        std::vector<uint8_t> sample;  // one pixel as stored
        uint8_t r, g, b;              // what it shows
    };
    const Case cases[] = {
        {"RGB", 3, {200, 40, 90}, 200, 40, 90},
        {"grey", 1, {77}, 77, 77, 77},
        // libjpeg writes CMYK with an Adobe marker, whose inks are stored inverted.
        {"CMYK cyan", 4, {0, 255, 255, 255}, 0, 255, 255},
        {"CMYK no ink", 4, {255, 255, 255, 255}, 255, 255, 255},
        {"CMYK full black", 4, {255, 255, 255, 0}, 0, 0, 0},
        {"CMYK half magenta", 4, {255, 128, 255, 255}, 255, 128, 255},
    };
    for (const auto& c : cases) {
        const int w = 13, h = 5;  // 13 wide: one fill byte a row
        Decoded d = Read(MakeJpeg(w, h, c.components, Samples(w, h, c.components, c.sample)));
        ASSERT_TRUE(d.ok) << c.what << ": " << d.error.Text;
        ASSERT_FALSE(d.pic.Indexed);
        ASSERT_EQ(d.pic.Width, w);
        ASSERT_EQ(d.pic.Height, h);
        ASSERT_EQ(d.pic.Stride(), size_t(3 * w + 1));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = d.pic.Pixels.get() + size_t(y) * d.pic.Stride();
            for (int x = 0; x < w; ++x) {
                EXPECT_NEAR(row[3 * x + 2], c.r, 3) << c.what << " red at " << x << "," << y;
                EXPECT_NEAR(row[3 * x + 1], c.g, 3) << c.what << " green at " << x << "," << y;
                EXPECT_NEAR(row[3 * x], c.b, 3) << c.what << " blue at " << x << "," << y;
            }
            EXPECT_EQ(row[3 * w], 0) << c.what << " fill byte";
        }
    }
}

TEST(JpegReader, CorpusFilesDecodeWhole)
{
    struct Case { const char* file; int width, height; };
    const Case cases[] = {
        {"bricks-color.jpeg", 160, 120},    {"harvesters.jpeg", 1165, 859},
        {"hibiscus.regular.jpeg", 312, 442}, {"hippopotamus.jpeg", 36, 28},
        {"pjw-thumbnail.jpeg", 32, 32},
    };
    for (const auto& c : cases) {
        Decoded d = Read(ReadFile(CorpusFile("raster/" + std::string(c.file))));
        ASSERT_TRUE(d.ok) << c.file << ": " << d.error.Text;
        EXPECT_EQ(d.pic.Width, c.width) << c.file;
        EXPECT_EQ(d.pic.Height, c.height) << c.file;
    }
}

// Offset of the start-of-frame segment's height field.
size_t FrameSizeAt(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    return 0;
}

TEST(JpegReader, DamagedFilesEndWithAMessage)
{
    const std::vector<uint8_t> good = ReadFile(CorpusFile("raster/hippopotamus.jpeg"));
    ASSERT_FALSE(good.empty());
    struct Case { std::string what; std::vector<uint8_t> bytes; int textId; };
    std::vector<Case> cases;
    // Cut anywhere: in the headers, in the tables, in the scan, just before the end marker.
    for (size_t cut : {size_t(0), size_t(2), size_t(3), size_t(20), size_t(150), size_t(400), size_t(700),
                       good.size() / 2, good.size() - 40, good.size() - 3})
        cases.push_back({"cut at " + std::to_string(cut), {good.begin(), good.begin() + std::ptrdiff_t(cut)}, 0});
    // Cut in the scan with an end marker glued on: a whole-looking file with rows missing.
    std::vector<uint8_t> glued(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3));
    glued.insert(glued.end(), {0xFF, 0xD9});
    cases.push_back({"cut in the scan, end marker after it", glued, 0});
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF};
    for (int i = 0; i < 500; ++i) garbage.push_back(uint8_t(i * 37 + 11));
    cases.push_back({"garbage after the signature", garbage, 0});
    const size_t sof = FrameSizeAt(good);
    ASSERT_NE(sof, 0u);
    std::vector<uint8_t> huge = good;
    huge[sof] = huge[sof + 2] = 0xEA;  // 60000 x 60000
    huge[sof + 1] = huge[sof + 3] = 0x60;
    cases.push_back({"more pixels than the codec takes", huge, kTextTooManyPixels});
    std::vector<uint8_t> empty = good;
    empty[sof + 2] = empty[sof + 3] = 0;  // width 0
    cases.push_back({"width 0", empty, 0});

    for (const auto& c : cases) {
        Decoded d = Read(c.bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.error.TextId, c.textId) << c.what;
        if (!c.textId) {
            EXPECT_FALSE(d.error.Text.empty()) << c.what;
        }
        EXPECT_FALSE(d.pic.Pixels) << c.what << ": no picture is handed out";
    }
}

// Bytes changed inside the scan: libjpeg may give a picture or an error, never more.
TEST(JpegReader, CorruptScansNeverCrash)
{
    const std::vector<uint8_t> good = ReadFile(CorpusFile("raster/bricks-color.jpeg"));
    ASSERT_FALSE(good.empty());
    uint32_t seed = 99;
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 8; ++k) {
            seed = seed * 1103515245 + 12345;
            bytes[2 + (seed >> 8) % (bytes.size() - 2)] = uint8_t(seed >> 3);
        }
        Decoded d = Read(bytes);
        if (!d.ok) {
            EXPECT_TRUE(d.error.TextId || !d.error.Text.empty()) << "round " << round;
        }
    }
}

}  // namespace

namespace {

// A noisy picture in the given coding, so that its scan data is spread over the file.
std::vector<uint8_t> CodedJpeg(int w, int h, bool arithmetic, bool progressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = arithmetic;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    uint32_t seed = 7;
    while (c.next_scanline < c.image_height) {
        for (size_t x = 0; x < row.size(); ++x) {
            seed = seed * 1103515245 + 12345;
            row[x] = uint8_t(x * 7 + c.next_scanline * 13 + ((seed >> 16) & 31));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// The frame header's height and width (any baseline, progressive or arithmetic frame).
void SetFrameSize(std::vector<uint8_t>& jpeg, int w, int h)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xCB && jpeg[i + 1] != 0xC4 && jpeg[i + 1] != 0xC8) {
            jpeg[i + 5] = uint8_t(h >> 8);
            jpeg[i + 6] = uint8_t(h);
            jpeg[i + 7] = uint8_t(w >> 8);
            jpeg[i + 8] = uint8_t(w);
            return;
        }
    ADD_FAILURE() << "no frame header";
}

// Scan data that is not all there is refused whatever the coding, also when an end marker
// makes the cut file look whole and when the header promises far more pixels than the
// data holds. (An arithmetic decoder pads missing data with zeros and warns only when the
// padding does not decode; data that ends with codes that decode as flat rows cannot be
// told from a flat picture.)
TEST(JpegReader, MissingScanDataIsADamagedFile)
{
    struct Case { const char* what; bool arithmetic, progressive, glueEnd, enlarge; const char* text; };
    const Case cases[] = {
        {"Huffman, cut, end marker glued on", false, false, true, false, "Corrupt JPEG data: premature end of data segment."},
        {"arithmetic, cut, end marker glued on", true, false, true, false, "Corrupt JPEG data: bad arithmetic code."},
        {"arithmetic, cut", true, false, false, false, "Premature end of JPEG file."},
        {"arithmetic progressive, cut", true, true, false, false, "Premature end of JPEG file."},
        {"Huffman, 4096 x 4096 declared", false, false, false, true, "Corrupt JPEG data: premature end of data segment."},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = CodedJpeg(c.enlarge ? 64 : 256, c.enlarge ? 64 : 256, c.arithmetic, c.progressive);
        ASSERT_TRUE(Read(bytes).ok) << c.what << ": the whole file reads";
        if (c.enlarge) {
            SetFrameSize(bytes, 4096, 4096);
        } else {
            bytes.resize(bytes.size() / 3);
            if (c.glueEnd) bytes.insert(bytes.end(), {0xFF, 0xD9});
        }
        const Decoded d = Read(bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.error.TextId, 0) << c.what;
        EXPECT_EQ(d.error.Text, c.text) << c.what;
        EXPECT_FALSE(d.pic.Pixels) << c.what;
    }
}

}  // namespace
