// BMP and JPEG inputs of the command-line tool: converted to a GIF first, as the program
// converts a picture it opens, into the temporary folder the command gives (a folder of the
// command's own). The converted files go when the process ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "codec/tempfiles.h"
#include "raster/import.h"

namespace {

// Full names only, so that removing them at exit needs nothing else that may be gone.
struct ConvertedFiles {
    std::mutex lock;  // a batch converts on several threads
    std::vector<std::string> names;
    ~ConvertedFiles()
    {
        for (const std::string& f : names) unlink(f.c_str());
    }
};

ConvertedFiles& Converted()
{
    static ConvertedFiles files;
    return files;
}

// Messages of the conversion become error lines naming the input.
class ReportedMessages : public ConvertMessages {
public:
    ReportedMessages(CliHost& host, const std::string& in) : host_(host), in_(in) {}
    void Error(const char* text) override { host_.ReportProblem(in_ + ": " + text); }

private:
    CliHost& host_;
    const std::string& in_;
};

}  // namespace

namespace {

template <class Folder>
bool Prepare(const std::string& in, CliHost& host, std::string& gifPath, const Folder& folder)
{
    gifPath = in;
    // A GIF, a file that cannot be read or one that is no picture at all goes to the GIF
    // reader, whose messages say so as for any other input.
    const PictureKind kind = SniffPicture(in);
    if (kind != PictureKind::Jpeg && kind != PictureKind::Bmp) return true;

    const std::string& tempFolder = folder();
    ReportedMessages messages(host, in);
    ConvertContext ctx{host, messages, nullptr, tempFolder};
    std::string current = in;
    if (!ConvertPicture(current, ctx)) return false;
    {
        std::lock_guard<std::mutex> hold(Converted().lock);
        Converted().names.push_back(current);
    }
    gifPath = current;
    return true;
}

}  // namespace

bool PrepareInput(const std::string& in, CliHost& host, std::string& gifPath, const std::string& tempFolder)
{
    return Prepare(in, host, gifPath, [&]() -> const std::string& { return tempFolder; });
}

bool PrepareInput(const std::string& in, CliHost& host, std::string& gifPath, const ScopedTempDir& temp)
{
    return Prepare(in, host, gifPath, [&]() -> const std::string& { return temp.Path(); });
}

bool StdinInput(const std::string& tempFolder, std::string& path)
{
    path = tempFolder + "/stdin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        CliProblem("ombrelt-cli: cannot keep standard input in %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(Converted().lock);
        Converted().names.push_back(path);
    }
    char buffer[1 << 16];
    long long total = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            CliProblem("ombrelt-cli: cannot read standard input: %s", std::strerror(errno));
            ::close(fd);
            return false;
        }
        total += n;
        if (total > kMaxStdinBytes) {
            CliProblem("ombrelt-cli: standard input holds more than %lld bytes, more than a GIF that can be loaded; "
                       "nothing was read", kMaxStdinBytes);
            ::close(fd);
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                CliProblem("ombrelt-cli: cannot keep standard input in %s: %s", path.c_str(), std::strerror(errno));
                ::close(fd);
                return false;
            }
            done += w;
        }
    }
    if (::close(fd) != 0) {
        CliProblem("ombrelt-cli: cannot keep standard input in %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
