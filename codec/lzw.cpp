// The LZW coder of GIF image data, and its file and memory subclasses.
#include "codec/lzw.h"

#include "codec/gif_block_reader.h"
#include "codec/lzw_dictionary.h"
#include "codec/lzw_reuse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {
constexpr int kMaxCodeSize = 12;
constexpr int kMaxCodes = 1 << kMaxCodeSize;  // 4096
constexpr int kInChunk = 16384;               // encoder input is taken in chunks of this size
constexpr int kNoCode = 0xFFFF;
}  // namespace

GIFLZW::GIFLZW() = default;
GIFLZW::~GIFLZW() = default;

// ---------------------------------------------------------------------------------------------
// Decoder

// Appends whole data sub-blocks to in_ (after moving the unread bytes to its front) until it
// is nearly full, the zero-size sub-block has been read or the input has nothing more. Only
// sub-block data is read, never a byte past the image's terminator. False when nothing new came.
bool GIFLZW::Refill()
{
    if (inPos_ < inLen_) std::memmove(in_, in_ + inPos_, size_t(inLen_ - inPos_));
    inLen_ -= inPos_;
    inPos_ = 0;
    const int before = inLen_;
    while (!terminator_ && !inputEnded_ && inLen_ + 255 <= kInBuffer) {
        uint8_t size = 0;
        if (ReadBytes(&size, 1) <= 0) {
            inputEnded_ = true;
            break;
        }
        if (size == 0) {
            terminator_ = true;
            break;
        }
        int got = 0;
        while (got < size) {
            int n = ReadBytes(in_ + inLen_ + got, size - got);
            if (n <= 0) {
                inputEnded_ = true;
                break;
            }
            got += n;
        }
        inLen_ += got;
    }
    return inLen_ > before;
}

namespace {

// What the decoder has put out since its dictionary last started over, behind the roots'
// bytes: every string of the dictionary is a stretch of it (the string of the code before
// and the first byte of the one after), so a code is decoded by copying that stretch
// instead of walking the string back through its prefixes byte by byte. One per thread,
// kept from frame to frame.
class DecodeHistory {
public:
    ~DecodeHistory() { std::free(bytes_); }
    uint8_t* Bytes() const { return bytes_; }
    size_t Capacity() const { return capacity_; }
    // Room for at least `need` bytes, the first `keep` of them kept; false without memory.
    bool Reserve(size_t need, size_t keep)
    {
        if (need <= capacity_) return true;
        size_t grown = std::max(need, capacity_ * 2);
        uint8_t* p = static_cast<uint8_t*>(std::malloc(grown));
        if (!p) return false;
        if (keep) std::memcpy(p, bytes_, keep);
        std::free(bytes_);
        bytes_ = p;
        capacity_ = grown;
        return true;
    }
    // Lets go of a large buffer (a long flat stretch between two clears), so that a thread
    // does not hold megabytes from one odd frame to the next.
    void Trim()
    {
        if (capacity_ <= kKeep) return;
        std::free(bytes_);
        bytes_ = nullptr;
        capacity_ = 0;
    }
    bool busy = false;  // a decoder is using it (a consumer decoding in PutRow gets its own)

private:
    static constexpr size_t kKeep = size_t(4) << 20;
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
};

thread_local DecodeHistory tDecodeHistory;

// Copies a string of the history to its end; up to 16 bytes in one go, for which the
// history keeps 16 bytes of room past what is written.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n <= 16) {
        uint8_t chunk[16];
        std::memcpy(chunk, from, 16);
        std::memcpy(to, chunk, 16);
    } else {
        std::memcpy(to, from, n);
    }
}

}  // namespace

