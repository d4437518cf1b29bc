// Collecting, applying and hand-correcting the global palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "optimiser/hashtable.h"
#include "optimiser/optimiser.h"
#include "test_doc.h"

namespace {

// A document whose Out side is as the run leaves it before the global palette: each frame
// a local palette of `colours` (already reduced) and pixels 0..n-1.
struct Frames {
    GifDocument doc;
    RecordingHost host;

    // Builds a frame one pixel high whose width is the number of pixels. Without `px`, each
    // palette entry is used once, in order. A transparent frame uses index 0 as its transparent
    // index, so callers put the transparent entry first in `colours`.
    void Add(const std::vector<uint32_t>& colours, bool transparent = false, std::vector<uint8_t> px = {})
    {
        if (px.empty())
            for (size_t k = 0; k < colours.size(); ++k) px.push_back(uint8_t(k));
        TestFrame tf;
        tf.w = int(px.size());
        tf.h = 1;
        tf.pixels = px;
        tf.colours = colours;
        tf.transparent = transparent ? 0 : -1;
        BMPItem& f = AddFrame(doc, tf);
        std::memcpy(f.OutDescriptor, f.SrcDescriptor, 10);
        std::memcpy(f.OutControl, f.SrcControl, 4);
        std::memcpy(f.OutPixels.get(), px.data(), px.size());
        // Cleared first, so the entries past `colours` are zero and not leftovers.
        std::memset(f.OutPalette, 0, 768);
        PutColours(f.OutPalette, colours);
    }
    // Call this once, after the last Add. Frames are passed in order with their index, and the Out
    // header is copied only after SetScreen has set the source one. The screen is 300 wide, more
    // than the widest frame here (200).
    void Collect()
    {
        SetScreen(doc, 300, 1);
        std::memcpy(doc.FOutHeader, doc.FSrcHeader, 13);
        for (size_t i = 0; i < doc.FFrames.size(); ++i) {
            BMPItem& f = *doc.FFrames[i];
            CollectGlobalPalette(doc, host, f.OutPixels.get(), f.OutWidth(), i, f.OutPalette);
        }
    }
    // Packs the first palette byte into the low bits: bytes 1, 2, 3 read as 0x030201.
    uint32_t Global(int k) const
    {
        return doc.FOutGlobalPalette[3 * k] | doc.FOutGlobalPalette[3 * k + 1] << 8 | doc.FOutGlobalPalette[3 * k + 2] << 16;
    }
};

// Consecutive colours, so the overlap of two ranges is easy to count: 200 from 0x100 and 200 from
// 0x100 + 50 share 150, which leaves 250 distinct.
std::vector<uint32_t> Range(uint32_t from, uint32_t n)
{
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < n; ++k) v.push_back(from + k);
    return v;
}

}  // namespace

TEST(GlobalPalette, CollectsEachColourOnceUpToItsLimit)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> frames;
        bool firstTransparent, laterTransparent;
        int used;  // -1: does not fit
    };
    // The limit is 256 entries including the transparent slot. The third row shares 100 colours,
    // so 200 + 157 - 100 = 257 is one too many; in the last two rows the slot adds one to 255 and
    // to 256.
    const Case cases[] = {
        {"200 + 200 colours, 150 shared", {Range(0x100, 200), Range(0x100 + 50, 200)}, false, false, 250},
        {"exactly 256 colours fit", {Range(0x100, 128), Range(0x100 + 128, 128)}, false, false, 256},
        {"257 do not", {Range(0x100, 200), Range(0x100 + 100, 157)}, false, false, -1},
        {"a transparent slot and 255 colours fit", {Range(0x100, 200), Range(0x100 + 200, 55)}, false, true, 256},
        {"a transparent slot and 256 colours do not", {Range(0x100, 200), Range(0x100 + 200, 56)}, false, true, -1},
    };
    for (const Case& c : cases) {
        Frames f;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            std::vector<uint32_t> colours = c.frames[i];
            const bool t = (i == 0 && c.firstTransparent) || (i > 0 && c.laterTransparent);
            // Its value, 0, lies outside the ranges used above, so it can't be confused with a
            // collected colour.
            if (t) colours.insert(colours.begin(), 0);  // entry 0: the transparent colour
            f.Add(colours, t);
        }
        f.Collect();
        EXPECT_EQ(f.doc.FGlobalUsed, c.used) << c.what;
        EXPECT_EQ(f.host.Traced("Глобальная палитра не получится!!! (1)"), c.used == -1) << c.what;
    }
}

