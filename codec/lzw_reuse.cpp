#include "codec/lzw_reuse.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <new>

struct LzwReuse::Entry {
    int codeSize = 0;
    int clear = 0;
    size_t n = 0;
    uint64_t print = 0;
    std::unique_ptr<uint8_t[]> input;  // as the coder that made the entry was given it
    Codes coded;
    bool pending = true;
};

// The codings of one run, under a lock of their own: the runs of a batch's files neither
// wait for each other's look-ups nor push out each other's codings.
struct LzwReuse::Store : std::enable_shared_from_this<LzwReuse::Store> {
    std::mutex lock;
    std::condition_variable done;
    std::list<std::shared_ptr<Entry>> entries;  // most recently used first
    bool open = true;                           // until the run ends; then nothing is kept
    void Add(size_t n);  // to what all runs hold
    void Remove(std::list<std::shared_ptr<Entry>>::iterator it);
};

namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

// A print of the input that is the same for every renumbering of it: the values at up to a few
// thousand fixed places, numbered in the order they first appear there. Only used to pass
// over inputs that cannot match; a match is checked over every byte.
uint64_t PatternPrint(const uint8_t* p, size_t n)
{
    // (Fewer for smaller inputs, where a look-up that finds nothing is to cost next to nothing.)
    const size_t places = std::clamp<size_t>(n / 16, 256, 4096);
    int16_t number[256];
    std::fill(std::begin(number), std::end(number), int16_t(-1));
    int next = 0;
    uint64_t h = n * kMul;
    for (size_t i = 0; i < places; ++i) {
        const uint8_t v = p[i * (n - 1) / (places - 1)];
        if (number[v] < 0) number[v] = int16_t(next++);
        h = (h ^ uint64_t(number[v])) * kMul;
        h ^= h >> 29;
    }
    return h;
}

// Whether `a` is `b` with its values renumbered one for one; then toA[v] is the value of a
// that stands where b has v, and usedA marks the values of a (all false when a is b as it is:
// then its values are those of b).
bool Renumbering(const uint8_t* a, const uint8_t* b, size_t n, uint8_t toA[256], bool usedA[256])
{
    if (std::memcmp(a, b, n) == 0) {
        for (int v = 0; v < 256; ++v) toA[v] = uint8_t(v), usedA[v] = false;
        return true;
    }
    int16_t fromA[256], fromB[256];
    std::fill(std::begin(fromA), std::end(fromA), int16_t(-1));
    std::fill(std::begin(fromB), std::end(fromB), int16_t(-1));
    auto pair = [&](size_t k) {
        const uint8_t x = a[k], y = b[k];
        if (fromA[x] == y) return true;
        if (fromA[x] >= 0 || fromB[y] >= 0) return false;
        fromA[x] = y;
        fromB[y] = x;
        return true;
    };
    size_t k = 0;
    // Eight at a time while every pair is known already.
    for (; k + 8 <= n; k += 8) {
        int differ = 0;
        for (size_t j = 0; j < 8; ++j) differ |= fromA[a[k + j]] ^ b[k + j];
        if (differ)
            for (size_t j = 0; j < 8; ++j)
                if (!pair(k + j)) return false;
    }
    for (; k < n; ++k)
        if (!pair(k)) return false;
    for (int v = 0; v < 256; ++v) {
        toA[v] = uint8_t(std::max<int>(fromB[v], 0));
        usedA[v] = fromA[v] >= 0;
    }
    return true;
}

std::atomic<bool> gEnabled{true};
// The store of the run the calling thread works for (its Scope or OnThread holds it).
thread_local LzwReuse::Store* tStore = nullptr;
// What the stores of all runs hold together.
std::atomic<size_t> gKeptBytes{0};

size_t EntryBytes(const LzwReuse::Entry& e) { return e.n + (e.coded ? e.coded->size() * sizeof(uint16_t) : 0); }

}  // namespace

void LzwReuse::Store::Add(size_t n) { gKeptBytes += n; }

void LzwReuse::Store::Remove(std::list<std::shared_ptr<Entry>>::iterator it)
{
    gKeptBytes -= EntryBytes(**it);
    entries.erase(it);
}