bool GIFLZW::DecodeImage(int width, int minCodeSize)
{
    terminator_ = inputEnded_ = outOfMemory_ = false;
    inLen_ = inPos_ = 0;
    // A code size outside 2..11 would put the clear code beyond what 12-bit codes can carry.
    if (minCodeSize < 2 || minCodeSize > 11 || width < 0) return false;
    if (width == 0) {
        // Nothing can be delivered; read the data through so the caller is past it.
        while (Refill()) inPos_ = inLen_;
        return true;
    }

    DecodeHistory own;
    DecodeHistory& history = tDecodeHistory.busy ? own : tDecodeHistory;
    history.busy = true;
    struct Release {
        DecodeHistory& h;
        ~Release()
        {
            h.Trim();
            h.busy = false;
        }
    } release{history};

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    // Room for the roots, a row, the longest string and the copy's slack to begin with.
    constexpr size_t kSlack = 16;
    if (!history.Reserve(std::max<size_t>(size_t(clearCode) + size_t(width) + kMaxCodes + kSlack, 1 << 16), 0)) {
        outOfMemory_ = true;
        return false;
    }
    uint8_t* hist = history.Bytes();
    // A root stands for its low 8 bits: with code sizes 9 to 11 the roots above 255 cannot
    // be pixel values.
    for (int c = 0; c < clearCode; ++c) {
        hist[c] = uint8_t(c);
        start_[c] = uint32_t(c);
        length_[c] = 1;
    }
    const size_t base = size_t(clearCode);  // output starts behind the roots
    size_t fill = base;       // end of the output
    size_t delivered = base;  // start of what is not yet handed out as rows
    size_t referenced = base; // end of the last string the dictionary holds

    int codeSize = minCodeSize + 1;
    uint32_t codeMask = (1u << codeSize) - 1;
    int codesRead = firstFree;
    int nextFree = firstFree;
    uint64_t bits = 0;
    int bitCount = 0;
    bool ok = true;
    bool afterReset = true;  // the next code starts a string of its own
    size_t oldAt = 0;        // where the previous code's string was put out, and its length
    size_t oldLength = 0;
    const uint8_t* p = in_;
    const uint8_t* end = in_;

    for (;;) {
        // One code, growing the width once the codes read so far fill the current one.
        if (bitCount < codeSize) {
            if (end - p >= 8) {
                uint64_t v;
                std::memcpy(&v, p, 8);
                bits |= v << bitCount;
                p += (63 - bitCount) >> 3;
                bitCount |= 56;
            } else {
                while (bitCount < codeSize) {
                    if (p == end) {
                        inPos_ = int(p - in_);
                        if (!Refill()) goto done;
                        p = in_;
                        end = in_ + inLen_;
                        continue;
                    }
                    bits |= uint64_t(*p++) << bitCount;
                    bitCount += 8;
                }
            }
        }
        const int code = int(bits & codeMask);
        bits >>= codeSize;
        bitCount -= codeSize;
        if (++codesRead > int(codeMask) + 1 && codeSize < kMaxCodeSize) {
            ++codeSize;
            codeMask = (1u << codeSize) - 1;
        }

        size_t len;
        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            codeMask = (1u << codeSize) - 1;
            codesRead = firstFree;
            nextFree = firstFree;
            afterReset = true;
            // The strings before are forgotten: only what is not yet delivered stays.
            const size_t pending = fill - delivered;
            if (pending && delivered != base) std::memmove(hist + base, hist + delivered, pending);
            delivered = referenced = base;
            fill = base + pending;
            continue;
        }
        if (code == endCode) break;
        // The longest string is shorter than kMaxCodes; make room for it behind the output.
        if (fill + kMaxCodes + kSlack > history.Capacity()) {
            if (nextFree == kMaxCodes && delivered > referenced) {
                // A full dictionary defines nothing more: what it has put out since need
                // not stay once delivered.
                const size_t pending = fill - delivered;
                std::memmove(hist + referenced, hist + delivered, pending);
                if (oldAt >= delivered) oldAt -= delivered - referenced;
                delivered = referenced;
                fill = referenced + pending;
            }
            if (!history.Reserve(fill + kMaxCodes + kSlack, fill)) {
                outOfMemory_ = true;
                ok = false;
                break;
            }
            hist = history.Bytes();
        }
        if (afterReset) {
            if (code > endCode) {  // nothing is defined yet beyond the roots
                ok = false;
                break;
            }
            hist[fill] = uint8_t(code);
            len = 1;
            afterReset = false;
        } else if (code < nextFree) {
            // A string in the table (a root code is a string of one byte).
            len = length_[code];
            CopyString(hist + fill, hist + start_[code], len);
            if (nextFree < kMaxCodes) {
                start_[nextFree] = uint32_t(oldAt);
                length_[nextFree] = uint16_t(oldLength + 1);
                referenced = oldAt + oldLength + 1;
                ++nextFree;
            }
        } else if (code == nextFree) {
            // The string being defined: the previous one followed by its own first byte.
            len = oldLength + 1;
            CopyString(hist + fill, hist + oldAt, oldLength);
            hist[fill + oldLength] = hist[oldAt];
            if (nextFree < kMaxCodes) {
                start_[nextFree] = uint32_t(oldAt);
                length_[nextFree] = uint16_t(len);
                referenced = oldAt + len;
                ++nextFree;
            }
        } else {
            ok = false;  // a code beyond the next free slot cannot come from an encoder
            break;
        }
        oldAt = fill;
        oldLength = len;
        fill += len;
        while (fill - delivered >= size_t(width)) {
            PutRow(hist + delivered, width);
            delivered += size_t(width);
            if (!RowsWanted()) {
                // The consumer is full: what remains would be decoded only to be dropped.
                fill = delivered;
                goto done;
            }
        }
    }
