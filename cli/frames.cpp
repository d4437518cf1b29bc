// --frames IN DIR: every frame as the view composes it, written as DIR/frame-NNNN.png
// (RGBA: pixels that no frame covered, or that a disposal cleared, are transparent).
//
// Names are used byte for byte as given (never through QString, which would turn bytes
// that are not UTF-8 into U+FFFD). The frames are written into a hidden folder inside DIR
// and moved into place only once the whole export has succeeded, so a run that fails or
// is killed never leaves frames that could pass for a complete export; hidden folders of
// killed runs are removed by the next run into the same DIR.
#include <QBuffer>
#include <QImage>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "codec/filewalk.h"
#include "codec/gif_model.h"
#include "codec/tempfiles.h"
#include "kelvo/view/gifloader.h"

namespace {

constexpr const char* kStagingPrefix = ".ombrelt-frames-";

std::string Errno() { return std::strerror(errno); }

// The input's bytes: a plain file only (a FIFO or a device is refused at once, without
// waiting for a writer), at most kMaxGifBytes.
bool ReadInput(const std::string& path, QByteArray& bytes, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = Errno();
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ok = false;
    } else if (ok && st.st_size > kMaxGifBytes) {
        why = "larger than " + std::to_string(kMaxGifBytes >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = Errno();
                ok = false;
                break;
            }
            if (n == 0) break;
            done += n;
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

// mkdir -p, byte for byte; true when the folder exists at the end. created: the last
// component was made by this call.
bool MakeFolder(const std::string& path, bool& created)
{
    created = false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), 0777) != 0) return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    created = true;
    return true;
}

