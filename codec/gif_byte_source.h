#pragma once
// Where the block reader takes a GIF stream from: a file, a Qt device, or bytes in memory.

#include <cstddef>
#include <cstdint>

// Where the stream comes from. Reads past the end give nothing.
class GifByteSource {
public:
    virtual ~GifByteSource() = default;
    // The next byte (0 to 255), or -1 at the end.
    virtual int Byte() = 0;
    // Up to n bytes into buffer; fewer only at the end.
    virtual size_t Read(uint8_t* buffer, size_t n) = 0;
    virtual void Skip(size_t n);
    // Bytes taken from the start of the stream.
    virtual uint64_t Position() const = 0;
};

// A source over bytes in memory (which must outlive it).
class MemoryByteSource : public GifByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int Byte() override { return pos_ < size_ ? data_[pos_++] : -1; }
    size_t Read(uint8_t* buffer, size_t n) override;
    void Skip(size_t n) override { pos_ += n < size_ - pos_ ? n : size_ - pos_; }
    uint64_t Position() const override { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
