#pragma once
// The "drives" of the file browser. Linux has no drive letters, so the browser offers the
// places a user goes to instead: the root, the home folder, and the removable, user and
// network file systems that are mounted. Pseudo file systems (proc, sysfs, cgroup, tmpfs,
// snap images and the like) are never offered.

#include <string>
#include <vector>

// Where the list comes from; the defaults are the running system's, tests give fixtures.
struct TDriveSource {
    std::string mountsFile = "/proc/self/mounts";
    std::string byLabelDir = "/dev/disk/by-label";
    std::string home;  // empty: $HOME
};

struct TDriveEntry {
    std::string mountPoint;  // absolute, without a trailing '/' except for the root
    std::string label;       // volume label, "CD-ROM", "RAM", or empty
};

// The drives in the browser's order (by entry text), one per mount point.
std::vector<TDriveEntry> ListDrives(const TDriveSource& source = TDriveSource());

// The browser's text of a drive: " [-" + mount point + "-] " + label.
std::string DriveEntryText(const TDriveEntry& drive);

// The mount point written in an entry text: what stands between "[-" and the "-] " that
// ends it. Empty when the text is not a drive entry.
std::string DriveOfEntryText(const std::string& text);

// The drive holding folder: the one whose mount point is the longest leading part of the
// folder's path (whole path components). -1 when none does.
int DriveOfFolder(const std::vector<TDriveEntry>& drives, const std::string& folder);
