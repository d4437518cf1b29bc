// The reader and the writer: hand-built files for the block rules, the corpus against giflib,
// damaged and hostile files, and files written back and read again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "codec/tests/lzw_support.h"

namespace fs = std::filesystem;

namespace {
std::atomic<int> gFailArrays{0};  // so many of the next nothrow array allocations fail
}  // namespace

// The codec allocates its large buffers with nothrow new[]; tests make them fail on demand.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    if (gFailArrays.load() > 0) {
        --gFailArrays;
        return nullptr;
    }
    try {
        return ::operator new[](n);
    } catch (...) {
        return nullptr;
    }
}

namespace {

class RecordingHost : public CodecHost {
public:
    void Report(const char* line) override { reports.emplace_back(line); }
    void Trace(const char* line) override { traces.emplace_back(line); }
    void ClearReport() override { ++clears; }
    void BusyStart(uint32_t total) override { busyTotal = total, ++busyOpen; }
    void BusyProgress(uint32_t done) override { lastProgress = done; }
    void BusyClose() override { --busyOpen; }
    int PeerFrameCount() override { return int(peers.size()); }
    void SetPeerFrame(int frame, int peer) override { peers.at(size_t(frame)) = peer; }
    // The texts the codec asks for, with the arguments the language files give them.
    const char* Text(int id) override
    {
        switch (id) {
        case 5030: return "Cannot open file %s";
        case 5049: return "%s is not a GIF file";
        case 5080: return "GIF%s: %d frame(s), %dx%d, %d bits, %u bytes";
        case 5097: return "Cannot write %s: %s";
        case 5098: return "%s is too large to load in full; %d frame(s) kept";
        default: return "";
        }
    }

    std::vector<std::string> FrameTraces() const
    {
        std::vector<std::string> out;
        for (const auto& t : traces)
            if (t[0] == '#') out.push_back(t);
        return out;
    }

    std::vector<std::string> reports, traces;
    std::vector<int> peers;
    int clears = 0, busyOpen = 0;
    uint32_t busyTotal = 0, lastProgress = 0;
};

// A scratch folder of this test, removed at the end.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/ombrelt-codec-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(path_), fs::directory_iterator())); }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    if (!b.empty()) {
        ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    }
    std::fclose(f);
}

// Builds GIF files block by block; image data comes from our encoder, which the LZW tests
// check against giflib.
class GifBuilder {
public:
    GifBuilder& Header(const char* version, int w, int h, int globalBits = 0)
    {
        b_.insert(b_.end(), {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])});
        Le16(w), Le16(h);
        b_.push_back(globalBits ? uint8_t(0x80 | (globalBits - 1)) : 0);
        b_.insert(b_.end(), {0, 0});
        if (globalBits) Palette(globalBits);
        return *this;
    }
    GifBuilder& Control(uint8_t packed, int delay, uint8_t transparent)
    {
        b_.insert(b_.end(), {0x21, 0xF9, 4, packed});
        Le16(delay);
        b_.insert(b_.end(), {transparent, 0});
        return *this;
    }
    GifBuilder& Loop(int count, const char* app = "NETSCAPE2.0")
    {
        b_.insert(b_.end(), {0x21, 0xFF, 11});
        b_.insert(b_.end(), app, app + 11);
        b_.insert(b_.end(), {3, 1});
        Le16(count);
        b_.push_back(0);
        return *this;
    }
    // An image; localBits 0 = no local table. codeSize 0 = the usual for the bits.
    GifBuilder& Image(int left, int top, int w, int h, const Bytes& stored, int localBits = 0, bool interlaced = false,
                      int codeSize = 0)
    {
        b_.push_back(0x2C);
        Le16(left), Le16(top), Le16(w), Le16(h);
        b_.push_back(uint8_t((localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0)));
        if (localBits) Palette(localBits);
        int m = codeSize ? codeSize : std::max(2, localBits ? localBits : 8);
        b_.push_back(uint8_t(m));
        MemEncoder enc(stored);
        EXPECT_TRUE(enc.Encode(m));
        b_.insert(b_.end(), enc.out.begin(), enc.out.end());
        return *this;
    }
    GifBuilder& Raw(const Bytes& raw)
    {
        b_.insert(b_.end(), raw.begin(), raw.end());
        return *this;
    }
    GifBuilder& Trailer()
    {
        b_.push_back(0x3B);
        return *this;
    }
    const Bytes& Get() const { return b_; }

