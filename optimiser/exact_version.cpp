// The exact version: the composed pictures of the source, coded again frame by frame with
// whatever rectangle, disposal, transparency, table and LZW stream codes shortest.
//
// Frames are chosen one after another. For each picture that differs from the one before,
// every disposal the previous frame could have (leave, clear to background, restore what was
// under it) gives a screen the new frame is drawn on; the frame covers the pixels that
// differ from that screen, and its unchanged pixels may be transparent, keep their colour, or
// take whichever of the two lets the LZW string go on. Each way is coded (with the project's
// LZW encoder, or the one that makes those choices) and the shortest wins; its stream is
// then coded once more by the coder that chooses its parse and where to start over.
// Where the screen is the one the source's own frame was drawn on, that frame (its clear
// pixels, the colours it draws again) is one more way; when it and the shortest other way
// code within 3 % of each other, both are coded once more and the shorter stays, so that
// the version codes about as short as the source's own frames coded anew, or shorter.
// The global table is ordered so that the pictures that draw few colours find them at low
// indices (a frame's code size follows the highest index it draws), or as the source's
// table was when that codes fewer bits by estimate; each frame takes as its
// transparent index one it does not draw, or a table of its own when that is shorter. The
// unchanged pixels can also be tried left clear where the source's own frame left them
// clear, and filled so that each row holds the fewest runs. A frame whose next picture
// cannot be reached (a pixel must become clear where nothing clears it) never takes that
// disposal; "leave" always reaches any picture that clears no pixel, and clearing to
// background reaches the others when the previous frame covered them.
#include "optimiser/exact_version.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/job_group.h"
#include "codec/lzw.h"
#include "codec/lzw_memory.h"
#include "codec/lzw_tuned.h"
#include "optimiser/choice_lzw.h"
#include "optimiser/compose.h"
#include "optimiser/gif_comments.h"
#include "optimiser/optimiser.h"
#include "optimiser/spare_hands.h"

namespace {

// Coded size of indices (sub-blocks and terminator), or 0 when they cannot be coded.
[[maybe_unused]] size_t LzwSize(const std::vector<uint8_t>& px, int codeSize, LzwClear clear, std::vector<uint8_t>* out = nullptr)
{
    MemoryLzw lzw(px.data(), px.size(), out);
    if (!lzw.Encode(codeSize, clear)) return 0;
    return lzw.Size();
}

// The usual encoder over memory, for a coding that only counts when it comes out shorter
// than `bound` bytes: once that many are out it takes no more input, and the coding is
// known to lose (what a stream puts out before its input ends is what the whole stream
// begins with, so the whole one would be longer still).
class BoundedLzw : public GIFLZW {
public:
    BoundedLzw(const uint8_t* input, size_t count, size_t bound, std::vector<uint8_t>* sink)
        : in_(input), left_(count), total_(count), bound_(bound), sink_(sink) {}
    int ReadBytes(uint8_t* buffer, int n) override
    {
        if (size_ >= bound_) {
            cut_ = true;
            return 0;
        }
        const size_t take = std::min(size_t(std::max(n, 0)), left_);
        if (take) std::memcpy(buffer, in_, take);
        in_ += take;
        left_ -= take;
        return int(take);
    }
    void PutRow(const uint8_t* bytes, int n) override
    {
        if (n <= 0) return;
        if (!cut_) sink_->insert(sink_->end(), bytes, bytes + n);
        size_ += size_t(n);
    }
    // All of it, as the plain coder is told: the dictionary is sized the same.
    size_t InputSize() const override { return total_; }
    // The stream's bytes, or 0 when it was cut off (or could not be coded).
    size_t Code(int codeSize)
    {
        if (!Encode(codeSize, kClearWhenFull) || cut_) return 0;
        return size_;
    }

private:
    const uint8_t* in_;
    size_t left_, total_, bound_;
    std::vector<uint8_t>* sink_;
    size_t size_ = 0;
    bool cut_ = false;
};

// Colour (never 0, the clear token) to a small number, open addressing.
class ColourMap {
public:
    explicit ColourMap(int slotsLog2 = 10)
        : mask_((1u << slotsLog2) - 1), shift_(32 - slotsLog2), keys_(size_t(mask_) + 1, 0), vals_(keys_.size(), 0) {}
    int Find(Rgba c) const
    {
        for (uint32_t s = Hash(c);; s = (s + 1) & mask_) {
            if (keys_[s] == c) return vals_[s];
            if (keys_[s] == 0) return -1;
        }
    }
    // The colour's number, given the next one when it is new; -1 once `limit` colours are held.
    int Add(Rgba c, int limit)
    {
        uint32_t s = Hash(c);
        for (; keys_[s] != 0; s = (s + 1) & mask_)
            if (keys_[s] == c) return vals_[s];
        if (count_ >= limit) return -1;
        keys_[s] = c;
        vals_[s] = count_;
        colours_.push_back(c);
        return count_++;
    }
    int Count() const { return count_; }
    Rgba Colour(int number) const { return colours_[size_t(number)]; }

    // Find over the map as it stands, for loops that store bytes between lookups: held
    // apart from the map, its pointers need not be read again after each store. Stays
    // valid while colours are added (the slots never move).
    class Reader {
    public:
        explicit Reader(const ColourMap& m) : keys_(m.keys_.data()), vals_(m.vals_.data()), mask_(m.mask_), shift_(m.shift_) {}
        int Find(Rgba c) const
        {
            for (uint32_t s = (c * 0x9E3779B1u) >> shift_;; s = (s + 1) & mask_) {
                const Rgba k = keys_[s];
                if (k == c) return vals_[s];
                if (k == 0) return -1;
            }
        }

    private:
        const Rgba* keys_;
        const int* vals_;
        uint32_t mask_;
        int shift_;
    };
    void Clear()
    {
        // Every key goes, so emptying the slots one by one leaves no probe run broken.
        for (Rgba c : colours_) {
            uint32_t s = Hash(c);
            while (keys_[s] != c) s = (s + 1) & mask_;
            keys_[s] = 0;
        }
        colours_.clear();
        count_ = 0;
    }

private:
    // The top bits of the product: they depend on every bit of the colour (the middle ones
    // did not see blue's top bits, and colours differing only there took one run of slots).
    uint32_t Hash(Rgba c) const { return (c * 0x9E3779B1u) >> shift_; }
    uint32_t mask_;
    int shift_;
    std::vector<Rgba> keys_;
    std::vector<int> vals_;
    std::vector<Rgba> colours_;
    int count_ = 0;
};

// Fills one row of a frame: each unchanged pixel (free) takes its colour or the clear
// index so that the row holds the fewest runs of equal values, which the LZW strings follow.
// Without the row before, among the fillings with as few runs the one that draws the most
// wins. With it (`above`), a pixel unlike the one above it and an unchanged pixel drawn
// cost too, weighed against the runs rather than below them: a row that repeats the one
// above, clear where that is clear, codes shorter even with a few more runs (over dithered
// screen recordings, 1 to 2 % shorter than the fewest runs with the row above as a
// tie-break). `before` is the value coded just before the row.
constexpr uint64_t kUnlikeAbove = 8, kDrawnAgain = 4;
void FewestRuns(const uint8_t* colour, const uint8_t* free, size_t w, uint8_t clear, const uint8_t* above,
                const uint8_t* before, uint8_t* out, std::vector<uint8_t>& from)
{
    if (w == 0) return;
    from.resize(2 * w);
    const uint64_t run = uint64_t(w) + 1;  // without the row above: more than any row of tie-breaks
    uint64_t cost[2] = {0, 0};
    uint8_t val[2] = {0, 0};
    for (size_t x = 0; x < w; ++x) {
        const uint8_t nv[2] = {colour[x], free[x] ? clear : colour[x]};
        uint64_t nc[2];
        for (int s = 0; s < 2; ++s) {
            const uint64_t own = above ? kUnlikeAbove * (above[x] != nv[s]) + kDrawnAgain * (s == 0 && free[x])
                                       : (s == 1 && free[x]);
            if (x == 0) {
                nc[s] = own + (before && *before != nv[s] ? run : 0);
                from[s] = 0;
                continue;
            }
            const uint64_t c0 = cost[0] + (val[0] != nv[s] ? run : 0), c1 = cost[1] + (val[1] != nv[s] ? run : 0);
            from[2 * x + s] = c1 < c0 ? 1 : 0;
            nc[s] = std::min(c0, c1) + own;
        }
        cost[0] = nc[0], cost[1] = nc[1], val[0] = nv[0], val[1] = nv[1];
    }
    int s = cost[1] < cost[0] ? 1 : 0;
    for (size_t x = w; x-- > 0;) {
        out[x] = s == 1 && free[x] ? clear : colour[x];
        s = from[2 * x + s];
    }
}

// out = colour, with `clear` wherever free is set. (Apart arrays and a mask rather than a
// branch: the compiler codes it a vector at a time.)
void ClearWhereFree(const uint8_t* __restrict colour, const uint8_t* __restrict free, size_t n, uint8_t clear,
                    uint8_t* __restrict out)
{
    for (size_t k = 0; k < n; ++k) {
        const uint8_t m = uint8_t(-(free[k] != 0));
        out[k] = uint8_t((clear & m) | (colour[k] & ~m));
    }
}

// Whether any pixel of the row is unchanged (f), and whether any of those is clear (p).
void AnyUnchanged(const Rgba* __restrict p, const uint8_t* __restrict f, size_t n, bool& any, bool& clear)
{
    uint8_t rowFree = 0, rowClear = 0;
    for (size_t x = 0; x < n; ++x) rowFree |= f[x], rowClear |= uint8_t(f[x] & (p[x] == 0));
    any |= rowFree != 0;
    clear |= rowClear != 0;
}

// f[x] = whether p[x] is what the screen under it shows already (u, or clear without it).
void MarkUnchanged(const Rgba* __restrict p, const Rgba* __restrict u, uint8_t* __restrict f, size_t n)
{
    if (u) {
        for (size_t x = 0; x < n; ++x) f[x] = p[x] == u[x];
    } else {
        for (size_t x = 0; x < n; ++x) f[x] = p[x] == 0;
    }
}

// Of eight pixels, as bits (bit k: pixel k): those that differ from the screen under them
// (b; none: a clear screen), and those that differ and are clear. SSE2, which every x86-64
// processor has, compares four pixels an instruction; elsewhere the plain loop.
inline void DifferEight(const Rgba* a, const Rgba* b, uint32_t& differ, uint32_t& clearDiffer)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4));
    const __m128i b0 = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)) : zero;
    const __m128i b1 = b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4)) : zero;
    auto bits = [](__m128i lo, __m128i hi) {
        return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(lo)) | _mm_movemask_ps(_mm_castsi128_ps(hi)) << 4);
    };
    differ = ~bits(_mm_cmpeq_epi32(a0, b0), _mm_cmpeq_epi32(a1, b1)) & 0xFF;
    clearDiffer = differ & bits(_mm_cmpeq_epi32(a0, zero), _mm_cmpeq_epi32(a1, zero));
