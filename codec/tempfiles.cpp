#include "codec/tempfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we made ourselves: a real directory (not a link), ours, closed to others.
bool IsPrivateDir(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string MakePrivateTempDir()
{
    const char* env = std::getenv("TMPDIR");
    std::string base = (env && *env) ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();

    std::string dir = base + "/ombrelt-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateDir(dir)) return dir;
    }
    // The usual name is taken by something that is not ours: use a fresh random one.
    std::string pattern = base + "/ombrelt-XXXXXX";
    if (mkdtemp(pattern.data())) return pattern;
    return std::string();
}

}  // namespace

std::string PrivateTempDir()
{
    static std::string dir;
    if (dir.empty() || !IsPrivateDir(dir)) dir = MakePrivateTempDir();
    return dir;
}

std::string TempFolder(const std::string& folder) { return folder.empty() ? PrivateTempDir() : folder; }

std::string TempName(const std::string& folder, const std::string& source, const std::string& ext)
{
    std::string name = source;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return folder + "/" + name + "." + ext;
}

std::string TempName(const std::string& source, const std::string& ext)
{
    return TempName(PrivateTempDir(), source, ext);
}

ScopedTempDir::ScopedTempDir()
{
    const std::string base = PrivateTempDir();
    if (base.empty()) return;
    std::string pattern = base + "/run-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
}

ScopedTempDir::~ScopedTempDir()
{
    if (path_.empty()) return;
    // Only plain files of our own run are in it.
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            unlink((path_ + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(path_.c_str());
}

namespace {

bool Fail(std::string* error, const std::string& what)
{
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(error, from);

    // Saving over a link saves into the file it points to: the passing file goes beside
    // that file, so the rename replaces it and the link stays. A dangling link has no
    // file to save into and is replaced like a plain name.
    std::string real = to;
    struct stat link;
    if (lstat(to.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(to.c_str(), nullptr)) {
            real = resolved;
            std::free(resolved);
        }
    }

    const size_t slash = real.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : real.substr(0, slash + 1);
    std::string name = real.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    const int out = mkstemp(temp.data());
    if (out < 0) {
        const int err = errno;
        close(in);
        errno = err;
        return Fail(error, folder);
    }

    mode_t mode;
    struct stat st;
    if (stat(real.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    // errno of the first failure, and which file it concerns.
    int err = 0;
    std::string what = to;
    char buf[65536];
    while (!err) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) {
                err = errno;
                what = from;
            }
            continue;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = write(out, buf + done, size_t(n - done));
            if (w > 0)
                done += w;
            else if (w == 0)
                err = ENOSPC;
            else if (errno != EINTR)
                err = errno;
        }
    }
    if (!err && fchmod(out, mode) != 0) err = errno;
    if (!err && fsync(out) != 0) err = errno;
    if (close(out) != 0 && !err) err = errno;
    close(in);
    if (!err && rename(temp.c_str(), real.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        errno = err;
        return Fail(error, what);
    }
    return true;
}
