/*
 * Reads a PNG through libpng into a bottom-up bitmap with an optional alpha plane. Decode calls
 * DecodeWithLibpng, which drives the library and calls back into the image: SetupFromHeader
 * creates the bitmap, then palette, transparency and resolution are set, and the rows arrive
 * through DirectRow or StoreRow. SetupFromHeader has to come first, since the row methods depend
 * on the bitmap and the channel count it records. An error raised in libpng reaches PngError,
 * which keeps the text in the image and jumps back to the cleanup in DecodeWithLibpng.
 */
#include "image/DibImagePNG.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// Serves as both the I/O pointer and the error pointer of libpng. It lives on the stack of
// DecodeWithLibpng, which destroys the read structure before it returns.
struct PngContext {
    CDibFile* file;
    CDibImagePNG* image;
};

void PngRead(png_structp png, png_bytep data, size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // A short read ends the decode, as png_error does not return.
    if (ctx->file->Read(data, 1, length) != length) png_error(png, "Read Error");
}

// libpng requires that an error handler does not return, hence the jump. The text has to be stored
// before it, because nothing after the jump runs here.
void PngError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    ctx->image->StoreError(message);
    png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on; with a null handler libpng would use its own, which
// prints them.
void PngWarning(png_structp, png_const_charp) {}

enum PngResult { PNG_DECODED, PNG_INFO_ONLY, PNG_FAILED };

