/*
 * Keeps the free places in an atomic count, taken without a lock, and the wake callbacks in a list
 * under a mutex. The current budget is a pointer per thread.
 */
#include "codec/thread_budget.h"

#include <algorithm>
#include <thread>

namespace {

thread_local ThreadBudget* current = nullptr;

}  // namespace

bool ThreadBudget::TryTake()
{
    int n = free_.load();
    // A failed exchange reloads n, so the loop ends once none is left.
    while (n > 0)
        if (free_.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

void ThreadBudget::Give()
{
    free_.fetch_add(1);
    std::lock_guard<std::mutex> hold(lock_);
    // Runs under lock_, so a callback that calls Give, Listen or StopListening would deadlock.
    for (const std::function<void()>& wake : listeners_) wake();
}

ThreadBudget::Listener ThreadBudget::Listen(std::function<void()> wake)
{
    std::lock_guard<std::mutex> hold(lock_);
    return listeners_.insert(listeners_.end(), std::move(wake));
}

void ThreadBudget::StopListening(Listener listener)
{
    std::lock_guard<std::mutex> hold(lock_);
    listeners_.erase(listener);
}

ThreadBudget* ThreadBudget::Current() { return current; }

ThreadBudget::Use::Use(ThreadBudget* budget) : before_(current) { current = budget; }

ThreadBudget::Use::~Use() { current = before_; }

unsigned MachineCores()
{
    static const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return cores;
}
