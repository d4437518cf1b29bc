/*
 * Checks ReadBmp against BMP files built in memory. A test describes a file as a BmpRecipe,
 * MakeBmp turns that into bytes, and Read hands them to the reader; size, palette and pixels are
 * then compared with the rows the recipe was packed from. Indexed, Rle and Colour build the
 * recipes, so one picture can be stored in several layouts and must come back the same from each.
 * Further tests shorten good files, falsify header fields, scramble bytes with a fixed seed and
 * read corpus pictures. A refusal has to explain itself, by the reader's own text or a numbered
 * message.
 */
#include <climits>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "raster/readers.h"
#include "raster_fixtures.h"
#include "codec/tests/corpus_dir.h"

using namespace fixtures;

namespace {

// Runs ReadBmp on a file image held in memory. The tests look at ok first, then at pic after a
// success or at error after a refusal.
Decoded Read(const std::vector<uint8_t>& bytes) { return ReadWith(ReadBmp, bytes); }

using Rows = std::vector<std::vector<uint32_t>>;

// Entries are 0xRRGGBB, so entry 9, 0xFF0000, must come back as the bytes 255, 0, 0. All sixteen
// differ, so a shifted or reordered palette cannot pass unnoticed.
const std::vector<uint32_t> kPalette16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Gives n different colours starting at 0x102030; the next is 0x112233. From i = 239 on the sum
// passes 24 bits and the mask drops the excess, but because the step is odd the 256 entries stay
// distinct.
std::vector<uint32_t> Gradient(int n)
{
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(uint32_t(i * 0x010203 + 0x102030) & 0xFFFFFF);
    return p;
}

// The picture every RLE case encodes: 5 x 3, the middle row skipped by a jump.
const Rows kRlePicture = {{1, 2, 1, 2, 1}, {0, 0, 0, 0, 0}, {4, 5, 6, 7, 7}};
// Bottom row: 3 pixels as they are, a run of 2, end of line; a jump over the middle row;
// top row: an alternating run of 5; end of picture.
const std::vector<uint8_t> kRle8 = {0, 3, 4, 5, 6, 0, 2, 7, 0, 0, 0, 2, 0, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 0, 1};
// The same steps with two pixels a byte: 0x45 0x60 holds 4, 5, 6 and an unused half, which is
// already an even number of bytes, so the extra zero that kRle8 needs after its 3 literal bytes is
// absent here. The run 5, 0x12 alternates the halves and gives 1, 2, 1, 2, 1.
const std::vector<uint8_t> kRle4 = {0, 3, 0x45, 0x60, 2, 0x77, 0, 0, 0, 2, 0, 1, 5, 0x12, 0, 1};

struct IndexedCase {
    const char* what;
    BmpRecipe recipe;
    // Expected palette indices with the top row first, whichever way up the recipe stores them;
    // they also give the expected width and height.
    Rows rows;
};

// Packs palette indices into an uncompressed recipe. There must be at least one row, because
// rows[0] supplies the width. The sign of the height and the flag given to PackRows have to agree:
// two rows stored from the top get the height -2, and otherwise the picture would come back upside
// down.
BmpRecipe Indexed(int infoSize, int bits, const std::vector<uint32_t>& palette, const Rows& rows, bool topDown,
                uint32_t colorsUsed = 0)
{
    BmpRecipe s;
    s.infoSize = infoSize;
    s.width = int32_t(rows[0].size());
    s.height = topDown ? -int32_t(rows.size()) : int32_t(rows.size());
    s.bits = bits;
    // Zero leaves the number of entries to the bit depth, 256 for 8 bits. A shorter palette has to
    // state its length, as the case with 6 colours does.
    s.colorsUsed = colorsUsed;
    s.palette = palette;
    s.data = PackRows(rows, bits, topDown);
    return s;
}

// Wraps run-length data in a header of the size of kRlePicture, 5 x 3. The height stays positive
// because the codes build the picture from the bottom row upwards. Compression 1 goes with 8 bits
// a pixel and 2 with 4 bits.
BmpRecipe Rle(int bits, const std::vector<uint8_t>& data)
{
    BmpRecipe s;
    s.width = 5;
    s.height = 3;
    s.bits = bits;
    s.compression = bits == 8 ? 1 : 2;
    s.palette = bits == 8 ? Gradient(256) : kPalette16;
    s.data = data;
    return s;
}

// Each entry holds the recipe together with the very rows it encodes, so the expected pixels do
// not depend on the reader.
std::vector<IndexedCase> IndexedCases()
{
    // Widths are chosen so that rows end inside a byte or short of a 4-byte boundary: 9 pixels of
    // 1 bit need a second byte for the last one, 5 pixels of 2 bits take 10 bits, and 5 pixels of
    // 4 bits leave half a byte over.
    const Rows bw = {{1, 0, 1, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1, 0}};
    const Rows two = {{0, 1, 2, 3, 3}, {3, 2, 1, 0, 1}, {2, 2, 0, 0, 1}};
    const Rows four = {{0, 15, 7, 8, 1}, {9, 10, 11, 12, 13}, {14, 2, 3, 4, 5}};
    const Rows eight = {{0, 255, 128, 7, 200, 1, 2}, {99, 98, 97, 96, 95, 94, 93}};
    // Uses the indices 0 to 5 only, so that each one lies within a palette of six entries.
    const Rows sixColours = {{0, 5, 4, 3}, {2, 1, 0, 5}};
    return {
        {"1 bit", Indexed(40, 1, {0x000000, 0xFFFFFF}, bw, false), bw},
        {"1 bit top-down", Indexed(40, 1, {0x102030, 0xF0E0D0}, bw, true), bw},
        {"2 bits", Indexed(40, 2, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}, two, false), two},
        {"4 bits", Indexed(40, 4, kPalette16, four, false), four},
        {"4 bits OS/2 1.x header", Indexed(12, 4, kPalette16, four, false), four},
        {"4 bits OS/2 2.x header", Indexed(64, 4, kPalette16, four, false), four},
        {"4 bits short OS/2 2.x header", Indexed(16, 4, kPalette16, four, true), four},
        {"8 bits", Indexed(40, 8, Gradient(256), eight, false), eight},
        {"8 bits top-down, version 5 header", Indexed(124, 8, Gradient(256), eight, true), eight},
        {"8 bits OS/2 1.x header", Indexed(12, 8, Gradient(256), eight, false), eight},
        {"8 bits with 6 colours used", Indexed(40, 8, Gradient(6), sixColours, false, 6), sixColours},
        {"RLE8", Rle(8, kRle8), kRlePicture},
        {"RLE4", Rle(4, kRle4), kRlePicture},
    };
}

