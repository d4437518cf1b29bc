#pragma once
// The dictionary of the LZW encoders: (prefix code, byte) -> code by open addressing. A slot
// holds the key (prefix << 8 | byte) in bits 0-19 and the code in bits 20-31; codes are
// never 0, so 0 marks a free slot. At most 4096 codes live in 16384 slots.
//
// It remembers which slots it filled, so that starting over clears only those: a frame of a
// few dozen pixels is coded many times over while the run looks for its shortest stream,
// and clearing all 64 KiB each time cost far more than the coding itself.

#include <cstdint>
#include <memory>
#include <new>

class LzwDictionary {
public:
    static constexpr int kBits = 14;
    static constexpr uint32_t kMask = (1u << kBits) - 1;
    static constexpr int kMaxEntries = 4096;

    static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); }

    void Reset()
    {
        for (int i = 0; i < used_; ++i) slot[taken_[i]] = 0;
        used_ = 0;
    }
    int Find(uint32_t key) const
    {
        for (uint32_t s = Hash(key);; s = (s + 1) & kMask) {
            const uint32_t e = slot[s];
            if (!e) return -1;
            if ((e & 0xFFFFF) == key) return int(e >> 20);
        }
    }
    // Callers add at most kMaxEntries codes between two resets (a code is 12 bits).
    void Add(uint32_t key, int code)
    {
        uint32_t s = Hash(key);
        while (slot[s]) s = (s + 1) & kMask;
        slot[s] = key | uint32_t(code) << 20;
        if (used_ < kMaxEntries) taken_[used_++] = uint16_t(s);
    }

    // An empty dictionary kept in `holder` (one per thread and coder), made on first use;
    // nullptr when there is no memory for it.
    static LzwDictionary* Empty(std::unique_ptr<LzwDictionary>& holder)
    {
        if (!holder) holder.reset(new (std::nothrow) LzwDictionary());
        if (holder) holder->Reset();
        return holder.get();
    }

    uint32_t slot[1u << kBits] = {};

private:
    uint16_t taken_[kMaxEntries] = {};
    int used_ = 0;
};
