// The stages of the run that go beyond the local-palette version and the global-palette
// trial: the exact version, the source's own bytes as the fallback that is never larger
// than the source, and the comments carried on request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "codec/lzw_reuse.h"
#include "codec/tempfiles.h"
#include "codec/thread_apart.h"
#include "codec/thread_budget.h"
#include "optimiser/compose.h"
#include "optimiser/compress_run.h"
#include "optimiser/exact_version.h"
#include "optimiser/gif_comments.h"
#include "optimiser/spare_hands.h"
#include "optimiser/stream_recoder.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0)
                got += size_t(n);
            else if (n == 0 || errno != EINTR)
                ok = false;
        }
    }
    const int err = errno;
    close(fd);
    if (!ok) bytes.clear();
    errno = err;
    return ok;
}

namespace {

// Interlacing changes nothing that is shown: the exact version stores frames interlaced
// only when asked to, or when keeping the interlace bits of a source that had them.
bool InterlaceExact(const CompressRun& run)
{
    if (run.settings.webInterlace == 2) return true;
    if (run.settings.webInterlace == 1) return false;
    for (const BMPItem* f : run.doc.FFrames)
        if ((f->SrcDescriptor[DescPacked] & 0x40) && f->SrcHeight() > 4) return true;
    return false;
}

// Whether the source's frames already are as the interlace option asks.
bool SourceInterlaceFits(const CompressRun& run)
{
    const int option = run.settings.webInterlace;
    if (option == 0) return true;
    for (const BMPItem* f : run.doc.FFrames) {
        if (f->SrcHeight() <= 4) continue;
        if (((f->SrcDescriptor[DescPacked] & 0x40) != 0) != (option == 2)) return false;
    }
    return true;
}

}  // namespace

uint32_t WriteScratchFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok || bytes.size() > UINT32_MAX) {
        unlink(path.c_str());
        return 0;
    }
    return uint32_t(bytes.size());
}

// The exact version is built from the source's as-read side (or a file already written),
// which no other stage changes, so it is built on a thread of its own while the global-
// palette trial runs; nothing of it talks to the host until it is collected.
struct ExactBuild {
    GifDocument reference;
    const GifDocument* from = nullptr;
    ExactOptions options;
    std::vector<uint8_t> gif;
    std::vector<bool> starts;
    bool built = false;
    bool ran = false;
    std::thread thread;
    // The run's own thread, once it has nothing left but to wait for the build, codes
    // frames of it too.
    SpareHands hands;
    void Run()
    {
        built = BuildExactVersion(*from, options, gif, &starts);
        ran = true;
        {
            std::lock_guard<std::mutex> hold(doneLock);
            done = true;
        }
        doneSignal.notify_all();
        hands.Close();
    }
    // Until Run has made the version (its thread may still be ending).
    void WaitDone()
    {
        std::unique_lock<std::mutex> hold(doneLock);
        doneSignal.wait(hold, [this] { return done; });
    }

private:
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
};

namespace {

// Below this many pixels in all, a thread costs more to start than the build takes.
constexpr uint64_t kThreadPixels = uint64_t(1) << 13;

// Threads the exact version codes its frames on: a few of the machine's. A batch already
// keeps every core busy with files of its own: its files have helpers only on the places
// of its budget that workers left without files gave back, in its last stretch. A file
// started while none is free goes without: coding frames ahead for helpers that never get
// a place only costs it time.
int ExactThreads(const CompressRun& run)
{
    if (run.doc.FBatchRunning) {
        const ThreadBudget* budget = ThreadBudget::Current();
        if (!budget || budget->Free() == 0) return 1;
    }
    return int(std::min(MachineCores(), 6u));
}

ThreadBudget* ExactBudget(const CompressRun& run)
{
    return run.doc.FBatchRunning ? ThreadBudget::Current() : nullptr;
}

// Starts the build on a thread of its own, alongside the run's other stages. In a batch
// that thread takes a place of the batch's budget for as long as it runs, when one is free,
// so that helpers do not crowd in beside it. Without one it runs all the same, as the
// file's second thread, in a batch of fewer jobs than cores, which leaves them idle
// otherwise (-j 2 took a tenth longer with the build on the file's own thread). A batch
// with a job for every core has none to spare: a second thread for each of its files only
// made them take turns (-j 15 on 15 cores took about a twentieth longer).
bool StartExactThread(const std::shared_ptr<ExactBuild>& build, const CompressRun& run)
{
    ThreadBudget* budget = ExactBudget(run);
    if (budget && !budget->TryTake()) {
        if (budget->Places() >= int(MachineCores())) return false;
        budget = nullptr;  // none to give back
    }
    // Outside a batch the run's thread, once it only waits, codes frames of the build too.
    if (!run.doc.FBatchRunning) build->options.hands = &build->hands;
    try {
        build->thread = std::thread([build, budget, codings = LzwReuse::CurrentScope(), starter = CurrentProcessor()] {
            LeaveProcessor(starter);
            const LzwReuse::OnThread scope(codings);
            build->Run();
            if (budget) budget->Give();
        });
        // Its own processor: the run's thread goes on with the other stages meanwhile.
        MoveApart(build->thread);
    } catch (const std::system_error&) {
        build->options.hands = nullptr;  // no thread to wait for
        if (budget) budget->Give();
        return false;
    }
    return true;
}

uint64_t DocumentPixels(const GifDocument& doc)
{
    uint64_t pixels = 0;
    for (const BMPItem* f : doc.FFrames) pixels += f->PixelCount();
    return pixels;
}

// The exact version of the run's document, with the run's interlacing and threads.
std::shared_ptr<ExactBuild> NewExactBuild(const CompressRun& run)
{
    auto build = std::make_shared<ExactBuild>();
    build->from = &run.doc;
    build->options.interlace = InterlaceExact(run);
    build->options.interlaceAsSource = run.settings.webInterlace == 0;
    build->options.threads = ExactThreads(run);
    build->options.budget = ExactBudget(run);
    return build;
}

}  // namespace

