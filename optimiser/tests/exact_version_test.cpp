// The exact version: small animations where each of its techniques is what makes it win,
// the whole corpus through the default run, the bytes of --exact-run, comments, and the
// LZW streams it relies on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/gif_io.h"
#include "codec/lzw.h"
#include "codec/lzw_memory.h"
#include "codec/tempfiles.h"
#include "corpus.h"
#include "optimiser/choice_lzw.h"
#include "optimiser/compose.h"
#include "optimiser/exact_version.h"
#include "optimiser/gif_comments.h"
#include "optimiser/stream_recoder.h"
#include "optimiser/optimiser.h"
#include "test_doc.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t Fnv(const uint8_t* p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

std::vector<uint32_t> Ramp(int n)
{
    std::vector<uint32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint32_t((k * 37) & 0xFF) | uint32_t((k * 91) & 0xFF) << 8 | uint32_t(k) << 16);
    return v;
}

// A w x h frame of index `fill` with the given pixels set.
TestFrame Frame(int w, int h, uint8_t fill, const std::vector<std::tuple<int, int, uint8_t>>& set = {})
{
    TestFrame f;
    f.w = w, f.h = h;
    f.pixels.assign(size_t(w) * h, fill);
    for (const auto& [x, y, v] : set) f.pixels[size_t(y) * w + x] = v;
    return f;
}

// Pseudo-random indices below n, the same every run.
void Noise(TestFrame& f, int n, uint32_t seed)
{
    for (uint8_t& p : f.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t((seed >> 16) % uint32_t(n));
    }
}

class ExactVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombrelt-exact-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Writes the frames as a GIF file and reads it into doc, as a user's file would be.
    void Load(const std::string& name, int w, int h, const std::vector<TestFrame>& frames,
              const std::vector<uint32_t>& global, GifDocument& doc)
    {
        GifDocument src;
        SetScreen(src, w, h, global);
        src.FHasLoop = frames.size() > 1;
        for (const TestFrame& tf : frames) AddFrame(src, tf);
        OutAsRead(src);
        RecordingHost quiet;
        const std::string path = dir_ + "/" + name;
        ASSERT_GT(WriteGif(src, quiet, path), 0u);
        doc.FSourceName = path;
        doc.FTempFolder = temp_.Path();
        ASSERT_TRUE(ReadGif(doc, quiet));
    }

    uint32_t Run(GifDocument& doc, const CompressSettings& s, CompressResult& res, GifDocument* result = nullptr)
    {
        RecordingHost host;
        res = Compress(doc, host, s);
        if (!res.ran) return 0;
        if (result) ReadForCompose(res.resultName, *result);
        std::remove(res.resultName.c_str());
        return res.resultSize;
    }

    ScopedTempDir temp_;
    std::string dir_;
};

}  // namespace

