#pragma once
// A few threads of a build's own, for jobs that a caller hands out and then waits for.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Jobs on a few threads of a build's own. The calling thread runs queued jobs too while it
// waits; each job is told which thread runs it (0: the calling one), so that it can use
// scratch of that thread's own. A job that runs out of memory makes Wait throw bad_alloc.
class JobGroup {
public:
    explicit JobGroup(int threads)
    {
        for (int k = 1; k < threads; ++k) {
            try {
                workers_.emplace_back([this, k] { Work(k); });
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
    }
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;

    int Threads() const { return int(workers_.size()) + 1; }
    void Add(std::function<void(int)> job)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(std::move(job));
            ++pending_;
            ++foreground_;
        }
        wake_.notify_one();
    }
    // A job that waits behind every job given with Add (taken only when none is queued):
    // work that nothing waits for until the end. Wait waits for it too, WaitForeground not.
    void AddBackground(std::function<void(int)> job)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            background_.push_back(std::move(job));
            ++pending_;
        }
        wake_.notify_one();
    }
    // Until every job given so far is done.
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (pending_ > 0) {
            if (!queue_.empty() || !background_.empty()) {
                const bool foreground = !queue_.empty();
                std::deque<std::function<void(int)>>& from = foreground ? queue_ : background_;
                std::function<void(int)> job = std::move(from.front());
                from.pop_front();
                hold.unlock();
                Run(job, 0, foreground);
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
    // Until every job given with Add is done (background jobs may still be queued or running).
    void WaitForeground()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (foreground_ > 0) {
            if (!queue_.empty()) {
                std::function<void(int)> job = std::move(queue_.front());
                queue_.pop_front();
                hold.unlock();
                Run(job, 0, true);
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
    // Drops the jobs not started and waits for the others; never throws.
    void Drain() noexcept
    {
        std::unique_lock<std::mutex> hold(lock_);
        pending_ -= queue_.size() + background_.size();
        foreground_ -= queue_.size();
        queue_.clear();
        background_.clear();
        done_.wait(hold, [this] { return pending_ == 0; });
        failed_ = false;
    }

private:
    void Run(std::function<void(int)>& job, int thread, bool foreground)
    {
        bool ok = true;
        try {
            job(thread);
        } catch (...) {
            ok = false;
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (!ok) failed_ = true;
        const bool lastForeground = foreground && --foreground_ == 0;
        if (--pending_ == 0 || lastForeground) done_.notify_all();
    }
    void Work(int thread)
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stop_ || !queue_.empty() || !background_.empty(); });
            if (queue_.empty() && background_.empty()) return;  // stopping
            const bool foreground = !queue_.empty();
            std::deque<std::function<void(int)>>& from = foreground ? queue_ : background_;
            std::function<void(int)> job = std::move(from.front());
            from.pop_front();
            hold.unlock();
            Run(job, thread, foreground);
            hold.lock();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void(int)>> queue_, background_;
    size_t pending_ = 0;     // queued and running
    size_t foreground_ = 0;  // of them, given with Add
    bool failed_ = false;
    bool stop_ = false;
};

// Waits for a group's jobs when it goes (a pass that ends early leaves none running).
struct JobGroupDrain {
    JobGroup* jobs;
    ~JobGroupDrain()
    {
        if (jobs) jobs->Drain();
    }
};
