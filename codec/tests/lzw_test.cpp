// The LZW coder: exact output on known streams, damaged streams, and the code stream the
// encoder produces, checked against a plain child/sibling encoder written here.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

#include "codec/lzw.h"
#include "codec/tests/lzw_support.h"

namespace {

// The straightforward encoder the fast one must match bit for bit: a child/sibling tree with a
// free list, input taken in chunks of up to 16384 bytes (fewer when the source gives fewer).
Bytes ReferenceEncode(const Bytes& input, int minCodeSize, size_t chunkCap = 16384)
{
    struct Node {
        uint16_t child, sibling;
        uint8_t byte;
    };
    std::vector<Node> dict(4096);
    const int clear = 1 << minCodeSize, end = clear + 1, firstFree = clear + 2;
    int codeSize = minCodeSize + 1, maxCode = (1 << codeSize) - 1, freeHead = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    Bytes out, block;
    auto reset = [&] {
        for (int c = 0; c < clear; ++c) dict[c] = {0xFFFF, 0xFFFF, uint8_t(c)};
        freeHead = firstFree;
        for (int c = firstFree; c < 4096; ++c) dict[c].child = uint16_t(c == 4095 ? 0xFFFF : c + 1);
    };
    auto emit = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            if (block.size() == 255) {
                out.push_back(255);
                out.insert(out.end(), block.begin(), block.end());
                block.clear();
            }
            block.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
        if (freeHead > maxCode && codeSize < 12) maxCode = (1 << ++codeSize) - 1;
    };
    auto add = [&](int p, int c) {
        if (freeHead == 0xFFFF) return;
        int e = freeHead;
        freeHead = dict[e].child;
        dict[e] = {0xFFFF, 0xFFFF, uint8_t(c)};
        if (dict[p].child == 0xFFFF) {
            dict[p].child = uint16_t(e);
        } else {
            int s = dict[p].child;
            while (dict[s].sibling != 0xFFFF) s = dict[s].sibling;
            dict[s].sibling = uint16_t(e);
        }
    };
    size_t at = 0, chunkEnd = 0;
    auto next = [&] {
        chunkEnd = std::min(input.size(), at + std::min<size_t>(chunkCap, 16384));
        return chunkEnd > at;
    };
    reset();
    next();
    int p = input[at++];
    emit(clear);
    for (;;) {
        if (at == chunkEnd && !next()) break;
        int c = input[at++];
        int s = dict[p].child;
        while (s != 0xFFFF && dict[s].byte != c) s = dict[s].sibling;
        if (s != 0xFFFF) {
            p = s;
            continue;
        }
        emit(p);
        add(p, c);
        p = c;
        while (freeHead == 0xFFFF && at < chunkEnd) {
            emit(clear);
            codeSize = minCodeSize + 1;
            maxCode = (1 << codeSize) - 1;
            reset();
            emit(p);
            int c2 = input[at++];
            add(p, c2);
            p = c2;
        }
    }
    emit(p);
    emit(end);
    if (bitCount) {
        codeSize = 8 - bitCount;
        emit(0);
    }
    if (!block.empty()) {
        out.push_back(uint8_t(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.push_back(0);
    return out;
}

// Mostly flat runs with occasional changes, like a drawing.
Bytes Runs(size_t n, int values, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    uint8_t v = 0;
    for (auto& x : b) {
        if (rng() % 37 == 0) v = uint8_t(rng() % unsigned(values));
        x = v;
    }
    return b;
}

struct EncodeCase {
    const char* name;
    Bytes input;
    int codeSize;
    size_t chunk;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncoderStream : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncoderStream, MatchesPlainEncoderAndDecodesBack)
{
    const EncodeCase& c = GetParam();
    MemEncoder enc(c.input, c.chunk);
    ASSERT_TRUE(enc.Encode(c.codeSize));
    EXPECT_EQ(enc.out, ReferenceEncode(c.input, c.codeSize, c.chunk));

    // Our decoder, with an odd row width so strings cross rows. It reads the data up to its
    // terminator and not one byte of what follows.
    Bytes data = enc.out;
    data.insert(data.end(), {0x21, 0xF9, 0x3B});
    MemDecoder dec(data);
    EXPECT_TRUE(dec.DecodeImage(7, c.codeSize));
    EXPECT_EQ(dec.Joined(), c.input);
    EXPECT_TRUE(dec.ReachedTerminator());
    EXPECT_EQ(dec.Consumed(), enc.out.size());

    // giflib, as an independent reader of the same stream.
    const int width = 64;
    if (c.input.size() % width == 0 && c.codeSize <= 8) {
        std::vector<GiflibImage> images;
        ASSERT_TRUE(GiflibDecode(WrapInGif(width, int(c.input.size() / width), c.codeSize, enc.out), images));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].pixels, c.input);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EncoderStream,
    ::testing::Values(
        EncodeCase{"OneByte", {1}, 2, SIZE_MAX},
        EncodeCase{"TwoColoursNoise", Noise(64 * 40, 2, 1), 2, SIZE_MAX},
        EncodeCase{"SixteenColourRuns", Runs(64 * 300, 16, 2), 4, SIZE_MAX},
        // The largest alphabet coded with a row per string, and one in between.
        EncodeCase{"SixtyFourColourNoise", Noise(64 * 900, 64, 8), 6, SIZE_MAX},
        EncodeCase{"SixtyFourColourSmallChunks", Runs(64 * 500, 64, 9), 6, 5},
        EncodeCase{"EightColourRuns", Runs(64 * 700, 8, 10), 3, SIZE_MAX},
        // Long enough to fill the dictionary many times, across 16384-byte chunks.
        EncodeCase{"FullDictionaryNoise", Noise(64 * 1500, 256, 3), 8, SIZE_MAX},
        EncodeCase{"FullDictionaryRuns", Runs(64 * 2000, 256, 4), 8, SIZE_MAX},
        // A source giving few bytes at a time makes the clear after a full dictionary wait.
        EncodeCase{"SmallChunks", Noise(64 * 300, 256, 5), 8, 3},
        EncodeCase{"OneByteChunks", Noise(64 * 200, 4, 6), 2, 1},
        EncodeCase{"FlatFrame", Bytes(64 * 64 * 16, 3), 2, SIZE_MAX},
        EncodeCase{"WideCodes", Noise(64 * 400, 2048, 7), 11, SIZE_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Encoder, EveryClearPolicyDecodesBackWithEitherDictionary)
{
    // Statistics that change half way, so that starting over can pay; 64 values are coded
    // with a row per string, 256 by hashing.
    for (const int codeSize : {6, 8}) {
        Bytes in = Runs(64 * 1500, 1 << codeSize, 12);
        const Bytes noise = Noise(64 * 1500, 1 << codeSize, 13);
        in.insert(in.end(), noise.begin(), noise.end());
        for (const LzwClear policy : {kClearWhenFull, kClearNever, kClearWhenWorse}) {
            MemEncoder enc(in);
            ASSERT_TRUE(enc.Encode(codeSize, policy));
            MemDecoder dec(enc.out);
            EXPECT_TRUE(dec.DecodeImage(64, codeSize));
            EXPECT_EQ(dec.Joined(), in) << codeSize << " " << int(policy);
        }
    }
}

TEST(Encoder, PinnedSmallStreams)
{
    // Single byte: clear (4), 1, end (5) in 3-bit codes, zero fill, one sub-block, terminator.
    MemEncoder one({1});
    ASSERT_TRUE(one.Encode(2));
    EXPECT_EQ(one.out, (Bytes{0x02, 0x4C, 0x01, 0x00}));

    // Empty input: a valid empty image, clear and end code only.
    MemEncoder empty({});
    ASSERT_TRUE(empty.Encode(2));
    EXPECT_EQ(empty.out, (Bytes{0x01, 0x2C, 0x00}));
    MemDecoder dec(empty.out);
    EXPECT_TRUE(dec.DecodeImage(5, 2));
    EXPECT_TRUE(dec.rows.empty());
}

TEST(Encoder, CodeWidthGrowsAfterTheFirstCodeFollowingCode7)
{
    // 0,1,2,3,0,1,... never repeats a pair early: codes 6,7,8... are assigned one per emitted code.
    Bytes in;
    for (int i = 0; i < 12; ++i) in.push_back(uint8_t(i % 4));
    MemEncoder enc(in);
    ASSERT_TRUE(enc.Encode(2));
    // Code 7 is assigned after 1 is emitted; 2, the next code out, is still 3 bits wide.
    CodeWriter w;
    w.Put(4, 3).Put(0, 3).Put(1, 3).Put(2, 3).Put(3, 4).Put(6, 4).Put(8, 4).Put(10, 4).Put(3, 4).Put(5, 4);
    EXPECT_EQ(enc.out, w.Blocks());
}

TEST(Encoder, SubBlocksSplitAt255Bytes)
{
    // Codes of 9 bits over noise: find inputs whose output is exactly 255 and 256 data bytes.
    std::map<size_t, Bytes> byDataSize;
    for (size_t n = 150; n < 320; ++n) {
        MemEncoder enc(Noise(n, 256, 11));
        ASSERT_TRUE(enc.Encode(8));
        byDataSize[enc.out.size()] = enc.out;
    }
    // 255 data bytes: [255][255 bytes][0]; 256 data bytes: [255][...][1][x][0].
    ASSERT_TRUE(byDataSize.count(257)) << "no input gave 255 data bytes";
    const Bytes& a = byDataSize[257];
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[256], 0);
    ASSERT_TRUE(byDataSize.count(259)) << "no input gave 256 data bytes";
    const Bytes& b = byDataSize[259];
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[256], 1);
    EXPECT_EQ(b[258], 0);
}

TEST(Encoder, RefusesWhatTheCodeSizeCannotCarry)
{
    // A value at or above the clear code: the stream is closed before the chunk holding it
    // and stays readable.
    Bytes in(20000, 1);
    in[17000] = 9;
    MemEncoder enc(in);
    EXPECT_FALSE(enc.Encode(2));
    MemDecoder dec(enc.out);
    EXPECT_TRUE(dec.DecodeImage(5, 2));
    EXPECT_EQ(dec.Joined(), Bytes(16384, 1));
    for (int size : {0, 1, 12}) {
        MemEncoder bad({0, 0});
        EXPECT_FALSE(bad.Encode(size)) << size;
    }
}

// ---------------------------------------------------------------------------------------------

// Streams encoded by another program decode to the indices it was given.
TEST(Decoder, ForeignStreamsGiveTheirIndices)
{
    for (const char* name : {"bricks-dither.indexes", "bricks-gray.indexes", "bricks-nodither.indexes", "pi.txt"}) {
        SCOPED_TRACE(name);
        Bytes expected = ReadWholeFile(CorpusPath(std::string("lzw/") + name));
        Bytes lzw = ReadWholeFile(CorpusPath(std::string("lzw/") + name + ".giflzw"));
        ASSERT_FALSE(expected.empty());
        ASSERT_GT(lzw.size(), 1u);
        // Odd sub-block sizes, so codes straddle block boundaries in every way.
        MemDecoder dec(ToSubBlocks(lzw.data() + 1, lzw.size() - 1, 97));
        EXPECT_TRUE(dec.DecodeImage(160, lzw[0]));
        EXPECT_EQ(dec.Joined(), expected);
        for (size_t i = 0; i + 1 < dec.rows.size(); ++i) ASSERT_EQ(dec.rows[i].size(), 160u);
    }
}

struct DamageCase {
    const char* name;
    int minCodeSize;
    Bytes data;
    bool result;
    std::vector<Bytes> rows;  // rows as delivered with width 3
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DecoderStream : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DecoderStream, DeliversRowsAndResult)
{
    const DamageCase& c = GetParam();
    MemDecoder dec(c.data);
    EXPECT_EQ(dec.DecodeImage(3, c.minCodeSize), c.result);
    EXPECT_EQ(dec.rows, c.rows);
}

Bytes Codes(std::initializer_list<std::pair<int, int>> codes)
{
    CodeWriter w;
    for (auto [code, width] : codes) w.Put(code, width);
    return w.Blocks();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderStream,
    ::testing::Values(
        // No leading clear code: the table starts reset anyway.
        DamageCase{"NoLeadingClear", 2, Codes({{1, 3}, {2, 3}, {3, 3}, {5, 4}}), true, {{1, 2, 3}}},
        // Code 6 while it is being defined: the previous string plus its first byte.
        DamageCase{"CodeBeingDefined", 2, Codes({{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}}), true, {{1, 1, 1}, {2}}},
        // A code beyond the next free slot ends the frame as a failure; complete rows stay.
        DamageCase{"CodeBeyondNextFree", 2, Codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {2, 4}, {12, 4}, {5, 4}}), false,
                   {{1, 2, 3}}},
        DamageCase{"UndefinedFirstCode", 2, Codes({{4, 3}, {7, 3}, {1, 3}}), false, {}},
        // Two clear codes in a row reset twice; no pixel comes from the second one.
        DamageCase{"DoubleClear", 2, Codes({{4, 3}, {4, 3}, {2, 3}, {1, 3}, {5, 3}}), true, {{2, 1}}},
        // Data that ends without an end code or terminator delivers its short last row.
        DamageCase{"EndsEarly", 2, Bytes{1, 0x51}, true, {{1, 2}}},
        DamageCase{"EndCodeFirst", 2, Codes({{4, 3}, {5, 3}, {1, 3}}), true, {}},
        DamageCase{"EmptyData", 2, Bytes{0}, true, {}},
        DamageCase{"NoDataAtAll", 2, Bytes{}, true, {}},
        // Roots above 255 (code sizes 10 and 11) stand for their low byte, alone and in strings.
        DamageCase{"WideRootsGiveTheirLowByte", 10,
                   Codes({{1024, 11}, {600, 11}, {601, 11}, {1026, 11}, {5, 11}, {1025, 11}}), true, {{88, 89, 88}, {89, 5}}},
        DamageCase{"CodeSizeOne", 1, Codes({{2, 2}, {1, 2}, {3, 2}}), false, {}},
        DamageCase{"CodeSizeTwelve", 12, Codes({{4096, 13}, {1, 13}}), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, FullTableKeepsTwelveBitCodes)
{
    // Clear, then 4000 literals: the table fills after 3839 of them; the rest are read with
    // 12 bits and define nothing, so code 258 still means its first pair.
    GrowingCodes put;
    Bytes expected;
    for (int i = 0; i < 4000; ++i) {
        put(i % 251);
        expected.push_back(uint8_t(i % 251));
    }
    put(258);  // the first defined pair: 0, 1
    expected.insert(expected.end(), {0, 1});
    put(257);
    MemDecoder full(put.Blocks());
    EXPECT_TRUE(full.DecodeImage(50, 8));
    EXPECT_EQ(full.Joined(), expected);
}

TEST(Decoder, LongOutputsBetweenClears)
{
    // The decoder keeps what it put out since the last clear, for its strings to be copied
    // from: a flat picture's strings grow to thousands of bytes (megabytes between two
    // clears), and with a full dictionary that is never cleared the output goes on long
    // after the last string was defined. Each decodes back, in narrow and in wide rows.
    struct Case {
        const char* name;
        Bytes input;
        int codeSize;
        LzwClear clear;
    };
    Bytes flat(9 << 20, 2);
    Bytes runs = Runs(3 << 20, 4, 14);
    const Case cases[] = {
        {"FlatFrame", flat, 2, kClearWhenFull},
        {"FullDictionaryNeverCleared", runs, 2, kClearNever},
        {"NoiseNeverCleared", Noise(1 << 20, 256, 15), 8, kClearNever},
    };
    for (const Case& c : cases) {
        MemEncoder enc(c.input);
        ASSERT_TRUE(enc.Encode(c.codeSize, c.clear)) << c.name;
        for (const int width : {7, 65535}) {
            // On a thread of its own, whose decoder starts with little room.
            MemDecoder dec(enc.out);
            bool decoded = false;
            std::thread([&] { decoded = dec.DecodeImage(width, c.codeSize); }).join();
            EXPECT_TRUE(decoded) << c.name << " " << width;
            EXPECT_TRUE(dec.Joined() == c.input) << c.name << " " << width;
        }
    }
}

// A consumer that takes `limit` rows and then wants no more; it counts every row it is given
// and keeps the first few.
class FullAfter : public MemDecoder {
public:
    FullAfter(Bytes data, size_t limit) : MemDecoder(std::move(data)), limit_(limit) {}
    void PutRow(const uint8_t* bytes, int n) override
    {
        if (rows.size() < std::min<size_t>(limit_, 4)) MemDecoder::PutRow(bytes, n);
        ++delivered;
    }
    bool RowsWanted() const override { return delivered < limit_; }
    size_t delivered = 0;

private:
    size_t limit_;
};

TEST(Decoder, StopsOnceTheConsumerIsFull)
{
    const Bytes data = LongStringStream(20000);
    ASSERT_GT(data.size(), 30000u);
    struct Case {
        int width;
        size_t rows;
    };
    for (Case c : {Case{1, 1}, Case{4, 2}, Case{1000, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows);
        FullAfter dec(data, c.rows);
        EXPECT_TRUE(dec.DecodeImage(c.width, 8));
        // No row (not even a partial one) after the last wanted, and the data is left unread
        // but for what the decoder buffers ahead; the caller skips the rest.
        EXPECT_EQ(dec.delivered, c.rows);
        EXPECT_EQ(dec.rows, std::vector<Bytes>(c.rows, Bytes(size_t(c.width), 0)));
        EXPECT_LT(dec.Consumed(), 8192u);
        EXPECT_FALSE(dec.ReachedTerminator());
    }
    // A consumer that always wants rows still gets the whole stream.
    FullAfter all(data, SIZE_MAX);
    EXPECT_TRUE(all.DecodeImage(1 << 20, 8));
    EXPECT_EQ(all.Consumed(), data.size());
    EXPECT_TRUE(all.ReachedTerminator());
}

// ---------------------------------------------------------------------------------------------

// Row placement of the file decoder: plain and interlaced orders.
TEST(DecodeRows, InterlacedOrderByHeight)
{
    struct Case {
        int height;
        bool interlaced;
        std::vector<int> order;  // frame row that each delivered row lands in
    };
    const Case cases[] = {
        {2, true, {0, 1}},
        {3, true, {0, 2, 1}},
        {4, true, {0, 2, 1, 3}},
        {5, true, {0, 4, 2, 1, 3}},
        {8, true, {0, 4, 2, 6, 1, 3, 5, 7}},
        {9, true, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
        {5, false, {0, 1, 2, 3, 4}},
        {1, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " interlaced " << c.interlaced);
        Bytes pixels(size_t(c.height) * 2, 0xEE);
        DECODE d;
        d.PixelsOut = pixels.data();
        d.FrameWidth = 2;
        d.FrameHeight = c.height;
        d.Interlaced = c.interlaced;
        for (int i = 0; i < c.height + 2; ++i) {  // two rows too many are dropped
            EXPECT_EQ(d.RowsWanted(), i < c.height) << "before row " << i;
            uint8_t row[2] = {uint8_t(i), uint8_t(i)};
            d.PutRow(row, 2);
        }
        for (int i = 0; i < c.height; ++i) {
            EXPECT_EQ(pixels[size_t(c.order[i]) * 2], i) << "row " << c.order[i];
            EXPECT_EQ(pixels[size_t(c.order[i]) * 2 + 1], i) << "row " << c.order[i];
        }
    }
}

}  // namespace
