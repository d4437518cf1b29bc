// Every writer of the program, told to fail at each point of putting its file in place (the
// first or a later write, the flush, the rename): the source and any earlier result stay byte
// for byte as they were, the failure is reported with its reason, and nothing half-written is
// left under the result's name or beside it. And a save killed between its write and its
// rename leaves its source intact.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/pending_file.h"
#include "codec/tempfiles.h"
#include "cli/tests/tool_folder.h"
#include "codec/tests/corpus_dir.h"

namespace {

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every name under dir, with its sub-folders' names as "sub/name".
std::vector<std::string> Tree(const std::string& dir, const std::string& prefix = "")
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            const std::string name = prefix + e->d_name;
            names.push_back(name);
            struct stat st;
            if (lstat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                for (const std::string& sub : Tree(dir + "/" + e->d_name, name + "/")) names.push_back(sub);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Outcome {
    int exitCode = -1;
    std::string err;
};

class WriteFaults : public ToolFolderTest {
protected:
    WriteFaults() : ToolFolderTest("ombrelt-write-faults") {}

    // Runs a program with the fault in its environment; standard error is kept.
    Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::string& fault)
    {
        const std::string errFile = dir_ + "/stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            setenv("TMPDIR", tmp_.c_str(), 1);
            setenv("OMBRELT_WRITE_FAULT", fault.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.err = ReadAll(errFile);
        return o;
    }
};

}  // namespace

TEST_F(WriteFaults, EveryWriterAtEveryPointLeavesWhatWasThere)
{
    const std::string gif = ReadAll(CorpusFile("real/hat.gif"));
    const std::string bmp = ReadAll(CorpusFile("raster/pjw-thumbnail.bmp"));
    const std::string langSource = std::string(OMBRELT_LANG_SOURCE_DIR) + "/en.txt";
    ASSERT_FALSE(gif.empty());
    ASSERT_FALSE(bmp.empty());

    struct Writer {
        const char* name;
        const char* program;               // ombrelt-cli or the language build tool
        std::vector<std::string> args;     // names relative to the test's folder start with '@'
        std::vector<std::string> faults;   // the points to fail at
        std::vector<std::string> untouched;// files that must stay byte for byte
        std::string says;                  // the failure text
    };
    const std::string noSpace = std::strerror(ENOSPC);
    const std::vector<std::string> gifPoints = {"write:1", "write:3", "flush", "rename"};
    const Writer writers[] = {
        {"result over an earlier one", OMBRELT_CLI, {"@src.gif", "-o", "@out/result.gif"}, gifPoints, {"src.gif", "out/result.gif"}, noSpace},
        {"result under a new name", OMBRELT_CLI, {"@src.gif", "-o", "@out/new.gif"}, gifPoints, {"src.gif"}, noSpace},
        {"batch save over the sources", OMBRELT_CLI, {"--batch", "@batch", "--save"}, gifPoints, {"batch/a.gif", "batch/b.gif"},
         noSpace},
        // The conversion's own message box text.
        {"picture import", OMBRELT_CLI, {"@pic.bmp", "-o", "@out/result.gif"}, gifPoints, {"pic.bmp", "out/result.gif"},
         "pic.bmp: The file could not be opened or written."},
        {"language build over an earlier file", OMBRELT_MKLANG, {langSource, "@out/Res0009.dll"}, {"write:1", "flush", "rename"},
         {"out/Res0009.dll"}, "cannot write " + std::string() + "@out/Res0009.dll: " + noSpace},
    };
    for (const Writer& w : writers) {
        for (const std::string& fault : w.faults) {
            SCOPED_TRACE(std::string(w.name) + ", " + fault);
            std::system(("rm -rf '" + Path("out") + "' '" + Path("batch") + "'").c_str());
            ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
            ASSERT_EQ(mkdir(Path("batch").c_str(), 0700), 0);
            WriteAll(Path("src.gif"), gif);
            WriteAll(Path("pic.bmp"), bmp);
            WriteAll(Path("batch/a.gif"), gif);
            WriteAll(Path("batch/b.gif"), gif);
            WriteAll(Path("out/result.gif"), "an earlier result");
            WriteAll(Path("out/Res0009.dll"), "an earlier language file");
            std::vector<std::pair<std::string, std::string>> before;
            for (const std::string& f : w.untouched) before.push_back({f, ReadAll(Path(f))});
            const std::vector<std::string> outBefore = Tree(Path("out")), batchBefore = Tree(Path("batch"));

            std::vector<std::string> args;
            for (const std::string& a : w.args) args.push_back(a[0] == '@' ? Path(a.substr(1)) : a);
            const Outcome o = Run(w.program, args, fault);

            EXPECT_EQ(o.exitCode, 1);
            const std::string says = w.says[0] == '@' || w.says.find(" @") != std::string::npos
                                         ? w.says.substr(0, w.says.find('@')) + Path(w.says.substr(w.says.find('@') + 1))
                                         : w.says;
            EXPECT_NE(o.err.find(says), std::string::npos) << "the failure is told: " << o.err;
            for (const auto& [f, bytes] : before) EXPECT_TRUE(ReadAll(Path(f)) == bytes) << f << " changed";
            EXPECT_EQ(Tree(Path("out")), outBefore) << "nothing new next to the result";
            EXPECT_EQ(Tree(Path("batch")), batchBefore) << "nothing new next to the sources";
            for (const std::string& sub : Tree(tmp_)) {
                struct stat st;
                if (lstat((tmp_ + "/" + sub).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ADD_FAILURE() << "left in the temporary folder: " << sub;
            }
        }
    }
}

TEST_F(WriteFaults, ASaveKilledBeforeItsRenameLeavesTheSource)
{
    const std::string source = Path("picture.gif"), result = Path("result.gif");
    const std::string original = ReadAll(CorpusFile("real/hat.gif"));
    WriteAll(source, original);
    WriteAll(result, std::string(100000, 'x'));  // a complete new version, larger than the source

    const pid_t pid = fork();
    if (pid == 0) {
        PendingFileFault stop;
        stop.point = PendingFileFault::Stop;
        InjectPendingFileFault(stop);
        std::string error;
        ReplaceFile(result, source, &error);  // the save, stopped after its flush
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the save never reached its rename";
    // Written and flushed beside the source, not yet renamed: kill it there.
    std::vector<std::string> beside = Tree(dir_);
    EXPECT_EQ(beside.size(), 4u) << "source, result, the passing file and tmp";
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(ReadAll(source) == original) << "the source is intact";
    struct stat st;
    ASSERT_EQ(lstat(source.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

#ifdef OMBRELT_HAVE_PAL_FILES
#include "palette/pal_file.h"

// The palette editor's file writer, in the process, at every point.
TEST_F(WriteFaults, PaletteFilesAtEveryPointLeaveTheEarlierFile)
{
    const std::string path = Path("colours.pal");
    const std::vector<uint32_t> earlier = {0x0000FF, 0x00FF00}, now = {0x123456, 0x654321, 0xABCDEF};
    ASSERT_TRUE(WritePalFile(path, earlier));
    const std::string before = ReadAll(path);
    const PendingFileFault::Point points[] = {PendingFileFault::Write, PendingFileFault::Flush, PendingFileFault::Rename};
    for (const PendingFileFault::Point point : points) {
        SCOPED_TRACE(int(point));
        PendingFileFault fault;
        fault.point = point;
        InjectPendingFileFault(fault);
        int error = 0;
        const bool ok = WritePalFile(path, now, &error);
        InjectPendingFileFault(PendingFileFault());
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, ENOSPC);
        EXPECT_TRUE(ReadAll(path) == before);
        EXPECT_EQ(Tree(dir_), (std::vector<std::string>{"colours.pal", "tmp"})) << "nothing half-written beside it";
    }
    ASSERT_TRUE(WritePalFile(path, now));
    std::vector<uint32_t> back;
    EXPECT_EQ(ReadPalFile(path, back), PalRead::Ok);
    EXPECT_EQ(back, now);
}
#endif
