// The compression run as a whole: settings in, report lines and result file out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/gif_io.h"
#include "corpus.h"
#include "optimiser/compose.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"
#include "test_doc.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Source files written with our writer from frames built in memory, then read back.
class CompressRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombrelt-compress-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    ScopedTempDir temp_;  // another run of these tests at the same time has its own

    // Writes the frames as a GIF named name and loads it into doc.
    void Load(const std::string& name, int w, int h, const std::vector<TestFrame>& frames, GifDocument& doc,
              const std::vector<uint32_t>& global = {})
    {
        GifDocument src;
        SetScreen(src, w, h, global);
        std::memcpy(src.FOutHeader, src.FSrcHeader, 13);
        std::memcpy(src.FOutGlobalPalette, src.FSrcGlobalPalette, 768);
        src.FHasLoop = frames.size() > 1;
        for (const TestFrame& tf : frames) {
            BMPItem& f = AddFrame(src, tf);
            std::memcpy(f.OutDescriptor, f.SrcDescriptor, 10);
            std::memcpy(f.OutControl, f.SrcControl, 4);
            std::memcpy(f.OutPalette, f.SrcPalette, 768);
            if (f.PixelCount()) std::memcpy(f.OutPixels.get(), f.SrcPixels.get(), f.PixelCount());
        }
        const std::string path = dir_ + "/" + name;
        RecordingHost quiet;
        ASSERT_GT(WriteGif(src, quiet, path), 0u);
        doc.FSourceName = path;
        doc.FTempFolder = temp_.Path();
        ASSERT_TRUE(ReadGif(doc, quiet));
        ASSERT_EQ(doc.FFrames.size(), frames.size());
    }

    std::string dir_;
};

// The settings of a run of only the two versions of old.
CompressSettings ExactRun()
{
    CompressSettings s;
    s.exactRun = true;
    return s;
}

std::vector<uint8_t> Fill(int n, uint8_t v) { return std::vector<uint8_t>(size_t(n), v); }

std::vector<uint8_t> Ramp(int n, int colours)
{
    std::vector<uint8_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint8_t(k % colours));
    return v;
}

std::vector<uint32_t> Greys(int n)
{
    std::vector<uint32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint32_t(k * 0x010101));
    return v;
}

// Picture seq cut down to the rectangle (x, y, w, h).
std::vector<ComposedPicture> Crop(const std::vector<ComposedPicture>& seq, int sw, int x, int y, int w, int h)
{
    std::vector<ComposedPicture> out;
    for (const ComposedPicture& p : seq) {
        ComposedPicture c;
        c.delay = p.delay;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col) c.pixels.push_back(p.pixels[size_t(y + r) * sw + x + col]);
        out.push_back(std::move(c));
    }
    return Collapse(out);
}

}  // namespace

TEST_F(CompressRun, NothingLoadedReportsAndStops)
{
    GifDocument doc;
    RecordingHost host;
    const CompressResult res = Compress(doc, host, CompressSettings{});
    EXPECT_FALSE(res.ran);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CompressRun, BadMarginsGiveAReportLineAndNoRun)
{
    GifDocument doc;
    Load("m.gif", 4, 4, {{0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 0, 0}}, doc);
    const std::vector<std::vector<std::string>> cases = {
        {"-1", "0", "0", "0"}, {"0", "abc", "0", "0"}, {"0", "0", "", "0"}, {"0", "0", "0", "2.5"}};
    for (const auto& m : cases) {
        RecordingHost host;
        CompressSettings s;
        s.cbxCut = true;
        s.CLeft = m[0], s.CTop = m[1], s.CRight = m[2], s.CBottom = m[3];
        const CompressResult res = Compress(doc, host, s);
        EXPECT_FALSE(res.ran);
        EXPECT_TRUE(res.badMargins);
        ASSERT_EQ(host.reports.size(), 1u);
        EXPECT_NE(host.reports[0].find("margins"), std::string::npos) << host.reports[0];
        EXPECT_FALSE(Exists(TempName(temp_.Path(), doc.FSourceName, "tmp")));
    }
    // Without cutting, the margin texts are not looked at.
    RecordingHost host;
    CompressSettings s;
    s.CLeft = "junk";
    EXPECT_TRUE(Compress(doc, host, s).ran);
    std::remove(doc.FResultName.c_str());
}

