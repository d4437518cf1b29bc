#pragma once
// A file that appears at its path only once it is completely written. It is written under a
// short passing name in the same folder (so the final rename cannot cross file systems and a
// long target name still fits) and renamed over the target by Commit; every other way out
// removes it, leaving an existing target untouched.

#include <cstdint>
#include <cstdio>
#include <string>

class PendingFile {
public:
    // mode: permission bits of the new file (the umask applies).
    explicit PendingFile(const std::string& path, int mode = 0666);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    FILE* File() const { return file_; }
    // errno of the first failure, 0 while all is well.
    int Error() const { return error_; }

    // Writes n bytes; false once anything has failed.
    bool Put(const void* data, size_t n);
    // Records a failure found by the caller; Commit then removes the file.
    void Fail(int error);
    // Flushes, closes and renames into place; returns the length, or 0 with Error() set.
    uint32_t Commit();

private:
    void Discard();

    std::string path_, temp_;
    FILE* file_ = nullptr;
    int error_ = 0;
};
