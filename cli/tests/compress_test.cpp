// ombrelt-cli compress and batch modes, end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "codec/filewalk.h"
#include "codec/gif_io.h"
#include "optimiser/compose.h"
#include "optimiser/optimiser.h"
#include "codec/tests/corpus_dir.h"
#include "cli/tests/tool_folder.h"

namespace {

// Runs the built tool as a child process and judges it from outside, by exit code, captured output
// and the files it leaves. Run forks, redirects the three standard streams and executes the
// program; the tests then compare raw bytes through ReadAll, decoded pictures through LooksAlike,
// and batch reports through Lines and FileLines. The capture files are overwritten by later runs,
// so the strings Run fills are what a test keeps. Throughout, exit code 2 means a usage error and
// 1 an input or output that failed.
std::string Corpus(const std::string& rel) { return CorpusFile(rel); }

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself: a link whose target is missing still counts as existing, and
    // a FIFO is not opened.
    return lstat(path.c_str(), &st) == 0;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // The string is written by its length, so the NUL bytes inside GIF data reach the file.
    out << bytes;
}

void Copy(const std::string& from, const std::string& to) { WriteAll(to, ReadAll(from)); }

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    // getline drops the line ends and gives no extra empty entry after a final newline, which lets
    // the tests compare line counts exactly. Empty text gives an empty list.
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
}

// A folder of the test's own, which is also the tool's TMPDIR, so that what the tool
// leaves behind in its temporary folder can be seen.
class CliCompress : public ToolFolderTest {
protected:
    CliCompress() : ToolFolderTest("ombrelt-cli-compress") {}

