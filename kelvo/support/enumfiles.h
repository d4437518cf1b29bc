#pragma once
// Directory walks: TEnumFiles (a visitor per entry), RecurseSubDir (a callback and a total)
// and RecMatch (wildcard match of a file name). Paths use '/' and have no length limit.
// Symbolic links to directories are reported but never descended into.

#include <cstdint>
#include <ctime>
#include <string>

// Attribute bits of an entry.
enum : uint32_t {
    faReadOnly = 0x01,   // the owner may not write it
    faHidden = 0x02,     // the name starts with "." (but "." and ".." are not hidden)
    faSysFile = 0x04,    // neither a regular file nor a directory (device, pipe, socket)
    faVolumeID = 0x08,   // never set here
    faDirectory = 0x10,  // a directory, or a link to one
    faArchive = 0x20,    // a regular file
};

// One directory entry as a walk reports it.
struct TSearchRec {
    std::string Name;      // the entry's name, without folder
    uint32_t Attr = 0;     // fa... bits
    int64_t Size = 0;      // bytes (0 for directories)
    std::time_t Time = 0;  // last modification
};

// A walk object is used once (build one on the stack per walk): a second Execute would
// continue from the path the first one left.
class TEnumFiles {
public:
    // spec: a directory ending with '/', optionally followed by a file pattern
    // ("pics/", "pics/*.gif", "*.gif"); no pattern means every entry.
    TEnumFiles(const std::string& spec, bool recurse);
    virtual ~TEnumFiles() = default;
    TEnumFiles(const TEnumFiles&) = delete;
    TEnumFiles& operator=(const TEnumFiles&) = delete;

    // Walks the start directory, leaving out entries with any of the exclude bits among
    // hidden, system, volume and directory. Returns the entries accepted in the directory
    // read last (the start directory).
    int Execute(uint32_t exclude);

    const std::string& Mask() const { return mask; }
    const std::string& Base() const { return base; }

protected:
    // dir is the folder of the entry, ending with '/' (or empty for the current folder).
    // Return false to stop reading this directory.
    virtual bool Visit(const std::string& dir, const TSearchRec& entry) = 0;
    void Scan(const std::string& name);

    std::string path;    // directory being read, ending with '/' or empty
    std::string mask;    // pattern for the entries of each directory
    std::string base;    // start directory
    int count = 0;
    uint32_t exclude = 0;
    bool recurse = false;
    bool first = true;
};

// The same walk with a plain callback (may be null); every entry found is counted,
// "." and ".." included, and the total is returned.
using TRecurseCallback = void (*)(const std::string& dir, const TSearchRec& entry, void* data);
int RecurseSubDir(const std::string& spec, TRecurseCallback callback, bool recurse,
                  void* data = nullptr);

// Case-insensitive match of a file name and a pattern (either may hold the wildcards):
// name and extension are compared apart; "*" ends the comparison of its part with a
// match, "?" matches any one character or the end.
bool RecMatch(const std::string& name, const std::string& pattern);