// Kept free of C++ objects with destructors: libpng leaves it by longjmp.
PngResult DecodeWithLibpng(CDibImagePNG* image, CDibFile* file) {
    PngContext ctx{file, image};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (!png) {
        image->StoreError("Failed to create PNG structure");
        return PNG_FAILED;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        image->StoreError("Failed to initialize PNG info structure");
        return PNG_FAILED;
    }
    // The pointer itself is volatile because it changes after setjmp and is read after longjmp;
    // otherwise its value there would be indeterminate.
    uint8_t* volatile rows = nullptr;
    // Zero on the first pass, nonzero when PngError jumps here. rows may still be null then, which
    // free accepts.
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return PNG_FAILED;
    }
    png_set_read_fn(png, &ctx, PngRead);
    // No side of an image within the memory bound is longer than its tallest column
    // (every row takes at least 4 bytes); the exact size is checked after the header.
    png_set_user_limits(png, kDibMaxMemory / 4, kDibMaxMemory / 4);
    // Ancillary chunks (text, profiles, suggested palettes) are of no use beyond a
    // few megabytes; a lying length must not allocate gigabytes.
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_set_chunk_cache_max(png, 128);
    // Skipped unread, so a lying length costs nothing: the image uses none of them.
    static const png_byte kIgnored[] = "sPLT\0iCCP\0tEXt\0zTXt\0iTXt\0eXIf\0hIST\0sBIT\0sCAL\0pCAL\0tIME\0oFFs\0";
    // Each name takes five bytes, four letters and a zero. The terminator the compiler adds is
    // subtracted, so 60 / 5 gives 12 names.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, (sizeof(kIgnored) - 1) / 5);
    png_read_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // Escape -1 asks for the dimensions alone, so no bitmap is created.
    if (image->GetEscape() == -1) {
        image->SetInfoOnly(width, height);
        png_destroy_read_struct(&png, &info, nullptr);
        return PNG_INFO_ONLY;
    }
    // The size is checked before libpng allocates its rows for it: a 65-byte file may
    // claim a width of 2^31 - 1.
    if (!CDibImagePNG::FitsMemory(width, height, bitDepth, colorType, png_get_channels(png, info),
                                  image->GetDecodeLimit()))
        png_error(png, "DIBIMAGE_MAX_MEMORY exceeded");
    // The transforms have to be requested before png_read_update_info, so that the row size read
    // later describes the converted rows.
    if (bitDepth == 16) png_set_strip_16(png);
    // Two-bit samples are spread to one byte each, which StoreRow packs into nibbles. Depths 1 and
    // 4 keep the packing of the file.
    if (bitDepth == 2) png_set_packing(png);
    // Palette images pass this test too, but the swap affects RGB samples only.
    if (colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (!image->SetupFromHeader(width, height, bitDepth, colorType, passes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PNG_FAILED;
    }
    // Palette, transparency and resolution.
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (png_get_PLTE(png, info, &palette, &paletteCount) && colorType == PNG_COLOR_TYPE_PALETTE) {
        uint8_t r[256], g[256], b[256];
        const int n = paletteCount < 256 ? paletteCount : 256;
        for (int i = 0; i < n; ++i) {
            r[i] = palette[i].red;
            g[i] = palette[i].green;
            b[i] = palette[i].blue;
        }
        image->SetPalette(static_cast<uint32_t>(n), r, g, b);
        // Limits the search in GetNearestIndex to the entries the file defines.
        image->SetClrImportant(static_cast<uint32_t>(n));
    } else if (image->IsIndexed()) {
        if (bitDepth == 2) {
            // Sample 3 has to show as white. SetGrayPalette over 16 entries steps by 17 and would
            // make it 51.
            const uint8_t grey[4] = {0, 85, 170, 255};
            image->SetPalette(4, grey);
        } else {
            image->SetGrayPalette();
        }
    }
    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    if (png_get_tRNS(png, info, &trans, &transCount, &transColor)) {
        if (colorType == PNG_COLOR_TYPE_RGB && transColor) {
            // The pixels are cut to their high byte at 16 bits, so the key is cut the same way to
            // still match: 0xABCD becomes 0xAB.
            const int shift = bitDepth == 16 ? 8 : 0;
            dib::RgbQuad key{static_cast<uint8_t>(transColor->blue >> shift),
                             static_cast<uint8_t>(transColor->green >> shift),
                             static_cast<uint8_t>(transColor->red >> shift), 0};
            image->SetTransColor(key);
            image->SetTransIndex(0);
        } else if (colorType == PNG_COLOR_TYPE_PALETTE && trans && transCount > 1) {
            dib::RgbQuad* pal = image->GetPalette();
            const uint32_t n = image->GetHeader().biClrUsed;
            // The transparency list may be shorter than the palette; the entries it leaves out are
            // opaque.
            for (uint32_t i = 0; pal && i < n; ++i) pal[i].rgbReserved = i < uint32_t(transCount) ? trans[i] : 255;
            image->EnableAlphaPalette();
        } else if (colorType == PNG_COLOR_TYPE_PALETTE && trans && transCount == 1) {
            image->SetTransIndex(0);
        } else if (colorType == PNG_COLOR_TYPE_GRAY && transColor) {
            // Up to 8 bits the grey sample is itself the palette index; at 16 bits its high byte
            // is.
            image->SetTransIndex(bitDepth == 16 ? transColor->gray >> 8 : transColor->gray);
        }
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit)) {
        if (unit == PNG_RESOLUTION_METER) {
            // Converts dots per metre to dots per inch, rounded: 2835 * 0.0254 is about 72.01 and
            // gives 72.
            image->SetXDPI(static_cast<int32_t>(std::floor(resX * 0.0254 + 0.5)));
            image->SetYDPI(static_cast<int32_t>(std::floor(resY * 0.0254 + 0.5)));
        } else {
            // Without a unit the numbers are taken as they are, and one too large for int32_t
            // becomes 0.
            image->SetXDPI(static_cast<int32_t>(resX > 0x7FFFFFFF ? 0 : resX));
            image->SetYDPI(static_cast<int32_t>(resY > 0x7FFFFFFF ? 0 : resY));
        }
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    if (passes > 1) {
        // libpng combines the passes in the rows it is given, so keep them all.
        const uint64_t total = uint64_t(rowBytes) * height;
        // The buffered rows can be up to twice as wide as those of the bitmap: grey with alpha
        // takes 2 bytes a pixel against 1, and unpacked 2-bit samples take a byte against a
        // nibble.
        if (total > 2 * image->GetDecodeLimit()) png_error(png, "DIBIMAGE_MAX_MEMORY exceeded");
        rows = static_cast<uint8_t*>(std::calloc(total ? total : 1, 1));
        if (!rows) png_error(png, "can't allocate memory");
        for (int pass = 0; pass < passes; ++pass) {
            for (uint32_t y = 0; y < height; ++y) {
                // Cancelling through png_error takes the same cleanup path as a read failure.
                if (image->GetEscape()) png_error(png, "Cancelled");
                png_read_row(png, rows + size_t(y) * rowBytes, nullptr);
            }
        }
        for (uint32_t y = 0; y < height; ++y) image->StoreRow(y, rows + size_t(y) * rowBytes);
    } else {
        // Without interlacing one row is enough, as it is converted before the next one is read.
        rows = static_cast<uint8_t*>(std::malloc(rowBytes + 8));
        if (!rows) png_error(png, "can't allocate memory");
        for (uint32_t y = 0; y < height; ++y) {
            if (image->GetEscape()) png_error(png, "Cancelled");
            if (uint8_t* direct = image->DirectRow(y, rowBytes)) {
                png_read_row(png, direct, nullptr);
            } else {
                png_read_row(png, rows, nullptr);
                image->StoreRow(y, rows);
            }
        }
    }
    // Reads on to the end of the file's chunks. An error here still fails the decode, although all
    // rows are stored.
    png_read_end(png, nullptr);
    std::free(rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return PNG_DECODED;
}

}  // namespace

bool CDibImagePNG::FitsMemory(uint32_t width, uint32_t height, int bitDepth, int colorType, int fileChannels,
                              uint64_t limit) {
    // The image's depth as SetupFromHeader and Create make it.
    uint64_t bpp = 24;
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE)
        bpp = bitDepth <= 1 ? 1 : bitDepth <= 4 ? 4 : 8;
    else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        bpp = 8;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits and take 32 bytes.
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    // libpng's own row: every sample of the file, before any transform.
    const uint64_t fileRow = (uint64_t(width) * uint64_t(fileChannels) * uint64_t(bitDepth) + 7) / 8;
    // The file's row is tested separately because it can be wider than the bitmap's: 16-bit RGBA
    // takes 8 bytes a pixel, the bitmap 3.
    return stride * height <= limit && fileRow <= limit;
}

