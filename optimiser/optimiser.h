#pragma once
// The compression run: turns the frames of the loaded file into a smaller GIF in the
// private temporary folder. No Qt here: the main window, the command-line tool and the
// tests all drive it through a GifDocument, a CodecHost and a plain settings value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/gif_model.h"
#include "codec/host.h"

// The advanced options as the run reads them; the main window fills it from the dialog.
struct CompressSettings {
    // Margins to cut, as typed in the dialog's edit boxes (whole numbers of 0 or more).
    std::string CLeft = "0", CTop = "0", CRight = "0", CBottom = "0";
    bool cbxCut = false;            // cut the margins off the picture
    int webInterlace = 0;           // 0 keep the interlace bits, 1 clear them, 2 set them
    bool cbxSmoothingNoise = false; // even out single-pixel brightness spikes
    bool useGlobPal = true;         // try one global palette with trimmed frames
    bool cbxManualEditPalette = false;
    bool webShowSlideFrame = false; // handed back for the result view
    uint32_t FReduceLevel = 0;      // colour reduction level 0 to 7
    bool keepComments = false;      // the source's comment extensions go into the result
    bool exactRun = false;          // only the local-palette version and the global-palette trial, as of old
    // The run's caller puts the result in place itself: every version is kept in memory, no
    // temporary file is written, and the result comes back in CompressResult::resultBytes.
    bool resultInMemory = false;
};

// What the run hands back to whoever started it.
struct CompressResult {
    bool ran = false;               // false: nothing loaded, bad margins, or the result could not be written
    bool badMargins = false;        // the margin texts were refused (a report line says so)
    bool cbxCut = false;            // the check box's state after the run (cleared when nothing was cut)
    bool webShowSlideFrame = false; // for the result view's ShowSlideFrame
    std::string resultName;         // the temporary result (doc.FResultName); empty with resultInMemory
    std::vector<uint8_t> resultBytes;  // the result itself, with resultInMemory
    uint32_t sourceSize = 0;
    uint32_t resultSize = 0;
    bool globalPaletteKept = false; // the global-palette trial became the result
    bool sourceKept = false;        // no compressed version looked like the source: the result is a copy of it
    bool nothingGained = false;     // no version was smaller than the source: the result is the source's bytes
    bool exactKept = false;         // the exact version rebuilt from the composed pictures became the result
    bool partialSource = false;     // the source was not read in full: the result holds only part of it and
                                    // must never replace the source (a report line says why)
    bool tooLarge = false;          // refused before starting: the run would pass kMaxRunBytes
};

// The manual correction of the global palette. Execute shows the palette (count entries,
// usage counts per index; the first entry locked when lockFirst) and returns true with the
// colours that were kept, in index order, as red | green << 8 | blue << 16; false when the
// user cancelled. The default cancels, so the automatic mapping runs.
class PaletteEditor {
public:
    virtual ~PaletteEditor() = default;
    virtual bool Execute(const uint8_t* palette, int count, const uint32_t usage[256], bool lockFirst,
                         std::vector<uint32_t>& kept);
    // Around the mapping of the frames onto an accepted palette ("PALETTE"): a slow step.
    virtual void ShowWaitMessage(const char* /*text*/) {}
    virtual void CloseWaitMessage() {}
};

// Numbered messages of files not read in full and of runs past the memory limit.
enum : int {
    kTextNotReadInFull = 5130,   // "%s was not read in full (%s): ..." (file, one of the three reasons)
    kTextReadTooLarge = 5131,
    kTextReadCutShort = 5132,
    kTextReadDamaged = 5133,
    kTextNotSavedPartial = 5134, // a batch's note on a file it did not save for that reason
    kTextRunTooLarge = 5135,     // "Compressing %s would take about %llu MiB ..., more than the %llu MiB ..."
};
// The reason text (5131-5133) of a fault; 0 for a whole file.
int ReadFaultText(ReadFault fault);

// The most memory a compression run may take, and what it takes: every frame pixel is held
// as read and as to be written, and a written version is read back (twice with a lossy
// option, against the lossless one) to check that it shows what it must.
constexpr uint64_t kMaxRunBytes = uint64_t(2) << 30;
uint64_t RunMemoryEstimate(const GifDocument& doc, bool lossless);

// Compresses doc.FFrames as the settings say and reports through host. The result file is
// doc.FResultName, in doc.FTempFolder (the private temporary folder when that is empty);
// it stays until the caller deletes or saves it. With settings.resultInMemory there is no
// file: the result is CompressResult::resultBytes.
CompressResult Compress(GifDocument& doc, CodecHost& host, const CompressSettings& settings,
                        PaletteEditor* editor = nullptr);

// The closing lines of a batch: the marker ("====================" when the results were
// saved over their sources, "======= TEST =======" otherwise) and the totals of
// doc.FTotalSource and doc.FTotalResult (text kTextBatchTotals, which takes 64-bit sizes).
constexpr int kTextBatchTotals = 5120;
// "Nothing was gained: the result is the source itself." (no compressed version was smaller)
constexpr int kTextNothingGained = 5150;
void ReportBatchEnd(const GifDocument& doc, CodecHost& host, bool saved);

// part as a rounded percentage of whole; 0 when whole is 0.
uint32_t Percent(uint32_t whole, uint32_t part);
// The same for sizes past 4 GiB (the batch totals): both scaled down until whole fits 32 bits.
uint32_t PercentOfTotal(uint64_t whole, uint64_t part);

// Bits per pixel that index n needs: 1 for 0 and 1, 2 for 2..3, ... 8 for 128..255.
int BitsFor(uint32_t n);

// Parses one margin text: a whole number of 0 or more (spaces around it allowed).
bool ParseMargin(const std::string& text, int& value);

// Evens out single-pixel brightness spikes along each row, in place.
void SmoothNoise(uint8_t* pixels, const uint8_t* palette, int height, int width);

// Rebuilds a frame's palette with only the colours it uses, in order of first use, the
// transparent colour (when transparent) first; at level > 0 colours that differ only in
// their low `level` bits are merged. Returns the bits per pixel the new palette needs.
int ReduceColors(CodecHost& host, uint32_t level, int bits, uint8_t* pixels, uint8_t* palette,
                 size_t count, bool transparent, uint8_t transparentIndex);

// The global palette: built frame by frame (frames 0, 1, 2 ... in order), then applied.
void CollectGlobalPalette(GifDocument& doc, CodecHost& host, const uint8_t* pixels, size_t count,
                          size_t frame, const uint8_t* framePalette);
void SetGlobalHeader(GifDocument& doc, int n);
// True when the manual correction was on and the editor's palette was accepted and applied.
bool ApplyGlobalPalette(GifDocument& doc, CodecHost& host, bool manualEdit, PaletteEditor* editor);
// The first index from start to count - 1 whose colour is rgb (red | green << 8 | blue << 16), or -1.
int FindColor(int start, const uint8_t* palette, int count, uint32_t rgb);

// Shrinks every frame after the first to the rectangle in which it changes what is shown.
void TrimFrames(GifDocument& doc, CodecHost& host);

// Canvas cell of the trimming work picture that holds no colour (transparent).
constexpr uint16_t kClearCell = 0x100;

// True at the first of n positions where the frame's index would change the canvas cell.
// With wildcard, a frame index 0 (transparent) changes nothing. With restoresBackground
// the frame's area is cleared after it is shown, so only a transparent pixel over a clear
// cell may go.
bool RowsDiffer(bool wildcard, const uint16_t* canvas, const uint8_t* frame, int n,
                bool restoresBackground = false);
