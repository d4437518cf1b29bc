// The compression run: margins, interlace, smoothing, colour reduction, the local-palette
// version, then the global-palette trial with trimmed frames, and the report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "codec/gif_io.h"
#include "optimiser/compose.h"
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
        std::memcpy(f.OutPalette, f.SrcPalette, size_t(3) * (2 << (f.SrcDescriptor[DescPacked] & 7)));
    else if (doc.FSrcHeader[HdrPacked] & 0x80)
        std::memcpy(f.OutPalette, doc.FSrcGlobalPalette, size_t(3) * (2 << (doc.FSrcHeader[HdrPacked] & 7)));
}

bool LooksLikeFile(const GifDocument& reference, const std::string& path)
{
    GifDocument written;
    return ReadForCompose(path, written) && SameLook(reference, written);
}

}  // namespace

void ReportBatchEnd(const GifDocument& doc, CodecHost& host, bool saved)
{
    ReportLine(host, "%s", saved ? "====================" : "======= TEST =======");
    ReportLine(host, host.Text(5025), doc.FTotalSource,
               doc.FTotalResult, int(doc.FTotalSource - doc.FTotalResult),
               100 - int(Percent(doc.FTotalSource, doc.FTotalResult)));
}

bool StartCompressClick(GifDocument& doc, CodecHost& host, const CompressSettings& settings, PaletteEditor* editor,
                        CompressResult& result)
{
    static bool running = false;
    TNotReent guard(running);
    if (!guard.entered()) return false;
    result = Compress(doc, host, settings, editor);
    return true;
}

