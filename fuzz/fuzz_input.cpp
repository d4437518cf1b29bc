/*
 * Puts each input into one file, whose name is fixed by the first call, extension included, and
 * aborts when it cannot be written in full.
 */
#include "fuzz/fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

const std::string& FuzzFile(const uint8_t* data, size_t size, const char* extension)
{
    static std::string name;
    if (name.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        name = std::string(tmp && *tmp ? tmp : "/tmp") + "/ombrelt-fuzz-" + std::to_string(getpid()) + extension;
        std::atexit([] { unlink(name.c_str()); });
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(name.c_str());
        std::abort();
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(name.c_str());
            std::abort();
        }
        done += size_t(n);
    }
    ::close(fd);
    return name;
}
