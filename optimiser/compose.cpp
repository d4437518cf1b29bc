#include "optimiser/compose.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/gif_io.h"
#include "codec/job_group.h"

Compositor::Compositor(const GifDocument& doc) : Compositor(doc, 0, 0, doc.ScreenWidth(), doc.ScreenHeight()) {}

Compositor::Compositor(const GifDocument& doc, int left, int top, int right, int bottom)
    : doc_(doc), ox_(left), oy_(top), width_(std::max(right - left, 0)), height_(std::max(bottom - top, 0)),
      screen_(size_t(width_) * height_, 0)
{
    screen_compositor_.Attach(screen_.data(), width_, height_, size_t(width_));
}

bool Compositor::Next()
{
    if (next_ >= doc_.FFrames.size()) return false;
    const BMPItem& f = *doc_.FFrames[next_];
    const bool first = next_++ == 0;

    const int fx = f.SrcLeft() - ox_, fy = f.SrcTop() - oy_;
    const ScreenRect shown = screen_compositor_.Clip(fx, fy, f.SrcWidth(), f.SrcHeight());
    // The part of the screen this step can touch: the last frame's rectangle when its
    // disposal acts, and this frame's. Kept as it was, to tell whether anything changed.
    int bx0 = shown.x, by0 = shown.y, bx1 = shown.x + shown.w, by1 = shown.y + shown.h;
    const ScreenRect p = screen_compositor_.PendingDisposal();
    if (!p.Empty()) {
        if (shown.Empty()) bx0 = p.x, by0 = p.y, bx1 = p.x + p.w, by1 = p.y + p.h;
        bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y);
        bx1 = std::max(bx1, p.x + p.w), by1 = std::max(by1, p.y + p.h);
    }
    const int bw = bx1 - bx0, bh = by1 - by0;
    if (!first && bw > 0 && bh > 0) {
        before_.resize(size_t(bw) * bh);
        for (int y = 0; y < bh; ++y)
            std::memcpy(before_.data() + size_t(y) * bw, screen_.data() + size_t(by0 + y) * width_ + bx0,
                        size_t(bw) * sizeof(Rgba));
    }

    // The frame's colours: its own table, else the file's, entries past the table black
    // (only worked out when something of the frame is to be drawn here).
    if (!shown.Empty()) {
        std::fill(std::begin(lut_), std::end(lut_), MakeRgba(0, 0, 0));
        const uint8_t* table = nullptr;
        int entries = 0;
        if (f.SrcDescriptor[DescPacked] & 0x80) {
            table = f.SrcPalette;
            entries = ColourTableEntries(f.SrcDescriptor[DescPacked]);
        } else if (doc_.FSrcHeader[HdrPacked] & 0x80) {
            table = doc_.FSrcGlobalPalette;
            entries = ColourTableEntries(doc_.FSrcHeader[HdrPacked]);
        }
        for (int k = 0; k < entries; ++k) lut_[k] = MakeRgba(table[3 * k], table[3 * k + 1], table[3 * k + 2]);
    }
    screen_compositor_.BeginFrame(fx, fy, f.SrcWidth(), f.SrcHeight(), f.SrcDisposal(),
                                  f.SrcTransparent() ? f.SrcTransparentIndex() : -1, lut_);
    screen_compositor_.DrawFrame(f.SrcPixels.get());

    if (bw > 0 && bh > 0) {
        dx0_ = std::min(dx0_, bx0), dy0_ = std::min(dy0_, by0);
        dx1_ = std::max(dx1_, bx1), dy1_ = std::max(dy1_, by1);
    }
    bx0_ = bx0, by0_ = by0, bx1_ = bx1, by1_ = by1;
    first_ = first;
    changed_ = first;
    for (int y = 0; y < bh && !changed_ && bw > 0; ++y)
        changed_ = std::memcmp(before_.data() + size_t(y) * bw, screen_.data() + size_t(by0 + y) * width_ + bx0,
                               size_t(bw) * sizeof(Rgba)) != 0;
    delay_ = f.SrcDelay();
    return true;
}

