/*
 * Draws indexed frames onto a caller's pixel buffer, one after another. BeginFrame first undoes
 * the previous frame as its disposal asks, then places the new one and, for disposal 3, saves what
 * lies beneath it. DrawRow and DrawFrame then write through the lookup table, touching only the
 * visible rectangle shown_. That rectangle and disposal_ stay behind for the next BeginFrame, so
 * the order is Attach, BeginFrame, then rows.
 */
#include "codec/screen_compositor.h"

#include <algorithm>
#include <cstring>

void ScreenCompositor::Attach(uint32_t* pixels, int width, int height, size_t stride)
{
    screen_ = pixels;
    // Negative sizes become 0, since std::clamp in Clip needs an upper bound that is not below the
    // lower one.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    stride_ = stride;
}

void ScreenCompositor::Reset()
{
    shown_ = disposed_ = ScreenRect();
    disposal_ = 0;
    fw_ = 0;
    saved_.clear();
}

ScreenRect ScreenCompositor::Clip(int left, int top, int width, int height) const
{
    ScreenRect r;
    r.x = std::clamp(left, 0, width_);
    r.y = std::clamp(top, 0, height_);
    // On a screen 10 wide, left -3 and width 8 give x 0 and w 5; left 12 gives x 10 and w 0.
    r.w = std::max(std::min(left + width, width_) - r.x, 0);
    r.h = std::max(std::min(top + height, height_) - r.y, 0);
    if (r.w == 0 || r.h == 0) r.w = r.h = 0;
    return r;
}

ScreenRect ScreenCompositor::PendingDisposal() const
{
    return (disposal_ == 2 || disposal_ == 3) && !shown_.Empty() ? shown_ : ScreenRect();
}

void ScreenCompositor::BeginFrame(int left, int top, int width, int height, int disposal, int transparent,
                                  const uint32_t* lut)
{
    // The frame shown last goes away as its disposal says.
    disposed_ = PendingDisposal();
    const ScreenRect& p = disposed_;
    if (!p.Empty() && disposal_ == 2) {
        for (int y = p.y; y < p.y + p.h; ++y) std::fill_n(screen_ + size_t(y) * stride_ + p.x, p.w, clear_);
    } else if (!p.Empty() && disposal_ == 3 && saved_.size() == size_t(p.w) * p.h) {
        for (int y = 0; y < p.h; ++y)
            std::memcpy(screen_ + size_t(p.y + y) * stride_ + p.x, saved_.data() + size_t(y) * p.w,
                        size_t(p.w) * sizeof(uint32_t));
    }

    fx_ = left;
    fy_ = top;
    fw_ = std::max(width, 0);
    shown_ = Clip(left, top, width, height);
    disposal_ = disposal;
    transparent_ = transparent;
    lut_ = lut;
    // The copy is taken after the previous disposal has acted and before any row of this frame is
    // drawn, so it holds exactly what this frame will cover.
    if (disposal_ == 3) {
        const ScreenRect& s = shown_;
        saved_.resize(size_t(s.w) * s.h);
        for (int y = 0; y < s.h; ++y)
            std::memcpy(saved_.data() + size_t(y) * s.w, screen_ + size_t(s.y + y) * stride_ + s.x,
                        size_t(s.w) * sizeof(uint32_t));
    }
}

void ScreenCompositor::DrawRow(int row, const uint8_t* indices, int n)
{
    const int y = fy_ + row;
    if (shown_.Empty() || y < shown_.y || y >= shown_.y + shown_.h) return;
    // A frame at left -3 has its first visible pixel in its column 3.
    const int from = shown_.x - fx_;  // first column of the frame that shows
    if (n < from + shown_.w) {
        padded_.assign(size_t(from + shown_.w), 0);
        if (n > 0) std::memcpy(padded_.data(), indices, size_t(n));
        indices = padded_.data();
    }
    const uint8_t* src = indices + from;
    uint32_t* dst = screen_ + size_t(y) * stride_ + shown_.x;
    const uint32_t* lut = lut_;
    const int w = shown_.w;
    int c = 0;
    if (transparent_ < 0) {
        for (; c + 4 <= w; c += 4) {
            const uint32_t a = lut[src[c]], b = lut[src[c + 1]], d = lut[src[c + 2]], e = lut[src[c + 3]];
            dst[c] = a, dst[c + 1] = b, dst[c + 2] = d, dst[c + 3] = e;
        }
        for (; c < w; ++c) dst[c] = lut[src[c]];
        return;
    }
    // Eight indices at a time: the clear ones come in runs (what a frame leaves as it was),
    // and a run of eight is skipped, eight without one drawn whole, without a branch a pixel.
    const uint8_t t = uint8_t(transparent_);
    // Multiplying by ones repeats t in each byte: 3 becomes 0x0303030303030303.
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull, all = ones * t;
    for (; c + 8 <= w; c += 8) {
        uint64_t v;
        std::memcpy(&v, src + c, 8);
        const uint64_t x = v ^ all;  // a zero byte where the index is the clear one
        if (x == 0) continue;
        // Nonzero exactly when x has a zero byte: 0x00 - 1 borrows and sets the high bit, while
        // 0x05 gives 0x04 & 0xFA & 0x80 = 0.
        if (((x - ones) & ~x & highs) == 0) {
            for (int k = 0; k < 8; ++k) dst[c + k] = lut[src[c + k]];
            continue;
        }
        for (int k = 0; k < 8; ++k)
            if (src[c + k] != t) dst[c + k] = lut[src[c + k]];
    }
    for (; c < w; ++c)
        if (src[c] != t) dst[c] = lut[src[c]];
}

void ScreenCompositor::DrawFrame(const uint8_t* pixels)
{
    // y counts screen rows and y - fy_ frame rows: with fy_ at -2, drawing starts at row 2 of the
    // buffer.
    for (int y = shown_.y; y < shown_.y + shown_.h; ++y)
        DrawRow(y - fy_, pixels + size_t(y - fy_) * fw_, fw_);
}
