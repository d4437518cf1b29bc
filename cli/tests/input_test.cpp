// BMP and JPEG inputs of ombrelt-cli: converted first, their failures reported on the
// input's line, and no converted file left behind in the temporary folder.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/codec.h"
#include "raster/readers.h"
#include "codec/tests/corpus_dir.h"

namespace {

// Runs the built command-line tool as a child process on picture files and checks its exit code,
// its printed text and the files it leaves. Tests write their inputs into the fixture's scratch
// folder, pass paths in that folder to Cli, and call TemporaryLeftovers after each run. The second
// test also loads a source BMP and the GIF made from it in this process and compares their
// colours.
std::string Corpus(const std::string& name) { return CorpusFile("raster/" + name); }

// A file that cannot be opened gives an empty vector, just like an empty file, so a missing corpus
// file shows up only in a later check.
std::vector<unsigned char> Slurp(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

bool Spit(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped for it and an empty file
    // counts as written.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; it also reports errors
    // that appear only when buffered bytes are flushed.
    return std::fclose(f) == 0 && ok;
}

// A scratch folder that is also the child's $TMPDIR, so its private temporary folder is
// ours to inspect.
class CliInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X's in place, so
        // the pattern has to be a writable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cli-input-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override
    {
        // dir_ stays empty when SetUp could not make the folder, and then there is nothing to
        // remove.
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    struct Run {
        // Stays -1 when the shell could not be started or did not exit normally, so it cannot
        // match an expected 0 or 1.
        int exitCode = -1;
        std::string output;
    };
    // Runs the tool with these arguments (each quoted for the shell).
    Run Cli(const std::vector<std::string>& args)
    {
        Run r;
        // Paths and arguments are wrapped in single quotes without escaping, so none of them may
        // contain a single quote.
        std::string cmd = "TMPDIR='";
        cmd += dir_;
        cmd += "' '" OMBRELT_CLI "'";
        for (const std::string& a : args) {
            cmd += " '";
            cmd += a;
            cmd += "'";
        }
        // Standard error joins standard output, so a test finds a message in output whichever
        // stream carried it.
        cmd += " 2>&1";
        std::FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // Names inside the child's private temporary folder (whatever its exact name).
    std::vector<std::string> TemporaryLeftovers()
    {
        std::vector<std::string> names;
        DIR* top = opendir(dir_.c_str());
        if (!top) return names;
        while (dirent* e = readdir(top)) {
            const std::string name = e->d_name;
            // Matches the start of the name only; the test's own inputs and results in the same
            // folder are passed over.
            if (name.rfind("ombrelt-", 0) != 0) continue;
            // Only names inside such a folder count: an empty folder left behind adds nothing, and
            // opendir fails on a plain file.
            if (DIR* d = opendir((dir_ + "/" + name).c_str())) {
                while (dirent* f = readdir(d))
                    if (std::string(f->d_name) != "." && std::string(f->d_name) != "..") names.push_back(f->d_name);
                closedir(d);
            }
        }
        closedir(top);
        return names;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// Input no longer than keep comes back whole, so a truncation case needs a corpus file larger than
// its limit.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t keep)
{
    if (bytes.size() > keep) bytes.resize(keep);
    return bytes;
}

std::vector<unsigned char> TooWideBmp()
{
    // 70000 x 2 pixels, 24 bits: the header alone, the size check comes first.
    std::vector<unsigned char> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    // Width and height go in lowest byte first: 70000 is 0x11170, giving the bytes 70 11 01 00 in
    // hex. It is above 65535, the most a GIF's 16-bit width can hold.
    const uint32_t fields[] = {70000, 2};
    for (uint32_t v : fields)
        for (int k = 0; k < 4; ++k) b.push_back((unsigned char)(v >> (8 * k)));
    const unsigned char rest[] = {1, 0, 24, 0};
    b.insert(b.end(), rest, rest + 4);
    // The 18 bytes at the start, 8 of size and 4 of planes and depth make 30; zeros fill the
    // header up to 54, the pixel offset stored at byte 10.
    b.resize(54, 0);
    return b;
}

TEST_F(CliInput, PicturesThatCannotBeConvertedFailOnTheirOwnLine)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<unsigned char> bytes;
        std::string message;
    };
    // Each message is searched for as a piece of the output, so the last one needs only the start
    // of its line.
    const Case cases[] = {
        {"truncated BMP", "bricks.bmp", Cut(Slurp(Corpus("bricks-color.bmp")), 4000),
         "bricks.bmp: The BMP picture cannot be read: the pixels are cut off."},
        {"truncated JPEG", "photo.jpg", Cut(Slurp(Corpus("hibiscus.regular.jpeg")), 5000),
         "photo.jpg: Premature end of JPEG file."},
        {"wider than a GIF", "wide.bmp", TooWideBmp(), "wide.bmp: The picture is 70000 x 2 pixels"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Spit(Path(c.file), c.bytes));
        // All cases name the same out.gif. Since no run may create it, each case starts without
        // one, and a file left by one case would fail the later ones too.
        Run r = Cli({Path(c.file), "-o", Path("out.gif")});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        struct stat st;
        EXPECT_NE(stat(Path("out.gif").c_str(), &st), 0) << c.what << ": no OUT";
        EXPECT_TRUE(TemporaryLeftovers().empty()) << c.what;
    }
}

TEST_F(CliInput, PicturesAreReadAsTheGifTheyConvertTo)
{
    ASSERT_TRUE(Spit(Path("pjw.bmp"), Slurp(Corpus("pjw-thumbnail.bmp"))));
    ASSERT_TRUE(Spit(Path("hippo.jpeg"), Slurp(Corpus("hippopotamus.jpeg"))));
    // GIF bytes under a .jpg name show that the content, not the extension, decides how the file
    // is read.
    ASSERT_TRUE(Spit(Path("really-a-gif.jpg"),
                     Slurp(CorpusFile("real/artificial/frame-out-of-bounds.gif"))));
    ASSERT_TRUE(Spit(Path("notes.bmp"), {'n', 'o', 't', 'e', 's', '\n'}));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string output;   // a piece of what is printed
    };
    // The last case writes pjw.gif, which the pixel comparison after the loop reads back, so it
    // has to stay in the list.
    const Case cases[] = {
        {"--info on a BMP", {"--info", Path("pjw.bmp")}, 0, "1 frame(s), 32x32"},
        {"--info on a JPEG", {"--info", Path("hippo.jpeg")}, 0, "1 frame(s), 36x28"},
        {"a GIF named .jpg is read as it is", {"--info", Path("really-a-gif.jpg")}, 0, "frame(s)"},
        {"no picture at all goes to the GIF reader", {"--info", Path("notes.bmp")}, 1, "not a GIF"},
        {"compressing a JPEG", {Path("hippo.jpeg"), "-o", Path("hippo.gif")}, 0, "Source "},
        {"compressing a BMP", {Path("pjw.bmp"), "-o", Path("pjw.gif")}, 0, "Source "},
    };
    for (const auto& c : cases) {
        Run r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_TRUE(TemporaryLeftovers().empty()) << c.what << ": converted files are removed";
    }

    // The lossless run keeps what the 1-bit BMP shows, pixel for pixel.
    RasterPicture bmp;
    ReadError error;
    std::FILE* f = std::fopen(Path("pjw.bmp").c_str(), "rb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(ReadBmp(f, bmp, error));
    std::fclose(f);
    // ReadGif needs a host to report to; this one drops the messages, as the assertions judge the
    // result.
    struct Quiet : CodecHost {
        void Report(const char*) override {}
    } host;
    GifDocument doc;
    doc.FSourceName = Path("pjw.gif");
    ASSERT_TRUE(ReadGif(doc, host));
    ASSERT_EQ(doc.FFrames.size(), 1u);
    const BMPItem& frame = *doc.FFrames[0];
    // The size is checked before the loop, which reads 32 * 32 = 1024 indexes from the frame.
    ASSERT_EQ(frame.SrcWidth(), 32);
    ASSERT_EQ(frame.SrcHeight(), 32);
    // The top bit of the packed byte says that the frame has its own colour table; otherwise the
    // global one applies.
    const bool local = frame.SrcDescriptor[DescPacked] & 0x80;
    const uint8_t* palette = local ? frame.SrcPalette : doc.FSrcGlobalPalette;
    for (size_t i = 0; i < 32 * 32; ++i) {
        // The two palettes may order their colours differently, so colours are compared, not
        // indexes. Index 5, for example, selects bytes 15 to 17.
        const uint8_t* want = &bmp.Palette[3 * bmp.Pixels[i]];
        const uint8_t* got = &palette[3 * frame.SrcPixels[i]];
        ASSERT_TRUE(want[0] == got[0] && want[1] == got[1] && want[2] == got[2]) << "pixel " << i;
    }
}

}  // namespace
