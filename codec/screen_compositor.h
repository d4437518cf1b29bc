#pragma once
// The one set of composition rules, shared by the optimiser's look checks and the view's
// loader: frames are drawn one after another on a screen of 32-bit pixels, as a GIF player
// shows them. Each frame is clipped to the screen; its transparent index (if any) leaves
// the screen as it is; its disposal acts after it has been shown: 2 clears its rectangle
// to the clear colour, 3 puts back what the rectangle held before the frame was drawn,
// other values leave the picture. The colours of the indices are the caller's (each keeps
// pixels in its own format); pixels a damaged frame lacks are drawn as index 0.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
};

class ScreenCompositor {
public:
    // The screen: width x height pixels, stride pixels from one row to the next, owned by
    // the caller. Attach again whenever the pixels may have moved; what the compositor
    // remembers of earlier frames stays.
    void Attach(uint32_t* pixels, int width, int height, size_t stride);
    void SetClear(uint32_t clear) { clear_ = clear; }
    // Forgets earlier frames (their disposal will not act).
    void Reset();

    // The part of the screen a frame at (left, top) of width x height covers.
    ScreenRect Clip(int left, int top, int width, int height) const;
    // The area the last frame's disposal will clear or restore when the next one begins
    // (empty when none).
    ScreenRect PendingDisposal() const;

    // Lets the last frame's disposal act, then starts a frame. lut gives each index's
    // pixel; transparent is the index that draws nothing, -1 for none.
    void BeginFrame(int left, int top, int width, int height, int disposal, int transparent, const uint32_t* lut);
    // Row `row` of the frame: n indices from its left edge (a short row is completed with
    // index 0).
    void DrawRow(int row, const uint8_t* indices, int n);
    // Every row of the frame from an index buffer of width x height bytes.
    void DrawFrame(const uint8_t* pixels);

    // The visible part of the current frame, and the area its predecessor's disposal
    // touched when it began (empty when none).
    ScreenRect Shown() const { return shown_; }
    ScreenRect Disposed() const { return disposed_; }

private:
    uint32_t* screen_ = nullptr;
    int width_ = 0, height_ = 0;
    size_t stride_ = 0;
    uint32_t clear_ = 0;
    // The current frame as placed (may reach off the screen) and its visible part.
    int fx_ = 0, fy_ = 0, fw_ = 0;
    ScreenRect shown_, disposed_;
    int disposal_ = 0;
    int transparent_ = -1;
    const uint32_t* lut_ = nullptr;
    std::vector<uint32_t> saved_;  // beneath the current frame, when its disposal restores
    std::vector<uint8_t> padded_;  // a short row completed with index 0
};
