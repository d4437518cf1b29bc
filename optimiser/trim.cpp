// Trimming the frames of the global-palette trial to the rectangle each one changes.
//
// The work picture holds palette indices as a renderer has them on screen when a frame is
// drawn: the previous frame's disposal has acted after that frame was shown, cells that
// hold no colour are kClearCell (never equal to an opaque index). A row or column at a
// frame's edge may go only when drawing it changes nothing on screen, and when its removal
// leaves the screen the same for the frames after it too.
#include <algorithm>
#include <cstring>
#include <vector>

#include "optimiser/optimiser.h"

bool RowsDiffer(bool wildcard, const uint16_t* canvas, const uint8_t* frame, int n, bool restoresBackground)
{
    if (restoresBackground) {
        // The area is cleared after the frame is shown: leaving a pixel out keeps the
        // canvas there, which is only the same when the pixel draws nothing on a clear cell.
        for (int i = 0; i < n; ++i)
            if (!(wildcard && frame[i] == 0 && canvas[i] == kClearCell)) return true;
        return false;
    }
    if (wildcard) {
        for (int i = 0; i < n; ++i)
            if (frame[i] != 0 && canvas[i] != frame[i]) return true;
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (canvas[i] != frame[i]) return true;
    return false;
}

namespace {

struct Rect {
    int x, y, w, h;
};

// The part of the screen that frames reach (the rest never changes), in screen coordinates.
class TrimCanvas {
public:
    TrimCanvas(int left, int top, int right, int bottom)
        : x0_(left), y0_(top), x1_(std::max(right, left)), y1_(std::max(bottom, top)), w_(x1_ - x0_),
          cells_(size_t(w_) * (y1_ - y0_), kClearCell)
    {
    }

    int Left() const { return x0_; }
    int Top() const { return y0_; }
    int Right() const { return x1_; }
    int Bottom() const { return y1_; }
    // The cell at (x, y), which must lie inside.
    const uint16_t* Cell(int x, int y) const { return cells_.data() + size_t(y - y0_) * w_ + (x - x0_); }
    uint16_t* Cell(int x, int y) { return cells_.data() + size_t(y - y0_) * w_ + (x - x0_); }

    Rect Clip(const Rect& r) const
    {
        const int x0 = std::max(r.x, x0_), y0 = std::max(r.y, y0_);
        const int x1 = std::min(r.x + r.w, x1_), y1 = std::min(r.y + r.h, y1_);
        if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void Draw(const Rect& r, const uint8_t* px, bool transparent)
    {
        const Rect v = Clip(r);
        for (int yy = v.y; yy < v.y + v.h; ++yy) {
            const uint8_t* src = px + size_t(yy - r.y) * r.w + (v.x - r.x);
            uint16_t* dst = Cell(v.x, yy);
            // Written as a select over the whole row, which the compiler does many cells at a time.
            if (transparent) {
                for (int c = 0; c < v.w; ++c) dst[c] = src[c] ? uint16_t(src[c]) : dst[c];
            } else {
                for (int c = 0; c < v.w; ++c) dst[c] = src[c];
            }
        }
    }

    void Save(const Rect& r, std::vector<uint16_t>& out) const
    {
        const Rect v = Clip(r);
        out.resize(size_t(v.w) * v.h);
        for (int yy = 0; yy < v.h; ++yy)
            std::memcpy(out.data() + size_t(yy) * v.w, Cell(v.x, v.y + yy), size_t(v.w) * sizeof(uint16_t));
    }

    // Each returns whether any cell changed.
    bool Restore(const Rect& r, const std::vector<uint16_t>& saved)
    {
        const Rect v = Clip(r);
        bool changed = false;
        for (int yy = 0; yy < v.h; ++yy) {
            uint16_t* dst = Cell(v.x, v.y + yy);
            const uint16_t* src = saved.data() + size_t(yy) * v.w;
            if (std::memcmp(dst, src, size_t(v.w) * sizeof(uint16_t)) != 0) {
                changed = true;
                std::memcpy(dst, src, size_t(v.w) * sizeof(uint16_t));
            }
        }
        return changed;
    }
    bool Clear(const Rect& r)
    {
        const Rect v = Clip(r);
        bool changed = false;
        for (int yy = v.y; yy < v.y + v.h; ++yy) {
            uint16_t* dst = Cell(v.x, yy);
            for (int c = 0; c < v.w; ++c)
                if (dst[c] != kClearCell) {
                    changed = true;
                    dst[c] = kClearCell;
                }
        }
        return changed;
    }

private:
    int x0_, y0_, x1_, y1_, w_;
    std::vector<uint16_t> cells_;
};

int Disposal(const BMPItem& f) { return f.OutDisposal(); }

// The counts of edge rows and columns that may go.
struct Cut {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class FrameTrimmer {
public:
    FrameTrimmer(const TrimCanvas& canvas, const BMPItem& f)
        : canvas_(canvas), px_(f.OutPixels.get()), x_(f.OutLeft()), y_(f.OutTop()), w_(f.OutWidth()),
          h_(f.OutHeight()), t_(f.OutTransparent()), clears_(Disposal(f) == 2)
    {
        // Columns of the frame that lie on the screen; the rest is never seen.
        c0_ = std::clamp(canvas.Left() - x_, 0, w_);
        c1_ = std::clamp(canvas.Right() - x_, c0_, w_);
    }

    bool RowSame(int r) const
    {
        const int yy = y_ + r;
        if (yy < canvas_.Top() || yy >= canvas_.Bottom() || c1_ <= c0_) return true;
        return !RowsDiffer(t_, canvas_.Cell(x_ + c0_, yy), px_ + size_t(r) * w_ + c0_, c1_ - c0_, clears_);
    }

    bool ColumnSame(int c, int r0, int r1) const
    {
        if (c < c0_ || c >= c1_) return true;
        for (int r = r0; r < r1; ++r) {
            const int yy = y_ + r;
            if (yy < canvas_.Top() || yy >= canvas_.Bottom()) continue;
            const uint16_t cell = *canvas_.Cell(x_ + c, yy);
            const uint8_t v = px_[size_t(r) * w_ + c];
            const bool same = clears_ ? (t_ && v == 0 && cell == kClearCell) : ((t_ && v == 0) || cell == v);
            if (!same) return false;
        }
        return true;
    }

    // Top count equal to the height: the frame changes nothing.
    Cut Measure() const
    {
        Cut cut;
        while (cut.top < h_ && RowSame(cut.top)) ++cut.top;
        if (cut.top == h_) return cut;
        while (cut.bottom < h_ - cut.top && RowSame(h_ - 1 - cut.bottom)) ++cut.bottom;
        const int r0 = cut.top, r1 = h_ - cut.bottom;
        while (cut.left < w_ && ColumnSame(cut.left, r0, r1)) ++cut.left;
        while (cut.right < w_ - cut.left && ColumnSame(w_ - 1 - cut.right, r0, r1)) ++cut.right;
        return cut;
    }

private:
    const TrimCanvas& canvas_;
    const uint8_t* px_;
    int x_, y_, w_, h_;
    bool t_, clears_;
    int c0_ = 0, c1_ = 0;
};

void ApplyCut(BMPItem& f, const Cut& cut)
{
    const int w = f.OutWidth(), h = f.OutHeight();
    const int nw = w - cut.left - cut.right, nh = h - cut.top - cut.bottom;
    uint8_t* px = f.OutPixels.get();
    if (nw > 0)
        for (int r = 0; r < nh; ++r)
            std::memmove(px + size_t(r) * nw, px + size_t(r + cut.top) * w + cut.left, size_t(nw));
    PutLE16(f.OutDescriptor + DescLeft, uint16_t(f.OutLeft() + cut.left));
    PutLE16(f.OutDescriptor + DescTop, uint16_t(f.OutTop() + cut.top));
    PutLE16(f.OutDescriptor + DescWidth, uint16_t(nw));
    PutLE16(f.OutDescriptor + DescHeight, uint16_t(nh));
}

}  // namespace

void TrimFrames(GifDocument& doc, CodecHost& host)
{
    // The logical screen keeps its size: frames are trimmed inside it, never the screen.
    if (doc.FFrames.size() < 2 || !(doc.FOutHeader[HdrPacked] & 0x80)) return;
    TraceLine(host, "Попытка усекания...");

    // Only the part of the screen that frames reach is ever compared or drawn.
    const int W = GetLE16(doc.FOutHeader + HdrWidth), H = GetLE16(doc.FOutHeader + HdrHeight);
    int bx0 = W, by0 = H, bx1 = 0, by1 = 0;
    for (const BMPItem* f : doc.FFrames) {
        const int x0 = std::min<int>(f->OutLeft(), W), y0 = std::min<int>(f->OutTop(), H);
        const int x1 = std::min(f->OutLeft() + f->OutWidth(), W), y1 = std::min(f->OutTop() + f->OutHeight(), H);
        if (x1 <= x0 || y1 <= y0) continue;
        bx0 = std::min(bx0, x0), by0 = std::min(by0, y0), bx1 = std::max(bx1, x1), by1 = std::max(by1, y1);
    }
    // A work picture past this size would take more memory than trimming is worth.
    if (bx1 > bx0 && by1 > by0 && int64_t(bx1 - bx0) * (by1 - by0) > (int64_t(1) << 27)) {
        TraceLine(host, "Frames spread too wide to trim; left as they are");
        return;
    }
    TrimCanvas canvas(bx0, by0, bx1, by1);
    std::vector<uint16_t> saved;
    // Whether the screen still shows the picture of the last frame drawn. A frame that
    // changes nothing may only be dropped (its time going to the frame before) then.
    bool showsLast = true;
    // The first frame that is shown stays whole (also when empty frames come before it).
    bool shownAny = false;

    for (size_t i = 0; i < doc.FFrames.size(); ++i) {
        BMPItem& f = *doc.FFrames[i];
        if (f.OutHeight() == 0) continue;
        const int d = Disposal(f);

        if (shownAny) {
            const int w = f.OutWidth(), h = f.OutHeight();
            Cut cut = FrameTrimmer(canvas, f).Measure();
            if (cut.top == h) {
                if (w > 0 && (d == 3 || !showsLast)) {
                    // Keep the top-left pixel, which changes nothing either.
                    cut = Cut{0, w - 1, 0, h - 1};
                } else if (!showsLast) {
                    cut = Cut{};  // an empty-width frame that must keep its time: leave it
                }
            }
            if (cut.left || cut.right || cut.top || cut.bottom) {
                TraceLine(host, "#%d отсекаю (LX=%d,RX=%d,TY=%d,BY=%d)", int(i), cut.left, cut.right, cut.top,
                          cut.bottom);
                ApplyCut(f, cut);
            }
            if (f.OutHeight() == 0) continue;  // dropped by the writer, its time goes to the frame before
        }

        shownAny = true;
        const Rect r{f.OutLeft(), f.OutTop(), f.OutWidth(), f.OutHeight()};
        if (d == 3) canvas.Save(r, saved);
        canvas.Draw(r, f.OutPixels.get(), f.OutTransparent());
        showsLast = true;
        if (d == 2 && canvas.Clear(r)) showsLast = false;
        if (d == 3 && canvas.Restore(r, saved)) showsLast = false;
    }
}