#else
    differ = clearDiffer = 0;
    for (int k = 0; k < 8; ++k) {
        const bool d = a[k] != (b ? b[k] : 0);
        differ |= uint32_t(d) << k;
        clearDiffer |= uint32_t(d && a[k] == 0) << k;
    }
#endif
}

// Bits set in each byte value.
constexpr std::array<uint8_t, 256> kBitsSet = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uint8_t((v & 1) + (v >> 1 & 1) + (v >> 2 & 1) + (v >> 3 & 1) + (v >> 4 & 1) +
                                                         (v >> 5 & 1) + (v >> 6 & 1) + (v >> 7 & 1));
    return t;
}();

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct FrameOut {
    Rect r;
    int disposal = 0;
    uint32_t delay = 0;
    bool transparent = false;
    int transparentIndex = 0;
    bool local = false;
    int bits = 1;                 // colour table bits (local) or code bits (global)
    std::vector<uint8_t> table;   // local table, 3 x 2^bits bytes
    std::vector<uint8_t> data;    // code size byte, sub-blocks and terminator
    bool interlaced = false;
    // Whether the frame needs a control extension as it was chosen, before its stream was
    // coded anew: what the next frame's choice goes by, whichever thread codes this one.
    bool plannedControl = false;
};

// One way of coding a frame, with its cost in bytes.
struct Coding {
    bool ok = false;
    bool plain = false;  // coded by the usual encoder, clearing when full
    size_t cost = 0;
    FrameOut frame;
    std::vector<uint8_t> indices;  // in stored row order
    // The source's own frame, when another way coded shorter by the first coder: the final
    // coder may still make it the shorter one.
    std::shared_ptr<Coding> runnerUp;
    bool usesGlobal = false;  // the frame or its runner-up draws with the global table
};

// Frames of more pixels than this are coded in fewer ways, to keep the time in bounds.
constexpr size_t kLargeFrame = 4096;
// A frame's codings go to helper threads only when there are this many pixels to code.
constexpr size_t kParallelPixels = 4096;
// Helper threads are started only for a file of this many pixels: below it, starting them
// and warming their memory took as long as the codings they took over.
constexpr uint64_t kParallelWork = uint64_t(1) << 20;
// Frames coded ahead hold copies of the screens, at most this many bytes of them.
constexpr uint64_t kAheadBytes = uint64_t(256) << 20;
constexpr uint64_t kHeavyPixels = uint64_t(16) << 20;

class ExactBuilder {
public:
    ExactBuilder(const GifDocument& doc, const ExactOptions& opt) : doc_(doc), opt_(opt), W_(doc.ScreenWidth()), H_(doc.ScreenHeight()) {}

    bool Build(std::vector<uint8_t>& gif)
    {
        if (doc_.FFrames.empty() || W_ == 0 || H_ == 0) return false;
        if (uint64_t(W_) * H_ > opt_.maxScreenPixels) return false;
        if (!Survey()) return false;
        uint64_t pixels = 0;
        for (const BMPItem* f : doc_.FFrames) pixels += f->PixelCount();
        if (opt_.threads > 1 && pictures_ > 1 && pixels >= kParallelWork)
            jobs_ = std::make_shared<JobGroup>(std::min(opt_.threads, 16), opt_.budget);
        // The tuned coder codes a large frame's parts on the same helpers when they are free; a
        // single picture has nothing else to share, and gets them for its coding alone.
        lzwJobs_ = jobs_;
        if (!lzwJobs_ && opt_.threads > 1 && pictures_ == 1 && TunedLzwOptions::PaysThreads(size_t(std::min<uint64_t>(pixels, SIZE_MAX))))
            lzwJobs_ = std::make_shared<JobGroup>(std::min(opt_.threads, 16), opt_.budget);
        // Known before any frame's last coding, which may run on the thread that waits.
        sourcePixels_ = pixels;
        hands_ = lzwJobs_ ? nullptr : opt_.hands;
        if (lzwJobs_ && opt_.hands) opt_.hands->Close();  // its own helpers take the codings
        std::vector<FrameOut> withGlobal, localOnly;
        bool usedGlobal = false;
        size_t best = SIZE_MAX;
        if (globalOk_) {
            if (!Frames(true, withGlobal, usedGlobal)) return false;
            gif = Serialise(withGlobal, usedGlobal);
            best = gif.size();
            // Frames that had to draw every colour and leave a pixel clear took tables of
            // their own: one more index in the global table may cost less.
            if (globalMissed_ && globalEntries_ == survey_.Count() && globalEntries_ < 256) {
                SetUpGlobal(true);
                std::vector<FrameOut> wider;
                bool used = false;
                if (Frames(true, wider, used)) {
                    std::vector<uint8_t> alt = Serialise(wider, used);
                    if (alt.size() < best) {
                        gif.swap(alt);
                        best = gif.size();
                        usedGlobal = used;
                    }
                }
            }
        }
        // Tables of their own for every frame can win when the global table would be big.
        // (Only for few pictures: it saves at most the global table's bytes.)
        // Frames that would pay more for their own tables than the global table costs
        // cannot make that version smaller: it is not built then.
        const bool localMayWin = localPenalty_ == SIZE_MAX || localPenalty_ < (size_t(3) << globalBits_);
        if (!globalOk_ ||
            (usedGlobal && localMayWin && pictures_ > 1 && pictures_ <= 16 && (opt_.techniques & kExactLocalTables))) {
            bool none = false;
            if (Frames(false, localOnly, none)) {
                std::vector<uint8_t> alt = Serialise(localOnly, false);
                if (alt.size() < best) {
                    gif.swap(alt);
                    best = gif.size();
                }
            }
        }
        if (best == SIZE_MAX) gif.clear();
        return !gif.empty();
    }

    const std::vector<bool>& Starts() const { return starts_; }

private:
    // Whether most frames after the first draw every pixel they cover: they have no
    // transparent index, or leave fewer than one pixel in 64 clear with it. Such a source
    // draws every pixel it does not change again, and rebuilt it shrinks by a third and
    // more, where one whose maker left the unchanged pixels clear gains next to nothing: it
    // is given the heavy animations' limit.
    bool RedrawsUnchanged() const
    {
        const size_t later = doc_.FFrames.size() - 1;
        size_t opaque = 0, clearing = 0;
        for (size_t k = 1; k <= later && 2 * opaque < later && 2 * clearing <= later; ++k) {
            const BMPItem* f = doc_.FFrames[k];
            const size_t n = f->PixelCount(), enough = n / 64 + 1;
            size_t clear = 0;
            if (f->SrcTransparent()) {
                // (A block at a time, until enough are found.)
                const uint8_t* p = f->SrcPixels.get();
                for (size_t at = 0; at < n && clear < enough; at += 4096)
                    clear += size_t(std::count(p + at, p + std::min(n, at + 4096), f->SrcTransparentIndex()));
            }
            ++(clear < enough ? opaque : clearing);
        }
        return 2 * opaque >= later;
    }

    // First pass: the pictures' display times and the colours they show.
    bool Survey()
    {
        // Files of very many pixels are coded one way a frame, mostly on helper threads:
        // they may change more pixels in all.
        uint64_t area = 0;
        for (const BMPItem* f : doc_.FFrames) area += f->PixelCount();
        const uint64_t wider = std::max(opt_.maxHeavyAnimationPixels, opt_.maxAnimationPixels);
        uint64_t maxAnimation = area > kHeavyPixels ? wider : opt_.maxAnimationPixels;
        // Finding out what the pictures change takes time in step with the frames' pixels:
        // frames of far more pixels than even a heavy animation may change are left to the
        // other versions. (What they cover says little of what they change: see below.)
        if (doc_.FFrames.size() > 1 && area > 4 * wider) return false;
        Compositor c(doc_);
        uint64_t work = 0;
        // What each picture must draw anew: the colours of the pixels it changes.
        const bool track = doc_.FFrames.size() > 1 && (opt_.techniques & kExactColourOrder);
        std::vector<Rgba> shown(track ? size_t(W_) * H_ : 0, 0);
        std::vector<uint32_t> mark(256, 0);
        uses_.assign(256, 0);  // one count for each number a colour can have
        while (c.Next()) {
            int x0, y0, x1, y1;
            c.TakeDirty(x0, y0, x1, y1);
            const bool starts = c.Changed() || delays_.empty();
            starts_.push_back(starts);
            if (starts) pictureFrame_.push_back(starts_.size() - 1);
            if (!starts) {
                delays_.back() += c.Delay();
                continue;
            }
            delays_.push_back(c.Delay());
            // A frame's codings work on the box of the pixels it changes, which may be far
            // smaller than what the source's frame covers (a video's frames each drawn in
            // full over a still background).
            int cx0, cy0, cx1, cy1;
            c.ChangedBox(cx0, cy0, cx1, cy1);
            work += uint64_t(cx1 - cx0) * uint64_t(cy1 - cy0);
            if (work > opt_.maxWorkPixels) return false;
            if (delays_.size() > 1 && work > maxAnimation) {
                // (The frames' pixels are looked at only once the limit is reached.)
                if (maxAnimation < wider && RedrawsUnchanged()) maxAnimation = wider;
                if (work > maxAnimation) return false;
            }
            if (delays_.size() > opt_.maxPictures) return false;
            const std::vector<Rgba>& pic = c.Picture();
            if (track) drawn_.emplace_back();
            // Once no global table can be had and a clear pixel was seen, nothing is left to learn.
            if (!globalOk_ && sawClear_) continue;
            // The counts are kept in locals and added up once a run of one colour (or the
            // row) ends: counting each pixel in memory made every pixel wait for the one before.
            DrawnColours* drawn = track ? &drawn_.back() : nullptr;
            const uint32_t picture = uint32_t(drawn_.size());
            // (The map and the counts read through locals: stores into the pictures' bytes
            // would make the compiler read the members again for every pixel.)
            const ColourMap::Reader seen(survey_);
            uint64_t* const uses = uses_.data();
            uint64_t drawnPixels = 0;
            bool ok = globalOk_, clear = false;
            for (int y = y0; y < y1; ++y) {
                const Rgba* row = pic.data() + size_t(y) * W_;
                Rgba* before = track ? shown.data() + size_t(y) * W_ : nullptr;
                Rgba last = 0;
                int lastK = 0;
                uint64_t run = 0;  // pixels of colour lastK not counted yet
                for (int x = x0; x < x1; ++x) {
                    const Rgba p = row[x];
                    const bool changed = track && before[x] != p;
                    if (changed) before[x] = p;
                    if (p == 0) {
                        clear = true;
                        continue;
                    }
                    if (!ok) continue;
                    if (p != last) {
                        if (run) uses[lastK] += run, run = 0;
                        lastK = seen.Find(p);
                        if (lastK < 0) lastK = survey_.Add(p, 256);
                        if (lastK < 0) {
                            ok = false;
                            continue;
                        }
                        last = p;
                    }
                    ++run;
                    if (changed) {
                        ++drawnPixels;
                        if (mark[size_t(lastK)] != picture) {
                            mark[size_t(lastK)] = picture;
                            drawn->colours.push_back(uint8_t(lastK));
                        }
                    }
                }
                if (run) uses[lastK] += run;
            }
            globalOk_ = ok;
            sawClear_ = sawClear_ || clear;
            if (drawn) drawn->pixels += drawnPixels;
        }
        pictures_ = delays_.size();
        // Files of very many pixels are coded in fewer ways, to keep the time in bounds.
        uint64_t pixels = 0;
        for (const BMPItem* f : doc_.FFrames) pixels += f->PixelCount();
        heavy_ = pictures_ > 1 && pixels > kHeavyPixels;
        // Animations that change very many pixels leave the unchanged ones to the plain
        // fillings (the coder's choices gained a few bytes on them, for a tenth of the time).
        busy_ = pictures_ > 1 && work > opt_.maxFullAnimationPixels;
        if (pictures_ == 1) delays_[0] = 0;  // a still shows for ever
        if (globalOk_) SetUpGlobal();
        return true;
    }

