// The browser's drives read from a fixture mounts file and a fixture label folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "app/drives.h"

namespace fs = std::filesystem;

namespace {

// Builds a small imitation of the system in a temporary folder: a mounts file, a folder of label
// links and a home. ListDrives reads them through source, so the results do not depend on the
// drives of the machine that runs the tests.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        fs::create_directories(root + "/dev/disk/by-label");
        fs::create_directories(root + "/home/alice");
        source.mountsFile = root + "/mounts";
        source.byLabelDir = root + "/dev/disk/by-label";
        // Given with a slash at the end, while the expected entries show the home without one.
        source.home = root + "/home/alice/";
        // Seen from the label folder, "../../sda1" is dev/sda1 under the root, the same device
        // name the mount lines use. The device file itself is not created; a link may point at
        // nothing.
        Label("ROOT", "../../sda1");
        Label("USBSTICK", "../../sdb1");
        // The name holds a literal backslash and "x20", the escaped form of a blank, and has to
        // come out as "my label".
        Label("my\\x20label", "../../sdc1");
    }

    void Label(const std::string& name, const std::string& target)
    {
        fs::create_symlink(target, root + "/dev/disk/by-label/" + name);
    }

    void Mounts(const std::vector<std::string>& lines)
    {
        std::ofstream out(source.mountsFile);
        for (const std::string& l : lines) out << l << "\n";
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const TDriveEntry& d : ListDrives(source)) out.push_back(DriveEntryText(d));
        return out;
    }

    QTemporaryDir tmp;
    std::string root;
    TDriveSource source;
};

TEST_F(DrivesTest, OffersRootHomeRemovableAndNetworkMountsOnly)
{
    const std::string dev = root + "/dev/";
    const std::string home = root + "/home/alice";
    // The sdc1 line writes the blank in its mount point as the octal escape \040. The kernel's own
    // mounts, the tmpfs ones, /boot, the loop device, the gvfs mount and the malformed line must
    // give no entry, while the fuse mount below the home must.
    Mounts({
        dev + "sda1 / ext4 rw,relatime 0 0",
        "proc /proc proc rw 0 0",
        "sysfs /sys sysfs rw 0 0",
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0",
        "tmpfs /run tmpfs rw 0 0",
        "tmpfs /tmp tmpfs rw 0 0",
        dev + "sda2 /boot ext4 rw 0 0",
        dev + "sdb1 /media/usb vfat rw 0 0",
        dev + "sr0 /media/cdrom iso9660 ro 0 0",
        dev + "sdc1 /media/my\\040disk ext4 rw 0 0",
        "server:/export /srv/nas nfs4 rw 0 0",
        "//host/share /mnt/share cifs rw 0 0",
        "/dev/loop3 /snap/core/1 squashfs ro 0 0",
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0",
        "phone " + home + "/phone fuse.jmtpfs rw 0 0",
        "broken line",
    });
    std::vector<std::string> expected = {
        " [-/-] ROOT",
        " [-" + home + "-] ",
        " [-" + home + "/phone-] ",
        " [-/media/cdrom-] CD-ROM",
        " [-/media/my disk-] my label",
        " [-/media/usb-] USBSTICK",
        " [-/mnt/share-] ",
        " [-/srv/nas-] ",
    };
    const std::vector<std::string> got = Texts();
    // The order is checked on what ListDrives returned. The expected list is sorted only
    // afterwards, because the place of the home entry depends on the path of the temporary folder.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

TEST_F(DrivesTest, LaterMountOverThePointIsTheOneThatShows)
{
    const std::string dev = root + "/dev/";
    Mounts({
        dev + "sdb1 /media/usb vfat rw 0 0",
        "tmpfs /media/usb tmpfs rw 0 0",
        dev + "sdc1 /media/b ext4 rw 0 0",
        dev + "sdb1 /media/b vfat rw 0 0",
    });
    // The tmpfs hides the stick below it at /media/usb, so that point disappears; at /media/b the
    // later sdb1 gives the label. Root and home are offered although no line mounts them.
    std::vector<std::string> expected = {" [-/-] ", " [-" + root + "/home/alice-] ", " [-/media/b-] USBSTICK"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Texts(), expected);
}

TEST_F(DrivesTest, WithoutAMountsFileTheRootAndHomeRemain)
{
    source.mountsFile = root + "/missing";
    std::vector<std::string> expected = {" [-/-] ", " [-" + root + "/home/alice-] "};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Texts(), expected);
}

TEST_F(DrivesTest, FloppyLabelsAreNotReadAndMemoryRootIsRam)
{
    Label("FLOPPY", "../../fd0");
    Mounts({"tmpfs / tmpfs rw 0 0", root + "/dev/fd0 /media/floppy vfat rw 0 0"});
    // The floppy has a label link, yet its entry comes without a label.
    std::vector<std::string> expected = {" [-/-] RAM", " [-" + root + "/home/alice-] ", " [-/media/floppy-] "};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Texts(), expected);
}

TEST(DriveText, MountPointBetweenTheMarkers)
{
    // The mount ends at the first "-]" that is followed by a blank: the one inside "/media/a-]b"
    // does not count, and a later one in the label is ignored. Texts without both markers give an
    // empty mount.
    struct Case {
        std::string text, mount;
    } cases[] = {
        {" [-/media/usb-] LABEL", "/media/usb"},
        {" [-/-] ", "/"},
        {" [-/media/a-]b-] L", "/media/a-]b"},
        {" [-/media/x-] my -] label", "/media/x"},
        {"\"[folder]", ""},
        {"![..]", ""},
        {"file.gif", ""},
        {" [-/no end", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveOfEntryText(c.text), c.mount) << c.text;
    EXPECT_EQ(DriveOfEntryText(DriveEntryText({"/media/usb", "STICK"})), "/media/usb");
}

TEST(DriveText, FolderBelongsToTheLongestMountHoldingIt)
{
    // Cases refer to these by index. "/media/usbx" goes to 0 and not to 2, because a mount holds a
    // folder only when the match ends at a whole path part.
    const std::vector<TDriveEntry> drives = {{"/", ""}, {"/home/alice", ""}, {"/media/usb", ""}};
    struct Case {
        std::string folder;
        int drive;
    } cases[] = {
        {"/", 0},
        {"/etc", 0},
        {"/media/usb", 2},
        {"/media/usb/", 2},
        {"/media/usb/pics/2024", 2},
        {"/media/usbx", 0},
        {"/home/alice/docs", 1},
        {"/home/alicex", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveOfFolder(drives, c.folder), c.drive) << c.folder;
    // With no root entry in the list, a folder can belong to no drive at all.
    EXPECT_EQ(DriveOfFolder({{"/media/usb", ""}}, "/etc"), -1);
}

}  // namespace
