/*
 * Checks that the temporary folder is a real directory open to its owner alone, and that names in
 * it join the source's base name to a new extension.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "optimiser/tempfiles.h"

TEST(TempName, FolderIsPrivateAndNameIsTheSourceBaseName)
{
    const std::string dir = PrivateTempDir();
    ASSERT_FALSE(dir.empty());
    struct stat st;
    // Unlike stat, lstat does not follow a symbolic link, so a link to a directory would fail the
    // S_ISDIR check.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case { const char* source; const char* ext; const char* name; };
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
