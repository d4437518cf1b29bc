#include "optimiser/batch_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include "codec/tempfiles.h"

int BatchDefaultJobs()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(std::min(n, 1024u)) : 1;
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
    jobs = std::clamp(jobs, 1, int(std::max<size_t>(files.size(), 1)));
    // The folders are made here, on one thread, before any work starts.
    std::vector<std::unique_ptr<ScopedTempDir>> folders;
    for (int k = 0; k < jobs; ++k) {
        folders.push_back(std::make_unique<ScopedTempDir>());
        if (folders.back()->Path().empty()) return false;
    }
    std::mutex textLock;

    if (jobs == 1 && !control.idle) {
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
    std::atomic<size_t> next{0};
    // Set on the calling thread only; the workers look at it before taking a file.
    std::atomic<bool> stopped{false};
    int running = jobs;  // workers not yet returned, under doneLock
    auto worker = [&](int k) {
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
            if (stopped.load()) return;
            const size_t i = next.fetch_add(1);
            if (i >= files.size()) return;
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
    for (int k = 0; k < jobs; ++k) threads.emplace_back(worker, k);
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
