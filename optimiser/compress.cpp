// The compression run: margins, interlace, smoothing, colour reduction, the local-palette
// version, then the global-palette trial with trimmed frames, the choice, and the report.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "codec/gif_io.h"
#include "codec/job_group.h"
#include "codec/lzw_reuse.h"
#include "optimiser/compose.h"
#include "optimiser/compress_run.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"

namespace {

std::string BaseName(const std::string& path)
{
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return name;
}

// Copies the source's pixels that lie inside the kept rectangle [kx0, kx1) x [ky0, ky1) of
// the screen, and moves the frame by (-kx0, -ky0). A frame wholly outside it becomes empty
// (the writer then drops it).
void CutFrame(BMPItem& f, int kx0, int ky0, int kx1, int ky1)
{
    const int fx = f.SrcLeft(), fy = f.SrcTop(), fw = f.SrcWidth(), fh = f.SrcHeight();
    const int x0 = std::max(fx, kx0), y0 = std::max(fy, ky0);
    const int x1 = std::min(fx + fw, kx1), y1 = std::min(fy + fh, ky1);
    int nw = x1 - x0, nh = y1 - y0;
    if (nw <= 0 || nh <= 0) nw = nh = 0;
    for (int r = 0; r < nh; ++r)
        std::memcpy(f.OutPixels.get() + size_t(r) * nw, f.SrcPixels.get() + size_t(y0 - fy + r) * fw + (x0 - fx),
                    size_t(nw));
    PutLE16(f.OutDescriptor + DescLeft, uint16_t(nw ? x0 - kx0 : 0));
    PutLE16(f.OutDescriptor + DescTop, uint16_t(nh ? y0 - ky0 : 0));
    PutLE16(f.OutDescriptor + DescWidth, uint16_t(nw));
    PutLE16(f.OutDescriptor + DescHeight, uint16_t(nh));
}

// The table a frame's colours come from; entries the table does not have are black.
void CopyFramePalette(const GifDocument& doc, BMPItem& f)
{
    std::memset(f.OutPalette, 0, sizeof f.OutPalette);
    if (f.SrcDescriptor[DescPacked] & 0x80)
        std::memcpy(f.OutPalette, f.SrcPalette, ColourTableBytes(f.SrcDescriptor[DescPacked]));
    else if (doc.FSrcHeader[HdrPacked] & 0x80)
        std::memcpy(f.OutPalette, doc.FSrcGlobalPalette, ColourTableBytes(doc.FSrcHeader[HdrPacked]));
}

bool LooksLikeFile(const GifDocument& reference, const std::string& path, int threads)
{
    GifDocument written;
    return ReadForCompose(path, written) && SameLook(reference, written, threads);
}

// Threads a version's look is checked on.
int LookThreads(const CompressRun& run) { return JobGroup::ForFile(run.doc.FBatchRunning); }

}  // namespace

void ReportBatchEnd(const GifDocument& doc, CodecHost& host, bool saved)
{
    ReportLine(host, "%s", saved ? "====================" : "======= TEST =======");
    ReportLine(host, host.Text(kTextBatchTotals), static_cast<unsigned long long>(doc.FTotalSource),
               static_cast<unsigned long long>(doc.FTotalResult),
               static_cast<long long>(doc.FTotalSource) - static_cast<long long>(doc.FTotalResult),
               100 - int(PercentOfTotal(doc.FTotalSource, doc.FTotalResult)));
}

int ReadFaultText(ReadFault fault)
{
    switch (fault) {
    case ReadFault::TooLarge: return kTextReadTooLarge;
    case ReadFault::CutShort: return kTextReadCutShort;
    case ReadFault::Damaged: return kTextReadDamaged;
    case ReadFault::Whole: break;
    }
    return 0;
}

uint64_t RunMemoryEstimate(const GifDocument& doc, bool lossless)
{
    uint64_t pixels = 0;
    for (const BMPItem* f : doc.FFrames) pixels += f->PixelCount() + kFrameRecordPixels;
    // Two bytes a pixel in the document, two in each copy read back; the pictures composed
    // to compare looks and the trimming canvas are bounded on their own, within the rest.
    return pixels * (lossless ? 4 : 6) + (uint64_t(64) << 20);
}

