// The exact version coded on helper threads gives the very bytes of one thread, whatever
// the number of threads: frames coded ahead, disposals coded side by side, interlaced
// frames, frames coded in fewer ways, frames' last codings taken by a thread that waits
// for the build. (The corpus's long animation of large pictures is compared by the exact
// bench.)
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "optimiser/compose.h"
#include "optimiser/exact_version.h"
#include "optimiser/spare_hands.h"
#include "test_doc.h"

namespace {

std::vector<uint32_t> Palette(int n)
{
    std::vector<uint32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint32_t((k * 53) & 0xFF) | uint32_t((k * 97) & 0xFF) << 8 | uint32_t(k * 7 & 0xFF) << 16);
    return v;
}

// An animation large enough for helper threads: a noisy background, and on it a block that
// moves and changes colour, drawn by frames of the whole screen, of the block alone with
// each disposal, and (every fifth) with transparent pixels over what must become clear.
void MovingBlock(GifDocument& doc, int frames)
{
    const int w = 256, h = 128;
    SetScreen(doc, w, h, Palette(32));
    doc.FHasLoop = true;
    uint32_t seed = 7;
    for (int i = 0; i < frames; ++i) {
        TestFrame f;
        const bool whole = i % 3 == 0;
        f.x = whole ? 0 : (i * 11) % (w - 48);
        f.y = whole ? 0 : (i * 5) % (h - 32);
        f.w = whole ? w : 48;
        f.h = whole ? h : 32;
        f.pixels.resize(size_t(f.w) * f.h);
        for (size_t k = 0; k < f.pixels.size(); ++k) {
            seed = seed * 1103515245u + 12345u;
            const int x = int(k % size_t(f.w)), y = int(k / size_t(f.w));
            const bool block = x >= 8 && x < 40 && y >= 4 && y < 28;
            f.pixels[k] = uint8_t(block ? 16 + (i + x / 8) % 16 : (seed >> 16) % 16);
        }
        f.disposal = i % 4 == 3 ? 2 : i % 5 == 4 ? 3 : 1;
        if (i % 5 == 1) f.transparent = 0;
        f.delay = 4 + i % 3;
        AddFrame(doc, f);
    }
}

}  // namespace

TEST(ExactThreads, TheSameBytesWhateverTheNumberOfThreads)
{
    GifDocument block;
    MovingBlock(block, 100);

    struct Case {
        const char* what;
        const GifDocument& doc;
        uint32_t techniques;
        bool interlace;
        std::vector<int> threads;
        bool fewerWays = false;  // past the limit of changed pixels for all ways
    };
    const Case cases[] = {
        {"disposals chosen: frames with one way coded ahead, the others side by side", block, kExactAll, false, {3}},
        {"no disposal choice: every frame coded ahead", block, kExactAll & ~kExactDisposal, false, {2}},
        {"interlaced frames", block, kExactAll, true, {5}},
        {"fewer ways: large frames take the source's own", block, kExactAll, false, {4}, true},
    };
    for (const Case& c : cases) {
        ExactOptions one;
        one.techniques = c.techniques;
        one.interlace = c.interlace;
        if (c.fewerWays) one.maxFullAnimationPixels = 0;
        std::vector<uint8_t> reference;
        std::vector<bool> referenceStarts;
        ASSERT_TRUE(BuildExactVersion(c.doc, one, reference, &referenceStarts)) << c.what;
        // The reference itself shows what the source shows.
        GifDocument back;
        ASSERT_TRUE(ReadForCompose(reference, back)) << c.what;
        EXPECT_TRUE(SameLook(c.doc, back)) << c.what;
        for (int threads : c.threads) {
            ExactOptions many = one;
            many.threads = threads;
            std::vector<uint8_t> gif;
            std::vector<bool> starts;
            ASSERT_TRUE(BuildExactVersion(c.doc, many, gif, &starts)) << c.what << ", " << threads << " threads";
            EXPECT_TRUE(gif == reference) << c.what << ", " << threads << " threads: " << gif.size() << " bytes, not "
                                          << reference.size();
            EXPECT_EQ(starts, referenceStarts) << c.what << ", " << threads << " threads";
        }
    }
}

// The last coding of each frame handed to a thread that waits for the build: the very
// bytes of the build alone, whether that thread takes many of them, none, or the build
// hands out nothing (helper threads of its own).
TEST(ExactThreads, AWaitingThreadThatCodesFramesChangesNoByte)
{
    GifDocument block, large;
    MovingBlock(block, 14);
    MovingBlock(large, 100);  // enough pixels for helper threads of the build's own
    struct Case {
        const char* what;
        const GifDocument& doc;
        uint32_t techniques;
        int threads;
        bool helper;
        int rounds;
    };
    const Case cases[] = {
        {"a helper takes what it can", block, kExactDefault, 1, true, 3},
        {"tables of their own tried too (more passes)", block, kExactAll, 1, true, 3},
        {"no helper: the build codes them itself", block, kExactDefault, 1, false, 1},
        {"helper threads of the build's own", large, kExactDefault, 3, true, 1},
    };
    for (const Case& c : cases) {
        const GifDocument& doc = c.doc;
        ExactOptions alone;
        alone.techniques = c.techniques;
        alone.threads = c.threads;
        std::vector<uint8_t> reference;
        ASSERT_TRUE(BuildExactVersion(doc, alone, reference)) << c.what;
        for (int round = 0; round < c.rounds; ++round) {
            SpareHands hands;
            ExactOptions shared = alone;
            shared.hands = &hands;
            std::vector<uint8_t> gif;
            bool built = false;
            std::thread builder([&] {
                built = BuildExactVersion(doc, shared, gif);
                hands.Close();
            });
            if (c.helper) hands.Help();
            builder.join();
            ASSERT_TRUE(built) << c.what;
            EXPECT_TRUE(gif == reference) << c.what << ": " << gif.size() << " bytes, not " << reference.size();
        }
    }
}

TEST(SpareHands, EveryJobRunsOnceAndAFailureReachesTheOwner)
{
    for (const bool helper : {false, true}) {
        SpareHands hands;
        std::vector<int> runs(200, 0);
        std::thread other;
        if (helper) other = std::thread([&] { hands.Help(); });
        for (size_t k = 0; k < runs.size(); ++k) hands.Add([&runs, k] { ++runs[k]; });
        hands.Settle();
        EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), long(runs.size())) << (helper ? "with" : "without") << " a helper";
        // A job that runs out of memory, on whichever thread, is reported by the next Settle,
        // after the others have run.
        int after = 0;
        hands.Add([] { throw std::bad_alloc(); });
        hands.Add([&after] { ++after; });
        EXPECT_THROW(hands.Settle(), std::bad_alloc);
        EXPECT_EQ(after, 1);
        EXPECT_NO_THROW(hands.Settle());
        hands.Close();
        if (other.joinable()) other.join();
        hands.Help();  // closed and empty: returns at once
    }
}
