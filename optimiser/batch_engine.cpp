#include "optimiser/batch_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "codec/gif_image_spans.h"
#include "codec/tempfiles.h"
#include "codec/thread_apart.h"
#include "codec/thread_budget.h"

namespace {

// Files of a batch take pixel buffers of megabytes, and the same sizes come back file after
// file. Left to itself, the allocator maps the biggest buffers afresh and unmaps them when
// freed, trims the heap's top at every free, and drops each heap of a thread's arena as soon
// as it empties: every file then faults its buffers in page by page again, and the threads
// queue on the kernel's lock of the process's memory map (a batch on many cores spent as
// much time in the kernel as in its own code). While a batch runs, buffers up to the largest
// size the allocator allows come from its heaps, and the heaps keep what they had, so each
// page is faulted in once and serves every file after. Two workers share an arena: one per
// thread would fault in a peak of its own for each, one for all makes them wait for it.
constexpr int kLargestHeapBlock = 32 << 20;  // the allocator takes no larger value
constexpr int kThreadHeap = 64 << 20;        // what one heap of a thread's arena spans
constexpr int kKeptDuringBatch = 1 << 30;
// After the batch: what the allocator would come to by itself for buffers this big.
constexpr int kKeptAfterBatch = 2 * kLargestHeapBlock;
constexpr int kPadAfterBatch = 128 << 10;

class BatchAllocator {
public:
    // giveBack false: the process ends soon after the batch, and the system takes back all
    // its memory at once then; handing it back page by page first only delays the end.
    explicit BatchAllocator(bool giveBack) : giveBack_(giveBack)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (running_++ > 0 && !released_) return;
        released_ = false;
        // The allocator fixes its number of arenas the first time it needs one more, for the
        // rest of the process: set by the cores, not by this batch's number of workers.
        static std::once_flag arenas;
        std::call_once(arenas, [] { mallopt(M_ARENA_MAX, std::max(1, (BatchDefaultJobs() + 1) / 2)); });
        mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
        mallopt(M_TRIM_THRESHOLD, kKeptDuringBatch);
        mallopt(M_TOP_PAD, kThreadHeap);  // a thread's heap goes only when more than this is free
    }
    ~BatchAllocator()
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (--running_ > 0) return;
        KeepAsAfter();
        if (giveBack_) Trim();  // what the batch kept goes back now
    }
    // Once no file is left to start, nothing more is gained by keeping memory: each worker
    // left without a file gives back what the files done so far left free, while the
    // others finish the last files. Handing gigabytes back to the system takes a good part
    // of a second, page by page: on one thread after the last file, it stretched the
    // batch's end; so the last worker has only what the last files freed left to give.
    void Release() const
    {
        if (!giveBack_) return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (running_ != 1) return;  // another batch still takes files
            KeepAsAfter();
            released_ = true;
        }
        Trim();
    }
    BatchAllocator(const BatchAllocator&) = delete;
    BatchAllocator& operator=(const BatchAllocator&) = delete;

private:
    static void Trim()
    {
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator stands in for the system's, which holds nothing
        malloc_trim(0);
#endif
    }
    static void KeepAsAfter()
    {
        mallopt(M_TOP_PAD, kPadAfterBatch);
        mallopt(M_TRIM_THRESHOLD, kKeptAfterBatch);
    }
    const bool giveBack_;
    static std::mutex lock_;
    static int running_;     // batches under way in this process
    static bool released_;   // the allocator already keeps as after a batch
};

std::mutex BatchAllocator::lock_;
int BatchAllocator::running_ = 0;
bool BatchAllocator::released_ = false;

// Roughly what a file costs to run, for the order of work: the pixels of its images, which
// the run decodes, composes and codes a few times each, plus its bytes. Its bytes alone say
// little: 259 frames of 1000 x 175 fit in the bytes of one photo and take twenty times as
// long. What is not a GIF (a picture to convert, a damaged file) counts by its bytes.
constexpr uint64_t kWalkedBytes = 64 << 20;

