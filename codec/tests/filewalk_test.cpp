// The batch walk: which entries of a folder reach the reader, and in which order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "codec/filewalk.h"

namespace {

// Gives each test a fresh folder, which Touch, Folder and Link fill by names relative to it, and
// deletes it with its contents afterwards.
class FileWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombrelt-filewalk-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Makes an empty file, as the walk is expected to go by name and kind, not content. A failed
    // ASSERT leaves only this helper, not the test.
    void Touch(const std::string& rel)
    {
        std::FILE* f = std::fopen((dir_ + "/" + rel).c_str(), "wb");
        ASSERT_NE(f, nullptr) << rel;
        std::fclose(f);
    }
    void Folder(const std::string& rel) { ASSERT_EQ(mkdir((dir_ + "/" + rel).c_str(), 0700), 0) << rel; }
    void Link(const std::string& target, const std::string& rel)
    {
        ASSERT_EQ(symlink(target.c_str(), (dir_ + "/" + rel).c_str()), 0) << rel;
    }

    // Returns the paths in the order the walk reports them, with the test folder cut off: dir_ +
    // "/sub/c.gif" becomes "sub/c.gif".
    std::vector<std::string> Walked(bool recurse)
    {
        std::vector<std::string> seen;
        EXPECT_TRUE(WalkGifFiles(dir_ + "/", recurse, [&](const std::string& p) { seen.push_back(p.substr(dir_.size() + 1)); }));
        return seen;
    }

    std::string dir_;
};

}  // namespace

TEST_F(FileWalk, OnlyPlainFilesAndLinksToThemReachTheReader)
{
    // Opening a FIFO waits for a writer and a device may never end: neither is a picture.
    Touch("a.gif");
    Touch("b.GIF");
    Touch("notes.txt");
    ASSERT_EQ(mkfifo((dir_ + "/fifo.gif").c_str(), 0600), 0);
    Link("a.gif", "link.gif");
    Link("missing.gif", "dangling.gif");
    Link("/dev/null", "null.gif");
    Folder("sub");
    Touch("sub/c.gif");
    ASSERT_EQ(mkfifo((dir_ + "/sub/pipe.gif").c_str(), 0600), 0);
    Folder("sub.gif");  // a folder named like a GIF is handed on while recursing
    Touch("sub.gif/d.gif");
    Folder(".hidden");
    Touch(".hidden/e.gif");
    // If the walk followed links to folders, c.gif would turn up a second time under this name.
    Link("sub", "linked-folder");

    struct Case { bool recurse; std::vector<std::string> walked; };
    // The lists are compared whole, so order counts: when recursing, folders come before the files
    // beside them, and sub.gif before what it holds.
    const Case cases[] = {
        {false, {"a.gif", "b.GIF", "link.gif"}},
        {true, {"sub/c.gif", "sub.gif", "sub.gif/d.gif", "a.gif", "b.GIF", "link.gif"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walked(c.recurse), c.walked) << (c.recurse ? "recursing" : "one folder");
}

TEST_F(FileWalk, AFolderThatCannotBeReadIsRefused)
{
    Touch("plain.gif");
    for (const std::string& start : {dir_ + "/missing", dir_ + "/plain.gif"})
        EXPECT_FALSE(WalkGifFiles(start, true, [](const std::string&) {})) << start;
}
