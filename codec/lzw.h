#pragma once
// The LZW coder of GIF image data. Both halves get their bytes and hand out their
// results only through ReadBytes and PutRow, so one coder serves files and memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// When the encoder starts its dictionary over once all 4096 codes are taken.
enum LzwClear : int {
    kClearWhenFull = 0,   // at once (the usual way)
    kClearNever = 1,      // never: the full dictionary goes on serving to the end
    kClearWhenWorse = 2,  // once the bytes per input byte since the last start get worse
};

class LzwReuse;

class GIFLZW {
public:
    GIFLZW();
    virtual ~GIFLZW();
    GIFLZW(const GIFLZW&) = delete;
    GIFLZW& operator=(const GIFLZW&) = delete;

    // Supplies up to n bytes of input; returns how many were given, 0 when none are left.
    virtual int ReadBytes(uint8_t* buffer, int n) = 0;
    // Takes n bytes of output: one row of indices when decoding, coded bytes when encoding.
    virtual void PutRow(const uint8_t* bytes, int n) = 0;
    // Asked after each row delivered while decoding: false once the consumer can take no
    // further row, which ends the decoding (the rest of the data is left unread).
    virtual bool RowsWanted() const { return true; }
    // When encoding: how many bytes ReadBytes gives in all, when that is known beforehand.
    virtual size_t InputSize() const { return SIZE_MAX; }
    // When encoding: a subclass that holds all its input in one stretch of memory hands it
    // over here at once (and counts it as read), so that the coder reads it in place instead
    // of having it copied chunk by chunk; false (the default) when input comes by ReadBytes.
    virtual bool TakeInput(const uint8_t*& data, size_t& n)
    {
        (void)data;
        (void)n;
        return false;
    }

    // Decodes one image's sub-blocks into rows of `width` indices. True when the data was
    // decoded to its end or its last readable code, or stopped because RowsWanted said no;
    // false when it was broken off (damaged codes, a code size outside 2..11, allocation
    // failure); rows delivered so far stand.
    bool DecodeImage(int width, int minCodeSize);
    // Encodes all input into sub-blocks and the terminator (not the code-size byte).
    // An empty input gives a valid empty image (clear code, end code). False when the code
    // size is outside 2..11, an input value does not fit it (the stream is closed before
    // the 16384-byte chunk holding that value, so it stays readable) or memory runs out.
    // Every clear policy gives a stream that any GIF decoder reads to the same pixels.
    bool Encode(int minCodeSize, LzwClear clear = kClearWhenFull);

    // After DecodeImage: true when the decoder read the zero-size sub-block that ends the
    // image data. The decoder reads whole sub-blocks ahead of its position (never past that
    // terminator); when it stopped before the terminator (end code, damaged data), the caller
    // must skip the rest of the sub-blocks before it parses the next block.
    bool ReachedTerminator() const { return terminator_; }
    // After DecodeImage or Encode returned false: true when it was for want of memory.
    bool OutOfMemory() const { return outOfMemory_; }

private:
    enum { kTableSize = 4096, kInBuffer = 4096 };
    bool Refill();
    // Where the encoder's input comes from: memory read in place, or ReadBytes into `buffer`
    // (room for one chunk). The codes put out are also appended to *keep when it is given.
    struct EncodeInput {
        const uint8_t* at = nullptr;
        size_t left = 0;
        uint8_t* buffer = nullptr;
        uint16_t* keep = nullptr;  // room for keepRoom codes
        size_t keepRoom = 0;
        size_t kept = 0;
    };
    void PutCodes(const std::vector<uint16_t>& codes, const LzwReuse& values, int minCodeSize);
    // The encoder's work over one kind of dictionary.
    template <class Strings>
    bool EncodeWith(Strings&& dict, EncodeInput& feed, int minCodeSize, LzwClear clear);

    // Decoder state, kept in the object so that a frame costs no table allocation.
    // Per code: where its string lies in what the decoder put out, and its length.
    uint32_t start_[kTableSize];
    uint16_t length_[kTableSize];
    uint8_t in_[kInBuffer + 8];   // data of several sub-blocks, end to end
    int inLen_ = 0;
    int inPos_ = 0;
    bool terminator_ = false;
    bool inputEnded_ = false;
    bool outOfMemory_ = false;
};

class GifByteSource;

// Decodes one frame from a stream into its pixel buffer, in interlaced order when set.
class DECODE : public GIFLZW {
public:
    GifByteSource* Input = nullptr;
    uint8_t* PixelsOut = nullptr;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int Row = 0;
    int Pass = 0;
    bool Interlaced = false;

    int ReadBytes(uint8_t* buffer, int n) override;
    void PutRow(const uint8_t* bytes, int n) override;
    // The frame is full once every row has been placed.
    bool RowsWanted() const override { return Row < FrameHeight; }
};

// The LZW coder fed with the rows of one picture (rows Stride bytes apart) and writing into
// one file.
class GIFSAVE : public GIFLZW {
public:
    std::FILE* File = nullptr;
    const uint8_t* Pixels = nullptr;
    size_t Stride = 0;   // bytes from one row to the next
    int Width = 0;
    int Height = 0;
    int Row = 0;
    int Column = 0;
    bool WriteFailed = false;

    int ReadBytes(uint8_t* buffer, int n) override;
    void PutRow(const uint8_t* bytes, int n) override;
    size_t InputSize() const override
    {
        return Row == 0 && Column == 0 && Width > 0 && Height > 0 ? size_t(Width) * size_t(Height) : SIZE_MAX;
    }
};

// Encodes a memory buffer into an open file.
class ENCODE : public GIFLZW {
public:
    FILE* OutFile = nullptr;
    const uint8_t* Input = nullptr;
    size_t Remaining = 0;
    bool WriteFailed = false;  // a write to OutFile fell short

    int ReadBytes(uint8_t* buffer, int n) override;
    void PutRow(const uint8_t* bytes, int n) override;
    size_t InputSize() const override { return Input ? Remaining : 0; }
    bool TakeInput(const uint8_t*& data, size_t& n) override;
};