    // The colours in the order of the pictures taken one by one: each adds the colours it
    // draws that are not placed yet, as often used first.
    std::vector<int> OrderByPictures(const std::vector<size_t>& pics, const std::vector<int>& byUse) const
    {
        const size_t n = byUse.size();
        std::vector<int> position(n, 0);
        for (size_t k = 0; k < n; ++k) position[size_t(byUse[k])] = int(k);
        std::vector<uint8_t> placed(n, 0);
        std::vector<int> order;
        for (size_t i : pics) {
            const size_t from = order.size();
            for (uint8_t number : drawn_[i].colours)
                if (!placed[number]) placed[number] = 1, order.push_back(number);
            std::sort(order.begin() + long(from), order.end(),
                      [&](int a, int b) { return position[size_t(a)] < position[size_t(b)]; });
        }
        for (int number : byUse)
            if (!placed[size_t(number)]) order.push_back(number);
        return order;
    }

    // What an order costs in code bits, estimated: each picture's drawn pixels times the
    // bits of the highest index it draws (or of its transparent index, past its colours).
    uint64_t OrderCost(const std::vector<int>& order) const
    {
        std::vector<int> position(order.size(), 0);
        for (size_t k = 0; k < order.size(); ++k) position[size_t(order[k])] = int(k);
        uint64_t cost = 0;
        for (const DrawnColours& d : drawn_) {
            int top = int(d.colours.size());
            for (uint8_t number : d.colours) top = std::max(top, position[number]);
            cost += d.pixels * uint64_t(BitsFor(uint32_t(top)));
        }
        return cost;
    }

    // The colours in the order of the source's global table (its maker may have ordered it
    // for short codes already), those it lacks after them as often used first; empty when
    // the source has no global table.
    std::vector<int> SourceOrder(const std::vector<int>& byUse) const
    {
        std::vector<int> order;
        if (!(doc_.FSrcHeader[HdrPacked] & 0x80)) return order;
        const int n = survey_.Count();
        std::vector<uint8_t> placed(size_t(n), 0);
        const int entries = 2 << (doc_.FSrcHeader[HdrPacked] & 7);
        for (int k = 0; k < entries; ++k) {
            const uint8_t* e = doc_.FSrcGlobalPalette + 3 * k;
            const int number = survey_.Find(MakeRgba(e[0], e[1], e[2]));
            if (number >= 0 && !placed[size_t(number)]) placed[size_t(number)] = 1, order.push_back(number);
        }
        for (int number : byUse)
            if (!placed[size_t(number)]) order.push_back(number);
        return order;
    }