private:
    void Le16(int v) { b_.insert(b_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void Palette(int bits)
    {
        for (int i = 0; i < (1 << bits); ++i) b_.insert(b_.end(), {uint8_t(i * 7), uint8_t(i * 5), uint8_t(i * 3)});
    }
    Bytes b_;
};

Bytes Pattern(int w, int h, int values, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    Bytes b(size_t(w) * h);
    for (auto& v : b) v = uint8_t(rng() % unsigned(values));
    return b;
}

// Reads bytes through a file, as the program does.
struct ReadResult {
    bool ok;
    GifDocument doc;
    RecordingHost host;
};
void ReadBytesAsGif(const Bytes& bytes, ReadResult& r, const TempDir& dir)
{
    std::string path = dir.File("in.gif");
    WriteBytes(path, bytes);
    r.doc.FSourceName = path;
    r.ok = ReadGif(r.doc, r.host);
}

Bytes FramePixels(const BMPItem& f) { return Bytes(f.SrcPixels.get(), f.SrcPixels.get() + f.PixelCount()); }

// ---------------------------------------------------------------------------------------------
// Reader

TEST(ReadGif, BlockRulesOfAnAnimation)
{
    TempDir dir;
    Bytes a = Pattern(5, 3, 4, 1), b = Pattern(2, 2, 4, 2), c = Pattern(3, 1, 2, 3);
    GifBuilder g;
    g.Header("89a", 10, 8, 2)
        .Loop(7)
        .Raw({0x00, 0x17})  // stray bytes between blocks are passed over
        .Control(0x09, 12, 3)  // disposal 2, transparent 3: for the next image only
        .Image(1, 2, 5, 3, a)
        .Raw({0x21, 0xFE, 3, 'h', 'i', '!', 0})  // a comment
        .Image(0, 0, 2, 2, b, 0, false, 2)
        .Control(0x02, 0, 0)  // user input only
        .Image(0, 0, 3, 1, c, 1)  // local table of 2 entries: bits come from the code size byte
        .Trailer();
    ReadResult r;
    ReadBytesAsGif(g.Get(), r, dir);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.FFrames.size(), 3u);
    EXPECT_EQ(FramePixels(*r.doc.FFrames[0]), a);
    EXPECT_EQ(FramePixels(*r.doc.FFrames[1]), b);
    EXPECT_TRUE(r.doc.FHasLoop);
    EXPECT_EQ(Bytes(r.doc.FLoopData, r.doc.FLoopData + 3), (Bytes{1, 7, 0}));
    EXPECT_EQ(r.doc.FMaxBitsPerPixel, 8);
    EXPECT_EQ(r.doc.FSourceSize, g.Get().size());
    EXPECT_EQ(r.doc.FSrcGlobalPalette[3 * 3], 21);
    EXPECT_EQ(r.doc.FFrames[2]->SrcPalette[3], 7);
    EXPECT_EQ(r.host.clears, 1);
    EXPECT_EQ(r.host.busyOpen, 0);
    EXPECT_EQ(r.host.busyTotal, g.Get().size());
    EXPECT_EQ(r.host.lastProgress, g.Get().size() - 1);  // the trailer itself is not counted
    // The third image has a local table of size field 0: its bits come from the code size byte.
    EXPECT_EQ(r.host.FrameTraces(),
              (std::vector<std::string>{
                  "#0, (1,2,5,3) BPP=8,8,INTRL=0,LOCALPAL=0,USETR=1,TR=3,USERINP=0,DISPOSE=2,DELAY=12",
                  "#1, (0,0,2,2) BPP=2,2,INTRL=0,LOCALPAL=0,USETR=0,TR=0,USERINP=0,DISPOSE=0,DELAY=0",
                  "#2, (0,0,3,1) BPP=2,2,INTRL=0,LOCALPAL=1,USETR=0,TR=0,USERINP=1,DISPOSE=0,DELAY=0"}));
    EXPECT_EQ(r.host.reports, (std::vector<std::string>{"GIF89: 3 frame(s), 10x8, 2 bits, " + std::to_string(g.Get().size()) + " bytes"}));
    EXPECT_NE(std::find(r.host.traces.begin(), r.host.traces.end(), "APPLICATION EXT: 1,loopCounter=7"), r.host.traces.end());
}

TEST(ReadGif, FileWideValuesBelongToTheFileRead)
{
    TempDir dir;
    ReadResult first;
    ReadBytesAsGif(GifBuilder().Header("89a", 2, 2, 1).Loop(0).Image(0, 0, 2, 2, Bytes(4, 1)).Trailer().Get(), first, dir);
    ASSERT_EQ(first.doc.FFrames.size(), 1u);
    // The same document reads a file without looping and without a global table.
    first.doc.FSourceName = dir.File("second.gif");
    WriteBytes(first.doc.FSourceName,
               GifBuilder().Header("87a", 3, 1).Loop(5, "ANIMEXTS1.0").Image(0, 0, 3, 1, Bytes(3, 0), 1).Trailer().Get());
    ASSERT_TRUE(ReadGif(first.doc, first.host));
    EXPECT_FALSE(first.doc.FHasLoop);
    EXPECT_EQ(Bytes(first.doc.FLoopData, first.doc.FLoopData + 3), Bytes(3, 0));
    EXPECT_EQ(Bytes(first.doc.FSrcGlobalPalette, first.doc.FSrcGlobalPalette + 6), Bytes(6, 0));
    EXPECT_EQ(first.doc.FMaxBitsPerPixel, 2);
    EXPECT_EQ(first.host.reports.back(), "GIF87: 1 frame(s), 3x1, 1 bits, " + std::to_string(fs::file_size(first.doc.FSourceName)) + " bytes");
}

TEST(ReadGif, InterlacedFramesComeOutInRowOrder)
{
    TempDir dir;
    for (int h : {3, 4, 5, 9, 17}) {
        SCOPED_TRACE(h);
        Bytes rows = Pattern(3, h, 256, unsigned(h));
        // Store the rows as an interlacing writer would, low frames included.
        Bytes stored;
        for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < h; y += step) stored.insert(stored.end(), &rows[size_t(y) * 3], &rows[size_t(y) * 3] + 3);
        ReadResult r;
        ReadBytesAsGif(GifBuilder().Header("89a", 3, h).Image(0, 0, 3, h, stored, 0, true).Trailer().Get(), r, dir);
        ASSERT_EQ(r.doc.FFrames.size(), 1u);
        EXPECT_EQ(FramePixels(*r.doc.FFrames[0]), rows);
    }
}

struct BadFrameCase {
    const char* name;
    Bytes middle;  // what sits between a good first and a good last frame
    size_t frames;
    std::vector<Bytes> pixels;  // of the frames between
};

class ReadDamaged : public ::testing::TestWithParam<BadFrameCase> {};
void PrintTo(const BadFrameCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ReadDamaged, FrameIsBlankOrPartialAndReadingGoesOn)
{
    TempDir dir;
    const BadFrameCase& c = GetParam();
    Bytes good = Pattern(2, 2, 4, 9);
    ReadResult r;
    ReadBytesAsGif(GifBuilder().Header("89a", 4, 4, 2).Image(0, 0, 2, 2, good).Raw(c.middle).Image(0, 0, 2, 2, good).Trailer().Get(), r,
                   dir);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.FFrames.size(), c.frames);
    EXPECT_EQ(FramePixels(*r.doc.FFrames[0]), good);
    EXPECT_EQ(FramePixels(*r.doc.FFrames[c.frames - 1]), good);
    for (size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(FramePixels(*r.doc.FFrames[i + 1]), c.pixels[i]);
}