CompressResult Compress(GifDocument& doc, CodecHost& host, const CompressSettings& settings, PaletteEditor* editor)
{
    CompressResult res;
    res.cbxCut = settings.cbxCut;
    res.webShowSlideFrame = settings.webShowSlideFrame;
    res.sourceSize = doc.FSourceSize;

    if (doc.FFrames.empty()) {
        ReportLine(host, "%s", host.Text(5021));
        return res;
    }

    int L = 0, T = 0, R = 0, B = 0;
    bool cut = settings.cbxCut;
    if (cut && !(ParseMargin(settings.CLeft, L) && ParseMargin(settings.CTop, T) &&
                 ParseMargin(settings.CRight, R) && ParseMargin(settings.CBottom, B))) {
        ReportLine(host,
                   host.Text(5110),
                   settings.CLeft.c_str(), settings.CTop.c_str(), settings.CRight.c_str(), settings.CBottom.c_str());
        res.badMargins = true;
        return res;
    }

    doc.FPaletteEdited = false;
    doc.FReduceLevel = std::min<uint32_t>(settings.FReduceLevel, 7);
    TraceLine(host, "Начинаю сжатие...");

    if (cut && L == 0 && T == 0 && R == 0 && B == 0) cut = false;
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
    res.cbxCut = cut;
    doc.FOutHeader[HdrPacked] &= uint8_t(~0x80);

    {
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
            const bool transparent = f.SrcControl[CtlPacked] & 1;
            if (settings.cbxSmoothingNoise) SmoothNoise(f.OutPixels.get(), f.OutPalette, f.OutHeight(), f.OutWidth());
            const int bits = ReduceColors(host, doc.FReduceLevel, startBits, f.OutPixels.get(), f.OutPalette, size,
                                          transparent, f.SrcControl[CtlTransparent]);
            packed = uint8_t((packed & ~0x07) | 0x80 | ((bits - 1) & 7));
            f.OutControl[CtlPacked] = uint8_t((f.OutControl[CtlPacked] & ~1) | (transparent ? 1 : 0));
            f.OutControl[CtlTransparent] = 0;
            CollectGlobalPalette(doc, host, f.OutPixels.get(), size, i, f.OutPalette);
            busy.Progress(uint32_t(i + 1));
        }
    }

    if (PrivateTempDir().empty()) {
        ReportLine(host, host.Text(5112),
                   doc.FSourceName.c_str());
        return res;
    }
    doc.FResultName = TempName(doc.FSourceName, "tmp");
    // The writer gives the time of each frame it drops to the frame before; the trial is
    // written from the same frames, so it must start from the times as they were.
    std::vector<uint16_t> delays;
    for (const BMPItem* f : doc.FFrames) delays.push_back(f->OutDelay());
    uint32_t resultSize = WriteGif(doc, host, doc.FResultName);
    if (resultSize == 0) return res;  // the writer said why
    for (size_t i = 0; i < doc.FFrames.size(); ++i) PutLE16(doc.FFrames[i]->OutControl + CtlDelay, delays[i]);
    // Which frames the local-palette version kept, for the source view's frame links.
    std::vector<bool> localKept;
    for (const BMPItem* f : doc.FFrames) localKept.push_back(f->OutHeight() != 0);

    // Without lossy options the result must show exactly what the source shows; the
    // local-palette version is checked only when it may stay the result.
    const bool lossless = doc.FReduceLevel == 0 && !settings.cbxSmoothingNoise && !cut;
    bool localOk = true;

    if (settings.useGlobPal && doc.FGlobalUsed != -1) {
        const bool edited = ApplyGlobalPalette(doc, host, settings.cbxManualEditPalette, editor);
        const std::string trial = TempName(doc.FSourceName, "tst");
        TrimFrames(doc, host);
        const uint32_t trialSize = WriteGif(doc, host, trial);
        TraceLine(host, "GLOB_PAL=%u, LOC_PAL=%u", trialSize, resultSize);

        // An accepted palette edit changes colours on purpose; otherwise the trial must
        // show what the version it would replace shows.
        bool trialOk = trialSize != 0;
        if (trialOk && !edited) {
            if (lossless) {
                trialOk = LooksLikeFile(doc, trial);
            } else {
                GifDocument local;
                trialOk = ReadForCompose(doc.FResultName, local) && LooksLikeFile(local, trial);
            }
            if (!trialOk) TraceLine(host, "The global-palette version looks different; deleting it");
        }
        // A larger trial still stands in for a local-palette version that looks wrong.
        bool keepTrial = trialOk && trialSize <= resultSize;
        if (trialOk && !keepTrial && lossless) {
            localOk = LooksLikeFile(doc, doc.FResultName);
            keepTrial = !localOk;
        }
        if (!keepTrial) {
            unlink(trial.c_str());
            if (lossless && !trialOk) localOk = LooksLikeFile(doc, doc.FResultName);
        } else {
            TraceLine(host, "Применяю новую глоб.палитру");
            unlink(doc.FResultName.c_str());
            if (rename(trial.c_str(), doc.FResultName.c_str()) == 0) {
                resultSize = trialSize;
                localOk = true;
                res.globalPaletteKept = true;
            } else {
                unlink(trial.c_str());
                localOk = false;
            }
        }
    } else if (lossless) {
        localOk = LooksLikeFile(doc, doc.FResultName);
    }

    if (!localOk) {
        // Nothing written looks like the source: the result is the source itself.
        std::string error;
        if (!ReplaceFile(doc.FSourceName, doc.FResultName, &error)) {
            unlink(doc.FResultName.c_str());
            ReportLine(host, host.Text(5113), error.c_str());
            return res;
        }
        ReportLine(host, "%s",
                   host.Text(5111));
        resultSize = doc.FSourceSize;
        res.sourceKept = true;
    }

    // The writer linked the source view's frames to the file it wrote last; link them to
    // the file that is the result.
    if (!res.globalPaletteKept) {
        int kept = 0;
        const int n = std::min<int>(host.PeerFrameCount(), int(localKept.size()));
        for (int i = 0; i < n; ++i) {
            const bool has = res.sourceKept || localKept[size_t(i)];
            host.SetPeerFrame(i, has ? kept : -1);
            if (has) ++kept;
        }
    }

    const int saved = 100 - int(Percent(doc.FSourceSize, resultSize));
    if (doc.FBatchRunning) {
        ReportLine(host, "%u -> %u; %d%%\t%s", doc.FSourceSize, resultSize, saved, BaseName(doc.FSourceName).c_str());
        doc.FTotalSource += doc.FSourceSize;
        doc.FTotalResult += resultSize;
    } else {
        host.Beep();
        if (doc.FReduceLevel == 0 && !settings.cbxSmoothingNoise && !doc.FPaletteEdited)
            ReportLine(host, "%s", host.Text(5023));
        else
            ReportLine(host, "%s", host.Text(5024));
        ReportLine(host, host.Text(5025),
                   doc.FSourceSize, resultSize, int(doc.FSourceSize - resultSize), saved);
        if (resultSize == doc.FSourceSize)
            ReportLine(host, "%s", host.Text(5026));
        else if (resultSize > doc.FSourceSize)
            ReportLine(host, "%s", host.Text(5027));
    }

    res.ran = true;
    res.resultName = doc.FResultName;
    res.sourceSize = doc.FSourceSize;
    res.resultSize = resultSize;
    return res;
}
