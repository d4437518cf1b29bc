// The LZW encoder that chooses its parse and its clear points: see lzw_tuned.h.
#include "codec/lzw_tuned.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "codec/job_group.h"
#include "codec/lzw_dictionary.h"

namespace {

constexpr int kMaxCodes = 4096;
// The effort by size, as measured over the corpus frames: on the frames of kLookaheadFrame
// pixels and more of small pictures, one parse that looks at four prefixes three strings
// ahead (the best of three lookaheads at six prefixes was 0.06 % shorter over the corpus's
// 131 such frames for half again the time, and longer on the exact version's frames of the
// web animation of that size); on the tiny frames below it (icons,
// spinners) six prefixes two strings ahead, their strings being too short for the parse's
// guess to matter; the same on pictures of up to kFullEffortPixels in all; a short look at two
// prefixes beyond that; the greedy parse with a wider search for the clear points on the
// large frames of pictures of few (about 0.07 s a megapixel, on one thread), and a coarse
// one on large frames of more and in pictures of more than kLargePicture (about 0.03 s a
// megapixel). Pictures that fill their dictionary take the short look in any case (see
// TunedLzwOptions::prefixesWhenFull).
constexpr uint64_t kSmallPicture = uint64_t(1) << 18;
constexpr size_t kLookaheadFrame = size_t(1) << 11;
constexpr size_t kSmallFrame = size_t(1) << 16;
constexpr uint64_t kFullEffortPixels = uint64_t(1) << 20;
constexpr size_t kLargeFrame = size_t(1) << 18;
constexpr uint64_t kLargePicture = uint64_t(1) << 22;
// Frames of this many pixels and more have their parts coded on helper threads.
constexpr size_t kThreadedFrame = size_t(1) << 17;

// Each thread reuses one dictionary for every frame it codes.
thread_local std::unique_ptr<LzwChildTable> tTunedTable;

// Width of the k-th code after a clear (k = 0: the clear itself at the very start): the
// width grows once the next entry to assign no longer fits it, up to 12 bits.
inline int Width(int m, uint32_t k)
{
    const int w = 32 - __builtin_clz((1u << m) + k);
    return w < 12 ? w : 12;
}

class Tuner {
public:
    Tuner(const uint8_t* px, const uint8_t* alt, size_t n, int m, LzwChildTable& dict, int depth, bool preferAlt,
          int fullPrefixes)
        : px_(px), alt_(alt), n_(n), m_(m), clear_(1 << m), firstFree_((1 << m) + 2), depth_(depth),
          fullPrefixes_(std::max(0, fullPrefixes)), preferAlt_(preferAlt), dict_(dict)
    {
    }

    // Codes px[a..b) from an empty dictionary, appending the codes; returns their bits. With
    // prefixes > 0 each string may stop short of its longest match when the next string
    // then ends farther on. With clearWhenFull the dictionary starts over (a clear code)
    // once all codes are taken, otherwise the full dictionary goes on to b, each string then
    // looking at fullPrefixes_ prefixes at least. With two values per pixel, chosen[i - a]
    // gets the value pixel i took.
    uint64_t Segment(size_t a, size_t b, int prefixes, bool clearWhenFull, std::vector<uint16_t>* codes,
                     uint8_t* chosen = nullptr)
    {
        // The matches known are those of this input only: a parse never looks past b.
        if (prefixes > 0 || (fullPrefixes_ > 0 && !clearWhenFull)) {
            known_.assign(b - a, Known{});
            knownFrom_ = a;
        }
        chosen_ = chosen;
        chosenFrom_ = a;
        return alt_ ? Parse<true>(a, b, prefixes, clearWhenFull, codes) : Parse<false>(a, b, prefixes, clearWhenFull, codes);
    }