// A 3 x 2 image descriptor without a local table, followed by its code size byte.
Bytes Desc32(uint8_t codeSize) { return {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, codeSize}; }
Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDamaged,
    ::testing::Values(
        BadFrameCase{"NoMiddle", {}, 2, {}},
        // Code sizes no decoder can use: the frame stays blank, its data is passed over.
        BadFrameCase{"CodeSizeZero", Join(Desc32(0), {2, 0x2C, 0x3B, 0}), 3, {Bytes(6, 0)}},
        BadFrameCase{"CodeSizeTwelve", Join(Desc32(12), {3, 0x2C, 0x21, 0x3B, 0}), 3, {Bytes(6, 0)}},
        // A code beyond the next free slot after one pixel: the frame keeps no partial row.
        BadFrameCase{"CodeOutOfRange", Join(Desc32(2), CodeWriter().Put(4, 3).Put(1, 3).Put(7, 3).Put(1, 3).Blocks()), 3,
                     {Bytes(6, 0)}},
        // After the end code come more sub-blocks holding bytes that look like blocks.
        BadFrameCase{"DataAfterEndCode",
                     Join(Desc32(2), {2, 0x4C, 0x0A, 3, 0x2C, 0x21, 0x3B, 1, 0x2C, 0}),  // 1, 1, end; then junk blocks
                     3, {Bytes{1, 1, 0, 0, 0, 0}}},
        // Too little data: the rows never reached stay zero.
        BadFrameCase{"DataEndsEarly", Join(Desc32(2), CodeWriter().Put(4, 3).Put(3, 3).Put(3, 3).Put(3, 3).Put(3, 4).Blocks()), 3,
                     {Bytes{3, 3, 3, 3, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadGif, EveryTruncationOfAFileIsReadSafely)
{
    TempDir dir;
    Bytes a = Pattern(6, 5, 16, 4);
    Bytes full = GifBuilder().Header("89a", 6, 5, 4).Loop(2).Control(4, 5, 0).Image(0, 0, 6, 5, a, 4).Control(4, 5, 0)
                     .Image(1, 1, 3, 3, Pattern(3, 3, 16, 5)).Trailer().Get();
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        ReadResult r;
        ReadBytesAsGif(Bytes(full.begin(), full.begin() + long(n)), r, dir);
        EXPECT_EQ(r.ok, n >= 6);
        EXPECT_LE(r.doc.FFrames.size(), 2u);
        EXPECT_EQ(r.host.busyOpen, 0);
        if (r.doc.FFrames.size() == 2) {
            EXPECT_EQ(FramePixels(*r.doc.FFrames[0]), a);
        }
        if (!r.doc.FFrames.empty() && r.doc.FFrames.size() < 2) {
            // What the truncated data never reached is zero, the rest is the image's.
            Bytes got = FramePixels(*r.doc.FFrames[0]);
            for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == 0 || got[i] == a[i]) << i;
        }
    }
}

// Whether the file was read in full is known: any cut is "cut short" (a stream without its
// trailer may have lost whole blocks), damaged data is "damaged", a frame past the memory
// limit "too large"; only the first fault is kept.
TEST(ReadGif, WhatWasNotReadIsKnown)
{
    TempDir dir;
    const Bytes a = Pattern(6, 5, 16, 4);
    const Bytes full = GifBuilder().Header("89a", 6, 5, 4).Loop(2).Control(4, 5, 0).Image(0, 0, 6, 5, a, 4).Control(4, 5, 0)
                           .Image(1, 1, 3, 3, Pattern(3, 3, 16, 5)).Trailer().Get();
    for (size_t n = 6; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        ReadResult r;
        ReadBytesAsGif(Bytes(full.begin(), full.begin() + long(n)), r, dir);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.doc.FReadFault, n == full.size() ? ReadFault::Whole : ReadFault::CutShort);
    }
    const Bytes good = Pattern(2, 2, 4, 9);
    struct Case { const char* what; Bytes bytes; ReadFault fault; };
    const Case cases[] = {
        {"whole", GifBuilder().Header("89a", 4, 4, 2).Image(0, 0, 2, 2, good).Trailer().Get(), ReadFault::Whole},
        {"code size 12, then a good frame",
         GifBuilder().Header("89a", 4, 4, 2).Raw(Join(Desc32(12), {3, 0x2C, 0x21, 0x3B, 0})).Image(0, 0, 2, 2, good).Trailer().Get(),
         ReadFault::Damaged},
        {"data ends early",
         GifBuilder().Header("89a", 4, 4, 2).Raw(Join(Desc32(2), CodeWriter().Put(4, 3).Put(3, 3).Put(3, 3).Put(3, 3).Put(3, 4).Blocks()))
             .Trailer().Get(),
         ReadFault::Damaged},
        {"damaged, then cut", Join(GifBuilder().Header("89a", 4, 4, 2).Raw(Join(Desc32(12), {3, 0x2C, 0x21, 0x3B, 0})).Get(), {0x2C, 0}),
         ReadFault::Damaged},
        {"past the limit", GifBuilder().Header("89a", 16384, 16384, 2).Image(0, 0, 2, 2, good)
             .Raw({0x2C, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 2, 0}).Trailer().Get(),
         ReadFault::TooLarge},
    };
    for (const Case& c : cases) {
        ReadResult r;
        ReadBytesAsGif(c.bytes, r, dir);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.doc.FReadFault, c.fault) << c.what;
    }
}

TEST(ReadGif, OpenAndSignatureFailures)
{
    TempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;  // empty name of a folder case: see below
        const char* message;
    };
    const Case cases[] = {
        {"gif89b.gif", {'G', 'I', 'F', '8', '9', 'b', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "%s is not a GIF file"},
        {"png.gif", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "%s is not a GIF file"},
        {"empty.gif", {}, "%s is not a GIF file"},
    };
    for (const Case& c : cases) {
        ReadResult r;
        std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        r.doc.FSourceName = path;
        EXPECT_FALSE(ReadGif(r.doc, r.host));
        char expected[512];
        std::snprintf(expected, sizeof expected, c.message, path.c_str());
        EXPECT_EQ(r.host.reports, std::vector<std::string>{expected}) << c.name;
        EXPECT_TRUE(r.doc.FFrames.empty());
    }
    // Only plain files are read: a FIFO without a writer or a device must not hold the reader.
    ASSERT_EQ(mkfifo(dir.File("fifo.gif").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("missing.gif"), dir.File(""), dir.File("fifo.gif"), std::string("/dev/null")}) {
        ReadResult r;
        r.doc.FSourceName = path;
        EXPECT_FALSE(ReadGif(r.doc, r.host));
        EXPECT_EQ(r.host.reports, std::vector<std::string>{"Cannot open file " + path});
    }
    // Batch mode: no clearing, no summary line.
    ReadResult r;
    r.doc.FBatchRunning = true;
    ReadBytesAsGif(GifBuilder().Header("89a", 1, 1).Trailer().Get(), r, dir);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.host.reports.empty());
    EXPECT_EQ(r.host.clears, 0);
}