LzwReuse::LzwReuse(const uint8_t* input, size_t n, int codeSize, int clear)
{
    if (!input || n < kLeast || n > kKeepBytes / 4 || codeSize < 1 || codeSize > 8) return;
    // Outside a run nothing is kept: nobody would forget it.
    if (!tStore || !gEnabled.load(std::memory_order_relaxed)) return;
    const uint64_t print = PatternPrint(input, n);
    Store& s = *tStore;
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.open) return;
    for (;;) {
        std::shared_ptr<Entry> same;
        bool used[256];
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            const Entry& e = **it;
            if (e.print == print && e.n == n && e.codeSize == codeSize && e.clear == clear &&
                Renumbering(input, e.input.get(), n, value_, used)) {
                same = *it;
                if (!e.pending) s.entries.splice(s.entries.begin(), s.entries, it);
                break;
            }
        }
        if (!same) break;
        // A value outside the code size is refused by the coder, however the input is
        // numbered (the kept input had none).
        for (int v = 1 << codeSize; v < 256; ++v)
            if (used[v]) return;
        if (!same->pending) {
            found_ = same->coded;
            return;
        }
        // Another thread is coding it: its codes come sooner than ours would.
        s.done.wait(hold);
    }
    auto e = std::shared_ptr<Entry>(new (std::nothrow) Entry());
    if (!e) return;
    e->input.reset(new (std::nothrow) uint8_t[n]);
    if (!e->input) return;
    std::memcpy(e->input.get(), input, n);
    e->codeSize = codeSize;
    e->clear = clear;
    e->n = n;
    e->print = print;
    try {
        s.entries.push_front(e);
    } catch (const std::bad_alloc&) {
        return;
    }
    s.Add(n);
    claim_ = std::move(e);
    store_ = tStore->shared_from_this();
}

LzwReuse::~LzwReuse() { Drop(); }

void LzwReuse::Keep(const uint16_t* codes, size_t count)
{
    if (!claim_) return;
    Store& s = *store_;
    Codes kept;
    try {
        kept = std::make_shared<const std::vector<uint16_t>>(codes, codes + count);
    } catch (const std::bad_alloc&) {
        Drop();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(s.lock);
        claim_->coded = std::move(kept);
        claim_->pending = false;
        s.Add(claim_->coded->size() * sizeof(uint16_t));
        // The run's oldest finished codings make room, also when all runs together hold
        // too much; one being coded stays for its waiters. A run that has ended keeps
        // nothing more.
        for (auto it = s.entries.end(); (gKeptBytes > kKeepBytes || !s.open) && it != s.entries.begin();) {
            --it;
            if ((*it)->pending && *it != claim_) continue;
            if (*it == claim_ && s.open) continue;
            auto gone = it++;
            s.Remove(gone);
        }
    }
    claim_.reset();
    store_.reset();
    s.done.notify_all();
}

void LzwReuse::Drop()
{
    if (!claim_) return;
    const std::shared_ptr<Store> store = std::move(store_);
    Store& s = *store;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it)
            if (*it == claim_) {
                s.Remove(it);
                break;
            }
    }
    claim_.reset();
    s.done.notify_all();
}

namespace {

// Forgets the finished codings of a run; closing it, keeps none from then on.
void Forget(LzwReuse::Store& s, bool close)
{
    std::lock_guard<std::mutex> hold(s.lock);
    if (close) s.open = false;
    for (auto it = s.entries.begin(); it != s.entries.end();) {
        auto at = it++;
        if (!(*at)->pending) s.Remove(at);
    }
}

}  // namespace

void LzwReuse::Enable(bool on)
{
    gEnabled.store(on);
    if (!on) Clear();
}

void LzwReuse::Clear()
{
    if (tStore) Forget(*tStore, false);
}

LzwReuse::Run LzwReuse::CurrentScope() { return tStore ? tStore->shared_from_this() : nullptr; }

LzwReuse::Scope::Scope() : store_(std::make_shared<Store>()), previous_(tStore) { tStore = store_.get(); }

LzwReuse::Scope::~Scope()
{
    Forget(*store_, true);
    tStore = previous_;
}

LzwReuse::OnThread::OnThread(Run run) : store_(std::move(run)), previous_(tStore) { tStore = store_.get(); }

LzwReuse::OnThread::~OnThread() { tStore = previous_; }