    // Where the dictionary started at 0 takes its last code (n when it never fills).
    size_t FillPoint()
    {
        dict_.Reset();
        int next = firstFree_;
        int c = px_[0];
        for (size_t j = 1; j < n_; ++j) {
            const int e = Either(c, j);
            if (e >= 0) {
                c = e;
                continue;
            }
            dict_.Add(c, px_[j], next++);
            if (next == kMaxCodes) return j;
            c = px_[j];
        }
        return n_;
    }

    // Greedy coding from grid point a on, up to grid point `last`: costs[b - a - 1] = the
    // bits of px[grid[a]..grid[b]) with the code after it (clear or end) for every b in
    // (a, last].
    void Costs(const std::vector<size_t>& grid, size_t a, size_t last, uint64_t* costs)
    {
        dict_.Reset();
        int next = firstFree_;
        uint32_t k = 0;
        uint64_t bits = 0;
        size_t g = a + 1;
        int c = px_[grid[a]];
        for (size_t j = grid[a] + 1;; ++j) {
            if (j == grid[g]) {
                // The string in progress ends here as one more code, then the clear or end.
                costs[g - a - 1] = bits + uint64_t(Width(m_, k + 1)) + uint64_t(Width(m_, k + 2));
                if (g == last) return;
                ++g;
            }
            const int e = Either(c, j);
            if (e >= 0) {
                c = e;
                continue;
            }
            bits += uint64_t(Width(m_, ++k));
            if (next < kMaxCodes) dict_.Add(c, px_[j], next++);
            c = px_[j];
        }
    }

private:
    // The child of code c for pixel j: its first value, else (with two values) the other.
    int Either(int c, size_t j) const
    {
        const int e = dict_.Find(c, px_[j]);
        if (e >= 0 || !alt_ || alt_[j] == px_[j]) return e;
        return dict_.Find(c, alt_[j]);
    }

    template <bool kChoice>
    uint64_t Parse(size_t a, size_t b, int prefixes, bool clearWhenFull, std::vector<uint16_t>* codes)
    {
        dict_.Reset();
        base_ = ++version_;  // a new dictionary and a new end: no match is known
        longest_ = 1;
        int next = firstFree_;
        uint32_t k = 0;
        uint64_t bits = 0;
        size_t i = a;
        int prev = -1;  // the code before, whose entry waits for this string's first value
        size_t prevLength = 0;
        while (i < b) {
            uint8_t v = px_[i];
            if (kChoice && alt_[i] != v) {
                // The value whose string goes on farther starts this one.
                const size_t first = Continue(v, i + 1, b), second = Continue(alt_[i], i + 1, b);
                if (second > first || (second == first && preferAlt_)) v = alt_[i];
            }
            if (kChoice) chosen_[i - chosenFrom_] = v;
            if (prev >= 0 && next < kMaxCodes) {
                dict_.Add(prev, v, next++);
                ++version_;
                longest_ = std::max(longest_, prevLength + 1);
                if (next == kMaxCodes && clearWhenFull) {
                    if (codes) codes->push_back(uint16_t(clear_));
                    bits += uint64_t(Width(m_, ++k));
                    dict_.Reset();
                    next = firstFree_;
                    k = 0;
                    base_ = ++version_;  // the matches known were those of the dictionary just cleared
                    longest_ = 1;
                }
            }
            // Once every code is taken the dictionary no longer changes, and a string that
            // stops short where the next one then reaches farther can only save codes (every
            // prefix of a string in it is in it too), whatever paid while it grew: the look
            // at the prefixes is at least fullPrefixes_ long from there on. (Over the corpus's
            // large photographs and screenshots, 0.3 to 0.8 % shorter than the greedy parse;
            // the coder takes a tenth longer on them.)
            const int look = next == kMaxCodes ? std::max(prefixes, fullPrefixes_) : prefixes;
            // With one value per pixel the longest match here is known already (the string
            // before looked at it) or found once and kept; the codes along it are needed only
            // when the string stops short of it.
            const bool memo = !kChoice && look > 0;
            int len = 1;
            int c = v;
            path_[0] = uint16_t(c);
            if (memo) len = int(MatchAt<false>(i, b));
            while (!memo && i + size_t(len) < b) {
                const size_t j = i + size_t(len);
                int e = dict_.Find(c, px_[j]);
                uint8_t took = px_[j];
                if (kChoice && alt_[j] != px_[j]) {
                    const int e2 = dict_.Find(c, alt_[j]);
                    if (e2 >= 0 && (e < 0 || Continue(e2, j + 1, b) > Continue(e, j + 1, b))) e = e2, took = alt_[j];
                }
                if (e < 0) break;
                if (kChoice) chosen_[j - chosenFrom_] = took;
                c = e;
                path_[len++] = uint16_t(c);
            }
            int take = len;
            if (look > 0 && len > 1 && i + size_t(len) < b) {
                size_t farthest = Reach<kChoice>(i + size_t(len), b, 0, 0);
                for (int t = len - 1; t >= 1 && t >= len - look; --t) {
                    const size_t end = Reach<kChoice>(i + size_t(t), b, i + size_t(len), farthest);
                    if (end > farthest) farthest = end, take = t;
                }
            }
            if (!memo) {
                prev = path_[take - 1];
            } else if (take == len) {
                prev = known_[i - knownFrom_].code;
            } else {
                prev = v;
                for (int t = 1; t < take; ++t) prev = dict_.Find(prev, px_[i + size_t(t)]);
            }
            if (codes) codes->push_back(uint16_t(prev));
            bits += uint64_t(Width(m_, ++k));
            i += size_t(take);
            prevLength = size_t(take);
        }
        return bits;
    }

