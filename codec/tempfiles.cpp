/*
 * Provides a temporary folder private to the user, unique subfolders for single runs, and file
 * replacement through PendingFile. PrivateTempDir caches the folder but checks it again on each
 * call; ScopedTempDir makes its own folder inside it and removes that on destruction. Both
 * ReplaceFile versions feed the data to a PendingFile, commit it and then ask it for an error, so
 * a failure at any step comes back as text.
 */
#include "codec/tempfiles.h"

#include "codec/filewalk.h"
#include "codec/pending_file.h"
#include "codec/plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we made ourselves: a real directory (not a link), ours, closed to others.
bool IsPrivateDir(const std::string& path)
{
    struct stat st;
    // lstat looks at the entry itself, so a link to a directory fails the S_ISDIR test. Mode 0700
    // passes the 077 mask; 0750 leaves 050 and is refused.
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string MakePrivateTempDir()
{
    const char* env = std::getenv("TMPDIR");
    std::string base = (env && *env) ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();

    std::string dir = base + "/ombrelt-" + std::to_string(geteuid());
    // EEXIST is the normal case after the first run; the check below is made either way.
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateDir(dir)) return dir;
    }
    // The usual name is taken by something that is not ours: use a fresh random one.
    std::string pattern = base + "/ombrelt-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data())) return pattern;
    return std::string();
}

}  // namespace

std::string PrivateTempDir()
{
    static std::string dir;
    // The folder may have been removed or opened to others since the last call, so the result can
    // change during a run.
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
    // With ext "bmp", "pics/cat.small.gif" ends in "/cat.small.bmp". A leading dot is no
    // extension: ".gif" stays whole.
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return folder + "/" + name + "." + ext;
}

std::string TempName(const std::string& source, const std::string& ext)
{
    return TempName(PrivateTempDir(), source, ext);
}

ScopedTempDir::ScopedTempDir(bool onFirstUse)
{
    if (!onFirstUse) Make();
}

void ScopedTempDir::Make() const
{
    // Set before anything can fail, so a failed attempt is not repeated and Path() stays empty.
    made_ = true;
    const std::string base = PrivateTempDir();
    if (base.empty()) return;
    std::string pattern = base + "/run-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
}

const std::string& ScopedTempDir::Path() const
{
    if (!made_) Make();
    return path_;
}

ScopedTempDir::~ScopedTempDir()
{
    if (path_.empty()) return;
    // Only plain files of our own run are in it.
    for (const std::string& name : FolderEntries(path_)) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
}

bool ReplaceFile(const std::vector<uint8_t>& bytes, const std::string& to, std::string* error)
{
    PendingFile out(to);
    const bool opened = out.File() != nullptr;
    if (opened) {
        // In pieces, as any stream is written (the buffer of the file gathers them).
        constexpr size_t kPiece = 4096;
        // 10000 bytes go out as 4096, 4096 and 1808. A failed Put() ends the loop.
        for (size_t at = 0; at < bytes.size() && out.Put(bytes.data() + at, std::min(kPiece, bytes.size() - at));)
            at += kPiece;
        out.Commit(true);  // an empty result gives an empty file
        if (!out.Error()) return true;
    }
    if (error) {
        *error = opened ? to : out.Folder();
        error->append(": ").append(std::strerror(out.Error() ? out.Error() : EIO));
    }
    return false;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error)
{
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + ": " + std::strerror(err ? err : EIO);
        return false;
    };
    std::FILE* in = OpenPlainFile(from);
    if (!in) return fail(from, errno);
    // Created only once the source is open, so an unreadable source never gets as far as a pending
    // file.
    PendingFile out(to);
    if (!out.File()) {
        std::fclose(in);
        return fail(out.Folder(), out.Error());
    }
    char buf[65536];
    int readError = 0;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n && !out.Put(buf, n)) break;
        // A short count means end of file or a read error; only ferror tells them apart.
        if (n < sizeof buf) {
            if (std::ferror(in)) readError = errno ? errno : EIO;
            break;
        }
    }
    std::fclose(in);
    if (readError) {
        // Put() saw only good data, so the read error has to be handed over before Commit().
        out.Fail(readError);
        out.Commit();
        return fail(from, readError);
    }
    // An empty source gives an empty copy.
    out.Commit(true);
    if (out.Error()) return fail(to, out.Error());
    return true;
}
