/*
 * Converts between surfaces, whose pixels are 0xRRGGBB integers, and 8-bit RGB PNG rows. Both
 * directions pass one row at a time through a byte buffer and let libpng report errors by a jump
 * back to a setjmp point, which releases the libpng structures and returns false. Writing goes to
 * a temporary file that is renamed at the end, and reading fills a local surface that is moved out
 * at the end, so a failure leaves the caller's file or surface as it was.
 */
#include "platform/gdi/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Closes the file on the return paths that do not do so themselves.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng's own handlers print; errors here go back to the setjmp quietly.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped and libpng carries on; unlike an error, they do not make the call fail.
void QuietWarning(png_structp, png_const_charp) {}

} // namespace

// The area is cut to the surface first. An empty intersection returns false before a file is
// created.
bool WritePng(const Surface& surface, const std::string& path, const RECT* area)
{
    RECT r{0, 0, surface.Width(), surface.Height()};
    if (area) {
        r.left = std::max(r.left, area->left);
        r.top = std::max(r.top, area->top);
        r.right = std::min(r.right, area->right);
        r.bottom = std::min(r.bottom, area->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);

    // In the same directory as the target, so the rename stays within one file system and can
    // replace the target in one step.
    const std::string temp = path + ".tmp";
    File f(std::fopen(temp.c_str(), "wb"));
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in the calls below resumes here with a nonzero value. The row buffer and the
    // file were created earlier, so the jump skips no destructor. The file is closed before it is
    // removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        f.reset();
        std::remove(temp.c_str());
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = surface.Row(y) + r.left;
        for (int x = 0; x < w; ++x) {
            // Red is in bits 16 to 23: 0x336699 becomes the bytes 33 66 99. The casts drop the
            // higher bits.
            row[x * 3] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Output is buffered, so a full disk may show up only at this flush, after libpng has finished
    // without an error.
    const bool ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
    f.reset();
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Surface& out)
{
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Declared before setjmp so a longjmp leaves nothing half-built on the stack.
    Surface result;
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.get());
    // A picture wider or higher than this fails inside png_read_info and lands in the setjmp
    // branch. The area is checked separately below, before the surface is allocated.
    png_set_user_limits(png, Surface::kMaxSide, Surface::kMaxSide);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Together these four turn palette, grey, 16-bit and transparent pictures into three 8-bit
    // channels. Expanding also turns a transparency chunk into alpha, which is then stripped.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    // Must follow the transformations and precede the queries below, which then describe the
    // converted rows and not those in the file.
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || uint64_t(w) * h > uint64_t(Surface::kMaxPixels)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    result = Surface(static_cast<int>(w), static_cast<int>(h));
    row.resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            uint32_t* dst = result.Row(static_cast<int>(y));
            // In an interlaced picture a pass supplies some of the pixels, and libpng leaves the
            // others in the buffer untouched. The buffer is shared by all rows, so this row's
            // earlier pixels are put back first; otherwise those of the row before would be stored
            // here.
            if (passes > 1)
                for (png_uint_32 x = 0; x < w; ++x) {
                    row[x * 3] = static_cast<png_byte>(dst[x] >> 16);
                    row[x * 3 + 1] = static_cast<png_byte>(dst[x] >> 8);
                    row[x * 3 + 2] = static_cast<png_byte>(dst[x]);
                }
            png_read_row(png, row.data(), nullptr);
            for (png_uint_32 x = 0; x < w; ++x)
                dst[x] = uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
        }
    // Reads the chunks after the pixels, so damage libpng finds there still fails the call before
    // out is changed.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(result);
    return true;
}