// SourceBits must report the depth of the file although the pixels come back unpacked, one byte
// each. Sizes and palette count are asserted before the loops, which index by the expected values
// and could otherwise run past the picture.
TEST(BmpReader, PalettePicturesKeepTheirPaletteAndPixelValues)
{
    for (const auto& c : IndexedCases()) {
        Decoded d = Read(MakeBmp(c.recipe));
        ASSERT_TRUE(d.ok) << c.what << ": " << d.error.Text;
        EXPECT_TRUE(d.pic.Indexed) << c.what;
        EXPECT_EQ(d.pic.SourceBits, c.recipe.bits) << c.what;
        ASSERT_EQ(d.pic.Width, int(c.rows[0].size())) << c.what;
        ASSERT_EQ(d.pic.Height, int(c.rows.size())) << c.what;
        ASSERT_EQ(d.pic.PaletteCount, int(c.recipe.palette.size())) << c.what;
        for (size_t i = 0; i < c.recipe.palette.size(); ++i) {
            // The recipe keeps a colour as one number, the picture as three bytes with red first:
            // 0x102030 must read back as 0x10, 0x20, 0x30.
            const uint32_t rgb = c.recipe.palette[i];
            EXPECT_EQ(d.pic.Palette[3 * i], uint8_t(rgb >> 16)) << c.what << " red " << i;
            EXPECT_EQ(d.pic.Palette[3 * i + 1], uint8_t(rgb >> 8)) << c.what << " green " << i;
            EXPECT_EQ(d.pic.Palette[3 * i + 2], uint8_t(rgb)) << c.what << " blue " << i;
        }
        // Indexed rows carry no fill bytes, so the width alone is the distance between rows.
        for (size_t y = 0; y < c.rows.size(); ++y)
            for (size_t x = 0; x < c.rows[y].size(); ++x)
                EXPECT_EQ(d.pic.Pixels[y * size_t(d.pic.Width) + x], c.rows[y][x]) << c.what << " at " << x << "," << y;
    }
}

