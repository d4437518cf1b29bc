#pragma once
// The compression run as a sequence of stages over one shared state. Compress calls them in
// order; each stage that writes a version of the result adds it as a candidate, and
// ChooseResult keeps the smallest one that looks right. A new way of compressing is one more
// stage that calls WriteCandidate.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/gif_model.h"
#include "codec/host.h"
#include "optimiser/optimiser.h"

// One version of the result, written to a temporary file by a stage.
struct Candidate {
    enum Look { Unchecked, Same, Different };
    std::string path;
    uint32_t size = 0;          // 0: it could not be written
    Look look = Unchecked;      // whether it shows what it must; Unchecked ones are checked when needed
    std::vector<bool> kept;     // which source frames it holds, for the source view's frame links
    bool globalPalette = false; // the global-palette trial
    bool exact = false;         // the exact version rebuilt from the composed pictures
    bool sourceBytes = false;   // the source's own bytes (without comments unless they are kept)
    bool holdsComments = false; // made from the source's bytes with its comments kept in them
    // A version made in memory is written to path only once it is chosen: most lose, and
    // writing and deleting them took more of a small file's time than making them.
    std::vector<uint8_t> bytes;
};

struct CompressRun {
    CompressRun(GifDocument& d, CodecHost& h, const CompressSettings& s, PaletteEditor* e)
        : doc(d), host(h), settings(s), editor(e) {}

    GifDocument& doc;
    CodecHost& host;
    const CompressSettings& settings;
    PaletteEditor* editor;
    CompressResult res;

    std::string tempFolder;  // where the candidates are written
    int left = 0, top = 0, right = 0, bottom = 0;  // margins to cut
    bool cut = false;
    // No lossy option: every candidate must show exactly what the source shows.
    bool lossless = false;
    // Frame times as prepared, before a writer moved the time of a dropped frame.
    std::vector<uint16_t> delays;
    // The local-palette version first, at doc.FResultName; then one per later stage.
    std::vector<Candidate> candidates;
    uint32_t resultSize = 0;
    // The source's comment extensions, carried into the result when the settings keep them.
    std::vector<std::string> comments;
    uint32_t commentBytes = 0;  // what they take in a file
    bool resultHoldsComments = false;  // the chosen version has them already
    std::shared_ptr<struct ExactBuild> exactBuild;  // the exact version while it is built
    ~CompressRun();
};

// Checks the margins, applies cutting, interlace, smoothing and colour reduction to the Out
// side of every frame, and collects the global palette. False (with a report line) when
// there is nothing to compress or the margins are refused.
bool PrepareFrames(CompressRun& run);
// Writes the frames as they are, each with its own palette, to doc.FResultName.
bool WriteLocalPaletteVersion(CompressRun& run);
// Writes one global palette with frames trimmed to what changes, and checks how it looks.
void TryGlobalPalette(CompressRun& run);
// Starts building the exact version (the composed pictures coded again as small as they
// go) alongside the stages that follow; TryExactVersion waits for it and adds it.
void StartExactVersion(CompressRun& run);
// The same before PrepareFrames, for a run that cannot be lossy (else it does nothing and
// StartExactVersion starts it later).
void StartExactVersionEarly(CompressRun& run);
void TryExactVersion(CompressRun& run);
// Offers the source's own bytes, so that no result is ever larger than its source.
void OfferSourceBytes(CompressRun& run);
// Keeps the smallest candidate that looks right at doc.FResultName (the source's own bytes
// when none does) and links the source view's frames to it. False when even that failed.
bool ChooseResult(CompressRun& run);
// Puts the source's comments into the result when the settings keep them.
bool CarryComments(CompressRun& run);
// The report lines (or the batch line and totals) and the result handed back.
void ReportResult(CompressRun& run);

// Writes the Out side to path as a new candidate and returns it (size 0 when it failed);
// frame times are put back afterwards, so the next stage starts from the prepared frames.
Candidate& WriteCandidate(CompressRun& run, const std::string& path);
// Whether the file at path shows what the run's source shows (with a lossy option: what
// the local-palette version shows).
bool LooksRight(CompressRun& run, const std::string& path);
bool LooksRight(CompressRun& run, const Candidate& c);
// Sets c.look from LooksRight (and traces a global-palette version that fails).
void CheckLook(CompressRun& run, Candidate& c);
// A candidate read back for composing: from its bytes when it has them, else its file.
bool ReadCandidate(const Candidate& c, GifDocument& doc);
// The whole of a plain file, or false (errno says why).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes a candidate's bytes to path plainly (a scratch file in the run's own folder, renamed
// into place or removed within the run, needs no flushing to the disk); their count, or 0
// with nothing left behind.
uint32_t WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes);
