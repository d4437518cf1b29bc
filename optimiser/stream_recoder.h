#pragma once
// Codes the image data of a GIF file once more, frame by frame, with the LZW coder that
// chooses its parse and where to start its dictionary over (the small frames of files of
// more than a few million pixels: the usual coder keeping its full dictionary), where that
// gives a shorter stream; everything else of the file stays byte for byte. The pixels are
// the same (each new stream is read back and compared), so the file shows the same pictures.

#include <cstdint>
#include <vector>

class ThreadBudget;

// Replaces each image's data in `file` by a shorter coding of the same indices where one
// is found. Frames that cannot be decoded to their end are left as they are; so is the
// whole file when its blocks cannot be walked to the trailer (false then). Files whose
// frames below a megapixel hold more than maxPixels pixels in all are left alone (false),
// to keep the time in bounds; frames of a megapixel and more (photographs, whose clear
// points pay most) count only against a limit of their own, far larger. Those are coded
// on up to `threads` threads (in a batch, while `budget` has places to spare).
constexpr uint64_t kRecodedPixels = uint64_t(8) << 20;
bool RecodeGifStreams(std::vector<uint8_t>& file, uint64_t maxPixels = kRecodedPixels, int threads = 1,
                      ThreadBudget* budget = nullptr);