TEST_F(CompressRun, MarginsCutThePictureWhateverTheFramePositions)
{
    // An 8 x 6 screen: a full frame, a frame with offsets, one reaching off the screen, and
    // one that lies inside the left margin.
    GifDocument doc;
    Load("cut.gif", 8, 6,
         {{0, 0, 8, 6, Ramp(48, 7), Greys(8), -1, 1, 10},
          {2, 2, 3, 3, Fill(9, 5), Greys(8), -1, 1, 10},
          {6, 4, 4, 4, Ramp(16, 3), Greys(4), 0, 1, 10},
          {0, 0, 1, 2, Fill(2, 1), Greys(2), -1, 1, 10}},
         doc);
    const std::vector<ComposedPicture> source = ComposeAll(doc);
    struct Case { int l, t, r, b; bool cuts; };
    const Case cases[] = {{1, 1, 1, 1, true}, {0, 2, 0, 0, true}, {3, 0, 0, 1, true}, {2, 2, 2, 2, true},
                          {0, 0, 0, 0, false}, {4, 0, 4, 0, false}, {0, 6, 0, 0, false}};
    for (const Case& c : cases) {
        RecordingHost host;
        CompressSettings s;
        s.cbxCut = true;
        s.CLeft = std::to_string(c.l), s.CTop = std::to_string(c.t);
        s.CRight = std::to_string(c.r), s.CBottom = std::to_string(c.b);
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        EXPECT_EQ(res.cbxCut, c.cuts) << c.l << c.t << c.r << c.b;
        const bool tooMuch = c.l + c.r >= 8 || c.t + c.b >= 6;
        EXPECT_EQ(host.Traced("Слишком много отрезаешь!"), tooMuch);
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        const int w = c.cuts ? 8 - c.l - c.r : 8, h = c.cuts ? 6 - c.t - c.b : 6;
        ASSERT_EQ(result.ScreenWidth(), w);
        ASSERT_EQ(result.ScreenHeight(), h);
        const std::vector<ComposedPicture> want = c.cuts ? Crop(source, 8, c.l, c.t, w, h) : Collapse(source);
        const std::vector<ComposedPicture> got = Collapse(ComposeAll(result));
        ASSERT_EQ(got.size(), want.size()) << c.l << c.t << c.r << c.b;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_TRUE(got[k].pixels == want[k].pixels) << c.l << c.t << c.r << c.b << " picture " << k;
            EXPECT_EQ(got[k].delay, want[k].delay);
        }
        std::remove(res.resultName.c_str());
    }
}

TEST_F(CompressRun, ReportsSizesOrOneBatchLine)
{
    GifDocument doc;
    Load("report.gif", 16, 16, {{0, 0, 16, 16, Ramp(256, 2), Greys(256), -1, 0, 0}}, doc);
    for (const bool batch : {false, true}) {
        for (const uint32_t level : {0u, 3u}) {
            RecordingHost host;
            CompressSettings s;
            s.FReduceLevel = level;
            doc.FBatchRunning = batch;
            doc.FTotalSource = 1000;
            doc.FTotalResult = 900;
            const CompressResult res = Compress(doc, host, s);
            ASSERT_TRUE(res.ran);
            EXPECT_LT(res.resultSize, res.sourceSize);  // 256 colours down to 2
            char sizes[128];
            const int saved = 100 - int(Percent(res.sourceSize, res.resultSize));
            if (batch) {
                std::snprintf(sizes, sizeof sizes, "%u -> %u; %d%%\treport", res.sourceSize, res.resultSize, saved);
                EXPECT_EQ(host.reports, std::vector<std::string>{sizes});
                EXPECT_EQ(host.beeps, 0);
                EXPECT_EQ(doc.FTotalSource, 1000 + res.sourceSize);
                EXPECT_EQ(doc.FTotalResult, 900 + res.resultSize);
            } else {
                std::snprintf(sizes, sizeof sizes, "Source %u bytes, result %u bytes, saved %d bytes (%d%%)",
                              res.sourceSize, res.resultSize, int(res.sourceSize - res.resultSize), saved);
                ASSERT_EQ(host.reports.size(), 2u);
                EXPECT_NE(host.reports[0].find(level ? "colour reduction" : "without"), std::string::npos)
                    << host.reports[0];
                EXPECT_EQ(host.reports[1], sizes);
                EXPECT_EQ(host.beeps, 1);
                EXPECT_EQ(doc.FTotalSource, 1000u);
            }
            std::remove(res.resultName.c_str());
        }
    }
}

