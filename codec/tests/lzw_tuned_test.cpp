// The tuned LZW encoder: whatever parse and clear points it chooses, our decoder and giflib
// must read its stream back to the very input, and it must never be longer than the usual
// greedy coder's stream (clear once full, or the full dictionary going on to the end).
#include <gtest/gtest.h>

#include <random>

#include "codec/filewalk.h"
#include "codec/gif_image_spans.h"
#include "codec/job_group.h"
#include "codec/lzw_tuned.h"
#include "codec/tests/lzw_support.h"

namespace {

// Flat runs with occasional changes, like a drawing.
Bytes Runs(size_t n, int values, unsigned seed, unsigned every = 37)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    uint8_t v = 0;
    for (auto& x : b) {
        if (rng() % every == 0) v = uint8_t(rng() % unsigned(values));
        x = v;
    }
    return b;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

size_t GreedySize(const Bytes& input, int codeSize, LzwClear clear)
{
    MemEncoder enc(input);
    return enc.Encode(codeSize, clear) ? enc.out.size() : 0;
}

// Every way the coder can be set up: all searches, what large frames get, the parse alone,
// the clear points alone.
std::vector<std::pair<const char*, TunedLzwOptions>> Settings()
{
    TunedLzwOptions parseOnly, clearsOnly;
    parseOnly.placeClears = false;
    clearsOnly.prefixes = 0;
    return {{"full", TunedLzwOptions()}, {"large", TunedLzwOptions::ForPixels(size_t(1) << 24)},
            {"parse only", parseOnly}, {"clears only", clearsOnly}};
}

struct TunedCase {
    const char* name;
    Bytes input;
    int codeSize;
};

void PrintTo(const TunedCase& c, std::ostream* os) { *os << c.name; }

class TunedStream : public ::testing::TestWithParam<TunedCase> {};

TEST_P(TunedStream, DecodesBackAndIsNeverLongerThanGreedy)
{
    const TunedCase& c = GetParam();
    const size_t whenFull = GreedySize(c.input, c.codeSize, kClearWhenFull);
    const size_t never = GreedySize(c.input, c.codeSize, kClearNever);
    for (const auto& [setting, options] : Settings()) {
        SCOPED_TRACE(setting);
        Bytes out = {0xAA};  // what is there already stays
        const size_t size = TunedLzw(c.input.data(), c.input.size(), c.codeSize, &out, options);
        ASSERT_GT(size, 0u);
        ASSERT_EQ(out.size(), size + 1);
        EXPECT_EQ(out[0], 0xAA);
        out.erase(out.begin());
        EXPECT_EQ(TunedLzw(c.input.data(), c.input.size(), c.codeSize, nullptr, options), size);
        EXPECT_LE(size, whenFull);
        if (options.placeClears) {
            EXPECT_LE(size, never);
        }

        // Our decoder, rows of an odd width so that strings cross rows; it stops at the
        // terminator, not one byte later.
        Bytes data = out;
        data.insert(data.end(), {0x21, 0xF9, 0x3B});
        MemDecoder dec(data);
        EXPECT_TRUE(dec.DecodeImage(7, c.codeSize));
        EXPECT_EQ(dec.Joined(), c.input);
        EXPECT_TRUE(dec.ReachedTerminator());
        EXPECT_EQ(dec.Consumed(), out.size());

        // giflib reads the same stream on its own.
        const int width = c.input.size() % 64 == 0 && !c.input.empty() ? 64 : int(c.input.size());
        if (width > 0 && c.input.size() / size_t(width) <= 65535 && c.codeSize <= 8) {
            std::vector<GiflibImage> images;
            ASSERT_TRUE(GiflibDecode(WrapInGif(width, int(c.input.size() / size_t(width)), c.codeSize, out), images));
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0].pixels, c.input);
        }
    }
}

