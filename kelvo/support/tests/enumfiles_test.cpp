/*
 * Walks a small temporary directory tree and compares what the enumerator reports with exact
 * expected lists. The fixture builds the tree anew for each test, and Recorder turns each visited
 * entry into a string and may ask to stop. The lists are compared as sequences, so a change of
 * order fails as a missing entry does. The last test puts the callback walk RecurseSubDir on the
 * same tree, with its own rules for dots and counting.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "kelvo/support/enumfiles.h"

namespace {

void Touch(const std::string& path, size_t size = 0)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// root/
//   top.gif  .hidden.gif
//   a/  a1.gif  a2.txt  loop -> root (a link to a directory)
//     b/  b1.gif
//       c/  c1.gif
class Tree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The closing slash lets names be appended directly, and its length is what the tests cut
        // off reported folders.
        root = dir_.path().toStdString() + "/";
        // Parents stand before their children, since mkdir makes one level only.
        for (const char* d : {"a", "a/b", "a/b/c"}) ASSERT_EQ(::mkdir((root + d).c_str(), 0700), 0);
        for (const char* f : {"top.gif", ".hidden.gif", "a/a1.gif", "a/a2.txt", "a/b/b1.gif", "a/b/c/c1.gif"})
            Touch(root + f, 3);
        // The link leads back to an ancestor. A walk that followed it would go round from a to
        // loop to the root and to a again, so the expected lists never show anything below loop.
        ASSERT_EQ(::symlink(root.c_str(), (root + "a/loop").c_str()), 0);
    }

    QTemporaryDir dir_;
    std::string root;
};

// Records "folder:name" of every entry, with strip taken off the folder's front; says
// "stop" at the entry named stopAt.
class Recorder : public TEnumFiles {
public:
    Recorder(const std::string& spec, bool recurse, std::string strip, std::string stopAt = {})
        : TEnumFiles(spec, recurse), strip_(std::move(strip)), stopAt_(std::move(stopAt)) {}
    std::vector<std::string> seen;
    std::vector<TSearchRec> recs;

protected:
    bool Visit(const std::string& dir, const TSearchRec& entry) override
    {
        EXPECT_TRUE(dir.empty() || dir.back() == '/') << dir;
        // rfind with start 0 finds strip_ only at the very front, so this is a "starts with" test.
        EXPECT_EQ(dir.rfind(strip_, 0), 0u) << dir;
        // The entry is recorded before the answer is given, so the one named stopAt is still in
        // seen. The min keeps substr from throwing when dir is shorter than strip_.
        seen.push_back(dir.substr(std::min(dir.size(), strip_.size())) + ":" + entry.Name);
        recs.push_back(entry);
        return entry.Name != stopAt_;
    }

private:
    std::string strip_;
    std::string stopAt_;
};

}  // namespace

TEST(RecMatch, NamesAndPatternsMatchLikeTheFileSystemUsedTo)
{
    // The cases compare the name and the extension separately and without regard to case, and use
    // only the part behind the last slash. "x.tar.gz" against "*.gz" passes as "x.tar" with "*"
    // and "gz" with "gz", while "*.tar" fails on the extension.
    struct Case { const char* name; const char* pattern; bool match; } cases[] = {
        {"PICTURE.GIF", "*.gif", true},
        {"picture.gifx", "*.gif", false},
        {"a.gif", "?.GIF", true},
        {"ab.gif", "a?x.gif", false},
        {"README", "*.*", true},
        {"abc", "a*z", true},            // nothing after "*" counts
        {"*.gif", "x.GIF", true},        // the pattern may stand on either side
        {"x.tar.gz", "*.gz", true},      // the extension starts at the last dot
        {"x.tar.gz", "*.tar", false},
        {"pic", "pic.", true},           // no extension is a lone dot
        {"pic.gif", "pic.", false},
        {"ab", "a?", true},
        {"a", "a?", true},               // "?" also matches the end
        {"abc", "a?", false},
        {"dir/sub/Photo.Gif", "photo.gif", true},
        {"Жук.gif", "жук.GIF", true},
        {"Жук.gif", "Жак.gif", false},
        {"", "*", true},
        {"", "a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RecMatch(c.name, c.pattern), c.match) << c.name << " vs " << c.pattern;
}

TEST_F(Tree, WalksSubdirectoriesDepthFirstBeforeTheirParentsFiles)
{
    struct Case {
        const char* spec;  // relative to root
        bool recurse;
        uint32_t exclude;
        std::vector<std::string> seen;
        int count;
    } cases[] = {
        {"a/", true, 0x18,
         {"a/:b", "a/b/:c", "a/b/c/:c1.gif", "a/b/:b1.gif", "a/:a1.gif", "a/:a2.txt"}, 2},
        // Without exclusions: ".." and the subdirectories too, never ".".
        {"a/", false, 0, {"a/:..", "a/:a1.gif", "a/:a2.txt", "a/:b", "a/:loop"}, 5},
        {"a/*.GIF", true, 0x18, {"a/:b", "a/b/:c", "a/b/c/:c1.gif", "a/b/:b1.gif", "a/:a1.gif"}, 1},
        {"*.gif", false, 0x18, {":.hidden.gif", ":top.gif"}, 2},
        {"*.gif", false, 0x1A, {":top.gif"}, 1},  // hidden left out
        {"", false, 0x18, {":.hidden.gif", ":top.gif"}, 2},
        {"missing/", true, 0, {}, 0},
    };
    for (const auto& c : cases) {
        Recorder walk(root + c.spec, c.recurse, root);
        EXPECT_EQ(walk.Execute(c.exclude), c.count) << c.spec;
        EXPECT_EQ(walk.seen, c.seen) << c.spec;
    }
}

TEST_F(Tree, AVisitorSayingStopEndsThatDirectory)
{
    // Stopping at subdirectory b of the start directory: a's files are not reported.
    Recorder atB(root + "a/", true, root, "b");
    atB.Execute(0x18);
    EXPECT_EQ(atB.seen, (std::vector<std::string>{"a/:b"}));
    // Stopping inside b ends b only; a goes on with its files.
    Recorder atC(root + "a/", true, root, "c");
    atC.Execute(0x18);
    // c was recorded before the stop; c1.gif and b1.gif are missing because the stop comes before
    // c is entered and before b's own files.
    EXPECT_EQ(atC.seen, (std::vector<std::string>{"a/:b", "a/b/:c", "a/:a1.gif", "a/:a2.txt"}));
}

TEST_F(Tree, EntriesCarryTheirAttributes)
{
    ASSERT_EQ(::chmod((root + "a/a2.txt").c_str(), 0444), 0);
    Touch(root + "a/big.gif", 1234);
    ::mkfifo((root + "a/pipe").c_str(), 0600);
    Recorder walk(root + "a/", false, root);
    walk.Execute(0);
    std::map<std::string, TSearchRec> by;
    for (const auto& r : walk.recs) by[r.Name] = r;
    struct Case { const char* name; uint32_t attr; int64_t size; } cases[] = {
        {"..", faDirectory, 0},
        {"a1.gif", faArchive, 3},
        {"a2.txt", faArchive | faReadOnly, 3},
        {"big.gif", faArchive, 1234},
        {"b", faDirectory, 0},
        {"loop", faDirectory, 0},
        {"pipe", faSysFile, 0},
    };
    for (const auto& c : cases) {
        // Asserted first because by[...] would insert an empty record for a missing name and hide
        // the real failure.
        ASSERT_TRUE(by.count(c.name)) << c.name;
        EXPECT_EQ(by[c.name].Attr, c.attr) << c.name;
        EXPECT_EQ(by[c.name].Size, c.size) << c.name;
        EXPECT_GT(by[c.name].Time, 0) << c.name;
    }
    Recorder top(root, false, root);
    top.Execute(0);
    // Checked in both directions: ".." begins with a dot as well but must not count as hidden.
    for (const auto& r : top.recs)
        EXPECT_EQ((r.Attr & faHidden) != 0, r.Name == ".hidden.gif") << r.Name;
    // Leaving out system entries drops the pipe only.
    Recorder noSys(root + "a/", false, root);
    noSys.Execute(faSysFile);
    EXPECT_EQ(std::count(noSys.seen.begin(), noSys.seen.end(), "a/:pipe"), 0);
    // One entry fewer than the full walk, so nothing but the pipe was dropped.
    EXPECT_EQ(noSys.seen.size(), walk.seen.size() - 1);
}

TEST_F(Tree, PathsLongerThanTheOldBuffersWork)
{
    std::string deep = root + "a/";
    // Each name has 201 or 202 characters, below the usual limit of 255 for one name, while twelve
    // of them with their slashes add 10 * 202 + 2 * 203 = 2426 to the path.
    std::string name(200, 'n');
    for (int i = 0; i < 12; ++i) {
        deep += name + std::to_string(i) + "/";
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0) << deep.size();
    }
    Touch(deep + "deep.gif");
    ASSERT_GT(deep.size(), 2400u);
    Recorder walk(root + "a/*.gif", true, "");
    walk.Execute(0x18);
    std::string want = deep + ":deep.gif";
    EXPECT_NE(std::find(walk.seen.begin(), walk.seen.end(), want), walk.seen.end());
}

namespace {

void Collect(const std::string& dir, const TSearchRec& entry, void* data)
{
    // data must point to the very vector type the caller passed as its address; the cast checks
    // nothing.
    static_cast<std::vector<std::string>*>(data)->push_back(dir + ":" + entry.Name);
}

}  // namespace

TEST_F(Tree, RecurseSubDirReportsAndCountsEveryEntryOnce)
{
    std::vector<std::string> seen;
    int n = RecurseSubDir(root + "a/", Collect, true, &seen);
    for (auto& s : seen) s = s.substr(root.size());
    std::vector<std::string> want = {
        "a/:b", "a/b/:c",
        "a/b/c/:.", "a/b/c/:..", "a/b/c/:c1.gif",
        "a/b/:.", "a/b/:..", "a/b/:b1.gif", "a/b/:c",
        "a/:.", "a/:..", "a/:a1.gif", "a/:a2.txt", "a/:b", "a/:loop",
    };
    EXPECT_EQ(seen, want);
    // The list has 15 entries. The first two, b and c met while descending, are left out, which
    // leaves 3 + 4 + 6 = 13.
    EXPECT_EQ(n, 13);  // the directory entries met on the way down are not counted
    // A null callback just counts. The sum runs over all levels, a1.gif, b1.gif and c1.gif, unlike
    // the result of Execute.
    EXPECT_EQ(RecurseSubDir(root + "a/*.gif", nullptr, true), 3);
    EXPECT_EQ(RecurseSubDir(root + "missing/", nullptr, true), 0);
}