bool PrepareFrames(CompressRun& run)
{
    GifDocument& doc = run.doc;
    CodecHost& host = run.host;
    const CompressSettings& settings = run.settings;
    if (doc.FFrames.empty()) {
        ReportLine(host, "%s", host.Text(5021));
        return false;
    }

    int& L = run.left;
    int& T = run.top;
    int& R = run.right;
    int& B = run.bottom;
    bool cut = settings.cbxCut;
    if (cut && !(ParseMargin(settings.CLeft, L) && ParseMargin(settings.CTop, T) &&
                 ParseMargin(settings.CRight, R) && ParseMargin(settings.CBottom, B))) {
        ReportLine(host,
                   host.Text(5110),
                   settings.CLeft.c_str(), settings.CTop.c_str(), settings.CRight.c_str(), settings.CBottom.c_str());
        run.res.badMargins = true;
        return false;
    }

    doc.FPaletteEdited = false;
    doc.FReduceLevel = std::min<uint32_t>(settings.FReduceLevel, 7);
    TraceLine(host, "Начинаю сжатие...");

    if (cut && L == 0 && T == 0 && R == 0 && B == 0) cut = false;
    // Refused before anything of the run is allocated.
    const uint64_t need = RunMemoryEstimate(doc, doc.FReduceLevel == 0 && !settings.cbxSmoothingNoise && !cut);
    if (need > kMaxRunBytes) {
        ReportLine(host, host.Text(kTextRunTooLarge), doc.FSourceName.c_str(),
                   static_cast<unsigned long long>(need >> 20), static_cast<unsigned long long>(kMaxRunBytes >> 20));
        run.res.tooLarge = true;
        return false;
    }
    std::memcpy(doc.FOutHeader, doc.FSrcHeader, sizeof doc.FOutHeader);
    const int W = doc.ScreenWidth(), H = doc.ScreenHeight();
    if (cut && (L + R >= W || T + B >= H)) {
        // Nothing of the picture would be left.
        TraceLine(host, "Слишком много отрезаешь!");
        cut = false;
    }
    if (cut) {
        PutLE16(doc.FOutHeader + HdrWidth, uint16_t(W - L - R));
        PutLE16(doc.FOutHeader + HdrHeight, uint16_t(H - T - B));
    }
    run.cut = cut;
    run.res.cbxCut = cut;
    doc.FOutHeader[HdrPacked] &= uint8_t(~0x80);

    HostBusy busy(host, uint32_t(doc.FFrames.size()));
    for (size_t i = 0; i < doc.FFrames.size(); ++i) {
        BMPItem& f = *doc.FFrames[i];
        std::memcpy(f.OutDescriptor, f.SrcDescriptor, sizeof f.OutDescriptor);
        uint8_t& packed = f.OutDescriptor[DescPacked];
        if (settings.webInterlace == 1) packed &= uint8_t(~0x40);
        if (settings.webInterlace == 2) packed |= 0x40;

        const int s = f.SrcDescriptor[DescPacked] & 7;
        const int startBits = s ? s + 1 : (doc.FOutHeader[HdrPacked] & 7) + 1;

        if (cut)
            CutFrame(f, L, T, W - R, H - B);
        else if (f.PixelCount())
            std::memcpy(f.OutPixels.get(), f.SrcPixels.get(), f.PixelCount());
        const size_t size = size_t(f.OutWidth()) * f.OutHeight();

        std::memcpy(f.OutControl, f.SrcControl, sizeof f.OutControl);
        CopyFramePalette(doc, f);
        const bool transparent = f.SrcTransparent();
        if (settings.cbxSmoothingNoise) SmoothNoise(f.OutPixels.get(), f.OutPalette, f.OutHeight(), f.OutWidth());
        const int bits = ReduceColors(host, doc.FReduceLevel, startBits, f.OutPixels.get(), f.OutPalette, size,
                                      transparent, f.SrcTransparentIndex());
        packed = uint8_t((packed & ~0x07) | 0x80 | ((bits - 1) & 7));
        // The reduced palette puts the transparent colour first.
        f.SetOutTransparent(transparent, 0);
        CollectGlobalPalette(doc, host, f.OutPixels.get(), size, i, f.OutPalette);
        busy.Progress(uint32_t(i + 1));
    }

    run.lossless = doc.FReduceLevel == 0 && !settings.cbxSmoothingNoise && !cut;
    // The writer gives the time of each frame it drops to the frame before; every candidate
    // is written from the same frames, so each must start from the times as they are now.
    run.delays.clear();
    for (const BMPItem* f : doc.FFrames) run.delays.push_back(f->OutDelay());
    return true;
}

Candidate& WriteCandidate(CompressRun& run, const std::string& path)
{
    GifDocument& doc = run.doc;
    Candidate c;
    c.path = path;
    c.size = WriteGif(doc, run.host, path, true, run.settings.resultInMemory ? &c.bytes : nullptr);
    for (const BMPItem* f : doc.FFrames) c.kept.push_back(f->OutHeight() != 0);
    for (size_t i = 0; i < doc.FFrames.size() && i < run.delays.size(); ++i)
        doc.FFrames[i]->SetOutDelay(run.delays[i]);
    run.candidates.push_back(std::move(c));
    return run.candidates.back();
}