    // The global table. A frame's code size follows the highest index it draws, so the
    // order is the one of a few that codes the pictures in the fewest bits by estimate: the
    // most used colours first, or the colours of the pictures that draw few of them first
    // (the heaviest first among those needing as many bits), or those of the heaviest
    // pictures first. No entry is kept for transparency: each frame takes as its transparent
    // index one that it does not draw. With extraBit the table has room for one more index
    // even when the colours would fill it.
    void SetUpGlobal(bool extraBit = false)
    {
        const int n = survey_.Count();
        globalIndex_.assign(size_t(n), 0);
        const int entries = n;
        std::vector<int> order(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) order[size_t(k)] = k;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses_[size_t(a)] > uses_[size_t(b)]; });
        if (!drawn_.empty()) {
            std::vector<size_t> pics(drawn_.size());
            for (size_t i = 0; i < pics.size(); ++i) pics[i] = i;
            auto bitsOf = [&](size_t i) { return BitsFor(uint32_t(drawn_[i].colours.size())); };
            std::stable_sort(pics.begin(), pics.end(), [&](size_t a, size_t b) {
                if (bitsOf(a) != bitsOf(b)) return bitsOf(a) < bitsOf(b);
                return drawn_[a].pixels > drawn_[b].pixels;
            });
            std::vector<int> fewFirst = OrderByPictures(pics, order);
            std::stable_sort(pics.begin(), pics.end(), [&](size_t a, size_t b) { return drawn_[a].pixels > drawn_[b].pixels; });
            std::vector<int> heavyFirst = OrderByPictures(pics, order);
            std::vector<int> asSource = SourceOrder(order);
            uint64_t best = OrderCost(order);
            for (std::vector<int>* o : {&fewFirst, &heavyFirst, &asSource}) {
                if (o->empty()) continue;
                const uint64_t cost = OrderCost(*o);
                if (cost < best) best = cost, order.swap(*o);
            }
        }
        globalTable_.assign(size_t(3) * n, 0);
        for (int k = 0; k < n; ++k) {
            const int number = order[size_t(k)];
            const Rgba p = survey_.Colour(number);
            globalTable_[size_t(3 * k)] = uint8_t(p);
            globalTable_[size_t(3 * k + 1)] = uint8_t(p >> 8);
            globalTable_[size_t(3 * k + 2)] = uint8_t(p >> 16);
            globalIndex_[size_t(number)] = uint8_t(k);
        }
        // Room for a transparent index past the colours when the table's size has it anyway,
        // or one more bit when something must be clear and the colours fill the table.
        globalBits_ = BitsFor(uint32_t(std::max(entries - 1, 1)));
        if (entries == 0 || ((extraBit || (sawClear_ && drawn_.empty())) && entries == (1 << globalBits_) && entries < 256))
            globalBits_ = BitsFor(uint32_t(std::max(entries, 1)));
        globalTable_.resize(size_t(3) << globalBits_, 0);
        globalEntries_ = 1 << globalBits_;
        if (doc_.FSrcHeader[HdrPacked] & 0x80) {
            const uint8_t* e = doc_.FSrcGlobalPalette + 3 * doc_.FSrcHeader[HdrBackground];
            const int k = survey_.Find(MakeRgba(e[0], e[1], e[2]));
            if (k >= 0) {
                background_ = globalIndex_[size_t(k)];
            } else if (n < globalEntries_) {
                background_ = n;  // a slot no colour takes (a frame may use it as transparent)
                std::memcpy(globalTable_.data() + 3 * n, e, 3);
            }
        }
    }

    int GlobalIndex(Rgba p) const
    {
        const int k = survey_.Find(p);
        return k < 0 ? -1 : globalIndex_[size_t(k)];
    }

    // Second pass: the frames, each picture in turn.
    bool Frames(bool allowGlobal, std::vector<FrameOut>& out, bool& usedGlobal)
    {
        out.clear();
        localPenalty_ = 0;
        usedGlobal = false;
        Compositor c(doc_);
        std::vector<Rgba> shown(size_t(W_) * H_, 0), before(shown.size(), 0);
        int dx0 = W_, dy0 = H_, dx1 = 0, dy1 = 0;
        size_t kept = 0;
        Rect lastRegion, plannedPrev;
        // With helper threads each has its own copy of the builder's scratch. A frame with
        // one way to code leaves no decision waiting for its coding: such frames are coded
        // ahead on the helpers, a few at a time, and settled in order.
        std::vector<ExactBuilder> helpers;
        finishing_.clear();
        if (jobs_) {
            helpers.reserve(size_t(jobs_->Threads()));
            for (int k = 0; k < jobs_->Threads(); ++k) helpers.push_back(*this);
        }
        helpers_ = &helpers;
        // The codings a choice waits for are a batch of their own: the frames' final codings
        // that run behind them are not waited for until the end.
        JobGroup::Batch choices;
        choices_ = &choices;
        std::vector<Screens> slots(jobs_ ? SlotCount() : 0);
        std::vector<std::unique_ptr<Pending>> waiting;
        JobGroupDrain drain{jobs_.get()};  // no job outlives what it was given, however this ends
        // Nor does a last coding handed to the waiting thread.
        struct HandsDrain {
            ExactBuilder& b;
            ~HandsDrain()
            {
                if (b.hands_) b.hands_->SettleQuietly();
            }
        } handsDrain{*this};
        while (c.Next()) {
            int x0, y0, x1, y1;
            c.TakeDirty(x0, y0, x1, y1);
            if (x1 > x0) dx0 = std::min(dx0, x0), dy0 = std::min(dy0, y0), dx1 = std::max(dx1, x1), dy1 = std::max(dy1, y1);
            if (kept > 0 && !c.Changed()) continue;
            const std::vector<Rgba>& pic = c.Picture();
            Rect region;
            if (dx1 > dx0) region = {dx0, dy0, dx1 - dx0, dy1 - dy0};
            dx0 = W_, dy0 = H_, dx1 = 0, dy1 = 0;
            const Rect prev = kept == 0 ? Rect{} : plannedPrev;
            if (prev.w > 0) region = Union(region, prev);

            const bool choose = kept > 0 && (opt_.techniques & kExactDisposal) && !heavy_;
            Reach reach[4];
            bool measured[4] = {};
            size_t fewest = SIZE_MAX;
            for (int d : {0, 2, 3}) {
                if (d != 0 && !choose && kept == 0) continue;
                // Without the choice the others are wanted only when "leave" cannot reach it.
                if (d != 0 && !choose && reach[0].ok) continue;
                // A disposal that leaves the very screen of one measured already reaches the
                // picture the same way (only the first frame is measured on a clear screen).
                int same = -1;
                for (int e : {0, 2})
                    if (same < 0 && e < d && measured[e] && kept > 0 && SameScreen(shown, before, prev, e, d)) same = e;
                reach[d] = same >= 0 ? reach[same] : Measure(pic, shown, before, prev, d, kept == 0, region);
                measured[d] = true;
                if (kept == 0 && reach[d].ok) {
                    // The first frame keeps at least the source's first rectangle: some
                    // decoders fill what it leaves out with the background colour.
                    const BMPItem& f0 = *doc_.FFrames[0];
                    const int x0 = std::min<int>(f0.SrcLeft(), W_), y0 = std::min<int>(f0.SrcTop(), H_);
                    const int x1 = std::min(f0.SrcLeft() + f0.SrcWidth(), W_), y1 = std::min(f0.SrcTop() + f0.SrcHeight(), H_);
                    if (x1 > x0 && y1 > y0) {
                        const Rect src{x0, y0, x1 - x0, y1 - y0};
                        reach[d].r = reach[d].changed ? Union(reach[d].r, src) : src;
                    }
                }
                if (reach[d].ok && (d == 0 || choose)) fewest = std::min(fewest, reach[d].changed);
            }
            // Without the choice, "leave" is taken, and clearing only when leaving cannot
            // reach the picture.
            if (!choose && kept > 0 && !reach[0].ok) {
                for (int d : {2, 3})
                    if (reach[d].ok) {
                        fewest = reach[d].changed;
                        break;
                    }
            }
            bool tried = false;
            bool triedWay[4] = {};
            auto pending = std::make_unique<Pending>();
            Pending& p = *pending;
            p.kept = kept;
            for (int d : {0, 2, 3}) {
                if (!reach[d].ok) continue;
                if (!choose && (tried || reach[d].changed != fewest)) continue;
                // A disposal that leaves the very screen another one leaves codes the same.
                bool same = false;
                for (int e : {0, 2})
                    if (e < d && triedWay[e] && SameScreen(shown, before, prev, e, d)) same = true;
                if (same) continue;
                triedWay[d] = true;
                // A disposal that leaves far more to draw than the best one cannot code shorter.
                // A large frame is coded with another disposal than "leave" only when
                // "leave" cannot be had (over both corpus sets, no other one won there).
                // Its one coding then waits for no decision: it is coded ahead on a helper.
                const bool large = size_t(reach[d].r.w) * reach[d].r.h > kLargeFrame;
                if (choose && large && reach[d].changed > fewest + fewest / 4 + 16) continue;
                if (choose && large && d != 0 && !p.ways.empty() && p.ways[0] == 0) continue;
                tried = true;
                p.ways.push_back(d);
            }
            if (p.ways.empty()) return false;
            const size_t picture = kept;
            const uint32_t delay = delays_[kept];
            const bool deferred = jobs_ && p.ways.size() == 1;
            if (deferred) {
                // Nothing of what follows depends on how this frame codes: it is coded on
                // a helper thread from a copy of what it is drawn on, and settled later.
                if (waiting.size() == slots.size()) {
                    if (!SettleWaiting(waiting, out, usedGlobal)) return false;
                }
                Screens& copy = slots[waiting.size()];
                const int d = p.ways[0];
                const Rect box = Union(region, reach[d].r);
                if (copy.pic.empty()) copy.pic.assign(pic.size(), 0), copy.shown = copy.before = copy.pic;
                CopyBox(pic, copy.pic, box);
                CopyBox(shown, copy.shown, box);
                CopyBox(before, copy.before, box);
                const Rect r = reach[d].r;
                jobs_->AddFirst(choices, [&p, &copy, &helpers, prev, d, picture, r, allowGlobal, delay](int k) {
                    ExactBuilder& h = helpers[size_t(k)];
                    p.coded[d] = h.CodeFrame(copy.pic, copy.shown, copy.before, prev, d, picture, r, allowGlobal, delay);
                    p.localCost[d] = h.lastLocalCost_;
                    if (p.coded[d].ok) h.Finish(p.coded[d]), p.finished = true;
                });
                waiting.push_back(std::move(pending));
            } else {
                // The frames before are settled first: this one's choice needs the last.
                if (!waiting.empty() && !SettleWaiting(waiting, out, usedGlobal)) return false;
                // Every disposal's coding reads the screens as they are now; they are
                // independent of one another, so with helpers they are coded side by side.
                size_t area = 0;
                for (int d : p.ways) area += size_t(reach[d].r.w) * reach[d].r.h;
                if (jobs_ && p.ways.size() > 1 && area >= kParallelPixels) {
                    for (int d : p.ways) {
                        const Rect r = reach[d].r;
                        jobs_->AddFirst(choices, [&p, &pic, &shown, &before, &helpers, prev, d, picture, r, allowGlobal, delay](int k) {
                            ExactBuilder& h = helpers[size_t(k)];
                            p.coded[d] = h.CodeFrame(pic, shown, before, prev, d, picture, r, allowGlobal, delay);
                            p.localCost[d] = h.lastLocalCost_;
                        });
                    }
                    jobs_->Wait(choices);
                } else {
                    for (int d : p.ways) {
                        p.coded[d] = CodeFrame(pic, shown, before, prev, d, picture, reach[d].r, allowGlobal, delay);
                        p.localCost[d] = lastLocalCost_;
                    }
                }
                if (!Settle(p, out, usedGlobal)) return false;
            }
            // The disposal the frame before this one takes is known before the coding when
            // there is no choice, and once it is settled otherwise.
            const int bestDisposal = deferred ? p.ways[0] : (kept > 0 ? out[out.size() - 2].disposal : 0);

            // The screen the frame was drawn on becomes what a "restore" brings back. Both
            // pictures change only where the last step's region and this one's lie.
            if (kept > 0) ApplyDisposal(shown, before, prev, bestDisposal, lastRegion);
            CopyBox(pic, shown, region);
            lastRegion = region;
            plannedPrev = deferred ? reach[p.ways[0]].r : out.back().r;
            ++kept;
        }
        if (!waiting.empty() && !SettleWaiting(waiting, out, usedGlobal)) return false;
        PlaceFinished(out);
        // What the helpers' codings found out that the pass after this one asks.
        for (const ExactBuilder& h : helpers) globalMissed_ |= h.globalMissed_;
        return kept > 0;
    }

    // A frame whose disposals to code are known, and their codings once they are made.
    struct Pending {
        std::vector<int> ways;
        Coding coded[4];
        size_t localCost[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
        size_t kept = 0;
        bool finished = false;  // the one coding's stream is final already
    };
    // What a frame coded on a helper thread is drawn on (only its box is copied).
    struct Screens {
        std::vector<Rgba> pic, shown, before;
    };

    // Keeps the shortest of a frame's codings (the first of equal ones, in the order of the
    // ways) and adds it to out; false when none could be made.
    bool Settle(Pending& p, std::vector<FrameOut>& out, bool& usedGlobal)
    {
        Coding best;
        int bestDisposal = 0;
        size_t minLocal = SIZE_MAX;
        for (int d : p.ways) {
            minLocal = std::min(minLocal, p.localCost[d]);
            Coding& cd = p.coded[d];
            if (!cd.ok) continue;
            // A disposal other than "leave" may need a control extension the previous
            // frame would not have had otherwise.
            if (d != 0 && p.kept > 0 && !out.back().plannedControl && (opt_.techniques & kExactNoIdleBytes)) cd.cost += 8;
            if (!best.ok || cd.cost < best.cost) {
                best = std::move(cd);
                bestDisposal = d;
            }
        }
        if (!best.ok) return false;
        // What tables of their own would have cost this frame more (unknown when none
        // was tried).
        if (minLocal == SIZE_MAX || localPenalty_ == SIZE_MAX)
            localPenalty_ = SIZE_MAX;
        else
            localPenalty_ += minLocal - std::min(minLocal, best.cost);
        if (p.kept > 0) out.back().disposal = bestDisposal;
        if (p.finished) {
            usedGlobal |= best.usesGlobal;
        } else {
            usedGlobal |= MayUseGlobal(best);
            if (jobs_ || hands_) {
                // Nothing that follows depends on the frame's final stream: it is coded on a
                // helper (or by the thread that waits for the build) while the next frames are
                // chosen, and put in place at the end.
                finishing_.emplace_back(out.size(), std::move(best));
                Coding* c = &finishing_.back().second;
                out.push_back(c->frame);
                out.back().data.clear();
                if (hands_) {
                    hands_->Add([this, c] { Finish(*c); });
                    return true;
                }
                // (A frame coded on a helper codes alone: the others have frames of their own.)
                std::vector<ExactBuilder>* helpers = helpers_;
                jobs_->Add([c, helpers](int k) { (*helpers)[size_t(k)].Finish(*c); });
                return true;
            }
            // Settled on the builder's own thread: a single picture's own helpers code its parts.
            Finish(best, lzwJobs_.get());
        }
        out.push_back(std::move(best.frame));
        return true;
    }

    // The frames whose streams were coded on helpers, once they all are: each takes its
    // stream and what goes with it (the rectangle and the disposal stay as chosen).
    void PlaceFinished(std::vector<FrameOut>& out)
    {
        if (jobs_) jobs_->Wait();
        if (hands_) hands_->Settle();
        for (auto& [at, c] : finishing_) {
            FrameOut& f = out[at];
            const int disposal = f.disposal;
            f = std::move(c.frame);
            f.disposal = disposal;
        }
        finishing_.clear();
    }

    // Waits for the frames coded on helper threads and settles them in order.
    bool SettleWaiting(std::vector<std::unique_ptr<Pending>>& waiting, std::vector<FrameOut>& out, bool& usedGlobal)
    {
        jobs_->Wait(*choices_);
        bool ok = true;
        for (std::unique_ptr<Pending>& p : waiting) ok = ok && Settle(*p, out, usedGlobal);
        waiting.clear();
        return ok;
    }

    // How many frames may be coded ahead: two for each thread, within kAheadBytes.
    size_t SlotCount() const
    {
        const uint64_t perFrame = uint64_t(3) * sizeof(Rgba) * uint64_t(W_) * H_;
        return size_t(std::clamp<uint64_t>(kAheadBytes / std::max<uint64_t>(perFrame, 1), 1, uint64_t(2) * jobs_->Threads()));
    }

    // Whether disposals d1 and d2 of prev leave the same screen (they differ only inside it).
    bool SameScreen(const std::vector<Rgba>& shown, const std::vector<Rgba>& before, const Rect& prev, int d1,
                    int d2) const
    {
        // Inside prev, as Under has it: clear for 2, what was under it for 3, else what is shown.
        auto screen = [&](int d) -> const Rgba* { return d == 2 ? nullptr : d == 3 ? before.data() : shown.data(); };
        const Rgba* a = screen(d1);
        const Rgba* b = screen(d2);
        if (!a) std::swap(a, b);
        if (prev.w <= 0 || !a) return true;  // (both clear: the same disposal)
        for (int y = prev.y; y < prev.y + prev.h; ++y) {
            const size_t at = size_t(y) * W_ + size_t(prev.x);
            if (b) {
                if (std::memcmp(a + at, b + at, size_t(prev.w) * sizeof(Rgba)) != 0) return false;
            } else {
                // (Or-ed over the row without a branch: the compiler does it a vector at a time.)
                Rgba any = 0;
                for (int x = 0; x < prev.w; ++x) any |= a[at + size_t(x)];
                if (any != 0) return false;
            }
        }
        return true;
    }

    static Rect Union(const Rect& a, const Rect& b)
    {
        if (a.w <= 0 || a.h <= 0) return b;
        if (b.w <= 0 || b.h <= 0) return a;
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void CopyBox(const std::vector<Rgba>& from, std::vector<Rgba>& to, const Rect& r) const
    {
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(to.data() + size_t(y) * W_ + r.x, from.data() + size_t(y) * W_ + r.x, size_t(r.w) * sizeof(Rgba));
    }

    // before becomes the screen the next frame is drawn on: shown with the previous frame's
    // rectangle disposed of (only inside r, where it can differ from what before holds).
    void ApplyDisposal(const std::vector<Rgba>& shown, std::vector<Rgba>& before, const Rect& prev, int d, const Rect& r) const
    {
        if (r.w <= 0) return;
        const int rx1 = r.x + r.w;
        for (int y = r.y; y < r.y + r.h; ++y) {
            Rgba* b = before.data() + size_t(y) * W_;
            const Rgba* s = shown.data() + size_t(y) * W_;
            // The row in three runs: before prev, inside it, after it.
            int px0 = rx1, px1 = rx1;
            if (prev.w > 0 && prev.h > 0 && y >= prev.y && y < prev.y + prev.h)
                px0 = std::clamp(prev.x, r.x, rx1), px1 = std::clamp(prev.x + prev.w, r.x, rx1);
            std::memcpy(b + r.x, s + r.x, size_t(px0 - r.x) * sizeof(Rgba));
            if (d == 2)
                std::fill(b + px0, b + px1, Rgba(0));
            else if (d != 3)
                std::memcpy(b + px0, s + px0, size_t(px1 - px0) * sizeof(Rgba));
            std::memcpy(b + px1, s + px1, size_t(rx1 - px1) * sizeof(Rgba));
        }
    }

    bool NeedsControl(const FrameOut& f) const
    {
        if (!(opt_.techniques & kExactNoIdleBytes)) return pictures_ > 1 || f.transparent;
        return f.transparent || f.delay != 0 || f.disposal != 0;
    }

    struct Reach {
        bool ok = false;
        size_t changed = 0;  // pixels that must be drawn
        Rect r;              // the frame's rectangle
    };

    // The screen the frame is drawn on: shown after disposal d of prev (clear for the first).
    Rgba Under(const std::vector<Rgba>& shown, const std::vector<Rgba>& before, const Rect& prev, int d, bool first,
               int x, int y) const
    {
        if (first) return 0;
        if (prev.Contains(x, y)) {
            if (d == 2) return 0;
            if (d == 3) return before[size_t(y) * W_ + x];
        }
        return shown[size_t(y) * W_ + x];
    }

    // The pixels that differ from the screen under disposal d; a pixel that must become
    // clear can only be reached by a screen that is clear there.
    Reach Measure(const std::vector<Rgba>& pic, const std::vector<Rgba>& shown, const std::vector<Rgba>& before,
                  const Rect& prev, int d, bool first, const Rect& region) const
    {
        Reach reach;
        int bx0 = W_, by0 = H_, bx1 = -1, by1 = -1;
        // Row by row in runs of one screen (as Under has it): what is shown, clear, or, inside
        // the previous frame's rectangle, what its disposal leaves.
        const Rgba* const kClear = nullptr;
        const Rgba* const outside = first ? kClear : shown.data();
        const Rgba* const inside = first || d == 2 ? kClear : d == 3 ? before.data() : shown.data();
        const int rx0 = region.x, rx1 = region.x + region.w;
        for (int y = region.y; y < region.y + region.h; ++y) {
            const size_t row = size_t(y) * W_;
            const Rgba* p = pic.data() + row;
            int px0 = rx1, px1 = rx1;
            if (prev.w > 0 && y >= prev.y && y < prev.y + prev.h)
                px0 = std::clamp(prev.x, rx0, rx1), px1 = std::clamp(prev.x + prev.w, rx0, rx1);
            const struct { int x0, x1; const Rgba* under; } runs[3] = {
                {rx0, px0, outside}, {px0, px1, inside}, {px1, rx1, outside}};
            int first_x = -1, last_x = -1;
            size_t changed = 0;
            for (const auto& run : runs) {
                // Eight pixels at a time, without a branch for each: those that differ from
                // the screen are counted and bound the rectangle, and one of them clear
                // means the screen cannot be made to show the picture.
                const Rgba* const u = run.under ? run.under + row : nullptr;
                int x = run.x0;
                for (; x + 8 <= run.x1; x += 8) {
                    uint32_t differ, clearDiffer;
                    DifferEight(p + x, u ? u + x : nullptr, differ, clearDiffer);
                    if (clearDiffer) return reach;
                    if (!differ) continue;
                    changed += kBitsSet[differ];
                    if (first_x < 0) first_x = x + std::countr_zero(differ);
                    last_x = x + 31 - std::countl_zero(differ);
                }
                for (; x < run.x1; ++x) {
                    const Rgba v = p[x];
                    if (v == (u ? u[x] : 0)) continue;
                    if (v == 0) return reach;
                    ++changed;
                    if (first_x < 0) first_x = x;
                    last_x = x;
                }
            }
            reach.changed += changed;
            if (first_x >= 0)
                bx0 = std::min(bx0, first_x), by0 = std::min(by0, y), bx1 = std::max(bx1, last_x), by1 = std::max(by1, y);
        }
        if (bx1 < 0) {
            // Nothing to draw, yet the frame must be there to show the picture for its time.
            Rect& r = reach.r;
            r = {prev.w > 0 ? prev.x : region.x, prev.w > 0 ? prev.y : region.y, 1, 1};
            r.x = std::clamp(r.x, 0, W_ - 1), r.y = std::clamp(r.y, 0, H_ - 1);
        } else {
            reach.r = {bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1};
        }
        reach.ok = true;
        return reach;
    }

    // The frame that turns the screen (shown after disposal d of prev) into pic, in r.
    Coding CodeFrame(const std::vector<Rgba>& pic, const std::vector<Rgba>& shown, const std::vector<Rgba>& before,
                     const Rect& prev, int d, size_t picture, const Rect& r, bool allowGlobal, uint32_t delay)
    {
        const bool first = picture == 0;
        // The source's own frame that drew this picture: where it left a pixel clear that
        // this frame need not draw, leaving it clear is one more way to fill (the source's
        // maker may have chosen well).
        const BMPItem* source = nullptr;
        if ((opt_.techniques & kExactSourceShape) && picture < pictureFrame_.size()) {
            source = doc_.FFrames[pictureFrame_[picture]];
            if (!source->SrcTransparent()) source = nullptr;
        }
        std::vector<uint8_t> hint;
        // Where the screen the frame is drawn on is the one the source's frame was drawn on
        // (inside the rectangle, wherever that frame leaves a pixel clear or does not reach),
        // that frame itself draws the picture: its choices are one more candidate, so that
        // the version never codes worse than the source's own frames coded anew.
        const BMPItem* own = nullptr;
        if ((opt_.techniques & kExactSourceFrame) && !heavy_ && picture < pictureFrame_.size())
            own = doc_.FFrames[pictureFrame_[picture]];
        std::vector<uint8_t> ownClear;
        lastLocalCost_ = SIZE_MAX;

        // The pixels as tokens: 0 draws nothing, a colour draws that colour. An unchanged
        // pixel may be drawn in its colour or not at all (on a clear cell only the latter).
        const size_t n = size_t(r.w) * r.h;
        const size_t w = size_t(r.w);
        // (The builder's own buffers: every byte of both is written below, and what a
        // frame leaves there is never read by the next.)
        std::vector<Rgba>& want = scratch_.want;
        std::vector<uint8_t>& free = scratch_.free;
        want.resize(n);
        free.resize(n);
        // The global index of each pixel's colour (where it has one), for every indexing.
        const bool global = allowGlobal && globalOk_;
        std::vector<uint8_t> known(global ? n : 0);
        Rgba lastColour = 0;
        int lastIndex = 0;
        if (own) ownClear.assign(n, 0);
        const bool ownClears = own && own->SrcTransparent();
        const uint8_t ownIndex = own ? own->SrcTransparentIndex() : 0;
        bool anyFree = false, mustClear = false;
        const bool lace = Interlaced(picture, r.h);
        const std::vector<int> rows = RowOrder(r.h, lace);
        // The screen under the frame, row by row in runs of one source (as Under has it):
        // what is shown, clear, or, inside the previous frame's rectangle, what its disposal
        // leaves.
        const Rgba* const outside = first ? nullptr : shown.data();
        const Rgba* const inside = first || d == 2 ? nullptr : d == 3 ? before.data() : shown.data();
        size_t k = 0;
        for (int y : rows) {
            const int sy = r.y + y;
            const size_t row = size_t(sy) * W_ + size_t(r.x);
            const Rgba* p = pic.data() + row;
            std::memcpy(want.data() + k, p, w * sizeof(Rgba));
            int px0 = r.w, px1 = r.w;
            if (prev.w > 0 && sy >= prev.y && sy < prev.y + prev.h)
                px0 = std::clamp(prev.x - r.x, 0, r.w), px1 = std::clamp(prev.x + prev.w - r.x, 0, r.w);
            const struct { int x0, x1; const Rgba* under; } runs[3] = {{0, px0, outside}, {px0, px1, inside}, {px1, r.w, outside}};
            uint8_t* f = free.data() + k;
            for (const auto& run : runs)
                if (run.x1 > run.x0) MarkUnchanged(p + run.x0, run.under ? run.under + row + run.x0 : nullptr, f + run.x0, size_t(run.x1 - run.x0));
            AnyUnchanged(p, f, w, anyFree, mustClear);
            if (global) {
                uint8_t* g = known.data() + k;
                for (size_t x = 0; x < w; ++x) {
                    if (p[x] == 0) continue;
                    if (p[x] != lastColour) lastColour = p[x], lastIndex = GlobalIndex(p[x]);
                    g[x] = uint8_t(lastIndex);
                }
            }
            if (own) {
                const int oy = sy - own->SrcTop(), ox = own->SrcLeft() - r.x;
                const bool rowIn = oy >= 0 && oy < own->SrcHeight();
                const uint8_t* o = rowIn ? own->SrcPixels.get() + size_t(oy) * own->SrcWidth() : nullptr;
                uint8_t* c = ownClear.data() + k;
                for (int x = 0; x < r.w; ++x) {
                    const bool clear = !rowIn || x < ox || x >= ox + own->SrcWidth() || (ownClears && o[x - ox] == ownIndex);
                    c[x] = clear;
                    if (clear && !f[x]) {
                        own = nullptr;  // drawn on another screen
                        ownClear.clear();
                        break;
                    }
                }
            }
            if (source) {
                for (int x = 0; x < r.w; ++x) {
                    if (!f[x]) continue;
                    if (hint.empty()) hint.assign(n, 0);
                    const int sx = r.x + x - source->SrcLeft(), sy2 = sy - source->SrcTop();
                    hint[k + size_t(x)] = sx < 0 || sy2 < 0 || sx >= source->SrcWidth() || sy2 >= source->SrcHeight() ||
                                          source->SrcPixels[size_t(sy2) * source->SrcWidth() + size_t(sx)] ==
                                              source->SrcTransparentIndex();
                }
            }
            k += w;
        }
        // In an animation that changes very many pixels, a large frame that the source's own
        // frame draws takes that one: coded anew, the ways the version makes up gained next
        // to nothing on it, for most of the time.
        if (busy_ && own && n > kLargeFrame) {
            Coding best;
            ConsiderOwn(best, &ownClear, want, known, lace, r, delay);
            if (best.ok) return best;
        }
        const bool tr = (opt_.techniques & kExactTransparency) != 0;
        const bool clearFree = anyFree && (tr || mustClear);  // the transparent index is wanted
        Coding best;
        // Global table first, then a table of the frame's own; the ways of filling the
        // unchanged pixels are tried with the table that did better with the first way.
        Indexed tables[2];
        tables[0].interlaced = tables[1].interlaced = lace;
        int count = 0;
        if (allowGlobal && globalOk_) {
            if (IndexGlobal(want, free, clearFree, tables[count], known.data())) ++count;
            else globalMissed_ = true;
        }
        const bool large = n > kLargeFrame;
        if (!allowGlobal || !globalOk_ || count == 0 || ((opt_.techniques & kExactLocalTables) && !(large && count))) {
            if (IndexLocal(want, free, clearFree, tables[count], w)) {
                ++count;
            } else if (clearFree) {
                // Too many colours with the unchanged pixels: only the changed ones, the
                // others transparent.
                std::vector<Rgba> changed = want;
                for (size_t i = 0; i < n; ++i)
                    if (free[i]) changed[i] = 0;
                if (IndexLocal(changed, free, true, tables[count], w)) {
                    Consider(best, Encode(tables[count], free, kAllClear, r, delay));
                    ConsiderOwn(best, own ? &ownClear : nullptr, want, known, lace, r, delay);
                    return best;
                }
            }
        }
        if (count == 0 && clearFree && IndexLocal(want, free, false, tables[0], w)) {
            // The changed pixels take every entry, leaving none to be transparent (a frame of
            // a video whose pictures were each given a table of their own): the frame draws
            // every pixel of its rectangle, the unchanged ones in their colours.
            Consider(best, Encode(tables[0], free, kAllColour, r, delay));
            if (best.ok) lastLocalCost_ = std::min(lastLocalCost_, best.cost);
            ConsiderOwn(best, own ? &ownClear : nullptr, want, known, lace, r, delay);
            return best;
        }
        if (count == 0) return best;
        // A large frame that is coded with the global table only: a table of its own with
        // as many code bits would give a stream of the same length (the indices are only
        // renamed) and cost its table on top.
        if (count == 1 && !tables[0].local &&
            BitsFor(uint32_t(std::max(tables[0].entries - 1, 1))) == tables[0].bits)
            localTableBits_ = tables[0].bits;
        else
            localTableBits_ = 0;

        // Way 1: each unchanged pixel takes what lets the coder's string go on.
        const bool choices = clearFree && tr && (opt_.techniques & kExactRunFill) && !heavy_ && !busy_;
        // Unchanged pixels all clear, then all in their colours: the first is kept on a tie.
        const bool pair = clearFree && tr && !choices;
        // And on a large frame whose changed pixels lie scattered among far more unchanged
        // ones (an animation whose every picture was dithered anew, as screen recordings
        // are), the row shape that follows the row above: each unchanged pixel drawn or
        // clear as lets the runs of its row go on and repeats the row above codes a tenth
        // and more shorter than either filling throughout. Where a quarter of the frame or
        // more changes (a sprite moving), it gained nothing over the corpus and recordings
        // made to try it, and cost a fifth of the time of loadingAnimation; the shape
        // without the row above added next to nothing to it. Small frames gain nothing from
        // it either, and animations of very many changes are not given the time.
        const bool shapes = pair && large && !heavy_ && !busy_ && (opt_.techniques & kExactRunShapes);
        auto considerShapes = [&](const Indexed& table) {
            if (!shapes) return;
            size_t unchanged = 0;
            for (size_t k = 0; k < n; ++k) unchanged += free[k] != 0;
            if (unchanged * 4 < n * 3) return;
            Consider(best, EncodeToBeat(best, table, free, kFewestRunsLikeAbove, r, delay));
        };
        // What a table of the frame's own would have cost is asked only when such tables
        // may replace the global one in a version of their own.
        const bool localCostWanted = allowGlobal && (opt_.techniques & kExactLocalTables);
        if (pair && count == 1 && ClearingChangesNothing(tables[0], free)) {
            // Every unchanged pixel is clear already (its colour has no index within the
            // code size): both ways are the same indices, and the first would be kept.
            Consider(best, Encode(tables[0], free, kAllColour, r, delay));
            if (tables[0].local && best.ok) lastLocalCost_ = std::min(lastLocalCost_, best.cost);
            if (localTableBits_ && best.ok) lastLocalCost_ = std::min(lastLocalCost_, best.cost + (size_t(3) << localTableBits_));
            ConsiderOwn(best, own ? &ownClear : nullptr, want, known, lace, r, delay);
            return best;
        }
        if (pair && count == 1 && !localCostWanted && colourFirst_) {
            // The way that won the last frame is coded first, so that the other one can
            // stop once it is no shorter; the one kept is the same either way.
            Coding colour = Encode(tables[0], free, kAllColour, r, delay);
            Coding clear = Encode(tables[0], free, kAllClear, r, delay, colour.ok ? colour.cost + 1 : SIZE_MAX);
            colourFirst_ = !clear.ok;
            Consider(best, std::move(clear));
            Consider(best, std::move(colour));
            considerShapes(tables[0]);
            ConsiderOwn(best, own ? &ownClear : nullptr, want, known, lace, r, delay);
            return best;
        }
        bool byOk[2] = {};
        size_t byCost[2] = {};
        for (int t = 0; t < count; ++t) {
            Coding coded = Encode(tables[t], free, choices ? kChooseColour : (pair ? kAllClear : kAllColour), r, delay);
            byOk[t] = coded.ok, byCost[t] = coded.cost;
            if (tables[t].local && coded.ok) lastLocalCost_ = std::min(lastLocalCost_, coded.cost);
            if (localTableBits_ && coded.ok) lastLocalCost_ = std::min(lastLocalCost_, coded.cost + (size_t(3) << localTableBits_));
            Consider(best, std::move(coded));
        }
        const Indexed& table = (count == 2 && byOk[1] && (!byOk[0] || byCost[1] < byCost[0])) ? tables[1] : tables[0];
        if (pair && !ClearingChangesNothing(table, free)) {
            const size_t before = best.cost;
            const bool had = best.ok;
            Consider(best, EncodeToBeat(best, table, free, kAllColour, r, delay));
            colourFirst_ = best.ok && (!had || best.cost < before);
            considerShapes(table);
        }
        if (choices) {
            // Every unchanged pixel in its own colour never beat the choices over both
            // corpus sets: only the two ways that do are tried (large frames: one).
            if (!large) Consider(best, Encode(table, free, kChooseClear, r, delay));
            Consider(best, EncodeToBeat(best, table, free, kAllClear, r, delay));
            if (!hint.empty()) Consider(best, EncodeToBeat(best, table, hint, kAllClear, r, delay));
            if (opt_.techniques & kExactRunShapes) {
                Consider(best, EncodeToBeat(best, table, free, kFewestRuns, r, delay));
                Consider(best, EncodeToBeat(best, table, free, kFewestRunsLikeAbove, r, delay));
            }
        }
        ConsiderOwn(best, own ? &ownClear : nullptr, want, known, lace, r, delay);
        return best;
    }

    // The source's own frame in r: clear where it leaves pixels clear (or does not reach),
    // every other pixel drawn in its colour, with the global table when it can be had. It
    // becomes the best when it codes shortest, else the runner-up that Finish codes too.
    void ConsiderOwn(Coding& best, const std::vector<uint8_t>* ownClear, const std::vector<Rgba>& want,
                     const std::vector<uint8_t>& known, bool lace, const Rect& r, uint32_t delay)
    {
        if (!ownClear || ownClear->size() != want.size()) return;
        const size_t n = want.size();
        std::vector<Rgba> drawn = want;
        for (size_t k = 0; k < n; ++k)
            if ((*ownClear)[k]) drawn[k] = 0;
        const std::vector<uint8_t> none(n, 0);
        Indexed ix;
        ix.interlaced = lace;
        if (!(!known.empty() && IndexGlobal(drawn, none, false, ix, known.data())) && !IndexLocal(drawn, none, false, ix, size_t(r.w))) return;
        // The same pixels with the same table as a way already tried: nothing to code twice.
        if (best.ok && best.frame.bits == ix.bits && best.frame.local == ix.local && best.indices == ix.colour &&
            (!ix.local || best.frame.table == ix.table))
            return;
        Coding c = Encode(ix, none, kAllColour, r, delay);
        if (!c.ok) return;
        // The final coder overturns the first one's order only between codings of nearly the
        // same size (over both corpus sets, never beyond 2 %): farther apart, the loser is
        // not coded twice.
        const bool close = best.ok && std::max(best.cost, c.cost) * 100 <= std::min(best.cost, c.cost) * 103;
        if (!best.ok || c.cost < best.cost) {
            c.runnerUp = best.ok && close ? std::make_shared<Coding>(std::move(best)) : nullptr;
            if (c.runnerUp) c.runnerUp->runnerUp.reset();
            best = std::move(c);
        } else if (close) {
            best.runnerUp = std::make_shared<Coding>(std::move(c));
        }
    }

    // A frame's tokens as indices of a table: colour[k] the index of the colour, or of the
    // transparent entry where the token is clear.
    struct Indexed {
        bool local = false;
        int bits = 1;
        int clear = -1;  // the transparent index, -1 for none
        int entries = 0;  // the entries the frame uses (with the transparent one)
        std::vector<uint8_t> colour;
        std::vector<uint8_t> table;  // local only
        bool interlaced = false;     // the rows are in interlaced order
    };

    // With a transparent index to hand, an unchanged pixel need not be drawn: the code size
    // then follows the colours that must be drawn, and an unchanged pixel keeps the choice of
    // its colour only where that colour lies within the code size (elsewhere it is clear).
    bool DrawnOnly(bool clearFree) const { return clearFree && (opt_.techniques & kExactDrawnColours); }

    // known, when given: the global index of each pixel's colour (where it has one).
    bool IndexGlobal(const std::vector<Rgba>& want, const std::vector<uint8_t>& free, bool clearFree, Indexed& ix,
                     const uint8_t* known = nullptr) const
    {
        ix.local = false;
        const size_t n = want.size();
        ix.colour.resize(n);
        const bool drawnOnly = DrawnOnly(clearFree);
        bool clearNeeded = false;  // a pixel that must end up clear
        // The indices that some pixel must be drawn in, then those drawn at all (one byte
        // each: setting one costs less than setting a bit).
        // (Entry 256 takes the marks of the pixels that set none: a store that depends on
        // no load, where or-ing into the entry made each pixel wait for the one before.)
        uint8_t must[257] = {}, used[257];
        if (known) {
            std::memcpy(ix.colour.data(), known, n);
            const Rgba* const w = want.data();
            const uint8_t* const fr = free.data();
            uint8_t anyClear = 0;
            for (size_t k = 0; k < n; ++k) {
                const uint8_t drawn = w[k] != 0;
                anyClear |= uint8_t(!drawn);
                must[drawn & !(drawnOnly & (fr[k] != 0)) ? known[k] : 256] = 1;
            }
            clearNeeded = anyClear != 0;
        } else {
            Rgba last = 0;
            int lastIdx = 0;
            for (size_t k = 0; k < n; ++k) {
                const Rgba t = want[k];
                if (t == 0) {
                    clearNeeded = true;
                    continue;
                }
                if (t != last) lastIdx = GlobalIndex(t), last = t;
                ix.colour[k] = uint8_t(lastIdx);
                if (!drawnOnly || !free[k]) must[lastIdx] = 1;
            }
        }
        ix.clear = -1;
        if (clearFree || clearNeeded) {
            // The lowest index no pixel must be drawn in.
            for (int k = 0; k < globalEntries_ && ix.clear < 0; ++k)
                if (!must[k]) ix.clear = k;
            // Every index is drawn: without a pixel that must be clear, the unchanged
            // pixels keep their colours.
            if (ix.clear < 0 && clearNeeded) return false;
        }
        int top = std::max(ix.clear, 1);
        for (int k = globalEntries_ - 1; k > top; --k)
            if (must[k]) {
                top = k;
                break;
            }
        ix.bits = BitsFor(uint32_t(top));
        const int limit = 1 << ix.bits;
        std::memcpy(used, must, 256);
        if (clearNeeded || (drawnOnly && ix.clear >= 0)) {
            // (In locals: the compiler must assume that a byte stored may change any of them.)
            uint8_t* const colour = ix.colour.data();
            const Rgba* const w = want.data();
            const uint8_t* const fr = free.data();
            const int clear = ix.clear;
            const bool keepChoice = drawnOnly && clear >= 0;
            for (size_t k = 0; k < n; ++k) {
                if (w[k] == 0) {
                    colour[k] = uint8_t(clear);
                } else if (keepChoice && fr[k]) {
                    const int idx = colour[k];
                    if (idx >= limit || idx == clear) colour[k] = uint8_t(clear);
                    else used[idx] = 1;
                }
            }
        }
        ix.entries = ix.clear >= 0 ? 1 : 0;
        for (int k = 0; k < 256; ++k) ix.entries += used[k];
        return true;
    }

    // width: the pixels from one row of want to the next (a pixel's colour is most often
    // the one of the pixel before or above it, looked up already).
    bool IndexLocal(const std::vector<Rgba>& want, const std::vector<uint8_t>& free, bool clearFree, Indexed& ix,
                    size_t width)
    {
        const bool needClear = clearFree || std::find(want.begin(), want.end(), Rgba(0)) != want.end();
        const bool drawnOnly = DrawnOnly(clearFree);
        const int first = needClear ? 1 : 0;
        const size_t n = want.size();
        local_.Clear();
        ix.colour.resize(n);
        uint8_t* const colour = ix.colour.data();
        const Rgba* const w = want.data();
        const uint8_t* const fr = free.data();
        constexpr uint64_t kAllFree = 0x0101010101010101ull;
        auto freeBlock = [fr](size_t k) {
            uint64_t v;
            std::memcpy(&v, fr + k, 8);
            return v;
        };
        // One pass numbers the colours as first met and gives each pixel its index. With
        // drawnOnly the unchanged pixels are left for the pass below (given 0 here): only the
        // colours that must be drawn are numbered here. A pixel of the colour of the one
        // before it, or of the one above it when that has its index already, costs no lookup.
        {
            const int limit = 256 - first;
            const ColourMap::Reader known(local_);
            Rgba last = 0;
            uint8_t lastIdx = 0;
            bool ok = true;
            auto one = [&](size_t k) {
                const Rgba t = w[k];
                if (t == 0 || (drawnOnly && fr[k])) {
                    colour[k] = 0;
                    return;
                }
                if (t != last) {
                    last = t;
                    if (k >= width && w[k - width] == t && !(drawnOnly && fr[k - width])) {
                        lastIdx = colour[k - width];
                    } else {
                        int number = known.Find(t);
                        if (number < 0 && (number = local_.Add(t, limit)) < 0) {
                            ok = false;
                            number = 0;
                        }
                        lastIdx = uint8_t(first + number);
                    }
                }
                colour[k] = lastIdx;
            };
            size_t k = 0;
            for (; k + 8 <= n && ok; k += 8) {
                if (drawnOnly && freeBlock(k) == kAllFree) {
                    std::memset(colour + k, 0, 8);
                    continue;
                }
                for (size_t e = k + 8; k < e; ++k) one(k);
                k -= 8;
            }
            for (; k < n && ok; ++k) one(k);
            if (!ok) return false;
        }
        const int entries = local_.Count() + first;
        ix.local = true;
        ix.clear = needClear ? 0 : -1;
        ix.bits = BitsFor(uint32_t(std::max(entries - 1, 1)));
        if (drawnOnly) {
            // The table's size leaves room past the drawn colours: unchanged pixels' colours
            // take it, first come first; the others stay clear. (Once the room is full a
            // colour not in the table never gets in, so each pixel's answer is final.)
            // (Any pixel looked at before has its final index: that of the one above, of
            // the same colour, stands for this one too.)
            const int room = (1 << ix.bits) - first;
            const ColourMap::Reader known(local_);
            if (local_.Count() >= room) {
                // No colour can join the table: an unchanged pixel keeps the index of its
                // colour where the table has it, and stays clear (0, as the pass above left
                // it) elsewhere, as most do. A filter of the table's colours (a bit for each
                // of 2^16 hashes) turns those away without a lookup, and without a branch
                // that goes either way.
                uint64_t filter[1024] = {};
                auto hash16 = [](Rgba c) { return (c * 0x2545F491u) >> 16; };
                for (int c = 0; c < local_.Count(); ++c) {
                    const uint32_t h = hash16(local_.Colour(c));
                    filter[h >> 6] |= uint64_t(1) << (h & 63);
                }
                // (A pixel that must be drawn has its colour in the table: looked up again, it
                // gets the index it has. Not telling those apart costs less than the lookups.)
                for (size_t k = 0; k < n; ++k) {
                    const Rgba t = w[k];
                    const uint32_t h = hash16(t);
                    if (!((filter[h >> 6] >> (h & 63)) & 1) || t == 0) continue;
                    const int number = known.Find(t);
                    colour[k] = number < 0 ? 0 : uint8_t(first + number);
                }
            } else {
                Rgba last = 0;
                uint8_t lastIdx = 0;
                auto one = [&](size_t k) {
                    const Rgba t = w[k];
                    if (!fr[k] || t == 0) return;
                    if (t != last) {
                        last = t;
                        if (k >= width && w[k - width] == t) {
                            lastIdx = colour[k - width];
                        } else {
                            int number = known.Find(t);
                            if (number < 0 && local_.Count() < room) number = local_.Add(t, room);
                            lastIdx = number < 0 ? 0 : uint8_t(first + number);
                        }
                    }
                    colour[k] = lastIdx;
                };
                size_t k = 0;
                for (; k + 8 <= n; k += 8) {
                    if (freeBlock(k) == 0) continue;
                    for (size_t e = k + 8; k < e; ++k) one(k);
                    k -= 8;
                }
                for (; k < n; ++k) one(k);
            }
        }
        ix.entries = local_.Count() + first;
        ix.table.assign(size_t(3) << ix.bits, 0);
        for (int c = 0; c < local_.Count(); ++c) {
            const Rgba t = local_.Colour(c);
            uint8_t* e = ix.table.data() + size_t(3 * (first + c));
            e[0] = uint8_t(t), e[1] = uint8_t(t >> 8), e[2] = uint8_t(t >> 16);
        }
        return true;
    }

    // Whether the unchanged pixels made clear give the very indices the frame has: every
    // one has the clear index already, or there is none (then Encode draws every pixel in
    // its colour either way). (Or-ed without a branch: the compiler does it a vector at a time.)
    static bool ClearingChangesNothing(const Indexed& ix, const std::vector<uint8_t>& free)
    {
        if (ix.clear < 0) return true;
        const uint8_t clear = uint8_t(ix.clear);
        const uint8_t* const c = ix.colour.data();
        const uint8_t* const f = free.data();
        uint8_t drawn = 0;
        for (size_t k = 0; k < ix.colour.size(); ++k) drawn |= uint8_t((f[k] != 0) & (c[k] != clear));
        return drawn == 0;
    }

    enum Fill { kAllColour, kAllClear, kChooseColour, kChooseClear, kFewestRuns, kFewestRunsLikeAbove };

    static void Consider(Coding& best, Coding&& c)
    {
        if (c.ok && (!best.ok || c.cost < best.cost)) best = std::move(c);
    }

    // Whether the frame of a picture, h rows high, is stored interlaced: as asked, or as the
    // source's frame that begins the picture was stored.
    bool Interlaced(size_t picture, int h) const
    {
        if (!opt_.interlace || h <= 4) return false;
        if (!opt_.interlaceAsSource) return true;
        return picture < pictureFrame_.size() && (doc_.FFrames[pictureFrame_[picture]]->SrcDescriptor[DescPacked] & 0x40);
    }

    // Stored row order of a frame of h rows: plain, or the four interlace passes.
    std::vector<int> RowOrder(int h, bool interlaced) const
    {
        std::vector<int> rows;
        if (interlaced) {
            static const int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = kFirst[pass]; row < h; row += kStep[pass]) rows.push_back(row);
        } else {
            for (int row = 0; row < h; ++row) rows.push_back(row);
        }
        return rows;
    }

    size_t FixedCost(const FrameOut& f) const
    {
        size_t cost = 10 + 1 + f.table.size();
        if (NeedsControl(f)) cost += 8;
        return cost;
    }

    // A way that only counts when it codes shorter than `rival` (the best so far, which a
    // tie keeps): the plain codings stop as soon as they cannot be.
    Coding EncodeToBeat(const Coding& rival, const Indexed& ix, const std::vector<uint8_t>& free, Fill fill, const Rect& r,
                        uint32_t delay) const
    {
        return Encode(ix, free, fill, r, delay, rival.ok ? rival.cost : SIZE_MAX);
    }

    // The frame coded one way; with a bound, a plain coding whose cost would reach it is
    // left unmade (not ok).
    Coding Encode(const Indexed& ix, const std::vector<uint8_t>& free, Fill fill, const Rect& r, uint32_t delay,
                  size_t bound = SIZE_MAX) const
    {
        if (ix.clear < 0) fill = kAllColour;  // every index is drawn: nothing can be clear
        Coding c;
        FrameOut& f = c.frame;
        f.r = r;
        f.delay = delay;
        f.local = ix.local;
        f.bits = ix.bits;
        f.table = ix.table;
        f.interlaced = ix.interlaced;
        const int codeSize = std::max(2, ix.bits);
        f.data.assign(1, uint8_t(codeSize));
        const size_t n = ix.colour.size();
        std::vector<uint8_t> alt;
        // (All colour: coded from the frame's indices, copied only once the coding counts.)
        if (fill == kAllColour) {
        } else if (fill == kAllClear) {
            c.indices.resize(n);
            ClearWhereFree(ix.colour.data(), free.data(), n, uint8_t(ix.clear), c.indices.data());
        } else if (fill == kFewestRuns || fill == kFewestRunsLikeAbove) {
            c.indices.resize(n);
            std::vector<uint8_t> from;
            const size_t w = size_t(r.w);
            for (size_t at = 0; at + w <= n; at += w) {
                const uint8_t* above = fill == kFewestRunsLikeAbove && at ? c.indices.data() + at - w : nullptr;
                FewestRuns(ix.colour.data() + at, free.data() + at, w, uint8_t(ix.clear), above,
                           at ? c.indices.data() + at - 1 : nullptr, c.indices.data() + at, from);
            }
        } else {
            alt.resize(n);
            ClearWhereFree(ix.colour.data(), free.data(), n, uint8_t(ix.clear), alt.data());
        }
        size_t lzw;
        if (alt.empty()) {
            const uint8_t* const indices = fill == kAllColour ? ix.colour.data() : c.indices.data();
            f.transparent = ix.clear >= 0 && n > 0 && std::memchr(indices, ix.clear, n) != nullptr;
            f.transparentIndex = std::max(ix.clear, 0);
            f.plannedControl = NeedsControl(f);
            const size_t fixed = FixedCost(f);
            if (bound <= fixed) return c;
            BoundedLzw coder(indices, n, bound == SIZE_MAX ? SIZE_MAX : bound - fixed, &f.data);
            lzw = coder.Code(codeSize);
            c.plain = true;
            if (!lzw) return c;
            if (fill == kAllColour) c.indices = ix.colour;
        } else {
            lzw = ChoiceLzw(ix.colour.data(), alt.data(), n, codeSize, fill == kChooseClear, &f.data, &c.indices);
            if (!lzw) return c;
            f.transparent = ix.clear >= 0 && n > 0 && std::memchr(c.indices.data(), ix.clear, n) != nullptr;
            f.transparentIndex = std::max(ix.clear, 0);
            f.plannedControl = NeedsControl(f);
        }
        c.cost = FixedCost(f) + lzw;
        c.ok = true;
        return c;
    }

    // The chosen coding's stream once more, with the coder that chooses its parse and where
    // it starts the dictionary over (or only the parse, without the clear policy); the
    // shorter of that and the stream it was chosen with. (Making the unchanged pixels'
    // choices anew along that parse gained next to nothing over the corpus, for a
    // quarter more time: the values ChoiceLzw chose stand.)
    static bool MayUseGlobal(const Coding& c) { return !c.frame.local || (c.runnerUp && !c.runnerUp->frame.local); }

    // With helpers given, they code the large frame's parts (a frame coded on a helper codes
    // alone: the other helpers have frames of their own).
    void Finish(Coding& c, JobGroup* helpers = nullptr)
    {
        c.usesGlobal = MayUseGlobal(c);
        FinishStream(c, helpers);
        if (!c.runnerUp) return;
        Coding& other = *c.runnerUp;
        FinishStream(other, helpers);
        if (other.frame.data.size() + FixedCost(other.frame) < c.frame.data.size() + FixedCost(c.frame)) {
            const bool planned = c.frame.plannedControl;
            c.frame = std::move(other.frame);
            c.frame.plannedControl = planned;
        }
        c.runnerUp.reset();
    }

    void FinishStream(Coding& c, JobGroup* helpers)
    {
        const int codeSize = std::max(2, c.frame.bits);
        std::vector<uint8_t>& data = c.frame.data;
        // (Only read here: two threads may code frames at once.)
        uint64_t sourcePixels = sourcePixels_;
        if (sourcePixels == 0)
            for (const BMPItem* f : doc_.FFrames) sourcePixels += f->PixelCount();
        TunedLzwOptions tuned = TunedLzwOptions::ForPixels(c.indices.size(), sourcePixels);
        tuned.placeClears = (opt_.techniques & kExactClearPolicy) != 0;
        tuned.greedyFallback = !c.plain;  // a plain coding is that stream
        tuned.jobs = helpers;
        std::vector<uint8_t> alt(1, uint8_t(codeSize));
        if (TunedLzw(c.indices.data(), c.indices.size(), codeSize, &alt, tuned) && alt.size() < data.size()) data.swap(alt);
        c.indices.clear();
        c.indices.shrink_to_fit();
    }

    std::vector<uint8_t> Serialise(const std::vector<FrameOut>& frames, bool withGlobal) const
    {
        std::vector<uint8_t> g;
        auto put = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            g.insert(g.end(), b, b + n);
        };
        auto put16 = [&](uint32_t v) {
            g.push_back(uint8_t(v));
            g.push_back(uint8_t(v >> 8));
        };
        const bool animation = frames.size() > 1;
        bool extensions = !opt_.comments.empty() || (animation && doc_.FHasLoop);
        for (const FrameOut& f : frames) extensions |= NeedsControl(f) || f.delay != 0 || f.disposal != 0 || f.transparent;
        put(extensions ? "GIF89a" : "GIF87a", 6);
        put16(uint32_t(W_));
        put16(uint32_t(H_));
        if (withGlobal) {
            const uint8_t field = uint8_t(globalBits_ - 1);
            g.push_back(uint8_t(0x80 | field << 4 | field));
        } else {
            g.push_back(0);
        }
        // Renderers show a clear screen where no frame draws, but some fill it with the
        // background colour: the source's, wherever our table can name it.
        g.push_back(withGlobal ? uint8_t(background_) : 0);
        g.push_back(doc_.FSrcHeader[HdrAspect]);
        if (withGlobal) put(globalTable_.data(), globalTable_.size());
        if (animation && doc_.FHasLoop) {
            static const uint8_t kLoop[14] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            put(kLoop, sizeof kLoop);
            g.push_back(3);
            put(doc_.FLoopData, 3);
            g.push_back(0);
        }
        for (const std::string& text : opt_.comments) AppendGifComment(g, text);
        // Some decoders keep the last control extension in force for frames without one:
        // a frame goes without only when the one before it said nothing either.
        bool lastSaidNothing = true;
        for (const FrameOut& f : frames) {
            const bool says = f.transparent || f.delay != 0 || f.disposal != 0;
            if (NeedsControl(f) || !lastSaidNothing) {
                lastSaidNothing = !says;
                const uint8_t ext[8] = {0x21, 0xF9, 0x04, uint8_t((f.disposal & 7) << 2 | (f.transparent ? 1 : 0)),
                                        uint8_t(f.delay), uint8_t(f.delay >> 8), uint8_t(f.transparentIndex), 0};
                put(ext, sizeof ext);
            }
            g.push_back(0x2C);
            put16(uint32_t(f.r.x));
            put16(uint32_t(f.r.y));
            put16(uint32_t(f.r.w));
            put16(uint32_t(f.r.h));
            uint8_t packed = f.interlaced ? 0x40 : 0;
            if (f.local) packed |= uint8_t(0x80 | (f.bits - 1));
            g.push_back(packed);
            if (f.local) put(f.table.data(), f.table.size());
            put(f.data.data(), f.data.size());
        }
        g.push_back(0x3B);
        return g;
    }