done:
    inPos_ = int(p - in_);
    if (!ok) fill = delivered;  // a damaged stream keeps only its complete rows
    if (fill > delivered) PutRow(hist + delivered, int(fill - delivered));
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Encoder

namespace {

// The strings of the hashed dictionary, which serves any code size.
class HashedStrings {
public:
    explicit HashedStrings(LzwDictionary& d) : d_(d), slot_(d.slot), mask_(d.Mask()) {}
    // The code of the longest known string that is p followed by bytes from ip on; ip is
    // left at the first byte past it (end when the string reaches it).
    uint32_t Extend(uint32_t p, const uint8_t*& ip, const uint8_t* end) const
    {
        for (; ip < end; ++ip) {
            const uint32_t key = p << 8 | *ip;
            uint32_t s = d_.Hash(key);
            uint32_t e;
            while ((e = slot_[s]) != 0 && (e & 0xFFFFF) != key) s = (s + 1) & mask_;
            if (!e) break;
            p = e >> 20;
        }
        return p;
    }
    void Add(uint32_t prefix, uint32_t byte, uint32_t code) { d_.Add(prefix << 8 | byte, int(code)); }
    void Reset() { d_.Reset(); }

private:
    LzwDictionary& d_;
    const uint32_t* const slot_;
    const uint32_t mask_;
};

// The strings of a small alphabet (up to 2^kDirectBits values) in rows: row c holds, for
// each value, the code of string c followed by it (0: not known yet). A step of the search
// is then one load where hashing takes a multiply, a load and a compare, and the step
// waits on the one before it: the search is most of the coder's time. A row is cleared when
// its code is made, so no other row needs clearing when the dictionary starts over.
constexpr int kDirectBits = 6;

template <int Bits>
class DirectStrings {
public:
    static constexpr size_t kEntries = size_t(1) << (12 + Bits);

