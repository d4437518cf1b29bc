#include "raster/import.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/pending_file.h"
#include "codec/tempfiles.h"
#include "raster/quantize.h"
#include "raster/readers.h"

namespace {

enum : int { kTextCannotOpen = 5063, kTextNotAPicture = 5084 };

const char* TextOf(ConvertContext& ctx, int id)
{
    const char* text = ctx.host.Text(id);
    return text ? text : "";
}

void ShowText(ConvertContext& ctx, int id) { ctx.messages.Error(TextOf(ctx, id)); }

void ShowReadError(ConvertContext& ctx, const ReadError& error)
{
    if (!error.TextId) {
        ctx.messages.Error(error.Text.c_str());
        return;
    }
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, TextOf(ctx, error.TextId), error.Width, error.Height);
    ctx.messages.Error(buffer);
}

// Opens an input picture for reading without waiting, so that a FIFO or a device cannot
// hold the open up; only a plain file (or a link to one) is read, in blocking mode again.
std::FILE* OpenPlainFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file = fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

// The wait message for the length of one conversion; hidden on every way out.
class WaitScope {
public:
    WaitScope(ConvertObserver* wait, const char* text) : wait_(wait)
    {
        if (!wait_) return;
        wait_->Show(text);
        wait_->ProcessEvents();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    ~WaitScope()
    {
        if (wait_) wait_->Close();
    }
    bool ClosedByUser()
    {
        if (!wait_) return false;
        wait_->ProcessEvents();
        return wait_->ClosedByUser();
    }

private:
    ConvertObserver* wait_;
};

// Reads the picture, writes it as a GIF into the temporary folder, and makes
// that file the current one.
bool ConvertFile(std::string& currentName, ConvertContext& ctx, bool jpeg)
{
    WaitScope wait(ctx.wait, jpeg ? "JPEG > GIF" : "BMP > GIF");
    RasterPicture picture;
    ReadError error;
    {
        std::FILE* file = OpenPlainFile(currentName);
        if (!file) {
            ShowText(ctx, kTextCannotOpen);
            return false;
        }
        const bool read = jpeg ? ReadJpeg(file, picture, error) : ReadBmp(file, picture, error);
        std::fclose(file);
        if (!read) {
            ShowReadError(ctx, error);
            return false;
        }
    }
    if (wait.ClosedByUser()) return false;

    // The temporary folder + the picture's base name + ".gif"; an older file of that name
    // is replaced.
    const std::string folder = TempFolder(ctx.tempFolder);
    if (folder.empty()) {
        ShowText(ctx, kTextCannotOpen);
        return false;
    }
    const std::string target = TempName(folder, currentName, "gif");
    int result;
    if (picture.Indexed) {
        result = SaveBitmap(target, picture);
    } else {
        QuantizedPicture q;
        Quantize(picture.Pixels.get(), picture.Width, picture.Height, picture.Width % 4, q);
        picture.Pixels.reset();
        result = SaveIndexed(target, q.Indices.get(), q.Palette, picture.Width, picture.Height);
    }
    // A picture that could not be written stops the open: the target name might hold an
    // older file of the same name, which must not be taken for this picture.
    if (result != 0) {
        ShowText(ctx, kTextCannotOpen);
        return false;
    }
    currentName = target;
    return true;
}

// The header, colour table, image descriptor, LZW data and trailer of a one-image file,
// written beside the target and renamed into place once complete.
int WriteSingleImage(const std::string& fileName, const uint8_t* pixels, size_t stride, const uint8_t* palette,
                     int width, int height)
{
    if (!pixels || !palette || width <= 0 || height <= 0 || width > 65535 || height > 65535) return 5;
    PendingFile out(fileName);
    std::FILE* file = out.File();
    if (!file) return 5;

    uint8_t head[13 + 768 + 10 + 1];
    std::memcpy(head, "GIF89a", 6);
    head[6] = uint8_t(width);
    head[7] = uint8_t(width >> 8);
    head[8] = uint8_t(height);
    head[9] = uint8_t(height >> 8);
    head[10] = 0xF7;  // global table of 256 entries, 8-bit colour resolution
    head[11] = 0;
    head[12] = 0;
    std::memcpy(head + 13, palette, 768);
    uint8_t* d = head + 13 + 768;
    d[0] = 0x2C;
    d[1] = d[2] = d[3] = d[4] = 0;
    d[5] = uint8_t(width);
    d[6] = uint8_t(width >> 8);
    d[7] = uint8_t(height);
    d[8] = uint8_t(height >> 8);
    d[9] = 0x07;
    d[10] = 8;  // LZW minimum code size
    bool ok = out.Put(head, sizeof head);

    if (ok) {
        GIFSAVE coder;
        coder.File = file;
        coder.Pixels = pixels;
        coder.Stride = stride;
        coder.Width = width;
        coder.Height = height;
        ok = coder.Encode(8) && !coder.WriteFailed;
    }
    const uint8_t trailer = 0x3B;
    ok = ok && out.Put(&trailer, 1);
    if (!ok) out.Fail(EIO);
    return out.Commit() ? 0 : 5;
}

}  // namespace

