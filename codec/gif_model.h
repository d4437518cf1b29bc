#pragma once
// The frame model shared by the reader, the optimiser and the writer. Every value is
// kept twice: as read (Src...) and as to be written (Out...). A compression run copies
// the Src side to the Out side and works only there, so a file can be compressed again
// with other options without being read again.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "codec/containers.h"

// 16-bit little-endian fields of the stream.
inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// Offsets inside the 13-byte header and logical screen descriptor.
enum : int { HdrWidth = 6, HdrHeight = 8, HdrPacked = 10, HdrBackground = 11, HdrAspect = 12 };
// Offsets inside the 10-byte image descriptor (separator included).
enum : int { DescLeft = 1, DescTop = 3, DescWidth = 5, DescHeight = 7, DescPacked = 9 };
// Bytes of the 4-byte control record.
enum : int { CtlPacked = 0, CtlDelay = 1, CtlTransparent = 3 };

// The fields of a control record: disposal (bits 2-4 of the packed byte), user input (bit 1),
// whether there is a transparent index (bit 0), that index, and the delay in 1/100 s.
inline int ControlDisposal(const uint8_t* c) { return (c[CtlPacked] >> 2) & 7; }
inline bool ControlUserInput(const uint8_t* c) { return (c[CtlPacked] >> 1) & 1; }
inline bool ControlTransparent(const uint8_t* c) { return c[CtlPacked] & 1; }
inline uint8_t ControlTransparentIndex(const uint8_t* c) { return c[CtlTransparent]; }
inline uint16_t ControlDelay(const uint8_t* c) { return GetLE16(c + CtlDelay); }

// Bytes of a colour table whose size field (the low 3 bits of a packed byte) is given, and
// its entries.
inline size_t ColourTableBytes(uint8_t packed) { return size_t(3) << ((packed & 7) + 1); }
inline int ColourTableEntries(uint8_t packed) { return 2 << (packed & 7); }

struct BMPItem {
    uint8_t SrcControl[4] = {};
    uint8_t OutControl[4] = {};
    uint8_t SrcDescriptor[10] = {};
    uint8_t OutDescriptor[10] = {};
    uint8_t SrcPalette[768] = {};
    uint8_t OutPalette[768] = {};
    // width x height bytes each (SrcDescriptor's size). SrcPixels is cleared when allocated
    // (a damaged frame's missing pixels read as 0); OutPixels is not: a compression run
    // writes it from SrcPixels before anything reads it. A document read only to compose
    // its pictures (FComposeOnly) has none.
    std::unique_ptr<uint8_t[]> SrcPixels;
    std::unique_ptr<uint8_t[]> OutPixels;

    // Makes the record from a 10-byte descriptor and allocates its pixel buffers (OutPixels
    // only withOut). Throws std::bad_alloc when they cannot be had.
    explicit BMPItem(const uint8_t descriptor[10], bool withOut = true);

    uint16_t SrcLeft() const { return GetLE16(SrcDescriptor + DescLeft); }
    uint16_t SrcTop() const { return GetLE16(SrcDescriptor + DescTop); }
    uint16_t SrcWidth() const { return GetLE16(SrcDescriptor + DescWidth); }
    uint16_t SrcHeight() const { return GetLE16(SrcDescriptor + DescHeight); }
    uint16_t OutLeft() const { return GetLE16(OutDescriptor + DescLeft); }
    uint16_t OutTop() const { return GetLE16(OutDescriptor + DescTop); }
    uint16_t OutWidth() const { return GetLE16(OutDescriptor + DescWidth); }
    uint16_t OutHeight() const { return GetLE16(OutDescriptor + DescHeight); }
    int SrcDisposal() const { return ControlDisposal(SrcControl); }
    bool SrcTransparent() const { return ControlTransparent(SrcControl); }
    uint8_t SrcTransparentIndex() const { return ControlTransparentIndex(SrcControl); }
    uint16_t SrcDelay() const { return ControlDelay(SrcControl); }
    int OutDisposal() const { return ControlDisposal(OutControl); }
    bool OutTransparent() const { return ControlTransparent(OutControl); }
    uint8_t OutTransparentIndex() const { return ControlTransparentIndex(OutControl); }
    uint16_t OutDelay() const { return ControlDelay(OutControl); }
    void SetOutDelay(uint16_t delay) { PutLE16(OutControl + CtlDelay, delay); }
    // Sets or clears the transparency flag, with its index.
    void SetOutTransparent(bool on, uint8_t index)
    {
        OutControl[CtlPacked] = uint8_t((OutControl[CtlPacked] & ~1) | (on ? 1 : 0));
        OutControl[CtlTransparent] = index;
    }
    size_t PixelCount() const { return size_t(SrcWidth()) * SrcHeight(); }
};