TEST(ReadGif, HugeFramesInATinyFileStopAtTheLimit)
{
    TempDir dir;
    struct Case {
        int w, h, count;
        size_t maxFrames;
    };
    // 65535 x 65535 is beyond one frame's limit; 16384 x 16384 fits one frame but not many
    // from a file this small.
    for (Case c : {Case{65535, 65535, 4, 0}, Case{16384, 16384, 50, 0}, Case{8192, 8192, 50, 1}, Case{1000, 1000, 500, 91}}) {
        SCOPED_TRACE(c.w);
        GifBuilder g;
        g.Header("89a", c.w, c.h);
        for (int i = 0; i < c.count; ++i) g.Raw({0x2C, 0, 0, 0, 0, uint8_t(c.w), uint8_t(c.w >> 8), uint8_t(c.h), uint8_t(c.h >> 8), 0, 8, 0});
        ReadResult r;
        ReadBytesAsGif(g.Trailer().Get(), r, dir);
        EXPECT_TRUE(r.ok);
        EXPECT_LE(r.doc.FFrames.size(), c.maxFrames);
        uint64_t pixels = 0;
        for (BMPItem* f : r.doc.FFrames) pixels += f->PixelCount();
        EXPECT_LE(pixels, kMinPixelBudget + g.Get().size() * kPixelsPerFileByte);
        ASSERT_EQ(r.host.reports.size(), 2u);
        EXPECT_EQ(r.host.reports[0], r.doc.FSourceName + " is too large to load in full; " + std::to_string(r.doc.FFrames.size()) +
                                         " frame(s) kept");
    }
}

TEST(ReadGif, FrameRecordsCountAgainstTheLimit)
{
    // A first frame that takes all the fixed allowance but 16384 pixels, then frames that each
    // take exactly the pixels their own 12 bytes of file allow: only the frames' records can
    // overrun the budget, and they must.
    TempDir dir;
    const int frames = 300;
    GifBuilder g;
    g.Header("89a", 4096, 4092);
    auto empty = [&](int w, int h) { g.Raw({0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 8, 0}); };
    static_assert(uint64_t(4096) * 4092 == kMinPixelBudget - 16384);
    empty(4096, 4092);
    for (int i = 0; i < frames; ++i) empty(192, 256);
    ReadResult r;
    ReadBytesAsGif(g.Trailer().Get(), r, dir);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.host.reports.size(), 2u);
    EXPECT_EQ(r.host.reports[0], r.doc.FSourceName + " is too large to load in full; " + std::to_string(r.doc.FFrames.size()) +
                                     " frame(s) kept");
    EXPECT_LT(r.doc.FFrames.size(), size_t(frames + 1));
    EXPECT_GT(r.doc.FFrames.size(), 1u);
    // What the kept frames hold (two bytes a pixel, plus each record) stays within the budget.
    uint64_t bytes = 0;
    for (BMPItem* f : r.doc.FFrames) bytes += 2 * f->PixelCount() + sizeof(BMPItem);
    EXPECT_LE(bytes, 2 * (kMinPixelBudget + g.Get().size() * kPixelsPerFileByte));
}

TEST(ReadGif, DataBeyondAFullFrameIsPassedOver)
{
    // A 1 x 1 frame whose data goes on for ~80 million pixels: the frame takes its pixel,
    // the rest of its sub-blocks are skipped, and the next frame is read as usual.
    TempDir dir;
    Bytes second = Pattern(2, 2, 4, 7);
    Bytes b = GifBuilder().Header("89a", 2, 2, 2).Raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8}).Raw(LongStringStream(20000))
                  .Image(0, 0, 2, 2, second).Trailer().Get();
    ReadResult r;
    ReadBytesAsGif(b, r, dir);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.doc.FFrames.size(), 2u);
    EXPECT_EQ(FramePixels(*r.doc.FFrames[0]), Bytes{0});
    EXPECT_EQ(FramePixels(*r.doc.FFrames[1]), second);
    EXPECT_EQ(r.host.lastProgress, b.size() - 1);
}

// Every file of the corpus is read without crash, hang or leak (the ASan build checks the
// latter); the files giflib reads give giflib's frame count and pixels.
TEST(ReadGif, CorpusAgreesWithGiflib)
{
    int compared = 0;
    for (const char* folder : {"real", "real/image-gif", "real/artificial", "conformance/gifs", "malformed"}) {
        for (const auto& e : fs::directory_iterator(CorpusPath(folder))) {
            if (e.path().extension() != ".gif") continue;
            SCOPED_TRACE(e.path().string());
            GifDocument doc;
            RecordingHost host;
            doc.FSourceName = e.path().string();
            ReadGif(doc, host);
            EXPECT_EQ(host.busyOpen, 0);
            std::vector<GiflibImage> images;
            if (!GiflibDecode(ReadWholeFile(doc.FSourceName), images)) continue;
            ++compared;
            ASSERT_EQ(doc.FFrames.size(), images.size());
            for (size_t i = 0; i < images.size(); ++i) {
                ASSERT_EQ(doc.FFrames[i]->SrcWidth(), images[i].width);
                ASSERT_EQ(doc.FFrames[i]->SrcHeight(), images[i].height);
                EXPECT_EQ(FramePixels(*doc.FFrames[i]), images[i].pixels) << "frame " << i;
            }
        }
    }
    EXPECT_GT(compared, 40);
}

