// ombrelt-cli --info FILE...: the reader's summary line and one line per frame. A file that
// yields no frame is a failure; "-" reads standard input.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "codec/codec.h"
#include "codec/tempfiles.h"
#include "optimiser/optimiser.h"

namespace {

// Keeps the reader's frame lines ("#0, (0,0,100,50) BPP=...") to print after its summary.
class InfoHost : public CliHost {
public:
    void Trace(const char* line) override
    {
        CliHost::Trace(line);
        if (line[0] == '#') frames.emplace_back(line);
    }
    bool Traces() const override { return true; }
    std::vector<std::string> frames;
};

}  // namespace

int RunInfo(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: ombrelt-cli --info FILE...\n");
        return 2;
    }
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q")) {
            Output().quiet = true;
            continue;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "ombrelt-cli: --info takes file names only, not %s\n", argv[i]);
            return 2;
        }
    }
    // Pictures are converted into a folder of this run's own, so runs side by side never
    // read or delete each other's converted files; it is made only for one.
    ScopedTempDir temp(true);
    int status = 0;
    bool stdinTaken = false;
    int files = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q")) continue;
        ++files;
        InfoHost host;
        std::string in = argv[i], gif;
        if (in == "-") {
            if (stdinTaken) {
                CliProblem("ombrelt-cli: standard input can be read only once");
                status = 1;
                continue;
            }
            stdinTaken = true;
            if (!StdinInput(TempFolder(temp.Path()), in)) {
                status = 1;
                continue;
            }
        }
        if (!PrepareInput(in, host, gif, temp)) {
            status = 1;
            continue;
        }
        GifDocument doc;
        doc.FSourceName = gif;
        if (!ReadGif(doc, host)) {
            status = 1;
            continue;
        }
        if (!Output().quiet)
            for (const std::string& line : host.frames) std::printf("%s\n", line.c_str());
        if (doc.FReadFault != ReadFault::Whole) {
            // The frames listed are those that could be read; the file holds more.
            std::fflush(stdout);
            CliProblem("ombrelt-cli: %s was not read in full (%s); the frames listed are those that could be read", argv[i],
                       host.Text(ReadFaultText(doc.FReadFault)));
            status = 1;
        } else if (doc.FFrames.empty()) {
            std::fflush(stdout);
            CliProblem("ombrelt-cli: %s: no frame could be read", argv[i]);
            status = 1;
        }
    }
    if (!files) {
        std::fprintf(stderr, "usage: ombrelt-cli --info FILE...\n");
        return 2;
    }
    std::fflush(stdout);
    return status;
}
