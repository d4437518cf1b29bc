// ombrelt-cli --frames end to end: the files it writes, its lines and its exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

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

std::string Corpus(const std::string& relative) { return std::string(OMBRELT_CORPUS_DIR) + "/" + relative; }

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
        {"damaged", (tmp / "damaged.gif").string(), "Decode error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tmp / (std::string("out-") + c.name);
        const CliRun r = Cli({c.in, dir.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(FrameFiles(dir).empty());
    }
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
