#pragma once
// An LZW encoder for GIF image data that looks for a shorter stream than the usual greedy
// one. A decoder only follows the dictionary rule (each code read adds the string before it
// plus the first byte of its own string; widths grow with the codes read; a clear code may
// come at any point), so the encoder is free to choose how it cuts the input into strings
// and where it starts the dictionary over:
//  - each string may stop short of the longest match when the string after it then reaches
//    farther (the prefixes of the longest match are all in the dictionary), which once the
//    dictionary is full and no longer changes can only save codes;
//  - the dictionary is started over where that gives the fewest bits, the full dictionary
//    going on to the end staying one of the choices.
// The stream is plain GIF LZW that any decoder reads to the same values.

#include <cstddef>
#include <cstdint>
#include <vector>

class JobGroup;

struct TunedLzwOptions {
    // How many of the longest match's prefixes each string looks at (0: always the longest,
    // the greedy parse).
    int prefixes = 6;
    // How far a prefix is judged: the end of this many longest matches after it.
    int lookahead = 2;
    // Also parse with lookaheads 1 and 3 and keep the shortest.
    bool tryLookaheads = false;
    // Pictures whose dictionary fills up (photographs, noise) gain little from a long look
    // at the prefixes and cost the most: they get at most this many, at lookahead 1, and
    // one parse.
    int prefixesWhenFull = 2;
    // Where a full dictionary goes on without a clear it no longer changes: there every
    // string looks at least this many of its longest match's prefixes, whatever the parse
    // before (0: as before it filled).
    int fullPrefixes = 8;
    // Also code the greedy stream (clear once all codes are taken), so that the result is
    // never longer than the usual coder's; a caller that holds that stream already can
    // spare the time.
    bool greedyFallback = true;
    // Look for the points where a clear code pays (otherwise clear once all codes are taken):
    // candidate points clearGrid to the input that fills a dictionary, a segment between two
    // clears at most clearSpan of them long (the first may also run to the end).
    bool placeClears = true;
    int clearGrid = 4;
    int clearSpan = 12;
    // With two values per pixel: which one starts a string when neither goes on farther.
    bool preferAlt = false;
    // Helper threads for the independent parts of a large frame's search (see PaysThreads);
    // the stream is the same with them or without.
    JobGroup* jobs = nullptr;

    // What pays for its time on a frame of framePixels pixels, one of totalPixels that the
    // caller codes in all (a file's frames): the longest look at the prefixes on small
    // pictures (six of them two strings ahead on tiny frames, four three strings ahead on
    // the others); a shorter look on larger ones; on large frames the greedy parse with a
    // coarser search for the clear points.
    static TunedLzwOptions ForPixels(size_t framePixels, uint64_t totalPixels = 0);
    // Whether a frame of this many pixels is coded on the helper threads when there are
    // any: below it, waking them costs more than the work they take over.
    static bool PaysThreads(size_t framePixels);
};

// Codes px[0..n) into the sub-blocks and the terminator (not the code-size byte), appended
// to *out when given. Returns the bytes of that data, 0 when minCodeSize is outside 2..11
// or a value does not fit it (nothing is appended then).
// With alt, pixel i may take either px[i] or alt[i] (a pixel that looks the same either
// way): the parse picks the value that lets its string go on; *chosen (when given) gets
// the value every pixel took, which is what the stream decodes to.
size_t TunedLzw(const uint8_t* px, size_t n, int minCodeSize, std::vector<uint8_t>* out,
                const TunedLzwOptions& options = {}, const uint8_t* alt = nullptr,
                std::vector<uint8_t>* chosen = nullptr);