    // How far the string of code c goes on from pixel j (a bounded look, either value).
    size_t Continue(int c, size_t j, size_t b) const
    {
        const size_t end = std::min(b, j + 64);
        size_t at = j;
        for (; at < end; ++at) {
            const int e = Either(c, at);
            if (e < 0) break;
            c = e;
        }
        return at - j;
    }

    // Where the strings from px[j] on end after `depth_` longest matches. A shorter string
    // whose next one ends no farther than `pass` (the end of the longest match) is not
    // looked at further: over the corpus no such one ever won. A look that cannot end past
    // `beat` (when given) even if every string left were the longest in the dictionary
    // stops there: it could not win either.
    template <bool kChoice>
    size_t Reach(size_t j, size_t b, size_t pass, size_t beat)
    {
        size_t e = j;
        for (int d = 0; d < depth_ && e < b; ++d) {
            if (beat && e + size_t(depth_ - d) * longest_ <= beat) return e;
            e += MatchAt<kChoice>(e, b);
            if (d == 0 && e <= pass) return e;
        }
        return e;
    }
    // The longest match at px[e] in the present dictionary, kept per pixel: the prefixes'
    // looks meet at the same places, and the next strings look at them again. One that was
    // found since the last change of the dictionary holds as it is. With one value per pixel
    // one found since the last clear still holds in part: the dictionary only grows, so the
    // walk from px[e] still passes the code it ended on and goes on farther only where that
    // code has gained a child for the next pixel. With two, a new entry may change which
    // value a match took anywhere along it, so it is found anew.
    template <bool kChoice>
    size_t MatchAt(size_t e, size_t b)
    {
        Known& k = known_[e - knownFrom_];
        if (k.version == version_) return k.len;
        if (kChoice) {
            k.len = uint16_t(Match(e, b));
        } else {
            if (k.version < base_) {
                k.len = 1;
                k.code = px_[e];
            }
            size_t len = k.len;
            int c = k.code;
            while (e + len < b) {
                const int child = dict_.Find(c, px_[e + len]);
                if (child < 0) break;
                c = child;
                ++len;
            }
            k.len = uint16_t(len);
            k.code = uint16_t(c);
        }
        k.version = version_;
        return k.len;
    }
    // Length of the longest string in the dictionary at px[j..b) (either value).
    size_t Match(size_t j, size_t b) const
    {
        if (j >= b) return 0;
        int c = px_[j];
        if (alt_ && alt_[j] != px_[j] && Continue(alt_[j], j + 1, b) > Continue(c, j + 1, b)) c = alt_[j];
        size_t len = 1;
        while (j + len < b) {
            const int e = Either(c, j + len);
            if (e < 0) break;
            c = e;
            ++len;
        }
        return len;
    }

