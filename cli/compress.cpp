// ombrelt-cli [OPTIONS] IN -o OUT  and  ombrelt-cli [OPTIONS] --batch DIR [--recurse] [--save]
#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/commands.h"
#include "codec/gif_io.h"
#include "codec/filewalk.h"
#include "optimiser/batch_engine.h"
#include "optimiser/optimiser.h"
#include "codec/tempfiles.h"
#include "raster/import.h"

namespace {

// One file's run frees and takes again buffers of megabytes while its helper threads run.
// Left to itself the allocator unmaps each large buffer when it is freed, and trims the heap
// at every free: each time the kernel stops every core that runs a thread of the process to
// drop the mapping, and the next buffer faults its pages in anew (a single 312x442 photograph
// spent four fifths of its processor time so, twice its wall time). The process ends with the
// run, so what it frees stays in its heaps until then, to serve the next buffers.
void KeepFreedMemoryUntilExit()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the allocator takes
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);  // a heap grows (and a thread's heap is set up) once, not by pages
#endif
}

}  // namespace

void PrintCompressHelp()
{
    std::printf(
        "options of compress and batch:\n"
        "  -o OUT                   where the result goes (IN itself only when OUT names it and IN is a GIF);\n"
        "                           a regular file or a new name; - writes it to standard output\n"
        "  IN                       the GIF, BMP or JPEG picture to compress; - reads standard input\n"
        "  --quiet, -q              print only errors and warnings\n"
        "  --cut L,T,R,B            cut margins off the picture (pixels, whole numbers of 0 or more)\n"
        "  --interlace keep|remove|set\n"
        "                           interlacing of the frames (default keep)\n"
        "  --smooth                 smooth out single-pixel noise along the rows\n"
        "  --level 0-7              colour reduction level (default 0: no colour changes)\n"
        "  --no-global-palette      do not try one global palette with trimmed frames\n"
        "  --exact-run              only the local-palette version and the global-palette trial (the\n"
        "                           bytes of earlier versions of this tool); no version rebuilt from\n"
        "                           the composed pictures, and a result may be larger than its source\n"
        "  --keep-comments          carry the source's comment extensions into the result\n"
        "  -j N                     with --batch: compress N files at a time (default: one per core)\n"
        "  --batch DIR              compress every .gif of DIR; one line per file, then the totals\n"
        "  --recurse                with --batch: subfolders too, each before its parent's files\n"
        "  --save                   with --batch: save each result over its source (otherwise a test run)\n"
        "                           (a BMP or JPEG picture named .gif is never replaced)\n"
        "\n"
        "Report lines go to standard output (to standard error when the result does), errors and\n"
        "warnings to standard error.\n"
        "exit status: 0 done; 1 a file could not be read in full, compressed or written, or a picture\n"
        "that is not a GIF would have been replaced (in a batch: any file); 2 a usage error.\n");
}

namespace {

int Usage(const char* fmt, const char* arg = "")
{
    std::fprintf(stderr, "ombrelt-cli: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n(ombrelt-cli --help lists the options)\n");
    return 2;
}

struct Args {
    CompressSettings settings;
    std::string in, out, batchDir;
    bool haveOut = false, batch = false, recurse = false, save = false, help = false;
    int jobs = 0;  // -j; 0: one file a core, counted only when a batch runs
};

bool SplitMargins(const std::string& text, CompressSettings& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 4) return false;
    // Checked here, so that a bad margin is a usage error before any picture is read.
    for (const std::string& part : parts) {
        int margin = 0;
        if (!ParseMargin(part, margin)) return false;
    }
    s.CLeft = parts[0];
    s.CTop = parts[1];
    s.CRight = parts[2];
    s.CBottom = parts[3];
    s.cbxCut = true;
    return true;
}

