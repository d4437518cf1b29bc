#include "codec/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

PendingFile::PendingFile(const std::string& path, int mode) : path_(path)
{
    static std::atomic<unsigned> serial{0};
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = folder + ".ombrelt-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
        int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        file_ = fdopen(fd, "wb");
        if (!file_) {
            error_ = errno;
            ::close(fd);
            ::unlink(temp_.c_str());
            return;
        }
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    if (!file_ && !error_) error_ = errno ? errno : EIO;
}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Put(const void* data, size_t n)
{
    if (!file_ || error_) return false;
    if (n && fwrite_unlocked(data, 1, n, file_) != n) error_ = errno ? errno : EIO;
    return !error_;
}

void PendingFile::Fail(int error)
{
    if (!error_) error_ = error ? error : EIO;
}

uint32_t PendingFile::Commit()
{
    if (!file_) return 0;
    if (!error_ && (std::fflush(file_) != 0 || ferror(file_))) error_ = errno ? errno : EIO;
    long length = error_ ? 0 : std::ftell(file_);
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0 && !error_) error_ = errno ? errno : EIO;
    if (!error_ && std::rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
    if (error_ || length <= 0) {
        if (!error_) error_ = EIO;
        ::unlink(temp_.c_str());
        return 0;
    }
    return uint32_t(std::min<long>(length, long(UINT32_MAX)));
}

void PendingFile::Discard()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    ::unlink(temp_.c_str());
}
