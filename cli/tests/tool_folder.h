#pragma once
// What the tests that run the tools share: a folder of the test's own, with a "tmp" folder
// in it that the tool gets as its TMPDIR, so that what the tool leaves behind in its
// temporary folder can be seen. The folder goes when the test ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToolFolderTest : public ::testing::Test {
protected:
    // `stem` names the folder under /tmp, so a folder left by a crashed run shows whose it is.
    explicit ToolFolderTest(std::string stem) : stem_(std::move(stem)) {}

    void SetUp() override
    {
        std::string pattern = "/tmp/" + stem_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        tmp_ = dir_ + "/tmp";
        ASSERT_EQ(mkdir(tmp_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_, tmp_;

private:
    std::string stem_;
};
