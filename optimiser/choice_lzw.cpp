#include "optimiser/choice_lzw.h"

#include "codec/lzw_dictionary.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using Dictionary = LzwChildTable;
// Each thread reuses one dictionary for every frame it codes.
thread_local std::unique_ptr<LzwChildTable> tChoiceDict;

constexpr int kMaxCodes = 4096;

// How far the string of `code` goes on from pixel i, taking either value where both are
// allowed (looked at for a bounded stretch only).
size_t Reach(const Dictionary& dict, const uint8_t* first, const uint8_t* second, size_t n, size_t i, int code)
{
    const size_t end = std::min(n, i + 64);
    size_t j = i;
    for (; j < end; ++j) {
        int c = dict.Find(code, first[j]);
        if (c < 0 && second[j] != first[j]) c = dict.Find(code, second[j]);
        if (c < 0) break;
        code = c;
    }
    return j - i;
}

}  // namespace

size_t ChoiceLzw(const uint8_t* first, const uint8_t* second, size_t n, int minCodeSize, bool preferSecond,
                 std::vector<uint8_t>* out, std::vector<uint8_t>* chosen)
{
    if (minCodeSize < 2 || minCodeSize > 8) return 0;
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1, firstFree = clearCode + 2;
    // Every value is below clearCode, a power of two, when their union has no higher bit
    // (a loop the compiler runs many bytes at a time).
    uint8_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= uint8_t(first[i] | second[i]);
    if (all >= clearCode) return 0;
    // One code is added a pixel at most.
    Dictionary* const dict = LzwChildTable::Empty(tChoiceDict, minCodeSize, minCodeSize, n);
    if (!dict) return 0;
    if (chosen) chosen->resize(n);

    size_t size = 0;
    uint8_t block[256];
    int blockLen = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    int codeSize = minCodeSize + 1, maxCode = (1 << codeSize) - 1, next = firstFree;
    auto flush = [&] {
        if (out) {
            out->push_back(uint8_t(blockLen));
            out->insert(out->end(), block, block + blockLen);
        }
        size += size_t(blockLen) + 1;
        blockLen = 0;
    };
    auto emit = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            if (blockLen == 255) flush();
            block[blockLen++] = uint8_t(bits);
            bits >>= 8;
            bitCount -= 8;
        }
        if (next > maxCode && codeSize < 12) {
            ++codeSize;
            maxCode = (1 << codeSize) - 1;
        }
    };
    auto pick = [&](size_t i) -> uint8_t { return preferSecond ? second[i] : first[i]; };

    emit(clearCode);
    if (n > 0) {
        int prefix = pick(0);
        if (chosen) (*chosen)[0] = uint8_t(prefix);
        for (size_t i = 1; i < n; ++i) {
            const uint8_t a = first[i], b = second[i];
            int code = dict->Find(prefix, a);
            uint8_t took = a;
            if (b != a) {
                const int alt = dict->Find(prefix, b);
                if (alt >= 0 && (code < 0 || Reach(*dict, first, second, n, i + 1, alt) > Reach(*dict, first, second, n, i + 1, code)))
                    code = alt, took = b;
            }
            if (code >= 0) {
                prefix = code;
                if (chosen) (*chosen)[i] = took;
                continue;
            }
            const uint8_t c = pick(i);
            if (chosen) (*chosen)[i] = c;
            emit(prefix);
            if (next < kMaxCodes) {
                dict->Add(prefix, c, next++);
            } else {
                emit(clearCode);
                codeSize = minCodeSize + 1;
                maxCode = (1 << codeSize) - 1;
                next = firstFree;
                dict->Reset();
            }
            prefix = c;
        }
        emit(prefix);
    }
    emit(endCode);
    if (bitCount) {
        codeSize = 8 - bitCount;
        emit(0);
    }
    if (blockLen) flush();
    if (out) out->push_back(0);
    return size + 1;
}