// A run of one value: each string is the one just defined plus one byte (code used the
// moment it is defined).
Bytes Flat(size_t n, uint8_t v) { return Bytes(n, v); }
// "abab...": strings of the form KwKwK again and again.
Bytes Alternating(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i & 1);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TunedStream,
    ::testing::Values(
        TunedCase{"OnePixel", {3}, 2}, TunedCase{"TwoPixels", {1, 1}, 2}, TunedCase{"Flat", Flat(64 * 100, 1), 2},
        TunedCase{"Alternating", Alternating(64 * 50), 2},
        // Code widths grow at 2^k: lengths that end just before, at and after a few of them.
        TunedCase{"WidthBoundary2", Noise(13, 4, 1), 2}, TunedCase{"WidthBoundary3", Noise(29, 4, 2), 2},
        TunedCase{"WidthBoundary4", Noise(61, 8, 3), 3}, TunedCase{"WidthBoundary8", Noise(251, 16, 4), 4},
        TunedCase{"CodeSize5", Runs(64 * 40, 32, 5), 5}, TunedCase{"CodeSize6", Noise(64 * 40, 64, 6), 6},
        TunedCase{"CodeSize7", Runs(64 * 90, 128, 7, 5), 7}, TunedCase{"CodeSize8Small", Noise(64 * 3, 256, 8), 8},
        TunedCase{"WideCodes", Noise(64 * 200, 200, 9), 11},
        // The dictionary fills (4096 codes) many times over: where to clear matters.
        TunedCase{"FullNoise", Noise(64 * 1500, 256, 10), 8}, TunedCase{"FullRuns", Runs(64 * 2000, 256, 11), 8},
        TunedCase{"FullTwoColours", Noise(64 * 1200, 2, 12), 2},
        // A dictionary that serves the whole input: clearing would only lose.
        TunedCase{"RepeatedPicture", Concat(Concat(Noise(64 * 150, 6, 13), Noise(64 * 150, 6, 13)), Noise(64 * 150, 6, 13)), 3},
        // What the input looks like changes half way: a fresh dictionary pays.
        TunedCase{"ChangingContent", Concat(Noise(64 * 400, 256, 14), Runs(64 * 800, 4, 15)), 8},
        TunedCase{"LongFlatThenNoise", Concat(Flat(64 * 1000, 0), Noise(64 * 300, 16, 16)), 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Pixels that may take either of two values: a picture and the same picture with some
// pixels replaced by a "don't care" value.
struct ChoiceCase {
    const char* name;
    Bytes first;
    Bytes second;
    int codeSize;
};

ChoiceCase Mix(const char* name, Bytes first, int codeSize, uint8_t other, unsigned freeEvery, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes second = first;
    for (auto& v : second)
        if (rng() % freeEvery == 0) v = other;
    return {name, std::move(first), std::move(second), codeSize};
}

TEST(TunedLzw, EitherValueDecodesToTheValuesChosen)
{
    const ChoiceCase cases[] = {
        Mix("no pixel free", Runs(64 * 50, 8, 30), 3, 0, 1u << 30, 31),
        Mix("every pixel free", Runs(64 * 50, 8, 32), 3, 7, 1, 33),
        Mix("some free in runs", Runs(64 * 200, 16, 34), 4, 15, 3, 35),
        Mix("some free in noise", Noise(64 * 100, 4, 36), 2, 3, 2, 37),
        Mix("full dictionary", Noise(64 * 1200, 200, 38), 8, 255, 4, 39),
        Mix("one pixel", {2}, 2, 1, 1, 40),
    };
    for (const ChoiceCase& c : cases) {
        for (const auto& [setting, base] : Settings()) {
            for (const bool preferAlt : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + setting + (preferAlt ? ", prefer second" : ""));
                TunedLzwOptions options = base;
                options.preferAlt = preferAlt;
                Bytes out, chosen;
                const size_t size =
                    TunedLzw(c.first.data(), c.first.size(), c.codeSize, &out, options, c.second.data(), &chosen);
                ASSERT_EQ(size, out.size());
                ASSERT_EQ(chosen.size(), c.first.size());
                for (size_t i = 0; i < chosen.size(); ++i)
                    ASSERT_TRUE(chosen[i] == c.first[i] || chosen[i] == c.second[i]) << "pixel " << i;
                MemDecoder dec(out);
                EXPECT_TRUE(dec.DecodeImage(7, c.codeSize));
                EXPECT_EQ(dec.Joined(), chosen);
                const int width = c.first.size() % 64 == 0 ? 64 : int(c.first.size());
                std::vector<GiflibImage> images;
                ASSERT_TRUE(GiflibDecode(WrapInGif(width, int(c.first.size() / size_t(width)), c.codeSize, out), images));
                ASSERT_EQ(images.size(), 1u);
                EXPECT_EQ(images[0].pixels, chosen);
            }
        }
    }
    // Where both values may be taken, the choice codes no longer than either value alone.
    const ChoiceCase& c = cases[2];
    const size_t both = TunedLzw(c.first.data(), c.first.size(), c.codeSize, nullptr, {}, c.second.data(), nullptr);
    EXPECT_LE(both, TunedLzw(c.first.data(), c.first.size(), c.codeSize, nullptr));
    EXPECT_LE(both, TunedLzw(c.second.data(), c.second.size(), c.codeSize, nullptr));
}

TEST(TunedLzw, EmptyInputIsAValidEmptyImage)
{
    for (const auto& [setting, options] : Settings()) {
        Bytes out;
        const size_t size = TunedLzw(nullptr, 0, 2, &out, options);
        EXPECT_EQ(size, out.size()) << setting;
        MemDecoder dec(out);
        EXPECT_TRUE(dec.DecodeImage(5, 2)) << setting;
        EXPECT_TRUE(dec.Joined().empty()) << setting;
        EXPECT_TRUE(dec.ReachedTerminator()) << setting;
    }
}

TEST(TunedLzw, RefusesWhatTheCodeSizeCannotCarry)
{
    const Bytes tooBig = {0, 1, 4, 1};
    struct Case { const uint8_t* px; size_t n; int codeSize; };
    const Case cases[] = {{tooBig.data(), tooBig.size(), 2}, {tooBig.data(), tooBig.size(), 1},
                          {tooBig.data(), tooBig.size(), 12}};
    for (const Case& c : cases) {
        Bytes out = {7};
        EXPECT_EQ(TunedLzw(c.px, c.n, c.codeSize, &out), 0u) << c.codeSize;
        EXPECT_EQ(out, Bytes{7}) << c.codeSize;
    }
    // The second value is checked as well as the first.
    const Bytes fits = {0, 1, 2, 1};
    Bytes out, chosen;
    EXPECT_EQ(TunedLzw(fits.data(), fits.size(), 2, &out, {}, tooBig.data(), &chosen), 0u);
    EXPECT_TRUE(out.empty());
}

// Rows of a drawn pattern with long strings that repeat with shifts.
Bytes Pattern(size_t w, size_t h)
{
    Bytes b(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) b[y * w + x] = (x * x + y) % 7 == 0 ? 2 : (x + y / 3) % 5 == 0;
    return b;
}

TEST(TunedLzw, ShorterThanGreedyOnContentThatRewardsIt)
{
    // Where the parse or the clear points have room to gain, they must gain something.
    struct Case { const char* name; Bytes input; int codeSize; };
    const Case cases[] = {
        {"pattern", Pattern(64, 300), 2},
        {"changing content", Concat(Noise(64 * 400, 256, 14), Runs(64 * 800, 4, 15)), 8},
    };
    for (const Case& c : cases) {
        const size_t greedy = std::min(GreedySize(c.input, c.codeSize, kClearWhenFull),
                                       GreedySize(c.input, c.codeSize, kClearNever));
        EXPECT_LT(TunedLzw(c.input.data(), c.input.size(), c.codeSize, nullptr), greedy) << c.name;
    }
}

TEST(TunedLzw, AFullDictionaryGoingOnCutsItsStringsForFewerCodes)
{
    // A large photograph's frame is parsed greedily while its dictionary grows. Once every
    // code is taken the dictionary stays as it is, and a string that stops short where the
    // next one then reaches farther can only save codes: the stream must come out shorter
    // than with the greedy parse there too, and read back to the input.
    struct Case { const char* name; Bytes input; int codeSize; };
    const Case cases[] = {
        {"a picture shown three times", Concat(Concat(Noise(64 * 150, 6, 13), Noise(64 * 150, 6, 13)), Noise(64 * 150, 6, 13)), 3},
        {"noise of few values", Noise(64 * 1500, 6, 17), 3},
        {"pattern", Pattern(640, 300), 2},
    };
    // What a frame of half a megapixel gets.
    const TunedLzwOptions photo = TunedLzwOptions::ForPixels(size_t(1) << 19, uint64_t(1) << 19);
    ASSERT_EQ(photo.prefixes, 0) << "not the greedy parse";
    for (const Case& c : cases) {
        TunedLzwOptions greedyWhenFull = photo;
        greedyWhenFull.fullPrefixes = 0;
        Bytes out;
        const size_t size = TunedLzw(c.input.data(), c.input.size(), c.codeSize, &out, photo);
        EXPECT_LT(size, TunedLzw(c.input.data(), c.input.size(), c.codeSize, nullptr, greedyWhenFull)) << c.name;
        MemDecoder dec(out);
        EXPECT_TRUE(dec.DecodeImage(64, c.codeSize) && dec.Joined() == c.input) << c.name;
    }
}

// Every image of a GIF in memory as its indices and code size (images that do not decode
// to their full size are passed over).
void ForEachImage(const Bytes& f, const std::function<void(const Bytes&, int)>& fn)
{
    std::vector<GifImageSpan> images;
    ListGifImages(f.data(), f.size(), images);
    for (const GifImageSpan& im : images) {
        const int codeSize = f[im.codeSizeAt];
        const size_t w = im.width, h = im.height;
        MemDecoder dec(Bytes(f.begin() + long(im.codeSizeAt + 1), f.begin() + long(im.dataEnd)));
        if (w && h && codeSize >= 2 && codeSize <= 8 && dec.DecodeImage(int(w), codeSize)) {
            Bytes px = dec.Joined();
            px.resize(std::min(px.size(), w * h));
            if (px.size() == w * h) fn(px, codeSize);
        }
    }
}

TEST(TunedLzw, EveryCorpusFrameDecodesBackNoLongerThanGreedy)
{
    size_t frames = 0, tuned = 0, greedy = 0;
    for (const char* set : {"real", "animations"}) {
        WalkGifFiles(CorpusPath(set), true, [&](const std::string& path) {
            // Each frame at the effort a caller gives it in a file of that many pixels.
            std::vector<std::pair<Bytes, int>> images;
            uint64_t pixels = 0;
            ForEachImage(ReadWholeFile(path), [&](const Bytes& px, int codeSize) {
                images.emplace_back(px, codeSize);
                pixels += px.size();
            });
            for (const auto& [px, codeSize] : images) {
                Bytes out;
                const size_t size =
                    TunedLzw(px.data(), px.size(), codeSize, &out, TunedLzwOptions::ForPixels(px.size(), pixels));
                const size_t plain = GreedySize(px, codeSize, kClearWhenFull);
                ++frames;
                tuned += size;
                greedy += plain;
                EXPECT_LE(size, plain) << path << " frame " << frames;
                MemDecoder dec(out);
                const bool decoded = dec.DecodeImage(int(std::min<size_t>(px.size(), 65535)), codeSize);
                EXPECT_TRUE(decoded && dec.Joined() == px) << path << " frame " << frames;
            }
        });
    }
    EXPECT_GT(frames, 100u);
    EXPECT_LT(tuned, greedy);
}


// The coder's choices are pinned: the same input and options give the same bytes, whatever
// is done to make it faster. Every corpus frame is coded with a few option sets, with one
// value per pixel and with two (every third pixel may also take its left neighbour's value),
// and a digest of all streams and chosen values is compared with the one the coder gave
// when its choices were last meant to change. The first few frames of each file that are
// large enough for helper threads are coded with them too, to the very same bytes.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

TEST(TunedLzw, CorpusStreamsAreThoseTheCoderHasAlwaysChosen)
{
    struct Setting {
        const char* name;
        size_t largest;  // frames of up to this many pixels only (the slowest searches)
        TunedLzwOptions options;
        bool perFile = false;  // what TunedLzwOptions::ForPixels gives the frame in its file
    };
    std::vector<Setting> settings;
    settings.push_back({"file's effort", SIZE_MAX, {}, true});
    TunedLzwOptions deep;
    deep.prefixes = 3;
    deep.lookahead = 3;
    deep.tryLookaheads = true;
    deep.prefixesWhenFull = 6;
    settings.push_back({"deep", size_t(1) << 16, deep});
    TunedLzwOptions parse;
    parse.placeClears = false;
    parse.greedyFallback = false;
    parse.preferAlt = true;
    settings.push_back({"parse, prefer the other value", size_t(1) << 16, parse});
    TunedLzwOptions coarse;
    coarse.prefixes = 1;
    coarse.clearGrid = 2;
    coarse.clearSpan = 3;
    settings.push_back({"coarse", size_t(1) << 18, coarse});

    struct Set {
        const char* name;
        uint64_t digest;
    };
    JobGroup helpers(4);
    size_t threaded = 0;
    for (const Set set : {Set{"real", 0x5d78b8371e8d91dcull}, Set{"animations", 0xd9e5852bf9bd1435ull}}) {
        uint64_t digest = 0xCBF29CE484222325ull;
        size_t frames = 0;
        WalkGifFiles(CorpusPath(set.name), true, [&](const std::string& path) {
            std::vector<std::pair<Bytes, int>> images;
            uint64_t pixels = 0;
            ForEachImage(ReadWholeFile(path), [&](const Bytes& px, int codeSize) {
                images.emplace_back(px, codeSize);
                pixels += px.size();
            });
            int threadedHere = 0;
            for (const auto& [px, codeSize] : images) {
                const bool withThreads = TunedLzwOptions::PaysThreads(px.size()) && threadedHere < 2;
                threadedHere += withThreads;
                Bytes alt = px;
                for (size_t i = 1; i < alt.size(); i += 3) alt[i] = px[i - 1];
                for (const Setting& s : settings) {
                    if (px.size() > s.largest) continue;
                    const TunedLzwOptions options = s.perFile ? TunedLzwOptions::ForPixels(px.size(), pixels) : s.options;
                    for (const bool either : {false, true}) {
                        if (either && px.size() > (size_t(1) << 16)) continue;  // two values cost the most
                        Bytes out, chosen;
                        const size_t size = TunedLzw(px.data(), px.size(), codeSize, &out, options,
                                                     either ? alt.data() : nullptr, &chosen);
                        ASSERT_EQ(size, out.size()) << path << " " << s.name;
                        digest = Fnv(digest, out.data(), out.size());
                        digest = Fnv(digest, chosen.data(), chosen.size());
                        if (withThreads) {
                            TunedLzwOptions shared = options;
                            shared.jobs = &helpers;
                            Bytes sharedOut, sharedChosen;
                            TunedLzw(px.data(), px.size(), codeSize, &sharedOut, shared, either ? alt.data() : nullptr,
                                     &sharedChosen);
                            EXPECT_TRUE(sharedOut == out && sharedChosen == chosen)
                                << path << " " << s.name << ": not the same with helper threads";
                            ++threaded;
                        }
                    }
                }
                ++frames;
            }
        });
        EXPECT_GT(frames, 10u) << set.name;
        if (set.name == std::string("real")) {
            EXPECT_GT(threaded, 10u);
        }
        EXPECT_EQ(digest, set.digest) << set.name << ": digest 0x" << std::hex << digest << " over " << std::dec
                                      << frames << " frames";
    }
}

}  // namespace
