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

#include "optimiser/thread_budget.h"

// Jobs on a few threads of a build's own. The calling thread runs queued jobs too while it
// waits; each job is told which thread runs it (0: the calling one), so that it can use
// scratch of that thread's own. A job that runs out of memory makes Wait throw bad_alloc.
// With a budget (a batch's), a helper runs jobs only while it holds a place of it, and
// gives the place back when the queue is empty; the calling thread needs none.
class JobGroup {
public:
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
        if (budget_) budget_->StopListening(listener_);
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
        }
        wake_.notify_one();
    }
    // Until every job given so far is done.
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (pending_ > 0) {
            if (!queue_.empty()) {
                std::function<void(int)> job = std::move(queue_.front());
                queue_.pop_front();
                hold.unlock();
                Run(job, 0);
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
        pending_ -= queue_.size();
        queue_.clear();
        done_.wait(hold, [this] { return pending_ == 0; });
        failed_ = false;
    }

private:
    void Run(std::function<void(int)>& job, int thread)
    {
        bool ok = true;
        try {
            job(thread);
        } catch (...) {
            ok = false;
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (!ok) failed_ = true;
        if (--pending_ == 0) done_.notify_all();
    }
    void Work(int thread)
    {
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
            std::function<void(int)> job = std::move(queue_.front());
            queue_.pop_front();
            hold.unlock();
            Run(job, thread);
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

    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void(int)>> queue_;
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
