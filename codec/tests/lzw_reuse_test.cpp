// The greedy coder reading its input in place and giving kept codings again: every stream
// must be the one the coder gives the same input through ReadBytes, with nothing kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <thread>

#include "codec/lzw.h"
#include "codec/lzw_memory.h"
#include "codec/lzw_reuse.h"
#include "codec/tests/lzw_support.h"

namespace {

// Flat stretches and noise, so that strings of every length turn up.
Bytes Photo(size_t n, int values, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    uint8_t v = 0;
    for (size_t k = 0; k < n; ++k) {
        if (rng() % 5 == 0) v = uint8_t(rng() % unsigned(values));
        b[k] = (k / 4096) % 3 == 0 ? uint8_t(rng() % unsigned(values)) : v;
    }
    return b;
}

// The values renumbered by a shuffle of 0 .. values-1, kept inside `values`.
Bytes Renumbered(const Bytes& in, int values, unsigned seed)
{
    std::vector<int> to(static_cast<size_t>(values));
    std::iota(to.begin(), to.end(), 0);
    std::shuffle(to.begin(), to.end(), std::mt19937(seed));
    Bytes out(in.size());
    for (size_t k = 0; k < in.size(); ++k) out[k] = uint8_t(to[in[k]]);
    return out;
}

struct Coded {
    bool ok = false;
    Bytes bytes;
};

// Through ReadBytes: nothing kept, nothing looked up.
Coded Fresh(const Bytes& in, int codeSize, LzwClear clear)
{
    MemEncoder enc(in);
    Coded c;
    c.ok = enc.Encode(codeSize, clear);
    c.bytes = enc.out;
    return c;
}

// In place, as the writer and the versions code.
Coded InPlace(const Bytes& in, int codeSize, LzwClear clear)
{
    Coded c;
    MemoryLzw coder(in.data(), in.size(), &c.bytes);
    c.ok = coder.Encode(codeSize, clear);
    return c;
}

class ReuseOn : public ::testing::Test {
protected:
    void SetUp() override
    {
        LzwReuse::Enable(true);
        LzwReuse::Clear();
        run_ = std::make_unique<LzwReuse::Scope>();  // codings are kept only within a run
    }
    void TearDown() override
    {
        run_.reset();
        LzwReuse::Clear();
    }
    std::unique_ptr<LzwReuse::Scope> run_;
};

TEST_F(ReuseOn, InPlaceGivesTheStreamOfReadBytes)
{
    struct Case {
        const char* name;
        Bytes in;
        int codeSize;
        LzwClear clear;
    };
    Bytes late = Noise(3 * 16384 + 100, 16, 9);
    late[2 * 16384 + 5] = 40;  // outside 4 bits, in the third chunk
    const Case cases[] = {
        {"small", Noise(5000, 256, 1), 8, kClearWhenFull},
        {"several chunks", Photo(5 * 16384 + 77, 256, 2), 8, kClearWhenFull},
        {"never clears", Photo(4 * 16384, 200, 3), 8, kClearNever},
        {"clears when worse", Photo(4 * 16384, 256, 4), 8, kClearWhenWorse},
        {"seven bits", Photo(3 * 16384 + 1, 128, 5), 7, kClearWhenFull},
        {"rows per string", Photo(3 * 16384, 64, 6), 6, kClearWhenFull},
        {"value too large late", late, 4, kClearWhenFull},
        {"empty", Bytes(), 8, kClearWhenFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Coded want = Fresh(c.in, c.codeSize, c.clear);
        for (int time = 0; time < 2; ++time) {  // coded, then given again
            const Coded got = InPlace(c.in, c.codeSize, c.clear);
            EXPECT_EQ(got.ok, want.ok);
            EXPECT_EQ(got.bytes, want.bytes);
        }
    }
}

TEST_F(ReuseOn, KeptCodingServesOnlyWhatItsCodesFit)
{
    struct Case {
        const char* name;
        Bytes first;
        int firstSize;
        LzwClear firstClear;
        Bytes second;
        int secondSize;
        LzwClear secondClear;
    };
    const Bytes photo = Photo(4 * 16384 + 3, 256, 11);
    Bytes oneOff = photo;
    oneOff.back() ^= 1;
    Bytes shorter(photo.begin(), photo.end() - 1);
    const Bytes small = Photo(3 * 16384, 16, 12);
    // The same pattern with a value past 4 bits: refused, as it would be coded afresh.
    Bytes wide = small;
    for (auto& v : wide) v = v == 3 ? 200 : v;
    Bytes badFirst = small;
    badFirst[100] = 99;
    const Case cases[] = {
        {"the same input", photo, 8, kClearWhenFull, photo, 8, kClearWhenFull},
        {"renumbered", photo, 8, kClearWhenFull, Renumbered(photo, 256, 1), 8, kClearWhenFull},
        {"renumbered, seven bits", Photo(2 * 16384, 128, 13), 7, kClearWhenFull,
         Renumbered(Photo(2 * 16384, 128, 13), 128, 2), 7, kClearWhenFull},
        {"renumbered, kept never clearing", photo, 8, kClearNever, Renumbered(photo, 256, 3), 8, kClearNever},
        {"last byte differs", photo, 8, kClearWhenFull, oneOff, 8, kClearWhenFull},
        {"one byte shorter", photo, 8, kClearWhenFull, shorter, 8, kClearWhenFull},
        {"another clear policy", photo, 8, kClearWhenFull, photo, 8, kClearWhenWorse},
        {"another code size", small, 4, kClearWhenFull, small, 8, kClearWhenFull},
        {"renumbered past the code size", small, 4, kClearWhenFull, wide, 4, kClearWhenFull},
        {"after a refused input", badFirst, 4, kClearWhenFull, small, 4, kClearWhenFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LzwReuse::Clear();
        const Coded first = InPlace(c.first, c.firstSize, c.firstClear);
        EXPECT_EQ(first.bytes, Fresh(c.first, c.firstSize, c.firstClear).bytes);
        const Coded want = Fresh(c.second, c.secondSize, c.secondClear);
        const Coded got = InPlace(c.second, c.secondSize, c.secondClear);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.bytes, want.bytes);
    }
}

TEST_F(ReuseOn, ThreadsCodingOneInputAtOnceAllGetItsStream)
{
    // Half of them the picture as it is, half renumbered: one codes, the others wait for it
    // or find it kept.
    const Bytes photo = Photo(8 * 16384, 256, 21);
    std::vector<Bytes> inputs;
    std::vector<Coded> want;
    for (unsigned t = 0; t < 6; ++t) {
        inputs.push_back(t % 2 ? Renumbered(photo, 256, t) : photo);
        want.push_back(Fresh(inputs.back(), 8, kClearWhenFull));
    }
    for (int round = 0; round < 3; ++round) {
        LzwReuse::Clear();
        std::vector<Coded> got(inputs.size());
        std::vector<std::thread> threads;
        for (size_t t = 0; t < inputs.size(); ++t)
            threads.emplace_back([&, t, run = LzwReuse::CurrentScope()] {
                const LzwReuse::OnThread scope(run);
                got[t] = InPlace(inputs[t], 8, kClearWhenFull);
            });
        for (auto& th : threads) th.join();
        for (size_t t = 0; t < inputs.size(); ++t) {
            EXPECT_TRUE(got[t].ok) << t;
            EXPECT_EQ(got[t].bytes, want[t].bytes) << t;
        }
    }
}

// Codings are shared within one file's run and its helper threads, never between the runs
// of two files (a batch's copies of one picture each code their own), and a run's codings
// are forgotten when it ends.
TEST_F(ReuseOn, CodingsAreSharedWithinOneRunOnly)
{
    const Bytes photo = Photo(2 * 16384, 256, 31);
    const uint16_t codes[] = {256, 1, 2, 257};
    auto keep = [&] {
        LzwReuse r(photo.data(), photo.size(), 8, kClearWhenFull);
        ASSERT_TRUE(r.Claimed());
        r.Keep(codes, 4);
    };
    auto found = [&] {
        LzwReuse r(photo.data(), photo.size(), 8, kClearWhenFull);
        const bool kept = r.Found() != nullptr;
        r.Drop();
        return kept;
    };
    run_.reset();
    LzwReuse::Run first;
    {
        const LzwReuse::Scope run;
        first = LzwReuse::CurrentScope();
        keep();
        EXPECT_TRUE(found());
        bool helperFound = false, otherRunFound = true, outsideFound = true;
        std::thread helper([&] {
            const LzwReuse::OnThread scope(first);
            helperFound = found();
        });
        helper.join();
        std::thread otherFile([&] {
            const LzwReuse::Scope other;
            otherRunFound = found();
        });
        otherFile.join();
        std::thread outside([&] { outsideFound = found(); });
        outside.join();
        EXPECT_TRUE(helperFound);
        EXPECT_FALSE(otherRunFound);
        EXPECT_FALSE(outsideFound);
    }
    EXPECT_EQ(LzwReuse::CurrentScope(), nullptr);
    const LzwReuse::OnThread late(first);
    EXPECT_FALSE(found());  // forgotten at the run's end
}

// All runs together keep at most so much, but a run that needs room forgets only its own
// oldest codings: a batch's big file does not push out those of the files beside it.
TEST_F(ReuseOn, ARunMakesRoomFromItsOwnCodingsOnly)
{
    const uint16_t codes[] = {256, 1, 2, 257};
    auto keep = [&](const Bytes& in) {
        LzwReuse r(in.data(), in.size(), 8, kClearWhenFull);
        if (r.Claimed()) r.Keep(codes, 4);
    };
    auto found = [&](const Bytes& in) {
        LzwReuse r(in.data(), in.size(), 8, kClearWhenFull);
        const bool kept = r.Found() != nullptr;
        r.Drop();
        return kept;
    };
    const Bytes mine = Photo(16384, 256, 41);
    keep(mine);
    // Inputs of the largest size kept, each of a length of its own so that none is another:
    // more in all than the runs may keep together.
    std::vector<Bytes> others;
    for (size_t k = 0; k < 6; ++k) others.emplace_back(LzwReuse::kKeepBytes / 4 - k, uint8_t(k));
    bool firstKept = true, lastKept = false;
    std::thread otherFile([&] {
        const LzwReuse::Scope run;
        for (const Bytes& b : others) keep(b);
        firstKept = found(others.front());
        lastKept = found(others.back());
    });
    otherFile.join();
    EXPECT_TRUE(found(mine));
    EXPECT_FALSE(firstKept);
    EXPECT_TRUE(lastKept);
}

}  // namespace