    // Runs the tool; returns its exit code, with standard output in out and standard error
    // in err (both in one when err is out, in the order written). With obeyPermissions, a tool started by root is held to the permission bits of files and
    // folders as anybody else is (it runs without the right to override them); 126 when
    // that cannot be arranged.
    int Run(const std::vector<std::string>& args, std::string* out = nullptr, bool obeyPermissions = false,
            std::string* err = nullptr, const std::string& input = "/dev/null")
    {
        // Both capture files lie in dir_ and not in tmp_, so the checks for leftover temporary
        // files do not see them. The test of results sent to "-" also reads stdout.txt directly as
        // the finished GIF.
        const std::string captured = dir_ + "/stdout.txt", capturedErr = dir_ + "/stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            // When one string is asked for both streams, they share a single open file and so a
            // single write position, which keeps the lines in the order written; opening the file
            // twice would let one stream overwrite the other. With err null, standard error is
            // thrown away, also when out is null too.
            const int errFd = err == out && err ? fd : open(err ? capturedErr.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errFd, 2);
            // By default the tool sees an immediate end of input, so a run that reads standard
            // input by mistake cannot wait on the terminal.
            const int inFd = open(input.c_str(), O_RDONLY);
            dup2(inFd, 0);
            setenv("TMPDIR", tmp_.c_str(), 1);
            // Dropping a capability from the bounding set takes effect at the execv below, where
            // root's rights are worked out anew within that set. An ordinary user has no such
            // rights to lose, so the step is skipped. Exit code 126 lets the caller tell "could
            // not be arranged" from a failure of the tool.
            if (obeyPermissions && geteuid() == 0 &&
                (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                 prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
                _exit(126);
            // The pointers refer to the strings in args, which stay alive until execv replaces the
            // process. execv needs the list to end with a null pointer and does not write to the
            // strings, hence the casts.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(OMBRELT_CLI));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(OMBRELT_CLI, argv.data());
            // Reached when execv has failed. _exit skips the exit handlers and stdio buffers the
            // child copied from the test process, which would otherwise run or be written a second
            // time.
            _exit(127);
        }
        int status = 0;
        // The captures are read after the child has ended, when its output is complete.
        waitpid(pid, &status, 0);
        if (out) *out = ReadAll(captured);
        // In the shared case everything is already in the first file; reading stderr.txt here
        // would replace it with the text of some earlier run or with none.
        if (err && err != out) *err = ReadAll(capturedErr);
        // A tool ended by a signal gives -1, which matches none of the expected codes, so a crash
        // cannot pass for an orderly failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Nothing of a run may stay in the temporary folder.
    void ExpectNoTemporaryFiles()
    {
        // Looks one level down: a folder left behind empty is accepted, while a file still inside
        // one fails the test and the message names its folder.
        for (const std::string& sub : FolderEntries(tmp_)) EXPECT_TRUE(FolderEntries(tmp_ + "/" + sub).empty()) << sub;
    }
};

bool LooksAlike(const std::string& a, const std::string& b)
{
    GifDocument da, db;
    // A file that cannot be read counts as not alike, and the chain stops before SameLook would be
    // given a document that was not read.
    return ReadForCompose(a, da) && ReadForCompose(b, db) && SameLook(da, db);
}

}  // namespace

TEST_F(CliCompress, UsageErrorsExitTwoAndWriteNothing)
{
    const std::string in = Corpus("real/hat.gif"), out = Path("out.gif");
    // A usage error stops before any picture is read: no batch line, no report.
    const std::string pics = Path("pics");
    ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
    Copy(in, pics + "/hat.gif");
    // The row with missing.gif has two things wrong, a bad margin and an absent input. Expecting 2
    // and not 1 shows that the options are judged before the input is looked for. The batch rows
    // point at a folder with a real GIF, so an early start would print a line or change the file.
    const std::vector<std::vector<std::string>> cases = {
        {in},                                         // no -o
        {in, "-o"},                                   // -o without a name
        {"-o", out},                                  // no input
        {in, in, "-o", out},                          // two inputs
        {in, "-o", out, "--frobnicate"},              // unknown option
        {in, "-o", out, "--level", "8"},
        {in, "-o", out, "--level", "x"},
        {in, "-o", out, "--interlace", "sometimes"},
        {in, "-o", out, "--cut", "1,2,3"},
        {in, "-o", out, "--cut", "-1,0,0,0"},         // margins must be 0 or more
        {in, "-o", out, "--cut", "a,0,0,0"},
        {"--cut", "0,0,x,0", Path("missing.gif"), "-o", out},
        {"--batch", pics, "--cut", "-1,0,0,0"},
        {"--batch", pics, "--save", "--cut", "0,0,0,1.5"},
        {in, "-o", out, "--save"},                    // --save only with --batch
        {"--batch", dir_, in},
        {"--batch"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        std::string text;
        EXPECT_EQ(Run(args, &text), 2) << joined;
        // Run is given no string for standard error here, so text holds standard output alone and
        // has to be empty.
        EXPECT_EQ(text, "") << joined;
        EXPECT_FALSE(Exists(out)) << joined;
    }
    // One of the rejected batches carried --save; the picture must still equal its source byte for
    // byte.
    EXPECT_TRUE(ReadAll(pics + "/hat.gif") == ReadAll(in));
    std::string help;
    EXPECT_EQ(Run({"--help"}, &help), 0);
    // PrintHelp itself names just the three batch options of this list; the others have to come
    // from PrintCompressHelp, so the loop also checks that main prints both parts.
    for (const char* option : {"--cut", "--interlace", "--smooth", "--level", "--no-global-palette", "--batch",
                               "--recurse", "--save"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST_F(CliCompress, FailuresExitOneAndLeaveNoOutput)
{
    WriteAll(Path("text.gif"), "this is not a picture at all");
    WriteAll(Path("old.gif"), "the user's old file");
    struct Case { const char* what; std::string in, out; std::string says; };
    // The says field is the text standard error must contain, here a part of the path at fault. It
    // is left empty where no particular wording is expected.
    const Case cases[] = {
        {"missing input", Path("missing.gif"), Path("out1.gif"), "missing.gif"},
        {"not a GIF", Path("text.gif"), Path("out2.gif"), "text.gif"},
        {"no frames", Corpus("real/artificial/no-frames.gif"), Path("out3.gif"), ""},
        {"folder of the output missing", Corpus("real/hat.gif"), Path("nowhere/out4.gif"), "nowhere"},
        {"an existing output stays as it was", Path("text.gif"), Path("old.gif"), ""},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(Run({c.in, "-o", c.out}, &out, false, &err), 1) << c.what;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        // An empty search text would be found at position 0 of any output and fail this check, so
        // a control character that does not belong in a message is searched for in its place.
        EXPECT_EQ(out.find(c.says.empty() ? "\x01" : c.says), std::string::npos) << c.what << ": errors go to standard error";
        // old.gif exists before the run, so its absence cannot be asked for; its content is
        // compared after the loop.
        if (c.out != Path("old.gif")) {
            EXPECT_FALSE(Exists(c.out)) << c.what;
        }
    }
    EXPECT_EQ(ReadAll(Path("old.gif")), "the user's old file");
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, CompressesWithoutChangingTheLook)
{
    struct Case { const char* file; std::vector<std::string> options; };
    const Case cases[] = {
        {"real/animated-red-blue.gif", {}},
        {"real/hat.gif", {"--interlace", "set"}},
        {"real/hippopotamus.interlaced.gif", {"--interlace", "remove", "--no-global-palette"}},
        {"conformance/gifs/animated_transparent_frame_restoreprev_loop.gif", {}},
    };
    for (const Case& c : cases) {
        const std::string in = Corpus(c.file), out = Path("result.gif");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {in, "-o", out});
        std::string text;
        ASSERT_EQ(Run(args, &text), 0) << c.file << "\n" << text;
        EXPECT_TRUE(LooksAlike(in, out)) << c.file;
        // The size summary names both sizes.
        const std::string size = std::to_string(ReadAll(out).size());
        EXPECT_NE(text.find(std::to_string(ReadAll(in).size())), std::string::npos) << text;
        EXPECT_NE(text.find(size), std::string::npos) << text;
        // Removed so that the next case cannot pass on the result of this one.
        std::remove(out.c_str());
    }
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, OutputMayNameTheInputButNeverReplacesItOtherwise)
{
    Copy(Corpus("real/hat.gif"), Path("hat.gif"));
    const std::string original = ReadAll(Path("hat.gif"));
    ASSERT_EQ(Run({Path("hat.gif"), "-o", Path("small.gif")}), 0);
    EXPECT_TRUE(ReadAll(Path("hat.gif")) == original);
    // Writing over the input has to give the same bytes as writing beside it did. That could not
    // hold if the output were emptied before the input had been read, nor if two runs on the same
    // picture differed.
    ASSERT_EQ(Run({Path("hat.gif"), "-o", Path("hat.gif")}), 0);
    EXPECT_TRUE(ReadAll(Path("hat.gif")) == ReadAll(Path("small.gif")));
    EXPECT_TRUE(LooksAlike(Corpus("real/hat.gif"), Path("hat.gif")));
}

TEST_F(CliCompress, CutAndLossyOptionsChangeThePicture)
{
    const std::string in = Corpus("real/hat.gif");
    ASSERT_EQ(Run({"--cut", "10,5,0,20", in, "-o", Path("cut.gif")}), 0);
    GifDocument src, cut;
    ASSERT_TRUE(ReadForCompose(in, src));
    ASSERT_TRUE(ReadForCompose(Path("cut.gif"), cut));
    // The margins are left, top, right, bottom: "10,5,0,20" takes 10 + 0 columns from the width
    // and 5 + 20 = 25 rows from the height.
    EXPECT_EQ(cut.ScreenWidth(), src.ScreenWidth() - 10);
    EXPECT_EQ(cut.ScreenHeight(), src.ScreenHeight() - 25);
    // Each pixel of the cut picture is the source's pixel 10 to the right and 5 down.
    const std::vector<ComposedPicture> a = ComposeAll(src), b = ComposeAll(cut);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    bool same = true;
    // The two pictures have different row lengths, so each index is built with its own width:
    // pixel (0,0) of the cut picture is compared with pixel (10,5) of the source. The last
    // composed picture of each file is used, and the results are gathered in one flag so that a
    // mismatch reports once and not per pixel.
    for (int y = 0; y < cut.ScreenHeight(); ++y)
        for (int x = 0; x < cut.ScreenWidth(); ++x)
            same &= b.back().pixels[size_t(y) * cut.ScreenWidth() + x] == a.back().pixels[size_t(y + 5) * src.ScreenWidth() + x + 10];
    EXPECT_TRUE(same);

    std::string text;
    ASSERT_EQ(Run({"--level", "7", "--smooth", in, "-o", Path("lossy.gif")}, &text), 0);
    // With lossy options the picture has to differ visibly to SameLook, and the loss has to buy a
    // smaller file.
    EXPECT_FALSE(LooksAlike(in, Path("lossy.gif")));
    EXPECT_LT(ReadAll(Path("lossy.gif")).size(), ReadAll(in).size());
}

TEST_F(CliCompress, BatchReportsEachGifAndTheTotalsAndSavesOnlyWhenAsked)
{
    // The folder holds what the walk must tell apart: a GIF with an upper-case extension, a
    // subfolder that counts with --recurse alone, a hidden folder, a link to a folder, a file of
    // another type, and a GIF that cannot be read. Following the link would show up as c-hibiscus
    // listed twice, entering the hidden folder as d-muybridge.
    const std::string folder = Path("pics");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/.hidden").c_str(), 0700), 0);
    Copy(Corpus("real/hat.gif"), folder + "/b-hat.gif");
    Copy(Corpus("real/animated-red-blue.gif"), folder + "/a-anim.GIF");
    Copy(Corpus("real/hibiscus.primitive.gif"), folder + "/sub/c-hibiscus.gif");
    Copy(Corpus("real/muybridge.gif"), folder + "/.hidden/d-muybridge.gif");
    WriteAll(folder + "/picture.bmp", "BM not looked at");
    WriteAll(folder + "/e-broken.gif", "GIF89a");  // a header cut short
    ASSERT_EQ(symlink((folder + "/sub").c_str(), (folder + "/link").c_str()), 0);

    // The last entry of names is the file that fails and so gets no size line. The marker is the
    // separator before the totals, and its text tells a trial run from one that saves.
    struct Case { std::vector<std::string> flags; std::vector<std::string> names; const char* marker; };
    // The names are in the order of the report: the contents of a subfolder come before the files
    // lying beside it, and names within a folder are sorted.
    const Case cases[] = {
        {{}, {"a-anim", "b-hat", "e-broken"}, "======= TEST ======="},
        {{"--recurse"}, {"c-hibiscus", "a-anim", "b-hat", "e-broken"}, "======= TEST ======="},
        {{"--recurse", "--save"}, {"c-hibiscus", "a-anim", "b-hat", "e-broken"}, "===================="},
    };
    for (const Case& c : cases) {
        // The cases share one folder and run in turn, so the state before each run is taken
        // afresh. The saving case has to stay last, because it changes the files.
        const std::string before = ReadAll(folder + "/b-hat.gif");
        std::vector<std::string> args = {"--batch", folder};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        std::string text, err;
        EXPECT_EQ(Run(args, &text, false, &err), 1) << "e-broken.gif fails\n" << text;
        const std::vector<std::string> lines = Lines(text);
        std::vector<std::string> names;
        uint64_t total = 0, result = 0;
        size_t k = 0;
        // k stops at the separator line. Lines that do not have the form of a size report are
        // passed over, and the sizes of the others are added up for the check of the totals.
        for (; k < lines.size() && lines[k] != c.marker; ++k) {
            unsigned a = 0, b = 0;
            int pct = 0;
            char name[256] = {};
            // The name runs up to a tab or the end of the line and comes without its extension;
            // 255 characters and the terminator fill the buffer. A result of 4 means that all four
            // values were found.
            if (std::sscanf(lines[k].c_str(), "%u -> %u; %d%%\t%255[^\t]", &a, &b, &pct, name) == 4) {
                names.push_back(name);
                total += a;
                result += b;
                EXPECT_EQ(pct, 100 - int(Percent(a, b))) << lines[k];
            }
        }
        // The broken file is left off the expected list: it is reported on standard error, checked
        // further down.
        EXPECT_EQ(names, std::vector<std::string>(c.names.begin(), c.names.end() - 1)) << text;
        // The separator and the totals must be the last two lines. If no separator was found, k
        // equals the number of lines and the test stops here, before lines[k + 1] could reach past
        // the end.
        ASSERT_EQ(k + 2, lines.size()) << text;
        char totals[256];
        std::snprintf(totals, sizeof totals, "Source %u bytes, result %u bytes, saved %d bytes (%d%%)", unsigned(total),
                      unsigned(result), int(total - result), 100 - int(Percent(uint32_t(total), uint32_t(result))));
        EXPECT_EQ(lines[k + 1], totals);
        // Relies on --save being the last flag of its case.
        const bool saved = !c.flags.empty() && c.flags.back() == "--save";
        if (saved) {
            EXPECT_TRUE(ReadAll(folder + "/b-hat.gif") != before) << text;
            EXPECT_TRUE(LooksAlike(Corpus("real/hat.gif"), folder + "/b-hat.gif"));
        } else {
            EXPECT_TRUE(ReadAll(folder + "/b-hat.gif") == before) << text;
        }
        EXPECT_EQ(ReadAll(folder + "/e-broken.gif"), "GIF89a");
        EXPECT_NE(err.find("e-broken.gif"), std::string::npos) << "the failing file is named on standard error";
        // The hidden folder stays untouched even by the run that both recurses and saves.
        EXPECT_TRUE(ReadAll(Corpus("real/muybridge.gif")) == ReadAll(folder + "/.hidden/d-muybridge.gif"));
    }
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, BatchTotalsOfAnEmptyFolderAndAMissingOne)
{
    const std::string empty = Path("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    std::string text;
    EXPECT_EQ(Run({"--batch", empty}, &text), 0);
    // A folder without GIFs is no failure: the separator and totals are still printed, and nothing
    // saved out of nothing is reported as 100%.
    EXPECT_EQ(Lines(text), (std::vector<std::string>{"======= TEST =======",
                                                     "Source 0 bytes, result 0 bytes, saved 0 bytes (100%)"}));
    std::string err;
    EXPECT_EQ(Run({"--batch", Path("missing")}, &text, false, &err), 1);
    EXPECT_NE(err.find("missing"), std::string::npos);
}

namespace {

// The batch lines of one file: its name and whatever follows it after a tab.
struct BatchLine { unsigned source = 0, result = 0; std::string name, note; };

// Picks the size reports out of a batch's output. Separators, totals and error lines do not match
// the pattern and are skipped, so the function can be given standard output and standard error
// mixed together.
std::vector<BatchLine> FileLines(const std::vector<std::string>& lines)
{
    std::vector<BatchLine> files;
    for (const std::string& l : lines) {
        BatchLine b;
        int pct = 0, used = 0;
        char name[256] = {};
        // %n stores how many characters were read and does not count in the result, which is why 4
        // is still the full match.
        if (std::sscanf(l.c_str(), "%u -> %u; %d%%\t%255[^\t]%n", &b.source, &b.result, &pct, name, &used) != 4) continue;
        b.name = name;
        // For "9 -> 8; 12%\tb-hat\tnote" the name ends after 17 characters, so used is 17,
        // position 17 is the tab, and the note starts at 18. When the line ends with the name,
        // used equals its length and the note stays empty.
        if (size_t(used) < l.size()) b.note = l.substr(size_t(used) + 1);
        files.push_back(b);
    }
    return files;
}

}  // namespace

TEST_F(CliCompress, PicturesThatAreNotGifsAreNeverSavedOverThemselves)
{
    const std::string pics = Path("pics");
    ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
    const std::string photo = Corpus("raster/hippopotamus.jpeg"), bitmap = Corpus("raster/pjw-thumbnail.bmp");
    // A JPEG and a BMP under .gif names: the batch takes them up by their extension, and their
    // content then decides that they may not be overwritten.
    Copy(photo, pics + "/a-photo.gif");
    Copy(Corpus("real/hat.gif"), pics + "/b-hat.gif");
    Copy(bitmap, pics + "/c-bitmap.gif");

    std::string text;
    EXPECT_EQ(Run({"--batch", pics, "--save"}, &text, false, &text), 1) << text;
    const std::vector<std::string> lines = Lines(text);
    const std::vector<BatchLine> files = FileLines(lines);
    // Checked with ASSERT because the loop below indexes want by the same k.
    ASSERT_EQ(files.size(), 3u) << text;
    const char* refused = "not saved, the source is not a GIF picture";
    // Names and notes are compared; the zero sizes merely fill the fields. The empty note of b-hat
    // means that it was saved.
    const BatchLine want[] = {{0, 0, "a-photo", refused}, {0, 0, "b-hat", ""}, {0, 0, "c-bitmap", refused}};
    unsigned total = 0, result = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(files[k].name, want[k].name);
        EXPECT_EQ(files[k].note, want[k].note) << files[k].name;
        total += files[k].source;
        result += files[k].result;
    }
    // The refused pictures still count in the totals, as their lines report them.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "====================");
    char totals[256];
    std::snprintf(totals, sizeof totals, "Source %u bytes, result %u bytes, saved %d bytes (%d%%)", total, result,
                  int(total - result), 100 - int(Percent(total, result)));
    EXPECT_EQ(lines.back(), totals);
    EXPECT_TRUE(ReadAll(pics + "/a-photo.gif") == ReadAll(photo));
    EXPECT_TRUE(ReadAll(pics + "/c-bitmap.gif") == ReadAll(bitmap));
    EXPECT_TRUE(LooksAlike(Corpus("real/hat.gif"), pics + "/b-hat.gif"));

    // IN -o OUT where OUT is the picture itself, by any name.
    ASSERT_EQ(symlink((pics + "/a-photo.gif").c_str(), Path("photo-link.gif").c_str()), 0);
    struct Case { const char* what; std::string in, out; };
    // Comparing the two names as text would catch the first case alone. The link and the
    // roundabout path make sure that the tool recognises the file behind a name.
    const Case cases[] = {
        {"the same name", pics + "/a-photo.gif", pics + "/a-photo.gif"},
        {"a link to it", pics + "/a-photo.gif", Path("photo-link.gif")},
        {"another spelling of its path", pics + "/c-bitmap.gif", pics + "/../pics/./c-bitmap.gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({c.in, "-o", c.out}, nullptr, false, &text), 1) << c.what;
        EXPECT_NE(text.find("not a GIF"), std::string::npos) << c.what << ": " << text;
    }
    EXPECT_TRUE(ReadAll(pics + "/a-photo.gif") == ReadAll(photo));
    EXPECT_TRUE(ReadAll(pics + "/c-bitmap.gif") == ReadAll(bitmap));
    struct stat st;
    ASSERT_EQ(lstat(Path("photo-link.gif").c_str(), &st), 0);
    // The link itself must survive too: replacing it with a regular file would leave the photo
    // intact and still be wrong.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, FifosAreNeitherOpenedNorWalked)
{
    // Opening a FIFO waits for a writer that never comes: a test that hangs here fails.
    const std::string pics = Path("pics");
    ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((pics + "/a-pipe.gif").c_str(), 0600), 0);
    Copy(Corpus("real/hat.gif"), pics + "/b-hat.gif");

    struct Case { std::vector<std::string> args; int exitCode; const char* says; };
    // A pipe named directly is an error that names it, while a pipe met by the batch is passed
    // over without a line or a failure, hence exit code 0 for the folder.
    const Case cases[] = {
        {{pics + "/a-pipe.gif", "-o", Path("out.gif")}, 1, "a-pipe.gif"},
        {{"--info", pics + "/a-pipe.gif"}, 1, "a-pipe.gif"},
        {{"--batch", pics, "--save"}, 0, "b-hat"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(Run(c.args, &text, false, &text), c.exitCode) << c.args[0] << "\n" << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args[0] << "\n" << text;
        if (c.args[0] == "--batch") {
            const std::vector<BatchLine> files = FileLines(Lines(text));
            ASSERT_EQ(files.size(), 1u) << text;
            EXPECT_EQ(files[0].name, "b-hat");
        }
    }
    EXPECT_FALSE(Exists(Path("out.gif")));
    struct stat st;
    // Saving must not have put a regular file in the pipe's place.
    ASSERT_EQ(lstat((pics + "/a-pipe.gif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, SavingIntoAFolderThatCannotBeWrittenLeavesTheSource)
{
    const std::string locked = Path("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    Copy(Corpus("real/hat.gif"), locked + "/hat.gif");
    const std::string before = ReadAll(locked + "/hat.gif");
    // Write permission is taken from the folder and not from hat.gif, so no new file can be
    // created there and no name replaced. The runs below must then fail without falling back to
    // writing into the existing file.
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

    std::string text;
    const int batch = Run({"--batch", locked, "--save"}, &text, true, &text);
    // Another picture is used as input here, so that any write to hat.gif would change its bytes.
    const int single = Run({Corpus("real/animated-red-blue.gif"), "-o", locked + "/hat.gif"}, nullptr, true);
    const int alone = Run({Corpus("real/animated-red-blue.gif"), "-o", locked + "/new.gif"}, nullptr, true);
    // Restored before the first check, because a failed ASSERT or the skip leaves the function at
    // once and would leave behind a folder that cannot be emptied.
    chmod(locked.c_str(), 0700);
    // One code is enough to look at: the three runs ask for the same restriction in the same way,
    // so they meet the same obstacle.
    if (batch == 126) GTEST_SKIP() << "the tool cannot be run without the right to override permissions";

    EXPECT_EQ(batch, 1) << text;
    const std::vector<BatchLine> files = FileLines(Lines(text));
    ASSERT_EQ(files.size(), 1u) << text;
    // rfind with position 0 can match at the very start alone, so this asks whether the note
    // begins with the text. The reason in the brackets is left open.
    EXPECT_EQ(files[0].note.rfind("not saved, the source is unchanged (", 0), 0u) << text;
    EXPECT_EQ(single, 1);
    EXPECT_EQ(alone, 1);
    EXPECT_TRUE(ReadAll(locked + "/hat.gif") == before);
    EXPECT_EQ(FolderEntries(locked), std::vector<std::string>{"hat.gif"}) << "nothing half-written is left";
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, PipesQuietAndOutputsThatAreNotFiles)
{
    const std::string in = Corpus("real/hat.gif");
    // IN "-" and "-o -": the result on standard output, the report lines on standard error.
    std::string out, err;
    ASSERT_EQ(Run({"-", "-o", "-"}, &out, false, &err, in), 0) << err;
    // LooksAlike reads files by name, so the bytes from the pipe are first put into one.
    WriteAll(Path("piped.gif"), out);
    EXPECT_TRUE(LooksAlike(in, Path("piped.gif")));
    EXPECT_LT(out.size(), ReadAll(in).size());
    EXPECT_NE(err.find(std::to_string(out.size())), std::string::npos) << "the sizes are reported on standard error: " << err;
    // The same from a file into a file gives the same bytes.
    ASSERT_EQ(Run({in, "-o", Path("file.gif")}), 0);
    // Equal bytes show that the way in and out, pipe or file, has no influence on the compression.
    EXPECT_TRUE(ReadAll(Path("file.gif")) == out);
    // Standard input that is not a GIF fails as a file would.
    WriteAll(Path("text.txt"), "no picture");
    EXPECT_EQ(Run({"-", "-o", Path("never.gif")}, &out, false, &err, Path("text.txt")), 1);
    EXPECT_NE(err.find("is not a GIF file"), std::string::npos) << err;
    EXPECT_FALSE(Exists(Path("never.gif")));

    // --quiet: nothing on standard output, errors still on standard error.
    ASSERT_EQ(Run({"--quiet", in, "-o", Path("quiet.gif")}, &out, false, &err), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(Run({"-q", Path("missing.gif"), "-o", Path("quiet2.gif")}, &out, false, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("missing.gif"), std::string::npos);

    // Results go only to a regular file or a new name: a device, a FIFO or a folder is
    // refused with a clear text (without waiting on the FIFO) and stays what it was.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/null", Path("null-link").c_str()), 0);
    struct Case { const char* what; std::string out; const char* says; };
    // The link to /dev/null must be described as a device: what counts is the target and not the
    // link.
    const Case cases[] = {
        {"a device", "/dev/null", "a device"},
        {"a link to a device", Path("null-link"), "a device"},
        {"a FIFO", Path("fifo"), "a FIFO"},
        {"a folder", Path("folder"), "a folder"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({in, "-o", c.out}, &out, false, &err), 1) << c.what;
        EXPECT_NE(err.find("it is not a regular file (" + std::string(c.says) + ")"), std::string::npos) << c.what << ": " << err;
    }
    struct stat st;
    // A tool that renames its result over the target could replace the device node when run by
    // root, so the real /dev/null is checked afterwards.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(FolderEntries(Path("folder")).empty());
    ExpectNoTemporaryFiles();
}

// Trace lines go to standard error only when OMBRELT_TRACE is set, and then the reader's,
// the trial's and the exact version's are all there; without it there are none.
TEST_F(CliCompress, TraceLinesOnlyWhenAskedFor)
{
    const std::string in = Corpus("animations/icon_lol-6ec199f5.gif");
    std::string out, err;
    ASSERT_EQ(Run({in, "-o", Path("plain.gif")}, &out, false, &err), 0) << err;
    EXPECT_EQ(err.find("trace: "), std::string::npos) << err;
    // Set in the test process and inherited by the child that Run forks. It is removed again
    // before the checks, so a failing ASSERT cannot leave tracing on for the tests that follow.
    setenv("OMBRELT_TRACE", "1", 1);
    const int traced = Run({in, "-o", Path("traced.gif")}, &out, false, &err);
    unsetenv("OMBRELT_TRACE");
    ASSERT_EQ(traced, 0) << err;
    for (const char* line : {"trace: #0, (0,0,15,15)", "trace: GLOB_PAL=", "trace: EXACT="})
        EXPECT_NE(err.find(line), std::string::npos) << line << " in:\n" << err;
    // Tracing may add lines but must not alter the result.
    EXPECT_TRUE(ReadAll(Path("traced.gif")) == ReadAll(Path("plain.gif")));
}

namespace {

// One 2 x 2 frame of a 4-colour picture (code size 2), as a complete image block.
std::string SmallFrame()
{
    // open_memstream allocates the buffer and fills in both variables; they are dependable once
    // the stream is closed, and the buffer then belongs to the caller, who frees it.
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    const uint8_t pixels[4] = {1, 2, 3, 1};
    // The length is given because the block is full of NULs: the comma, 4 bytes of position, 4
    // bytes of size (2 and 2, low byte first), a flag byte and the code size make 11.
    std::fwrite(",\0\0\0\0\x02\0\x02\0\0\x02", 1, 11, f);
    EXPECT_TRUE(WriteFrameData(2, f, false, 2, 2, pixels));
    std::fclose(f);
    // Built from pointer and size, since the compressed data may contain NULs as well.
    std::string frame(data, size);
    std::free(data);
    return frame;
}

}  // namespace

TEST_F(CliCompress, FilesNotReadInFullAreNeverLosslessNorSavedOverTheirSource)
{
    // The explicit 13 keeps the NULs of the header. The flag byte 0x81 announces a global table of
    // 2 << 1 = 4 colours, which is 12 bytes, and the second string supplies exactly those. A
    // readable first frame follows in the two hand-built files, so the tool has something to offer
    // although the second frame fails.
    const std::string head = std::string("GIF89a\x02\x00\x02\x00\x81\x00\x00", 13) + std::string(12, '\x7f');
    // Too large: the second frame announces more pixels than the file's budget allows.
    const std::string tooLarge = head + SmallFrame() + std::string(",\0\0\0\0\0\x20\x80\x20\0\x02\x02\x44\x01\0;", 16);
    // Damaged: the second frame's code size (12) no LZW data can have.
    const std::string damaged = head + SmallFrame() + std::string(",\0\0\0\0\x02\0\x02\0\0\x0c\x02\x44\x01\0;", 16);
    const std::string hat = ReadAll(Corpus("real/hat.gif"));
    // Half of a real file keeps the header and the beginning of the data, so the reader still gets
    // a picture out of it.
    const std::string cutShort = hat.substr(0, hat.size() / 2);
    struct Case { const char* what; std::string bytes; const char* why; };
    const Case cases[] = {
        {"too large", tooLarge, "it is too large to load in full"},
        {"cut short", cutShort, "it is cut short"},
        {"damaged", damaged, "it is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string src = Path("src.gif"), out = Path("out.gif");
        WriteAll(src, c.bytes);
        const std::string says = "was not read in full (" + std::string(c.why) + ")";
        // IN -o OUT: the result is offered, the run fails and says why, never "without loss".
        std::string text, err;
        EXPECT_EQ(Run({src, "-o", out}, &text, false, &err), 1);
        EXPECT_NE(err.find(says), std::string::npos) << err;
        // Both streams are joined, so the claim may not appear on either of them.
        EXPECT_EQ((text + err).find("without loss"), std::string::npos) << text;
        EXPECT_TRUE(Exists(out));
        // Removed so that the next case has to produce its own output for the Exists check.
        std::remove(out.c_str());
        // Over itself: refused, the file stays byte for byte.
        EXPECT_EQ(Run({src, "-o", src}, &text, false, &err), 1);
        EXPECT_NE(err.find("holds only what could be read"), std::string::npos) << err;
        EXPECT_TRUE(ReadAll(src) == c.bytes);
        // A batch that saves: this file is not saved, its line says why, the others are.
        const std::string pics = Path("pics");
        // Each case needs a fresh folder: mkdir fails on one that exists, and a b-hat.gif saved in
        // the round before would already differ from the source and prove nothing.
        std::system(("rm -rf '" + pics + "'").c_str());
        ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
        WriteAll(pics + "/a-part.gif", c.bytes);
        Copy(Corpus("real/hat.gif"), pics + "/b-hat.gif");
        EXPECT_EQ(Run({"--batch", pics, "--save"}, &text, false, &text), 1);
        EXPECT_TRUE(ReadAll(pics + "/a-part.gif") == c.bytes);
        EXPECT_TRUE(ReadAll(pics + "/b-hat.gif") != hat) << "the whole file is saved";
        const std::vector<BatchLine> files = FileLines(Lines(text));
        ASSERT_EQ(files.size(), 2u) << text;
        // The size line carries no note in this case. The reason stands on the failure line, which
        // is looked for next in the combined output.
        EXPECT_EQ(files[0].note, "") << text;
        EXPECT_NE(text.find(says + ": the result holds only what could be read, so it is not lossless and never replaces the "
                                   "file.\tnot saved: the source was not read in full"),
                  std::string::npos) << text;
    }
    // A file without its trailer may have been cut at a block boundary: it counts as cut short.
    WriteAll(Path("no-trailer.gif"), hat.substr(0, hat.size() - 1));
    std::string text, err;
    // Just the final byte is gone, yet the run has to end with 1, as for a file cut in the middle.
    EXPECT_EQ(Run({Path("no-trailer.gif"), "-o", Path("whole.gif")}, &text, false, &err), 1);
    EXPECT_NE(err.find("was not read in full (it is cut short)"), std::string::npos) << err;
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, BatchOnManyThreadsGivesTheLinesTotalsAndFilesOfOneThread)
{
    // A tree of copies, a broken file among them, and files of the same name in two folders
    // (whose temporary names must not meet).
    const char* sources[] = {"real/hat.gif", "animations/spinner-ca65bd98.gif", "real/muybridge.gif",
                             "animations/icon_lol-6ec199f5.gif", "real/image-gif/anim-gr.gif"};
    std::string results[2];
    int codes[2];
    for (int run = 0; run < 2; ++run) {
        // Each run gets a tree of its own, because saving rewrites the files and a second run on
        // the same tree would start from compressed ones.
        const std::string tree = Path(run ? "many" : "one");
        ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
        for (const char* sub : {"/a", "/b"}) {
            ASSERT_EQ(mkdir((tree + sub).c_str(), 0700), 0);
            for (size_t k = 0; k < std::size(sources); ++k)
                Copy(Corpus(sources[k]), tree + sub + "/f" + std::to_string(k) + ".gif");
        }
        WriteAll(tree + "/a/broken.gif", "GIF89a");
        std::string text;
        // Standard output and error together: the broken file's line is on standard error.
        codes[run] = Run({"--batch", tree, "--recurse", "--save", "-j", run ? "4" : "1"}, &text, false, &text);
        // The folder's name is part of each failure note; the rest must match exactly.
        for (size_t at; (at = text.find(tree)) != std::string::npos;) text.replace(at, tree.size(), "TREE");
        // Kept whole, so the later comparison covers the order of the lines too: several threads
        // must not let reports change places, nor move the failure line among them.
        results[run] = text;
        for (const char* sub : {"/a", "/b"})
            for (size_t k = 0; k < std::size(sources); ++k)
                EXPECT_TRUE(LooksAlike(Corpus(sources[k]), tree + sub + "/f" + std::to_string(k) + ".gif")) << sub << k;
    }
    EXPECT_EQ(codes[0], 1);  // the broken file
    EXPECT_EQ(codes[1], codes[0]);
    EXPECT_EQ(results[1], results[0]);
    // Five sources in two folders give 10 size lines; the broken file's error line, the separator
    // and the totals make 13.
    EXPECT_EQ(Lines(results[0]).size(), 2 * std::size(sources) + 1 + 2) << results[0];
    for (const char* sub : {"/a/", "/b/"})
        for (size_t k = 0; k < std::size(sources); ++k) {
            const std::string name = std::string(sub) + "f" + std::to_string(k) + ".gif";
            // LooksAlike above would accept two different encodings of a picture; here the files
            // of both runs have to match byte for byte.
            EXPECT_EQ(ReadAll(Path("one") + name), ReadAll(Path("many") + name)) << name;
        }
    ExpectNoTemporaryFiles();
}

TEST_F(CliCompress, JobsCountIsAWholeNumberFromOne)
{
    // "2x" starts with a valid number, so the whole argument has to be checked and not just its
    // leading digits. The empty string arrives as an argument of its own, which is not the same as
    // -j at the end of the line.
    for (const char* bad : {"0", "-3", "x", "", "2x"}) {
        std::string text;
        EXPECT_EQ(Run({"--batch", dir_, "-j", bad}, &text), 2) << bad;
    }
    std::string text;
    // The count may also be attached to the option. This test puts no GIF into dir_, so success
    // here means that the arguments were accepted.
    EXPECT_EQ(Run({"--batch", dir_, "-j3"}, &text), 0) << text;
}

TEST_F(CliCompress, ExactRunAndKeepCommentsFlags)
{
    // muybridge.gif once compressed (its image data recoded shorter): nothing beats its own
    // bytes, except that the run of old writes its larger versions; a comment put in front
    // of its frames goes only with --keep-comments.
    ASSERT_EQ(Run({Corpus("real/muybridge.gif"), "-o", Path("tight.gif")}), 0);
    std::string source = ReadAll(Path("tight.gif"));
    // Two bytes of introducer, the length 5, "hello" and the closing zero make 9. Without the
    // explicit length the string would end before that zero and the block would stay open.
    const std::string comment("\x21\xFE\x05" "hello" "\x00", 9);
    // After the header's 13 bytes and the global table.
    const size_t table = (static_cast<unsigned char>(source[10]) & 0x80) ? size_t(3) << ((source[10] & 7) + 1) : 0;
    // The table's size follows from the low three bits of byte 10: a value of 1 gives 3 << 2 = 12
    // bytes, 7 gives 768, and without the flag bit it is 0. The comment thus lands right behind
    // the table and in front of the frames.
    const std::string commented = source.substr(0, 13 + table) + comment + source.substr(13 + table);
    WriteAll(Path("c.gif"), commented);
    struct Case { std::vector<std::string> flags; bool comment; bool sameAsSource; };
    // The sameAsSource field compares with tight.gif, which lacks the comment, and not with c.gif,
    // the file compressed. Without flags the comment is dropped and the rest is kept as it is,
    // which gives tight.gif again; a kept comment or the larger versions of --exact-run make the
    // bytes differ.
    const Case cases[] = {
        {{}, false, true},
        {{"--keep-comments"}, true, false},
        {{"--exact-run"}, false, false},
        {{"--exact-run", "--keep-comments"}, true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {Path("c.gif"), "-o", Path("out.gif")});
        std::string text;
        ASSERT_EQ(Run(args, &text), 0) << text;
        const std::string out = ReadAll(Path("out.gif"));
        EXPECT_EQ(out.find("hello") != std::string::npos, c.comment) << args[0];
        EXPECT_EQ(out == source, c.sameAsSource) << args[0];
        // Whatever the flags, the picture must still match the original, two compressions earlier.
        EXPECT_TRUE(LooksAlike(Corpus("real/muybridge.gif"), Path("out.gif"))) << args[0];
    }
}

TEST_F(CliCompress, AGifIsCompressedWithoutTemporaryFiles)
{
    // Every version of the result stays in memory; only a picture to convert or standard
    // input needs the temporary folder, and leaves nothing in it.
    const std::string gif = Corpus("real/animated-red-blue.gif"), bmp = Corpus("raster/pjw-thumbnail.bmp");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;   // standard input
        std::string result;  // where the result is
        bool usesTemp;
    };
    // The row for standard output names stdout.txt as its result, because that is where Run
    // captures what the tool writes to "-".
    const Case cases[] = {
        {"to a new file", {gif, "-o", Path("new.gif")}, "/dev/null", Path("new.gif"), false},
        {"over the input itself", {Path("own.gif"), "-o", Path("own.gif")}, "/dev/null", Path("own.gif"), false},
        {"to standard output", {gif, "-o", "-"}, "/dev/null", Path("stdout.txt"), false},
        {"from standard input", {"-", "-o", Path("piped.gif")}, gif, Path("piped.gif"), true},
        {"a BMP picture", {bmp, "-o", Path("converted.gif")}, "/dev/null", Path("converted.gif"), true},
    };
    for (const Case& c : cases) {
        // tmp_ is made anew for each case, since an empty folder left by an earlier run would fail
        // the strict check below.
        std::system(("rm -rf '" + tmp_ + "' && mkdir '" + tmp_ + "'").c_str());
        // Restored each time because the second case compresses this copy over itself.
        Copy(gif, Path("own.gif"));
        std::string out, err;
        ASSERT_EQ(Run(c.args, &out, false, &err, c.input), 0) << c.what << "\n" << err;
        // A run that needs the temporary folder may leave an empty folder of its own there; a run
        // that does not need it must leave tmp_ without a single entry.
        if (c.usesTemp) {
            ExpectNoTemporaryFiles();
        } else {
            // front() is evaluated when the check has failed, so there is at least one entry to
            // name.
            EXPECT_TRUE(FolderEntries(tmp_).empty()) << c.what << ": " << FolderEntries(tmp_).front();
        }
        GifDocument result;
        EXPECT_TRUE(ReadForCompose(c.result, result)) << c.what;
        // LooksAlike needs a GIF on both sides and gif is not the source of the converted bitmap,
        // so for that case being readable is enough.
        if (c.args[0] != bmp) {
            EXPECT_TRUE(LooksAlike(gif, c.result)) << c.what;
        }
    }
}
