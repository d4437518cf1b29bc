#include "optimiser/tempfiles.h"

#include <cerrno>
#include <cstdlib>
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

std::string TempName(const std::string& source, const std::string& ext)
{
    std::string name = source;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return PrivateTempDir() + "/" + name + "." + ext;
}
