#pragma once
// The exact version: a GIF that shows the same pictures for the same times as a document's
// as-read side, rebuilt from the composed pictures rather than from the source's frames, and
// made as small as the techniques below allow. It is free to choose every frame's rectangle,
// disposal, transparency, colour table and code size, since only what is shown counts.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/gif_model.h"

class SpareHands;
class ThreadBudget;

// Techniques of the exact version, each of which can be switched off to measure what it gains.
enum ExactTechnique : uint32_t {
    kExactDisposal = 1,      // choose each frame's disposal for the smallest next frame
    kExactTransparency = 2,  // unchanged pixels may become transparent where that codes shorter
    kExactRunFill = 4,       // each unchanged pixel takes what lets the LZW string go on
    kExactLocalTables = 8,   // a frame may take a table of its own instead of the global one
    kExactClearPolicy = 16,  // the LZW dictionary starts over when that codes shorter
    kExactNoIdleBytes = 32,  // no control extension that says only what a decoder assumes
    kExactDrawnColours = 64,  // the code size follows the colours a frame must draw
    kExactColourOrder = 128,  // the global table's order follows the pictures that draw few colours
    kExactRunShapes = 256,    // unchanged pixels clear or drawn so that the rows hold the fewest runs
                              // (without kExactRunFill: the shape like the row above, on large
                              // frames that change less than a quarter of their pixels)
    kExactSourceShape = 512,  // unchanged pixels clear where the source's own frame left them clear
    kExactSourceFrame = 1024,  // the source's own frame, where it draws the same on the same screen
    kExactAll = 2047,
    // What a run uses. The two row-shape fillings are chosen by the greedy coder's sizes;
    // on small frames, once the chosen frames are coded anew by the tuned coder, they lose
    // more often than they win (the web animations code a few bytes shorter, and a little
    // faster, without them), so the run tries only the one like the row above, on large
    // frames that change few of their pixels. The source's
    // own frame as a candidate saves a few bytes on the web animations (7 of 47 K) for about
    // 6 % more of their time, so it too is there for callers that ask for it (and for the
    // large animations the limits keep out today, where it makes the exact version win).
    // Each unchanged pixel's value chosen along the greedy parse, and a frame's own table
    // tried next to the global one where both can draw it, were a fifth of the version's
    // work on the web animations, and with every frame finished by the tuned coder they
    // gain nothing over both corpus sets (5 bytes fewer on the web animations without them,
    // 4 more on the real set): a frame still takes a table of its own when the global one
    // cannot draw it.
    kExactDefault = kExactAll & ~(kExactSourceShape | kExactSourceFrame | kExactRunFill | kExactLocalTables),
};

struct ExactOptions {
    uint32_t techniques = kExactDefault;
    bool interlace = false;  // frames taller than 4 rows are stored interlaced
    // With interlace: only the frames whose picture begins with an interlaced source frame
    // (the interlacing is kept as it was read).
    bool interlaceAsSource = false;
    // Threads the frames may be coded on (the calling one among them); the bytes are the
    // same whatever the number.
    int threads = 1;
    // In a batch: the budget the helper threads take their places from (they run only while
    // the batch has places to spare).
    ThreadBudget* budget = nullptr;
    // A thread that waits for the build may take each frame's last coding (the longest
    // part of a small file's build) when given; the bytes are the same.
    SpareHands* hands = nullptr;
    // Comment extensions to carry, each the data of one extension (its sub-blocks joined).
    std::vector<std::string> comments;
    // Pictures larger than this many pixels (screen width x height), or frame lists that
    // would take more than this many pixels of work in all, are left to the other versions.
    uint64_t maxScreenPixels = uint64_t(1) << 23;
    uint64_t maxWorkPixels = uint64_t(1) << 30;
    // An animation whose pictures change more pixels than this in all (each picture counted
    // as the box of the pixels it changes) takes longer to rebuild than the other versions
    // take together: it is left to them. (380 pictures of 472 x 298 whose changes cover
    // more than 3 M pixels would gain 0.3 % over their source's frames coded anew, for twice the
    // time of the whole run.) Given a larger limit, an animation that changes more than
    // maxFullAnimationPixels has its frames coded in fewer ways.
    uint64_t maxAnimationPixels = uint64_t(3) << 20;
    uint64_t maxFullAnimationPixels = uint64_t(3) << 20;
    // The same for an animation of so many pixels that each frame is coded one way only,
    // mostly on helper threads (259 pictures of 1000 x 175 are rebuilt), and for one whose
    // frames mostly leave next to no pixel clear: those draw every unchanged pixel again,
    // and rebuilt they shrink by a third and more (8 frames of 1920 x 1080 quantised one by
    // one, a cursor blinking: 10.7 MB to 3.2 MB, in a third of gifsicle's time).
    uint64_t maxHeavyAnimationPixels = uint64_t(48) << 20;
    // Each picture costs a few codings of its own however small it is: files of more
    // pictures than this are left to the other versions too.
    size_t maxPictures = 2048;
};

// Builds the exact version of what doc's as-read side shows into `gif` (the whole file).
// False, with `gif` empty, when it cannot be built: no frames, a picture change that needs
// more than 256 colours in one frame, or more work than the limits allow. When given,
// *starts gets one entry per source frame: whether its picture begins one the result shows
// (a frame that changes nothing is folded into the one before).
bool BuildExactVersion(const GifDocument& doc, const ExactOptions& options, std::vector<uint8_t>& gif,
                       std::vector<bool>* starts = nullptr);