TEST_F(ExactVersion, EachTechniqueMakesItWinAndLookTheSame)
{
    std::vector<uint32_t> four = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
    struct Case {
        const char* what;
        int w, h;
        std::vector<TestFrame> frames;
        std::vector<uint32_t> global;
        uint32_t technique;  // the one whose absence makes the version larger (0: none in particular)
        uint32_t off = 0;    // off in both versions compared: one that does that work as well
    };
    std::vector<Case> cases;
    {
        // Every frame repaints the whole screen and restores to background; only a dot moves.
        Case c{"a dot moves over frames that repaint everything", 24, 22, {}, four, 0};
        for (int k = 0; k < 8; ++k) {
            TestFrame f = Frame(24, 22, 1, {{3 + k, 10, 2}, {4 + k, 10, 2}});
            f.disposal = 2, f.delay = 5;
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    {
        // An emoticon: a face on a clear background, every frame restoring to background,
        // the eyes blinking.
        Case c{"frames restoring to background", 24, 22, {}, four, 0};
        for (int k = 0; k < 6; ++k) {
            TestFrame f = Frame(24, 22, 0);
            for (int y = 4; y < 18; ++y)
                for (int x = 5; x < 19; ++x) f.pixels[size_t(y) * 24 + x] = 3;
            const uint8_t eye = k % 2 ? 3 : 2;
            f.pixels[size_t(8) * 24 + 9] = f.pixels[size_t(8) * 24 + 14] = eye;
            f.transparent = 0, f.disposal = 2, f.delay = 10;
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    {
        // A sprite shows up and goes again: restoring what was under it makes the frame
        // after it empty.
        Case c{"a sprite comes and goes", 32, 32, {}, Ramp(64), kExactDisposal};
        TestFrame back = Frame(32, 32, 0);
        Noise(back, 64, 7);
        back.delay = 4;
        c.frames.push_back(back);
        for (int k = 0; k < 4; ++k) {
            TestFrame sprite = Frame(20, 20, 0);
            Noise(sprite, 64, 100 + uint32_t(k));
            sprite.x = 6, sprite.y = 6, sprite.delay = 4;
            c.frames.push_back(sprite);
            TestFrame again = back;
            again.delay = 4;
            c.frames.push_back(again);
        }
        cases.push_back(c);
    }
    {
        // Noise, then the same noise changed only in two corners: the unchanged middle is
        // coded as one long run of the transparent index.
        Case c{"long runs of unchanged pixels", 40, 40, {}, Ramp(16), kExactTransparency};
        TestFrame a = Frame(40, 40, 0);
        Noise(a, 15, 3);
        a.delay = 20;
        TestFrame b = a;
        b.pixels[0] = 15, b.pixels[size_t(40) * 40 - 1] = 15;
        c.frames = {a, b};
        cases.push_back(c);
    }
    {
        // The global table has 200 colours; each later frame repaints the whole screen but
        // changes only a square, in noise of four rare colours of its own. However the
        // global table is ordered, most of those lie far up in it: a table of the frame's
        // own codes them with 2 bits instead of up to 8.
        Case c{"frames whose own tables are smaller", 150, 150, {}, Ramp(200), kExactLocalTables};
        TestFrame a = Frame(150, 150, 0);
        Noise(a, 168, 11);
        a.delay = 10;
        c.frames = {a};
        uint32_t seed = 5;
        for (int k = 0; k < 8; ++k) {
            TestFrame b = c.frames.back();
            for (int y = 10; y < 50; ++y)
                for (int x = 10 + 16 * k; x < 26 + 16 * k; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    b.pixels[size_t(y) * 150 + x] = uint8_t(168 + 4 * k + (seed >> 16) % 4);
                }
            c.frames.push_back(b);
        }
        cases.push_back(c);
    }
    {
        // A large picture in 62 colours, then a small square that blinks in two colours the
        // picture hardly uses: in a table ordered by use they come last (6 code bits), put
        // first for the frames that draw only them they take 2.
        Case c{"frames that draw few colours take the lowest indices", 120, 120, {}, Ramp(64), kExactColourOrder};
        TestFrame a = Frame(120, 120, 2);
        Noise(a, 62, 13);
        for (uint8_t& p : a.pixels) p = uint8_t(p + 2);
        a.delay = 10;
        c.frames = {a};
        for (int k = 0; k < 6; ++k) {
            TestFrame b = a;
            for (int y = 50; y < 56; ++y)
                for (int x = 50; x < 56; ++x) b.pixels[size_t(y) * 120 + x] = uint8_t((x + y + k) % 2);
            c.frames.push_back(b);
        }
        cases.push_back(c);
    }
    {
        // Noise in 16 colours, then a frame that changes the top and the bottom row to two
        // colours: its rectangle holds every colour, but only the two are drawn, and the code
        // size follows them (the unchanged noise between is clear).
        Case c{"a frame draws few colours over many", 40, 40, {}, Ramp(16), kExactDrawnColours};
        TestFrame a = Frame(40, 40, 0);
        Noise(a, 16, 17);
        a.delay = 10;
        TestFrame b = a;
        for (int x = 0; x < 40; ++x) b.pixels[size_t(x)] = b.pixels[size_t(39) * 40 + x] = uint8_t(x % 3 ? 0 : 1);
        b.pixels[size_t(20) * 40] = 1;
        c.frames = {a, b};
        cases.push_back(c);
    }
    {
        // A large frame whose unchanged pixels are best drawn on the left and clear on the
        // right: on the left, dark sprinkles over a flat colour go away (the changed
        // pixels take the flat colour, which the unchanged ones around them have too); on
        // the right, over noise of both colours, a few pixels change. Drawn or clear as lets
        // the runs of each row go on, the unchanged pixels code shorter than all clear (the
        // left in short runs) or all drawn (the noise on the right).
        Case c{"unchanged pixels best drawn in part of the frame", 128, 48, {}, Ramp(8), kExactRunShapes, kExactRunFill};
        uint32_t seed = 29;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        TestFrame a = Frame(128, 48, 0);
        // (Above it a title bar in colours of its own, which stays.)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 128; ++x)
                a.pixels[size_t(y) * 128 + x] = uint8_t(y < 4 ? 2 + x / 32 : next() % 10 < (x < 64 ? 3u : 5u));
        a.delay = 10;
        TestFrame b = a;
        for (int y = 4; y < 48; ++y)
            for (int x = 0; x < 128; ++x) {
                uint8_t& p = b.pixels[size_t(y) * 128 + x];
                if (x < 64) p = 0;
                else if (next() % 100 == 0) p ^= 1;
            }
        c.frames = {a, b};
        cases.push_back(c);
    }

    // A web animation of the corpus, frame by frame as its maker stored it.
    auto fromCorpus = [&](const char* what, const char* file, uint32_t technique, uint32_t off) {
        Case c{what, 0, 0, {}, {}, technique, off};
        GifDocument web;
        EXPECT_TRUE(ReadForCompose(CorpusPath(file), web)) << file;
        c.w = web.ScreenWidth(), c.h = web.ScreenHeight();
        if (web.FSrcHeader[HdrPacked] & 0x80)
            for (int k = 0; k < 2 << (web.FSrcHeader[HdrPacked] & 7); ++k) {
                const uint8_t* e = web.FSrcGlobalPalette + 3 * k;
                c.global.push_back(uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16);
            }
        for (const BMPItem* f : web.FFrames) {
            TestFrame t;
            t.x = f->SrcLeft(), t.y = f->SrcTop(), t.w = f->SrcWidth(), t.h = f->SrcHeight();
            t.pixels.assign(f->SrcPixels.get(), f->SrcPixels.get() + f->PixelCount());
            t.transparent = f->SrcTransparent() ? f->SrcTransparentIndex() : -1;
            t.disposal = f->SrcDisposal(), t.delay = f->SrcDelay();
            c.frames.push_back(t);
        }
        cases.push_back(c);
    };
    // A web animation whose maker left the unchanged pixels clear in a pattern of its own,
    // better than any the version makes up. (The frames of loadingAnimation that showed it
    // under the greedy coder code as short without it once the tuned coder finishes each
    // frame; this small one still gains, when the source's own frames are not candidates
    // themselves.)
    fromCorpus("the source's own pattern of clear pixels", "animations/icon_cry-8f2b60c5.gif", kExactSourceShape,
               kExactSourceFrame);
    // One whose own frames (their rectangles, their clear pixels and the colours they draw
    // again) code shorter for some pictures than every way the version makes up.
    fromCorpus("the source's own frames", "animations/ajax-loader-57f3446e.gif", kExactSourceFrame, 0);

    for (const Case& c : cases) {
        GifDocument doc;
        Load("case.gif", c.w, c.h, c.frames, c.global, doc);
        CompressSettings exactRun;
        exactRun.exactRun = true;
        CompressResult before, after;
        const uint32_t old = Run(doc, exactRun, before);
        GifDocument result;
        const uint32_t now = Run(doc, CompressSettings{}, after, &result);
        ASSERT_TRUE(after.ran) << c.what;
        EXPECT_TRUE(after.exactKept) << c.what;
        EXPECT_LT(now, old) << c.what;
        EXPECT_LT(now, doc.FSourceSize) << c.what;
        EXPECT_TRUE(SameLook(doc, result)) << c.what;

        if (c.technique) {
            std::vector<uint8_t> all, without;
            ExactOptions o;
            o.techniques = kExactAll & ~c.off;
            ASSERT_TRUE(BuildExactVersion(doc, o, all)) << c.what;
            o.techniques = kExactAll & ~c.off & ~c.technique;
            ASSERT_TRUE(BuildExactVersion(doc, o, without)) << c.what;
            EXPECT_LT(all.size(), without.size()) << c.what;
        }
    }
}

TEST_F(ExactVersion, InterlacedWhenAskedNeverWhenRemovedAndAsReadWhenKept)
{
    // Two pictures; the source stores the first interlaced and the second not.
    TestFrame a = Frame(16, 16, 0);
    Noise(a, 4, 5);
    a.delay = 10;
    TestFrame b = a;
    for (int y = 2; y < 14; ++y) b.pixels[size_t(y) * 16 + 8] = 3;
    struct Case {
        bool interlace, asSource;
        bool first, second;  // the result's frames interlaced
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{true, true, true, false}}) {
        GifDocument doc;
        SetScreen(doc, 16, 16, {0, 0xFFFFFF, 0xFF, 0xFF00});
        doc.FHasLoop = true;
        AddFrame(doc, a).SrcDescriptor[DescPacked] |= 0x40;
        AddFrame(doc, b);
        ExactOptions o;
        o.interlace = c.interlace;
        o.interlaceAsSource = c.asSource;
        std::vector<uint8_t> gif;
        ASSERT_TRUE(BuildExactVersion(doc, o, gif));
        GifDocument back;
        ASSERT_TRUE(ReadForCompose(gif, back));
        ASSERT_EQ(back.FFrames.size(), 2u);
        EXPECT_EQ((back.FFrames[0]->SrcDescriptor[DescPacked] & 0x40) != 0, c.first) << c.interlace << c.asSource;
        // (a frame of 4 rows or fewer is never interlaced)
        EXPECT_EQ((back.FFrames[1]->SrcDescriptor[DescPacked] & 0x40) != 0, c.second && back.FFrames[1]->SrcHeight() > 4)
            << c.interlace << c.asSource;
        EXPECT_TRUE(SameLook(doc, back));
    }
}

TEST_F(ExactVersion, CommentsOnlyWhenKept)
{
    // A source with two comments (one longer than a sub-block) in front of its picture.
    TestFrame a = Frame(30, 20, 0);
    Noise(a, 4, 9);
    GifDocument plain;
    Load("plain.gif", 30, 20, {a}, {0, 0xFFFFFF, 0xFF, 0xFF00}, plain);
    std::vector<uint8_t> bytes = FileBytes(plain.FSourceName);
    const std::vector<std::string> comments = {"Drawn by A. Author", std::string(300, 'c')};
    ASSERT_TRUE(InsertGifComments(bytes, comments));
    const std::string path = dir_ + "/commented.gif";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    EXPECT_EQ(ReadGifComments(bytes), comments);

    struct Case { bool keep, exactRun; };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        GifDocument doc;
        RecordingHost quiet;
        doc.FSourceName = path;
        doc.FTempFolder = temp_.Path();
        ASSERT_TRUE(ReadGif(doc, quiet));
        CompressSettings s;
        s.keepComments = c.keep;
        s.exactRun = c.exactRun;
        RecordingHost host;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        const std::vector<uint8_t> out = FileBytes(res.resultName);
        EXPECT_EQ(out.size(), res.resultSize);
        EXPECT_EQ(ReadGifComments(out), c.keep ? comments : std::vector<std::string>{}) << c.keep << c.exactRun;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        EXPECT_TRUE(SameLook(doc, result));
        std::remove(res.resultName.c_str());
    }
}

TEST_F(ExactVersion, FramesWithTablesOfTheirOwnShowTheirPictures)
{
    // Every frame has a table of its own, the tables together more than 256 colours: each
    // frame of the version takes a table of its own too, made from the colours it draws,
    // and its unchanged pixels keep their colours where that table has them. The cases give
    // that table no room left (the unchanged pixels' colours are found in it or not), or
    // room for some of them; the widths are not a multiple of eight.
    // Frame k's table: the entries below `shared` as in every frame, the others its own.
    auto table = [](int k, int shared) {
        std::vector<uint32_t> t;
        for (int i = 0; i < 256; ++i) t.push_back(uint32_t((i < shared ? i : i + 1000 * k) * 2654435761u) & 0xFFFFFF);
        return t;
    };
    struct Case {
        const char* what;
        int w, h;
        int from, count;  // the later frames draw every index of from to from + count - 1
        int shared;       // entries all tables have
        // The later frames paint the screen in one colour (index 7) but for rows at the
        // bottom, where the first frame had that colour on the left half: the unchanged
        // pixels shown in their colour code shorter than left clear.
        bool oneColour = false;
        // When above 0: the later frames are opaque and keep this many of the first frame's
        // top rows (drawn in shared entries); below them every entry of their tables is drawn
        // anew, so that none is left to be transparent (a video whose pictures were each
        // given a table of their own). The frames are large enough, and the kept rows enough
        // of them, that drawing every pixel anew is not tried as a way of its own.
        int keptRows = 0;
    };
    const Case cases[] = {
        {"full tables, unchanged colours found in them", 37, 29, 1, 255, 128},
        {"full tables, unchanged colours not in them", 37, 29, 1, 255, 0},
        {"room for unchanged colours", 45, 23, 200, 5, 128},
        {"room for a few of many unchanged colours", 45, 23, 150, 13, 64},
        {"full tables, unchanged pixels drawn in their colour", 61, 40, 1, 255, 128, true},
        {"room left, unchanged pixels drawn in their colour", 61, 40, 200, 9, 128, true},
        {"opaque full tables, every entry drawn anew", 80, 60, 0, 256, 128, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestFrame> frames;
        TestFrame first = Frame(c.w, c.h, 0);
        Noise(first, 256, 17);
        for (size_t i = 0; i < size_t(c.keptRows) * c.w; ++i) first.pixels[i] %= uint8_t(c.shared);
        if (c.oneColour)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w / 2; ++x) first.pixels[size_t(y) * c.w + x] = 7;
        first.colours = table(0, c.shared);
        first.delay = 5;
        frames.push_back(first);
        for (int k = 1; k < 4; ++k) {
            // Part of the screen drawn anew, the rest left as it was (transparent).
            TestFrame f = Frame(c.w, c.h, 0);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const uint8_t drawn = uint8_t(c.from + (x + y * c.w + 3 * k) % c.count);
                    uint8_t& p = f.pixels[size_t(y) * c.w + x];
                    if (c.keptRows)
                        p = y < c.keptRows ? first.pixels[size_t(y) * c.w + x] : drawn;
                    else if (c.oneColour)
                        p = y < c.h - 8 ? 7 : drawn;
                    else
                        p = (x * 7 + y * 3 + k) % 5 < 3 ? 0 : drawn;
                }
            f.colours = table(k, c.shared);
            f.transparent = c.keptRows ? -1 : 0;
            f.delay = 5;
            frames.push_back(f);
        }
        GifDocument doc;
        Load("own-tables.gif", c.w, c.h, frames, {}, doc);
        std::vector<uint8_t> gif;
        ASSERT_TRUE(BuildExactVersion(doc, ExactOptions{}, gif));
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(gif, result));
        EXPECT_TRUE(SameLook(doc, result));
    }
}