int GIFSAVE::ReadBytes(uint8_t* buffer, int n)
{
    int given = 0;
    while (given < n && Row < Height && Width > 0) {
        const int take = std::min(n - given, Width - Column);
        std::memcpy(buffer + given, Pixels + size_t(Row) * Stride + size_t(Column), size_t(take));
        given += take;
        Column += take;
        if (Column == Width) {
            Column = 0;
            ++Row;
        }
    }
    return given;
}

void GIFSAVE::PutRow(const uint8_t* bytes, int n)
{
    if (n > 0 && std::fwrite(bytes, 1, size_t(n), File) != size_t(n)) WriteFailed = true;
}

int SaveBitmap(const std::string& fileName, const RasterPicture& picture)
{
    if (!picture.Indexed) return 5;
    return WriteSingleImage(fileName, picture.Pixels.get(), picture.Stride(), picture.Palette, picture.Width,
                            picture.Height);
}

int SaveIndexed(const std::string& fileName, const uint8_t* indices, const uint8_t* palette, int width, int height)
{
    return WriteSingleImage(fileName, indices, size_t(width > 0 ? width : 0), palette, width, height);
}

// Whatever goes wrong inside a conversion ends it here with its own text.
static bool ConvertCaught(std::string& currentName, ConvertContext& ctx, bool jpeg)
{
    try {
        return ConvertFile(currentName, ctx, jpeg);
    } catch (const std::bad_alloc&) {
        ctx.messages.Error("There is not enough memory to convert the picture.");
    } catch (const std::exception& e) {
        ctx.messages.Error(e.what());
    }
    return false;
}

bool ConvertJpeg(std::string& currentName, ConvertContext& ctx) { return ConvertCaught(currentName, ctx, true); }

PictureKind SniffPicture(const std::string& fileName)
{
    // A folder, a FIFO or a device is no picture file, whatever it would give to read.
    std::FILE* file = OpenPlainFile(fileName);
    if (!file) return PictureKind::Unreadable;
    uint8_t first[3] = {};
    const size_t got = std::fread(first, 1, 3, file);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) return PictureKind::Unreadable;
    if (got == 3 && std::memcmp(first, "GIF", 3) == 0) return PictureKind::Gif;
    if (got == 3 && first[0] == 0xFF && first[1] == 0xD8 && first[2] == 0xFF) return PictureKind::Jpeg;
    if (got >= 2 && first[0] == 'B' && first[1] == 'M') return PictureKind::Bmp;
    return PictureKind::Other;
}

bool ConvertPicture(std::string& currentName, ConvertContext& ctx)
{
    switch (SniffPicture(currentName)) {
    case PictureKind::Unreadable: ShowText(ctx, kTextCannotOpen); return false;
    case PictureKind::Gif: return true;
    case PictureKind::Jpeg: return ConvertJpeg(currentName, ctx);
    case PictureKind::Bmp: return ConvertCaught(currentName, ctx, false);
    case PictureKind::Other: break;
    }
    ShowText(ctx, kTextNotAPicture);
    return false;
}