void Compositor::ChangedBox(int& x0, int& y0, int& x1, int& y1) const
{
    x0 = y0 = x1 = y1 = 0;
    const int bw = bx1_ - bx0_, bh = by1_ - by0_;
    if (!changed_ || bw <= 0 || bh <= 0) return;
    if (first_) {
        x0 = bx0_, y0 = by0_, x1 = bx1_, y1 = by1_;
        return;
    }
    int cx0 = bw, cx1 = 0, cy0 = bh, cy1 = 0;
    for (int y = 0; y < bh; ++y) {
        const Rgba* a = before_.data() + size_t(y) * bw;
        const Rgba* b = screen_.data() + size_t(by0_ + y) * width_ + bx0_;
        if (std::memcmp(a, b, size_t(bw) * sizeof(Rgba)) == 0) continue;
        int l = 0, r = bw;
        while (a[l] == b[l]) ++l;
        while (a[r - 1] == b[r - 1]) --r;
        cx0 = std::min(cx0, l), cx1 = std::max(cx1, r);
        if (cy0 == bh) cy0 = y;
        cy1 = y + 1;
    }
    if (cx1 <= cx0) return;
    x0 = bx0_ + cx0, y0 = by0_ + cy0, x1 = bx0_ + cx1, y1 = by0_ + cy1;
}

std::vector<ComposedPicture> ComposeAll(const GifDocument& doc)
{
    std::vector<ComposedPicture> out;
    Compositor c(doc);
    while (c.Next()) out.push_back({c.Picture(), c.Delay()});
    return out;
}

namespace {

class QuietHost : public CodecHost {
public:
    void Report(const char*) override {}
    bool Traces() const override { return false; }
};

}  // namespace

bool ReadForCompose(const std::string& path, GifDocument& doc)
{
    QuietHost quiet;
    doc.FSourceName = path;
    doc.FBatchRunning = true;  // no summary line
    doc.FComposeOnly = true;
    return ReadGif(doc, quiet);
}

bool ReadForCompose(const std::vector<uint8_t>& bytes, GifDocument& doc)
{
    QuietHost quiet;
    doc.FSourceName = "(in memory)";
    doc.FBatchRunning = true;  // no summary line
    doc.FComposeOnly = true;
    return ReadGifBytes(doc, quiet, bytes.data(), bytes.size());
}

namespace {

// Pictures of this many pixel steps (screen pixels times frames) are compared on helper
// threads when there are any; below it, starting them costs more than they save.
constexpr int64_t kThreadedLookWork = int64_t(1) << 22;

// The part of the screen that any frame reaches; the rest stays transparent throughout.
void FramesBox(const GifDocument& doc, int& x0, int& y0, int& x1, int& y1)
{
    const int w = doc.ScreenWidth(), h = doc.ScreenHeight();
    for (const BMPItem* f : doc.FFrames) {
        const int fx0 = std::min<int>(f->SrcLeft(), w), fy0 = std::min<int>(f->SrcTop(), h);
        const int fx1 = std::min(f->SrcLeft() + f->SrcWidth(), w), fy1 = std::min(f->SrcTop() + f->SrcHeight(), h);
        if (fx1 <= fx0 || fy1 <= fy0) continue;
        x0 = std::min(x0, fx0), y0 = std::min(y0, fy0);
        x1 = std::max(x1, fx1), y1 = std::max(y1, fy1);
    }
}

// Both step run by run over one band of the screen: a run is a picture and the frames
// after it that change nothing there.
bool SameLookIn(const GifDocument& a, const GifDocument& b, int x0, int y0, int x1, int y1, int64_t& budget)
{
    Compositor ca(a, x0, y0, x1, y1), cb(b, x0, y0, x1, y1);
    bool moreA = ca.Next(), moreB = cb.Next();
    int runs = 0;
    bool timesMatch = true;
    while (moreA && moreB) {
        // Both showed the same before; they can differ only where either has drawn since.
        int rx0, ry0, rx1, ry1;
        ca.TakeDirty(rx0, ry0, rx1, ry1);
        int sx0, sy0, sx1, sy1;
        cb.TakeDirty(sx0, sy0, sx1, sy1);
        if (sx1 > sx0) {
            if (rx1 <= rx0) rx0 = sx0, ry0 = sy0, rx1 = sx1, ry1 = sy1;
            rx0 = std::min(rx0, sx0), ry0 = std::min(ry0, sy0), rx1 = std::max(rx1, sx1), ry1 = std::max(ry1, sy1);
        }
        for (int y = ry0; y < ry1; ++y)
            if (std::memcmp(ca.Picture().data() + size_t(y) * ca.Width() + rx0,
                            cb.Picture().data() + size_t(y) * cb.Width() + rx0, size_t(rx1 - rx0) * sizeof(Rgba)))
                return false;
        uint64_t ta = ca.Delay(), tb = cb.Delay();
        while ((moreA = ca.Next()) && !ca.Changed()) ta += ca.Delay();
        while ((moreB = cb.Next()) && !cb.Changed()) tb += cb.Delay();
        if (ta != tb) timesMatch = false;
        ++runs;
    }
    budget -= int64_t(a.FFrames.size() + b.FFrames.size()) + int64_t(x1 - x0) * (y1 - y0) / 64;
    return moreA == moreB && (timesMatch || runs <= 1);
}

}  // namespace