// The run reads the versions it keeps in memory through ReadGifBytes: every corpus file,
// sound or damaged, must come out of memory exactly as it comes out of the file.
TEST(ReadGif, BytesInMemoryReadAsTheFile)
{
    int compared = 0;
    for (const char* folder : {"real", "real/image-gif", "real/artificial", "animations", "conformance/gifs", "malformed"}) {
        for (const auto& e : fs::directory_iterator(CorpusPath(folder))) {
            if (e.path().extension() != ".gif") continue;
            SCOPED_TRACE(e.path().string());
            GifDocument fromFile, fromMemory;
            RecordingHost fileHost, memoryHost;
            fromFile.FSourceName = fromMemory.FSourceName = e.path().string();
            fromFile.FBatchRunning = fromMemory.FBatchRunning = true;
            const Bytes bytes = ReadWholeFile(fromFile.FSourceName);
            const bool fileOk = ReadGif(fromFile, fileHost);
            ASSERT_EQ(ReadGifBytes(fromMemory, memoryHost, bytes.data(), bytes.size()), fileOk);
            EXPECT_EQ(memoryHost.busyOpen, 0);
            EXPECT_EQ(fromMemory.FSourceSize, fromFile.FSourceSize);
            EXPECT_EQ(0, std::memcmp(fromMemory.FSrcHeader, fromFile.FSrcHeader, sizeof fromFile.FSrcHeader));
            EXPECT_EQ(0, std::memcmp(fromMemory.FSrcGlobalPalette, fromFile.FSrcGlobalPalette, sizeof fromFile.FSrcGlobalPalette));
            EXPECT_EQ(fromMemory.FHasLoop, fromFile.FHasLoop);
            ASSERT_EQ(fromMemory.FFrames.size(), fromFile.FFrames.size());
            for (size_t i = 0; i < fromFile.FFrames.size(); ++i) {
                const BMPItem &a = *fromFile.FFrames[i], &b = *fromMemory.FFrames[i];
                EXPECT_EQ(0, std::memcmp(a.SrcDescriptor, b.SrcDescriptor, sizeof a.SrcDescriptor)) << "frame " << i;
                EXPECT_EQ(0, std::memcmp(a.SrcControl, b.SrcControl, sizeof a.SrcControl)) << "frame " << i;
                EXPECT_EQ(0, std::memcmp(a.SrcPalette, b.SrcPalette, sizeof a.SrcPalette)) << "frame " << i;
                EXPECT_EQ(FramePixels(a), FramePixels(b)) << "frame " << i;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 60);
    // Nothing at all is not a GIF, as an empty file is not.
    GifDocument empty;
    RecordingHost host;
    EXPECT_FALSE(ReadGifBytes(empty, host, nullptr, 0));
    EXPECT_TRUE(empty.FFrames.empty());
}

// Random damage to real files (fixed seeds): every variant is read, and what was read is
// written back, without a fault the sanitizer build would see; the file written reads
// back as the frames that were written.
TEST(ReadGif, MutatedFilesAreReadAndWrittenSafely)
{
    TempDir dir;
    std::mt19937 rng(2024);
    const std::vector<Bytes> seeds = {ReadWholeFile(CorpusPath("real/animated-red-blue.gif")),
                                      ReadWholeFile(CorpusPath("real/hippopotamus.interlaced.gif")),
                                      ReadWholeFile(CorpusPath("real/artificial/multiple-loop-counts.gif"))};
    for (int run = 0; run < 150; ++run) {
        Bytes b = seeds[size_t(run) % seeds.size()];
        for (int m = 1 + int(rng() % 6); m > 0 && !b.empty(); --m) {
            const size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b.resize(at); break;
            default: b.insert(b.begin() + long(at), uint8_t(rng())); break;
            }
        }
        SCOPED_TRACE(run);
        ReadResult r;
        ReadBytesAsGif(b, r, dir);
        std::memcpy(r.doc.FOutHeader, r.doc.FSrcHeader, 13);
        for (BMPItem* f : r.doc.FFrames) {
            std::memcpy(f->OutDescriptor, f->SrcDescriptor, 10);
            f->OutDescriptor[DescPacked] |= 7;  // room for any index
            std::memcpy(f->OutPixels.get(), f->SrcPixels.get(), f->PixelCount());
        }
        if (WriteGif(r.doc, r.host, dir.File("out.gif")) == 0) FAIL() << r.host.reports.back();
        GifDocument back;
        RecordingHost backHost;
        back.FSourceName = dir.File("out.gif");
        ASSERT_TRUE(ReadGif(back, backHost));
        std::vector<const BMPItem*> written;  // the writer leaves out frames without rows
        for (const BMPItem* f : r.doc.FFrames)
            if (f->OutHeight() != 0) written.push_back(f);
        ASSERT_EQ(back.FFrames.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i) {
            const BMPItem& w = *written[i];
            const BMPItem& b = *back.FFrames[i];
            ASSERT_EQ(Bytes(b.SrcDescriptor, b.SrcDescriptor + 10), Bytes(w.OutDescriptor, w.OutDescriptor + 10)) << "frame " << i;
            EXPECT_TRUE(std::equal(b.SrcPixels.get(), b.SrcPixels.get() + b.PixelCount(), w.OutPixels.get())) << "frame " << i;
        }
    }
}

TEST(ReadGif, CorpusIndexesDecodeExactly)
{
    struct Case {
        const char* gif;
        const char* indexes;
        size_t frame;
    };
    std::vector<Case> cases = {{"real/bricks-dither.gif", "lzw/bricks-dither.indexes", 0},
                               {"real/bricks-gray.gif", "lzw/bricks-gray.indexes", 0},
                               {"real/bricks-nodither.gif", "lzw/bricks-nodither.indexes", 0}};
    static char names[15][64];
    for (int i = 0; i < 15; ++i) {
        std::snprintf(names[i], sizeof names[i], "lzw/muybridge-frame-%03d.indexes", i);
        cases.push_back({"real/muybridge.gif", names[i], size_t(i)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexes);
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = CorpusPath(c.gif);
        ASSERT_TRUE(ReadGif(doc, host));
        ASSERT_GT(doc.FFrames.size(), c.frame);
        EXPECT_EQ(FramePixels(*doc.FFrames[c.frame]), ReadWholeFile(CorpusPath(c.indexes)));
    }
}

// ---------------------------------------------------------------------------------------------
// Writer

struct OutFrame {
    int w, h;
    int delay = 0;
    uint8_t control = 0;  // packed byte of the control record
    bool interlaced = false;
    int localBits = 1;
};

// A document whose Out side holds the frames, pixels 0/1 in a pattern.
void MakeDoc(GifDocument& doc, const std::vector<OutFrame>& frames, bool hasLoop, const char* version = "89a")
{
    uint8_t header[13] = {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2]), 20, 0, 20, 0, 0, 0, 0};
    std::memcpy(doc.FOutHeader, header, 13);
    doc.FHasLoop = hasLoop;
    doc.FLoopData[0] = 1, doc.FLoopData[1] = 3, doc.FLoopData[2] = 0;
    for (const OutFrame& f : frames) {
        uint8_t d[10] = {0x2C, 0, 0, 0, 0, uint8_t(f.w), 0, uint8_t(f.h), 0,
                         uint8_t(0x80 | (f.localBits - 1) | (f.interlaced ? 0x40 : 0))};
        auto* item = new BMPItem(d);
        std::memcpy(item->OutDescriptor, d, 10);
        item->OutControl[CtlPacked] = f.control;
        PutLE16(item->OutControl + CtlDelay, uint16_t(f.delay));
        for (size_t i = 0; i < item->PixelCount(); ++i) item->OutPixels[i] = uint8_t((i * 7 / 3) % (1u << f.localBits));
        for (int i = 0; i < 3 << f.localBits; ++i) item->OutPalette[i] = uint8_t(i * 11);
        doc.FFrames.push_back(item);
    }
}