void CDibImagePNG::SetInfoOnly(uint32_t width, uint32_t height) {
    m_head.biWidth = static_cast<int32_t>(width);
    m_head.biHeight = static_cast<int32_t>(height);
    m_info.dwType = DIB_TYPE_PNG;
}

bool CDibImagePNG::SetupFromHeader(uint32_t width, uint32_t height, int bitDepth, int colorType, int passes) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: m_channels = 1; break;
        case PNG_COLOR_TYPE_RGB: m_channels = 3; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: m_channels = 2; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: m_channels = 4; break;
        default: SetLastError("unknown PNG color type"); return false;
    }
    m_bitDepth = bitDepth;
    // 16-bit grey counts as 8, since libpng has been told to strip the low bytes.
    const uint32_t bpp = m_channels == 1 ? (bitDepth > 8 ? 8 : uint32_t(bitDepth)) : m_channels == 2 ? 8 : 24;
    // Larger sides would turn negative in the casts.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        !Create(static_cast<int32_t>(width), static_cast<int32_t>(height), bpp, DIB_TYPE_PNG))
        return false;
    if ((m_channels == 2 || m_channels == 4) && !AlphaCreate()) {
        SetLastError("can't allocate memory");
        return false;
    }
    SetCodecOption(passes > 1 ? 1 : 0, DIB_TYPE_PNG);
    return true;
}

uint8_t* CDibImagePNG::DirectRow(uint32_t pictureRow, size_t rowBytes) {
    // These rows already have the byte layout of the bitmap: BGR triples, or indexes packed at 1,
    // 4 or 8 bits.
    const bool sameLayout = m_channels == 3 || (m_channels == 1 && m_bitDepth != 2);
    // libpng writes rowBytes bytes, which have to fit in the bitmap row.
    if (!sameLayout || rowBytes > GetEffWidth()) return nullptr;
    return GetBits(GetHeight() - 1 - pictureRow);
}

void CDibImagePNG::StoreRow(uint32_t pictureRow, const uint8_t* row) {
    const uint32_t y = GetHeight() - 1 - pictureRow;
    uint8_t* dst = GetBits(y);
    const uint32_t w = GetWidth();
    if (m_channels == 1 && m_bitDepth == 2) {
        // One index per byte after unpacking; the image holds nibbles.
        for (uint32_t x = 0; x < w; ++x) BlindSetPixelIndex(x, y, row[x] & 3);
    } else if (m_channels == 1 || m_channels == 3) {
        const size_t n = m_channels == 3 ? size_t(w) * 3 : GetEffWidth();
        const size_t packed = m_channels == 3 ? n : (size_t(w) * GetBpp() + 7) / 8;
        // The smaller size wins, so the copy stays inside the row: 10 pixels at 4 bits copy 5
        // bytes and leave the padding alone.
        std::memcpy(dst, row, packed < n ? packed : n);
    } else if (m_channels == 2) {
        // The alpha plane has one byte a pixel and no row padding, but the same bottom-up order as
        // the bitmap.
        uint8_t* alpha = m_pAlpha + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            dst[x] = row[x * 2];
            alpha[x] = row[x * 2 + 1];
        }
    } else {
        uint8_t* alpha = m_pAlpha + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            // libpng has already put the samples in BGR order, with alpha as the fourth byte.
            std::memcpy(dst + size_t(x) * 3, row + size_t(x) * 4, 3);
            alpha[x] = row[x * 4 + 3];
        }
    }
}

bool CDibImagePNG::Decode(CDibFile* file) {
    switch (DecodeWithLibpng(this, file)) {
        case PNG_DECODED: return true;
        // Reading the dimensions counts as success even though there are no pixels.
        case PNG_INFO_ONLY: return true;
        default: return false;
    }
}
