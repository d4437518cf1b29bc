#pragma once
// The dictionary of the LZW encoders: (prefix code, byte) -> code by open addressing. A slot
// holds the key (prefix << 8 | byte) in bits 0-19 and the code in bits 20-31; codes are
// never 0, so 0 marks a free slot. At most 4096 codes live in 16384 slots.
//
// It remembers which slots it filled, so that starting over clears only those: a frame of a
// few dozen pixels is coded many times over while the run looks for its shortest stream,
// and clearing all 64 KiB each time cost far more than the coding itself. For the same
// reason a short input (whose length is known) probes only the first slots, at least four
// a code it can add, and only the slots probed so far were ever cleared: a small frame neither
// clears nor touches memory it has no use for.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

class LzwDictionary {
public:
    static constexpr int kBits = 14;
    static constexpr int kMaxEntries = 4096;

    ~LzwDictionary() { std::free(slot); }

    // The slot a key's probe starts at, and the mask of the slots in use.
    uint32_t Hash(uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
    uint32_t Mask() const { return mask_; }

    void Reset()
    {
        for (int i = 0; i < used_; ++i) slot[taken_[i]] = 0;
        used_ = 0;
    }
    int Find(uint32_t key) const
    {
        for (uint32_t s = Hash(key);; s = (s + 1) & mask_) {
            const uint32_t e = slot[s];
            if (!e) return -1;
            if ((e & 0xFFFFF) == key) return int(e >> 20);
        }
    }
    // Callers add at most kMaxEntries codes between two resets (a code is 12 bits).
    void Add(uint32_t key, int code)
    {
        uint32_t s = Hash(key);
        while (slot[s]) s = (s + 1) & mask_;
        slot[s] = key | uint32_t(code) << 20;
        if (used_ < kMaxEntries) taken_[used_++] = uint16_t(s);
    }

    // An empty dictionary kept in `holder` (one per thread and coder), made on first use,
    // for at most `entries` codes; nullptr when there is no memory for it.
    static LzwDictionary* Empty(std::unique_ptr<LzwDictionary>& holder, size_t entries = kMaxEntries)
    {
        if (!holder) {
            holder.reset(new (std::nothrow) LzwDictionary());
            if (holder && !(holder->slot = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) << kBits))))
                holder.reset();
        }
        if (!holder) return nullptr;
        LzwDictionary& d = *holder;
        d.Reset();
        int bits = 10;
        while (bits < kBits && (size_t(1) << bits) < 4 * entries) ++bits;
        d.shift_ = 32 - bits;
        d.mask_ = (1u << bits) - 1;
        if (d.clean_ <= d.mask_) {
            std::memset(d.slot + d.clean_, 0, (d.mask_ + 1 - d.clean_) * sizeof(uint32_t));
            d.clean_ = d.mask_ + 1;
        }
        return &d;
    }

    uint32_t* slot = nullptr;  // 2^kBits, all clear up to the mask's between two uses

private:
    LzwDictionary() = default;
    uint32_t clean_ = 0;  // slots from the first on that are clear but for those taken
    uint16_t taken_[kMaxEntries];  // the first used_ are the slots filled
    int used_ = 0;
    int shift_ = 32 - kBits;
    uint32_t mask_ = (1u << kBits) - 1;
};

// A dictionary in which every (prefix code, value) pair has its own slot, so that a look-up
// is one load with no hashing or probing (the coders that try many parses look up far more
// than they add). A code's children take a row of 2^codeSize slots, so that small code
// sizes keep the table small enough for the cache; starting over clears only the slots
// that were filled.
// The table has only the rows the input can reach (one code is added per string at most,
// so a short frame never reaches far past its first free code), and a row is cleared only
// once a code that owns it is added: codes come in order, so the rows up to the highest
// code added so far are all that was ever cleared or looked at. A small picture touches
// only the rows of the codes it makes: in this machine's memory every page touched for the
// first time costs microseconds, more than coding a small frame. Its memory stays for the
// next frame, all clear up to that highest row between two uses.
class LzwChildTable {
public:
    static constexpr int kMaxEntries = 4096;
    ~LzwChildTable() { std::free(child_); }
    void Reset()
    {
        for (int i = 0; i < used_; ++i) child_[taken_[i]] = 0;
        used_ = 0;
    }
    // Codes are never 0, so 0 marks a free slot. The prefix is a root or a code added.
    int Find(int prefix, uint8_t value) const
    {
        assert((size_t(prefix) + 1) << shift_ <= clean_);
        const uint16_t c = child_[uint32_t(prefix) << shift_ | value];
        return c ? int(c) : -1;
    }
    // Callers add at most kMaxEntries codes between two resets. A string the parse stopped
    // short of may be defined again under a new code: the first code stays the one found
    // (the later one is never reached, as a greedy walk would never take it).
    void Add(int prefix, uint8_t value, int code)
    {
        CleanRows(code + 1);
        const uint32_t at = uint32_t(prefix) << shift_ | value;
        if (child_[at]) return;
        child_[at] = uint16_t(code);
        if (used_ < kMaxEntries) taken_[used_++] = at;
    }
    // An empty table for values of up to codeSize (at most 8) bits and `pixels` of input
    // after a clear code of minCodeSize; null when there is no memory for it.
    static LzwChildTable* Empty(std::unique_ptr<LzwChildTable>& holder, int codeSize, int minCodeSize, size_t pixels)
    {
        if (!holder) holder.reset(new (std::nothrow) LzwChildTable());
        if (!holder) return nullptr;
        LzwChildTable& t = *holder;
        t.Reset();
        const size_t codes = std::min<size_t>(kMaxEntries, (size_t(1) << minCodeSize) + 2 + pixels);
        const size_t slots = std::max<size_t>(codes << codeSize, size_t(1) << codeSize);
        if (slots > t.slots_) {
            // (Not calloc: it clears the whole table where the heap keeps its top, as
            // ombrelt-cli's does. Mapping it straight from the system would spare the pages
            // too, but makes every batch thread that ends unmap its own, which stalls all
            // cores.)
            uint16_t* grown = static_cast<uint16_t*>(std::malloc(slots * sizeof(uint16_t)));
            if (!grown) return nullptr;
            std::free(t.child_);
            t.child_ = grown;
            t.slots_ = slots;
            t.clean_ = 0;
        }
        t.shift_ = codeSize;
        t.CleanRows((size_t(1) << minCodeSize) + 2);  // the roots, the clear and end codes
        return &t;
    }

private:
    // Clears what is not yet clear of the first `rows` rows.
    void CleanRows(size_t rows)
    {
        assert(rows << shift_ <= slots_);
        const size_t end = std::min(rows << shift_, slots_);
        if (end <= clean_) return;
        std::memset(child_ + clean_, 0, (end - clean_) * sizeof(uint16_t));
        clean_ = end;
    }
    uint16_t* child_ = nullptr;
    size_t slots_ = 0;
    size_t clean_ = 0;  // slots from the first on that are clear but for those taken
    uint32_t taken_[kMaxEntries] = {};
    int used_ = 0;
    int shift_ = 8;
};