    explicit DirectStrings(uint16_t* next) : next_(next) { Reset(); }
    uint32_t Extend(uint32_t p, const uint8_t*& ip, const uint8_t* end) const
    {
        for (; ip < end; ++ip) {
            const uint32_t c = next_[p << Bits | *ip];
            if (!c) break;
            p = c;
        }
        return p;
    }
    void Add(uint32_t prefix, uint32_t byte, uint32_t code)
    {
        next_[prefix << Bits | byte] = uint16_t(code);
        std::memset(next_ + (size_t(code) << Bits), 0, sizeof(uint16_t) << Bits);
    }
    // Only the roots' rows: every other row is cleared as its code is made.
    void Reset() { std::memset(next_, 0, sizeof(uint16_t) << (2 * Bits)); }

private:
    uint16_t* const next_;
};

// Each thread reuses one dictionary of each kind for every frame it codes.
thread_local std::unique_ptr<LzwDictionary> tEncoderDict;
thread_local std::unique_ptr<uint16_t[]> tDirectRows;  // DirectStrings<kDirectBits>::kEntries

// Room for the codes of one coding that is to be kept, reused from coding to coding (a
// buffer of megabytes allocated and freed for every frame would be cleared again each time
// the allocator hands out its memory to another).
thread_local std::unique_ptr<uint16_t[]> tKeptCodes;
thread_local size_t tKeptRoom = 0;

// Lets go of the room once a frame of millions of pixels has had it, so that a thread does
// not hold megabytes from one odd frame to the next.
void TrimKeptCodes()
{
    constexpr size_t kKeep = size_t(1) << 21;
    if (tKeptRoom <= kKeep) return;
    tKeptCodes.reset();
    tKeptRoom = 0;
}

uint16_t* KeptCodes(size_t room)
{
    if (room > tKeptRoom) {
        tKeptCodes.reset();
        tKeptRoom = 0;
        tKeptCodes.reset(new (std::nothrow) uint16_t[room]);
        if (tKeptCodes) tKeptRoom = room;
    }
    return tKeptCodes.get();
}

uint16_t* DirectRows()
{
    if (!tDirectRows) tDirectRows.reset(new (std::nothrow) uint16_t[DirectStrings<kDirectBits>::kEntries]);
    return tDirectRows.get();
}

}  // namespace

// The sub-blocks of a kept coding, its numbers turned into this input's values: the bytes the
// coder would give, packed the same way (the bit stream cut into bytes, the bytes into
// sub-blocks of 255 and a short one, then the terminator).
void GIFLZW::PutCodes(const std::vector<uint16_t>& codes, const LzwReuse& values, int minCodeSize)
{
    constexpr size_t kBlock = 255, kBlocks = 32;
    // Each code's value: a root turned into this input's value, any other code itself.
    uint16_t value[1 << kMaxCodeSize];
    const int roots = 1 << minCodeSize;
    for (int c = 0; c < roots; ++c) value[c] = values.Value(c);
    for (int c = roots; c < (1 << kMaxCodeSize); ++c) value[c] = uint16_t(c);
    // The stream is packed into `packed`; whole sub-blocks of it go out as it fills.
    uint8_t packed[kBlock * kBlocks + 16];
    uint8_t out[(kBlock + 1) * kBlocks + 1];
    size_t fill = 0;
    auto flush = [&](bool all) {
        size_t from = 0, to = 0;
        while (fill - from >= kBlock || (all && fill > from)) {
            const size_t n = std::min(kBlock, fill - from);
            out[to++] = uint8_t(n);
            std::memcpy(out + to, packed + from, n);
            to += n;
            from += n;
        }
        if (all) out[to++] = 0;  // the terminator
        PutRow(out, int(to));
        fill -= from;
        std::memmove(packed, packed + from, fill);
    };
    uint64_t bits = 0;
    unsigned bitCount = 0;
    for (const uint16_t w : codes) {
        // Whole bytes go out after every code; fewer than 8 bits wait for the next.
        bits |= uint64_t(value[w & 0xFFF]) << bitCount;
        bitCount += w >> 12;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(packed + fill, &bits, 8);
        } else {
            for (int k = 0; k < 3; ++k) packed[fill + k] = uint8_t(bits >> 8 * k);
        }
        fill += bitCount >> 3;
        bits >>= bitCount & ~7u;
        bitCount &= 7;
        if (fill >= kBlock * kBlocks) flush(false);
    }
    if (bitCount) packed[fill++] = uint8_t(bits);
    flush(true);
}

