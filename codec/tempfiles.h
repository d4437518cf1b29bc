#pragma once
// Temporary files of the run and of the picture import live in a folder of this user's
// own (mode 0700), so that nobody else can plant a link at a name we are about to write.

#include <cstdint>
#include <string>
#include <vector>

// The private temporary folder, without a trailing '/': $TMPDIR (or /tmp) + "/ombrelt-UID",
// made on first use. Empty when no such folder can be had.
std::string PrivateTempDir();

// The folder temporary files go to: `folder` when one is given, else PrivateTempDir().
std::string TempFolder(const std::string& folder);

// folder + '/' + the source's file name without folder and extension + '.' + ext.
std::string TempName(const std::string& folder, const std::string& source, const std::string& ext);
// The same in PrivateTempDir().
std::string TempName(const std::string& source, const std::string& ext);

// A fresh folder of its own inside the private one, for a run whose temporary names must
// never meet those of runs in parallel (two command-line tools on files of the same name,
// tests run side by side). Pass Path() to what writes temporary files. The folder and what
// is left in it go when this ends. With onFirstUse the folder is made by the first Path()
// (from one thread only), so a run that needs no temporary file makes none.
class ScopedTempDir {
public:
    explicit ScopedTempDir(bool onFirstUse = false);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& Path() const;

private:
    void Make() const;
    mutable std::string path_;
    mutable bool made_ = false;
};

// Copies `from` to `to` through a new file beside `to` that is renamed over it only once it
// is completely written, so `to` is either untouched or the whole copy. An existing `to`
// keeps its permission bits; when `to` is a link, the file it points to gets the copy and
// the link stays. False, with a reason in *error, when anything fails.
bool ReplaceFile(const std::string& from, const std::string& to, std::string* error);
// The same with the bytes in memory (an empty `bytes` gives an empty file).
bool ReplaceFile(const std::vector<uint8_t>& bytes, const std::string& to, std::string* error);
