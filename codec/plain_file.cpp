/*
 * Opens the path without waiting, checks on the open descriptor itself that it is a regular file,
 * then restores blocking mode and wraps the descriptor in a stream.
 */
#include "codec/plain_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::FILE* OpenPlainFile(const std::string& path, struct stat* status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE* file = nullptr;
    int error = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || flags < 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    else if (!(file = fdopen(fd, "rb")))
        error = errno;
    if (!file) {
        ::close(fd);
        // Set last, because close() may itself change errno.
        errno = error ? error : EIO;
        return nullptr;
    }
    if (status) *status = st;
    return file;
}