bool GIFLZW::Encode(int minCodeSize, LzwClear clear)
{
    if (minCodeSize < 2 || minCodeSize > 11) return false;
    outOfMemory_ = false;
    // One code is added an input byte at most.
    const size_t input = InputSize();
    EncodeInput feed;
    std::unique_ptr<uint8_t[]> inBuf;
    if (!TakeInput(feed.at, feed.left)) {
        inBuf.reset(new (std::nothrow) uint8_t[kInChunk]);
        if (!inBuf) {
            outOfMemory_ = true;
            return false;
        }
        feed.buffer = inBuf.get();
    }
    // The same input coded the same way gives the same bytes: those of a coding kept are
    // given again. (Only input held in memory: it is compared before it is read.)
    std::unique_ptr<LzwReuse> reuse;
    if (!feed.buffer && feed.left >= LzwReuse::kLeast && minCodeSize <= 8) {
        reuse.reset(new (std::nothrow) LzwReuse(feed.at, feed.left, minCodeSize, int(clear)));
        if (reuse && reuse->Found()) {
            PutCodes(*reuse->Found(), *reuse, minCodeSize);
            return true;
        }
        // Every code but the clear and end codes takes at least one input byte; a clear
        // comes at most once in 2048 bytes.
        feed.keepRoom = feed.left + feed.left / 1024 + 16;
        if (reuse && reuse->Claimed()) feed.keep = KeptCodes(feed.keepRoom);
    }
    bool ok = false;
    if (minCodeSize <= kDirectBits && DirectRows()) {
        uint16_t* rows = DirectRows();
        switch (minCodeSize) {
        case 2: ok = EncodeWith(DirectStrings<2>(rows), feed, minCodeSize, clear); break;
        case 3: ok = EncodeWith(DirectStrings<3>(rows), feed, minCodeSize, clear); break;
        case 4: ok = EncodeWith(DirectStrings<4>(rows), feed, minCodeSize, clear); break;
        case 5: ok = EncodeWith(DirectStrings<5>(rows), feed, minCodeSize, clear); break;
        default: ok = EncodeWith(DirectStrings<6>(rows), feed, minCodeSize, clear); break;
        }
    } else {
        const size_t entries = input < size_t(LzwDictionary::kMaxEntries) ? (size_t(1) << minCodeSize) + 2 + input
                                                                          : size_t(LzwDictionary::kMaxEntries);
        LzwDictionary* const dict = LzwDictionary::Empty(tEncoderDict, entries);
        if (!dict) {
            outOfMemory_ = true;
            return false;
        }
        ok = EncodeWith(HashedStrings(*dict), feed, minCodeSize, clear);
    }
    if (reuse) {
        if (ok && feed.keep && feed.kept <= feed.keepRoom)
            reuse->Keep(feed.keep, feed.kept);
        else
            reuse->Drop();
        TrimKeptCodes();
    }
    return ok;
}