// The blocks of a GIF as short tokens: "loop:N", "gce:PACKED/DELAY", "img:WxH[i]".
std::vector<std::string> Blocks(const Bytes& g)
{
    std::vector<std::string> out;
    size_t p = 13;
    if (g[10] & 0x80) p += 3u << ((g[10] & 7) + 1);
    auto skipSub = [&] {
        while (p < g.size() && g[p]) p += g[p] + 1u;
        ++p;
    };
    while (p < g.size()) {
        uint8_t b = g[p++];
        if (b == 0x3B) {
            out.push_back("end");
            break;
        }
        if (b == 0x21 && g[p] == 0xF9) {
            out.push_back("gce:" + std::to_string(g[p + 2]) + "/" + std::to_string(g[p + 3] | g[p + 4] << 8));
            p += 1;
            skipSub();
        } else if (b == 0x21 && g[p] == 0xFF) {
            out.push_back("loop:" + std::to_string(g[p + 15] | g[p + 16] << 8));
            p += 1;
            skipSub();
        } else if (b == 0x2C) {
            int w = g[p + 4] | g[p + 5] << 8, h = g[p + 6] | g[p + 7] << 8;
            uint8_t packed = g[p + 8];
            out.push_back("img:" + std::to_string(w) + "x" + std::to_string(h) + ((packed & 0x40) ? "i" : ""));
            p += 9;
            if (packed & 0x80) p += 3u << ((packed & 7) + 1);
            p += 1;
            skipSub();
        } else {
            out.push_back("junk");
            break;
        }
    }
    return out;
}