// True-colour cases: every layout stores the same 3 x 2 picture. Its components are
// 5-bit values with their bits repeated, so 16-bit layouts hold them exactly too
// (green only 0 or 255, which 6 bits repeat to the same).
struct Rgb { uint8_t r, g, b; };
// For example 0x84 >> 3 is 16, and repeating the top bits, 16 << 3 | 16 >> 2, gives 0x84 back. A
// reader that only shifted without repeating would return 0x80 and fail.
const std::vector<std::vector<Rgb>> kColourPicture = {
    {{0x84, 0xFF, 0x08}, {0x42, 0x00, 0xC6}, {0xFF, 0xFF, 0xFF}},
    {{0x00, 0x00, 0x00}, {0xC6, 0xFF, 0x42}, {0x08, 0x00, 0x84}},
};

// Bgr24, Bgrx32 and X555 rely on the component positions the format fixes; the two ending in
// Fields need masks to say where the components lie.
enum class Layout { Bgr24, Bgrx32, Rgba32Fields, X555, R565Fields };

// Forms each pixel as the number the file stores low byte first, then packs the rows. Only the
// layout, header size and row order vary between the cases; the colours come from kColourPicture
// each time.
BmpRecipe Colour(Layout layout, int infoSize, bool topDown)
{
    Rows rows;
    for (const auto& line : kColourPicture) {
        std::vector<uint32_t> row;
        for (Rgb c : line) {
            switch (layout) {
            case Layout::Bgr24: row.push_back(uint32_t(c.b) | c.g << 8 | c.r << 16); break;
            // The unused top byte is deliberately not zero, so a reader that let it leak into a
            // colour would be noticed.
            case Layout::Bgrx32: row.push_back(uint32_t(c.b) | c.g << 8 | c.r << 16 | 0x5Au << 24); break;
            // Components sit in the upper three bytes and 0x33 lies outside all three masks: the
            // first pixel is stored as 0x84FF0833.
            case Layout::Rgba32Fields: row.push_back(uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | 0x33); break;
            // The top bit belongs to no component and is set to show that it is ignored. The first
            // pixel becomes 16 << 10 | 31 << 5 | 1 | 0x8000, which is 0xC3E1.
            case Layout::X555: row.push_back(uint32_t(c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3) | 0x8000); break;
            // Green keeps 6 bits here, so the first pixel is 16 << 11 | 63 << 5 | 1, which is
            // 0x87E1.
            case Layout::R565Fields: row.push_back(uint32_t(c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); break;
            }
        }
        rows.push_back(row);
    }
    BmpRecipe s;
    s.infoSize = infoSize;
    s.width = 3;
    s.height = topDown ? -2 : 2;
    s.bits = layout == Layout::Bgr24 ? 24 : (layout == Layout::X555 || layout == Layout::R565Fields) ? 16 : 32;
    // Compression 3 announces bit fields, and the masks are listed in the order red, green, blue.
    if (layout == Layout::Rgba32Fields) { s.compression = 3; s.masks = {0xFF000000, 0x00FF0000, 0x0000FF00}; }
    if (layout == Layout::R565Fields) { s.compression = 3; s.masks = {0xF800, 0x07E0, 0x001F}; }
    s.data = PackRows(rows, s.bits, topDown);
    return s;
}

TEST(BmpReader, TrueColourLayoutsGiveTheSameRows)
{
    struct Case { const char* what; BmpRecipe recipe; };
    const Case cases[] = {
        {"24 bits", Colour(Layout::Bgr24, 40, false)},
        {"24 bits top-down", Colour(Layout::Bgr24, 40, true)},
        {"24 bits OS/2 1.x header", Colour(Layout::Bgr24, 12, false)},
        {"24 bits OS/2 2.x header", Colour(Layout::Bgr24, 64, false)},
        {"32 bits, unused byte ignored", Colour(Layout::Bgrx32, 40, false)},
        {"32 bits bit fields after the header", Colour(Layout::Rgba32Fields, 40, true)},
        {"32 bits bit fields in a version 4 header", Colour(Layout::Rgba32Fields, 108, false)},
        {"16 bits 5-5-5", Colour(Layout::X555, 40, false)},
        {"16 bits 5-6-5 bit fields", Colour(Layout::R565Fields, 40, false)},
        {"16 bits 5-6-5 in a version 5 header", Colour(Layout::R565Fields, 124, true)},
    };
    for (const auto& c : cases) {
        Decoded d = Read(MakeBmp(c.recipe));
        ASSERT_TRUE(d.ok) << c.what << ": " << d.error.Text;
        ASSERT_FALSE(d.pic.Indexed) << c.what;
        ASSERT_EQ(d.pic.Width, 3);
        ASSERT_EQ(d.pic.Height, 2);
        // Three pixels take 9 bytes and width mod 4 adds 3 fill bytes, giving 12. The row pointers
        // below depend on this.
        ASSERT_EQ(d.pic.Stride(), 3u * 3 + 3);
        for (size_t y = 0; y < 2; ++y) {
            const uint8_t* row = d.pic.Pixels.get() + y * d.pic.Stride();
            for (size_t x = 0; x < 3; ++x) {
                const Rgb e = kColourPicture[y][x];
                // Rows hold blue first: the first pixel must read 0x08, 0xFF, 0x84.
                EXPECT_EQ(row[3 * x], e.b) << c.what << " blue at " << x << "," << y;
                EXPECT_EQ(row[3 * x + 1], e.g) << c.what << " green at " << x << "," << y;
                EXPECT_EQ(row[3 * x + 2], e.r) << c.what << " red at " << x << "," << y;
            }
            for (size_t f = 9; f < 12; ++f) EXPECT_EQ(row[f], 0) << c.what << " fill byte";
        }
    }
}

// Every shorter copy of a file is refused with a message, except one that lacks only the
// fill bytes of the last row stored.
TEST(BmpReader, TruncatedFilesAreRefused)
{
    // optionalTail is the number of fill bytes closing the data: 3 pixels of 24 bits use 9 bytes
    // of 12 and leave 3, 3 pixels of 16 bits use 6 of 8 and leave 2. Run-length data has none, so
    // losing even half of its end mark is a failure.
    struct Case { const char* what; BmpRecipe recipe; size_t optionalTail; };
    const Rows four = {{0, 15, 7}, {9, 10, 11}};
    const Case cases[] = {
        {"4 bits", Indexed(40, 4, kPalette16, four, false), 2},   // 3 pixels: 2 bytes used of 4
        {"24 bits", Colour(Layout::Bgr24, 40, false), 3},
        {"16 bits fields", Colour(Layout::R565Fields, 40, true), 2},
        {"RLE8", Rle(8, kRle8), 0},
        {"RLE4", Rle(4, kRle4), 0},
        {"OS/2 1.x", Indexed(12, 4, kPalette16, four, false), 2},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> whole = MakeBmp(c.recipe);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            Decoded d = Read(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
            // With a tail of 3 the cuts at size - 3, size - 2 and size - 1 must still decode. With
            // a tail of 0 the condition never holds, since cut stays below the size.
            if (cut >= whole.size() - c.optionalTail) {
                EXPECT_TRUE(d.ok) << c.what << " cut at " << cut << ": " << d.error.Text;
            } else {
                EXPECT_FALSE(d.ok) << c.what << " cut at " << cut;
                EXPECT_FALSE(d.error.Text.empty()) << c.what << " cut at " << cut;
            }
        }
    }
}

// Headers that lie. Sizes a GIF cannot hold get their own numbered message; the rest
// the reader's own text. Uncompressed data is checked against the file before its pixels
// are allocated; run-length data can describe a large blank picture in a few bytes, so
// there only the pixel limit bounds what is allocated.
TEST(BmpReader, HostileHeadersAreRefusedOrBounded)
{
    // A valid 3 x 2 picture of 8 bits. Every case starts from it and falsifies as little as it
    // can, so a refusal can be traced to that change.
    auto base = [] { return Indexed(40, 8, Gradient(256), {{1, 2, 3}, {4, 5, 6}}, false); };
    struct Case {
        const char* what;
        BmpRecipe recipe;
        bool ok;
        int textId;
    };
    std::vector<Case> cases;
    // Applies the change to a fresh recipe, so cases do not affect each other. The pixel data was
    // packed beforehand and keeps its old size when the header fields change. A textId of 0 on a
    // refused case means the reader's own text is expected.
    auto add = [&](const char* what, auto change, bool ok, int textId = 0) {
        BmpRecipe s = base();
        change(s);
        cases.push_back({what, s, ok, textId});
    };
    add("width 0", [](BmpRecipe& s) { s.width = 0; }, false);
    add("height 0", [](BmpRecipe& s) { s.height = 0; }, false);
    add("negative width", [](BmpRecipe& s) { s.width = -3; }, false);
    // This value has no positive counterpart in 32 bits, so it cannot be turned into a row count
    // by changing its sign.
    add("height of INT_MIN", [](BmpRecipe& s) { s.height = INT32_MIN; }, false);
    add("width beyond a GIF", [](BmpRecipe& s) { s.width = 65536; }, false, kTextTooLargeForGif);
    // Negative only because the rows run from the top; the limit applies to the 70000 rows behind
    // the sign.
    add("height beyond a GIF", [](BmpRecipe& s) { s.height = -70000; }, false, kTextTooLargeForGif);
    // Each side fits a GIF, whose limit is 65535, but the product of 1.6 billion pixels does not
    // pass.
    add("more pixels than the codec takes", [](BmpRecipe& s) { s.width = s.height = 40000; }, false, kTextTooManyPixels);
    // 256 million pixels get no numbered message, so it is the lack of data that must stop this
    // one.
    add("large size, no data", [](BmpRecipe& s) { s.width = s.height = 16000; }, false);
    add("0 bits", [](BmpRecipe& s) { s.bits = 0; }, false);
    add("3 bits", [](BmpRecipe& s) { s.bits = 3; }, false);
    add("64 bits", [](BmpRecipe& s) { s.bits = 64; }, false);
    add("embedded JPEG", [](BmpRecipe& s) { s.compression = 4; }, false);
    add("embedded PNG", [](BmpRecipe& s) { s.compression = 5; }, false);
    add("unknown compression", [](BmpRecipe& s) { s.compression = 77; }, false);
    add("RLE4 on 8 bits", [](BmpRecipe& s) { s.compression = 2; }, false);
    add("bit fields on 8 bits", [](BmpRecipe& s) { s.compression = 3; }, false);
    add("header size 8", [](BmpRecipe& s) { s.infoSize = 8; }, false);
    add("pixel offset past the end", [](BmpRecipe& s) { s.offsetAdjust = 100000; }, false);
    // The adjustment cancels the 14 bytes of file header, 40 of info header and 256 x 4 of
    // palette, which leaves a stored offset of 0.
    add("pixel offset 0 means: after the palette", [](BmpRecipe& s) { s.offsetAdjust = -int32_t(14 + 40 + 1024); }, true);
    add("colour count far too large", [](BmpRecipe& s) { s.colorsUsed = 0xFFFFFFFF; }, true);
    // The jump goes 255 right and 255 up in a 3 x 2 picture, so the run of three that follows has
    // nowhere to land. The data is properly ended, and the file still counts as readable.
    add("RLE jump far outside", [](BmpRecipe& s) {
        s.compression = 1;
        s.data = {0, 2, 255, 255, 3, 9, 0, 1};
    }, true);
    add("RLE run longer than the row", [](BmpRecipe& s) {
        s.compression = 1;
        s.data = {255, 9, 255, 9, 0, 0, 200, 1, 0, 1};
    }, true);
    // Announces 200 literal pixels where three bytes follow.
    add("RLE literal run past the data", [](BmpRecipe& s) {
        s.compression = 1;
        s.data = {0, 200, 1, 2, 3};
    }, false);
    // Three jumps that move nowhere and no end mark: the reader has to stop when the data runs out
    // and refuse the file.
    add("RLE without end", [](BmpRecipe& s) {
        s.compression = 1;
        s.data = {0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0};
    }, false);
    const Decoded reference = Read(MakeBmp(base()));
    ASSERT_TRUE(reference.ok);
    for (const auto& c : cases) {
        Decoded d = Read(MakeBmp(c.recipe));
        EXPECT_EQ(d.ok, c.ok) << c.what << ": " << d.error.Text;
        // Run-length cases replace the pixels and cannot be compared with the reference. The
        // others must match its 6 pixels and the whole palette, including when the colour count is
        // absurd.
        if (d.ok && c.recipe.compression == 0) {
            // A header that lies about what it need not say still gives the true picture.
            EXPECT_EQ(std::memcmp(d.pic.Pixels.get(), reference.pic.Pixels.get(), 6), 0) << c.what;
            EXPECT_EQ(std::memcmp(d.pic.Palette, reference.pic.Palette, 768), 0) << c.what;
        }
        if (!c.ok) {
            EXPECT_EQ(d.error.TextId, c.textId) << c.what;
            if (!c.textId) {
                EXPECT_FALSE(d.error.Text.empty()) << c.what;
            }
        }
    }
}

TEST(BmpReader, GarbageAfterTheSignatureNeverCrashes)
{
    // The fixed seed yields the same 400 inputs in each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    const std::vector<uint8_t> good = MakeBmp(Rle(8, kRle8));
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes;
        if (round % 2) {
            bytes = {'B', 'M'};
            // Gives 2 to 301 bytes in all and keeps the signature, without which the header code
            // would hardly be reached.
            bytes.resize(2 + rng() % 300);
            for (size_t i = 2; i < bytes.size(); ++i) bytes[i] = uint8_t(rng());
        } else {
            bytes = good;  // a real file with a few bytes changed
            // Positions start at 2 to spare the signature. One position can be drawn twice, so at
            // most four bytes differ from the good file.
            for (int k = 0; k < 4; ++k) bytes[2 + rng() % (bytes.size() - 2)] = uint8_t(rng());
        }
        Decoded d = Read(bytes);
        if (!d.ok) {
            // Either outcome is acceptable for such input, but a refusal without text or number is
            // not.
            EXPECT_FALSE(d.error.Text.empty() && d.error.TextId == 0) << "round " << round;
        }
    }
}

TEST(BmpReader, CorpusFilesDecode)
{
    struct Case { const char* file; int width, height; bool indexed; };
    // The flag expects true colour or a palette according to how each file is stored, so both
    // paths of the reader are covered by real files.
    const Case cases[] = {
        {"bricks-color.bmp", 160, 120, false},
        {"bricks-nodither.bmp", 160, 120, true},
        {"hippopotamus.bmp", 36, 28, false},
        {"pjw-thumbnail.bmp", 32, 32, true},
    };
    for (const auto& c : cases) {
        Decoded d = Read(ReadFile(CorpusFile("raster/" + std::string(c.file))));
        ASSERT_TRUE(d.ok) << c.file << ": " << d.error.Text;
        EXPECT_EQ(d.pic.Width, c.width) << c.file;
        EXPECT_EQ(d.pic.Height, c.height) << c.file;
        EXPECT_EQ(d.pic.Indexed, c.indexed) << c.file;
    }
}

}  // namespace