bool ReadCandidate(const Candidate& c, GifDocument& doc)
{
    return c.bytes.empty() ? ReadForCompose(c.path, doc) : ReadForCompose(c.bytes, doc);
}

bool LooksRight(CompressRun& run, const std::string& path)
{
    if (run.lossless) return LooksLikeFile(run.doc, path, LookThreads(run));
    GifDocument local;
    return ReadCandidate(run.candidates.front(), local) && LooksLikeFile(local, path, LookThreads(run));
}

void CheckLook(CompressRun& run, Candidate& c)
{
    c.look = LooksRight(run, c) ? Candidate::Same : Candidate::Different;
    if (c.look == Candidate::Different && c.globalPalette)
        TraceLine(run.host, "The global-palette version looks different; deleting it");
}

bool LooksRight(CompressRun& run, const Candidate& c)
{
    if (c.bytes.empty()) return LooksRight(run, c.path);
    GifDocument written;
    if (!ReadForCompose(c.bytes, written)) return false;
    if (run.lossless) return SameLook(run.doc, written, LookThreads(run));
    GifDocument local;
    return ReadCandidate(run.candidates.front(), local) && SameLook(local, written, LookThreads(run));
}

bool WriteLocalPaletteVersion(CompressRun& run)
{
    GifDocument& doc = run.doc;
    const bool inMemory = run.settings.resultInMemory;
    // In memory no folder is needed: the versions' names only name them in messages.
    run.tempFolder = inMemory ? (doc.FTempFolder.empty() ? std::string(".") : doc.FTempFolder)
                              : TempFolder(doc.FTempFolder);
    if (run.tempFolder.empty()) {
        ReportLine(run.host, run.host.Text(5112), doc.FSourceName.c_str());
        return false;
    }
    const std::string name = TempName(run.tempFolder, doc.FSourceName, "tmp");
    if (!inMemory) doc.FResultName = name;
    Candidate& local = WriteCandidate(run, name);
    if (local.size == 0) return false;  // the writer said why
    // With a lossy option this version is what the others are measured against.
    if (!run.lossless) local.look = Candidate::Same;
    return true;
}

void TryGlobalPalette(CompressRun& run)
{
    GifDocument& doc = run.doc;
    CodecHost& host = run.host;
    if (!run.settings.useGlobPal || doc.FGlobalUsed == -1) return;
    const bool edited = ApplyGlobalPalette(doc, host, run.settings.cbxManualEditPalette, run.editor);
    TrimFrames(doc, host);
    const uint32_t localSize = run.candidates.front().size;
    Candidate& trial = WriteCandidate(run, TempName(run.tempFolder, doc.FSourceName, "tst"));
    trial.globalPalette = true;
    TraceLine(host, "GLOB_PAL=%u, LOC_PAL=%u", trial.size, localSize);

    // An accepted palette edit changes colours on purpose; otherwise the trial must show
    // what the version it would replace shows.
    if (trial.size == 0) {
        trial.look = Candidate::Different;
    } else if (edited) {
        trial.look = Candidate::Same;
    }
    // Otherwise it is checked only when it is the smallest left (ChooseResult): where a
    // smaller version looks right, composing it once more would be time spent for nothing.
}