TEST_F(ExactVersion, TheLimitCountsWhatFramesChangeAndIsWiderForFramesThatRedrawEverything)
{
    // Five frames of 100 x 100 drawn in full, against limits set low so that a small file
    // shows them: 20 000 changed pixels in all, 60 000 for a source whose frames redraw
    // every pixel (most leave none clear).
    struct Case {
        const char* what;
        bool noise;        // the later frames change every pixel, else a small square moves
        int clearIndex;    // the later frames' transparent index (-1: none)
        bool leaveClear;   // a pixel in four of them is that index (else none is)
        uint64_t heavy;    // the limit for frames that redraw everything
        bool built;
    };
    const Case cases[] = {
        {"a square moving over a still picture: its changes are counted, not the frames' cover", false, 255, true, 60000, true},
        {"every pixel changed, frames that redraw everything: the wider limit", true, -1, false, 60000, true},
        {"the same with a transparent index no pixel takes", true, 255, false, 60000, true},
        {"every pixel changed, frames that leave pixels clear: the limit", true, 255, true, 60000, false},
        {"every pixel changed, past the wider limit too", true, -1, false, 30000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestFrame> frames;
        for (int k = 0; k < 5; ++k) {
            TestFrame f = Frame(100, 100, 0);
            Noise(f, 64, c.noise ? uint32_t(5 + k) : 5);
            for (int y = 40; y < 44; ++y)
                for (int x = 10 + 8 * k; x < 14 + 8 * k; ++x) f.pixels[size_t(y) * 100 + x] = 200;
            if (k > 0) {
                f.transparent = c.clearIndex;
                if (c.leaveClear)
                    for (size_t i = 0; i < f.pixels.size(); i += 4) f.pixels[i] = uint8_t(c.clearIndex);
            }
            f.delay = 4;
            frames.push_back(f);
        }
        GifDocument doc;
        Load("frames.gif", 100, 100, frames, Ramp(256), doc);
        ExactOptions limited;
        limited.maxAnimationPixels = limited.maxFullAnimationPixels = 20000;
        limited.maxHeavyAnimationPixels = c.heavy;
        std::vector<uint8_t> gif;
        ASSERT_EQ(BuildExactVersion(doc, limited, gif), c.built);
        if (!c.built) continue;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(gif, result));
        EXPECT_TRUE(SameLook(doc, result));
        // Over a still picture the later frames draw only the square's old and new places.
        if (!c.noise) {
            EXPECT_LT(gif.size(), FileBytes(doc.FSourceName).size() / 3);
        }
    }
}