// How much of its file the reader could take in. Anything but Whole means frames or rows of
// the file are missing from FFrames: a result made from them is never lossless and never
// replaces the file.
enum class ReadFault { Whole, TooLarge, CutShort, Damaged };

// The file-wide state of the one loaded file. The main window owns one; so do the
// command-line tool and the tests.
struct GifDocument {
    uint32_t FReduceLevel = 0;       // colour reduction level 0 to 7
    bool FPaletteEdited = false;     // the palette editor changed the global colour count
    bool FBatchRunning = false;      // batch mode: no per-file report lines
    // Read only to compose its pictures (a result read back for the look check): its frames
    // get no Out pixels, which for a long animation would be as big again as the pictures.
    bool FComposeOnly = false;
    std::string FResultName;         // temporary result of the last run
    std::string FTempFolder;         // where the run writes its temporary files; empty: the private folder
    ivector<BMPItem> FFrames;
    ReadFault FReadFault = ReadFault::Whole;  // of the file read last (the first fault found)
    uint8_t FLoopData[3] = {};       // looping extension of the file read (zeros: none)
    bool FHasLoop = false;           // the file read had a looping extension
    uint8_t FSrcHeader[13] = {};
    uint8_t FOutHeader[13] = {};
    uint8_t FSrcGlobalPalette[768] = {};
    uint8_t FOutGlobalPalette[768] = {};
    int32_t FGlobalUsed = 0;         // entries of the global palette being built, -1 when too many
    uint32_t FGlobalBits = 0;
    int32_t FMaxBitsPerPixel = 0;
    uint32_t FSourceSize = 0;
    // Batch totals: 64 bits, so a batch over more than 4 GiB of files does not wrap.
    uint64_t FTotalSource = 0;
    uint64_t FTotalResult = 0;
    std::string FSourceName;
    bool GlobalTransparentSlot = false;  // slot 0 of the global palette is the transparent colour

    uint16_t ScreenWidth() const { return GetLE16(FSrcHeader + HdrWidth); }
    uint16_t ScreenHeight() const { return GetLE16(FSrcHeader + HdrHeight); }
};

// Sets the Out side to what was read, as a compression run that changed nothing would, so
// WriteGif writes the frames back unchanged. Frames without a table of their own take the
// global table's size field, which the writer reads for their code size.
inline void OutAsRead(GifDocument& doc)
{
    std::memcpy(doc.FOutHeader, doc.FSrcHeader, sizeof doc.FOutHeader);
    std::memcpy(doc.FOutGlobalPalette, doc.FSrcGlobalPalette, sizeof doc.FOutGlobalPalette);
    for (BMPItem* f : doc.FFrames) {
        std::memcpy(f->OutControl, f->SrcControl, sizeof f->OutControl);
        std::memcpy(f->OutDescriptor, f->SrcDescriptor, sizeof f->OutDescriptor);
        if (!(f->OutDescriptor[DescPacked] & 0x80)) f->OutDescriptor[DescPacked] |= doc.FOutHeader[HdrPacked] & 7;
        std::memcpy(f->OutPalette, f->SrcPalette, sizeof f->OutPalette);
        if (f->PixelCount()) std::memcpy(f->OutPixels.get(), f->SrcPixels.get(), f->PixelCount());
    }
}
