// ombrelt-cli against gifsicle -O3 over the GIFs of corpus/real, in one run, alternating
// file by file (and which of the two goes first), several rounds. Prints the total time and
// the total output bytes of each; only files that both tools compress count.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Slot 0 writes to outA and slot 1 to outB. The seconds add up over all rounds and are divided by
// the round count when printed, while the bytes come from the first round alone.
struct Tool {
    const char* name;
    std::vector<std::string> (*args)(const std::string& in, const std::string& out);
    double seconds = 0;
    long long bytes = 0;
};

std::vector<std::string> Ours(const std::string& in, const std::string& out) { return {OMBRELT_CLI, in, "-o", out}; }
std::vector<std::string> Gifsicle(const std::string& in, const std::string& out)
{
    return {"gifsicle", "-O3", in, "-o", out};
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> files = CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/real");
    // Checked up front, since without gifsicle every file would fail its pair and be skipped.
    if (!Run({"gifsicle", "--version"})) {
        std::printf("gifsicle is not installed; nothing to compare with\n");
        return 1;
    }
    // A writable array, because mkdtemp puts the real name over the X's in place.
    char dir[] = "/tmp/ombrelt-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string outA = std::string(dir) + "/a.gif", outB = std::string(dir) + "/b.gif";

    Tool tools[2] = {{"ombrelt-cli", Ours}, {"gifsicle -O3", Gifsicle}};
    size_t counted = 0, skipped = 0;
    long long sourceBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < files.size(); ++k) {
            double t[2] = {};
            long long b[2] = {};
            bool ok = true;
            for (int step = 0; step < 2; ++step) {
                // In round 0, file 0 runs the tools in the order 0, 1 and file 1 in the order 1,
                // 0; round 1 swaps both. Over an even number of rounds each file thus gives each
                // tool the first turn equally often, which evens out the gain of a file already in
                // the disk cache.
                const int which = (k + round + step) % 2;  // alternate who goes first
                const std::string& out = which ? outB : outA;
                // Both names are reused for every file, so an output left from the last one could
                // otherwise be measured as this one's.
                std::remove(out.c_str());
                // The &= does not short-circuit: the second tool runs even when the first has
                // failed.
                ok &= TimedRun(tools[which].args(files[k], out), t[which]);
                b[which] = FileSize(out);
            }
            // One failure drops the times of both tools, so the two totals cover the same runs.
            if (!ok || b[0] < 0 || b[1] < 0) {
                if (round == 0) {
                    ++skipped;
                    std::printf("skipped (a tool failed): %s\n", files[k].c_str());
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                tools[i].seconds += t[i];
                if (round == 0) tools[i].bytes += b[i];
            }
            if (round == 0) {
                ++counted;
                sourceBytes += FileSize(files[k]);
            }
        }
    }
    std::printf("%zu files of corpus/real (%zu skipped), %lld source bytes, %d rounds\n", counted, skipped, sourceBytes,
                rounds);
    for (const Tool& tool : tools)
        std::printf("%-14s total time %8.3f s per round   total bytes %10lld\n", tool.name, tool.seconds / rounds,
                    tool.bytes);
    // Both sums span the same rounds, so the round count cancels out.
    std::printf("time ratio ombrelt-cli / gifsicle -O3: %.2f\n", tools[0].seconds / tools[1].seconds);

    // What starting each program costs (shared libraries), measured on a 2 x 2 picture.
    const std::string tiny = std::string(OMBRELT_CORPUS_DIR) + "/real/image-gif/2x2.gif";
    double start[2] = {};
    const int starts = 20;
    for (int k = 0; k < starts; ++k)
        for (int i = 0; i < 2; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            Run(tools[i].args(tiny, i ? outB : outA));
            start[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    // rmdir takes only an empty directory, so both outputs go first.
    std::remove(outA.c_str());
    std::remove(outB.c_str());
    // Each counted file costs one start per round: with 100 files and a mean start of 5 ms, 0.5 s
    // comes off the time per round.
    for (int i = 0; i < 2; ++i)
        std::printf("%-14s start-up %.1f ms a run; time less start-up %8.3f s per round\n", tools[i].name,
                    1000 * start[i] / starts, tools[i].seconds / rounds - counted * start[i] / starts);
    rmdir(dir);
    return 0;
}
