// ombrelt-cli --frames end to end: the files it writes, its lines and its exit codes.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "codec/tests/corpus_dir.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class FramesCli : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/frames-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
    }
    void TearDown() override { fs::remove_all(tmp); }

    CliRun Cli(const std::vector<std::string>& args)
    {
        std::string cmd = Quote(OMBRELT_CLI) + " --frames";
        for (const std::string& a : args) {
            cmd += ' ';
            cmd += Quote(a);
        }
        cmd += " >" + Quote((tmp / "stdout").string()) + " 2>" + Quote((tmp / "stderr").string());
        const int status = std::system(cmd.c_str());
        CliRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(tmp / "stdout");
        r.err = Slurp(tmp / "stderr");
        return r;
    }

    std::vector<std::string> FrameFiles(const fs::path& dir)
    {
        std::vector<std::string> names;
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path tmp;
};

std::string Corpus(const std::string& relative) { return CorpusFile(relative); }

// Width, height, bit depth and colour type from a PNG's header chunk.
struct PngHeader {
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1;
};
PngHeader ReadPngHeader(const fs::path& p)
{
    const std::string b = Slurp(p);
    PngHeader h;
    if (b.size() < 33 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return h;
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
               (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
    };
    h.width = be32(16);
    h.height = be32(20);
    h.depth = uint8_t(b[24]);
    h.colourType = uint8_t(b[25]);
    return h;
}

TEST_F(FramesCli, WritesEveryFrameAsRgbaWithItsDelay)
{
    struct Case {
        const char* file;
        std::string lines;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"conformance/gifs/animated_loop_variable_delay.gif",
         "frame-0000.png 1000 ms\nframe-0001.png 1000 ms\nframe-0002.png 100 ms\nframe-0003.png 1000 ms\n", 100, 100},
        {"conformance/gifs/static_transparent.gif", "frame-0000.png 0 ms\n", 100, 100},
        {"real/hippopotamus.interlaced.truncated.gif", "frame-0000.png 0 ms\n", 36, 28},
        {"raster/hippopotamus.bmp", "frame-0000.png 0 ms\n", 36, 28},
        {"raster/pjw-thumbnail.jpeg", "frame-0000.png 0 ms\n", 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = tmp / "out" / fs::path(c.file).stem();
        const CliRun r = Cli({Corpus(c.file), dir.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.lines);
        const std::vector<std::string> files = FrameFiles(dir);
        EXPECT_EQ(files.size(), size_t(std::count(c.lines.begin(), c.lines.end(), '\n')));
        for (const std::string& name : files) {
            const PngHeader h = ReadPngHeader(dir / name);
            EXPECT_EQ(h.width, c.width) << name;
            EXPECT_EQ(h.height, c.height) << name;
            EXPECT_EQ(h.depth, 8) << name;
            EXPECT_EQ(h.colourType, 6) << name << ": RGBA";
        }
    }
}

TEST_F(FramesCli, WrittenPixelsAreTheReferenceFrames)
{
    // Transparency, a disposal to the previous picture and frames partly off the screen:
    // each written frame must be the reference picture, pixel for pixel (fully
    // transparent pixels match whatever their colour).
    for (const char* name : {"animated_transparent_frame_restoreprev_loop", "animated_transparent_loop_frames_out_of_bounds"}) {
        SCOPED_TRACE(name);
        const fs::path dir = tmp / name;
        const CliRun r = Cli({Corpus(std::string("conformance/gifs/") + name + ".gif"), dir.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> files = FrameFiles(dir);
        ASSERT_FALSE(files.empty());
        for (size_t k = 0; k < files.size(); ++k) {
            char file[32];
            std::snprintf(file, sizeof file, "frame-%04zu.png", k);
            ASSERT_EQ(files[k], file);
            const QImage got = QImage(QString::fromStdString((dir / file).string())).convertToFormat(QImage::Format_ARGB32);
            const QImage want =
                QImage(QString::fromStdString(Corpus(std::string("conformance/gifs/frames/") + name + "-" + std::to_string(k) + ".png")))
                    .convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(want.isNull()) << "no reference for " << file;
            ASSERT_EQ(got.size(), want.size()) << file;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                    if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
                    ASSERT_EQ(a, b) << file << " at " << x << "," << y;
                }
        }
        EXPECT_FALSE(fs::exists(Corpus(std::string("conformance/gifs/frames/") + name + "-" + std::to_string(files.size()) + ".png")))
            << "fewer frames than the reference";
    }
}

TEST_F(FramesCli, ARunRemovesOnlyTheFrameFilesOfEarlierRuns)
{
    const fs::path dir = tmp / "out";
    fs::create_directories(dir);
    // An earlier run of a longer animation, and files that are not frames of this program.
    const std::vector<std::string> stale = {"frame-0004.png", "frame-0009.png", "frame-12345.png"};
    const std::vector<std::string> kept = {"frame-notes.png", "frame-012.png", "frame-0001.png.bak", "Frame-0005.png",
                                           "notes.txt", "frame-00a1.png"};
    for (const std::string& name : stale) std::ofstream(dir / name) << "old";
    for (const std::string& name : kept) std::ofstream(dir / name) << "mine";
    fs::create_directory(dir / "frame-0007.png");   // a folder of that name is no frame file
    std::ofstream(dir / "frame-0002.png") << "old";  // overwritten by this run

    const CliRun r = Cli({Corpus("conformance/gifs/animated_loop_variable_delay.gif"), dir.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> want = {"frame-0000.png", "frame-0001.png", "frame-0002.png", "frame-0003.png", "frame-0007.png"};
    want.insert(want.end(), kept.begin(), kept.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FrameFiles(dir), want);
    EXPECT_EQ(ReadPngHeader(dir / "frame-0002.png").width, 100u);
    for (const std::string& name : kept) EXPECT_EQ(Slurp(dir / name), "mine") << name;
}

TEST_F(FramesCli, FailuresLeaveNoFrames)
{
    // Two good frames, then one whose code size byte (12) no LZW data can have.
    const std::string damaged = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19) +
                                std::string(",\0\0\0\0\x01\0\x01\0\0\x02\x02\x4c\x01\0", 15) +
                                std::string(",\0\0\0\0\x01\0\x01\0\0\x02\x02\x4c\x01\0", 15) +
                                std::string(",\0\0\0\0\x01\0\x01\0\0\x0c\x02\x4c\x01\0;", 16);
    std::ofstream(tmp / "damaged.gif", std::ios::binary) << damaged;
    std::ofstream(tmp / "text.gif") << "not a picture at all\n";
    struct Case {
        const char* name;
        std::string in;
        const char* message;
    };
    const Case cases[] = {
        {"missing", (tmp / "missing.gif").string(), "Bad open for"},
        {"not a GIF", (tmp / "text.gif").string(), "Bad format"},
        {"no frames", Corpus("real/artificial/no-frames.gif"), "no frame could be read"},
        {"a FIFO, refused without waiting for a writer", (tmp / "pipe.gif").string(), "not a regular file"},
    };
    ASSERT_EQ(mkfifo((tmp / "pipe.gif").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tmp / (std::string("out-") + c.name);
        const CliRun r = Cli({c.in, dir.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(FrameFiles(dir).empty());
    }
    // A damaged frame is written with what could be decoded, as --info and the run read it.
    const fs::path dir = tmp / "out-damaged";
    const CliRun r = Cli({(tmp / "damaged.gif").string(), dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FrameFiles(dir).size(), 3u);
}

// Two frames of 2 x 1 on a table of red and green; the only control extension (index 1
// transparent, 1/10 s) precedes frame 0, which is red; frame 1 is all index 1, green.
const std::string kOneControlForTwoFrames = std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00", 13) +
                                            std::string("\xff\x00\x00\x00\xff\x00", 6) +
                                            std::string("\x21\xf9\x04\x01\x0a\x00\x01\x00", 8) +
                                            std::string(",\0\0\0\0\x02\0\x01\0\0\x02\x02\x04\x0a\0", 15) +
                                            std::string(",\0\0\0\0\x02\0\x01\0\0\x02\x02\x4c\x0a\0;", 16);

// A control extension governs the next image only: frame 1 has none, so it shows opaque.
TEST_F(FramesCli, ControlExtensionGovernsTheNextFrameOnly)
{
    std::ofstream(tmp / "once.gif", std::ios::binary) << kOneControlForTwoFrames;
    const fs::path dir = tmp / "out-once";
    const CliRun r = Cli({(tmp / "once.gif").string(), dir.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(FrameFiles(dir).size(), 2u);
    EXPECT_NE(r.out.find("frame-0001.png 0 ms"), std::string::npos) << r.out;
    const QImage first = QImage(QString::fromStdString((dir / "frame-0000.png").string())).convertToFormat(QImage::Format_ARGB32);
    const QImage second = QImage(QString::fromStdString((dir / "frame-0001.png").string())).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(first.pixel(x, 0), qRgb(255, 0, 0)) << x;
        EXPECT_EQ(second.pixel(x, 0), qRgb(0, 255, 0)) << x;
    }
}

namespace {

// A GIF89a of `frames` frames, each a w x h block of one colour on a screen of sw x sh.
std::string Animation(int sw, int sh, int frames, int w, int h)
{
    std::string g = "GIF89a";
    auto le16 = [&](int v) { g += char(v & 255); g += char(v >> 8); };
    le16(sw);
    le16(sh);
    g += std::string("\x81\0\0", 3);   // global table of 4 colours
    g += std::string("\0\0\0\xff\0\0\0\xff\0\0\0\xff", 12);
    for (int k = 0; k < frames; ++k) {
        g += std::string("\x21\xf9\x04\x04\x01\0\0\0", 8);  // 10 ms, keep
        g += ',';
        le16(0);
        le16(0);
        le16(w);
        le16(h);
        g += '\0';
        // Code size 2: clear, then the index (k % 3 + 1) for every pixel, written as
        // literal codes with a clear before the table grows past 3 bits.
        g += '\x02';
        std::string data;
        uint32_t acc = 0;
        int bits = 0;
        auto put = [&](int code) {
            acc |= uint32_t(code) << bits;
            bits += 3;
            while (bits >= 8) { data += char(acc & 255); acc >>= 8; bits -= 8; }
        };
        for (int p = 0; p < w * h; ++p) {
            if (p % 2 == 0) put(4);
            put(k % 3 + 1);
        }
        put(5);
        if (bits) data += char(acc & 255);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            g += char(n);
            g += data.substr(at, n);
        }
        g += '\0';
    }
    return g + ";";
}

}  // namespace

TEST_F(FramesCli, NamesAreKeptByteForByteAndStandardInputIsRead)
{
    // A folder name that is not UTF-8 (Latin-1 "é") is made and filled as given.
    const std::string dir = (tmp / "caf\xe9").string();
    const CliRun r = Cli({Corpus("conformance/gifs/animated_loop_variable_delay.gif"), dir});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FrameFiles(dir).size(), 4u);
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(tmp)) top.push_back(e.path().filename().string());
    EXPECT_NE(std::find(top.begin(), top.end(), "caf\xe9"), top.end());

    // "-" reads the GIF from standard input.
    const std::string cmd = Quote(OMBRELT_CLI) + " --frames - " + Quote((tmp / "piped").string()) + " < " +
                            Quote(Corpus("conformance/gifs/animated_loop_variable_delay.gif")) + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(FrameFiles(tmp / "piped"), FrameFiles(dir));
    // --quiet: the frames, no lines.
    const CliRun quiet = Cli({"--quiet", Corpus("conformance/gifs/animated_loop_variable_delay.gif"), (tmp / "q").string()});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(FrameFiles(tmp / "q").size(), 4u);
}

TEST_F(FramesCli, TheViewsBudgetBoundsTheWholeExport)
{
    // Every frame on an 8192 x 8192 screen costs a view 256 MiB and its record: the fourth
    // would pass its limit of 1 GiB, so three are written and the run says why it stopped.
    std::ofstream(tmp / "big.gif", std::ios::binary) << Animation(8192, 8192, 4, 2, 2);
    const CliRun r = Cli({(tmp / "big.gif").string(), (tmp / "out").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stopped after 3 frame(s)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1024 MiB"), std::string::npos) << r.err;
    EXPECT_EQ(FrameFiles(tmp / "out").size(), 3u);
}

TEST_F(FramesCli, AKilledRunLeavesNoFramesAndTheNextRunClearsUp)
{
    std::ofstream(tmp / "long.gif", std::ios::binary) << Animation(200, 200, 3000, 200, 200);
    const fs::path dir = tmp / "out";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(OMBRELT_CLI, OMBRELT_CLI, "--frames", (tmp / "long.gif").c_str(), dir.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Wait until frames are being written, then kill the run in the middle of its work.
    bool writing = false;
    for (int k = 0; k < 20000 && !writing; ++k) {
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_directory() && !fs::is_empty(e.path())) writing = true;
        if (!writing) usleep(500);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << "the run never started writing";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before it could be killed";
    for (const std::string& name : FrameFiles(dir)) EXPECT_EQ(name.rfind("frame-", 0), std::string::npos) << name;

    // The next run into the folder removes what the killed one left.
    const CliRun r = Cli({Corpus("conformance/gifs/animated_loop_variable_delay.gif"), dir.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FrameFiles(dir), (std::vector<std::string>{"frame-0000.png", "frame-0001.png", "frame-0002.png", "frame-0003.png"}));
}

TEST_F(FramesCli, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {{}, {"in.gif"}, {"in.gif", "dir", "extra"}};
    for (const auto& args : cases) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

}  // namespace
