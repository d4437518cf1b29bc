#include "raster/import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "codec/tempfiles.h"
#include "raster/colour.h"
#include "raster/quantize.h"
#include "raster/readers.h"
#include "raster_fixtures.h"
#include "codec/tests/corpus_dir.h"

using namespace fixtures;

namespace {

// Texts come back as "#<id>" plus the arguments' format, so a test sees which was shown.
class TestHost : public CodecHost {
public:
    void Report(const char*) override {}
    // Only 5100 and 5101 get places for width and height, so a picture of 70000 x 3 ends up as
    // "#5100 70000 x 3" once the arguments are filled in. The leading # sets these texts apart
    // from a decoder's own.
    const char* Text(int id) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "#%d%s", id, id == 5100 || id == 5101 ? " %lld x %lld" : "");
        // The local buffer ends with the call, so the text moves into the map. Asking for another
        // id does not disturb a pointer already handed out; asking for the same id again may.
        texts_[id] = text;
        return texts_[id].c_str();
    }

private:
    std::map<int, std::string> texts_;
};

class Boxes : public ConvertMessages {
public:
    // Copies the text, so the list stays valid however long the caller keeps its own.
    void Error(const char* text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Records the use of the wait window. closedByUser is set before the conversion starts, so the
// very first question is already answered with it.
class Wait : public ConvertObserver {
public:
    void Show(const char* text) override { shows.push_back(text); }
    void Close() override { ++closes; }
    bool ClosedByUser() override { return closedByUser; }
    void ProcessEvents() override { ++events; }
    std::vector<std::string> shows;
    int closes = 0, events = 0;
    bool closedByUser = false;
};

// After a success name is where the GIF lies, or the source itself if it was a GIF already; after
// a failure it is still the source path.
struct Outcome {
    bool ok;
    std::string name;
    std::vector<std::string> messages;
};

// Each test names its files after itself, since the tests run side by side and the
// converted files all land in the one private folder.
std::string Unique(const std::string& stem) { return stem + "-" + std::to_string(getpid()); }

Outcome Convert(const std::string& path, Wait* wait = nullptr)
{
    TestHost host;
    Boxes boxes;
    ConvertContext ctx{host, boxes, wait, {}};  // the private temporary folder
    Outcome o;
    o.name = path;
    // ConvertPicture changes the name in place, which is why it works on the copy in the outcome
    // and path stays available to the caller.
    o.ok = ConvertPicture(o.name, ctx);
    o.messages = boxes.shown;
    return o;
}

std::string Corpus(const std::string& name) { return CorpusFile("raster/" + name); }

// Files left in the private folder whose names start with `stem`.
std::vector<std::string> Leftovers(const std::string& stem)
{
    std::vector<std::string> found;
    // If the folder cannot be opened the list stays empty, which reads the same as nothing left.
    // Matching by the start of the name also finds partial files with another ending.
    if (DIR* d = opendir(PrivateTempDir().c_str())) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, stem.c_str(), stem.size()) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// Written as 0xRRGGBB; the palette test takes each entry apart into red, green and blue before
// comparing.
const std::vector<uint32_t> kPalette16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Content decides, not the extension: a GIF named .jpg passes through untouched. Two bytes are
// enough to be treated as a BMP, while 0xFF 0xD8 alone is not yet a JPEG, so the first gets the
// reader's text and the second the message for an unknown format.
TEST(ConvertPicture, FirstBytesDecideWhatHappens)
{
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string file;
        std::vector<uint8_t> bytes;
        bool create;
        bool ok;
        const char* message;  // nullptr: none; "*": the reader's own text
    };
    const Case cases[] = {
        {"a .jpg holding a GIF", Unique("photo") + ".jpg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, true, true, nullptr},
        {"a text file", Unique("notes") + ".bmp", {'h', 'e', 'l', 'l', 'o', '\n'}, true, false, "#5084"},
        {"an empty file", Unique("empty") + ".jpg", {}, true, false, "#5084"},
        {"two bytes of JPEG", Unique("short") + ".jpg", {0xFF, 0xD8}, true, false, "#5084"},
        {"a missing file", Unique("missing") + ".bmp", {}, false, false, "#5063"},
        {"only the BMP signature", Unique("bm") + ".bmp", {'B', 'M'}, true, false, "*"},
        {"JPEG signature, then nothing useful", Unique("junk") + ".jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 3, 1}, true, false, "*"},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.file;
        // The missing file is never written, so its path leads nowhere and gives 5063 instead of
        // 5084.
        if (c.create) {
            ASSERT_TRUE(WriteFile(path, c.bytes));
        }
        Wait wait;
        Outcome o = Convert(path, &wait);
        EXPECT_EQ(o.ok, c.ok) << c.what;
        EXPECT_EQ(o.name, path) << c.what << ": the current name stays";
        if (!c.message) {
            EXPECT_TRUE(o.messages.empty()) << c.what;
        } else {
            ASSERT_EQ(o.messages.size(), 1u) << c.what;
            // Texts from TestHost start with #, so any other first character shows that the
            // decoder's message arrived unchanged.
            if (std::strcmp(c.message, "*") == 0)
                EXPECT_NE(o.messages[0][0], '#') << c.what << ": " << o.messages[0];
            else
                EXPECT_EQ(o.messages[0], c.message) << c.what;
        }
        EXPECT_FALSE(Exists(TempName(path, "gif"))) << c.what << ": nothing is written";
        // Zero shows and zero closes also pass, which covers files turned away before any wait
        // message.
        EXPECT_EQ(wait.shows.size(), size_t(wait.closes)) << c.what << ": every wait message is hidden";
    }
    // On Linux a folder can be opened for reading and fails only at the first read, so this goes a
    // step further than the missing file.
    Outcome folder = Convert(dir.path());
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.messages, std::vector<std::string>{"#5063"}) << "a folder cannot be read";
}

// The file layout of a converted picture, checked byte by byte up to the image data.
void ExpectLayout(const std::string& gifPath, int width, int height, const std::string& what)
{
    const std::vector<uint8_t> b = ReadFile(gifPath);
    // The header takes 13 bytes and the palette 768, so the descriptor starts at 781. With the
    // code size it ends at 791, and a block terminator and the trailer need two more. The
    // assertion thus protects every index used below.
    ASSERT_GT(b.size(), 793u) << what;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a") << what;
    // Sizes are stored low byte first: a width of 300 is 44 and 1, and 44 | 1 << 8 is 300 again.
    EXPECT_EQ(b[6] | b[7] << 8, width) << what;
    EXPECT_EQ(b[8] | b[9] << 8, height) << what;
    // The top bit says that a global table follows, and the low three bits, 7, give its length as
    // 2 to the power of 7 + 1, or 256.
    EXPECT_EQ(b[10], 0xF7) << what << ": always a 256-entry global table";
    EXPECT_EQ(b[11], 0) << what;
    EXPECT_EQ(b[12], 0) << what;
    // The image starts at 0, 0 and covers the whole screen. The last byte is the code size of 8
    // that opens the image data, which matches 256 colours.
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                                  uint8_t(height >> 8), 0x07, 8};
    EXPECT_EQ(std::memcmp(&b[781], descriptor, sizeof descriptor), 0) << what << ": image descriptor, code size";
    EXPECT_EQ(b.back(), 0x3B) << what;
    // An empty block of length 0 has to end the image data directly before the trailer.
    EXPECT_EQ(b[b.size() - 2], 0) << what << ": block terminator";
}

// Palette pictures must not pass through the quantiser, which would reorder their colours.
// Comparing indices and palette entries separately reveals that even where the picture would look
// the same.
TEST(ConvertPicture, PalettePicturesKeepTheirPaletteAndPixelValues)
{
    ScratchDir dir;
    struct Case {
        const char* what;
        BmpRecipe recipe;
        std::vector<std::vector<uint32_t>> rows;
    };
    const std::vector<std::vector<uint32_t>> four = {{0, 15, 7, 8, 1}, {9, 10, 11, 12, 13}, {14, 2, 3, 4, 5}};
    const std::vector<std::vector<uint32_t>> bw = {{1, 0, 0}, {0, 1, 1}};
    // Builds an uncompressed file with the bottom row first. The width comes from rows[0], so the
    // list must not be empty.
    auto recipe = [](int bits, const std::vector<uint32_t>& palette, const std::vector<std::vector<uint32_t>>& rows) {
        BmpRecipe s;
        s.width = int32_t(rows[0].size());
        s.height = int32_t(rows.size());
        s.bits = bits;
        s.palette = palette;
        s.data = PackRows(rows, bits, false);
        return s;
    };
    // Multiplying by 0x010101 repeats the value in all three components: entry 200 is 0xC8C8C8.
    std::vector<uint32_t> grey;
    for (uint32_t i = 0; i < 256; ++i) grey.push_back(i * 0x010101);
    // At 300 pixels the width no longer fits one byte, so the high bytes in the GIF header are
    // exercised too. The rows hold 200 and 3, so a mix-up of rows shows at once.
    const std::vector<std::vector<uint32_t>> wide = {std::vector<uint32_t>(300, 200), std::vector<uint32_t>(300, 3)};
    const Case cases[] = {
        {"4 bits", recipe(4, kPalette16, four), four},
        {"2 colours still announce 256 entries", recipe(1, {0x123456, 0xABCDEF}, bw), bw},
        {"8 bits, rows longer than the coder's reads", recipe(8, grey, wide), wide},
    };
    int k = 0;
    for (const auto& c : cases) {
        // The running number keeps the names apart within the test, since all the GIFs go to the
        // same folder.
        const std::string src = dir / (Unique("palette" + std::to_string(k++)) + ".bmp");
        ASSERT_TRUE(WriteFile(src, MakeBmp(c.recipe)));
        Outcome o = Convert(src);
        ASSERT_TRUE(o.ok) << c.what << ": " << (o.messages.empty() ? "" : o.messages[0]);
        EXPECT_EQ(o.name, TempName(src, "gif")) << c.what;
        ExpectLayout(o.name, int(c.rows[0].size()), int(c.rows.size()), c.what);
        DecodedGif g = DecodeGif(o.name);
        ASSERT_TRUE(g.ok) << c.what;
        EXPECT_EQ(g.images, 1);
        EXPECT_EQ(g.extensionBlocks, 0) << c.what;
        // The count is 256 even for a source of 2 colours. Only the entries the source gave are
        // compared below.
        ASSERT_EQ(g.colours, 256) << c.what;
        for (size_t i = 0; i < c.recipe.palette.size(); ++i) {
            const uint32_t rgb = c.recipe.palette[i];
            EXPECT_EQ(MakeColor(g.palette[3 * i], g.palette[3 * i + 1], g.palette[3 * i + 2]),
                      MakeColor(rgb >> 16, (rgb >> 8) & 255, rgb & 255)) << c.what << " entry " << i;
        }
        for (size_t y = 0; y < c.rows.size(); ++y)
            for (size_t x = 0; x < c.rows[y].size(); ++x)
                ASSERT_EQ(g.indices[y * c.rows[y].size() + x], c.rows[y][x]) << c.what << " at " << x << "," << y;
        // The GIF lies in the private folder, outside the ScratchDir, and has to be removed by
        // hand.
        std::remove(o.name.c_str());
    }
}

// A BMP file of true-colour rows (blue, green, red, top row first) in 24 or 32 bits.
std::vector<uint8_t> TrueColourBmp(const RasterPicture& pic, int bits)
{
    // Needs a true-colour picture. Rows are found by Stride, which skips the fill bytes, and each
    // pixel is joined with blue in the low byte: 8, 255, 132 becomes 0x84FF08. In 32 bits the top
    // byte is then zero.
    std::vector<std::vector<uint32_t>> rows;
    for (int y = 0; y < pic.Height; ++y) {
        const uint8_t* p = pic.Pixels.get() + size_t(y) * pic.Stride();
        std::vector<uint32_t> row;
        for (int x = 0; x < pic.Width; ++x) row.push_back(p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16);
        rows.push_back(row);
    }
    BmpRecipe s;
    s.width = pic.Width;
    s.height = pic.Height;
    s.bits = bits;
    s.data = PackRows(rows, bits, false);
    return MakeBmp(s);
}

// The JPEG is decoded once directly to get its exact pixels, and these are stored again as BMP. As
// both routes then feed the same colours to the quantiser, the GIFs must agree byte for byte,
// whatever the source format, its depth or its row order.
TEST(ConvertPicture, BmpAndJpegOfTheSamePixelsGiveTheSameGif)
{
    ScratchDir dir;
    for (const char* name : {"hippopotamus.jpeg", "bricks-color.jpeg"}) {
        RasterPicture pic;
        ReadError error;
        std::FILE* f = std::fopen(Corpus(name).c_str(), "rb");
        ASSERT_TRUE(f);
        ASSERT_TRUE(ReadJpeg(f, pic, error)) << error.Text;
        std::fclose(f);

        const std::string jpeg = dir / (Unique("same-jpeg") + ".jpeg");
        ASSERT_TRUE(WriteFile(jpeg, ReadFile(Corpus(name))));
        Outcome fromJpeg = Convert(jpeg);
        ASSERT_TRUE(fromJpeg.ok) << name;
        // Read before the BMP conversions start, so the comparison does not depend on the first
        // GIF staying in place.
        const std::vector<uint8_t> expected = ReadFile(fromJpeg.name);
        for (int bits : {24, 32}) {
            const std::string bmp = dir / (Unique("same-bmp" + std::to_string(bits)) + ".bmp");
            ASSERT_TRUE(WriteFile(bmp, TrueColourBmp(pic, bits)));
            Outcome fromBmp = Convert(bmp);
            ASSERT_TRUE(fromBmp.ok) << name << " " << bits;
            EXPECT_TRUE(ReadFile(fromBmp.name) == expected) << name << ": " << bits << "-bit BMP differs from the JPEG";
            std::remove(fromBmp.name.c_str());
        }
        std::remove(fromJpeg.name.c_str());
    }
}

// Every corpus picture converts; palette pictures keep their pixels exactly, and true-colour
// pictures come back close to their source colours.
TEST(ConvertPicture, CorpusPicturesConvert)
{
    ScratchDir dir;
    for (const char* name : {"bricks-color.bmp", "bricks-color.jpeg", "bricks-nodither.bmp", "harvesters.jpeg",
                             "hibiscus.regular.jpeg", "hippopotamus.bmp", "hippopotamus.jpeg", "pjw-thumbnail.bmp",
                             "pjw-thumbnail.jpeg"}) {
        // Chosen from the corpus name, and used again below to pick the reader for the source.
        const std::string ext = std::strstr(name, ".bmp") ? ".bmp" : ".jpeg";
        const std::string src = dir / (Unique(std::string("corpus-") + name) + ext);
        ASSERT_TRUE(WriteFile(src, ReadFile(Corpus(name))));
        Outcome o = Convert(src);
        ASSERT_TRUE(o.ok) << name << ": " << (o.messages.empty() ? "" : o.messages[0]);
        DecodedGif g = DecodeGif(o.name);
        ASSERT_TRUE(g.ok) << name;

        // Reads the source a second time, apart from the conversion, to have the pixels to compare
        // with.
        RasterPicture pic;
        ReadError error;
        std::FILE* f = std::fopen(src.c_str(), "rb");
        ASSERT_TRUE(ext == ".bmp" ? ReadBmp(f, pic, error) : ReadJpeg(f, pic, error)) << name;
        std::fclose(f);
        ExpectLayout(o.name, pic.Width, pic.Height, name);
        ASSERT_EQ(g.indices.size(), size_t(pic.Width) * size_t(pic.Height)) << name;

        if (pic.Indexed) {
            // Both sides have one byte a pixel and no fill bytes, so the whole picture can be
            // compared in one go.
            EXPECT_EQ(std::memcmp(g.indices.data(), pic.Pixels.get(), g.indices.size()), 0) << name;
            // Entries after PaletteCount did not come from the file and are left out.
            EXPECT_EQ(std::memcmp(g.palette.data(), pic.Palette, 3 * size_t(pic.PaletteCount)), 0) << name;
        } else {
            // The file holds exactly what the quantiser makes of the picture...
            const size_t bytes = size_t(pic.Stride()) * size_t(pic.Height);
            // Quantize swaps red and blue in its input. It works on a copy because the distance
            // check below still reads pic.Pixels with blue first.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
            std::memcpy(copy.get(), pic.Pixels.get(), bytes);
            QuantizedPicture q;
            // The fill count has to equal the one in Stride, or the quantiser would drift further
            // off with each row.
            Quantize(copy.get(), pic.Width, pic.Height, pic.Width % 4, q);
            EXPECT_EQ(std::memcmp(g.indices.data(), q.Indices.get(), g.indices.size()), 0) << name;
            EXPECT_EQ(std::memcmp(g.palette.data(), q.Palette, 3 * size_t(q.Count)), 0) << name;
            // ...and each pixel shows the mean of a nearby cell: within two cell diagonals
            // (2 * 16 * sqrt 3) for nearly all pixels, and close on average.
            double total = 0;
            size_t far = 0;
            for (int y = 0; y < pic.Height; ++y)
                for (int x = 0; x < pic.Width; ++x) {
                    const uint8_t* p = pic.Pixels.get() + size_t(y) * pic.Stride() + 3 * size_t(x);
                    const uint8_t* c = &g.palette[3 * g.indices[size_t(y) * size_t(pic.Width) + size_t(x)]];
                    // The source pixel has blue first and the GIF palette red first, hence the
                    // opposite order of the indices.
                    const int d = ColorDistance(MakeColor(p[2], p[1], p[0]), MakeColor(c[0], c[1], c[2]));
                    total += d;
                    // Two diagonals are 55.4 and ColorDistance drops the fraction, so 55 still
                    // counts as near and 56 is the first far value.
                    if (d > 55) ++far;
                }
            const double pixels = double(g.indices.size());
            EXPECT_LT(total / pixels, 12.0) << name;
            // In a picture of 160 x 120, which has 19200 pixels, fewer than 384 may be far. Some
            // must be allowed, because colours outside the 256 fullest cells have no entry of
            // their own.
            EXPECT_LT(double(far) / pixels, 0.02) << name;
        }
        std::remove(o.name.c_str());
    }
}

// Closing the wait window stops the conversion as a failure, yet without a message, since the user
// asked for it. The window must be shown once and closed once in either case.
TEST(ConvertPicture, WaitMessageIsShownHiddenAndHonoured)
{
    ScratchDir dir;
    struct Case {
        const char* what;
        const char* corpusFile;
        const char* ext;
        bool closedByUser;
        const char* text;
    };
    const Case cases[] = {
        {"BMP", "hippopotamus.bmp", ".bmp", false, "BMP > GIF"},
        {"JPEG", "hippopotamus.jpeg", ".jpg", false, "JPEG > GIF"},
        {"BMP closed by the user", "pjw-thumbnail.bmp", ".bmp", true, "BMP > GIF"},
        {"JPEG closed by the user", "pjw-thumbnail.jpeg", ".jpg", true, "JPEG > GIF"},
    };
    for (const auto& c : cases) {
        const std::string src = dir / (Unique(std::string("wait-") + c.corpusFile) + c.ext);
        ASSERT_TRUE(WriteFile(src, ReadFile(Corpus(c.corpusFile))));
        Wait wait;
        // Set before the call, so the conversion finds the window closed the first time it asks.
        wait.closedByUser = c.closedByUser;
        Outcome o = Convert(src, &wait);
        EXPECT_EQ(o.ok, !c.closedByUser) << c.what;
        EXPECT_TRUE(o.messages.empty()) << c.what;
        EXPECT_EQ(wait.shows, std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(wait.closes, 1) << c.what;
        EXPECT_GE(wait.events, 1) << c.what;
        // The GIF exists exactly when the user let the conversion finish; a stopped one leaves no
        // file.
        EXPECT_EQ(Exists(TempName(src, "gif")), !c.closedByUser) << c.what;
        // Runs for the stopped cases as well, where there is nothing to remove and the failure is
        // ignored.
        std::remove(TempName(src, "gif").c_str());
    }
}

TEST(ConvertPicture, SunBmpBecomesSunGifInThePrivateFolder)
{
    ScratchDir dir;
    // The source lies one folder deeper to show that its folder has no part in the name of the
    // result.
    mkdir((dir / "deeper").c_str(), 0700);
    // A base name that leaves just room for ".gif" in a file name converts as well.
    for (const std::string& base : {std::string("sun"), std::string(248, 'a')}) {
        SCOPED_TRACE(base.size());
        // With 248 letters the source name and the GIF name are both 252 characters long, below
        // the usual Linux limit of 255.
        const std::string src = dir / ("deeper/" + base + ".bmp");
        ASSERT_TRUE(WriteFile(src, ReadFile(Corpus("hippopotamus.bmp"))));
        Outcome o = Convert(src);
        ASSERT_TRUE(o.ok) << (o.messages.empty() ? "" : o.messages[0]);
        // Only the base name is kept: deeper/sun.bmp becomes sun.gif directly in the private
        // folder.
        EXPECT_EQ(o.name, PrivateTempDir() + "/" + base + ".gif");
        EXPECT_TRUE(DecodeGif(o.name).ok);
        EXPECT_TRUE(Exists(src)) << "the source stays";
        std::remove(o.name.c_str());
    }
}

// Covers failures before, during and after decoding: a refused size, pixels that break off, and a
// target that cannot be written. Each must give exactly one message and keep the source name.
TEST(ConvertPicture, FailuresStopTheOpenAndLeaveNothing)
{
    ScratchDir dir;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool blockTarget;   // a folder sits where the GIF would go
        std::string message;
    };
    // No pixel data is supplied, so getting the size message and not the one about missing pixels
    // shows that the size is judged first.
    BmpRecipe wide;
    wide.width = 70000;
    wide.height = 3;
    wide.bits = 24;
    std::vector<uint8_t> truncatedJpeg = ReadFile(Corpus("hibiscus.regular.jpeg"));
    truncatedJpeg.resize(truncatedJpeg.size() / 3);
    std::vector<uint8_t> truncatedBmp = ReadFile(Corpus("bricks-color.bmp"));
    // Ensures that half the file still contains the headers, so the cut falls in the pixels as the
    // expected message says.
    ASSERT_GT(truncatedBmp.size(), 1000u);
    truncatedBmp.resize(truncatedBmp.size() / 2);
    const Case cases[] = {
        {"quantised picture cannot be written", ReadFile(Corpus("hippopotamus.jpeg")), true, "#5063"},
        {"palette picture cannot be written", ReadFile(Corpus("pjw-thumbnail.bmp")), true, "#5063"},
        {"wider than a GIF", MakeBmp(wide), false, "#5100 70000 x 3"},
        {"truncated JPEG", truncatedJpeg, false, "Premature end of JPEG file."},
        {"truncated BMP", truncatedBmp, false, "The BMP picture cannot be read: the pixels are cut off."},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string stem = Unique("fail" + std::to_string(k++));
        // The extension names neither format, so the reader can be chosen only by the content.
        const std::string src = dir / (stem + ".pic");
        ASSERT_TRUE(WriteFile(src, c.bytes));
        const std::string target = TempName(src, "gif");
        // A folder under the target name makes writing the GIF fail after the picture has been
        // decoded, for the quantised and the palette route alike.
        if (c.blockTarget) {
            ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        }
        Outcome o = Convert(src);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.name, src) << c.what;
        EXPECT_EQ(o.messages, std::vector<std::string>{c.message}) << c.what;
        if (c.blockTarget) {
            // The folder put there by the test is all that may match; a temporary file left from
            // the failed write would appear beside it.
            EXPECT_EQ(Leftovers(stem), std::vector<std::string>{stem + ".gif"}) << c.what << ": no partial file";
            rmdir(target.c_str());
        } else {
            EXPECT_TRUE(Leftovers(stem).empty()) << c.what;
        }
    }
}