TEST_F(ExactVersion, NothingGainedGivesTheSourceItselfAndSaysSo)
{
    // A file that no version beats (its rebuilt versions all come out a few bytes larger):
    // muybridge.gif as its own image data recoded shorter makes it.
    const std::string tight = dir_ + "/tight.gif";
    {
        GifDocument first;
        RecordingHost quiet;
        first.FSourceName = CorpusPath("real/muybridge.gif");
        ASSERT_TRUE(ReadGif(first, quiet));
        CompressSettings once;
        once.resultInMemory = true;
        const CompressResult made = Compress(first, quiet, once);
        ASSERT_TRUE(made.ran);
        std::ofstream(tight, std::ios::binary)
            .write(reinterpret_cast<const char*>(made.resultBytes.data()), long(made.resultBytes.size()));
    }
    GifDocument doc;
    RecordingHost host;
    doc.FSourceName = tight;
    doc.FTempFolder = temp_.Path();
    ASSERT_TRUE(ReadGif(doc, host));
    const CompressResult res = Compress(doc, host, CompressSettings{});
    ASSERT_TRUE(res.ran);
    EXPECT_TRUE(res.nothingGained);
    EXPECT_FALSE(res.sourceKept);
    EXPECT_EQ(res.resultSize, doc.FSourceSize);
    EXPECT_EQ(FileBytes(res.resultName), FileBytes(doc.FSourceName));
    EXPECT_EQ(host.reports.back(), host.Text(kTextNothingGained));
    std::remove(res.resultName.c_str());

    // The run of old keeps its larger result and says so.
    CompressSettings s;
    s.exactRun = true;
    RecordingHost old;
    const CompressResult was = Compress(doc, old, s);
    ASSERT_TRUE(was.ran);
    EXPECT_FALSE(was.nothingGained);
    EXPECT_GT(was.resultSize, doc.FSourceSize);
    EXPECT_EQ(old.reports.back(), old.Text(5027));
    std::remove(was.resultName.c_str());
}