CompressRun::~CompressRun()
{
    // A run that ended early still waits for its builder, which reads the document.
    if (exactBuild && exactBuild->thread.joinable()) exactBuild->thread.join();
}

void StartExactVersionEarly(CompressRun& run)
{
    // A run that can only be lossless has the exact version built from the source's as-read
    // side, which none of the other stages touch: it is started before them, so that it
    // goes on alongside all of them. (What would be refused for memory is left to them.)
    const CompressSettings& s = run.settings;
    if (s.exactRun || s.FReduceLevel != 0 || s.cbxSmoothingNoise || s.cbxCut || s.cbxManualEditPalette) return;
    if (run.doc.FFrames.empty() || RunMemoryEstimate(run.doc, true) > kMaxRunBytes) return;
    std::shared_ptr<ExactBuild> build = NewExactBuild(run);
    run.exactBuild = build;
    if (DocumentPixels(run.doc) < kThreadPixels) return;  // built when collected, at no cost of a thread
    StartExactThread(build, run);  // or, without a thread to be had, built when collected
}

void StartExactVersion(CompressRun& run)
{
    if (run.exactBuild) return;  // started early
    if (run.settings.exactRun || run.candidates.empty()) return;
    std::shared_ptr<ExactBuild> build = NewExactBuild(run);
    // With a lossy option the version that the user's choices made is what must be shown;
    // an edited palette is only known once the trial has run, so that build waits for it.
    const bool afterTrial = run.settings.cbxManualEditPalette;
    if (!run.lossless && !afterTrial) {
        if (!ReadCandidate(run.candidates.front(), build->reference)) return;
        build->from = &build->reference;
    }
    run.exactBuild = build;
    if (!afterTrial && (DocumentPixels(*build->from) < kThreadPixels || !StartExactThread(build, run)))
        build->Run();  // here and now
}

void TryExactVersion(CompressRun& run)
{
    std::shared_ptr<ExactBuild> build = std::move(run.exactBuild);
    if (!build) return;
    GifDocument& doc = run.doc;
    // A thread still ending is joined when the run ends (CompressRun's destructor).
    struct JoinLater {
        CompressRun& run;
        const std::shared_ptr<ExactBuild>& build;
        ~JoinLater()
        {
            if (build->thread.joinable()) run.exactBuild = build;
        }
    } joinLater{run, build};
    if (build->thread.joinable()) {
        if (build->options.hands) {
            // The version is there as soon as the build says so. Its thread's ending (its
            // scratch and stack given back to the system) took up to milliseconds on a
            // busy machine: the run goes on meanwhile.
            build->hands.Help();
            build->WaitDone();
        } else {
            build->thread.join();
        }
    } else if (!build->ran) {
        // Built now, from what the trial made of an edited palette when it was accepted.
        if (!run.lossless || run.settings.cbxManualEditPalette) {
            const Candidate* base = &run.candidates.front();
            for (Candidate& c : run.candidates) {
                if (c.globalPalette && c.size && c.look == Candidate::Unchecked) CheckLook(run, c);
                if (c.globalPalette && c.size && c.look == Candidate::Same) base = &c;
            }
            if (!ReadCandidate(*base, build->reference)) return;
            build->from = &build->reference;
        }
        // Built only now, on the file's thread: in a batch's last stretch, places given
        // back meanwhile by workers without files let it have helpers after all.
        build->options.threads = ExactThreads(run);
        build->Run();
    }
    if (!build->built) {
        TraceLine(run.host, "No exact version for this file");
        return;
    }
    Candidate c;
    c.path = TempName(run.tempFolder, doc.FSourceName, "exa");
    c.size = build->gif.size() <= UINT32_MAX ? uint32_t(build->gif.size()) : 0;
    c.bytes = std::move(build->gif);
    c.exact = true;
    // Source frames map to result frames only when the version was built from the source.
    if (build->from == &doc) c.kept = build->starts;
    else c.kept = run.candidates.front().kept;
    TraceLine(run.host, "EXACT=%u", c.size);
    if (c.size == 0) c.look = Candidate::Different;
    run.candidates.push_back(std::move(c));
}