TEST(SaveIndexed, RefusesWhatAGifCannotHoldAndWritesNothing)
{
    ScratchDir dir;
    const uint8_t palette[768] = {};
    // Long enough for the widest case, 65536 x 1, so no case describes more pixels than the buffer
    // holds.
    std::vector<uint8_t> pixels(70000, 0);
    struct Case { const char* what; std::string path; int width, height; };
    const Case cases[] = {
        {"width 0", dir / "a.gif", 0, 5},
        {"height 0", dir / "b.gif", 5, 0},
        {"width 65536", dir / "c.gif", 65536, 1},
        {"no such folder", dir / "none/d.gif", 2, 2},
    };
    for (const auto& c : cases) {
        // Bad sizes and a folder that does not exist give the same result, 5, and none may leave a
        // file.
        EXPECT_EQ(SaveIndexed(c.path, pixels.data(), palette, c.width, c.height), 5) << c.what;
        EXPECT_FALSE(Exists(c.path)) << c.what;
    }
    // 65535 is the largest number the 16-bit size fields can hold. Together with the refused 65536
    // it pins the limit from both sides.
    EXPECT_EQ(SaveIndexed(dir / "ok.gif", pixels.data(), palette, 65535, 1), 0) << "the widest a GIF can be";
    DecodedGif g = DecodeGif(dir / "ok.gif");
    ASSERT_TRUE(g.ok);
    // Read back from the file, to show that the full width was stored and not cut down.
    EXPECT_EQ(g.width, 65535);
}

}  // namespace