TEST(GlobalPalette, TransparencySlotIsReservedAndNeverUsedForOpaqueColours)
{
    // Frame 0 opaque with black, frame 2 transparent: entry 0 is a reserved black.
    Frames f;
    f.Add({0x000000, 0x00FF00});
    f.Add({0x0000FF});
    // Local entry 0 is the transparent one, so 0x123456 must not appear in the global palette; the
    // black at local entry 1 is opaque and shares frame 0's black.
    f.Add({0x123456, 0x000000}, true, {0, 1, 0});
    f.Collect();
    ASSERT_TRUE(f.doc.GlobalTransparentSlot);
    EXPECT_EQ(f.doc.FGlobalUsed, 4);
    // The two blacks are different entries: index 0 is the reserved slot, index 1 the opaque
    // black.
    const std::vector<uint32_t> expected = {0x000000, 0x000000, 0x00FF00, 0x0000FF};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f.Global(k), expected[k]) << k;

    ApplyGlobalPalette(f.doc, f.host, false, nullptr);
    EXPECT_EQ(f.doc.FGlobalUsed, 3);  // now the highest index
    EXPECT_EQ(f.doc.FGlobalBits, 2u);
    // Global table present, and both the colour resolution and the size field hold bits minus one:
    // 2 bits give 1 in each, for a table of 4 entries.
    EXPECT_EQ(f.doc.FOutHeader[HdrPacked], 0x80 | 0x10 | 0x01);
    auto px = [&](int frame) {
        const BMPItem& b = *f.doc.FFrames[frame];
        return std::vector<uint8_t>(b.OutPixels.get(), b.OutPixels.get() + b.OutWidth());
    };
    // Black was local index 0 and moves to 1, since 0 would now show as transparent.
    EXPECT_EQ(px(0), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(px(1), (std::vector<uint8_t>{3}));
    EXPECT_EQ(px(2), (std::vector<uint8_t>{0, 1, 0}));  // transparent pixels stay 0, opaque black is 1
    for (const BMPItem* b : f.doc.FFrames) EXPECT_EQ(b->OutDescriptor[DescPacked] & 0x80, 0) << "no local table";
    EXPECT_TRUE(f.host.Traced("Новая глобальная палитра: цветов=3, bpp=2"));
}

TEST(GlobalPalette, FrameSizeFieldFollowsItsHighestIndex)
{
    Frames f;
    f.Add(Range(0x100, 200));
    f.Add({0x100, 0x101, 0x102, 0x103}, false, {3, 0, 2});
    // The single pixel is local index 0 and becomes global index 150, because frame 0 placed the
    // 200 colours in order. The size field follows the remapped index, not the local one.
    f.Add({0x100 + 150}, false, {0});
    f.Collect();
    ApplyGlobalPalette(f.doc, f.host, false, nullptr);
    EXPECT_EQ(f.doc.FGlobalBits, 8u);
    EXPECT_EQ(f.doc.FFrames[1]->OutDescriptor[DescPacked] & 7, 1);  // indices up to 3: 2 bits
    EXPECT_EQ(f.doc.FFrames[2]->OutDescriptor[DescPacked] & 7, 7);  // index 150: 8 bits
}

TEST(GlobalPalette, FindColorSearchesFromStartBelowCount)
{
    uint8_t pal[768] = {};
    PutColours(pal, {0x010203, 0x040506, 0x010203});
    struct Case { int start, count; uint32_t rgb; int expected; };
    // `count` is an end index, not a length from `start`: {1, 3} looks at entries 1 and 2 and so
    // finds the second 0x010203. A count of 0 finds nothing.
    const Case cases[] = {{0, 3, 0x010203, 0}, {1, 3, 0x010203, 2}, {0, 2, 0x040506, 1},
                          {0, 1, 0x040506, -1}, {0, 0, 0x010203, -1}, {0, 3, 0x000001, -1}};
    for (const Case& c : cases) EXPECT_EQ(FindColor(c.start, pal, c.count, c.rgb), c.expected);
}

namespace {

// Stands in for the user: it records what it was shown, then either cancels or keeps everything
// but the last colour.
class MergingEditor : public PaletteEditor {
public:
    bool accept = true;
    int seenCount = -1;
    bool seenLock = false;
    uint32_t seenUsage0 = 0;
    bool Execute(const uint8_t* palette, int count, const uint32_t usage[256], bool lockFirst,
                 std::vector<uint32_t>& kept) override
    {
        seenCount = count;
        seenLock = lockFirst;
        seenUsage0 = usage[0];
        // Comes after the recording, so the test can check what was shown in the cancelled case
        // too; `kept` is left untouched.
        if (!accept) return false;
        // Drop the last colour (merged into its neighbour).
        for (int k = 0; k + 1 < count; ++k) kept.push_back(palette[3 * k] | palette[3 * k + 1] << 8 | palette[3 * k + 2] << 16);
        return true;
    }
};

}  // namespace