// 0 when the arguments are good, else the exit code (the message printed).
int Parse(int argc, char** argv, Args& a)
{
    std::vector<std::string> plain;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "-o") {
            if (!value(a.out)) return Usage("-o needs a file name");
            a.haveOut = true;
        } else if (arg == "--cut") {
            if (!value(v)) return Usage("--cut needs four margins: L,T,R,B");
            if (!SplitMargins(v, a.settings))
                return Usage("--cut needs four margins L,T,R,B of whole numbers of 0 or more, not \"%s\"", v.c_str());
        } else if (arg == "--interlace") {
            if (!value(v)) return Usage("--interlace needs keep, remove or set");
            if (v == "keep")
                a.settings.webInterlace = 0;
            else if (v == "remove")
                a.settings.webInterlace = 1;
            else if (v == "set")
                a.settings.webInterlace = 2;
            else
                return Usage("--interlace takes keep, remove or set, not \"%s\"", v.c_str());
        } else if (arg == "--smooth") {
            a.settings.cbxSmoothingNoise = true;
        } else if (arg == "--level") {
            if (!value(v)) return Usage("--level needs a number from 0 to 7");
            if (v.size() != 1 || v[0] < '0' || v[0] > '7') return Usage("--level takes 0 to 7, not \"%s\"", v.c_str());
            a.settings.FReduceLevel = uint32_t(v[0] - '0');
        } else if (arg == "--no-global-palette") {
            a.settings.useGlobPal = false;
        } else if (arg == "--exact-run") {
            a.settings.exactRun = true;
        } else if (arg == "--keep-comments") {
            a.settings.keepComments = true;
        } else if (arg == "-j" || (arg.size() > 2 && arg.compare(0, 2, "-j") == 0)) {
            if (arg == "-j" && !value(v)) return Usage("-j needs a number of files at a time");
            if (arg != "-j") v = arg.substr(2);
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 1024) return Usage("-j takes a number from 1 to 1024, not \"%s\"", v.c_str());
            a.jobs = int(n);
        } else if (arg == "--batch") {
            if (!value(a.batchDir)) return Usage("--batch needs a folder");
            a.batch = true;
        } else if (arg == "--recurse") {
            a.recurse = true;
        } else if (arg == "--save") {
            a.save = true;
        } else if (arg == "--quiet" || arg == "-q") {
            Output().quiet = true;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) plain.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option %s", arg.c_str());
        } else {
            plain.push_back(arg);
        }
    }
    if (a.help) return 0;
    if (a.batch) {
        if (a.haveOut || !plain.empty()) return Usage("--batch takes a folder and no other files");
        return 0;
    }
    if (a.recurse || a.save) return Usage("--recurse and --save go with --batch");
    if (plain.size() != 1) return Usage(plain.empty() ? "no input file" : "more than one input file");
    if (!a.haveOut) return Usage("no output file: use -o OUT");
    if (a.out.empty()) return Usage("the output file name is empty");
    a.in = plain[0];
    if (a.out == "-") {
        // A GIF on a terminal is only noise, and the report lines would be lost in it.
        if (isatty(STDOUT_FILENO)) return Usage("not writing a GIF to a terminal: redirect standard output or name a file");
        Output().reportsToStderr = true;
    }
    return 0;
}

// The host of one file of a batch: its lines are kept with whether each tells of a problem,
// its texts come from the batch's host (one thread at a time, through the engine's host).
class BatchLineHost : public CliHost {
public:
    explicit BatchLineHost(CodecHost& texts) : texts_(texts) {}
    const char* Text(int id) override
    {
        NoteText(id);
        return texts_.Text(id);
    }
    void Report(const char* line) override { Add(line, TakeProblem()); }
    void ReportProblem(const std::string& line) override { Add(line, true); }
    void Add(const std::string& line, bool problem)
    {
        lines.push_back(line);
        problems.push_back(problem);
    }
    std::vector<std::string> lines;
    std::vector<bool> problems;

private:
    CodecHost& texts_;
};

// Whether both names lead to one existing file (through links, other spellings of the path
// or hard links alike).
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Results go only to a regular file (or through a link to one) or to a new name: never
// over a device, a FIFO, a socket or a folder.
bool OutputTargetOk(const std::string& out)
{
    struct stat st;
    if (stat(out.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    CliProblem("ombrelt-cli: not writing the result to %s: it is not a regular file (%s); name a regular file or a new one",
               out.c_str(), S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a FIFO"
                            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : "not a file");
    return false;
}

// The whole result to standard output.
bool CopyToStdout(const std::vector<uint8_t>& bytes)
{
    errno = 0;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    if (!ok) CliProblem("ombrelt-cli: cannot write the result to standard output: %s", std::strerror(errno ? errno : EIO));
    return ok;
}

// The result stays in memory until it is written beside its target and renamed over it:
// no temporary file, and no temporary folder unless the input needs one (standard input,
// a BMP or JPEG picture to convert).
int CompressOne(const Args& a, const ScopedTempDir& temp)
{
    CliHost host;
    const bool toStdout = a.out == "-";
    if (!toStdout && !OutputTargetOk(a.out)) return 1;
    std::string in = a.in;
    if (in == "-" && !StdinInput(TempFolder(temp.Path()), in)) return 1;
    std::string gif;
    if (!PrepareInput(in, host, gif, temp)) return 1;
    if (gif.empty()) gif = in;
    // The result of a BMP or JPEG picture is a GIF: it never replaces the picture itself.
    if (!toStdout && gif != in && SameFile(in, a.out)) {
        CliProblem("Not writing the result over %s: it is a BMP or JPEG picture, not a GIF; choose another output file",
                   a.out.c_str());
        return 1;
    }
    GifDocument doc;
    doc.FSourceName = gif;
    if (!ReadGif(doc, host)) return 1;
    CompressSettings settings = a.settings;
    settings.resultInMemory = true;
    const CompressResult res = Compress(doc, host, settings);
    if (!res.ran) return res.badMargins ? 2 : 1;
    // A result made from part of the file is offered (the run's line said why), never
    // written over the file itself, and the run counts as failed.
    const int status = res.partialSource ? 1 : 0;
    if (toStdout) return CopyToStdout(res.resultBytes) ? status : 1;
    if (res.partialSource && SameFile(in, a.out)) {
        CliProblem("Not writing the result over %s: it holds only what could be read of it", a.out.c_str());
        return 1;
    }
    std::string error;
    const bool ok = OutputTargetOk(a.out) && ReplaceFile(res.resultBytes, a.out, &error);
    if (!ok) {
        if (!error.empty()) CliProblem("Cannot write the result to %s (%s)", a.out.c_str(), error.c_str());
        return 1;
    }
    return status;
}

std::string Shorten(const std::string& path, size_t room)
{
    return path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3));
}

