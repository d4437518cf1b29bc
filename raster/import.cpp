#include "raster/import.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/gif_model.h"
#include "codec/gif_stream_writer.h"
#include "codec/plain_file.h"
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

// A one-image file: a 256-entry global table, one image at the corner, 8-bit codes.
int WriteSingleImage(const std::string& fileName, const uint8_t* pixels, size_t stride, const uint8_t* palette,
                     int width, int height)
{
    if (!pixels || !palette || width <= 0 || height <= 0 || width > 65535 || height > 65535) return 5;
    uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(header + HdrWidth, uint16_t(width));
    PutLE16(header + HdrHeight, uint16_t(height));
    header[HdrPacked] = 0xF7;  // global table of 256 entries, 8-bit colour resolution
    uint8_t descriptor[10] = {0x2C};
    PutLE16(descriptor + DescWidth, uint16_t(width));
    PutLE16(descriptor + DescHeight, uint16_t(height));
    descriptor[DescPacked] = 0x07;
    GifStreamWriter out(fileName);
    out.Header(header, palette);
    out.Image(descriptor, nullptr, 8, pixels, stride);
    return out.Finish() ? 0 : 5;
}

}  // namespace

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
