// Loading the large animation into a view beside the codec's plain read of the same file:
// time (median of several runs) and peak memory of each, in one run of this program.
// Target: the view takes at most three times the plain read.
#include <QApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "kelvo/view/gifanimate.h"

namespace {

class QuietHost : public CodecHost {
public:
    void Report(const char*) override {}
};

// Peak resident memory since the last reset, in kB (VmHWM of /proc/self/status).
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
long CurrentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
// Makes the peak start again from the present size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Figures {
    double ms = 0;
    long peakKb = 0;  // above the resident size before the step
};

Figures Measure(const std::function<void()>& step, int runs)
{
    std::vector<double> times;
    long extra = 0;
    for (int i = 0; i < runs; ++i) {
        const long before = CurrentKb();
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        extra = std::max(extra, PeakKb() - before);
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], extra};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = std::string(OMBRELT_CORPUS_DIR) + "/real/gifplayer-muybridge.gif";
    const int runs = 11;

    size_t frames = 0;
    const Figures plain = Measure(
        [&] {
            GifDocument doc;
            doc.FSourceName = path;
            doc.FBatchRunning = true;
            QuietHost host;
            ReadGif(doc, host);
            frames = doc.FFrames.size();
        },
        runs);

    int viewFrames = 0;
    bool loaded = false;
    const Figures view = Measure(
        [&] {
            TGIFAnimate v;
            v.ShowProgress = false;
            loaded = v.LoadFromFile(QString::fromStdString(path));
            viewFrames = v.FrameCount();
        },
        runs);

    int busyFrames = 0;
    const Figures busy = Measure(
        [&] {
            TGIFAnimate v;  // with the busy clock, which lets events run after every frame
            busyFrames = v.LoadFromFile(QString::fromStdString(path)) ? v.FrameCount() : -1;
        },
        runs);

    std::printf("view bench: %s, median of %d runs\n", path.c_str(), runs);
    std::printf("  ReadGif (frame list)        %8.1f ms  peak +%7.1f MB  %zu frames\n", plain.ms, plain.peakKb / 1024.0, frames);
    std::printf("  TGIFAnimate::LoadFromFile   %8.1f ms  peak +%7.1f MB  %d frames%s\n", view.ms, view.peakKb / 1024.0,
                viewFrames, loaded ? "" : " (load failed)");
    std::printf("    with the busy clock       %8.1f ms  peak +%7.1f MB  %d frames\n", busy.ms, busy.peakKb / 1024.0, busyFrames);
    const double timeRatio = plain.ms > 0 ? view.ms / plain.ms : 0;
    const double memRatio = plain.peakKb > 0 ? double(view.peakKb) / plain.peakKb : 0;
    std::printf("  view / plain read: time %.2fx, peak memory %.2fx (target: at most 3x)\n", timeRatio, memRatio);
    return loaded ? 0 : 1;
}
