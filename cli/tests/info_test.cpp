// ombrelt-cli --info, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "codec/tests/corpus_dir.h"

namespace {

// Runs the command-line program through a shell and checks its exit status, standard output and
// standard error against files of the corpus. Each test puts its arguments in one string, hands it
// to RunCli and compares the CliRun that comes back. The tests share no state, so they can run in
// any order.
struct CliRun {
    int status;
    std::string out, err;
};

// The shell splits args, so one string can carry several arguments, and paths in it must hold no
// spaces or shell characters.
CliRun RunCli(const std::string& args)
{
    char errName[] = "/tmp/cli-info-err-XXXXXX";
    const int errFd = mkstemp(errName);
    std::string cmd = std::string(OMBRELT_CLI) + " " + args + " 2>" + errName;
    FILE* p = popen(cmd.c_str(), "r");
    // A status of -1 means the run could not be started or did not exit normally; no test expects
    // it.
    CliRun r{-1, {}, {}};
    if (!p || errFd < 0) return r;
    char buf[4096];
    // Reads to end of file before pclose, so a long listing cannot fill the pipe and block the
    // program. Standard error goes to a file, which leaves only one pipe to drain.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // The shell opened the file by name, with its own offset, so errFd still stands at 0 and reads
    // the messages from the start.
    for (ssize_t k; (k = read(errFd, buf, sizeof buf)) > 0;) r.err.append(buf, size_t(k));
    close(errFd);
    unlink(errName);
    return r;
}

std::string Corpus(const std::string& rel) { return CorpusFile(rel); }

TEST(CliInfo, SummaryThenOneLinePerFrame)
{
    const std::string f = Corpus("real/animated-red-blue.gif");
    CliRun r = RunCli("--info " + f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "GIF89: 4 frame(s), 64x48, 8 bits, 2913 bytes\n"
              "#0, (0,0,64,48) BPP=8,8,INTRL=0,LOCALPAL=1,USETR=0,TR=255,USERINP=0,DISPOSE=1,DELAY=10\n"
              "#1, (15,31,37,9) BPP=2,2,INTRL=0,LOCALPAL=0,USETR=1,TR=2,USERINP=0,DISPOSE=1,DELAY=20\n"
              "#2, (15,0,49,40) BPP=8,8,INTRL=0,LOCALPAL=0,USETR=1,TR=2,USERINP=0,DISPOSE=1,DELAY=30\n"
              "#3, (15,0,49,40) BPP=8,8,INTRL=0,LOCALPAL=0,USETR=1,TR=129,USERINP=0,DISPOSE=1,DELAY=40\n");
}

TEST(CliInfo, ExitCodes)
{
    const std::string gif = Corpus("real/hat.gif"), notGif = Corpus("README.md"), missing = Corpus("no-such.gif");
    struct Case {
        std::string args;
        int status;
        std::string firstLineOfFailure;  // empty: no failure line expected (on standard error)
    };
    const std::string noFrames = Corpus("real/artificial/no-frames.gif");
    const Case cases[] = {
        {"--info " + gif, 0, ""},
        // A file that yields no frame is a failure, after its summary line.
        {"--info " + gif + " " + noFrames, 1, "ombrelt-cli: " + noFrames + ": no frame could be read"},
        {"--info " + notGif, 1, notGif + " is not a GIF file"},
        {"--info " + missing, 1, "Cannot open file " + missing},
        // A bad file among good ones: the good ones are still listed, the exit code says 1.
        {"--info " + missing + " " + gif, 1, "Cannot open file " + missing},
        {"--info", 2, ""},
        {"--info --bogus " + gif, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        // An empty string covers two outcomes: success, where standard error must be silent, and a
        // usage error, whose text is not checked.
        if (!c.firstLineOfFailure.empty()) {
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLineOfFailure);
            EXPECT_EQ(r.out.find(c.firstLineOfFailure), std::string::npos) << "errors go to standard error";
        } else if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
        // Status 2 is tested first because the --bogus case also names the good GIF, yet must list
        // nothing.
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
        } else if (c.args.find(gif) != std::string::npos) {
            EXPECT_NE(r.out.find("GIF89: 1 frame(s)"), std::string::npos) << r.out;
        }
    }
}

TEST(CliInfo, DamagedFilesListWhatWasRead)
{
    // Every file of the damaged corpus: a summary line and a line per frame read, never a
    // crash; a file not read in full fails and says why.
    struct Case { const char* name; const char* why; };
    const Case cases[] = {
        {"malformed/issue-117-out-of-range.gif", "it is damaged"},
        {"malformed/issue-101-infinite-empty-loop.gif", "it is cut short"},
        {"real/hippopotamus.interlaced.truncated.gif", "it is cut short"},
        {"real/artificial/pixel-data-not-enough.gif", "it is damaged"},
        {"real/artificial/zero-width-frame.gif", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = RunCli("--info " + Corpus(c.name));
        // A null reason marks a file that counts as read in full, so it must exit with 0 and print
        // no error.
        EXPECT_EQ(r.status, c.why ? 1 : 0);
        if (c.why)
            EXPECT_EQ(r.err, "ombrelt-cli: " + Corpus(c.name) + " was not read in full (" + c.why +
                                 "); the frames listed are those that could be read\n");
        else
            EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out.rfind("GIF8", 0), 0u) << r.out;
        int frames = 0;
        // Skips the six characters of "GIF89:", so "GIF89: 4 frame(s)" gives 4.
        std::sscanf(r.out.c_str() + 6, "%d", &frames);
        int lines = 0;
        // The summary is the first line, so a newline precedes each frame's '#'; four frames give
        // four matches.
        for (size_t p = r.out.find("\n#"); p != std::string::npos; p = r.out.find("\n#", p + 1)) ++lines;
        EXPECT_EQ(lines, frames);
    }
}

}  // namespace