void OfferSourceBytes(CompressRun& run)
{
    GifDocument& doc = run.doc;
    std::vector<uint8_t> bytes;
    const bool readable = ReadWholeFile(doc.FSourceName, bytes);
    if (readable) {
        run.comments = ReadGifComments(bytes);
        run.commentBytes = 0;
        for (const std::string& t : run.comments) run.commentBytes += uint32_t(3 + t.size() + (t.size() + 254) / 255);
    }
    if (!run.settings.keepComments) run.comments.clear(), run.commentBytes = 0;
    // Cutting margins changes the picture on purpose, and interlacing asked for is asked for:
    // the source would not do then.
    if (run.settings.exactRun || run.cut || !readable || !SourceInterlaceFits(run)) return;
    if (!run.settings.keepComments) StripGifComments(bytes);
    Candidate c;
    c.path = TempName(run.tempFolder, doc.FSourceName, "src");
    c.size = bytes.size() <= UINT32_MAX ? uint32_t(bytes.size()) : 0;
    c.bytes = bytes;
    c.look = c.size ? Candidate::Same : Candidate::Different;
    c.sourceBytes = true;
    c.kept.assign(doc.FFrames.size(), true);
    // The other versions get the comments only once chosen: compare them as they will be.
    if (c.size > run.commentBytes) c.size -= run.commentBytes;
    run.candidates.push_back(std::move(c));

    // The source once more with its image data coded shorter: the same file but for that.
    // The exact version, when there is one smaller than the source, already codes every
    // frame that way.
    for (const Candidate& other : run.candidates)
        if (other.exact && other.size && other.size < run.candidates.back().size) return;
    if (!RecodeGifStreams(bytes, kRecodedPixels, ExactThreads(run), ExactBudget(run)) ||
        bytes.size() >= run.candidates.back().size + run.commentBytes)
        return;
    Candidate r;
    r.path = TempName(run.tempFolder, doc.FSourceName, "rec");
    r.size = bytes.size() <= UINT32_MAX ? uint32_t(bytes.size()) : 0;
    r.bytes = std::move(bytes);
    // The very same pixels (the recoder read each new stream back): the source itself.
    r.look = r.size == 0 ? Candidate::Different : Candidate::Same;
    r.kept.assign(doc.FFrames.size(), true);
    r.holdsComments = run.settings.keepComments;
    if (r.size > run.commentBytes) r.size -= run.commentBytes;
    TraceLine(run.host, "RECODED=%u", r.size);
    run.candidates.push_back(std::move(r));
}

bool CarryComments(CompressRun& run)
{
    if (run.resultHoldsComments) {
        run.resultSize += run.commentBytes;  // made from the source's bytes, which hold them
        return true;
    }
    if (run.comments.empty() || run.res.sourceKept) return true;
    if (run.settings.resultInMemory) {
        std::vector<uint8_t> bytes = run.res.resultBytes;
        if (InsertGifComments(bytes, run.comments) && bytes.size() <= UINT32_MAX) {
            run.res.resultBytes.swap(bytes);
            run.resultSize = uint32_t(run.res.resultBytes.size());
        }
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(run.doc.FResultName, bytes) || !InsertGifComments(bytes, run.comments)) return true;
    // Written beside the result and renamed over it, so a failure leaves the result whole.
    const std::string side = run.doc.FResultName + ".cmt";
    const uint32_t size = WriteScratchFile(side, bytes);
    if (size && rename(side.c_str(), run.doc.FResultName.c_str()) == 0) {
        run.resultSize = size;
        return true;
    }
    unlink(side.c_str());
    return true;  // the result stands, without the comments

}
