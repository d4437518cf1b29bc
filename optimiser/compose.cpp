#include "optimiser/compose.h"

#include <algorithm>
#include <cstring>

#include "codec/gif_io.h"

Compositor::Compositor(const GifDocument& doc)
    : doc_(doc), width_(doc.ScreenWidth()), height_(doc.ScreenHeight()),
      screen_(size_t(width_) * height_, 0)
{
}

bool Compositor::Next()
{
    if (next_ >= doc_.FFrames.size()) return false;

    // The frame shown last goes away as its disposal says.
    if (pendingDisposal_ == 2) {
        for (int y = py_; y < py_ + ph_; ++y) std::fill_n(screen_.data() + size_t(y) * width_ + px_, pw_, Rgba(0));
    } else if (pendingDisposal_ == 3) {
        for (int y = 0; y < ph_; ++y)
            std::memcpy(screen_.data() + size_t(py_ + y) * width_ + px_, saved_.data() + size_t(y) * pw_,
                        size_t(pw_) * sizeof(Rgba));
    }

    const BMPItem& f = *doc_.FFrames[next_++];
    // The frame's colours: its own table, else the file's, entries past the table black.
    Rgba lut[256];
    std::fill(std::begin(lut), std::end(lut), MakeRgba(0, 0, 0));
    const uint8_t* table = nullptr;
    int entries = 0;
    if (f.SrcDescriptor[DescPacked] & 0x80) {
        table = f.SrcPalette;
        entries = 2 << (f.SrcDescriptor[DescPacked] & 7);
    } else if (doc_.FSrcHeader[HdrPacked] & 0x80) {
        table = doc_.FSrcGlobalPalette;
        entries = 2 << (doc_.FSrcHeader[HdrPacked] & 7);
    }
    for (int k = 0; k < entries; ++k) lut[k] = MakeRgba(table[3 * k], table[3 * k + 1], table[3 * k + 2]);
    const bool transparent = f.SrcControl[CtlPacked] & 1;
    const int clear = transparent ? f.SrcControl[CtlTransparent] : -1;

    const int fx = f.SrcLeft(), fy = f.SrcTop(), fw = f.SrcWidth(), fh = f.SrcHeight();
    const int x0 = std::min(fx, width_), y0 = std::min(fy, height_);
    const int x1 = std::min(fx + fw, width_), y1 = std::min(fy + fh, height_);
    px_ = x0;
    py_ = y0;
    pw_ = std::max(x1 - x0, 0);
    ph_ = std::max(y1 - y0, 0);
    if (pw_ == 0 || ph_ == 0) pw_ = ph_ = 0;
    pendingDisposal_ = (f.SrcControl[CtlPacked] >> 2) & 7;
    if (pendingDisposal_ == 3) {
        saved_.resize(size_t(pw_) * ph_);
        for (int y = 0; y < ph_; ++y)
            std::memcpy(saved_.data() + size_t(y) * pw_, screen_.data() + size_t(py_ + y) * width_ + px_,
                        size_t(pw_) * sizeof(Rgba));
    }

    const uint8_t* pixels = f.SrcPixels.get();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = pixels + size_t(y - fy) * fw + (x0 - fx);
        Rgba* dst = screen_.data() + size_t(y) * width_ + x0;
        for (int c = 0; c < pw_; ++c)
            if (src[c] != clear) dst[c] = lut[src[c]];
    }
    delay_ = GetLE16(f.SrcControl + CtlDelay);
    return true;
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
};

// Runs of equal consecutive pictures, each with its summed display time.
class Runs {
public:
    explicit Runs(const GifDocument& doc) : c_(doc) { more_ = c_.Next(); }

    bool Next(std::vector<Rgba>& picture, uint64_t& time)
    {
        if (!more_) return false;
        picture = c_.Picture();
        time = c_.Delay();
        while ((more_ = c_.Next()) && c_.Picture() == picture) time += c_.Delay();
        return true;
    }

private:
    Compositor c_;
    bool more_;
};

}  // namespace

bool ReadForCompose(const std::string& path, GifDocument& doc)
{
    QuietHost quiet;
    doc.FSourceName = path;
    doc.FBatchRunning = true;  // no summary line
    return ReadGif(doc, quiet);
}

bool SameLook(const GifDocument& a, const GifDocument& b)
{
    if (a.ScreenWidth() != b.ScreenWidth() || a.ScreenHeight() != b.ScreenHeight()) return false;
    Runs ra(a), rb(b);
    std::vector<Rgba> pa, pb;
    uint64_t ta = 0, tb = 0;
    int runs = 0;
    bool timesMatch = true;
    for (;;) {
        const bool ha = ra.Next(pa, ta), hb = rb.Next(pb, tb);
        if (ha != hb) return false;
        if (!ha) break;
        if (pa != pb) return false;
        if (ta != tb) timesMatch = false;
        ++runs;
    }
    return timesMatch || runs <= 1;
}