TEST_F(CompressRun, GlobalPaletteTrialOnlyWhenAllColoursFit)
{
    // Two frames of 200 colours each: 250 in all fit; 400 in all do not.
    std::vector<uint32_t> a, b, c;
    for (int k = 0; k < 200; ++k) {
        a.push_back(uint32_t(0x100 + k));
        b.push_back(uint32_t(0x100 + 50 + k));
        c.push_back(uint32_t(0x10000 + k));
    }
    struct Case { std::vector<uint32_t> second; bool usePal, trial; };
    const Case cases[] = {{b, true, true}, {c, true, false}, {b, false, false}};
    for (const Case& k : cases) {
        GifDocument doc;
        Load("pal.gif", 20, 10, {{0, 0, 20, 10, Ramp(200, 200), a, -1, 1, 5}, {0, 0, 20, 10, Ramp(200, 200), k.second, -1, 1, 5}},
             doc);
        RecordingHost host;
        CompressSettings s;
        s.exactRun = true;  // what the two versions of old do
        s.useGlobPal = k.usePal;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        EXPECT_EQ(host.Traced("GLOB_PAL="), k.trial);
        EXPECT_FALSE(Exists(TempName(temp_.Path(), doc.FSourceName, "tst")));
        EXPECT_EQ(res.resultName, TempName(temp_.Path(), doc.FSourceName, "tmp"));
        EXPECT_TRUE(Exists(res.resultName));
        if (!k.trial) {
            EXPECT_FALSE(res.globalPaletteKept);
        }
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        EXPECT_TRUE(SameLook(doc, result));
        EXPECT_EQ((result.FSrcHeader[HdrPacked] & 0x80) != 0, res.globalPaletteKept);
        std::remove(res.resultName.c_str());
    }
}

TEST_F(CompressRun, InterlaceOptionSetsOrClearsTheBit)
{
    GifDocument doc;
    Load("lace.gif", 8, 8, {{0, 0, 8, 8, Ramp(64, 4), Greys(4), -1, 0, 0}}, doc);
    doc.FFrames[0]->SrcDescriptor[DescPacked] |= 0x40;  // as read: interlaced
    struct Case { int option; bool interlaced; };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        RecordingHost host;
        CompressSettings s;
        s.exactRun = true;  // what the two versions of old do
        s.webInterlace = c.option;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        EXPECT_EQ((result.FFrames[0]->SrcDescriptor[DescPacked] & 0x40) != 0, c.interlaced) << c.option;
        std::remove(res.resultName.c_str());
    }
}

namespace {

// The compress button's handler as a window has it: the window owns the busy flag, and a
// second click while a run is under way does nothing. False when it did nothing.
bool ClickCompress(bool& running, GifDocument& doc, CodecHost& host, CompressResult& result)
{
    TNotReent guard(running);
    if (!guard.entered()) return false;
    result = Compress(doc, host, CompressSettings{});
    return true;
}

// A host whose busy cursor lets a second click through, as the program's does.
class ClickingHost : public RecordingHost {
public:
    GifDocument* doc = nullptr;
    bool* running = nullptr;
    int inner = 0, refused = 0;
    void BusyProgress(uint32_t) override
    {
        CompressResult r;
        ++inner;
        if (!ClickCompress(*running, *doc, *this, r)) ++refused;
    }
};

}  // namespace

TEST_F(CompressRun, SecondClickWhileRunningDoesNothing)
{
    GifDocument doc;
    Load("click.gif", 4, 4, {{0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 0, 0}, {0, 0, 4, 4, Ramp(16, 3), Greys(4), -1, 0, 0}}, doc);
    bool running = false;
    ClickingHost host;
    host.doc = &doc;
    host.running = &running;
    CompressResult res;
    EXPECT_TRUE(ClickCompress(running, doc, host, res));
    EXPECT_TRUE(res.ran);
    EXPECT_GT(host.inner, 0);
    EXPECT_EQ(host.refused, host.inner);
    // Once it is over, a click runs again.
    RecordingHost plain;
    EXPECT_TRUE(ClickCompress(running, doc, plain, res));
    std::remove(res.resultName.c_str());
}