TEST(ExactCorpus, EveryFileLooksTheSameAndIsNeverLargerThanItsSource)
{
    ScopedTempDir temp;
    std::vector<std::string> files;
    for (const char* set : {"real", "animations", "conformance/gifs"}) ListGifs(CorpusPath(set), files);
    ASSERT_GE(files.size(), 70u);
    for (const std::string& path : files) {
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = path;
        doc.FTempFolder = temp.Path();
        if (!ReadGif(doc, host) || doc.FFrames.empty()) continue;  // the reader said why
        const CompressResult res = Compress(doc, host, CompressSettings{});
        ASSERT_TRUE(res.ran) << path;
        EXPECT_LE(res.resultSize, doc.FSourceSize) << path;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result)) << path;
        std::remove(res.resultName.c_str());
        EXPECT_TRUE(SameLook(doc, result)) << path;
    }
}

TEST(ExactCorpus, ExactRunGivesTheBytesOfBefore)
{
    // Recorded with the tool as it was; the version bytes are left out of the comparison,
    // since the version now follows what the file holds.
    const std::string table = std::string(__FILE__).substr(0, std::string(__FILE__).find_last_of('/')) + "/exact_run_bytes.txt";
    std::ifstream in(table);
    ASSERT_TRUE(in) << table;
    ScopedTempDir temp;
    size_t checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string rel, size, hash;
        fields >> rel >> size >> hash;
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = CorpusPath(rel);
        doc.FTempFolder = temp.Path();
        CompressSettings s;
        s.exactRun = true;
        CompressResult res;
        if (ReadGif(doc, host)) res = Compress(doc, host, s);
        if (size == "none") {
            EXPECT_FALSE(res.ran) << rel;
            continue;
        }
        ASSERT_TRUE(res.ran) << rel;
        const std::vector<uint8_t> out = FileBytes(res.resultName);
        std::remove(res.resultName.c_str());
        ASSERT_EQ(std::to_string(out.size()), size) << rel;
        char got[17];
        std::snprintf(got, sizeof got, "%016llx", static_cast<unsigned long long>(Fnv(out.data() + 6, out.size() - 6)));
        EXPECT_EQ(got, hash) << rel;
        ++checked;
    }
    EXPECT_GE(checked, 70u);
}

