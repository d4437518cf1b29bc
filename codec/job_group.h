#pragma once
// A few threads of a build's own, for jobs that a caller hands out and then waits for.

#include "codec/lzw_reuse.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/thread_budget.h"

// Jobs on a few threads of a build's own. The calling thread runs queued jobs too while it
// waits; each job is told which thread runs it (0: the calling one), so that it can use
// scratch of that thread's own. A job that runs out of memory makes Wait throw bad_alloc.
//
// A job may hand out jobs of its own as a Batch and wait for those alone (a frame coded on
// a helper thread codes its parts on the others): the waiting thread runs the batch's
// queued jobs itself, so that a wait never depends on a thread that is busy elsewhere.
//
// With a budget (a batch's), a helper runs jobs only while it holds a place of it, and
// gives the place back when the queue is empty; the calling thread needs none.
class JobGroup {
public:
    // Jobs waited for together, apart from the group's others. It must outlive its jobs:
    // Wait for it before it goes.
    class Batch {
    public:
        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        friend class JobGroup;
        size_t pending = 0;
        bool failed = false;
    };

    explicit JobGroup(int threads, ThreadBudget* budget = nullptr) : budget_(budget)
    {
        if (budget_) {
            listener_ = budget_->Listen([this] {
                std::lock_guard<std::mutex> hold(lock_);
                wake_.notify_all();
            });
        }
        for (int k = 1; k < threads; ++k) {
            try {
                // The helpers work for their creator's run: they share its codings.
                workers_.emplace_back([this, k, codings = LzwReuse::CurrentScope()] {
                    const LzwReuse::OnThread scope(codings);
                    Work(k);
                });
            } catch (const std::system_error&) {
                break;  // fewer helpers, the same results
            }
        }
    }
    ~JobGroup()
    {
        Drain();
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        if (budget_) budget_->StopListening(listener_);
    }
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;

    int Threads() const { return int(workers_.size()) + 1; }
    // Threads one file's run may take: a few of the machine's, or one in a batch, which
    // already keeps every core busy with files of its own.
    static int ForFile(bool inBatch)
    {
        return inBatch ? 1 : int(std::min(MachineCores(), 6u));
    }
    void Add(std::function<void(int)> job) { Queue(std::move(job), nullptr); }
    void Add(Batch& batch, std::function<void(int)> job) { Queue(std::move(job), &batch); }
    // A batch's job taken before every job queued so far (one that a wait is about to need,
    // queued behind work that nothing waits for yet).
    void AddFirst(Batch& batch, std::function<void(int)> job) { Queue(std::move(job), &batch, true); }
    // Until every job given so far is done.
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (pending_ > 0) {
            if (!queue_.empty()) {
                Item item = std::move(queue_.front());
                queue_.pop_front();
                hold.unlock();
                Run(item, OwnIndex());
                hold.lock();
            } else {
                done_.wait(hold);
            }
        }
        if (failed_) {
            failed_ = false;
            throw std::bad_alloc();
        }
    }
    // Until the batch's jobs are done; they may be waited for from any thread, a job of
    // this group's among them.
    void Wait(Batch& batch)
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (batch.pending > 0) {
            auto it = queue_.begin();
            while (it != queue_.end() && it->batch != &batch) ++it;
            if (it != queue_.end()) {
                Item item = std::move(*it);
                queue_.erase(it);
                hold.unlock();
                Run(item, OwnIndex());
                hold.lock();
            } else {
                done_.wait(hold);
            }
        }
        if (batch.failed) {
            batch.failed = false;
            throw std::bad_alloc();
        }
    }
    // Drops the jobs not started and waits for the others; never throws. Batches' jobs are
    // left to run: the job that waits for them is running.
    void Drain() noexcept
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->batch) {
                ++it;
            } else {
                it = queue_.erase(it);
                --pending_;
            }
        }
        done_.wait(hold, [this] { return pending_ == 0; });
        failed_ = false;
    }

private:
    struct Item {
        std::function<void(int)> job;
        Batch* batch;
    };
    void Queue(std::function<void(int)> job, Batch* batch, bool first = false)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (first)
                queue_.push_front({std::move(job), batch});
            else
                queue_.push_back({std::move(job), batch});
            ++pending_;
            if (batch) ++batch->pending;
        }
        wake_.notify_one();
    }
    // The index of the thread that calls: a helper's own, 0 for any other.
    int OwnIndex() const { return tGroup == this ? tIndex : 0; }
    void Run(Item& item, int thread)
    {
        bool ok = true;
        try {
            item.job(thread);
        } catch (...) {
            ok = false;
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (item.batch) {
            if (!ok) item.batch->failed = true;
            --item.batch->pending;
        } else if (!ok) {
            failed_ = true;
        }
        // A batch's waiter waits for its own count: it is woken on every job it may be
        // waiting for.
        if (--pending_ == 0 || item.batch) done_.notify_all();
    }
    void Work(int thread)
    {
        tGroup = this;
        tIndex = thread;
        bool placed = !budget_;  // holds a place of the budget (or needs none)
        auto ready = [&] {
            if (stop_) return true;
            if (queue_.empty()) return false;
            if (!placed) placed = budget_->TryTake();
            return placed;
        };
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, ready);
            if (queue_.empty()) break;  // stopping
            Item item = std::move(queue_.front());
            queue_.pop_front();
            hold.unlock();
            Run(item, thread);
            hold.lock();
            if (budget_ && placed && queue_.empty()) {
                placed = false;
                hold.unlock();
                budget_->Give();
                hold.lock();
            }
        }
        hold.unlock();
        if (budget_ && placed) budget_->Give();
    }

    static inline thread_local const JobGroup* tGroup = nullptr;
    static inline thread_local int tIndex = 0;
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<Item> queue_;
    size_t pending_ = 0;  // queued and running
    bool failed_ = false;
    bool stop_ = false;
    ThreadBudget* budget_ = nullptr;
    ThreadBudget::Listener listener_{};
};

// Waits for a group's jobs when it goes (a pass that ends early leaves none running).
struct JobGroupDrain {
    JobGroup* jobs;
    ~JobGroupDrain()
    {
        if (jobs) jobs->Drain();
    }
};