int CompressBatch(const Args& a)
{
    std::vector<std::string> files;
    if (!WalkGifFiles(a.batchDir, a.recurse, [&](const std::string& p) { files.push_back(p); })) {
        CliProblem("Cannot read the folder %s", a.batchDir.c_str());
        return 1;
    }

    // The palette editor never opens in a batch; each result stays in memory until it is
    // saved over its source (or dropped in a test run).
    CompressSettings settings = a.settings;
    settings.cbxManualEditPalette = false;
    settings.resultInMemory = true;
    const bool progress = isatty(STDERR_FILENO);

    // Each file on its own document; its lines wait until its saving is settled.
    // Which of each file's lines tell of a problem (standard error): one slot per file, each
    // written by the thread that does the file and read once it is delivered.
    std::vector<std::vector<bool>> problems(files.size());
    auto work = [&](size_t index, const std::string& path, CodecHost& engineHost, const std::string& tempFolder,
                    BatchFileOutcome& out) {
        BatchLineHost host(engineHost);
        GifDocument doc;
        doc.FBatchRunning = true;
        doc.FTempFolder = tempFolder;
        std::string note, gif;
        if (!PrepareInput(path, host, gif, tempFolder)) {
            out.ok = false;
        } else {
            doc.FSourceName = gif;
            if (!ReadGif(doc, host)) {
                out.ok = false;
            } else {
                const CompressResult res = Compress(doc, host, settings);
                if (!res.ran) {
                    note = path;  // the run's message does not say which file it was
                    out.ok = false;
                } else if (res.partialSource) {
                    // Its line already says what was missing; a batch never saves it.
                    if (a.save) note = host.Text(kTextNotSavedPartial);
                    out.ok = false;
                } else if (a.save && gif != path) {
                    // A BMP or JPEG picture named .gif: its GIF result never replaces it.
                    note = "not saved, the source is not a GIF picture";
                    out.ok = false;
                } else if (a.save) {
                    std::string error;
                    if (!ReplaceFile(res.resultBytes, path, &error)) {
                        note = "not saved, the source is unchanged (" + error + ")";
                        out.ok = false;
                    }
                }
            }
        }
        if (!doc.FResultName.empty()) unlink(doc.FResultName.c_str());
        out.sourceBytes = doc.FTotalSource;
        out.resultBytes = doc.FTotalResult;
        // The note tells why the file failed or was not saved: its line becomes a problem.
        if (!note.empty()) {
            if (host.lines.empty()) {
                host.Add(note, true);
            } else {
                host.lines.back() += "\t" + note;
                host.problems.back() = true;
            }
        }
        out.lines = std::move(host.lines);
        problems[index] = std::move(host.problems);
    };

    GifDocument totals;
    totals.FTotalSource = totals.FTotalResult = 0;
    bool allOk = true;
    CliHost host;
    auto deliver = [&](size_t k, const std::string& path, BatchFileOutcome& out) {
        if (progress) std::fprintf(stderr, "\r\033[K");
        for (size_t i = 0; i < out.lines.size(); ++i)
            CliHost::Emit(out.lines[i], i < problems[k].size() && problems[k][i]);
        std::fflush(stdout);
        if (progress) {
            std::fprintf(stderr, "%zu/%zu %s", k + 1, files.size(), Shorten(path, 60).c_str());
            std::fflush(stderr);
        }
        allOk &= out.ok;
        totals.FTotalSource += out.sourceBytes;
        totals.FTotalResult += out.resultBytes;
    };
    // The files' texts come from a host of their own, so that what they ask for never
    // colours the batch's own closing lines.
    CliHost texts;
    BatchControl control;
    control.endsProcess = true;
    if (!RunBatchFiles(files, a.jobs > 0 ? a.jobs : BatchDefaultJobs(), texts, work, deliver, control)) {
        ReportLine(host, host.Text(5112), a.batchDir.c_str());
        return 1;
    }

    if (progress) std::fprintf(stderr, "\r\033[K");
    std::fflush(stdout);
    ReportBatchEnd(totals, host, a.save);
    return allOk ? 0 : 1;
}

}  // namespace

int RunCompress(int argc, char** argv)
{
    Args a;
    if (const int rc = Parse(argc, argv, a)) return rc;
    if (a.help) {
        PrintCompressHelp();
        return 0;
    }
    if (a.batch) return CompressBatch(a);
    KeepFreedMemoryUntilExit();
    // Temporary files of this run in a folder of its own: runs in parallel never meet. Made
    // only when the input needs one.
    ScopedTempDir temp(true);
    return CompressOne(a, temp);
}
