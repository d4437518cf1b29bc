// The loader: stream parsing, colour tables, rows, composition and bad input.
#include <QBuffer>
#include <QDir>
#include <gtest/gtest.h>

#include "kelvo/view/gifanimate.h"
#include "kelvo/view/tests/gif_builder.h"

namespace {

GifBuilder::Frame Pixels(int left, int top, int width, int height, std::vector<uint8_t> pixels)
{
    GifBuilder::Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels = std::move(pixels);
    return f;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(LoaderCodes, StreamsThatEndBeforeAnyFrame)
{
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    // The first six bytes decide on failure: a wrong signature is a bad format, a right one with
    // an unfamiliar version a bad version. Once they are accepted, a stream that simply stops is
    // GifOk with no frames, even in the middle of the screen descriptor.
    const Case cases[] = {
        {"empty", "", GifBadFormat},
        {"not a GIF", "PNG89a\x01\x00\x01\x00\x00\x00\x00", GifBadFormat},
        {"unknown version", "GIF88a\x01\x00\x01\x00\x00\x00\x00", GifBadVersion},
        {"header only, no trailer", GifBuilder(2, 2).Str(), GifOk},
        {"header cut short", "GIF89a\x02", GifOk},
        {"no frames", GifBuilder(2, 2).Trailer().Str(), GifOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(QByteArray(c.bytes.data(), qsizetype(c.bytes.size())));
        EXPECT_EQ(d.code, c.code);
        EXPECT_TRUE(d.frames.empty());
    }
    GIFImage loader(nullptr, 0);
    EXPECT_EQ(loader.Decode(nullptr), GifNoData);
}

TEST(LoaderCodes, MessagesOfTheCodes)
{
    // The position in this array is the number of the code. The entries at 0 and 7, like -1 below,
    // cover success and a value past the last message: they must give an empty string, not a null
    // pointer.
    const char* want[] = {"", "No data", "Bad format", "Unknown version", "Decode error", "Encode error",
                          "Picture too large to show whole", ""};
    for (int code = 0; code < 8; ++code) EXPECT_STREQ(GIFImage::ResultText(code), want[code]) << code;
    EXPECT_STREQ(GIFImage::ResultText(-1), "");
}

TEST(LoaderColours, GreyRampWithoutAnyColourTable)
{
    GifBuilder::Frame f;
    f.width = 16;
    f.height = 16;
    // Each index occurs once, in row order, so index 37 lands at column 5 of row 2. With no table
    // in the stream, the index itself is the grey level.
    for (int i = 0; i < 256; ++i) f.pixels.push_back(uint8_t(i));
    const Decoded d = DecodeBytes(GifBuilder(16, 16).Image(f).Trailer().Bytes());
    ASSERT_EQ(d.frames.size(), 1u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(d.frames[0].picture.pixel(i % 16, i / 16), qRgb(i, i, i)) << i;
}

TEST(LoaderColours, EntriesPastAShortTableAreBlack)
{
    // A two-colour global table, data coded with 2 bits: indices 2 and 3 have no colour.
    GifBuilder::Frame f;
    f.width = 4;
    f.height = 1;
    f.pixels = {0, 1, 2, 3};
    // Code size 2 has literals 0 to 3, two more than a two-colour table has entries, so the data
    // can name colours the table lacks.
    f.minCodeSize = 2;
    const Decoded global = DecodeBytes(GifBuilder(4, 1, {kRed, kGreen}).Image(f).Trailer().Bytes());
    // The same with a local table of two colours after a frame that used a full one.
    GifBuilder::Frame full;
    full.width = 4;
    full.height = 1;
    full.pixels = {2, 2, 2, 2};
    // Entries 2 and 3 are white here, so if the second frame's short table were laid over this one
    // without clearing the rest, its last two pixels would come out white and not black.
    full.local = {kWhite, kWhite, kWhite, kWhite};
    GifBuilder::Frame small = f;
    small.local = {kRed, kGreen};
    const Decoded local = DecodeBytes(GifBuilder(4, 1).Image(full).Image(small).Trailer().Bytes());
    // back() is the single frame of the first stream and the second frame of the other, so the
    // same four checks serve both.
    for (const Decoded* d : {&global, &local}) {
        ASSERT_FALSE(d->frames.empty());
        const QImage& p = d->frames.back().picture;
        EXPECT_EQ(p.pixel(0, 0), Opaque(kRed));
        EXPECT_EQ(p.pixel(1, 0), Opaque(kGreen));
        EXPECT_EQ(p.pixel(2, 0), Opaque(0));
        EXPECT_EQ(p.pixel(3, 0), Opaque(0));
    }
}

// A control extension governs the image right after it only: a later frame without one
// has no transparency, no delay and disposal 0.
TEST(LoaderControl, ControlValuesBelongToTheNextFrameOnly)
{
    // Six colours are padded to a table of eight, so index 5 is a real entry, black. Frame 1 has
    // it transparent and paints green everywhere; frame 2 uses it at both ends without a control
    // block. If the transparency carried over, green would show through there.
    const QByteArray gif = GifBuilder(3, 1, {kRed, kGreen, kBlue, kWhite, 0, 0})
                               .Solid(0, 0, 3, 1, 0)
                               .Control(0, 20, 5)
                               .Solid(0, 0, 3, 1, 1)
                               .Image(Pixels(0, 0, 3, 1, {5, 2, 5}))
                               .Trailer()
                               .Bytes();
    const Decoded d = DecodeBytes(gif);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.frames[0].control[1], 0);
    // The four control bytes follow the block's layout: flags, delay low byte, delay high byte,
    // transparent index. A delay of 20 therefore fits in byte 1 alone.
    EXPECT_EQ(d.frames[1].control[0] & 1, 1);
    EXPECT_EQ(d.frames[1].control[1], 20);
    EXPECT_EQ(d.frames[1].control[3], 5);
    const QImage& last = d.frames[2].picture;
    EXPECT_EQ(last.pixel(0, 0), Opaque(0));  // index 5 is opaque black here
    EXPECT_EQ(last.pixel(1, 0), Opaque(kBlue));
    EXPECT_EQ(last.pixel(2, 0), Opaque(0));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frames[2].control[k], 0) << k;
}

TEST(LoaderRows, InterlacedRowsLandInPictureOrder)
{
    struct Case {
        int height;
        std::vector<int> stored;  // picture row of each stored row
    };
    // Rows are stored in four passes: every eighth from 0, every eighth from 4, every fourth from
    // 2, then the odd ones. Height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. Heights
    // up to 4 leave the second pass empty, and a height of 1 leaves the first pass alone, which is
    // where a wrong step between passes would show.
    const Case cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {4, {0, 2, 1, 3}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GifBuilder::Frame f;
        f.width = 2;
        f.height = c.height;
        f.interlaced = true;
        // Each stored row carries the number of the picture row it belongs to, plus 10. Without a
        // colour table that number is also its grey, so picture row 4 must read 14 wherever it was
        // stored.
        for (int row : c.stored) f.pixels.insert(f.pixels.end(), 2, uint8_t(10 + row));
        const Decoded d = DecodeBytes(GifBuilder(2, c.height).Image(f).Trailer().Bytes());
        ASSERT_EQ(d.frames.size(), 1u);
        for (int y = 0; y < c.height; ++y) EXPECT_EQ(d.frames[0].picture.pixel(1, y), qRgb(10 + y, 10 + y, 10 + y)) << y;
    }
}

TEST(LoaderRows, FramesAreClippedToTheLogicalScreen)
{
    struct Case {
        const char* name;
        int left, top, width, height;
        QRect covered;  // where the frame shows on the 100 x 10 screen
    };
    // A frame at column 95 that is 10 wide reaches column 104, so columns 95 to 99 remain. An
    // empty QRect contains no point, so the frame wholly outside must leave the screen untouched.
    const Case cases[] = {
        {"inside", 10, 2, 5, 3, QRect(10, 2, 5, 3)},
        {"past the right edge", 95, 0, 10, 2, QRect(95, 0, 5, 2)},
        {"past the bottom", 0, 8, 4, 6, QRect(0, 8, 4, 2)},
        {"wholly outside", 120, 20, 4, 4, QRect()},
        {"larger than the screen", 0, 0, 300, 30, QRect(0, 0, 100, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(GifBuilder(100, 10).Solid(c.left, c.top, c.width, c.height, 200).Trailer().Bytes());
        // A frame that shows nowhere still counts as a frame, since its delay and disposal belong
        // to the animation.
        ASSERT_EQ(d.frames.size(), 1u);
        const QImage& p = d.frames[0].picture;
        ASSERT_EQ(p.size(), QSize(100, 10));
        // The reported rectangle is the one in the file, not the clipped one. Clipping shows in
        // the pixels alone.
        EXPECT_EQ(d.frames[0].rect, QRect(c.left, c.top, c.width, c.height));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(p.pixel(x, y), c.covered.contains(x, y) ? qRgb(200, 200, 200) : 0u) << x << "," << y;
    }
}

TEST(LoaderLoop, LoopCountFromTheLastNetscapeBlock)
{
    struct Case {
        const char* name;
        std::function<void(GifBuilder&)> blocks;
        int loops;  // -1: left as it was
    };
    // The count is two bytes, low one first, after a byte of value 1: 0x1234 is stored as 01 34
    // 12. The short block has one count byte where two are needed, so it must not change the
    // count, which keeps the -1 that Decoded starts with.
    const Case cases[] = {
        {"none", [](GifBuilder&) {}, -1},
        {"netscape", [](GifBuilder& b) { b.Netscape(7); }, 7},
        {"endless", [](GifBuilder& b) { b.Netscape(0); }, 0},
        {"large", [](GifBuilder& b) { b.Netscape(0x1234); }, 0x1234},
        {"last of two", [](GifBuilder& b) { b.Netscape(3).Netscape(9); }, 9},
        {"after another application block", [](GifBuilder& b) { b.Application("XMP DataXMP", {"abc"}).Netscape(7); }, 7},
        {"after a comment", [](GifBuilder& b) { b.Comment("hello").Netscape(5); }, 5},
        {"short data block", [](GifBuilder& b) { b.Application("NETSCAPE2.0", {"\x01\x05"}); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b(2, 1);
        c.blocks(b);
        // Two frames follow the blocks, so a block skipped by the wrong length would also show up
        // in the frame count below.
        b.Solid(0, 0, 2, 1, 1).Solid(0, 0, 2, 1, 2).Trailer();
        const Decoded d = DecodeBytes(b.Bytes());
        EXPECT_EQ(d.code, GifOk);
        EXPECT_EQ(d.loopCount, c.loops);
        EXPECT_EQ(d.frames.size(), 2u);
    }
}

// Screen 4 x 1. Frame 0 paints it red; frame 1 paints columns 1-2 green with the disposal
// under test; frame 2 paints column 3 blue. Disposal acts after its frame was shown.
TEST(LoaderComposition, DisposalActsAfterTheFrameOnItsOwnArea)
{
    const QRgb red = Opaque(kRed), green = Opaque(kGreen), blue = Opaque(kBlue), back = Opaque(0x336699);
    struct Case {
        int disposal;
        bool opaque;
        std::vector<QRgb> last;
    };
    // Disposal 0 and 1 leave the green in place, and so does 5, which the format does not define.
    // Disposal 2 clears columns 1 and 2 to transparent, or to the background colour when opaque is
    // set, not to the red beneath. Disposal 3 brings that red back.
    const Case cases[] = {
        {0, false, {red, green, green, blue}},
        {1, false, {red, green, green, blue}},
        {2, false, {red, 0, 0, blue}},
        {2, true, {red, back, back, blue}},
        {3, false, {red, red, red, blue}},
        {5, false, {red, green, green, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposal " << c.disposal << (c.opaque ? " on screen" : ""));
        const QByteArray gif = GifBuilder(4, 1, {kRed, kGreen, kBlue, kWhite})
                                   .Solid(0, 0, 4, 1, 0)
                                   .Control(c.disposal, 0)
                                   .Solid(1, 0, 2, 1, 1)
                                   .Control(0, 0)
                                   .Solid(3, 0, 1, 1, 2)
                                   .Trailer()
                                   .Bytes();
        const Decoded d = DecodeBytes(gif, c.opaque, 0x996633);
        ASSERT_EQ(d.frames.size(), 3u);
        // Frame 1 looks the same for each disposal, as its picture is taken before the disposal
        // acts. Column 3 is still red from frame 0.
        const std::vector<QRgb> shown = {red, green, green, red};
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(d.frames[1].picture.pixel(x, 0), shown[size_t(x)]) << "frame 1, x " << x;
            EXPECT_EQ(d.frames[2].picture.pixel(x, 0), c.last[size_t(x)]) << "frame 2, x " << x;
        }
    }
}

TEST(LoaderComposition, FirstFrameStartsOnTheBackground)
{
    // 0x00BBGGRR colour value 0x996633 is red 0x33, green 0x66, blue 0x99.
    for (bool transparentFlag : {false, true}) {
        SCOPED_TRACE(transparentFlag);
        GifBuilder b(4, 1, {kRed, kGreen});
        // Index 1 becomes transparent, so the frame's second pixel must let the background through
        // where it would otherwise be green. Columns 0 and 3 lie outside the frame and show the
        // background either way.
        if (transparentFlag) b.Control(0, 0, 1);
        b.Image(Pixels(1, 0, 2, 1, {0, 1})).Trailer();
        const Decoded d = DecodeBytes(b.Bytes(), true, 0x996633);
        ASSERT_EQ(d.frames.size(), 1u);
        const QImage& p = d.frames[0].picture;
        EXPECT_EQ(p.pixel(0, 0), Opaque(0x336699));
        EXPECT_EQ(p.pixel(1, 0), Opaque(kRed));
        EXPECT_EQ(p.pixel(2, 0), transparentFlag ? Opaque(0x336699) : Opaque(kGreen));
        EXPECT_EQ(p.pixel(3, 0), Opaque(0x336699));
    }
}

TEST(LoaderComposition, ScreensWithoutAUsableSizeTakeTheFirstFrameWithAnExtent)
{
    struct Case {
        const char* name;
        int screenW, screenH;
        std::vector<QRect> frames;   // each a solid frame of index 1 (white)
        std::vector<QSize> sizes;    // the picture of each frame
    };
    // The extent is measured from the screen's origin to the frame's far edges: a frame at (1, 2)
    // of size 2 x 1 gives 3 x 3. A missing height alone is taken from the frame while the width of
    // 4 stays. An empty frame gives no extent, so its picture is 0 x 0 and the next frame decides.
    // Once set, the size holds: the later 5 x 5 frame is cut to 3 x 1.
    const Case cases[] = {
        {"no size", 0, 0, {QRect(1, 2, 2, 1)}, {QSize(3, 3)}},
        {"no height", 4, 0, {QRect(0, 1, 2, 2)}, {QSize(4, 3)}},
        {"no size, first frame empty", 0, 0, {QRect(0, 0, 0, 0), QRect(1, 0, 2, 1), QRect(0, 0, 5, 5)},
         {QSize(0, 0), QSize(3, 1), QSize(3, 1)}},
        {"bogus huge header", 65535, 65535, {QRect(0, 0, 2, 1), QRect(0, 0, 1, 1)}, {QSize(2, 1), QSize(2, 1)}},
        {"bogus huge header, first frame empty", 65535, 65535, {QRect(0, 0, 0, 0), QRect(2, 1, 1, 1)},
         {QSize(0, 0), QSize(3, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b(c.screenW, c.screenH, {kRed, kWhite});
        for (const QRect& r : c.frames) b.Solid(r.x(), r.y(), r.width(), r.height(), 1);
        const Decoded d = DecodeBytes(b.Trailer().Bytes());
        EXPECT_EQ(d.code, GifOk);
        ASSERT_EQ(d.frames.size(), c.sizes.size());
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            const QImage& p = d.frames[k].picture;
            // The pixel loops below run over the picture's own size, so a 0 x 0 picture passes on
            // its size alone.
            ASSERT_EQ(p.size(), c.sizes[k]) << "frame " << k;
            // The frame's own pixels show; nothing else was painted yet on the first picture.
            const QRect shown = c.frames[k] & p.rect();
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    if (shown.contains(x, y)) {
                        ASSERT_EQ(p.pixel(x, y), Opaque(kWhite)) << "frame " << k << " at " << x << "," << y;
                    }
        }
    }
}

TEST(LoaderComposition, DataAfterTheEndCodeIsNotTakenForBlocks)
{
    // The first frame's data ends in an extra sub-block holding ',', ';' and '!'.
    std::string data = LiteralLzw({1, 1}, 2);
    // The coded data ends with the zero terminator, so inserting one byte before the end adds a
    // sub-block of length 3 that still belongs to the image.
    data.insert(data.size() - 1, std::string("\x03,;!", 4));
    // The descriptor is written by hand: separator, left 0, top 0, width 2, height 1, no flags,
    // code size 2. Its length of 11 is given because the literal contains zero bytes, at which a
    // plain string would stop.
    const QByteArray gif = GifBuilder(2, 1, {kRed, kGreen})
                               .Raw(std::string(",\0\0\0\0\x02\0\x01\0\0\x02", 11) + data)
                               .Solid(0, 0, 1, 1, 0)
                               .Trailer()
                               .Bytes();
    const Decoded d = DecodeBytes(gif);
    EXPECT_EQ(d.code, GifOk);
    ASSERT_EQ(d.frames.size(), 2u);
    // The second frame covers one pixel, so red beside green proves that both frames were decoded
    // and the second was laid over the first.
    EXPECT_EQ(d.frames[1].picture.pixel(0, 0), Opaque(kRed));
    EXPECT_EQ(d.frames[1].picture.pixel(1, 0), Opaque(kGreen));
}

TEST(LoaderDamage, EveryTruncationKeepsTheFramesSoFar)
{
    // The frames use disposal 2, disposal 3 and no control block at all, so the cuts also fall
    // inside control blocks and between a control block and its image.
    const std::string full = GifBuilder(6, 4, {kRed, kGreen, kBlue, kWhite})
                                 .Netscape(0)
                                 .Control(2, 10, 3)
                                 .Solid(0, 0, 6, 4, 1)
                                 .Control(3, 10)
                                 .Solid(1, 1, 3, 2, 2)
                                 .Solid(2, 0, 4, 4, 0)
                                 .Trailer()
                                 .Str();
    const Decoded whole = DecodeBytes(QByteArray::fromStdString(full));
    ASSERT_EQ(whole.frames.size(), 3u);
    size_t before = 0;
    // The signature and version take 6 bytes and the screen descriptor 7, so the shortest piece
    // ends where the colour table begins. The complete stream is left out, as it was decoded
    // above.
    for (size_t cut = 13; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Decoded d = DecodeBytes(QByteArray::fromStdString(full.substr(0, cut)));
        EXPECT_EQ(d.code, GifOk);
        // One more byte may add a frame but must not lose one. The newest frame may have arrived
        // in part, so the comparison below stops short of the last one.
        ASSERT_GE(d.frames.size(), before);
        ASSERT_LE(d.frames.size(), 3u);
        before = d.frames.size();
        // Frames that arrived whole are exactly those of the whole file.
        for (size_t k = 0; k + 1 < d.frames.size(); ++k) EXPECT_EQ(d.frames[k].picture, whole.frames[k].picture);
    }
}

TEST(LoaderDamage, DamagedFrameIsKeptAndReadingGoesOn)
{
    // The second frame's code size byte says 12, which no LZW data can have: nothing of it
    // decodes, so it is all index 0 (red), and the third frame is read after it.
    GifBuilder::Frame bad;
    bad.width = 2;
    bad.height = 1;
    bad.pixels = {0, 1};
    bad.minCodeSize = 12;
    // The pixels are coded as for a sound frame, so the sub-blocks and their terminator are in
    // order and the reader can find the next image after giving up on this one.
    bad.codeSize = 2;
    const QByteArray gif = GifBuilder(2, 1, {kRed, kGreen}).Solid(0, 0, 2, 1, 1).Image(bad).Solid(0, 0, 1, 1, 1).Trailer().Bytes();
    const Decoded d = DecodeBytes(gif);
    EXPECT_EQ(d.code, GifOk);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.frames[0].picture.pixel(0, 0), Opaque(kGreen));
    EXPECT_EQ(d.frames[1].picture.pixel(0, 0), Opaque(kRed));
    EXPECT_EQ(d.frames[1].picture.pixel(1, 0), Opaque(kRed));
    EXPECT_EQ(d.frames[2].picture.pixel(0, 0), Opaque(kGreen));
    // The third frame paints pixel 0 alone. Red at pixel 1, where frame 0 had green, shows that
    // the damaged frame was composed like the others and not skipped.
    EXPECT_EQ(d.frames[2].picture.pixel(1, 0), Opaque(kRed));
}

TEST(LoaderDamage, CorpusFilesOfAllKindsLoadSafely)
{
    struct Case {
        const char* file;
        int code;
        int frames;  // -1: any
    };
    // Damage inside a frame does not make the file fail: a cut-off image, a frame of zero width
    // and too few or too many pixels each still count as one frame with GifOk.
    const Case cases[] = {
        {"real/hippopotamus.interlaced.truncated.gif", GifOk, 1},
        {"real/artificial/zero-width-frame.gif", GifOk, 1},
        {"real/artificial/no-frames.gif", GifOk, 0},
        {"real/artificial/frame-out-of-bounds.gif", GifOk, 4},
        {"real/artificial/pixel-data-not-enough.gif", GifOk, 1},
        {"real/artificial/pixel-data-too-much-good-lzw.gif", GifOk, 1},
        {"real/gifplayer-muybridge.gif", GifOk, 380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded d = DecodeFile(Corpus(c.file));
        EXPECT_EQ(d.code, c.code);
        if (c.frames >= 0) {
            EXPECT_EQ(int(d.frames.size()), c.frames);
        }
    }
    // Broken files: a code that says what happened, never a crash or a hang.
    const QDir dir(QString::fromStdString(Corpus("malformed")));
    const QStringList files = dir.entryList({"*.gif"}, QDir::Files);
    // An empty listing would let the loop pass without opening a file.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Decoded d = DecodeFile(dir.filePath(file).toStdString());
        // Which of these codes a broken file gets is left open, and so is its number of frames.
        // GifNoData is not among them, as a buffer is handed to the loader even when the file is
        // empty.
        EXPECT_TRUE(d.code == GifOk || d.code == GifBadFormat || d.code == GifBadVersion || d.code == GifDecodeError ||
                    d.code == GifTooLarge)
            << d.code;
    }
}

TEST(LoaderLimits, PicturesStayWithinTheMemoryLimits)
{
    // A picture of 65535 x 65535 is refused before anything is allocated, whether the
    // screen or the first frame asks for it; frames decoded before stand.
    {
        GifBuilder::Frame hugeFrame;
        hugeFrame.width = hugeFrame.height = 65535;
        // One index is enough, since the size is refused before pixels matter: 65535 x 65535 at
        // four bytes each would take about 17 GB.
        hugeFrame.pixels = {1};
        const Decoded huge = DecodeBytes(GifBuilder(65535, 65535).Image(hugeFrame).Trailer().Bytes());
        EXPECT_EQ(huge.code, GifTooLarge);
        EXPECT_TRUE(huge.frames.empty());
        // The empty first frame leaves the 0 x 0 screen without a size, so the second frame is the
        // one that asks for the huge picture. The first was finished by then and stays in the
        // result.
        const Decoded hugeAfterEmpty =
            DecodeBytes(GifBuilder(0, 0).Solid(0, 0, 0, 0, 1).Image(hugeFrame).Trailer().Bytes());
        EXPECT_EQ(hugeAfterEmpty.code, GifTooLarge);
        EXPECT_EQ(hugeAfterEmpty.frames.size(), 1u);
    }

    // A view stops once its pictures would pass the limit and keeps what it has: here every
    // frame repaints the whole screen, so no frame can share anything with the one before.
    EnsureApp();
    GifBuilder b(100, 100);
    // Each frame has a grey of its own, i, so no part of it equals the frame before.
    for (int i = 0; i < 50; ++i) b.Solid(0, 0, 100, 100, uint8_t(i));
    QByteArray bytes = b.Trailer().Bytes();
    // QBuffer reads through the pointer it is given, so bytes has to stay alive and unchanged
    // until decoding ends.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FramePicture probe;
    // Capturing one picture with no other to share from measures what a frame costs at most here,
    // so the limit follows the real tile size and needs no fixed number.
    const qint64 perFrame =
        kFrameOverheadBytes + probe.Capture(QImage(100, 100, QImage::Format_ARGB32), nullptr, QRect());
    TGIFAnimate view;
    GIFX loader(&view, nullptr, 0);
    // Room for five and a half frames: the fifth fits and the sixth would pass the limit. The
    // spare half keeps the result from hanging on whether reaching the limit exactly is allowed.
    loader.MemoryLimit = perFrame * 5 + perFrame / 2;
    EXPECT_EQ(loader.Decode(&buffer), GifTooLarge);
    EXPECT_EQ(view.FrameCount(), 5);
    // The refused sixth frame must leave no trace in the count of bytes.
    EXPECT_EQ(loader.ComposedBytes, perFrame * 5);

    // Frames that change nothing share every tile, yet each still costs its item: a flood
    // of them stops at the limit too, with at least the items themselves counted.
    GifBuilder empty(1, 1);
    // The single painted pixel gives the screen its content. The 0 x 0 frames after it change
    // nothing.
    empty.Solid(0, 0, 1, 1, 1);
    for (int i = 0; i < 3000; ++i) empty.Solid(0, 0, 0, 0, 1);
    QByteArray emptyBytes = empty.Trailer().Bytes();
    QBuffer emptyBuffer(&emptyBytes);
    emptyBuffer.open(QIODevice::ReadOnly);
    TGIFAnimate flooded;
    GIFX floodLoader(&flooded, nullptr, 0);
    // 65536 bytes spread over 3000 frames is about 21 each, so the limit is reached as long as a
    // frame is charged more than that.
    floodLoader.MemoryLimit = 64 * 1024;
    EXPECT_EQ(floodLoader.Decode(&emptyBuffer), GifTooLarge);
    // More than 100 frames within 65536 bytes means under about 650 bytes a frame on average, so
    // an unchanged picture may not be charged much beyond its item.
    EXPECT_GT(flooded.FrameCount(), 100);
    EXPECT_LE(floodLoader.ComposedBytes, floodLoader.MemoryLimit);
    // The lower bound is the item itself plus its pointer in the list. Counting tiles alone would
    // fall below it and let a flood of empty frames grow unnoticed.
    EXPECT_GE(floodLoader.ComposedBytes, qint64(flooded.FrameCount()) * qint64(sizeof(ImageItem) + sizeof(ImageItem*)));
}

}  // namespace

namespace {

// The view keeps its pictures as tiles shared between frames; every frame must still be
// exactly what the plain composition gives.
TEST(LoaderSharing, SharedTilesGiveTheSamePicturesAsFullCopies)
{
    // The view needs a QApplication to exist before it is constructed.
    EnsureApp();
    const char* files[] = {"real/gifplayer-muybridge.gif", "real/animated-red-blue.gif", "real/image-gif/moon_impact.gif",
                           "conformance/gifs/animated_transparent_frame_restoreprev_loop.gif",
                           "conformance/gifs/animated_transparent_loop_frames_out_of_bounds.gif"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        QByteArray bytes = ReadAll(Corpus(file));
        // The plain decode starts from and clears to the same grey that GIFX is given below.
        // Cleared to transparent, its pictures would differ wherever the background shows.
        const Decoded plain = DecodeBytes(bytes, true, 0x808080);
        // The first picture is read for its size further down, so an empty result has to end the
        // test here.
        ASSERT_FALSE(plain.frames.empty());
        TGIFAnimate view;
        GIFX loader(&view, nullptr, 0x808080);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The code is compared with the plain decode's and not with GifOk, so the two ways of
        // loading have to agree on the outcome as well.
        EXPECT_EQ(loader.Decode(&buffer), plain.code);
        // The loop below indexes view.Images by the plain frames, so unequal counts must stop the
        // test first.
        ASSERT_EQ(size_t(view.FrameCount()), plain.frames.size());
        for (size_t k = 0; k < plain.frames.size(); ++k)
            ASSERT_EQ(view.Images[k]->Bitmap.ToImage(), plain.frames[k].picture) << "frame " << k;
        // This is the cost of a full copy for each frame, at the size of the first picture. The
        // product is taken in 64 bits, as hundreds of frames could overflow an int.
        const qint64 full = qint64(plain.frames.size()) * plain.frames[0].picture.sizeInBytes();
        // Saving memory is demanded of the 380-frame file alone, which must take less than a
        // quarter of full copies. The others have to match in their pixels, whatever they cost.
        if (std::string(file) == "real/gifplayer-muybridge.gif") {
            EXPECT_LT(loader.ComposedBytes, full / 4);
        }
    }
}

}  // namespace