void RemoveFolder(const std::string& dir)
{
    for (const std::string& name : FolderEntries(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// "frame-" then four or more digits then ".png": the names this command writes.
bool IsFrameName(const std::string& name)
{
    if (name.size() < 14 || name.compare(0, 6, "frame-") != 0 || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    return std::all_of(name.begin() + 6, name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

// Hidden folders left by runs that were killed: their process is gone.
void RemoveDeadStaging(const std::string& dir)
{
    const size_t prefix = std::strlen(kStagingPrefix);
    for (const std::string& name : FolderEntries(dir)) {
        if (name.compare(0, prefix, kStagingPrefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix, nullptr, 10);
        if (pid > 0 && (kill(pid_t(pid), 0) == 0 || errno != ESRCH)) continue;
        struct stat st;
        const std::string path = dir + "/" + name;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) RemoveFolder(path);
    }
}

bool WriteWhole(const std::string& path, const QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const int err = errno;
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok) {
        unlink(path.c_str());
        errno = done == bytes.size() ? errno : (err ? err : ENOSPC);
    }
    return ok;
}

// Writes each composed frame into the staging folder as soon as it is done, so no frame
// stays in memory; stops once the pictures together would pass the view's budget.
class FrameWriter : public GIFImage {
public:
    explicit FrameWriter(const std::string& staging) : GIFImage(nullptr, 0), staging_(staging) { ClearToTransparent = true; }

    bool FrameDone(const QImage& work, const uint8_t control[4], const QRect&) override
    {
        // A view holding these frames would charge each its picture and its record.
        const qint64 cost = qint64(std::max(1, work.width())) * std::max(1, work.height()) * 4 + kFrameOverheadBytes;
        if (spent + cost > kMaxComposedBytes) {
            overBudget = true;
            return false;
        }
        spent += cost;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", FrameCount - 1);
        // A frame with no area (an empty logical screen) is written as one transparent pixel.
        QImage picture = work.isNull() ? QImage(1, 1, QImage::Format_ARGB32) : work;
        if (work.isNull()) picture.fill(0u);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG") || !WriteWhole(staging_ + "/" + name, png)) {
            failed = name;
            failure = errno ? Errno() : "the picture could not be encoded";
            return false;
        }
        written.push_back(name);
        lines.push_back(std::string(name) + " " + std::to_string(ControlDelay(control) * 10) + " ms");
        return true;
    }

    std::vector<std::string> written;   // names inside the staging folder, in order
    std::vector<std::string> lines;
    std::string failed, failure;        // the frame file that could not be written, and why
    bool overBudget = false;
    qint64 spent = 0;

private:
    std::string staging_;
};

}  // namespace

int RunFrames(int argc, char** argv)
{
    std::vector<std::string> plain;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q"))
            Output().quiet = true;
        else
            plain.push_back(argv[i]);
    }
    if (plain.size() != 2) {
        std::fprintf(stderr, "usage: ombrelt-cli --frames [--quiet] IN DIR\n");
        return 2;
    }
    const std::string& in = plain[0];
    std::string outDir = plain[1];
    while (outDir.size() > 1 && outDir.back() == '/') outDir.pop_back();
    // A converted BMP or JPEG (or standard input) goes to a temporary folder of this run's own.
    ScopedTempDir temp(true);
    CliHost host;
    std::string source = in, gifPath;
    if (in == "-" && !StdinInput(TempFolder(temp.Path()), source)) return 1;
    if (!PrepareInput(source, host, gifPath, temp)) return 1;

    QByteArray bytes;
    std::string why;
    if (!ReadInput(gifPath, bytes, why)) {
        CliProblem("ombrelt-cli: Bad open for %s: %s", in.c_str(), why.c_str());
        return 1;
    }
    bool created = false;
    if (!MakeFolder(outDir, created)) {
        CliProblem("ombrelt-cli: cannot create the folder %s: %s", outDir.c_str(), Errno().c_str());
        return 1;
    }
    RemoveDeadStaging(outDir);
    std::string staging = outDir + "/" + kStagingPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(staging.data())) {
        CliProblem("ombrelt-cli: cannot write into the folder %s: %s", outDir.c_str(), Errno().c_str());
        if (created) rmdir(outDir.c_str());
        return 1;
    }

    FrameWriter writer(staging);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const int code = writer.Decode(&buffer);
    auto abandon = [&] {
        RemoveFolder(staging);
        if (created) rmdir(outDir.c_str());
    };
    if (!writer.failed.empty()) {
        abandon();
        CliProblem("ombrelt-cli: cannot write %s/%s: %s", outDir.c_str(), writer.failed.c_str(), writer.failure.c_str());
        return 1;
    }
    if (code != GifOk && !writer.overBudget) {
        abandon();
        CliProblem("ombrelt-cli: %s: %s", in.c_str(), GIFImage::ResultText(code));
        return 1;
    }
    if (writer.written.empty()) {
        abandon();
        CliProblem("ombrelt-cli: %s: no frame could be read", in.c_str());
        return 1;
    }

    // Frame files of an earlier, longer run into the same folder would pass for frames of
    // this picture: remove those this run does not write. Only names of the shape written
    // here are touched, and only plain files.
    bool stale = false;
    for (const std::string& name : FolderEntries(outDir)) {
        if (!IsFrameName(name) || std::find(writer.written.begin(), writer.written.end(), name) != writer.written.end())
            continue;
        const std::string path = outDir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (unlink(path.c_str()) != 0) {
            CliProblem("ombrelt-cli: cannot remove the old frame %s: %s", path.c_str(), Errno().c_str());
            stale = true;
        }
    }
    if (stale) {
        abandon();
        return 1;
    }
    for (const std::string& name : writer.written) {
        if (std::rename((staging + "/" + name).c_str(), (outDir + "/" + name).c_str()) != 0) {
            CliProblem("ombrelt-cli: cannot write %s/%s: %s", outDir.c_str(), name.c_str(), Errno().c_str());
            abandon();
            return 1;
        }
    }
    rmdir(staging.c_str());
    if (!Output().quiet)
        for (const std::string& line : writer.lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (writer.overBudget) {
        CliProblem("ombrelt-cli: %s: stopped after %zu frame(s): the pictures of the next one would pass the view's "
                   "limit of %lld MiB; only these frames were written",
                   in.c_str(), writer.written.size(), kMaxComposedBytes >> 20);
        return 1;
    }
    return 0;
}