    const uint8_t* px_;
    const uint8_t* alt_;
    size_t n_;
    int m_, clear_, firstFree_, depth_, fullPrefixes_;
    bool preferAlt_;
    LzwChildTable& dict_;
    uint8_t* chosen_ = nullptr;  // of the parse under way (two values per pixel only)
    size_t chosenFrom_ = 0;
    struct Known {
        uint32_t version = 0;  // of the dictionary it was found in
        uint16_t len = 0;      // the longest match at that pixel
        uint16_t code = 0;     // the code it ended on (one value per pixel)
    };
    std::vector<Known> known_;  // per pixel of the input under way, from knownFrom_
    size_t knownFrom_ = 0;
    // Counts the changes of the dictionary; base_: its count at the last clear.
    uint32_t version_ = 0, base_ = 0;
    size_t longest_ = 1;  // the longest string in the dictionary of the parse under way
    uint16_t path_[kMaxCodes + 1];
};

// The bytes Pack gives the codes, found from the widths alone: between two clears the k-th
// code's width only grows, so each run of codes of one width is counted at once.
size_t PackedSize(const std::vector<uint16_t>& codes, int m)
{
    const uint16_t clear = uint16_t(1 << m);
    uint64_t bits = 0;
    // Codes [from, to) of one dictionary, the first of them the k0-th after its clear.
    auto segment = [&](uint32_t k0, uint64_t count) {
        uint32_t k = k0;
        while (count > 0) {
            const int w = Width(m, k);
            // The last k of this width: (1 << m) + k < 1 << w, or every k from 12 bits on.
            const uint64_t room = w >= 12 ? count : std::min<uint64_t>(count, (uint64_t(1) << w) - (uint64_t(1) << m) - k);
            bits += room * uint64_t(w);
            count -= room;
            k += uint32_t(room);
        }
    };
    uint32_t k0 = 0;
    size_t from = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != clear) continue;
        // The clear itself is the last code of the dictionary before it.
        segment(k0, uint64_t(i + 1 - from));
        k0 = 1;
        from = i + 1;
    }
    segment(k0, uint64_t(codes.size() - from));
    const size_t bytes = size_t((bits + 7) / 8);
    return bytes + (bytes + 254) / 255 + 1;
}