TEST(ChoiceLzw, EveryPixelDecodesToOneOfItsValues)
{
    // Runs, noise and free pixels in stretches, long enough to fill the dictionary often.
    for (const int codeSize : {2, 5, 8}) {
        const int top = 1 << codeSize;
        std::vector<uint8_t> first(60000), second(60000);
        uint32_t seed = 1;
        for (size_t i = 0; i < first.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            first[i] = uint8_t((i / 97) % 3 == 0 ? (seed >> 16) % top : (i / 13) % top);
            second[i] = (i / 50) % 2 ? uint8_t(top - 1) : first[i];
        }
        for (const bool prefer : {false, true}) {
            std::vector<uint8_t> data, chosen;
            const size_t size = ChoiceLzw(first.data(), second.data(), first.size(), codeSize, prefer, &data, &chosen);
            ASSERT_EQ(size, data.size());
            class Decoder : public GIFLZW {
            public:
                explicit Decoder(const std::vector<uint8_t>& d) : d_(d) {}
                std::vector<uint8_t> out;
                int ReadBytes(uint8_t* b, int n) override
                {
                    const int take = std::min<int>(n, int(d_.size() - at_));
                    std::memcpy(b, d_.data() + at_, size_t(take));
                    at_ += size_t(take);
                    return take;
                }
                void PutRow(const uint8_t* b, int n) override { out.insert(out.end(), b, b + n); }

            private:
                const std::vector<uint8_t>& d_;
                size_t at_ = 0;
            } dec(data);
            ASSERT_TRUE(dec.DecodeImage(int(first.size()), codeSize));
            ASSERT_EQ(dec.out, chosen) << codeSize;
            for (size_t i = 0; i < first.size(); ++i)
                ASSERT_TRUE(chosen[i] == first[i] || chosen[i] == second[i]) << i;
        }
    }
}

