#pragma once
// How many threads a batch may keep running, shared by its workers and the helper threads
// that the files they run start. A worker holds one place for as long as it has files to
// take; a helper runs only while it holds one. In the middle of a batch the workers hold
// them all; in its last stretch the places of the workers left without files go to the
// helpers of the files still running, so that those files end sooner, and no more threads
// run at any time than the batch was given.

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

class ThreadBudget {
public:
    // places: the threads the batch may keep running; held: those of them its workers hold
    // from the start.
    explicit ThreadBudget(int places, int held = 0) : places_(places), free_(places - held) {}
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // Takes one place when one is free.
    bool TryTake();
    // Places free just now (others may take them at any time), and in all (held ones too).
    int Free() const { return free_.load(); }
    int Places() const { return places_; }
    // Gives one back and tells those waiting for one.
    void Give();

    // Those waiting for a place: each is called (on the thread that gives one back, from
    // within Give) whenever one comes free, until it stops listening.
    using Listener = std::list<std::function<void()>>::iterator;
    Listener Listen(std::function<void()> wake);
    void StopListening(Listener listener);

    // The budget of the batch whose file the calling thread runs, or null outside a batch.
    static ThreadBudget* Current();
    // Makes a budget the calling thread's own for its scope.
    class Use {
    public:
        explicit Use(ThreadBudget* budget);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        ThreadBudget* before_;
    };

private:
    const int places_;
    std::atomic<int> free_;
    std::mutex lock_;  // over listeners_
    std::list<std::function<void()>> listeners_;
};

// The processors the system offers (at least 1). Found once: the C++ library reads a file
// of the system's for it on every call, and a small file's run asked three times.
unsigned MachineCores();
