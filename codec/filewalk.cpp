/*
 * Finds GIF names in a folder tree and hands their paths to a callback. WalkGifFiles checks the
 * start folder, then Walk has ReadFolder list and sort each folder completely before visiting its
 * entries. A file that visit adds to a folder already listed is therefore not picked up.
 */
#include "codec/filewalk.h"

#include <algorithm>
#include <dirent.h>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

bool IsGifName(const std::string& name)
{
    // The length test keeps the pointer inside the string; a name that is just ".gif" passes.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".gif") == 0;
}

std::vector<std::string> FolderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

namespace {

struct Entry {
    std::string name;
    bool folder;  // a real folder, not a link to one
    bool linkedFolder;
    bool regular;  // a plain file, or a link to one: never a FIFO or a device, which would hold the reader up
};

bool ReadFolder(const std::string& dir, std::vector<Entry>& entries)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        bool folder = false, linkedFolder = false, regular = false;
        // lstat describes a link itself, so a linked folder is not taken for a real one. If it
        // fails, all flags stay false and the entry is neither visited nor entered.
        if (lstat(path.c_str(), &st) == 0) {
            folder = S_ISDIR(st.st_mode);
            regular = S_ISREG(st.st_mode);
            struct stat target;
            if (S_ISLNK(st.st_mode) && stat(path.c_str(), &target) == 0) {
                linkedFolder = S_ISDIR(target.st_mode);
                regular = S_ISREG(target.st_mode);
            }
        }
        entries.push_back({name, folder, linkedFolder, regular});
    }
    closedir(d);
    // Order is by byte value, so "B.gif" comes before "a.gif".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

void Walk(const std::string& dir, bool recurse, const std::function<void(const std::string&)>& visit)
{
    std::vector<Entry> entries;
    // An unreadable subfolder is skipped without a report, and the walk goes on.
    if (!ReadFolder(dir, entries)) return;
    if (recurse)
        for (const Entry& e : entries)
            if (e.folder && e.name[0] != '.') {
                const std::string path = dir + "/" + e.name;
                if (IsGifName(e.name)) visit(path);
                Walk(path, true, visit);
            }
    for (const Entry& e : entries)
        if (e.regular && IsGifName(e.name)) visit(dir + "/" + e.name);
}

}  // namespace

bool WalkGifFiles(const std::string& dir, bool recurse, const std::function<void(const std::string&)>& visit)
{
    // Trailing slashes go so that joined paths have one separator: "pics//" gives "pics/a.gif". A
    // lone "/" is kept.
    std::string start = dir;
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    struct stat st;
    if (stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Walk returns nothing, so this trial opening is what lets an unreadable start folder return
    // false.
    DIR* probe = opendir(start.c_str());
    if (!probe) return false;
    closedir(probe);
    Walk(start, recurse, visit);
    return true;
}
