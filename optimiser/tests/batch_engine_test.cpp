#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "optimiser/batch_engine.h"

namespace {

class Texts : public CodecHost {
public:
    void Report(const char*) override {}
    const char* Text(int) override { return "text"; }
};

std::vector<std::string> Files(size_t n)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back("file" + std::to_string(i));
    return out;
}

}  // namespace

// Stopping and idling: outcomes always come in file order; once stop says so nothing more
// is delivered and no file is started after the ones under way (workers run ahead of the
// deliveries, so some may have been done already); idle runs on the calling
// thread while it waits, and with it the work never runs there.
TEST(BatchEngine, StopsBeforeTheNextFileAndIdlesWhileWaiting)
{
    struct Case {
        int jobs;
        int stopAfter;  // deliveries before stop says true; -1 never
        bool idle;
    } cases[] = {
        {1, -1, false}, {3, -1, false}, {1, -1, true}, {3, -1, true},
        {1, 2, false},  {3, 2, false},  {1, 2, true},  {3, 2, true},  {3, 0, true},
    };
    const size_t count = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE("jobs " + std::to_string(c.jobs) + ", stop after " + std::to_string(c.stopAfter) +
                     (c.idle ? ", idle" : ""));
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> started{0}, onCaller{0};
        std::vector<size_t> delivered;
        std::vector<std::string> lines;
        int idles = 0;
        bool idleOffCaller = false;
        auto work = [&](size_t index, const std::string& path, CodecHost& host, const std::string&,
                        BatchFileOutcome& out) {
            ++started;
            if (std::this_thread::get_id() == caller) ++onCaller;
            // The first file is slow, so the caller has to wait for it.
            if (index == 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
            host.Report((path + " " + host.Text(1)).c_str());
            out.sourceBytes = index;
        };
        auto deliver = [&](size_t index, const std::string&, BatchFileOutcome& out) {
            delivered.push_back(index);
            EXPECT_EQ(out.sourceBytes, index);
            for (const std::string& l : out.lines) lines.push_back(l);
        };
        BatchControl control;
        int startedAtStop = -1;  // files started when stop first said true
        if (c.stopAfter >= 0)
            control.stop = [&] {
                const bool stop = int(delivered.size()) >= c.stopAfter;
                if (stop && startedAtStop < 0) startedAtStop = started.load();
                return stop;
            };
        if (c.idle)
            control.idle = [&] {
                ++idles;
                idleOffCaller |= std::this_thread::get_id() != caller;
            };
        Texts texts;
        ASSERT_TRUE(RunBatchFiles(Files(count), c.jobs, texts, work, deliver, control));

        const size_t expected = c.stopAfter < 0 ? count : size_t(c.stopAfter);
        std::vector<size_t> order(expected);
        std::vector<std::string> expectedLines;
        for (size_t i = 0; i < expected; ++i) {
            order[i] = i;
            expectedLines.push_back("file" + std::to_string(i) + " text");
        }
        EXPECT_EQ(delivered, order);
        EXPECT_EQ(lines, expectedLines);
        // A worker may have been taking its next file just as the stop came, no more.
        if (c.stopAfter >= 0) {
            EXPECT_LE(started.load(), startedAtStop + c.jobs) << "no file started after the stop";
        } else {
            EXPECT_EQ(started.load(), int(count));
        }
        EXPECT_FALSE(idleOffCaller);
        if (c.idle) {
            if (c.stopAfter != 0) {
                EXPECT_GT(idles, 0) << "the slow first file was waited for while idling";
            }
            EXPECT_EQ(onCaller.load(), 0);
        } else if (c.jobs == 1) {
            EXPECT_EQ(onCaller.load(), started.load());
        }
    }
}
