// A job group on a batch's budget: its helpers never run more jobs at once than the budget
// has places, the calling thread does everything while it has none, a place given back
// while jobs wait is taken up at once, and every place comes back when the jobs are done.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "codec/job_group.h"
#include "codec/thread_budget.h"

TEST(ThreadBudget, HelpersRunOnlyOnPlacesOfTheBudget)
{
    struct Case {
        int places, threads, jobs;
    } cases[] = {{0, 4, 30}, {1, 4, 30}, {2, 6, 60}, {5, 3, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("places " + std::to_string(c.places) + ", threads " + std::to_string(c.threads));
        ThreadBudget budget(c.places);
        std::atomic<int> helpersNow{0}, mostHelpers{0}, onHelpers{0}, done{0};
        {
            JobGroup group(c.threads, &budget);
            for (int j = 0; j < c.jobs; ++j)
                group.Add([&](int thread) {
                    if (thread != 0) {
                        const int now = ++helpersNow;
                        int most = mostHelpers.load();
                        while (now > most && !mostHelpers.compare_exchange_weak(most, now)) {
                        }
                        ++onHelpers;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(300));  // to overlap
                    if (thread != 0) --helpersNow;
                    ++done;
                });
            group.Wait();
            EXPECT_EQ(done.load(), c.jobs);
            if (c.places == 0) {
                EXPECT_EQ(onHelpers.load(), 0) << "all on the calling thread";
            }
            EXPECT_LE(mostHelpers.load(), std::min(c.places, c.threads - 1));
        }
        EXPECT_EQ(budget.Free(), c.places) << "every place given back";
    }
}

TEST(ThreadBudget, APlaceGivenBackWhileJobsWaitIsTakenUp)
{
    ThreadBudget budget(0);
    std::mutex lock;
    std::condition_variable signal;
    bool helperRan = false, timedOut = false;
    {
        JobGroup group(3, &budget);
        // The calling thread takes the first job (no helper has a place) and waits in it
        // until a helper has run the second: only a place given back meanwhile lets one.
        group.Add([&](int) {
            std::unique_lock<std::mutex> hold(lock);
            timedOut = !signal.wait_for(hold, std::chrono::seconds(20), [&] { return helperRan; });
        });
        group.Add([&](int thread) {
            std::lock_guard<std::mutex> hold(lock);
            helperRan = thread != 0;
            signal.notify_all();
        });
        std::thread giver([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            budget.Give();
        });
        group.Wait();
        giver.join();
    }
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(helperRan);
    EXPECT_EQ(budget.Free(), 1);
}