TEST(LzwClearPolicy, EveryPolicyDecodesToTheSamePixels)
{
    // A picture whose statistics change half way, so that starting over can pay.
    std::vector<uint8_t> px(200000);
    uint32_t seed = 5;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        px[i] = i < px.size() / 2 ? uint8_t((i / 7) % 40) : uint8_t((seed >> 16) % 200);
    }
    for (const LzwClear policy : {kClearWhenFull, kClearNever, kClearWhenWorse}) {
        class Coder : public GIFLZW {
        public:
            const std::vector<uint8_t>* in = nullptr;
            size_t at = 0;
            std::vector<uint8_t> out;
            int ReadBytes(uint8_t* b, int n) override
            {
                const int take = std::min<int>(n, int(in->size() - at));
                std::memcpy(b, in->data() + at, size_t(take));
                at += size_t(take);
                return take;
            }
            void PutRow(const uint8_t* b, int n) override { out.insert(out.end(), b, b + n); }
        } enc, dec;
        enc.in = &px;
        ASSERT_TRUE(enc.Encode(8, policy));
        dec.in = &enc.out;
        ASSERT_TRUE(dec.DecodeImage(int(px.size()), 8));
        EXPECT_EQ(dec.out, px) << int(policy);
    }
}

TEST(GifComments, DamagedBytesAreLeftAsTheyAre)
{
    // Header of a 1 x 1 GIF without tables, a comment, one image, the trailer.
    const std::vector<uint8_t> whole = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                        0x21, 0xFE, 2, 'h', 'i', 0,
                                        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,
                                        0x3B};
    EXPECT_EQ(ReadGifComments(whole), std::vector<std::string>{"hi"});
    std::vector<uint8_t> stripped = whole;
    ASSERT_TRUE(StripGifComments(stripped));
    EXPECT_EQ(stripped.size(), whole.size() - 6);
    EXPECT_TRUE(ReadGifComments(stripped).empty());
    // Cut anywhere: nothing is read past the end, and stripping refuses and changes nothing.
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
        ReadGifComments(cut);
        std::vector<uint8_t> copy = cut;
        EXPECT_FALSE(StripGifComments(copy)) << n;
        EXPECT_EQ(copy, cut) << n;
    }
    std::vector<uint8_t> notGif = {'P', 'N', 'G'};
    EXPECT_FALSE(InsertGifComments(notGif, {"x"}));
    EXPECT_EQ(notGif.size(), 3u);
}

TEST_F(ExactVersion, WithLossyOptionsItShowsWhatTheReductionMade)
{
    // Near colours that level 7 merges: the exact version is built from the reduced frames,
    // so the result shows what the run of old shows, never the source.
    std::vector<uint32_t> near;
    for (int k = 0; k < 64; ++k) near.push_back(uint32_t(0x101010 + k * 0x010101));
    TestFrame a = Frame(40, 30, 0);
    Noise(a, 64, 21);
    a.delay = 10;
    TestFrame b = a;
    for (int x = 0; x < 40; ++x) b.pixels[size_t(15) * 40 + x] = 63;
    GifDocument doc;
    Load("near.gif", 40, 30, {a, b}, near, doc);
    for (const bool smooth : {false, true}) {
        CompressSettings lossy;
        lossy.FReduceLevel = 7;
        lossy.cbxSmoothingNoise = smooth;
        CompressSettings old = lossy;
        old.exactRun = true;
        CompressResult was, now;
        GifDocument before, after;
        Run(doc, old, was, &before);
        Run(doc, lossy, now, &after);
        ASSERT_TRUE(now.ran);
        EXPECT_LE(now.resultSize, was.resultSize);
        EXPECT_FALSE(now.nothingGained);
        EXPECT_TRUE(now.exactKept) << smooth;
        EXPECT_TRUE(SameLook(before, after)) << smooth;
        EXPECT_FALSE(SameLook(doc, after)) << smooth;
    }
}

