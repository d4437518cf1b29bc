#pragma once
// The one way every writer of the program puts a file in place (results, saves, converted
// pictures, palette files): it is written under a short passing name beside its target (so
// the final rename cannot cross file systems and a long target name still fits), flushed to
// the disk when it replaces an existing file, and renamed over the target by Commit; every
// other way out removes it, leaving an existing target untouched. A target that is a link
// gets the file it points to (the link stays); an existing target keeps its permission bits.
// Only a regular file or a new name is written: a folder fails with EISDIR, a device, FIFO
// or socket with EPERM.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Faults made on purpose, so that tests can see what every writer does when the disk fails
// at any point: the nth Put of each file (1 = the first), its flush, or its rename fails
// with `error`. Set in the process with InjectPendingFileFault, or for a program started by
// a test with the environment variable OMBRELT_WRITE_FAULT = "write:N", "flush" or
// "rename" (read when the first file is made). Stop is no failure: the process stops itself
// (SIGSTOP) after the flush, just before the rename, for a test to end it there. Nothing is
// injected otherwise.
struct PendingFileFault {
    enum Point { None, Write, Flush, Rename, Stop };
    Point point = None;
    int nth = 1;
    int error = 28;  // ENOSPC
};
void InjectPendingFileFault(const PendingFileFault& fault);

class PendingFile {
public:
    // mode: permission bits of a new file (the umask applies). A scratch file (a version
    // of a result in the private temporary folder, read back and copied into place later)
    // is not flushed to the disk: nothing is lost if it is. It is written at its own name
    // (only the run uses names in that folder) and removed there when it fails.
    explicit PendingFile(const std::string& path, int mode = 0666, bool scratch = false);
    // A version kept in memory: Put and File() write into a buffer that Commit hands over
    // to *memory. Nothing touches the disk, so no fault is injected; path only names it.
    PendingFile(const std::string& path, std::vector<uint8_t>* memory);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    FILE* File() const { return file_; }
    // errno of the first failure, 0 while all is well.
    int Error() const { return error_; }
    // The folder the passing file goes to (for messages about it).
    const std::string& Folder() const { return folder_; }

    // Writes n bytes; false once anything has failed.
    bool Put(const void* data, size_t n);
    // Records a failure found by the caller; Commit then removes the file.
    void Fail(int error);
    // Flushes (to the disk when an existing file is replaced), closes and renames into
    // place; returns the length (at most UINT32_MAX), or 0 with Error() set. An empty file
    // counts as a failure unless allowEmpty is set.
    uint64_t Commit(bool allowEmpty = false);

private:
    void Discard();
    uint64_t CommitToMemory(bool allowEmpty);

    std::string path_, temp_, folder_;
    FILE* file_ = nullptr;
    int error_ = 0;
    int keepMode_ = -1;  // the existing target's permission bits, -1 when there is none
    bool replaces_ = false;  // an existing regular file is replaced
    bool scratch_ = false;
    int puts_ = 0;       // Put calls so far, for injected faults
    std::vector<uint8_t>* memory_ = nullptr;  // the in-memory version's destination
    char* memoryBuffer_ = nullptr;            // what the memory stream wrote so far
    size_t memorySize_ = 0;
};