uint64_t FileWork(const std::string& path, std::vector<uint8_t>& buffer)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st;
    uint64_t work = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        work = uint64_t(st.st_size);
        // Read rather than mapped: many threads mapping and unmapping files queue on the
        // process's memory map. Of a huge file, its start tells enough.
        try {
            buffer.resize(size_t(std::min<uint64_t>(uint64_t(st.st_size), kWalkedBytes)));
        } catch (const std::exception&) {
            buffer.clear();
        }
        size_t got = 0;
        for (ssize_t n; got < buffer.size(); got += size_t(n))
            if ((n = read(fd, buffer.data() + got, buffer.size() - got)) <= 0) break;
        std::vector<GifImageSpan> images;
        ListGifImages(buffer.data(), got, images);  // what it could walk
        for (const GifImageSpan& im : images) work += uint64_t(im.width) * im.height;
    }
    close(fd);
    return work;
}

}  // namespace

std::vector<size_t> BatchWorkOrder(const std::vector<uint64_t>& sizes, int jobs)
{
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (jobs <= 1) return order;
    // A big file taken while every other worker has plenty still to do costs nothing; taken
    // near the end, it runs on alone while the others idle. So the files keep their order
    // up to the last stretch of the batch that holds twice the biggest file for every
    // worker; within that stretch the files big enough to matter go first, biggest first.
    // The smaller files after them are the batch's end in turn: the same again among them,
    // until the files of a stretch are all alike (within a factor of two).
    size_t begin = 0;  // order[begin, end) is still in file order
    const size_t end = order.size();
    while (end - begin > 1) {
        uint64_t biggest = 0;
        for (size_t k = begin; k < end; ++k) biggest = std::max(biggest, sizes[order[k]]);
        const uint64_t stretch = 2 * biggest * uint64_t(jobs);
        size_t from = end;
        uint64_t total = 0, smallest = UINT64_MAX;
        while (from > begin && total < stretch) {
            const uint64_t size = sizes[order[--from]];
            total += size;
            if (size > 0) smallest = std::min(smallest, size);
        }
        if (smallest == UINT64_MAX || biggest <= 2 * smallest) break;
        // Big: at least an eighth of one worker's share of that stretch.
        auto big = [&](size_t i) { return sizes[i] > 0 && sizes[i] * uint64_t(jobs) * 8 >= total; };
        const auto first = order.begin() + std::ptrdiff_t(from);
        const auto firstSmall = std::stable_partition(first, order.end(), big);
        std::stable_sort(first, firstSmall, [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
        if (firstSmall == first || firstSmall == order.end()) break;
        begin = size_t(firstSmall - order.begin());
    }
    return order;
}

int BatchDefaultJobs()
{
    return int(std::min(MachineCores(), 1024u));
}

bool RunBatchFiles(const std::vector<std::string>& files, int jobs, CodecHost& texts, const BatchWork& work,
                   const BatchDeliver& deliver)
{
    return RunBatchFiles(files, jobs, texts, work, deliver, BatchControl());
}

bool RunBatchFiles(const std::vector<std::string>& files, int jobs, CodecHost& texts, const BatchWork& work,
                   const BatchDeliver& deliver, const BatchControl& control)
{
    auto stopAsked = [&] { return control.stop && control.stop(); };
    // The threads a batch may keep running: as many as asked for, even with fewer files.
    const int places = std::max(jobs, 1);
    jobs = std::clamp(jobs, 1, int(std::max<size_t>(files.size(), 1)));
    // The folders are made here, on one thread, before any work starts.
    std::vector<std::unique_ptr<ScopedTempDir>> folders;
    for (int k = 0; k < jobs; ++k) {
        folders.push_back(std::make_unique<ScopedTempDir>());
        if (folders.back()->Path().empty()) return false;
    }
    std::mutex textLock;
    const BatchAllocator allocator(!control.endsProcess);

    // Every worker holds a place until it has no file left; the places of the workers that
    // fewer files than jobs leave out are free from the start. With one thread asked for,
    // no helpers.
    const bool budgeted = places > 1;
    ThreadBudget budget(places, jobs);

    if (jobs == 1 && !control.idle) {
        const ThreadBudget::Use use(budgeted ? &budget : nullptr);
        for (size_t i = 0; i < files.size(); ++i) {
            if (stopAsked()) break;
            BatchFileOutcome out;
            {
                BatchFileHost host(texts, textLock, out.lines);
                try {
                    work(i, files[i], host, folders[0]->Path(), out);
                } catch (...) {
                    out.ok = false;  // as on many threads: this file failed, the others go on
                }
            }
            deliver(i, files[i], out);
        }
        return true;
    }

    std::vector<BatchFileOutcome> outcomes(files.size());
    std::vector<char> done(files.size(), 0);
    std::mutex doneLock;
    std::condition_variable doneSignal;
    std::vector<uint64_t> costs(files.size());
    if (jobs > 1) {
        // Every file is walked for its images: on all the batch's threads, as the work will be.
        std::atomic<size_t> nextCost{0};
        auto measure = [&] {
            std::vector<uint8_t> buffer;
            for (size_t i; (i = nextCost.fetch_add(1)) < files.size();) costs[i] = FileWork(files[i], buffer);
        };
        std::vector<std::thread> measurers;
        for (int k = 1; k < jobs; ++k) {
            try {
                measurers.emplace_back([&measure, starter = CurrentProcessor()] {
                    LeaveProcessor(starter);
                    measure();
                });
            } catch (const std::system_error&) {
                break;  // the calling thread measures what is left
            }
        }
        measure();
        for (std::thread& t : measurers) t.join();
    }
    const std::vector<size_t> order = BatchWorkOrder(costs, jobs);
    std::atomic<size_t> next{0};  // the next place in order to take
    // Set on the calling thread only; the workers look at it before taking a file.
    std::atomic<bool> stopped{false};
    int running = jobs;  // workers not yet returned, under doneLock
    auto worker = [&](int k) {
        const ThreadBudget::Use use(budgeted ? &budget : nullptr);
        struct Leave {
            std::mutex& lock;
            std::condition_variable& signal;
            int& running;
            ~Leave()
            {
                std::lock_guard<std::mutex> hold(lock);
                --running;
                signal.notify_all();
            }
        } leave{doneLock, doneSignal, running};
        for (;;) {
            if (stopped.load()) {
                if (budgeted) budget.Give();
                return;
            }
            const size_t taken = next.fetch_add(1);
            if (taken >= order.size()) {
                if (budgeted) budget.Give();
                allocator.Release();
                return;
            }
            const size_t i = order[taken];
            BatchFileOutcome& out = outcomes[i];
            {
                BatchFileHost host(texts, textLock, out.lines);
                try {
                    work(i, files[i], host, folders[size_t(k)]->Path(), out);
                } catch (...) {
                    // Out of memory or the like: this file failed, the others go on.
                    out.ok = false;
                }
            }
            std::lock_guard<std::mutex> hold(doneLock);
            done[i] = 1;
            doneSignal.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < jobs; ++k)
        threads.emplace_back([&worker, k, starter = CurrentProcessor()] {
            LeaveProcessor(starter);
            worker(k);
        });
    for (size_t i = 0; i < files.size(); ++i) {
        bool ready = false;
        while (!ready) {
            if (stopAsked()) break;
            std::unique_lock<std::mutex> hold(doneLock);
            if (!control.idle) {
                doneSignal.wait(hold, [&] { return done[i] != 0; });
            } else if (!doneSignal.wait_for(hold, std::chrono::milliseconds(15), [&] { return done[i] != 0; })) {
                hold.unlock();
                control.idle();
                continue;
            }
            ready = true;
        }
        if (!ready) {
            stopped = true;
            break;
        }
        deliver(i, files[i], outcomes[i]);
        outcomes[i] = BatchFileOutcome();  // its lines are no longer needed
    }
    // A stopped batch waits here for the files under way; the calling thread goes on idling.
    if (control.idle) {
        std::unique_lock<std::mutex> hold(doneLock);
        while (!doneSignal.wait_for(hold, std::chrono::milliseconds(15), [&] { return running == 0; })) {
            hold.unlock();
            control.idle();
            hold.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    return true;
}