template <class Strings>
bool GIFLZW::EncodeWith(Strings&& dict, EncodeInput& feed, int minCodeSize, LzwClear clear)
{
    const uint8_t* in = nullptr;
    uint16_t* const keep = feed.keep;
    const size_t keepRoom = feed.keepRoom;
    size_t kept = 0;
    // Codes are packed 32 bits at a time into a run of whole sub-blocks' worth of bytes,
    // cut into sub-blocks as it fills (and at the end).
    constexpr size_t kBlock = 255, kRaw = kBlock * 16;
    uint8_t raw[kRaw + 8];
    size_t rawLen = 0;
    uint64_t handedOut = 0;  // bytes given to PutRow as sub-blocks before those in raw

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    int codeSize = minCodeSize + 1;
    int maxCode = (1 << codeSize) - 1;
    int freeHead = firstFree;  // next code to assign, kNoCode once all are taken
    uint64_t bits = 0;
    int bitCount = 0;
    bool ok = true;

    // For kClearWhenWorse: input and output counted from the start and from the last clear.
    constexpr int kCheckEvery = 2048;
    uint64_t inTotal = 0, inAtStart = 0, outAtStart = 0, lastIn = 0, lastOut = 0;
    int sinceCheck = 0, lastPos = 0;
    auto bitsOut = [&] { return (handedOut + rawLen) * 8 + uint64_t(bitCount); };
    // Every whole sub-block of raw goes out; with `all`, the short one at the end too.
    auto writeBlocks = [&](bool all) {
        size_t at = 0;
        while (rawLen - at >= kBlock || (all && rawLen > at)) {
            const uint8_t n = uint8_t(std::min(kBlock, rawLen - at));
            PutRow(&n, 1);
            PutRow(raw + at, n);
            at += n;
        }
        handedOut += at;
        rawLen -= at;
        if (rawLen) std::memmove(raw, raw + at, rawLen);
    };
    // A code goes out with the current width; the width grows once the next code to assign
    // no longer fits it, so the code after this one is wider.
    auto emit = [&](int code) {
        if (keep) {
            if (kept < keepRoom) keep[kept] = LzwReuse::Word(code, codeSize);
            ++kept;  // past the room: not kept
        }
        bits |= uint64_t(code) << bitCount;
        bitCount += codeSize;
        if (bitCount >= 32) {
            const uint8_t four[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
            std::memcpy(raw + rawLen, four, 4);
            rawLen += 4;
            bits >>= 32;
            bitCount -= 32;
            if (rawLen > kRaw - 4) writeBlocks(false);
        }
        if (freeHead > maxCode && codeSize < kMaxCodeSize) {
            ++codeSize;
            maxCode = (1 << codeSize) - 1;
        }
    };
    auto add = [&](int prefix, int byte) {
        if (freeHead == kNoCode) return;
        dict.Add(uint32_t(prefix), uint32_t(byte), uint32_t(freeHead));
        freeHead = freeHead + 1 < kMaxCodes ? freeHead + 1 : kNoCode;
    };
    // A chunk is taken only when every value fits the code size.
    // Chunks are cut at the same places whether the input is read in place or copied: where
    // a chunk ends decides where a full dictionary starts over.
    auto readChunk = [&]() -> int {
        int n;
        if (feed.buffer) {
            in = feed.buffer;
            n = ReadBytes(feed.buffer, kInChunk);
        } else {
            in = feed.at;
            n = int(std::min<size_t>(kInChunk, feed.left));
            feed.at += n;
            feed.left -= size_t(n);
        }
        if (n <= 0) return 0;
        uint8_t top = 0;
        for (int i = 0; i < n; ++i) top = std::max(top, in[i]);
        if (top >= clearCode) {
            ok = false;
            return 0;
        }
        return n;
    };

    int n = readChunk();
    int pos = 0;
    int prefix = -1;
    if (n > 0) prefix = in[pos++];
    emit(clearCode);
    if (prefix >= 0) {
        for (;;) {
            if (pos == n) {
                inTotal += uint64_t(n);
                n = readChunk();
                pos = 0;
                lastPos = 0;
                if (n == 0) break;
            }
            // Extend the current string as far as the dictionary knows it.
            const uint8_t* ip = in + pos;
            const uint8_t* const iend = in + n;
            prefix = int(dict.Extend(uint32_t(prefix), ip, iend));
            pos = int(ip - in);
            if (ip == iend) continue;

            const int c = in[pos++];
            emit(prefix);
            add(prefix, c);
            prefix = c;
            if (freeHead == kNoCode && clear != kClearWhenFull) {
                // A dictionary that still serves well is kept; compress(1)'s test: every so
                // many input bytes, start over once the ratio since the last start got worse.
                if (clear == kClearNever) continue;
                sinceCheck += int(pos - lastPos);
                lastPos = pos;
                if (sinceCheck < kCheckEvery) continue;
                sinceCheck = 0;
                const uint64_t outBits = bitsOut();
                // in / out compared as cross products: in * lastOut < lastIn * out means worse.
                const uint64_t taken = inTotal + uint64_t(pos), out = outBits - outAtStart;
                if (lastIn && (taken - inAtStart) * lastOut < lastIn * out) {
                    emit(clearCode);
                    codeSize = minCodeSize + 1;
                    maxCode = (1 << codeSize) - 1;
                    freeHead = firstFree;
                    dict.Reset();
                    inAtStart = taken;
                    outAtStart = bitsOut();
                    lastIn = lastOut = 0;
                } else {
                    lastIn = taken - inAtStart;
                    lastOut = out;
                }
                continue;
            }
            // A full dictionary starts over, once input remains in this chunk to go on with.
            while (freeHead == kNoCode && pos < n) {
                emit(clearCode);
                codeSize = minCodeSize + 1;
                maxCode = (1 << codeSize) - 1;
                freeHead = firstFree;
                dict.Reset();
                emit(prefix);
                const int c2 = in[pos++];
                add(prefix, c2);
                prefix = c2;
            }
        }
        emit(prefix);
    }
    emit(endCode);
    // The last byte is filled up with zero bits.
    for (; bitCount > 0; bitCount -= 8, bits >>= 8) raw[rawLen++] = uint8_t(bits);
    writeBlocks(true);
    const uint8_t terminator = 0;
    PutRow(&terminator, 1);
    feed.kept = kept;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// File and memory subclasses

int DECODE::ReadBytes(uint8_t* buffer, int n)
{
    if (!Input || n <= 0) return 0;
    return int(Input->Read(buffer, size_t(n)));
}

void DECODE::PutRow(const uint8_t* bytes, int n)
{
    if (Row >= FrameHeight || Row < 0 || !PixelsOut) return;
    std::memcpy(PixelsOut + size_t(Row) * FrameWidth, bytes, size_t(std::min(n, FrameWidth)));
    // Interlaced frames of every height are stored pass by pass; a frame of 3 or 4 rows is
    // too (0, 2, 1, 3), so taking its rows in plain order would swap them.
    NextStoredRow(Row, Pass, FrameHeight, Interlaced);
}

int GIFSAVE::ReadBytes(uint8_t* buffer, int n)
{
    int given = 0;
    while (given < n && Row < Height && Width > 0) {
        const int take = std::min(n - given, Width - Column);
        std::memcpy(buffer + given, Pixels + size_t(Row) * Stride + size_t(Column), size_t(take));
        given += take;
        Column += take;
        if (Column == Width) {
            Column = 0;
            ++Row;
        }
    }
    return given;
}

void GIFSAVE::PutRow(const uint8_t* bytes, int n)
{
    if (n > 0 && std::fwrite(bytes, 1, size_t(n), File) != size_t(n)) WriteFailed = true;
}

int ENCODE::ReadBytes(uint8_t* buffer, int n)
{
    if (n <= 0 || !Input) return 0;
    size_t take = std::min(size_t(n), Remaining);
    std::memcpy(buffer, Input, take);
    Input += take;
    Remaining -= take;
    return int(take);
}

bool ENCODE::TakeInput(const uint8_t*& data, size_t& n)
{
    if (!Input) return false;
    data = Input;
    n = Remaining;
    Input += Remaining;
    Remaining = 0;
    return true;
}

void ENCODE::PutRow(const uint8_t* bytes, int n)
{
    if (!OutFile || n <= 0) return;
    if (fwrite(bytes, 1, size_t(n), OutFile) != size_t(n)) WriteFailed = true;
}
