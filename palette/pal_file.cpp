/*
 * Turns a list of colours into the bytes of a RIFF palette file and back, and moves those bytes to
 * and from disk. Reading is split in two: a fixed buffer is filled from the file, then the parser
 * takes no more entries than the bytes received can hold. Writing builds the whole file in memory
 * before the disk is touched, and the count that the pending file's commit returns decides whether
 * it worked.
 */
#include "palette/pal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "codec/pending_file.h"

namespace {

constexpr size_t kHeader = 24;
constexpr size_t kMaxEntries = 256;

// Overwrites bytes that already exist, so out must reach at least to at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

}  // namespace

std::vector<uint8_t> PalFileBytes(const std::vector<uint32_t>& colours)
{
    // The count field has 16 bits, so a longer list is cut at 65535 colours.
    const size_t count = std::min(colours.size(), size_t(0xFFFF));
    std::vector<uint8_t> out(kHeader + 4 * count, 0);
    std::memcpy(out.data(), "RIFF", 4);
    // A RIFF size leaves out the first 8 bytes: with 2 colours the file is 32 bytes long, this
    // field is 24 and the chunk size below is 12.
    Put32(out, 4, uint32_t(16 + 4 * count));
    std::memcpy(out.data() + 8, "PAL data", 8);
    Put32(out, 16, uint32_t(4 + 4 * count));
    Put16(out, 20, 0x0300);
    Put16(out, 22, uint32_t(count));
    for (size_t k = 0; k < count; ++k) {
        const uint32_t c = colours[k];
        out[kHeader + 4 * k] = uint8_t(c);
        out[kHeader + 4 * k + 1] = uint8_t(c >> 8);
        out[kHeader + 4 * k + 2] = uint8_t(c >> 16);
    }
    return out;
}

bool ParsePalFile(const uint8_t* data, size_t size, std::vector<uint32_t>& colours)
{
    if (!data || size < kHeader) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "PAL data", 8) != 0) return false;
    size_t n = size_t(data[22]) | size_t(data[23]) << 8;
    // A 33-byte file that announces 5 entries gives (33 - 24) / 4 = 2; the odd byte is dropped.
    n = std::min({n, kMaxEntries, (size - kHeader) / 4});
    if (n == 0) return false;
    colours.clear();
    for (size_t k = 0; k < n; ++k) {
        const uint8_t* e = data + kHeader + 4 * k;
        colours.push_back(uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16);
    }
    return true;
}

PalRead ReadPalFile(const std::string& path, std::vector<uint32_t>& colours)
{
    // Non-blocking, so that a pipe or a device under a .pal name cannot hang the editor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return PalRead::CannotOpen;
    struct stat st;
    // Asked of the open descriptor, so the answer is about the very file that is read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return PalRead::CannotOpen;
    }
    uint8_t buf[kHeader + 4 * kMaxEntries];
    size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
        if (r < 0 && errno == EINTR) continue;
        // End of file and a read error both stop here; the parser then judges what has arrived.
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    return ParsePalFile(buf, got, colours) ? PalRead::Ok : PalRead::NotPalette;
}

bool WritePalFile(const std::string& path, const std::vector<uint32_t>& colours, int* error)
{
    // Over a link the passing file goes beside the file it points to, so the rename
    // replaces that file and the link stays.
    std::string real = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            real = resolved;
            std::free(resolved);
        }
    }
    int mode = 0666;
    if (stat(real.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (error) *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        mode = int(st.st_mode & 07777);
    }
    const std::vector<uint8_t> bytes = PalFileBytes(colours);
    PendingFile out(real, mode);
    out.Put(bytes.data(), bytes.size());
    const uint32_t written = out.Commit();
    if (written != bytes.size()) {
        // A short count without an errno must still give the caller a nonzero error.
        if (error) *error = out.Error() ? out.Error() : EIO;
        return false;
    }
    if (mode != 0666) ::chmod(real.c_str(), mode_t(mode));  // the umask must not narrow them
    if (error) *error = 0;
    return true;
}