bool ChooseResult(CompressRun& run)
{
    GifDocument& doc = run.doc;
    CodecHost& host = run.host;
    const bool inMemory = run.settings.resultInMemory;
    // Smallest first; of equal sizes the later stage's version, which had the chance to
    // do better. A larger version still stands in for a smaller one that looks wrong.
    std::vector<size_t> order;
    for (size_t i = 0; i < run.candidates.size(); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Candidate &x = run.candidates[a], &y = run.candidates[b];
        return x.size != y.size ? x.size < y.size : a > b;
    });
    const Candidate* chosen = nullptr;
    for (size_t i : order) {
        Candidate& c = run.candidates[i];
        if (c.size == 0 || c.look == Candidate::Different) continue;
        if (c.look == Candidate::Unchecked) CheckLook(run, c);
        // One made in memory is written now, next to the result it is to replace.
        if (c.look == Candidate::Same && !inMemory && !c.bytes.empty() &&
            WriteScratchFile(c.path, c.bytes) != c.bytes.size())
            c.look = Candidate::Different;
        if (c.look == Candidate::Same) {
            chosen = &c;
            break;
        }
    }

    // Only the chosen version stays, at doc.FResultName (or in memory).
    for (const Candidate& c : run.candidates)
        if (!inMemory && &c != chosen && c.path != doc.FResultName && c.bytes.empty()) unlink(c.path.c_str());
    if (inMemory) {
        if (chosen && chosen->globalPalette) TraceLine(host, "Применяю новую глоб.палитру");
        if (chosen) run.res.resultBytes = std::move(chosen->bytes);
    } else if (chosen && chosen->path != doc.FResultName) {
        if (chosen->globalPalette) TraceLine(host, "Применяю новую глоб.палитру");
        unlink(doc.FResultName.c_str());
        if (rename(chosen->path.c_str(), doc.FResultName.c_str()) != 0) {
            unlink(chosen->path.c_str());
            chosen = nullptr;
        }
    }

    if (chosen) {
        run.resultSize = chosen->size;
        run.res.globalPaletteKept = chosen->globalPalette;
        run.res.exactKept = chosen->exact;
        run.res.nothingGained = chosen->sourceBytes;
        run.resultHoldsComments = chosen->sourceBytes || chosen->holdsComments;
    } else {
        // Nothing written looks like the source: the result is the source itself.
        std::string error;
        if (inMemory && !ReadWholeFile(doc.FSourceName, run.res.resultBytes)) {
            ReportLine(host, host.Text(5113), (doc.FSourceName + ": " + std::strerror(errno ? errno : EIO)).c_str());
            return false;
        }
        if (!inMemory && !ReplaceFile(doc.FSourceName, doc.FResultName, &error)) {
            unlink(doc.FResultName.c_str());
            ReportLine(host, host.Text(5113), error.c_str());
            return false;
        }
        ReportLine(host, "%s", host.Text(5111));
        run.resultSize = doc.FSourceSize;
        run.res.sourceKept = true;
    }

    // The writer linked the source view's frames to the file it wrote last; link them to
    // the file that is the result.
    int kept = 0;
    const int n = std::min<int>(host.PeerFrameCount(), int(doc.FFrames.size()));
    for (int i = 0; i < n; ++i) {
        const bool has = !chosen || (size_t(i) < chosen->kept.size() && chosen->kept[size_t(i)]);
        host.SetPeerFrame(i, has ? kept : -1);
        if (has) ++kept;
    }
    return true;
}

void ReportResult(CompressRun& run)
{
    GifDocument& doc = run.doc;
    CodecHost& host = run.host;
    const uint32_t resultSize = run.resultSize;
    const int saved = 100 - int(Percent(doc.FSourceSize, resultSize));
    // What was lost in reading makes any result lossy, whatever the options.
    const bool partial = doc.FReadFault != ReadFault::Whole;
    auto sayPartial = [&] {
        ReportLine(host, host.Text(kTextNotReadInFull), doc.FSourceName.c_str(), host.Text(ReadFaultText(doc.FReadFault)));
    };
    run.res.partialSource = partial;
    if (doc.FBatchRunning) {
        ReportLine(host, "%u -> %u; %d%%\t%s", doc.FSourceSize, resultSize, saved, BaseName(doc.FSourceName).c_str());
        if (partial) sayPartial();
        doc.FTotalSource += doc.FSourceSize;
        doc.FTotalResult += resultSize;
    } else {
        host.Beep();
        if (partial)
            sayPartial();
        else if (doc.FReduceLevel == 0 && !run.settings.cbxSmoothingNoise && !doc.FPaletteEdited)
            ReportLine(host, "%s", host.Text(5023));
        else
            ReportLine(host, "%s", host.Text(5024));
        ReportLine(host, host.Text(5025),
                   doc.FSourceSize, resultSize, int(doc.FSourceSize - resultSize), saved);
        if (run.res.nothingGained)
            ReportLine(host, "%s", host.Text(kTextNothingGained));
        else if (resultSize == doc.FSourceSize)
            ReportLine(host, "%s", host.Text(5026));
        else if (resultSize > doc.FSourceSize)
            ReportLine(host, "%s", host.Text(5027));
    }

    run.res.ran = true;
    run.res.resultName = doc.FResultName;
    run.res.sourceSize = doc.FSourceSize;
    run.res.resultSize = resultSize;
}

CompressResult Compress(GifDocument& doc, CodecHost& host, const CompressSettings& settings, PaletteEditor* editor)
{
    // The codings this file's versions share, forgotten once the run (and its threads) end.
    const LzwReuse::Scope codings;
    CompressRun run(doc, host, settings, editor);
    run.res.cbxCut = settings.cbxCut;
    run.res.webShowSlideFrame = settings.webShowSlideFrame;
    run.res.sourceSize = doc.FSourceSize;
    StartExactVersionEarly(run);
    if (!PrepareFrames(run) || !WriteLocalPaletteVersion(run)) return run.res;
    StartExactVersion(run);
    TryGlobalPalette(run);
    TryExactVersion(run);
    OfferSourceBytes(run);
    if (ChooseResult(run) && CarryComments(run)) ReportResult(run);
    return run.res;
}
