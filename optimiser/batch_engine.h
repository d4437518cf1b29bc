#pragma once
// A batch over many files on several threads, with the same outcome as one file after the
// other: every file has its own document, host and temporary folder, and the outcomes are
// handed back on the calling thread in file order, each as soon as it and all before it are
// done. A failure in one file is that file's outcome; the others go on.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "codec/host.h"

// What one file of a batch gave.
struct BatchFileOutcome {
    std::vector<std::string> lines;  // its report lines, in order
    bool ok = true;                  // false: the batch ends with a failure state
    uint64_t sourceBytes = 0;        // what it adds to the batch totals
    uint64_t resultBytes = 0;
};

// The host of one file's work: report lines are kept for the outcome, trace lines dropped,
// texts asked of the batch's own host one thread at a time (its pointers stay valid).
class BatchFileHost : public CodecHost {
public:
    BatchFileHost(CodecHost& texts, std::mutex& lock, std::vector<std::string>& lines)
        : texts_(texts), lock_(lock), lines_(lines) {}
    void Report(const char* line) override { lines_.push_back(line); }
    const char* Text(int id) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_.Text(id);
    }

private:
    CodecHost& texts_;
    std::mutex& lock_;
    std::vector<std::string>& lines_;
};

// One file's work, run on some thread: it may touch only what it is given and the file.
// tempFolder is a folder of this thread's own for the file's temporary names.
using BatchWork = std::function<void(size_t index, const std::string& path, CodecHost& host,
                                     const std::string& tempFolder, BatchFileOutcome& out)>;
// Takes the outcomes on the calling thread, in file order.
using BatchDeliver = std::function<void(size_t index, const std::string& path, BatchFileOutcome& out)>;

// What the calling thread does while a batch runs, both optional and both called on it only.
struct BatchControl {
    // Asked before each outcome is delivered and while waiting: once it says true, no further
    // file is started and no further outcome delivered; the files under way are finished
    // (their work done, their outcomes dropped) before the batch returns. The workers run
    // ahead of the deliveries, so files after the last delivered one may have been done:
    // whatever must not happen to a file that is not delivered belongs in deliver.
    std::function<bool()> stop;
    // Called every few milliseconds while the next outcome is not ready (a window lets its
    // events run here). With it the work never runs on the calling thread, even for one job.
    std::function<void()> idle;
    // The process ends once the batch has returned (a command-line run): the memory kept for
    // the files is left for the system to take back at the end. Handing gigabytes back page
    // by page took a good part of a second on many cores, after the last file was done.
    bool endsProcess = false;
};

// Runs work for every file on up to `jobs` threads (1: all on the calling thread) and hands
// each outcome to deliver in file order. `texts` answers the texts every file's host asks for.
// The files are taken in the BatchWorkOrder of what each costs to run (the pixels of its
// images, plus its bytes). While a batch runs, the memory that one file frees is kept for
// the files after it; what is left over goes back once no file is left to start.
// False when no temporary folder could be made (nothing was run then).
bool RunBatchFiles(const std::vector<std::string>& files, int jobs, CodecHost& texts, const BatchWork& work,
                   const BatchDeliver& deliver);
bool RunBatchFiles(const std::vector<std::string>& files, int jobs, CodecHost& texts, const BatchWork& work,
                   const BatchDeliver& deliver, const BatchControl& control);

// The order in which `jobs` workers take files of these costs (in any one unit): file order,
// so that outcomes keep coming as the batch goes on, except in the batch's last stretch
// (twice the biggest file for every worker, or the whole batch when it holds less), where
// the files big enough to stretch the batch go first, biggest first; the smaller files after
// them are ordered the same way among themselves, until they are all alike. With one
// worker, file order.
std::vector<size_t> BatchWorkOrder(const std::vector<uint64_t>& sizes, int jobs);

// The number of files at a time a batch takes by default: one per core.
int BatchDefaultJobs();
