#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "codec/tempfiles.h"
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

// Which files go first: in the batch's last stretch (here the whole of each short batch),
// those big enough to stretch the batch if taken late, biggest first (ties in file order);
// the rest keep file order, but for the same rule among them; one worker keeps file order
// throughout.
TEST(BatchEngine, WorkOrderTakesBigFilesFirstAndTheRestInFileOrder)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> sizes;
        int jobs;
        std::vector<size_t> order;
    } cases[] = {
        {"one worker", {1, 900, 5, 900}, 1, {0, 1, 2, 3}},
        {"the biggest last", {10, 10, 10, 10, 10, 10, 10, 5000}, 2, {7, 0, 1, 2, 3, 4, 5, 6}},
        {"big ones by size, ties in file order", {400, 10, 900, 10, 400, 10}, 2, {2, 0, 4, 1, 3, 5}},
        // 3200 bytes in all, 4 workers: 100 is exactly an eighth of a share (big), 99 is not.
        {"an eighth of a worker's share", {98, 99, 100, 2903}, 4, {3, 2, 0, 1}},
        {"all alike: file order", {7, 7, 7, 7}, 3, {0, 1, 2, 3}},
        {"alike within a factor of two: file order", {3, 5, 4, 6}, 2, {0, 1, 2, 3}},
        // After the 1000, the small files are the batch's end: among them 50 and 10 are big.
        {"the same again among the smaller files", {50, 1, 1, 1, 1, 1, 1, 1, 1, 10, 1, 1, 1000}, 2,
         {12, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}},
        {"unreadable files (size 0) stay in order", {0, 0, 0}, 2, {0, 1, 2}},
        {"no files", {}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BatchWorkOrder(c.sizes, c.jobs), c.order);
    }

    // A long batch: a big file early has the whole batch after it and keeps its place; one
    // in the last stretch (2 x 40 bytes x 2 workers = 160 bytes: the 28 small files before
    // it, itself and the two after it) goes first within that stretch.
    std::vector<uint64_t> sizes = {40};
    sizes.insert(sizes.end(), 40, 4);
    sizes.insert(sizes.end(), {40, 4, 4});
    std::vector<size_t> order;
    for (size_t i = 0; i < 13; ++i) order.push_back(i);
    order.push_back(41);
    for (size_t i = 13; i < sizes.size(); ++i)
        if (i != 41) order.push_back(i);
    EXPECT_EQ(BatchWorkOrder(sizes, 2), order);
}

