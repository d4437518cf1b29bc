// The helper threads' group: jobs handed out from jobs of the same group and waited for as a
// batch (what the tuned LZW coder does inside a frame coded on a helper) all run, whatever
// thread takes them; a failure reaches only the wait that asked for it; and a group that
// drops its jobs still lets a running job finish the batch it waits for; a batch's job added
// first goes before the jobs queued earlier. A thread moved off its starter's processor is
// not left pinned.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "codec/job_group.h"
#include "codec/thread_apart.h"

namespace {

// A little work, so that jobs are still queued when others look at the queue.
std::atomic<uint64_t> sink{0};
uint64_t Busy(uint64_t seed)
{
    for (int i = 0; i < 200000; ++i) seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    sink += seed;
    return seed;
}

TEST(JobGroup, BatchesHandedOutByJobsRunToTheEndOnEveryThreadCount)
{
    for (const int threads : {1, 2, 4}) {
        JobGroup group(threads);
        const int outer = 6, inner = 5;
        std::vector<std::vector<uint64_t>> results(outer, std::vector<uint64_t>(inner, 0));
        std::atomic<bool> indexOutside{false};
        for (int o = 0; o < outer; ++o) {
            group.Add([&, o](int) {
                JobGroup::Batch batch;
                for (int i = 0; i < inner; ++i)
                    group.Add(batch, [&, o, i](int thread) {
                        if (thread < 0 || thread >= group.Threads()) indexOutside = true;
                        results[size_t(o)][size_t(i)] = Busy(uint64_t(o * inner + i + 1));
                    });
                group.Wait(batch);
                // Every job of the batch is done once its wait returns.
                for (int i = 0; i < inner; ++i)
                    if (results[size_t(o)][size_t(i)] != Busy(uint64_t(o * inner + i + 1))) throw std::bad_alloc();
            });
        }
        EXPECT_NO_THROW(group.Wait()) << threads << " threads";
        EXPECT_FALSE(indexOutside) << threads << " threads";
        for (int o = 0; o < outer; ++o)
            for (int i = 0; i < inner; ++i) EXPECT_EQ(results[size_t(o)][size_t(i)], Busy(uint64_t(o * inner + i + 1)));
    }
}

TEST(JobGroup, AFailedJobReachesOnlyTheWaitOfItsBatch)
{
    JobGroup group(3);
    JobGroup::Batch failing, sound;
    std::atomic<int> ran{0};
    group.Add(failing, [](int) { throw std::bad_alloc(); });
    for (int i = 0; i < 4; ++i) group.Add(sound, [&](int) { ++ran; });
    group.Add([&](int) { ++ran; });
    EXPECT_NO_THROW(group.Wait(sound));
    EXPECT_THROW(group.Wait(failing), std::bad_alloc);
    EXPECT_NO_THROW(group.Wait());
    EXPECT_EQ(ran, 5);
    // The failure was reported once: the batch can be used again.
    group.Add(failing, [&](int) { ++ran; });
    EXPECT_NO_THROW(group.Wait(failing));
}

TEST(JobGroup, DrainingLeavesTheBatchOfARunningJob)
{
    JobGroup group(2);
    std::promise<void> added;
    std::atomic<int> inner{0};
    std::atomic<int> dropped{0};
    group.Add([&](int) {
        JobGroup::Batch batch;
        for (int i = 0; i < 6; ++i) group.Add(batch, [&inner, i](int) { Busy(uint64_t(i)), ++inner; });
        added.set_value();
        group.Wait(batch);
    });
    added.get_future().wait();
    group.Add([&](int) { ++dropped; });  // not started yet, or run: either is fine
    group.Drain();                       // must not wait for ever on the batch
    EXPECT_EQ(inner, 6);
    EXPECT_LE(dropped, 1);
}

TEST(JobGroup, AJobAddedFirstRunsBeforeThoseQueuedEarlier)
{
    // One thread: the waiting one takes the queue in order, so the order is the queue's.
    JobGroup group(1);
    JobGroup::Batch urgent;
    std::vector<int> order;
    group.Add([&](int) { order.push_back(1); });
    group.Add([&](int) { order.push_back(2); });
    group.AddFirst(urgent, [&](int) { order.push_back(3); });
    group.Wait(urgent);
    EXPECT_EQ(order, std::vector<int>({3}));  // the batch's wait runs its own job alone
    group.AddFirst(urgent, [&](int) { order.push_back(4); });
    group.Wait();
    EXPECT_EQ(order, std::vector<int>({3, 4, 1, 2}));
}

}  // namespace

// A thread moved off its starter's processor (by the starter, or by itself as it starts)
// gets every processor it was allowed back at once (it is never left pinned), and runs as
// any other.
TEST(MoveApart, LeavesTheThreadFreeToRunAnywhere)
{
#ifdef __linux__
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    for (const bool bySelf : {false, true}) {
        SCOPED_TRACE(bySelf ? "moved by itself" : "moved by its starter");
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        std::atomic<bool> ran{false};
        cpu_set_t after;
        CPU_ZERO(&after);
        // Leaving the processor it runs on always moves it (where it has another one).
        std::thread t([&] {
            if (bySelf) {
                LeaveProcessor(CurrentProcessor());
                pthread_getaffinity_np(pthread_self(), sizeof after, &after);
            }
            started.wait();
            ran = true;
        });
        if (!bySelf) {
            MoveApart(t);
            ASSERT_EQ(pthread_getaffinity_np(t.native_handle(), sizeof after, &after), 0);
        }
        go.set_value();
        t.join();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }
#endif
}