bool SameLook(const GifDocument& a, const GifDocument& b, int threads)
{
    if (a.ScreenWidth() != b.ScreenWidth() || a.ScreenHeight() != b.ScreenHeight()) return false;
    if (a.FFrames.empty() != b.FFrames.empty()) return false;
    int x0 = a.ScreenWidth(), y0 = a.ScreenHeight(), x1 = 0, y1 = 0;
    FramesBox(a, x0, y0, x1, y1);
    FramesBox(b, x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0) {
        // Nothing is ever drawn: both show a transparent screen.
        int64_t unlimited = INT64_MAX;
        return SameLookIn(a, b, 0, 0, 0, 0, unlimited);
    }
    // Bands of a bounded number of pixels keep the memory small on huge screens; two
    // sequences show the same at every moment exactly when every band does. A band is
    // only as wide as the frames that reach into it, and skipped when none does.
    constexpr int64_t kBandPixels = int64_t(1) << 22;
    int64_t budget = int64_t(1) << 26;  // frame steps, and pixels / 64
    const int rows = int(std::max<int64_t>(1, kBandPixels / (x1 - x0)));
    std::vector<std::pair<int, int>> spans;
    // What each region costs of the budget does not depend on how it compares: a check
    // that would run out fails before any composing, and one that would not may compare
    // its regions in any order, in stripes of rows on helper threads (a region shows the
    // same exactly when each of its stripes does).
    struct Region {
        int x0, y0, x1, y1;
    };
    std::vector<Region> regions;
    const int64_t frames = int64_t(a.FFrames.size() + b.FFrames.size());
    int64_t work = 0;
    for (int y = y0; y < y1; y += rows) {
        const int yEnd = std::min(y + rows, y1);
        // Pixels are independent of each other: the band splits into the stretches of
        // columns that frames reach, and nothing is ever drawn between them.
        spans.clear();
        for (const GifDocument* d : {&a, &b})
            for (const BMPItem* f : d->FFrames) {
                if (f->SrcTop() >= yEnd || f->SrcTop() + f->SrcHeight() <= y || f->SrcWidth() == 0) continue;
                const int l = f->SrcLeft(), r = std::min(f->SrcLeft() + f->SrcWidth(), x1);
                if (r > l) spans.emplace_back(l, r);
            }
        std::sort(spans.begin(), spans.end());
        for (size_t k = 0; k < spans.size();) {
            int l = spans[k].first, r = spans[k].second;
            for (++k; k < spans.size() && spans[k].first <= r; ++k) r = std::max(r, spans[k].second);
            // A file of countless tiny frames spread over a huge screen would take too
            // long; such a check counts as failed, which keeps the version known to be right.
            if (budget < 0) return false;
            regions.push_back({l, y, r, yEnd});
            budget -= frames + int64_t(r - l) * (yEnd - y) / 64;
            work += frames * (r - l) * (yEnd - y);
        }
    }
    if (threads <= 1 || work < kThreadedLookWork) {
        int64_t unlimited = INT64_MAX;
        for (const Region& g : regions)
            if (!SameLookIn(a, b, g.x0, g.y0, g.x1, g.y1, unlimited)) return false;
        return true;
    }
    std::vector<Region> stripes;
    for (const Region& g : regions) {
        const int height = g.y1 - g.y0, parts = std::max(1, std::min(threads * 2, height / 16));
        for (int k = 0; k < parts; ++k)
            stripes.push_back({g.x0, g.y0 + height * k / parts, g.x1, g.y0 + height * (k + 1) / parts});
    }
    std::vector<char> same(stripes.size(), 0);
    JobGroup jobs(threads);
    for (size_t k = 0; k < stripes.size(); ++k)
        jobs.Add([&, k](int) {
            int64_t unlimited = INT64_MAX;
            const Region& g = stripes[k];
            same[k] = SameLookIn(a, b, g.x0, g.y0, g.x1, g.y1, unlimited);
        });
    jobs.Wait();
    return std::find(same.begin(), same.end(), 0) == same.end();
}
