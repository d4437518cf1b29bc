/*
 * Checks the naming of temporary files and folders and the replacing of files, working on a real
 * file system. The tests that write do so in a ScopedTempDir, which also clears away the files
 * they leave directly in it. ReplaceFile is judged from outside: by the bytes read back, the
 * permission bits, the kind of the target and the names left in the folder, so a stray partial
 * file shows up as an extra entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/filewalk.h"
#include "codec/tempfiles.h"

namespace {

// ASSERT_NE returns only from this helper, so after a failed open the calling test is marked
// failed but runs on.
void WriteText(const std::string& path, const char* text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text, f);
    std::fclose(f);
}

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes fails
// instead of crashing.
std::string ReadText(const std::string& path)
{
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
        std::fclose(f);
    }
    return s;
}

}  // namespace

TEST(TempName, FolderIsPrivateAndNameIsTheSourceBaseName)
{
    const std::string dir = PrivateTempDir();
    ASSERT_FALSE(dir.empty());
    struct stat st;
    // lstat does not follow links, so a link to a folder in this place would fail the S_ISDIR
    // check.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case { const char* source; const char* ext; const char* name; };
    // Only the last extension is replaced: c.d.gif gives c.d.tst. A dot in a folder name (/a.b)
    // does not count, nor does the leading dot of .hidden, which keeps its whole name.
    const Case cases[] = {
        {"/home/u/pics/cat.gif", "tmp", "cat.tmp"},
        {"dog.jpeg", "gif", "dog.gif"},
        {"/a.b/c.d.gif", "tst", "c.d.tst"},
        {"/x/noext", "tmp", "noext.tmp"},
        {"/x/.hidden", "tmp", ".hidden.tmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TempName(c.source, c.ext), dir + "/" + c.name) << c.source;
}

TEST(TempName, ScopedFolderIsPrivateAndGoesWithWhatIsInIt)
{
    const std::string usual = PrivateTempDir();
    std::string inner;
    {
        ScopedTempDir scoped;
        inner = scoped.Path();
        ASSERT_FALSE(inner.empty());
        // With position 0, rfind can match only at the very start, so this tests that inner begins
        // with the usual folder and a slash.
        EXPECT_EQ(inner.rfind(usual + "/", 0), 0u);
        // It is handed to what writes there; the private folder itself stays as it is.
        EXPECT_EQ(PrivateTempDir(), usual);
        EXPECT_EQ(TempFolder(inner), inner);
        EXPECT_EQ(TempFolder(""), usual);
        EXPECT_EQ(TempName(inner, "/x/cat.gif", "tmp"), inner + "/cat.tmp");
        // Leaves a file inside, so that the end of the scope has to remove a folder that is not
        // empty.
        FILE* f = std::fopen(TempName(inner, "/x/cat.gif", "tmp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    struct stat st;
    EXPECT_NE(lstat(inner.c_str(), &st), 0);
    EXPECT_EQ(PrivateTempDir(), usual);
}

TEST(TempName, ReplaceFileWritesAllOrNothing)
{
    ScopedTempDir scoped;
    const std::string dir = scoped.Path();
    WriteText(dir + "/new", "new bytes");
    WriteText(dir + "/old", "old bytes");
    // Under a umask of 022 a newly created file would get 0644, so finding 0640 afterwards shows
    // that the mode was carried over.
    chmod((dir + "/old").c_str(), 0640);

    std::string error;
    ASSERT_TRUE(ReplaceFile(dir + "/new", dir + "/old", &error)) << error;
    EXPECT_EQ(ReadText(dir + "/old"), "new bytes");
    struct stat st;
    ASSERT_EQ(stat((dir + "/old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions

    struct Case { std::string from, to; };
    // One case lacks its source, the other its target's folder. The second relies on the first
    // ReplaceFile having left dir/new in place: the source is copied, not moved.
    const Case failing[] = {{dir + "/missing", dir + "/old"}, {dir + "/new", dir + "/no/such/folder/out"}};
    for (const Case& c : failing) {
        error.clear();
        EXPECT_FALSE(ReplaceFile(c.from, c.to, &error)) << c.from << " -> " << c.to;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(ReadText(dir + "/old"), "new bytes");
    // Nothing half-written is left beside the targets.
    EXPECT_EQ(FolderEntries(dir).size(), 2u);
}

TEST(TempName, ReplaceFileThroughALinkWritesTheFileItPointsTo)
{
    ScopedTempDir scoped;
    const std::string dir = scoped.Path();
    ASSERT_EQ(mkdir((dir + "/pics").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/links").c_str(), 0700), 0);
    auto entries = [](const std::string& folder) { return int(FolderEntries(folder).size()); };
    WriteText(dir + "/new", "new bytes");

    // The last link points to the one before it.
    struct Case { const char* what; std::string link, pointsTo; };
    // The order matters: twice.gif resolves through far.gif, which the case before it creates.
    // Relative targets are resolved from the link's own folder, so cat.gif is looked up in pics
    // and far.gif in links.
    const Case cases[] = {
        {"a link beside its file", dir + "/pics/near.gif", "cat.gif"},
        {"a link in another folder", dir + "/links/far.gif", dir + "/pics/cat.gif"},
        {"a link to a link", dir + "/links/twice.gif", "far.gif"},
    };
    for (const Case& c : cases) {
        // The old bytes and mode are put back each round, so that a pass cannot come from the
        // round before.
        WriteText(dir + "/pics/cat.gif", "old bytes");
        chmod((dir + "/pics/cat.gif").c_str(), 0640);
        ASSERT_EQ(symlink(c.pointsTo.c_str(), c.link.c_str()), 0) << c.what;
        std::string error;
        ASSERT_TRUE(ReplaceFile(dir + "/new", c.link, &error)) << c.what << ": " << error;
        struct stat st;
        // lstat looks at the link itself, while the stat further down follows it to cat.gif.
        ASSERT_EQ(lstat(c.link.c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link stays";
        char target[4096] = {};
        // readlink adds no terminating zero and returns -1 on failure. Clamping that to 0 gives an
        // empty string and a plain mismatch, where a cast of -1 would ask for an enormous length.
        EXPECT_EQ(std::string(target, size_t(std::max<ssize_t>(0, readlink(c.link.c_str(), target, sizeof target)))),
                  c.pointsTo)
            << c.what;
        EXPECT_EQ(ReadText(dir + "/pics/cat.gif"), "new bytes") << c.what << ": the file it points to has the copy";
        ASSERT_EQ(stat((dir + "/pics/cat.gif").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;
    }
    // pics: cat.gif and near.gif; links: far.gif and twice.gif; nothing half-written.
    EXPECT_EQ(entries(dir + "/pics"), 2);
    EXPECT_EQ(entries(dir + "/links"), 2);
    // The scoped folder removes only its own files, so the test empties its subfolders.
    for (const std::string& sub : {dir + "/pics", dir + "/links"}) {
        for (const std::string& name : FolderEntries(sub)) unlink((sub + "/" + name).c_str());
        rmdir(sub.c_str());
    }
}

// Results and saves go only to a regular file (or through a link to one) or to a new name:
// a folder, a FIFO or a device node at the target is refused and stays what it was. The
// device is a node of the test's own (made only when the test may), never a system one.
TEST(TempName, ReplaceFileWritesOnlyOverRegularFiles)
{
    ScopedTempDir scoped;
    const std::string dir = scoped.Path();
    const std::string from = dir + "/from.gif";
    WriteText(from, "new bytes");
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // Making a device node usually needs privileges. When it fails, the node is left out both of
    // the cases and of the names expected at the end.
    const bool device = mknod((dir + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/fifo-link").c_str()), 0);
    struct Case { const char* name; mode_t kind; const char* says; };
    // The expected texts are the system's own for EISDIR and EPERM. The link to the FIFO must be
    // refused just as the FIFO itself is.
    std::vector<Case> cases = {
        {"folder", S_IFDIR, "Is a directory"},
        {"fifo", S_IFIFO, "Operation not permitted"},
        {"fifo-link", S_IFIFO, "Operation not permitted"},
    };
    if (device) cases.push_back({"null", S_IFCHR, "Operation not permitted"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplaceFile(from, dir + "/" + c.name, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        struct stat st;
        // stat follows fifo-link, which is why its expected kind is S_IFIFO and not that of a
        // link.
        ASSERT_EQ(stat((dir + "/" + c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << c.name;
    }
    // Nothing was left beside them.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {"fifo", "fifo-link", "folder", "from.gif"};
    if (device) want.push_back("null");
    // readdir returns names in no set order, so both lists are sorted before they are compared.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
    std::string error;
    // The same source goes to a new name without trouble, which shows that the refusals above were
    // due to the targets.
    EXPECT_TRUE(ReplaceFile(from, dir + "/new.gif", &error)) << error;
    rmdir((dir + "/folder").c_str());  // the scoped folder removes only files
}