private:
    const GifDocument& doc_;
    const ExactOptions& opt_;
    const int W_, H_;
    std::vector<uint32_t> delays_;  // per picture shown
    std::vector<bool> starts_;      // per source frame: begins a picture shown
    std::vector<size_t> pictureFrame_;  // per picture shown: the source frame that begins it
    size_t pictures_ = 0;
    bool heavy_ = false;
    bool busy_ = false;
    bool sawClear_ = false;
    bool globalOk_ = true;
    int globalBits_ = 1;
    ColourMap survey_{12};         // every colour shown, numbered as first seen
    std::vector<uint64_t> uses_;   // pixels of each colour number, over the parts that changed
    struct DrawnColours {
        std::vector<uint8_t> colours;  // colour numbers, as first drawn
        uint64_t pixels = 0;
    };
    std::vector<DrawnColours> drawn_;  // per picture: what it draws anew (with the colour order only)
    std::vector<uint8_t> globalTable_;
    std::vector<uint8_t> globalIndex_;  // global index of each colour number
    int globalEntries_ = 0;
    bool globalMissed_ = false;  // a frame found no transparent index in the global table
    int background_ = 0;  // global index of the source's background colour
    ColourMap local_{10};
    // A frame's pixels and which of them are unchanged, kept from one frame to the next so
    // that they are not allocated and cleared each time. Each thread codes with a builder
    // of its own; a copy of a builder starts without them.
    struct Scratch {
        std::vector<Rgba> want;
        std::vector<uint8_t> free;
        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
    };
    Scratch scratch_;
    size_t lastLocalCost_ = SIZE_MAX;
    // The last frame coded with every unchanged pixel in its colour came out shorter than
    // with them clear (which of the two is coded first; the one kept is the same).
    bool colourFirst_ = false;
    int localTableBits_ = 0;  // the last CodeFrame's shortest coding with a table of its own
    size_t localPenalty_ = 0;          // over a pass: what own tables would have cost more
    uint64_t sourcePixels_ = 0;        // of all source frames, for the LZW coder's effort
    std::shared_ptr<JobGroup> jobs_;   // helper threads of the build, when it has any
    std::shared_ptr<JobGroup> lzwJobs_;  // those the tuned coder may use (jobs_, or its own)
    std::vector<ExactBuilder>* helpers_ = nullptr;  // their scratch, during a pass
    JobGroup::Batch* choices_ = nullptr;  // the codings that choices wait for, during a pass
    // Frames whose streams helpers code (or the thread that waits for the build).
    std::deque<std::pair<size_t, Coding>> finishing_;
    SpareHands* hands_ = nullptr;      // a thread that waits for the build, when it has no helpers
};

}  // namespace

bool BuildExactVersion(const GifDocument& doc, const ExactOptions& options, std::vector<uint8_t>& gif,
                       std::vector<bool>* starts)
{
    gif.clear();
    try {
        ExactBuilder builder(doc, options);
        if (builder.Build(gif)) {
            if (starts) *starts = builder.Starts();
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    gif.clear();
    return false;
}