// Whatever order the work is taken in, the outcomes come in file order with the lines, the
// failures and the totals of one file after the other: here the biggest file is last (so it
// is taken first) and two files in the middle fail, one by its outcome, one by throwing.
TEST(BatchEngine, OutcomesInFileOrderWhenTheBiggestFileIsTakenFirst)
{
    ScopedTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const size_t sizes[] = {300, 120, 50, 800, 60, 70, 90, 40, 65536};
    const size_t failing = 3, throwing = 4, biggest = std::size(sizes) - 1;
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        files.push_back(dir.Path() + "/f" + std::to_string(i) + ".gif");
        FILE* f = std::fopen(files.back().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes(sizes[i], 'x');
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    struct Delivered {
        size_t index;
        std::vector<std::string> lines;
        bool ok;
        uint64_t source, result;
        bool operator==(const Delivered& o) const
        {
            return index == o.index && lines == o.lines && ok == o.ok && source == o.source && result == o.result;
        }
    };
    std::vector<Delivered> serial;
    for (int jobs : {1, 2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        std::mutex lock;
        std::vector<size_t> started;
        auto work = [&](size_t index, const std::string& path, CodecHost& host, const std::string&,
                        BatchFileOutcome& out) {
            {
                std::lock_guard<std::mutex> hold(lock);
                started.push_back(index);
            }
            host.Report(("line of " + path.substr(path.find_last_of('/') + 1)).c_str());
            if (index == throwing) throw std::runtime_error("out of something");
            host.Report("second line");
            out.ok = index != failing;
            out.sourceBytes = sizes[index];
            out.resultBytes = sizes[index] / 2;
        };
        std::vector<Delivered> got;
        uint64_t source = 0, result = 0;
        auto deliver = [&](size_t index, const std::string&, BatchFileOutcome& out) {
            got.push_back({index, out.lines, out.ok, out.sourceBytes, out.resultBytes});
            source += out.sourceBytes;
            result += out.resultBytes;
        };
        Texts texts;
        ASSERT_TRUE(RunBatchFiles(files, jobs, texts, work, deliver));

        ASSERT_EQ(got.size(), files.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].index, i);
        EXPECT_FALSE(got[failing].ok);
        EXPECT_FALSE(got[throwing].ok);
        EXPECT_EQ(got[throwing].lines, std::vector<std::string>{"line of f4.gif"}) << "its lines up to the throw";
        EXPECT_TRUE(got[biggest].ok);
        EXPECT_EQ(got[biggest].lines, (std::vector<std::string>{"line of f8.gif", "second line"}));
        if (jobs == 1) {
            serial = got;
            std::vector<size_t> inOrder(files.size());
            for (size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
            EXPECT_EQ(started, inOrder);
        } else {
            EXPECT_EQ(got, serial) << "the same outcomes as one file after the other";
            // The biggest goes first, so it is among the files the workers started with.
            const auto at = std::find(started.begin(), started.end(), biggest);
            ASSERT_NE(at, started.end());
            EXPECT_LT(at - started.begin(), jobs);
        }
        EXPECT_EQ(source, 300u + 120 + 50 + 800 + 60 + 70 + 90 + 40 + 65536 - 60);
        EXPECT_EQ(result, 150u + 60 + 25 + 400 + 35 + 45 + 20 + 32768);
    }
}

// A file's work is told by the pixels of its images, not by its bytes: a GIF of a few dozen
// bytes that holds three pictures of a million pixels goes first, ahead of a file of a
// hundred times its bytes that is not a GIF (and counts by its bytes); a GIF cut short
// counts the images before the cut.
TEST(BatchEngine, TheFileOfMostPixelsGoesFirstWhateverItsBytes)
{
    ScopedTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    auto gif = [](int images, bool cut) {
        std::string g = "GIF89a";
        g += std::string("\xE8\x03\xE8\x03\x00\x00\x00", 7);  // 1000 x 1000, no table
        for (int k = 0; k < images; ++k) {
            g += std::string("\x2C\x00\x00\x00\x00\xE8\x03\xE8\x03\x00", 10);
            g += std::string("\x02\x02\x4C\x01\x00", 5);  // code size, one sub-block, end
        }
        g += cut ? std::string("\x2C\x00\x00", 3) : std::string("\x3B");
        return g;
    };
    const std::string contents[] = {std::string(10, 'x'), std::string(5000, 'x'), std::string(10, 'x'),
                                    gif(1, true), std::string(10, 'x'), gif(3, false)};
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(contents); ++i) {
        files.push_back(dir.Path() + "/f" + std::to_string(i) + ".gif");
        FILE* f = std::fopen(files.back().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(contents[i].data(), 1, contents[i].size(), f), contents[i].size());
        std::fclose(f);
    }
    std::mutex lock;
    std::condition_variable bothStarted;
    std::vector<size_t> started;
    // The first two files wait for each other: they are the two the workers took first.
    auto work = [&](size_t index, const std::string&, CodecHost&, const std::string&, BatchFileOutcome&) {
        std::unique_lock<std::mutex> hold(lock);
        started.push_back(index);
        bothStarted.notify_all();
        bothStarted.wait(hold, [&] { return started.size() >= 2; });
    };
    auto deliver = [](size_t, const std::string&, BatchFileOutcome&) {};
    Texts texts;
    ASSERT_TRUE(RunBatchFiles(files, 2, texts, work, deliver));
    ASSERT_EQ(started.size(), files.size());
    // 3 000 000 and 1 000 000 pixels against 5000 bytes: the two GIFs go first. (Which of
    // the two workers takes which file after them is a race.)
    EXPECT_EQ(std::min(started[0], started[1]), 3u);
    EXPECT_EQ(std::max(started[0], started[1]), 5u);
}