TEST(StreamRecoder, ShorterDataForTheSamePixelsAndNothingDoneToDamagedFiles)
{
    const std::string path = CorpusPath("real/gifplayer-muybridge.gif");
    const std::vector<uint8_t> source = FileBytes(path);
    std::vector<uint8_t> recoded = source;
    ASSERT_TRUE(RecodeGifStreams(recoded));
    EXPECT_LT(recoded.size(), source.size());
    char name[] = "/tmp/ombrelt-recoded-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, recoded.data(), recoded.size()), ssize_t(recoded.size()));
    close(fd);
    GifDocument a, b;
    ASSERT_TRUE(ReadForCompose(path, a));
    ASSERT_TRUE(ReadForCompose(name, b));
    unlink(name);
    ASSERT_EQ(a.FFrames.size(), b.FFrames.size());
    for (size_t k = 0; k < a.FFrames.size(); ++k) {
        const BMPItem &x = *a.FFrames[k], &y = *b.FFrames[k];
        ASSERT_EQ(std::memcmp(x.SrcDescriptor, y.SrcDescriptor, 10), 0) << k;
        ASSERT_EQ(std::memcmp(x.SrcControl, y.SrcControl, 4), 0) << k;
        ASSERT_EQ(std::memcmp(x.SrcPixels.get(), y.SrcPixels.get(), x.PixelCount()), 0) << k;
    }
    // Cut short anywhere: refused, nothing changed.
    for (const size_t n : {size_t(0), size_t(12), size_t(800), source.size() / 2, source.size() - 1}) {
        std::vector<uint8_t> cut(source.begin(), source.begin() + long(n));
        const std::vector<uint8_t> before = cut;
        EXPECT_FALSE(RecodeGifStreams(cut)) << n;
        EXPECT_EQ(cut, before) << n;
    }
    // Too many pixels for the time it may take: left alone.
    std::vector<uint8_t> limited = source;
    EXPECT_FALSE(RecodeGifStreams(limited, 1000));
    EXPECT_EQ(limited, source);
}

namespace {

// A GIF of one frame per size given, 256 colours, each coded the usual way
// (a clear once all codes are taken). Photograph-like: a smooth field with noise on it, so
// that the dictionary fills over and over. With data false each frame's data is only a
// clear and the end code, for the walk alone.
std::vector<uint8_t> PhotoFrames(const std::vector<std::pair<int, int>>& sizes, bool data = true)
{
    int screenW = 0, screenH = 0;
    for (const auto& [w, h] : sizes) screenW = std::max(screenW, w), screenH = std::max(screenH, h);
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', uint8_t(screenW), uint8_t(screenW >> 8), uint8_t(screenH),
                              uint8_t(screenH >> 8), 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i) g.insert(g.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    uint32_t seed = 7;
    for (const auto& [w, h] : sizes) {
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 8});
        if (!data) {
            g.insert(g.end(), {3, 0x00, 0x03, 0x02, 0});  // clear (256) and end (257), 9 bits each
            continue;
        }
        std::vector<uint8_t> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                px[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x / 7 + y / 5 + int((seed >> 16) % 12)) & 255);
            }
        std::vector<uint8_t> coded;
        MemoryLzw enc(px.data(), px.size(), &coded);
        EXPECT_TRUE(enc.Encode(8, kClearWhenFull));
        g.insert(g.end(), coded.begin(), coded.end());
    }
    g.push_back(0x3B);
    return g;
}

}  // namespace

TEST(StreamRecoder, FramesOfAMegapixelAreCodedAnewWhateverTheLimitOfTheSmallOnes)
{
    // Above the limit for small frames, a photograph is still coded with its clear points
    // chosen, on helper threads or not: the same bytes, shorter, the same pixels.
    const std::vector<uint8_t> photo = PhotoFrames({{1024, 1024}});
    std::vector<uint8_t> alone = photo, helped = photo;
    ASSERT_TRUE(RecodeGifStreams(alone, 1000));
    ASSERT_TRUE(RecodeGifStreams(helped, 1000, 3));
    EXPECT_EQ(alone, helped);
    EXPECT_LT(alone.size(), photo.size());
    GifDocument a, b;
    ASSERT_TRUE(ReadForCompose(photo, a));
    ASSERT_TRUE(ReadForCompose(alone, b));
    ASSERT_EQ(b.FFrames.size(), 1u);
    EXPECT_EQ(std::memcmp(a.FFrames[0]->SrcPixels.get(), b.FFrames[0]->SrcPixels.get(), a.FFrames[0]->PixelCount()), 0);

    // What still leaves a file alone: its small frames over their limit, or more pixels of
    // large frames than their own limit allows (walked only, never decoded).
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case refused[] = {
        {"a small frame over the limit", PhotoFrames({{1024, 1024}, {64, 64}})},
        {"large frames of 67 M pixels", PhotoFrames({{8192, 8193}}, false)},
    };
    for (const Case& c : refused) {
        std::vector<uint8_t> file = c.file;
        EXPECT_FALSE(RecodeGifStreams(file, 1000, 3)) << c.name;
        EXPECT_EQ(file, c.file) << c.name;
    }
}