namespace {

class PeerHost : public RecordingHost {
public:
    std::vector<int> peers = std::vector<int>(3, -7);
    int PeerFrameCount() override { return int(peers.size()); }
    void SetPeerFrame(int frame, int peer) override { peers[size_t(frame)] = peer; }
};

}  // namespace

TEST_F(CompressRun, SourceViewFramesLinkToTheFramesOfTheResult)
{
    // The middle frame repeats the first: the trimmed version drops it.
    GifDocument doc;
    Load("peers.gif", 4, 4,
         {{0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 1, 5}, {0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 1, 5},
          {0, 0, 4, 4, Ramp(16, 3), Greys(4), -1, 1, 5}},
         doc);
    struct Case { bool global; std::vector<int> peers; };
    for (const Case& c : {Case{true, {0, -1, 1}}, Case{false, {0, 1, 2}}}) {
        PeerHost host;
        CompressSettings s;
        s.exactRun = true;  // what the two versions of old do
        s.useGlobPal = c.global;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        EXPECT_EQ(res.globalPaletteKept, c.global);
        EXPECT_EQ(host.peers, c.peers);
        std::remove(res.resultName.c_str());
    }
}

// Two frames of 2 x 1 on a table of red and green; the only control extension (index 1
// transparent, 1/10 s) precedes frame 0, which is red; frame 1 is all index 1, green.
const std::string kOneControlForTwoFrames = std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00", 13) +
                                            std::string("\xff\x00\x00\x00\xff\x00", 6) +
                                            std::string("\x21\xf9\x04\x01\x0a\x00\x01\x00", 8) +
                                            std::string(",\0\0\0\0\x02\0\x01\0\0\x02\x02\x04\x0a\0", 15) +
                                            std::string(",\0\0\0\0\x02\0\x01\0\0\x02\x02\x4c\x0a\0;", 16);

// A control extension governs the next image only: the opaque frame 1 is no "unchanged"
// transparent frame, and the result shows it.
TEST_F(CompressRun, ControlExtensionGovernsTheNextFrameOnly)
{
    const std::string path = dir_ + "/once.gif";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kOneControlForTwoFrames.data(), 1, kOneControlForTwoFrames.size(), f);
    std::fclose(f);
    GifDocument doc;
    RecordingHost host;
    doc.FSourceName = path;
    doc.FTempFolder = temp_.Path();
    ASSERT_TRUE(ReadGif(doc, host));
    ASSERT_EQ(doc.FFrames.size(), 2u);
    EXPECT_TRUE(doc.FFrames[0]->SrcTransparent());
    EXPECT_EQ(doc.FFrames[0]->SrcDelay(), 10);
    EXPECT_FALSE(doc.FFrames[1]->SrcTransparent());
    EXPECT_EQ(doc.FFrames[1]->SrcDelay(), 0);
    EXPECT_EQ(doc.FFrames[1]->SrcDisposal(), 0);
    for (const bool global : {true, false}) {
        CompressSettings s;
        s.useGlobPal = global;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran);
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        std::remove(res.resultName.c_str());
        const std::vector<ComposedPicture> pictures = ComposeAll(result);
        ASSERT_FALSE(pictures.empty());
        const Rgba green = MakeRgba(0, 255, 0);
        EXPECT_EQ(pictures.back().pixels, (std::vector<Rgba>{green, green})) << (global ? "global" : "local");
        EXPECT_TRUE(SameLook(doc, result));
    }
}

