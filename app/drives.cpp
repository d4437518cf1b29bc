/*
 * Turns the system's mount table into the list of places the file browser offers, and converts
 * between list entries, their texts and folders. ListDrives reads the volume labels first, then
 * walks the mounts in table order, so that a later line can replace or remove what an earlier one
 * put at the same point. DriveEntryText and DriveOfEntryText are a pair: the marks written by the
 * first are what the second searches for. Nothing is cached, and a mount table or label folder
 * that cannot be read only shortens the list, which still holds the root.
 */
#include "app/drives.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Mount {
    std::string source, point, type;
};

// The kernel writes blanks, tabs, new lines and backslashes of a mount line as \ooo.
std::string DecodeOctal(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 because \377 is 255, the largest byte. A backslash without
        // three fitting digits is copied as it is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
            s[i + 3] <= '7') {
            // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The result is not scanned again, so
            // \134040 becomes a backslash followed by the plain text 040.
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// udev writes unsafe characters of a label link's name as \xHH.
std::string DecodeHex(const std::string& s)
{
    std::string out;
    // The value of a hex digit in either case, or -1 for any other character.
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
            // \x20 gives 2 * 16 + 0 = 32, a blank.
            out += char(hex(s[i + 2]) * 16 + hex(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Mount> ReadMounts(const std::string& file)
{
    std::vector<Mount> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Mount m;
        if (!(fields >> m.source >> m.point >> m.type)) continue;
        // Decoded only after the line is split at blanks; the other way round a blank in a path
        // would start a new field.
        m.source = DecodeOctal(m.source);
        m.point = DecodeOctal(m.point);
        if (m.point.empty() || m.point[0] != '/') continue;
        out.push_back(std::move(m));
    }
    return out;
}

// File systems that hold no files of the user's: kernel interfaces, memory-backed scratch
// space, package images and the desktop's helper mounts.
bool IsPseudo(const std::string& type)
{
    static const std::set<std::string> pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs",
        "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf",
        "autofs", "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "squashfs",
        "overlay", "aufs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd", "none",
        "devfs", "usbfs", "sockfs", "pipefs", "cpuset", "xenfs", "fuse.snapfuse"};
    return pseudo.count(type) != 0;
}

bool IsNetwork(const std::string& type)
{
    static const std::set<std::string> network = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
        "fuse.sshfs", "fuse.rclone", "davfs", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs"};
    return network.count(type) != 0;
}

// point lies in folder or is folder itself (whole components).
bool Inside(const std::string& point, const std::string& folder)
{
    // The root needs its own case, as the test below looks for a '/' right after the folder's
    // name. That test keeps /mnt2 out of /mnt: the character at index 4 is '2'.
    if (folder == "/") return true;
    return point == folder || (point.size() > folder.size() && point.compare(0, folder.size(), folder) == 0 &&
                               point[folder.size()] == '/');
}

bool UnderUserPlace(const std::string& point, const std::string& home)
{
    for (const char* place : {"/media", "/run/media", "/mnt"})
        if (Inside(point, place)) return true;
    // An empty home or "/" would count every absolute path as inside it and so let in each mount
    // of the system.
    return !home.empty() && home != "/" && Inside(point, home);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A device node of the given family: ".../dev/" + family + a number ("/dev/sr0").
bool DeviceOf(const std::string& source, const char* family)
{
    const fs::path p(source);
    // Only the last folder of the path has to be "dev", so a device tree below some other folder
    // matches as well.
    if (p.parent_path().filename() != "dev") return false;
    const std::string name = p.filename().string();
    const size_t n = std::char_traits<char>::length(family);
    // The bare family name passes too, as "cdrom" does; otherwise a digit must follow, so "srv" is
    // not of the family "sr". The cast is needed because isdigit is undefined for negative char
    // values.
    return StartsWith(name, family) && (name.size() == n || std::isdigit(static_cast<unsigned char>(name[n])));
}

bool IsOptical(const Mount& m)
{
    return m.type == "iso9660" || m.type == "udf" || DeviceOf(m.source, "sr") || DeviceOf(m.source, "scd") ||
           DeviceOf(m.source, "cdrom");
}

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    // An empty string stands for any failure, such as a link that leads nowhere.
    return ec ? std::string() : p.string();
}

// Device path -> label, from the label links (both the link's written target, taken
// lexically, and where it really leads, so fixtures and real systems both work).
std::map<std::string, std::string> ReadLabels(const std::string& dir)
{
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string label = DecodeHex(it->path().filename().string());
        // A separate error code: a link that cannot be read must not end the loop, which stops on
        // ec.
        std::error_code lec;
        fs::path target = fs::read_symlink(it->path(), lec);
        if (!lec) {
            // In /dev/disk/by-label a link to ../../sda1 becomes /dev/disk/by-label/../../sda1,
            // which normalizes to /dev/sda1.
            if (target.is_relative()) target = fs::path(dir) / target;
            labels[target.lexically_normal().string()] = label;
        }
        const std::string real = Canonical(it->path().string());
        if (!real.empty()) labels[real] = label;
    }
    return labels;
}

std::string LabelOf(const Mount& m, const std::map<std::string, std::string>& labels)
{
    // Comes before the lookup, so a disc shows as "CD-ROM" even when it has a volume label.
    if (IsOptical(m)) return "CD-ROM";
    // Both types are pseudo file systems to ListDrives, so it gets here with them only for the
    // root.
    if (m.type == "tmpfs" || m.type == "ramfs") return "RAM";
    // Floppy drives are never touched for their labels.
    if (DeviceOf(m.source, "fd")) return std::string();
    if (m.source.empty() || m.source[0] != '/') return std::string();
    // The source is tried in the same two spellings ReadLabels uses as keys: as written and with
    // links followed.
    for (const std::string& dev : {fs::path(m.source).lexically_normal().string(), Canonical(m.source)}) {
        if (dev.empty()) continue;
        auto found = labels.find(dev);
        if (found != labels.end()) return found->second;
    }
    return std::string();
}

// "/mnt/usb//" becomes "/mnt/usb"; a lone "/" stays, since one character is always left.
std::string Trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::vector<TDriveEntry> ListDrives(const TDriveSource& source)
{
    std::string home = source.home;
    if (home.empty())
        if (const char* h = std::getenv("HOME")) home = h;
    home = Trimmed(home);

    const std::map<std::string, std::string> labels = ReadLabels(source.byLabelDir);
    // One entry per mount point; a later mount over the same point is the one that shows.
    std::map<std::string, std::string> drives;
    for (const Mount& m : ReadMounts(source.mountsFile)) {
        const std::string point = Trimmed(m.point);
        // The root counts whatever its type, and a network mount wherever it is. Other real file
        // systems must lie in a user place: ext4 on /mnt/data is listed, on /boot it is not. An
        // unwanted mount also removes an earlier one it covers.
        const bool wanted = point == "/" || (!IsPseudo(m.type) && (IsNetwork(m.type) || UnderUserPlace(point, home)));
        if (wanted)
            drives[point] = LabelOf(m, labels);
        else
            drives.erase(point);
    }
    // emplace leaves an existing entry alone, so a root found in the mount table keeps its label.
    // The same holds for the home folder below.
    drives.emplace("/", std::string());
    std::error_code ec;
    if (!home.empty() && home[0] == '/' && home != "/" && fs::is_directory(home, ec)) drives.emplace(home, std::string());

    std::vector<TDriveEntry> out;
    for (const auto& [point, label] : drives) out.push_back({point, label});
    // The map's order by mount point is not the order by text: "/mnt/a" precedes "/mnt/a b" as a
    // path, but in the text its '-' sorts after the blank of the other.
    std::sort(out.begin(), out.end(),
              [](const TDriveEntry& a, const TDriveEntry& b) { return DriveEntryText(a) < DriveEntryText(b); });
    return out;
}

std::string DriveEntryText(const TDriveEntry& drive) { return " [-" + drive.mountPoint + "-] " + drive.label; }

std::string DriveOfEntryText(const std::string& text)
{
    if (text.rfind(" [-", 0) != 0) return std::string();
    // The search starts behind the opening mark. In " [-/home-] " the end is found at 8, and five
    // characters from 3 give "/home". The closing blank is required, and DriveEntryText writes it
    // even for an empty label.
    const size_t end = text.find("-] ", 3);
    if (end == std::string::npos) return std::string();
    return text.substr(3, end - 3);
}

int DriveOfFolder(const std::vector<TDriveEntry>& drives, const std::string& folder)
{
    // Mount points carry no trailing '/', so the folder must lose its own to compare equal. With
    // the root in the list there is always a match; for /home/u/pics a drive /home/u wins over "/"
    // by length 7 against 1.
    const std::string f = Trimmed(folder);
    int best = -1;
    for (size_t i = 0; i < drives.size(); ++i)
        if (Inside(f, drives[i].mountPoint) &&
            (best < 0 || drives[i].mountPoint.size() > drives[size_t(best)].mountPoint.size()))
            best = int(i);
    return best;
}
