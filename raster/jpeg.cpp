// JPEG pictures through libjpeg, decoded whole to blue, green, red rows. libjpeg reports
// fatal errors through a callback that must not return; ours jumps back to the entry of
// ReadJpeg, so a damaged file ends with libjpeg's own message instead of ending the process.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "raster/readers.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about the picture's data mean a damaged file, not a picture with grey or flat
// rows where the data stopped: scan data that ends early (at the end of the file, or at a
// marker such as an end marker glued onto a cut file), codes that do not decode (an
// arithmetic decoder fills what follows with zeros without a word), lost restart markers
// and scans out of order. Other warnings (an unknown JFIF revision, a damaged ICC profile,
// stray bytes between whole segments) leave the pixels as they were coded and go nowhere.
bool DamagesPixels(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && DamagesPixels(cinfo->err->msg_code)) ErrorExit(cinfo);
    if (level < 0) cinfo->err->num_warnings++;
}

// A progressive file can hold any number of scans, each a pass over the whole picture.
constexpr int kMaxScans = 500;

void Progress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "The JPEG file has more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

}  // namespace

bool ReadJpeg(std::FILE* file, RasterPicture& picture, ReadError& error)
{
    std::rewind(file);
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.message[0] = 0;

    // Nothing with a destructor is made between here and the end of decoding, so a jump
    // back skips no clean-up: the picture is the caller's, the ink row libjpeg's own.
    picture = RasterPicture();

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        picture.Pixels.reset();
        error.TextId = 0;
        error.Text = err.message[0] ? err.message : "The JPEG picture cannot be read";
        error.Text += ".";
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = Progress;
    cinfo.progress = &progress;
    // libjpeg's own working memory; the picture itself is checked below.
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    if (!CheckPictureSize(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);

    const size_t w = cinfo.output_width, rows = cinfo.output_height;
    picture.Width = int(w);
    picture.Height = int(rows);
    picture.SourceBits = 8 * cinfo.num_components;
    picture.Indexed = false;
    const size_t stride = picture.Stride();
    picture.Pixels.reset(new (std::nothrow) uint8_t[stride * rows]);
    if (!picture.Pixels) {
        jpeg_destroy_decompress(&cinfo);
        error.TextId = 0;
        error.Text = "There is not enough memory to read the JPEG picture.";
        return false;
    }
    JSAMPROW cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                        JDIMENSION(w * 4), 1)[0]
                            : nullptr;

    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* out = picture.Pixels.get() + size_t(cinfo.output_scanline) * stride;
        std::memset(out + 3 * w, 0, stride - 3 * w);
        JSAMPROW target = cmyk ? cmykRow : out;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
        if (!cmyk) continue;
        // Adobe's files store the inks inverted; others as printed.
        const bool inverted = cinfo.saw_Adobe_marker;
        for (size_t x = 0; x < w; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
            out[3 * x] = Mul255(y, k);
            out[3 * x + 1] = Mul255(m, k);
            out[3 * x + 2] = Mul255(c, k);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