TEST(BatchEnd, MarkerAndTotals)
{
    struct Case { uint64_t source, result; bool saved; std::vector<std::string> lines; };
    const Case cases[] = {
        // 1000 and 3000 bytes compressed to 900 and 2400: 3300 is 82.5 % of 4000, rounded to 83.
        {1000 + 3000, 900 + 2400, false, {"======= TEST =======", "Source 4000 bytes, result 3300 bytes, saved 700 bytes (17%)"}},
        {0, 0, true, {"====================", "Source 0 bytes, result 0 bytes, saved 0 bytes (100%)"}},
        {100, 150, true, {"====================", "Source 100 bytes, result 150 bytes, saved -50 bytes (-50%)"}},
        // Past 4 GiB nothing wraps: 6 GB compressed to 4.5 GB saves 25 %.
        {6000000000ull, 4500000000ull, true,
         {"====================", "Source 6000000000 bytes, result 4500000000 bytes, saved 1500000000 bytes (25%)"}},
    };
    for (const Case& c : cases) {
        GifDocument doc;
        doc.FTotalSource = c.source;
        doc.FTotalResult = c.result;
        RecordingHost host;
        ReportBatchEnd(doc, host, c.saved);
        EXPECT_EQ(host.reports, c.lines);
    }
}

TEST_F(CompressRun, RandomAnimationsComeOutLookingTheSame)
{
    // Frames with their own or the file's colours (some colours repeated across tables),
    // offsets off the screen, transparency, every disposal, times of 0 to 3.
    uint32_t seed = 777;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + int(next(7)), h = 1 + int(next(7));
        std::vector<uint32_t> global;
        if (next(2)) for (int k = 0; k < 4; ++k) global.push_back(colours[next(6)]);
        std::vector<TestFrame> frames;
        const int n = 1 + int(next(5));
        for (int i = 0; i < n; ++i) {
            TestFrame f;
            f.x = int(next(uint32_t(w + 1)));
            f.y = int(next(uint32_t(h + 1)));
            f.w = 1 + int(next(uint32_t(w + 1)));
            f.h = 1 + int(next(uint32_t(h + 1)));
            if (global.empty() || next(2))
                for (int k = 0, m = 2 + int(next(4)); k < m; ++k) f.colours.push_back(colours[next(6)]);
            for (int k = 0; k < f.w * f.h; ++k) f.pixels.push_back(uint8_t(next(4)));
            f.transparent = next(3) == 0 ? int(next(4)) : -1;
            f.disposal = int(next(4));
            f.delay = int(next(4));
            frames.push_back(f);
        }
        GifDocument doc;
        Load("random.gif", w, h, frames, doc, global);
        // Every other round with lossy options: the trial must still look like the
        // local-palette version it would replace.
        CompressSettings s;
        const bool lossy = round % 2;
        if (lossy) {
            s.FReduceLevel = next(8);
            s.cbxSmoothingNoise = next(2);
            s.webInterlace = int(next(3));
            s.cbxCut = next(3) != 0;
            s.CLeft = std::to_string(next(3)), s.CTop = std::to_string(next(3));
            s.CRight = std::to_string(next(3)), s.CBottom = std::to_string(next(3));
        }
        RecordingHost host;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran) << round;
        EXPECT_FALSE(res.sourceKept) << round;
        EXPECT_FALSE(host.Traced("looks different")) << round;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result));
        if (!lossy) {
            EXPECT_TRUE(SameLook(doc, result)) << round;
        }
        std::remove(res.resultName.c_str());
    }
}

TEST_F(CompressRun, TinyFramesSpreadOverAHugeScreenNeedLittleMemory)
{
    // 65535 x 65535 would be 17 GB as one picture; only what the frames reach is worked on.
    std::vector<TestFrame> frames;
    for (int i = 0; i < 300; ++i)
        frames.push_back({(i * 977) % 65534, (i * 6007) % 65534, 1, 1, {uint8_t(i % 2)}, {0x0000FF, 0x00FF00}, -1, 2, 1});
    GifDocument doc;
    Load("huge.gif", 65535, 65535, frames, doc);
    RecordingHost host;
    const CompressResult res = Compress(doc, host, CompressSettings{});
    ASSERT_TRUE(res.ran);
    EXPECT_FALSE(res.sourceKept);
    EXPECT_TRUE(host.Traced("too wide to trim"));
    GifDocument result;
    ASSERT_TRUE(ReadForCompose(res.resultName, result));
    EXPECT_TRUE(SameLook(doc, result));
    std::remove(res.resultName.c_str());
}

