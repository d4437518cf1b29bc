// Three ways over corpus/real and corpus/animations, alternating file by file (and which of
// them goes first): ombrelt-cli with its default run, ombrelt-cli --exact-run, and
// gifsicle -O3. For each set: total bytes and time of each, how many results are larger
// than their source, and how many look different from their source, composed both with our
// compositor and with ImageMagick's convert -coalesce, and the files where the default run
// loses most bytes to gifsicle and wins most. Then what each technique of the exact
// version gains, one small file's time, the exact version on one thread and on several (the
// long animation of large pictures, and the large photographs), and a batch over a tree of
// corpus copies on every core against one and two.
//
//   ombrelt-bench-exact [rounds] [copies]   (copies of the corpus in the batch's tree: two per core)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "optimiser/compose.h"
#include "optimiser/exact_version.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

const char* Convert() { return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert"; }

// The pictures ImageMagick composes, runs of equal ones joined with their summed times.
bool Coalesced(const std::string& gif, const std::string& scratch, std::vector<std::string>& pictures,
               std::vector<long>& times)
{
    pictures.clear();
    times.clear();
    if (!Run({"identify", "-format", "%T %W %H\n", gif}, scratch)) return false;
    const std::string info = ReadText(scratch);
    std::vector<long> delays;
    long w = 0, h = 0;
    for (size_t at = 0; at < info.size();) {
        const size_t end = info.find('\n', at);
        long t = 0;
        if (std::sscanf(info.c_str() + at, "%ld %ld %ld", &t, &w, &h) == 3) delays.push_back(t);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // The colour space is only named, never converted: a grey palette would otherwise be
    // taken as linear and come out brightened.
    if (!Run({Convert(), gif, "-coalesce", "-set", "colorspace", "sRGB", "-depth", "8", "rgba:-"}, scratch)) return false;
    std::string raw = ReadText(scratch);
    const size_t frame = size_t(w) * h * 4;
    if (!frame || raw.size() != frame * delays.size()) return false;
    for (size_t k = 0; k < delays.size(); ++k) {
        std::string p = raw.substr(k * frame, frame);
        for (size_t i = 0; i < p.size(); i += 4)
            if (p[i + 3] == 0) p[i] = p[i + 1] = p[i + 2] = 0;  // clear is clear, whatever its colour
        if (!pictures.empty() && pictures.back() == p) {
            times.back() += delays[k];
        } else {
            pictures.push_back(std::move(p));
            times.push_back(delays[k]);
        }
    }
    return true;
}

bool SameCoalesced(const std::string& a, const std::string& b, const std::string& scratch)
{
    std::vector<std::string> pa, pb;
    std::vector<long> ta, tb;
    if (!Coalesced(a, scratch, pa, ta) || !Coalesced(b, scratch, pb, tb)) return false;
    return pa == pb && (pa.size() <= 1 || ta == tb);
}

bool SameOurs(const std::string& a, const std::string& b)
{
    GifDocument da, db;
    return ReadForCompose(a, da) && ReadForCompose(b, db) && SameLook(da, db);
}

struct Way {
    const char* name;
    std::vector<std::string> (*args)(const std::string& in, const std::string& out);
    double seconds = 0;
    long long bytes = 0;
    int larger = 0, differentOurs = 0, differentMagick = 0;
};

std::vector<std::string> Ours(const std::string& in, const std::string& out) { return {OMBRELT_CLI, in, "-o", out}; }
std::vector<std::string> OursExact(const std::string& in, const std::string& out)
{
    return {OMBRELT_CLI, "--exact-run", in, "-o", out};
}
std::vector<std::string> Gifsicle(const std::string& in, const std::string& out) { return {"gifsicle", "-O3", in, "-o", out}; }

double LoadAverage()
{
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

// Processor seconds the whole machine has spent busy since it started (every process's).
double MachineBusySeconds()
{
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                        &softirq, &steal) != 8)
            user = nice = system = irq = softirq = steal = 0;
        std::fclose(f);
    }
    return double(user + nice + system + irq + softirq + steal) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const bool copiesGiven = argc > 2;
    const int copies = copiesGiven ? std::max(1, std::atoi(argv[2])) : 0;
    if (!Run({"gifsicle", "--version"})) {
        std::printf("gifsicle is not installed; nothing to compare with\n");
        return 1;
    }
    char dir[] = "/tmp/ombrelt-bench-exact-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string scratch = std::string(dir) + "/scratch";
    const bool magick = Run({Convert(), "-version"});
    if (!magick) std::printf("ImageMagick's convert is missing: only our compositor checks the look\n");

    std::printf("%-18s %-14s %12s %10s %9s %7s %9s %9s\n", "set", "way", "bytes", "/gifsicle", "time s", "/gifs.",
                "larger", "differ");
    const char* sets[] = {"real", "animations"};
    for (const char* set : sets) {
        const std::vector<std::string> files = CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/" + set);
        Way ways[3] = {{"ours", Ours}, {"ours exact-run", OursExact}, {"gifsicle -O3", Gifsicle}};
        size_t counted = 0;
        long long sourceBytes = 0;
        struct PerFile { std::string name; long long ours, gifsicle; };
        std::vector<PerFile> perFile;
        for (int round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < files.size(); ++k) {
                double t[3] = {};
                long long b[3] = {};
                bool ok = true;
                std::string outs[3];
                for (int step = 0; step < 3; ++step) {
                    const int which = int((k + round + step) % 3);  // who goes first changes
                    outs[which] = std::string(dir) + "/out" + std::to_string(which) + ".gif";
                    std::remove(outs[which].c_str());
                    ok &= TimedRun(ways[which].args(files[k], outs[which]), t[which]);
                    b[which] = FileSize(outs[which]);
                }
                if (!ok || b[0] < 0 || b[1] < 0 || b[2] < 0) continue;  // a file some tool refuses
                for (int i = 0; i < 3; ++i) ways[i].seconds += t[i];
                if (round > 0) continue;
                ++counted;
                perFile.push_back({files[k].substr(files[k].find_last_of('/') + 1), b[0], b[2]});
                const long long source = FileSize(files[k]);
                sourceBytes += source;
                for (int i = 0; i < 3; ++i) {
                    Way& w = ways[i];
                    w.bytes += b[i];
                    if (b[i] > source) ++w.larger;
                    if (i == 2) continue;  // only our own results are checked for their look
                    if (!SameOurs(files[k], outs[i])) {
                        ++w.differentOurs;
                        std::printf("  looks different (our compositor): %s by %s\n", files[k].c_str(), w.name);
                    }
                    if (magick && !SameCoalesced(files[k], outs[i], scratch)) {
                        ++w.differentMagick;
                        std::printf("  looks different (convert -coalesce): %s by %s\n", files[k].c_str(), w.name);
                    }
                }
            }
        }
        const std::string label = std::string(set) + " (" + std::to_string(counted) + ")";
        for (const Way& w : ways)
            std::printf("%-18s %-14s %12lld %10.4f %9.3f %7.2f %9d %4d/%-4d\n", label.c_str(), w.name, w.bytes,
                        double(w.bytes) / double(ways[2].bytes), w.seconds / rounds, w.seconds / ways[2].seconds,
                        w.larger, w.differentOurs, w.differentMagick);
        std::printf("%-18s %-14s %12lld   (differ: our compositor / convert -coalesce)\n", label.c_str(), "sources",
                    sourceBytes);
        // Where the default run loses most bytes to gifsicle (and where it wins most).
        std::sort(perFile.begin(), perFile.end(), [](const PerFile& a, const PerFile& b) {
            return a.ours - a.gifsicle > b.ours - b.gifsicle;
        });
        std::printf("  %-44s %10s %10s %8s\n", "file (ours - gifsicle, largest first)", "ours", "gifsicle", "diff");
        for (size_t i = 0; i < perFile.size(); ++i) {
            if (i >= 5 && i + 5 < perFile.size()) continue;  // the five worst and the five best
            const PerFile& f = perFile[i];
            std::printf("  %-44s %10lld %10lld %+8lld\n", f.name.c_str(), f.ours, f.gifsicle, f.ours - f.gifsicle);
        }
    }

    // One small file's whole time (start-up, reading, the versions, writing the result in
    // place), the median of many runs taken in turn, while this process is still small (a
    // large one takes long to start another).
    {
        const std::string small = std::string(OMBRELT_CORPUS_DIR) + "/animations/icon_lol-6ec199f5.gif";
        const std::string out = std::string(dir) + "/small.gif";
        std::vector<double> times[2];
        for (int k = 0; k < 40; ++k)
            for (int which = 0; which < 2; ++which) {
                std::remove(out.c_str());
                double t = 0;
                if (TimedRun(which == 0 ? Ours(small, out) : Gifsicle(small, out), t)) times[which].push_back(t);
            }
        for (std::vector<double>& t : times) std::sort(t.begin(), t.end());
        if (!times[0].empty() && !times[1].empty())
            std::printf("\none small animation (%s), median of %zu runs: ours %.2f ms, gifsicle -O3 %.2f ms\n",
                        small.substr(small.find_last_of('/') + 1).c_str(), times[0].size(),
                        1e3 * times[0][times[0].size() / 2], 1e3 * times[1][times[1].size() / 2]);
    }

    // What each technique of the exact version gains: its total without that technique.
    struct Technique { const char* name; uint32_t bit; };
    const Technique techniques[] = {
        {"all techniques", 0},          {"no disposal choice", kExactDisposal},
        {"no transparency", kExactTransparency},
        {"no run fill", kExactRunFill}, {"no local tables", kExactLocalTables},
        {"no clear policy", kExactClearPolicy}, {"no idle bytes kept", kExactNoIdleBytes},
        {"no drawn colours", kExactDrawnColours}, {"no colour order", kExactColourOrder},
        {"no run shapes", kExactRunShapes}, {"no source shape", kExactSourceShape},
        {"no source frame", kExactSourceFrame},
        {"the run's default", kExactAll & ~kExactDefault},
    };
    std::printf("\nexact version alone, files it is built for (bytes):\n");
    for (const char* set : sets) {
        const std::vector<std::string> files = CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/" + set);
        std::vector<GifDocument> docs(files.size());
        std::vector<bool> usable(files.size());
        for (size_t k = 0; k < files.size(); ++k) usable[k] = ReadForCompose(files[k], docs[k]);
        long long all = 0;
        for (const Technique& t : techniques) {
            long long total = 0;
            size_t built = 0;
            for (size_t k = 0; k < files.size(); ++k) {
                if (!usable[k]) continue;
                ExactOptions o;
                o.techniques = kExactAll & ~t.bit;
                std::vector<uint8_t> gif;
                ExactOptions all_;
                all_.techniques = kExactAll;
                std::vector<uint8_t> ref;
                // Only files the full version is built for, so that every line sums the same files.
                if (!BuildExactVersion(docs[k], all_, ref)) continue;
                if (!BuildExactVersion(docs[k], o, gif)) gif = ref;
                total += (long long)gif.size();
                ++built;
            }
            if (!t.bit) all = total;
            std::printf("  %-12s %-20s %10lld  %+7.2f%%  (%zu files)\n", set, t.name, total,
                        all ? 100.0 * double(total - all) / double(all) : 0.0, built);
        }
    }

    // What the exact version would give the files it is not built for now (animations too
    // large for the time it may take): bytes and time without that limit.
    std::printf("\nexact version of the files the limits leave out, built without them:\n");
    for (const char* set : sets) {
        long long bytes = 0, sourceBytes = 0;
        double seconds = 0;
        size_t built = 0;
        for (const std::string& file : CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/" + set)) {
            GifDocument doc;
            std::vector<uint8_t> gif;
            if (!ReadForCompose(file, doc) || BuildExactVersion(doc, ExactOptions{}, gif)) continue;
            ExactOptions o;
            o.maxAnimationPixels = o.maxHeavyAnimationPixels = o.maxWorkPixels;
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = BuildExactVersion(doc, o, gif);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!ok) continue;
            bytes += (long long)gif.size();
            sourceBytes += FileSize(file);
            ++built;
            std::printf("  %-12s %-40s %10zu (source %lld)\n", set, file.substr(file.find_last_of('/') + 1).c_str(),
                        gif.size(), FileSize(file));
        }
        std::printf("  %-12s %zu files: %lld bytes (sources %lld), %.3f s\n", set, built, bytes, sourceBytes, seconds);
    }

    // The exact version of the real set's long animation of large pictures on one thread
    // and on several (the same bytes).
    {
        GifDocument big;
        const std::string bigFile = std::string(OMBRELT_CORPUS_DIR) + "/real/image-gif/sample_big.gif";
        if (ReadForCompose(bigFile, big)) {
            std::vector<uint8_t> gif[2];
            double seconds[2] = {};
            const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
            for (int i = 0; i < 2; ++i) {
                ExactOptions o;
                o.threads = i == 0 ? 1 : threads;
                const auto t0 = std::chrono::steady_clock::now();
                BuildExactVersion(big, o, gif[i]);
                seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            std::printf("\nexact version of sample_big.gif: %zu bytes; 1 thread %.3f s, %d threads %.3f s; same bytes: %s\n",
                        gif[0].size(), seconds[0], threads, seconds[1], gif[0] == gif[1] ? "yes" : "NO");
        }
    }

    // The exact version of the real set's large photographs on one thread and on several:
    // the tuned coder codes the parts of each frame on the helpers (the same bytes).
    {
        const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
        std::printf("\nexact version of the large photographs, 1 thread against %d (median of 5):\n", threads);
        for (const char* name : {"image-gif/note.gif", "image-gif/test.gif", "harvesters.gif", "hibiscus.regular.gif"}) {
            GifDocument photo;
            if (!ReadForCompose(std::string(OMBRELT_CORPUS_DIR) + "/real/" + name, photo)) continue;
            std::vector<uint8_t> gif[2];
            std::vector<double> seconds[2];
            for (int round = 0; round < 5; ++round)
                for (int i = 0; i < 2; ++i) {
                    ExactOptions o;
                    o.threads = i == 0 ? 1 : threads;
                    const auto t0 = std::chrono::steady_clock::now();
                    BuildExactVersion(photo, o, gif[i]);
                    seconds[i].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                }
            for (std::vector<double>& v : seconds) std::sort(v.begin(), v.end());
            std::printf("  %-22s %8zu bytes; 1 thread %.3f s, %d threads %.3f s; same bytes: %s\n", name, gif[0].size(),
                        seconds[0][2], threads, seconds[1][2], gif[0] == gif[1] ? "yes" : "NO");
        }
    }

    // The batch on every core against one and two, over one tree of corpus copies. The tree
    // holds two copies per core unless told: each core then has several times the work of
    // the slowest file, which with too few copies alone sets the time on many cores and says
    // nothing of the batch. An untimed run first brings the tree and the program into the
    // cache; then the rounds alternate the job counts (which goes first changes too), and each
    // count's median time is reported, with its processor time and the load average, since
    // anything else running on the machine takes cores from the many-core run.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int treeCopies = copiesGiven ? copies : std::max(6, 2 * cores);
    const std::string tree = std::string(dir) + "/tree";
    mkdir(tree.c_str(), 0700);
    size_t treeFiles = 0;
    for (int c = 0; c < treeCopies; ++c) {
        const std::string sub = tree + "/copy" + std::to_string(c);
        mkdir(sub.c_str(), 0700);
        for (const char* set : sets)
            for (const std::string& f : CorpusGifs(std::string(OMBRELT_CORPUS_DIR) + "/" + set)) {
                std::string name = f.substr(std::strlen(OMBRELT_CORPUS_DIR) + 1);
                std::replace(name.begin(), name.end(), '/', '_');
                Run({"cp", f, sub + "/" + name});
                ++treeFiles;
            }
    }
    std::vector<int> jobCounts = {1, 2, cores};
    jobCounts.erase(std::unique(jobCounts.begin(), jobCounts.end()), jobCounts.end());
    auto batch = [&](int jobs) {
        return std::vector<std::string>{OMBRELT_CLI, "--batch", tree, "--recurse", "-j", std::to_string(jobs)};
    };
    const double loadBefore = LoadAverage();
    Run(batch(cores));
    // What else ran meanwhile: the machine's busy time less the batch's own, in cores.
    std::vector<std::vector<double>> walls(jobCounts.size()), cpus(jobCounts.size()), others(jobCounts.size());
    // The memory each count takes: its peak and the pages it faulted in (each fault zeroes a
    // page, and every page is handed back at the end, one by one).
    std::vector<std::vector<double>> peaks(jobCounts.size()), faults(jobCounts.size());
    std::string firstLines;  // every run must print the very same lines
    bool sameLines = true;
    for (int round = 0; round < rounds; ++round)
        for (size_t step = 0; step < jobCounts.size(); ++step) {
            const size_t k = (step + size_t(round)) % jobCounts.size();
            const std::string out = std::string(dir) + "/batch" + std::to_string(k) + ".txt";
            double seconds = 0;
            struct rusage usage = {};
            const double busyBefore = MachineBusySeconds();
            TimedRun(batch(jobCounts[k]), seconds, out, &usage);
            const double busy = MachineBusySeconds() - busyBefore;
            const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            walls[k].push_back(seconds);
            cpus[k].push_back(cpu);
            others[k].push_back(seconds > 0 ? std::max(0.0, busy - cpu) / seconds : 0.0);
            peaks[k].push_back(double(usage.ru_maxrss) / 1024);
            faults[k].push_back(double(usage.ru_minflt + usage.ru_majflt));
            const std::string lines = ReadText(out);
            if (round == 0 && step == 0) firstLines = lines;
            sameLines &= !lines.empty() && lines == firstLines;
        }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double serial = median(walls[0]);
    std::printf("\nbatch of %zu files (%d copies), %d round(s), median wall time; load average %.1f before\n", treeFiles,
                treeCopies, rounds, loadBefore);
    for (size_t k = 0; k < jobCounts.size(); ++k) {
        const double wall = median(walls[k]);
        const auto [lo, hi] = std::minmax_element(walls[k].begin(), walls[k].end());
        std::printf("  -j %-3d %7.2f s (%.2f-%.2f)  processor %6.2f s  speed-up %5.2f (%.2f x jobs)  others used %.1f cores\n",
                    jobCounts[k], wall, *lo, *hi, median(cpus[k]), serial / wall, serial / wall / jobCounts[k],
                    median(others[k]));
        std::printf("         peak memory %.0f MB, %.0f thousand page faults\n", median(peaks[k]), median(faults[k]) / 1000);
    }
    std::printf("  work per core on -j 1: %.2f s; same lines on every run: %s; load average now %.1f\n",
                serial / cores, sameLines ? "yes" : "NO", LoadAverage());
    Run({"rm", "-rf", dir});
    return 0;
}
