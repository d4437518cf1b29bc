#pragma once
// The pictures a GIF89a renderer shows for a frame list, one per frame, with its display
// time. The run uses it to keep only results that look like what they replace; the tests
// use it to check results against reference pictures.
//
// The rules are the screen compositor's (codec/screen_compositor.h), which the view's
// loader follows too: here the screen starts fully transparent, disposal 2 clears to
// transparent, and colour table entries the frame's table does not have are black.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/gif_model.h"
#include "codec/screen_compositor.h"

// A pixel in memory order red, green, blue, alpha (alpha 0 or 255); transparent pixels are 0.
using Rgba = uint32_t;
constexpr Rgba MakeRgba(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16) | 0xFF000000u; }

// Steps through the pictures of the as-read side (Src...) of a document, as ReadGif fills it.
class Compositor {
public:
    explicit Compositor(const GifDocument& doc);
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    // Composes only the screen rectangle [left, right) x [top, bottom).
    Compositor(const GifDocument& doc, int left, int top, int right, int bottom);

    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t FrameCount() const { return doc_.FFrames.size(); }

    // Composes the next frame's picture; false when every frame has been shown.
    bool Next();
    const std::vector<Rgba>& Picture() const { return screen_; }
    // Display time of the current picture in hundredths of a second.
    uint32_t Delay() const { return delay_; }
    // Whether the current picture differs from the one before it (always true for the first).
    bool Changed() const { return changed_; }
    // The box of the pixels the last Next() changed (in this compositor's own coordinates;
    // for the first picture, the part of the screen it touched); empty (x1 <= x0) when none.
    void ChangedBox(int& x0, int& y0, int& x1, int& y1) const;
    // The rectangle (in this compositor's own coordinates) touched since the last call;
    // empty (x1 <= x0) when nothing was.
    void TakeDirty(int& x0, int& y0, int& x1, int& y1)
    {
        x0 = dx0_, y0 = dy0_, x1 = dx1_, y1 = dy1_;
        if (x1 <= x0 || y1 <= y0) x0 = y0 = x1 = y1 = 0;
        dx0_ = width_, dy0_ = height_, dx1_ = 0, dy1_ = 0;
    }

private:
    const GifDocument& doc_;
    int ox_, oy_;
    int width_, height_;
    size_t next_ = 0;
    std::vector<Rgba> screen_, before_;
    ScreenCompositor screen_compositor_;
    Rgba lut_[256] = {};
    uint32_t delay_ = 0;
    bool changed_ = false;
    int bx0_ = 0, by0_ = 0, bx1_ = 0, by1_ = 0;  // what the last step could touch (before_ holds it)
    bool first_ = true;
    int dx0_ = 1 << 30, dy0_ = 1 << 30, dx1_ = 0, dy1_ = 0;  // touched since TakeDirty
};

struct ComposedPicture {
    std::vector<Rgba> pixels;
    uint32_t delay = 0;
};
// Every picture at once (for tests and small files).
std::vector<ComposedPicture> ComposeAll(const GifDocument& doc);

// Reads a GIF file for composing (no report lines). False when it cannot be read as a GIF.
bool ReadForCompose(const std::string& path, GifDocument& doc);
// The same for the bytes of a whole file.
bool ReadForCompose(const std::vector<uint8_t>& bytes, GifDocument& doc);

// True when both show the same pictures for the same times: runs of equal pictures count as
// one picture shown for their summed time; a still picture's time does not matter. Large
// pictures are compared on up to `threads` threads (the same answer on any number).
bool SameLook(const GifDocument& a, const GifDocument& b, int threads = 1);
