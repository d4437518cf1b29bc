#pragma once
// The LZW coder over memory: its input is a buffer, its output goes into a vector (or is only
// counted). Serves both ways: encoding indices into sub-blocks, and decoding sub-blocks into
// indices, where `want` is how many the consumer takes (decoding stops once it has them).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/lzw.h"

class MemoryLzw : public GIFLZW {
public:
    // Output is appended to *sink when given; at most `want` bytes of it are taken.
    MemoryLzw(const uint8_t* input, size_t count, std::vector<uint8_t>* sink = nullptr, size_t want = SIZE_MAX)
        : in_(input), left_(count), sink_(sink), want_(want) {}

    int ReadBytes(uint8_t* buffer, int n) override;
    void PutRow(const uint8_t* bytes, int n) override;
    bool RowsWanted() const override { return size_ < want_; }
    size_t InputSize() const override { return left_; }
    bool TakeInput(const uint8_t*& data, size_t& n) override;

    // Bytes put out so far (kept or only counted).
    size_t Size() const { return size_; }

private:
    const uint8_t* in_;
    size_t left_;
    std::vector<uint8_t>* sink_;
    size_t want_;
    size_t size_ = 0;
};