TEST(GlobalPalette, ManualCorrectionMapsToNearestKeptColourOrCancels)
{
    const std::vector<uint32_t> ten = {0x000000, 0x202020, 0x404040, 0x606060, 0x808080,
                                       0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xF0F0F0, 0xFEFEFE};
    for (const bool accept : {true, false}) {
        Frames f;
        f.Add(ten);
        // Pixel 9 uses the colour the editor drops, pixel 0 one that stays where it is.
        f.Add(ten, false, {9, 0});
        f.Collect();
        MergingEditor editor;
        editor.accept = accept;
        EXPECT_EQ(ApplyGlobalPalette(f.doc, f.host, true, &editor), accept);
        EXPECT_EQ(editor.seenCount, 10);
        EXPECT_FALSE(editor.seenLock);
        EXPECT_EQ(editor.seenUsage0, 2u);  // index 0 in both frames
        EXPECT_EQ(f.doc.FPaletteEdited, accept);
        // After applying, this is the highest index: nine kept colours give 8, all ten give 9.
        EXPECT_EQ(f.doc.FGlobalUsed, accept ? 8 : 9);
        const BMPItem& b = *f.doc.FFrames[1];
        // 0xFEFEFE is gone: its nearest kept colour is 0xF0F0F0 (index 8).
        EXPECT_EQ(b.OutPixels[0], accept ? 8 : 9);
        EXPECT_EQ(b.OutPixels[1], 0);
        EXPECT_EQ(b.OutDescriptor[DescPacked] & 0x80, 0);
        // Cancelling gives what the automatic mapping gives.
        EXPECT_EQ(f.host.Traced("Новая глобальная палитра"), !accept);
    }
}

TEST(GlobalPalette, ColourCacheFindsInsertsAndGrows)
{
    struct Case { uint32_t initial; uint32_t buckets; };
    // The expected sizes are the next power of two above the initial value (8 gives 16, 100 gives
    // 128), but 0 and 7 give 256.
    for (const Case& c : {Case{128, 256}, Case{0, 256}, Case{7, 256}, Case{8, 16}, Case{100, 128}, Case{256, 512}})
        EXPECT_EQ(CrazyHashTable<unsigned char>(c.initial, true).BucketCount(), c.buckets) << c.initial;

    CrazyHashTable<unsigned char> table(128, true);
    // Ten bytes: the value, eight hex digits and the terminating zero. The key lies inside the
    // entry, and multiplying by 7919 keeps the keys distinct.
    auto entry = [](int k) {
        unsigned char* e = new unsigned char[10];
        e[0] = uint8_t(k);
        std::snprintf(reinterpret_cast<char*>(e + 1), 9, "%08X", unsigned(k * 7919));
        return e;
    };
    // Plain pointers for looking the keys up again; the table frees the entries in ClearAll, so
    // they must not be read after it.
    std::vector<unsigned char*> entries;
    for (int k = 0; k < 257; ++k) {
        unsigned char* e = entry(k);
        entries.push_back(e);
        ASSERT_EQ(table.InsertKey(reinterpret_cast<const char*>(e + 1), e), e);
        EXPECT_EQ(table.BucketCount(), k < 256 ? 256u : 512u) << k;  // the 257th key doubles them
    }
    for (int k = 0; k < 257; ++k) {
        const unsigned char* found = table.FindKey(reinterpret_cast<const char*>(entries[k] + 1));
        ASSERT_NE(found, nullptr);
        // The value byte wraps, so entry 256 holds 0; both sides are cut the same way.
        EXPECT_EQ(found[0], uint8_t(k));
    }
    unsigned char* again = entry(5);
    EXPECT_EQ(table.InsertKey(reinterpret_cast<const char*>(again + 1), again), nullptr);  // already there
    // A refused duplicate still belongs to the caller.
    delete[] again;
    EXPECT_EQ(table.FindKey("nothing"), nullptr);
    table.ClearAll();  // frees the entries
    EXPECT_EQ(table.Count(), 0u);
    // Clearing keeps the grown bucket array.
    EXPECT_EQ(table.BucketCount(), 512u);
    // This was the key of entry 0, so it was found before the clearing.
    EXPECT_EQ(table.FindKey("00000000"), nullptr);
}