struct WriteCase {
    const char* name;
    std::vector<OutFrame> frames;
    bool hasLoop;
    std::vector<std::string> blocks;
    std::vector<int> peers;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRules, BlocksPeersAndRoundTrip)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    GifDocument doc;
    MakeDoc(doc, c.frames, c.hasLoop);
    RecordingHost host;
    host.peers.assign(c.frames.size(), 99);
    std::string path = dir.File("out.gif");
    uint32_t size = WriteGif(doc, host, path);
    ASSERT_GT(size, 0u);
    Bytes g = ReadWholeFile(path);
    EXPECT_EQ(size, g.size());
    EXPECT_EQ(Blocks(g), c.blocks);
    EXPECT_EQ(host.peers, c.peers);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.busyOpen, 0);
    EXPECT_EQ(dir.Entries(), 1u);

    // Read back: every kept frame has its pixels, whatever the interlacing.
    GifDocument back;
    RecordingHost backHost;
    back.FSourceName = path;
    ASSERT_TRUE(ReadGif(back, backHost));
    std::vector<GiflibImage> images;
    bool emptyFrame = false;
    for (BMPItem* f : doc.FFrames) emptyFrame |= f->OutWidth() == 0;
    ASSERT_EQ(GiflibDecode(g, images), !emptyFrame);  // giflib refuses images without pixels
    size_t k = 0;
    for (BMPItem* f : doc.FFrames) {
        if (f->OutHeight() == 0) continue;
        ASSERT_LT(k, back.FFrames.size());
        Bytes expected(f->OutPixels.get(), f->OutPixels.get() + size_t(f->OutWidth()) * f->OutHeight());
        EXPECT_EQ(FramePixels(*back.FFrames[k]), expected) << "frame " << k;
        if (!emptyFrame) {
            EXPECT_EQ(images[k].pixels, expected) << "giflib, frame " << k;
        }
        ++k;
    }
    EXPECT_EQ(back.FFrames.size(), k);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRules,
    ::testing::Values(
        WriteCase{"StillImage", {{4, 3}}, true, {"img:4x3", "end"}, {0}},
        WriteCase{"StillTransparent", {{4, 3, 7, 1}}, true, {"gce:1/7", "img:4x3", "end"}, {0}},
        WriteCase{"TwoFrames", {{4, 3}, {2, 2, 5}}, true, {"loop:3", "img:4x3", "gce:0/5", "img:2x2", "end"}, {0, 1}},
        // Without a looping extension in the source, the result plays once as well.
        WriteCase{"TwoFramesNoLoop", {{4, 3}, {2, 2, 5}}, false, {"img:4x3", "gce:0/5", "img:2x2", "end"}, {0, 1}},
        WriteCase{"FirstFrameDelayed", {{4, 3, 9}, {2, 2}}, true, {"loop:3", "gce:0/9", "img:4x3", "gce:0/0", "img:2x2", "end"}, {0, 1}},
        // Disposal (or user input) on frame 0 changes how frame 1 is drawn: it is kept.
        WriteCase{"FirstFrameDisposal", {{4, 3, 0, 0x08}, {2, 2}}, true,
                  {"loop:3", "gce:8/0", "img:4x3", "gce:0/0", "img:2x2", "end"}, {0, 1}},
        WriteCase{"FirstFrameUserInput", {{4, 3, 0, 0x02}, {2, 2}}, false, {"gce:2/0", "img:4x3", "gce:0/0", "img:2x2", "end"}, {0, 1}},
        // Dropped frames give their time to the frame shown before them.
        WriteCase{"DroppedFrames", {{4, 10, 5}, {4, 0, 7}, {4, 0, 9}, {4, 10, 5}}, true,
                  {"loop:3", "gce:0/21", "img:4x10", "gce:0/5", "img:4x10", "end"}, {0, -1, -1, 1}},
        WriteCase{"OnlyFirstLeft", {{4, 10, 5}, {4, 0, 7}, {4, 0, 9}}, true, {"img:4x10", "end"}, {0, -1, -1}},
        WriteCase{"OnlyFirstLeftTransparent", {{4, 10, 5, 1}, {4, 0, 7}}, true, {"gce:1/12", "img:4x10", "end"}, {0, -1}},
        WriteCase{"Interlace", {{3, 4, 0, 0, true}, {3, 5, 0, 0, true}, {5, 9, 0, 0, true, 3}}, true,
                  {"loop:3", "img:3x4", "gce:0/0", "img:3x5i", "gce:0/0", "img:5x9i", "end"}, {0, 1, 2}},
        // An empty frame is still a valid image: a clear code and an end code.
        WriteCase{"ZeroWidth", {{0, 3}, {2, 2}}, true, {"loop:3", "img:0x3", "gce:0/0", "img:2x2", "end"}, {0, 1}},
        WriteCase{"WideCodes", {{16, 16, 0, 0, false, 8}}, false, {"img:16x16", "end"}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteGif, CodeSizeByteAndVersion)
{
    // Size field 0 (2 colours) gets code size 2, 3 gets 4; a still without extensions is GIF87a.
    for (auto [bits, code] : {std::pair{1, 2}, {2, 2}, {4, 4}, {8, 8}}) {
        TempDir dir;
        GifDocument doc;
        MakeDoc(doc, {{2, 2, 0, 0, false, bits}}, false, "87a");
        RecordingHost host;
        ASSERT_GT(WriteGif(doc, host, dir.File("o.gif")), 0u);
        Bytes g = ReadWholeFile(dir.File("o.gif"));
        EXPECT_EQ(std::string(g.begin(), g.begin() + 6), "GIF87a");
        EXPECT_EQ(g[13 + 10 + (3u << bits)], code) << bits;
    }
}

TEST(WriteGif, VersionFollowsTheContent)
{
    // GIF89a exactly when the file holds an extension (a control extension, the looping block).
    struct Case {
        const char* what;
        const char* source;
        std::vector<OutFrame> frames;
        bool loop;
        const char* version;
    };
    const Case cases[] = {
        {"GIF87a animation that loops", "87a", {{2, 2}, {2, 2}}, true, "GIF89a"},
        {"GIF87a animation with times", "87a", {{2, 2, 10}, {2, 2, 10}}, false, "GIF89a"},
        {"GIF87a still with a transparent index", "87a", {{2, 2, 0, 1}}, false, "GIF89a"},
        {"GIF89a still without extensions", "89a", {{2, 2}}, false, "GIF87a"},
        {"GIF89a still that looped", "89a", {{2, 2}}, true, "GIF87a"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        GifDocument doc;
        MakeDoc(doc, c.frames, c.loop, c.source);
        RecordingHost host;
        ASSERT_GT(WriteGif(doc, host, dir.File("o.gif")), 0u) << c.what;
        const Bytes g = ReadWholeFile(dir.File("o.gif"));
        EXPECT_EQ(std::string(g.begin(), g.begin() + 6), c.version) << c.what;
    }
}

// Writing over a file keeps its permission bits; writing through a link writes the file
// it points to and leaves the link, as saving does.
TEST(WriteGif, OverAFileOrThroughALink)
{
    TempDir dir;
    const std::string file = dir.File("pic.gif"), link = dir.File("link.gif");
    WriteBytes(file, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(symlink("pic.gif", link.c_str()), 0);
    for (const std::string& path : {file, link}) {
        SCOPED_TRACE(path);
        GifDocument doc;
        MakeDoc(doc, {{4, 4}}, false);
        RecordingHost host;
        const uint32_t size = WriteGif(doc, host, path);
        ASSERT_GT(size, 0u);
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(uint64_t(st.st_size), size);
    }
    EXPECT_EQ(dir.Entries(), 2u);
}

TEST(WriteGif, FailureLeavesNothingBehind)
{
    TempDir dir;
    const std::string existing = dir.File("keep.gif");
    WriteBytes(existing, {'o', 'l', 'd'});
    struct Case {
        std::string path;
        bool badFrame;
        const char* reason;
    };
    const Case cases[] = {
        {dir.File("no-such-folder/out.gif"), false, "No such file or directory"},
        {dir.File(""), false, nullptr},  // a folder
        {existing, true, "the pixels of frame 0 do not fit its size or palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GifDocument doc;
        MakeDoc(doc, {{4, 4}}, false);
        if (c.badFrame) doc.FFrames[0]->OutPixels[5] = 7;  // beyond a 2-colour palette
        RecordingHost host;
        EXPECT_EQ(WriteGif(doc, host, c.path), 0u);
        ASSERT_EQ(host.reports.size(), 1u);
        EXPECT_EQ(host.reports[0].rfind("Cannot write " + c.path + ": ", 0), 0u) << host.reports[0];
        if (c.reason) {
            EXPECT_NE(host.reports[0].find(c.reason), std::string::npos) << host.reports[0];
        }
        EXPECT_EQ(host.busyOpen, 0);
    }
    // Only the file that was there before, unchanged.
    EXPECT_EQ(dir.Entries(), 1u);
    EXPECT_EQ(ReadWholeFile(existing), (Bytes{'o', 'l', 'd'}));

    // A frame whose out size exceeds its pixel buffer is refused, not read past.
    GifDocument doc;
    MakeDoc(doc, {{4, 4}}, false);
    PutLE16(doc.FFrames[0]->OutDescriptor + DescHeight, 40);
    RecordingHost host;
    EXPECT_EQ(WriteGif(doc, host, dir.File("big.gif")), 0u);
    EXPECT_EQ(dir.Entries(), 1u);
}

TEST(WriteGif, SmallAnimationByteForByte)
{
    // Frame 0: 2 x 1, interlace flag on a low frame, transparent index 1, disposal 2, delay
    // 258; frame 1: 1 x 1, delay 5; frame 2: no rows, delay 7, dropped onto frame 1.
    TempDir dir;
    GifDocument doc;
    MakeDoc(doc, {{2, 1, 258, 0x09, true}, {1, 1, 5}, {1, 0, 7}}, true);
    doc.FFrames[0]->OutControl[CtlTransparent] = 1;
    RecordingHost host;
    const std::string path = dir.File("small.gif");
    ASSERT_GT(WriteGif(doc, host, path), 0u);
    const Bytes palette = {0, 11, 22, 33, 44, 55};
    Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 20, 0, 20, 0, 0, 0, 0};
    auto add = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
    add({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x03, 0x00, 0x00});
    add({0x21, 0xF9, 0x04, 0x09, 0x02, 0x01, 0x01, 0x00});  // packed, delay 258, transparent 1
    add({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x80});               // interlace flag gone
    add(palette);
    add({0x02, 0x02, 0x04, 0x0A, 0x00});  // code size 2; clear, 0, 0, end in 3-bit codes
    add({0x21, 0xF9, 0x04, 0x00, 0x0C, 0x00, 0x00, 0x00});  // delay 5 + 7
    add({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80});
    add(palette);
    add({0x02, 0x02, 0x44, 0x01, 0x00});  // clear, 0, end
    add({0x3B});
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_EQ(host.traces, (std::vector<std::string>{"КАДР#0 Удалил INTERLACE из-за HEIGHT<=4", "УБИРАЮ КАДР!!! #2"}));
}

TEST(WriteGif, OutOfMemoryIsReportedAsSuch)
{
    // Interlaced frames need a reordered copy first, and its allocation failing is reported;
    // a plain frame is coded where it lies and needs no buffer of its own, so the same
    // failure leaves it written as usual.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        TempDir dir;
        GifDocument doc;
        MakeDoc(doc, {{4, 8, 0, 0, interlaced}}, false);
        RecordingHost plainHost;
        const uint32_t plain = WriteGif(doc, plainHost, dir.File("p.gif"));
        ASSERT_GT(plain, 0u);
        RecordingHost host;
        gFailArrays = 1;
        const uint32_t written = WriteGif(doc, host, dir.File("o.gif"));
        gFailArrays = 0;
        if (interlaced) {
            EXPECT_EQ(written, 0u);
            EXPECT_EQ(host.reports, std::vector<std::string>{"Cannot write " + dir.File("o.gif") + ": " + std::strerror(ENOMEM)});
            EXPECT_EQ(dir.Entries(), 1u);
        } else {
            EXPECT_EQ(written, plain);
            EXPECT_TRUE(host.reports.empty());
            EXPECT_EQ(ReadWholeFile(dir.File("o.gif")), ReadWholeFile(dir.File("p.gif")));
        }
    }
}

TEST(WriteGif, FramesCodedAheadOnHelperThreadsAreTheBytesOfOneThread)
{
    // Enough large frames for the helpers (a batch keeps them off), among them interlaced
    // ones, a dropped one, small ones written as they come, and noise that fills the
    // dictionary; then a frame whose pixels do not fit its palette, reported alike.
    std::vector<OutFrame> frames;
    for (int i = 0; i < 24; ++i) {
        const bool small = i % 7 == 3;
        frames.push_back({small ? 40 : 250, i == 5 ? 0 : small ? 30 : 250, i, 0, i % 3 == 1, 1 + i % 8});
    }
    auto write = [&](bool batch, bool badFrame, RecordingHost& host, Bytes& out) {
        GifDocument doc;
        MakeDoc(doc, frames, true);
        uint32_t seed = 11;
        for (BMPItem* f : doc.FFrames) {
            const int bits = (f->OutDescriptor[DescPacked] & 7) + 1;
            for (size_t k = 0; k < f->PixelCount(); ++k) {
                seed = seed * 1103515245u + 12345u;
                f->OutPixels[k] = uint8_t((k / 9 + (seed >> 28)) % (1u << bits));
            }
        }
        if (badFrame) doc.FFrames[12]->OutPixels[100] = 200;  // beyond its 32 colours
        doc.FBatchRunning = batch;
        return WriteGif(doc, host, "ahead.gif", true, &out);
    };
    RecordingHost oneHost, manyHost;
    Bytes one, many;
    ASSERT_GT(write(true, false, oneHost, one), 0u);
    ASSERT_GT(write(false, false, manyHost, many), 0u);
    EXPECT_EQ(one, many);
    EXPECT_EQ(Blocks(many).size(), 1u + 23u + 22u + 1u);  // loop, 23 images, a control block for each but the first, end
    for (const bool batch : {true, false}) {
        RecordingHost host;
        Bytes out;
        EXPECT_EQ(write(batch, true, host, out), 0u);
        EXPECT_EQ(host.reports, std::vector<std::string>{
                                    "Cannot write ahead.gif: the pixels of frame 12 do not fit its size or palette"});
    }
}

TEST(WriteGif, CorpusRoundTrip)
{
    // Src copied to Out as a compression run starts; the result reads back to the same pixels.
    for (const char* name :
         {"real/harvesters.gif", "real/muybridge.gif", "real/hippopotamus.interlaced.gif", "real/animated-red-blue.gif"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        GifDocument doc;
        RecordingHost host;
        doc.FSourceName = CorpusPath(name);
        ASSERT_TRUE(ReadGif(doc, host));
        OutAsRead(doc);
        ASSERT_GT(WriteGif(doc, host, dir.File("rt.gif")), 0u);
        GifDocument back;
        back.FSourceName = dir.File("rt.gif");
        ASSERT_TRUE(ReadGif(back, host));
        ASSERT_EQ(back.FFrames.size(), doc.FFrames.size());
        EXPECT_EQ(back.FHasLoop, doc.FHasLoop && doc.FFrames.size() > 1);
        for (size_t i = 0; i < doc.FFrames.size(); ++i) EXPECT_EQ(FramePixels(*back.FFrames[i]), FramePixels(*doc.FFrames[i]));
    }
}

}  // namespace
