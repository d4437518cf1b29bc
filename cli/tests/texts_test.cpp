// ombrelt-cli's message texts come from the English language file beside the executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "kelvo/support/langfile.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Quote(const fs::path& p)
{
    std::string q = "'";
    q += p.string();
    q += '\'';
    return q;
}

class CliTexts : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cli-texts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
        // A copy of the tool in a folder of its own, so the language file beside it is ours.
        cli = tmp / "ombrelt-cli";
        fs::copy_file(OMBRELT_CLI, cli);
    }
    void TearDown() override { fs::remove_all(tmp); }

    // --info on a missing file and on a text file: the two message lines, and stderr.
    void Run(const fs::path& tool, std::string& out, std::string& err)
    {
        fs::path text = tmp / "plain.txt";
        std::ofstream(text) << "hello";
        std::string cmd = Quote(tool);
        cmd += " --info ";
        cmd += Quote(tmp / "missing.gif");
        cmd += ' ';
        cmd += Quote(text);
        cmd += " >";
        cmd += Quote(tmp / "out");
        cmd += " 2>";
        cmd += Quote(tmp / "err");
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        out = Slurp(tmp / "out");
        err = Slurp(tmp / "err");
    }

    fs::path tmp, cli;
};

}  // namespace

TEST_F(CliTexts, MessagesAreTheLanguageFilesTexts)
{
    Write(tmp / "Res0009.dll", BuildLangContainer({{5030, "NO FILE <%s>"}, {5049, "NO GIF <%s>"}}, {}));
    std::string out, err;
    Run(cli, out, err);
    // Both are failures: on standard error.
    std::string want = "NO FILE <" + (tmp / "missing.gif").string() + ">\nNO GIF <" + (tmp / "plain.txt").string() + ">\n";
    EXPECT_EQ(err, want);
    EXPECT_EQ(out, "");

    // The real English file beside the built tool.
    Run(OMBRELT_CLI, out, err);
    EXPECT_EQ(err.rfind("Cannot open file " + (tmp / "missing.gif").string() + "\n", 0), 0u) << err;
    EXPECT_NE(err.find((tmp / "plain.txt").string() + " is not a GIF file\n"), std::string::npos) << err;
}

TEST_F(CliTexts, AMissingDamagedOrMismatchedFileIsNamedAndNotUsed)
{
    auto good = BuildLangContainer({{5030, "NO FILE <%s>"}}, {});
    auto cut = good;
    cut.resize(good.size() / 2);
    const std::vector<uint8_t> mismatched = BuildLangContainer({{5030, "NO FILE <%d>"}}, {});
    struct Case { const char* what; const std::vector<uint8_t>* bytes; } cases[] = {
        {"missing", nullptr}, {"cut short", &cut}, {"wrong arguments", &mismatched}};
    for (const auto& c : cases) {
        fs::remove(tmp / "Res0009.dll");
        if (c.bytes) Write(tmp / "Res0009.dll", *c.bytes);
        std::string out, err;
        Run(cli, out, err);
        EXPECT_EQ(out.find("NO FILE"), std::string::npos) << c.what;
        EXPECT_NE(err.find("cannot use " + (tmp / "Res0009.dll").string()), std::string::npos) << c.what << ": " << err;
    }
}