namespace {

// Spoils the global-palette trial once it is written and before it is checked (the run
// traces both sizes between the two), by inverting every colour of its global table.
class SpoilingHost : public RecordingHost {
public:
    std::string trial;  // the trial's file name; empty: leave it alone
    void Trace(const char* line) override
    {
        RecordingHost::Trace(line);
        if (trial.empty() || std::string(line).rfind("GLOB_PAL=", 0) != 0) return;
        std::FILE* f = std::fopen(trial.c_str(), "r+b");
        if (!f) return;
        uint8_t head[13 + 768];
        const size_t got = std::fread(head, 1, sizeof head, f);
        if (got >= 13 && (head[10] & 0x80)) {
            const size_t n = std::min(got - 13, size_t(3) * (2 << (head[10] & 7)));
            for (size_t k = 0; k < n; ++k) head[13 + k] ^= 0xFF;
            std::fseek(f, 13, SEEK_SET);
            std::fwrite(head + 13, 1, n, f);
        }
        std::fclose(f);
    }
};

}  // namespace

TEST_F(CompressRun, GlobalPaletteTrialThatLooksDifferentIsDeleted)
{
    // The second frame repeats the first, so the trimmed trial is the smaller version and
    // would be kept as it is.
    GifDocument doc;
    Load("spoilt.gif", 4, 4,
         {{0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 1, 5}, {0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 1, 5},
          {0, 0, 4, 4, Ramp(16, 3), Greys(4), -1, 1, 5}},
         doc);
    struct Case { const char* what; bool spoil; uint32_t level; };
    const Case cases[] = {
        {"trial as written", false, 0},
        {"spoilt trial, lossless", true, 0},
        {"spoilt trial, compared with the reduced local-palette version", true, 1},
    };
    for (const Case& c : cases) {
        SpoilingHost host;
        if (c.spoil) host.trial = TempName(temp_.Path(), doc.FSourceName, "tst");
        CompressSettings s;
        s.exactRun = true;  // what the two versions of old do
        s.FReduceLevel = c.level;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran) << c.what;
        ASSERT_TRUE(host.Traced("GLOB_PAL=")) << c.what;
        EXPECT_EQ(host.Traced("The global-palette version looks different; deleting it"), c.spoil) << c.what;
        EXPECT_EQ(res.globalPaletteKept, !c.spoil) << c.what;
        EXPECT_FALSE(res.sourceKept) << c.what;
        EXPECT_FALSE(Exists(TempName(temp_.Path(), doc.FSourceName, "tst"))) << c.what;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result)) << c.what;
        // The local-palette version has no global table; it still looks like the source.
        EXPECT_EQ((result.FSrcHeader[HdrPacked] & 0x80) != 0, !c.spoil) << c.what;
        if (c.level == 0) {
            EXPECT_TRUE(SameLook(doc, result)) << c.what;
        }
        std::remove(res.resultName.c_str());
    }
}

TEST_F(CompressRun, GlobalPaletteTrialOfTheSameSizeIsKept)
{
    // One frame: the trial holds the same table, now global, and the same pixels, so both
    // versions come out the same size.
    struct Case { const char* what; TestFrame frame; };
    const Case cases[] = {
        {"four greys", {0, 0, 4, 4, Ramp(16, 4), Greys(4), -1, 0, 0}},
        {"transparent corner", {0, 0, 6, 3, Ramp(18, 3), Greys(4), 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GifDocument doc;
        Load("tie.gif", c.frame.w, c.frame.h, {c.frame}, doc);
        RecordingHost host;
        const CompressResult res = Compress(doc, host, ExactRun());
        ASSERT_TRUE(res.ran) << c.what;
        unsigned trial = 0, local = 0;
        for (const std::string& t : host.traces) std::sscanf(t.c_str(), "GLOB_PAL=%u, LOC_PAL=%u", &trial, &local);
        ASSERT_GT(trial, 0u) << c.what;
        ASSERT_EQ(trial, local) << c.what << ": the case needs versions of one size";
        EXPECT_TRUE(res.globalPaletteKept) << c.what;
        EXPECT_EQ(res.resultSize, trial) << c.what;
        GifDocument result;
        ASSERT_TRUE(ReadForCompose(res.resultName, result)) << c.what;
        EXPECT_TRUE(result.FSrcHeader[HdrPacked] & 0x80) << c.what;
        EXPECT_TRUE(SameLook(doc, result)) << c.what;
        std::remove(res.resultName.c_str());
    }
}
