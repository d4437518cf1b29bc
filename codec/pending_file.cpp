#include "codec/pending_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

std::mutex gFaultLock;
PendingFileFault gFault;
bool gFaultRead = false;

PendingFileFault CurrentFault()
{
    std::lock_guard<std::mutex> lock(gFaultLock);
    if (!gFaultRead) {
        gFaultRead = true;
        if (const char* env = std::getenv("OMBRELT_WRITE_FAULT")) {
            if (!std::strncmp(env, "write:", 6)) {
                gFault.point = PendingFileFault::Write;
                gFault.nth = std::max(1, std::atoi(env + 6));
            } else if (!std::strcmp(env, "flush")) {
                gFault.point = PendingFileFault::Flush;
            } else if (!std::strcmp(env, "rename")) {
                gFault.point = PendingFileFault::Rename;
            }
        }
    }
    return gFault;
}

// EISDIR for a folder, EPERM for anything else that is not a regular file, 0 for a
// regular file or a name that is free.
int TargetError(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EPERM;
}

// Wraps the freshly created file `fd` (named `name`) in a stream with a large buffer. When
// that fails the file is closed and removed again, so no empty file is left behind, and
// `error` gets the reason.
FILE* BufferedStream(int fd, const std::string& name, int& error)
{
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return file;
}

}  // namespace

void InjectPendingFileFault(const PendingFileFault& fault)
{
    std::lock_guard<std::mutex> lock(gFaultLock);
    gFault = fault;
    gFaultRead = true;
}

PendingFile::PendingFile(const std::string& path, int mode, bool scratch) : path_(path), scratch_(scratch)
{
    if (scratch) {
        // A scratch file lives in the run's own private folder under a name only the run
        // uses: it is written in place (no passing name to rename), and removed again when
        // it fails.
        const size_t slash = path_.find_last_of('/');
        folder_ = slash == std::string::npos ? std::string(".") : path_.substr(0, slash + 1);
        temp_ = path_;
        if ((error_ = TargetError(path_)) != 0) return;
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) {
            error_ = errno ? errno : EIO;
            return;
        }
        file_ = BufferedStream(fd, temp_, error_);
        return;
    }
    // Saving over a link saves into the file it points to: the passing file goes beside
    // that file, so the rename replaces it and the link stays. A dangling link has no file
    // to save into and is replaced like a plain name.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path_ = resolved;
            std::free(resolved);
        }
    }
    if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) keepMode_ = int(st.st_mode & 07777), replaces_ = true;
    if ((error_ = TargetError(path_)) != 0) return;

    static std::atomic<unsigned> serial{0};
    const size_t slash = path_.find_last_of('/');
    folder_ = slash == std::string::npos ? std::string(".") : path_.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : folder_;
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = prefix + ".ombrelt-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        file_ = BufferedStream(fd, temp_, error_);
        if (!file_) return;
    }
    if (!file_ && !error_) error_ = errno ? errno : EIO;
}

PendingFile::PendingFile(const std::string& path, std::vector<uint8_t>* memory) : path_(path), memory_(memory)
{
    temp_ = path_;
    folder_ = ".";
    memory_->clear();
    file_ = open_memstream(&memoryBuffer_, &memorySize_);
    if (!file_) error_ = errno ? errno : ENOMEM;
}

PendingFile::~PendingFile()
{
    Discard();
    std::free(memoryBuffer_);
}

bool PendingFile::Put(const void* data, size_t n)
{
    if (!file_ || error_) return false;
    const PendingFileFault fault = memory_ ? PendingFileFault() : CurrentFault();
    if (fault.point == PendingFileFault::Write && ++puts_ == fault.nth) {
        error_ = fault.error;
        return false;
    }
    if (n && fwrite_unlocked(data, 1, n, file_) != n) error_ = errno ? errno : EIO;
    return !error_;
}

void PendingFile::Fail(int error)
{
    if (!error_) error_ = error ? error : EIO;
}

uint64_t PendingFile::Commit(bool allowEmpty)
{
    if (!file_) {
        if (!error_) error_ = EIO;
        return 0;
    }
    if (memory_) return CommitToMemory(allowEmpty);
    const PendingFileFault fault = CurrentFault();
    if (!error_ && fault.point == PendingFileFault::Flush) error_ = fault.error;
    if (!error_ && (std::fflush(file_) != 0 || ferror(file_))) error_ = errno ? errno : EIO;
    const long length = error_ ? 0 : std::ftell(file_);
    const int fd = fileno(file_);
    if (!error_ && keepMode_ >= 0 && fchmod(fd, mode_t(keepMode_)) != 0) error_ = errno;
    // A file that replaces another is on the disk before the rename, so a crash never
    // leaves the target cut short where it held a whole file before. A new name has
    // nothing to lose: waiting for the disk there took longer than a small file's whole
    // run (and more while other programs wrote).
    if (!error_ && !scratch_ && replaces_ && fsync(fd) != 0) error_ = errno;
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0 && !error_) error_ = errno ? errno : EIO;
    if (!error_ && length <= 0 && !allowEmpty) error_ = EIO;
    // Checked again just before the rename: the name may have been taken meanwhile.
    if (!error_) error_ = TargetError(path_);
    if (!error_ && fault.point == PendingFileFault::Rename) error_ = fault.error;
    if (!error_ && fault.point == PendingFileFault::Stop) raise(SIGSTOP);
    if (!error_ && temp_ != path_ && std::rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
    if (error_) {
        ::unlink(temp_.c_str());
        return 0;
    }
    return uint64_t(length > 0 ? length : 0);
}

uint64_t PendingFile::CommitToMemory(bool allowEmpty)
{
    FILE* f = file_;
    file_ = nullptr;
    // The stream's buffer is only complete once it is closed.
    if (std::fclose(f) != 0 && !error_) error_ = errno ? errno : ENOMEM;
    if (!error_ && memorySize_ == 0 && !allowEmpty) error_ = EIO;
    if (!error_) {
        try {
            memory_->assign(memoryBuffer_, memoryBuffer_ + memorySize_);
        } catch (const std::bad_alloc&) {
            error_ = ENOMEM;
        }
    }
    std::free(memoryBuffer_);
    memoryBuffer_ = nullptr;
    if (error_) {
        memory_->clear();
        return 0;
    }
    return memory_->size();
}

void PendingFile::Discard()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!memory_) ::unlink(temp_.c_str());
}