// The codes (clears among them) as sub-blocks and terminator.
size_t Pack(const std::vector<uint16_t>& codes, int m, std::vector<uint8_t>* out)
{
    const uint16_t clear = uint16_t(1 << m);
    size_t bytes = 0, blockAt = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    uint32_t k = 0;
    auto byte = [&](uint8_t v) {
        if (bytes % 255 == 0) {
            if (out) {
                blockAt = out->size();
                out->push_back(255);
            }
        }
        if (out) out->push_back(v);
        ++bytes;
    };
    for (const uint16_t code : codes) {
        bits |= uint32_t(code) << bitCount;
        bitCount += Width(m, k);
        k = code == clear ? 1 : k + 1;
        while (bitCount >= 8) {
            byte(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    if (bitCount) byte(uint8_t(bits));
    const size_t last = bytes % 255;
    if (out) {
        if (last) (*out)[blockAt] = uint8_t(last);
        out->push_back(0);
    }
    return bytes + (bytes + 254) / 255 + 1;
}

// Where greedy coding from the start takes its last code (n when it never fills up). When it
// never does, that coding is the greedy stream itself: its codes are appended to *codes.
size_t FillPoint(const uint8_t* px, size_t n, int m, std::vector<uint16_t>& codes)
{
    LzwChildTable* const dict = LzwChildTable::Empty(tTunedTable, std::min(m, 8), m, n);
    if (!dict) return n;
    const size_t at = codes.size();
    int next = (1 << m) + 2;
    int c = px[0];
    for (size_t j = 1; j < n; ++j) {
        const int e = dict->Find(c, px[j]);
        if (e >= 0) {
            c = e;
            continue;
        }
        codes.push_back(uint16_t(c));
        dict->Add(c, px[j], next++);
        if (next == kMaxCodes) {
            codes.resize(at);
            return j;
        }
        c = px[j];
    }
    codes.push_back(uint16_t(c));
    return n;
}

// What the greedy parse gives, which does not depend on the lookahead: the parses with other
// lookaheads take it from the first one instead of coding it again.
struct GreedyWork {
    bool done = false;
    size_t fill = 0;
    bool fillKnown = false;  // fill was found before the first call
    bool streamKnown = false;  // and so were bits and codes
    // The whole input, clearing once full (with the value each pixel took).
    uint64_t bits = 0;
    std::vector<uint16_t> codes;
    std::vector<uint8_t> values;
    // The clear points chosen on the grid, and each segment between them.
    std::vector<size_t> grid, cuts;
    std::vector<uint64_t> segmentBits;
    std::vector<std::vector<uint16_t>> segmentCodes;
    std::vector<std::vector<uint8_t>> segmentValues;
};

// The parts of a tuning that start from an empty dictionary of their own (the parse of the
// whole input, each segment between two clear points, the costs from each candidate point)
// are independent of one another: each runs as it is handed out, or, given helper threads,
// on whichever thread is free, each with that thread's own dictionary. Either way every part
// comes out the same, and so does the stream.
class Parts {
public:
    Parts(const uint8_t* px, const uint8_t* alt, size_t n, int m, const TunedLzwOptions& options, JobGroup* jobs)
        : px_(px), alt_(alt), n_(n), m_(m), depth_(std::max(1, options.lookahead)),
          fullPrefixes_(options.fullPrefixes), preferAlt_(options.preferAlt),
          jobs_(jobs)
    {
    }
    ~Parts()
    {
        // A tuning that ends early (out of memory) still waits for the parts it handed out.
        if (jobs_) {
            try {
                jobs_->Wait(batch_);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    bool Threaded() const { return jobs_ != nullptr; }
    // work(tuner), now or on a helper thread.
    template <class Work>
    void Add(Work work)
    {
        if (jobs_)
            jobs_->Add(batch_, [this, work](int) { Now(work); });
        else
            Now(work);
    }
    // Until every part handed out is done; throws bad_alloc when one ran out of memory.
    void Wait()
    {
        if (jobs_) jobs_->Wait(batch_);
    }
    template <class Work>
    void Now(Work& work) const
    {
        LzwChildTable* const dict = LzwChildTable::Empty(tTunedTable, std::min(m_, 8), m_, n_);
        if (!dict) throw std::bad_alloc();
        Tuner tuner(px_, alt_, n_, m_, *dict, depth_, preferAlt_, fullPrefixes_);
        work(tuner);
    }

private:
    const uint8_t* px_;
    const uint8_t* alt_;
    size_t n_;
    int m_, depth_, fullPrefixes_;
    bool preferAlt_;
    JobGroup* jobs_;
    JobGroup::Batch batch_;
};

// The codes (from the first clear to the end code) of the shortest stream found; with alt
// also the value each pixel took. `work` (when given) keeps the greedy parse's results for
// the next call on the same input and options but the lookahead, or holds those of an
// earlier one. Throws bad_alloc when there is no memory for the work.
std::vector<uint16_t> Tune(const uint8_t* px, size_t n, int m, const TunedLzwOptions& options, const uint8_t* alt,
                           std::vector<uint8_t>* chosen, GreedyWork* work = nullptr)
{
    const int clear = 1 << m;
    const int prefixes = std::max(0, options.prefixes);
    GreedyWork own;
    GreedyWork& greedy = work ? *work : own;
    const bool known = greedy.done;
    greedy.done = true;
    const bool threaded = options.jobs && options.jobs->Threads() > 1 && TunedLzwOptions::PaysThreads(n);
    Parts parts(px, alt, n, m, options, threaded ? options.jobs : nullptr);
    uint8_t* const none = nullptr;
    auto valuesOf = [&](std::vector<uint8_t>& v, size_t from) { return alt ? v.data() + from : none; };
    std::vector<uint8_t> bestValues;

    if (!known && !greedy.fillKnown) {
        greedy.fill = n;
        auto find = [&](Tuner& t) { greedy.fill = t.FillPoint(); };
        if (n > 0 && options.placeClears) parts.Now(find);
    }
    const size_t fill = greedy.fill;

    // The parse with the usual clear once all codes are taken, or the greedy parse (the
    // usual coder's stream) where that happens to be shorter.
    std::vector<uint16_t> codes;
    codes.reserve(n / 2 + 4);
    codes.push_back(uint16_t(clear));
    uint64_t tuned = 0;
    std::vector<uint8_t> tunedValues(alt ? n : 0);
    const bool whole = n > 0 && (fill == n || prefixes > 0 || options.greedyFallback);
    const bool againstGreedy = whole && prefixes > 0 && options.greedyFallback;
    if (whole)
        parts.Add([&](Tuner& t) { tuned = t.Segment(0, n, prefixes, true, &codes, valuesOf(tunedValues, 0)); });
    if (againstGreedy && !known && !greedy.streamKnown) {
        greedy.codes.assign(1, uint16_t(clear));
        greedy.values.resize(alt ? n : 0);
        parts.Add([&](Tuner& t) { greedy.bits = t.Segment(0, n, 0, true, &greedy.codes, valuesOf(greedy.values, 0)); });
    }

    // Candidate clear points on a grid of a few to a dictionary's fill (the input the first
    // dictionary takes to fill up), and the shortest path over them, each segment costed by
    // greedy coding (the parse only shortens it). A segment spans a few grid steps at most,
    // except that the first may run to the end (the full dictionary going on).
    std::vector<size_t>& grid = greedy.grid;
    std::vector<size_t>& cuts = greedy.cuts;
    std::vector<std::vector<uint64_t>> costs;  // from each grid point: costs[a][b - a - 1]
    const size_t span = size_t(std::max(1, options.clearSpan));
    if (fill < n && !known) {
        const size_t step = std::max<size_t>(256, fill / size_t(std::max(1, options.clearGrid)));
        for (size_t p = 0; p < n; p += step) grid.push_back(p);
        grid.push_back(n);
        const size_t points = grid.size() - 1;
        costs.resize(points);
        // A few points to a part: the first point's costs run to the end, and go alone.
        const size_t group = threaded ? std::max<size_t>(1, points / (size_t(8) * size_t(options.jobs->Threads()))) : points;
        for (size_t from = 0; from < points;) {
            const size_t to = from == 0 ? 1 : std::min(points, from + group);
            // (points by value: on helpers the parts run after this block, in the wait below)
            parts.Add([&, from, to, points](Tuner& t) {
                for (size_t a = from; a < to; ++a) {
                    const size_t last = a == 0 ? points : std::min(points, a + span);
                    costs[a].resize(last - a);
                    t.Costs(grid, a, last, costs[a].data());
                }
            });
            from = to;
        }
    }
    parts.Wait();
    if (whole) {
        bestValues.swap(tunedValues);
        if (againstGreedy && greedy.bits < tuned) {
            codes = greedy.codes;
            bestValues = greedy.values;
        }
    }
    codes.push_back(uint16_t(clear + 1));
    if (fill < n) {
        if (!known) {
            const size_t points = grid.size() - 1;
            std::vector<uint64_t> best(grid.size(), UINT64_MAX);
            std::vector<size_t> from(grid.size(), 0);
            best[0] = uint64_t(Width(m, 0));
            for (size_t a = 0; a < points; ++a) {
                const size_t last = a == 0 ? points : std::min(points, a + span);
                for (size_t b = a + 1; b <= last; ++b)
                    if (best[a] + costs[a][b - a - 1] < best[b]) best[b] = best[a] + costs[a][b - a - 1], from[b] = a;
            }
            std::vector<std::vector<uint64_t>>().swap(costs);
            for (size_t b = points; b > 0; b = from[b]) cuts.push_back(b);
            std::reverse(cuts.begin(), cuts.end());
            if (prefixes > 0) {
                greedy.segmentBits.resize(cuts.size());
                greedy.segmentCodes.resize(cuts.size());
                // (empty without alt: each segment's job still names its own)
                greedy.segmentValues.resize(cuts.size());
            }
        }
        // Each segment parsed, and (once) coded greedily: the shorter of the two is kept.
        std::vector<std::vector<uint16_t>> segmentCodes(cuts.size());
        std::vector<uint64_t> segmentBits(cuts.size());
        std::vector<uint8_t> plannedValues(alt ? n : 0);
        for (size_t s = 0, a = 0; s < cuts.size(); a = cuts[s], ++s) {
            const size_t x = grid[a], y = grid[cuts[s]];
            parts.Add([&, s, x, y](Tuner& t) {
                segmentBits[s] = t.Segment(x, y, prefixes, false, &segmentCodes[s], valuesOf(plannedValues, x));
            });
            if (prefixes > 0 && !known) {
                if (alt) greedy.segmentValues[s].resize(y - x);
                parts.Add([&, s, x, y](Tuner& t) {
                    greedy.segmentBits[s] = t.Segment(x, y, 0, false, &greedy.segmentCodes[s], valuesOf(greedy.segmentValues[s], 0));
                });
            }
        }
        parts.Wait();
        std::vector<uint16_t> planned(1, uint16_t(clear));
        for (size_t s = 0, a = 0; s < cuts.size(); a = cuts[s], ++s) {
            const size_t x = grid[a], y = grid[cuts[s]];
            const std::vector<uint16_t>* take = &segmentCodes[s];
            if (prefixes > 0 && greedy.segmentBits[s] < segmentBits[s]) {
                take = &greedy.segmentCodes[s];
                if (alt) std::copy(greedy.segmentValues[s].begin(), greedy.segmentValues[s].end(), plannedValues.begin() + long(x));
            }
            planned.insert(planned.end(), take->begin(), take->end());
            if (y < n) planned.push_back(uint16_t(clear));
        }
        planned.push_back(uint16_t(clear + 1));
        if (codes.size() < 3 || PackedSize(planned, m) < PackedSize(codes, m)) {
            codes.swap(planned);
            bestValues.swap(plannedValues);
        }
    }
    if (chosen && alt) *chosen = std::move(bestValues);
    return codes;
}

}  // namespace

size_t TunedLzw(const uint8_t* px, size_t n, int m, std::vector<uint8_t>* out, const TunedLzwOptions& asked,
                const uint8_t* alt, std::vector<uint8_t>* chosen)
{
    if (m < 2 || m > 11) return 0;
    const int clear = 1 << m;
    for (size_t i = 0; m < 8 && i < n; ++i)  // every byte fits 8 bits and more
        if (px[i] >= clear || (alt && alt[i] >= clear)) return 0;
    std::vector<uint8_t> values;
    std::vector<uint16_t> codes;
    TunedLzwOptions options = asked;
    size_t fill = SIZE_MAX;  // not looked for
    std::vector<uint16_t> greedyCodes;
    if (n > 0 && (options.prefixes > options.prefixesWhenFull || options.lookahead > 1 || options.tryLookaheads)) {
        greedyCodes.assign(1, uint16_t(clear));
        fill = FillPoint(px, n, m, greedyCodes);
        if (fill < n) {
            options.prefixes = std::min(options.prefixes, std::max(0, options.prefixesWhenFull));
            options.lookahead = 1;
            options.tryLookaheads = false;
        }
    }
    try {
        GreedyWork greedy;
        // With one value per pixel the tuner's own fill point is this one.
        if (!alt && fill != SIZE_MAX && options.placeClears) {
            greedy.fill = fill;
            greedy.fillKnown = true;
        }
        // And where the dictionary never fills, so is the greedy stream (its bits without
        // the first clear, as the tuner counts them).
        if (!alt && fill == n) {
            for (uint32_t k = 1; k < greedyCodes.size(); ++k) greedy.bits += uint64_t(Width(m, k));
            greedy.codes.swap(greedyCodes);
            greedy.streamKnown = true;
        }
        codes = Tune(px, n, m, options, alt, &values, &greedy);
        if (codes.empty()) return 0;
        size_t size = PackedSize(codes, m);
        // Each lookahead is a guess at which parse pays, and none wins everywhere: on small
        // pictures the others are tried too.
        if (options.tryLookaheads) {
            for (const int lookahead : {1, 3}) {
                if (lookahead == options.lookahead) continue;
                TunedLzwOptions other = options;
                other.lookahead = lookahead;
                std::vector<uint8_t> otherValues;
                std::vector<uint16_t> parse = Tune(px, n, m, other, alt, &otherValues, &greedy);
                const size_t s = parse.empty() ? SIZE_MAX : PackedSize(parse, m);
                if (s < size) {
                    size = s;
                    codes.swap(parse);
                    values.swap(otherValues);
                }
            }
        }
        if (alt) {
            // Choosing along the parse is a guess too: either value throughout may still
            // code shorter.
            for (const uint8_t* only : {px, alt}) {
                std::vector<uint16_t> fixed = Tune(only, n, m, options, nullptr, nullptr);
                const size_t s = fixed.empty() ? SIZE_MAX : PackedSize(fixed, m);
                if (s < size) {
                    size = s;
                    codes.swap(fixed);
                    values.assign(only, only + n);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (chosen) {
        if (alt)
            *chosen = std::move(values);
        else
            chosen->assign(px, px + n);
    }
    return Pack(codes, m, out);
}

TunedLzwOptions TunedLzwOptions::ForPixels(size_t framePixels, uint64_t totalPixels)
{
    TunedLzwOptions o;
    const uint64_t total = std::max<uint64_t>(framePixels, totalPixels);
    if (total <= kSmallPicture && framePixels >= kLookaheadFrame && framePixels <= kSmallFrame) {
        o.prefixes = 4;
        o.lookahead = 3;
    } else if (framePixels > kLargeFrame && total <= kLargePicture) {
        // A large frame of a picture of few (a photograph, a screenshot): the greedy parse,
        // the clear points on a grid of two to a fill and a segment up to four fills long,
        // which over the corpus's photographs gained the most bytes for the time (the costs
        // of the segments are found on the helper threads, when there are any; they take
        // most of the coder's time). A grid of three gave 0.23 % fewer bytes for half as much
        // again of that time; segments of up to three fills lost 1.3 % on a screenshot,
        // whose dictionary serves long.
        o.prefixes = 0;
        o.lookahead = 1;
        o.clearGrid = 2;
        o.clearSpan = 8;
    } else if (framePixels > kLargeFrame || total > kLargePicture) {
        o.prefixes = 0;
        o.lookahead = 1;
        o.clearGrid = 1;
        o.clearSpan = 2;
    } else if (total > kFullEffortPixels) {
        o.prefixes = 2;
        o.lookahead = 1;
        o.clearGrid = 2;
        o.clearSpan = 4;
    }
    return o;
}

bool TunedLzwOptions::PaysThreads(size_t framePixels) { return framePixels >= kThreadedFrame; }
