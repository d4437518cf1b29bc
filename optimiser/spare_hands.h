#pragma once
// Jobs that a thread hands out while it goes on with its own work, for another thread that
// would otherwise only wait for it to end: no thread is started for them, and each job
// runs on whichever of the two takes it first.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

class SpareHands {
public:
    SpareHands() = default;
    SpareHands(const SpareHands&) = delete;
    SpareHands& operator=(const SpareHands&) = delete;

    // The owner: one more job (it must stay valid until a Settle returns).
    void Add(std::function<void()> job)
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(job));
    }
    // The owner: runs what is queued, then waits for the jobs the helper took. A job that
    // ran out of memory (on either thread) makes it throw bad_alloc.
    void Settle()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (RunNext(hold)) continue;
            if (running_ == 0) break;
            // The helper's job is short: a few turns of yielding wake faster than a sleep.
            if (++spins_ < kSpins) {
                hold.unlock();
                std::this_thread::yield();
                hold.lock();
            } else {
                done_.wait(hold);
            }
        }
        spins_ = 0;
        if (failed_) {
            failed_ = false;
            throw std::bad_alloc();
        }
    }
    // Settle for the ways out that must not throw.
    void SettleQuietly() noexcept
    {
        try {
            Settle();
        } catch (...) {
        }
    }
    // The owner: no more jobs; the helper's Help returns once it has none left.
    // (A build that hands out nothing says so at once, so that the helper only waits.)
    void Close()
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    // Another thread: runs the jobs as they come, until Close. It only yields between
    // them: it has nothing else to do, and a sleeping thread took up to milliseconds to
    // wake for each job on a busy machine, longer than the job.
    void Help()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (RunNext(hold)) continue;
            if (closed_) return;
            hold.unlock();
            std::this_thread::yield();
            hold.lock();
        }
    }

private:
    static constexpr int kSpins = 2000;
    // Takes the next queued job and runs it outside the lock; false when none is queued.
    bool RunNext(std::unique_lock<std::mutex>& hold)
    {
        if (queue_.empty()) return false;
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        hold.unlock();
        Run(job);
        hold.lock();
        return true;
    }
    void Run(std::function<void()>& job)
    {
        bool ok = true;
        try {
            job();
        } catch (...) {
            ok = false;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!ok) failed_ = true;
            --running_;
        }
        done_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
    int spins_ = 0;
    bool failed_ = false;
    bool closed_ = false;
};
