/*
 * Decodes one page of a TIFF through a libtiff that is loaded at run time, with CDibFile serving
 * as its input through callbacks. Decode runs DecodeBody and closes the handle on success and on
 * the failures it catches. DecodeBody opens the file, selects the page, reads its tags and picks
 * one of three readers: indexed, plain 8-bit RGB, or libtiff's own RGBA conversion. The first two
 * share ReadBlocks, which walks tiles or strips and hands each row to a placing callback. The
 * image must be created, with its alpha plane where needed, before a reader runs.
 */
#include "image/DibImageTIF.h"

#include <dlfcn.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// libtiff, and the libraries it brings along (WebP, zstd, LZMA, LERC, JBIG,
// libdeflate), are loaded when the first TIFF is decoded rather than when the
// program starts: loading and relocating them took longer than starting all the
// rest of a program that shows a JPEG.
struct TiffLibrary {
    // Taking each type from the tiffio.h declaration keeps calls through the table checked like
    // direct calls, without making the program link against the library.
    decltype(&TIFFClientOpenExt) ClientOpenExt = nullptr;
    decltype(&TIFFClose) Close = nullptr;
    decltype(&TIFFComputeTile) ComputeTile = nullptr;
    decltype(&TIFFGetField) GetField = nullptr;
    decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
    decltype(&TIFFIsTiled) IsTiled = nullptr;
    decltype(&TIFFNumberOfDirectories) NumberOfDirectories = nullptr;
    decltype(&TIFFNumberOfStrips) NumberOfStrips = nullptr;
    decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) OpenOptionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR = nullptr;
    decltype(&TIFFReadEncodedStrip) ReadEncodedStrip = nullptr;
    decltype(&TIFFReadEncodedTile) ReadEncodedTile = nullptr;
    decltype(&TIFFReadRGBAImage) ReadRGBAImage = nullptr;
    decltype(&TIFFScanlineSize) ScanlineSize = nullptr;
    decltype(&TIFFSetDirectory) SetDirectory = nullptr;
    decltype(&TIFFStripSize) StripSize = nullptr;
    decltype(&TIFFTileRowSize) TileRowSize = nullptr;
    decltype(&TIFFTileSize) TileSize = nullptr;
    // True only when every lookup succeeded. The pointers may be null otherwise, so this has to be
    // tested before the first call through the table.
    bool ok = false;
};

// The local static is filled once, on first use, and later calls return the same table. A failed
// load is remembered too and not tried again.
const TiffLibrary& Tiff() {
    static const TiffLibrary library = [] {
        TiffLibrary t;
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a decode, and
        // RTLD_LOCAL keeps the library's names out of the global scope. The handle is not closed,
        // since the pointers stay in use until the program ends.
        void* handle = dlopen(PELAGOR_TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return t;
        const auto Get = [handle](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            return fn != nullptr;
        };
        // The chain stops at the first missing name, leaving the later pointers null and ok false.
        t.ok = Get(t.ClientOpenExt, "TIFFClientOpenExt") &&
               Get(t.Close, "TIFFClose") &&
               Get(t.ComputeTile, "TIFFComputeTile") &&
               Get(t.GetField, "TIFFGetField") &&
               Get(t.GetFieldDefaulted, "TIFFGetFieldDefaulted") &&
               Get(t.IsTiled, "TIFFIsTiled") &&
               Get(t.NumberOfDirectories, "TIFFNumberOfDirectories") &&
               Get(t.NumberOfStrips, "TIFFNumberOfStrips") &&
               Get(t.OpenOptionsAlloc, "TIFFOpenOptionsAlloc") &&
               Get(t.OpenOptionsFree, "TIFFOpenOptionsFree") &&
               Get(t.OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR") &&
               Get(t.OpenOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc") &&
               Get(t.OpenOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR") &&
               Get(t.ReadEncodedStrip, "TIFFReadEncodedStrip") &&
               Get(t.ReadEncodedTile, "TIFFReadEncodedTile") &&
               Get(t.ReadRGBAImage, "TIFFReadRGBAImage") &&
               Get(t.ScanlineSize, "TIFFScanlineSize") &&
               Get(t.SetDirectory, "TIFFSetDirectory") &&
               Get(t.StripSize, "TIFFStripSize") &&
               Get(t.TileRowSize, "TIFFTileRowSize") &&
               Get(t.TileSize, "TIFFTileSize");
        return t;
    }();
    return library;
}

// An element size of 1 makes the item count a byte count, which is what libtiff expects back.
tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tsize_t>(static_cast<CDibFile*>(h)->Read(buffer, 1, static_cast<size_t>(size)));
}

tsize_t TiffWrite(thandle_t h, tdata_t buffer, tsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tsize_t>(static_cast<CDibFile*>(h)->Write(buffer, 1, static_cast<size_t>(size)));
}

// toff_t is unsigned, so failure is reported as all bits set, and that same value is refused as an
// offset. For SEEK_SET the offset already is the new position; the other modes have to ask Tell.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<CDibFile*>(h);
    if (offset == static_cast<toff_t>(-1)) return static_cast<toff_t>(-1);
    if (!f->Seek(static_cast<int64_t>(offset), whence)) return static_cast<toff_t>(-1);
    return whence == SEEK_SET ? offset : static_cast<toff_t>(f->Tell());
}

// The file belongs to the caller, so closing the TIFF handle leaves it open.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<toff_t>(static_cast<CDibFile*>(h)->Size()); }
// Returning 0 declines memory mapping, and libtiff then works through TiffRead and TiffSeek.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff's messages would go to stderr; the decoder reports its own texts.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Returns a sample in at most 8 bits: 16-bit samples keep their high byte, so 0xABCD gives 0xAB,
// while packed ones keep their own range.
uint32_t SampleAt(const uint8_t* row, uint32_t index, uint16_t bits) {
    switch (bits) {
        case 8: return row[index];
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + size_t(index) * 2, 2);
            return v >> 8;  // libtiff hands samples over in host order
        }
        default: {
            // The first sample lies in the highest bits. For 2-bit samples, index 5 starts at bit
            // 10, so it is in row[1], shifted right by 8 - 2 - 2 = 4 and masked with 3. Widths of
            // 1, 2 and 4 never straddle a byte.
            const uint64_t bit = uint64_t(index) * bits;
            const uint8_t byte = row[bit / 8];
            return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
    }
}

}  // namespace

// Covers exits that Decode does not catch, such as another type of exception.
CDibImageTIF::~CDibImageTIF() { CloseHandle(); }

void CDibImageTIF::CloseHandle() {
    if (m_tif) Tiff().Close(m_tif);
    // Clearing the pointer makes a second call do nothing, so Decode and the destructor can both
    // close.
    m_tif = nullptr;
}

bool CDibImageTIF::Decode(CDibFile* file) {
    try {
        DecodeBody(file);
        CloseHandle();
        return true;
    } catch (const char* text) {
        // The handle goes first because libtiff reaches the caller's file through it, and that
        // file must not be used once Decode has returned.
        CloseHandle();
        return DecodeStopped(text, DIB_TYPE_TIF);
    } catch (const std::bad_alloc&) {
        CloseHandle();
        return DecodeStopped("CDibImageTIF can't allocate memory", DIB_TYPE_TIF);
    }
}

void CDibImageTIF::DecodeBody(CDibFile* f) {
    if (!Tiff().ok) throw "TIFF pictures cannot be read: the TIFF library (" PELAGOR_TIFF_SONAME ") is missing";
    TIFFOpenOptions* options = Tiff().OpenOptionsAlloc();
    if (!options) throw "Error encountered while opening TIFF file";
    // Both handlers are set per handle through the options, so the process-wide libtiff handlers
    // stay untouched.
    Tiff().OpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    Tiff().OpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    // No one allocation of libtiff's above twice what the caller can show (and a
    // megabyte for its directories and the tiles that overhang a small picture).
    Tiff().OpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(2 * GetDecodeLimit() + (1 << 20)));
    // In the mode, "r" opens for reading and "m" turns memory mapping off. The file pointer comes
    // back to the callbacks as their thandle_t and must be cast to exactly CDibFile*.
    m_tif = Tiff().ClientOpenExt("TIFF IMAGE", "rm", f, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                              TiffUnmap, options);
    // The options are needed only during the open call. Freeing them before the result is tested
    // covers the failure path as well.
    Tiff().OpenOptionsFree(options);
    if (!m_tif) throw "Error encountered while opening TIFF file";

    // The page count is stored before the check, so it is set even when the requested page does
    // not exist. Pages count from 0: with 3 pages, nFrame may be 0 to 2.
    m_info.nNumFrames = Tiff().NumberOfDirectories(m_tif);
    if (m_info.nFrame < 0 || m_info.nFrame >= m_info.nNumFrames ||
        !Tiff().SetDirectory(m_tif, static_cast<tdir_t>(m_info.nFrame)))
        throw "Error: page not present in TIFF file";

    // libtiff writes through these pointers without type checking, so each variable must have the
    // exact width its tag calls for. A missing size tag leaves the 0 in place, which is rejected
    // further down.
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, compression = 1, planar = PLANARCONFIG_CONTIG;
    Tiff().GetField(m_tif, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().GetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!Tiff().GetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    // Recorded ahead of the early exit below, so a query for dimensions learns the compression
    // too.
    SetCodecOption(compression, DIB_TYPE_TIF);

    if (m_info.nEscape == -1) {
        m_head.biWidth = static_cast<int32_t>(width);
        m_head.biHeight = static_cast<int32_t>(height);
        m_info.dwType = DIB_TYPE_TIF;
        // Leaves by way of the catch in Decode, which closes the handle and passes this text to
        // DecodeStopped.
        throw "output dimensions returned";
    }
    // Create takes signed 32-bit sizes, and anything above 0x7FFFFFFF would turn negative in the
    // cast.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw "CDibImageTIF can't create image";

    uint16_t unit = RESUNIT_INCH;
    float xres = 0, yres = 0, xpos = 0, ypos = 0;
    Tiff().GetFieldDefaulted(m_tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // The finite and positive tests keep NaN, infinity and zero from reaching the integer
    // conversion.
    const bool haveX = Tiff().GetField(m_tif, TIFFTAG_XRESOLUTION, &xres) && std::isfinite(xres) && xres > 0;
    const bool haveY = Tiff().GetField(m_tif, TIFFTAG_YRESOLUTION, &yres) && std::isfinite(yres) && yres > 0;
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    // Dots per centimetre become dots per inch: 118.11 * 2.54 + 0.5 truncates to 300. The upper
    // bound keeps the cast within int32_t.
    if (haveX && xres * scale < 1e6) SetXDPI(static_cast<int32_t>(xres * scale + 0.5));
    if (haveY && yres * scale < 1e6) SetYDPI(static_cast<int32_t>(yres * scale + 0.5));
    if (Tiff().GetField(m_tif, TIFFTAG_XPOSITION, &xpos) && std::fabs(xpos) < 2e9f) m_info.xOffset = int32_t(xpos);
    if (Tiff().GetField(m_tif, TIFFTAG_YPOSITION, &ypos) && std::fabs(ypos) < 2e9f) m_info.yOffset = int32_t(ypos);
    m_info.nBkgndIndex = -1;
    // The tag defaults to the largest 32-bit value, meaning one strip for the whole page. Clamping
    // it to the height keeps the row counter in ReadBlocks from wrapping.
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;

    // Grey, grey with alpha and palette pages of whole-byte or packed samples keep
    // their indices; everything else goes through libtiff's RGBA conversion.
    const bool greyOrPalette = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                               photometric == PHOTOMETRIC_PALETTE;
    // 16-bit grey can be cut to its high byte, but a 16-bit palette index cannot be shortened
    // without pointing at another colour.
    const bool indexedBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 ||
                             (bits == 16 && photometric != PHOTOMETRIC_PALETTE);
    // Two samples qualify only as interleaved bytes, because the indexed reader takes value and
    // alpha as adjacent pairs.
    const bool indexed = greyOrPalette && indexedBits &&
                         (samples == 1 || (samples == 2 && bits == 8 && photometric != PHOTOMETRIC_PALETTE &&
                                           planar == PLANARCONFIG_CONTIG));
    if (m_info.nEscape) throw "Cancelled";
    if (indexed) {
        // 2-bit and 16-bit samples are stored as 8-bit indices; only 1 and 4 bits keep their
        // packed depth.
        const uint32_t bpp = bits == 1 ? 1 : bits == 4 ? 4 : 8;
        if (!Create(static_cast<int32_t>(width), static_cast<int32_t>(height), bpp, DIB_TYPE_TIF))
            throw "CDibImageTIF can't create image";
        // ReadIndexedPage writes alpha for two-sample pages without testing the pointer, so the
        // plane has to exist by then.
        if (samples == 2 && !AlphaCreate()) throw "CDibImageTIF can't allocate memory";
        ReadIndexedPage(width, height, rowsPerStrip, bits, samples);
    } else {
        if (!Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 24, DIB_TYPE_TIF))
            throw "CDibImageTIF can't create image";
        // In a separated (CMYK) page the fourth sample is an ink, not alpha.
        if ((samples == 4 && photometric != PHOTOMETRIC_SEPARATED) || samples == 2) {
            if (!AlphaCreate()) throw "CDibImageTIF can't allocate memory";
        }
        uint16_t extra = 0;
        // libtiff owns the array this will point to; it must not be freed here.
        uint16_t* extraTypes = nullptr;
        Tiff().GetField(m_tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
        const bool associated = extra > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        // Premultiplied alpha is kept off the direct path, since only ReadRgbaPage divides it back
        // out.
        if (photometric == PHOTOMETRIC_RGB && bits == 8 && planar == PLANARCONFIG_CONTIG &&
            (samples == 3 || (samples == 4 && !associated)))
            ReadRgbPage(width, height, rowsPerStrip, samples);
        else
            ReadRgbaPage(width, height);
    }
}

void CDibImageTIF::ReadRgbaPage(uint32_t width, uint32_t height) {
    // Widened before multiplying: 70000 by 70000 pixels would not fit in 32 bits.
    const uint64_t pixels = uint64_t(width) * height;
    // A plain allocation, so each exit below, thrown or normal, has to free it.
    uint32_t* raster = static_cast<uint32_t*>(std::malloc(pixels * 4));
    if (!raster) throw "No space for raster buffer";
    // Rows come bottom-up, as the image stores them.
    const int ok = Tiff().ReadRGBAImage(m_tif, width, height, raster, 0);
    if (!ok) {
        std::free(raster);
        throw "Corrupted TIFF file!";
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (m_info.nEscape) {
            std::free(raster);
            throw "Cancelled";
        }
        uint8_t* dst = GetBits(y);
        const uint32_t* src = raster + size_t(y) * width;
        uint8_t* alpha = m_pAlpha ? m_pAlpha + size_t(y) * width : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t b = TIFFGetB(src[x]), g = TIFFGetG(src[x]), r = TIFFGetR(src[x]);
            if (alpha) {
                // libtiff hands alpha pictures over premultiplied; the image keeps straight colour.
                const uint32_t a = TIFFGetA(src[x]);
                alpha[x] = static_cast<uint8_t>(a);
                // Zero alpha has no colour to recover and would divide by zero, while 255 needs no
                // change. In between the division rounds: blue 64 at alpha 128 gives (16320 + 64)
                // / 128 = 128. The cap handles a colour larger than its alpha.
                if (a != 0 && a != 255) {
                    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                }
            }
            dst[x * 3] = static_cast<uint8_t>(b);
            dst[x * 3 + 1] = static_cast<uint8_t>(g);
            dst[x * 3 + 2] = static_cast<uint8_t>(r);
        }
    }
    std::free(raster);
}

// Sets the palette first, then lets ReadBlocks feed the rows to placeRow, which copies packed
// bytes where the layouts match and goes pixel by pixel elsewhere.
void CDibImageTIF::ReadIndexedPage(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t bits,
                                   uint16_t samples) {
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    if (!Tiff().GetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
    // 16-bit samples arrive reduced to 8 bits, so 256 levels serve them as well.
    const uint32_t levels = bits >= 8 ? 256 : (1u << bits);
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!Tiff().GetField(m_tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            throw "Unable to allocate TIFF palette";
        // Checked before any entry is written, so the loop below stays within the image's palette.
        if (levels > m_head.biClrUsed) throw "Too big palette to handle";
        bool wide = false;
        // Colour maps are meant to hold 16-bit values, but some files store 8-bit ones. A single
        // entry of 256 or more marks the whole map as 16-bit; then 65535 scales to 255 and 32768
        // to 127. Otherwise the values are used unchanged.
        for (uint32_t i = 0; i < levels; ++i) wide |= red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
        for (uint32_t i = 0; i < levels; ++i) {
            auto v = [&](uint16_t c) { return static_cast<uint8_t>(wide ? uint32_t(c) * 255 / 65535 : c); };
            SetPaletteColor(i, v(red[i]), v(green[i]), v(blue[i]));
        }
    } else {
        // A ramp over the sample's own range, so 2-bit grey spans black to white.
        for (uint32_t i = 0; i < levels; ++i) {
            // Two bits give 0, 85, 170 and 255. There are at least 2 levels, so the divisor is
            // never zero.
            uint8_t v = static_cast<uint8_t>(i * 255 / (levels - 1));
            if (photometric == PHOTOMETRIC_MINISWHITE) v = static_cast<uint8_t>(255 - v);
            SetPaletteColor(i, v, v, v);
        }
    }

    auto placeRow = [&](const uint8_t* src, uint32_t pictureRow, uint32_t x0, uint32_t count) {
        // Picture rows count from the top and image rows from the bottom.
        const uint32_t y = height - 1 - pictureRow;
        uint8_t* alpha = m_pAlpha ? m_pAlpha + size_t(y) * width : nullptr;
        // Packed samples of the image's own depth copy as bytes.
        if (samples == 1 && bits == GetBpp() && (uint64_t(x0) * bits) % 8 == 0) {
            std::memcpy(GetBits(y) + uint64_t(x0) * bits / 8, src, (uint64_t(count) * bits + 7) / 8);
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (samples == 2) {
                BlindSetPixelIndex(x0 + i, y, src[size_t(i) * 2]);
                alpha[x0 + i] = src[size_t(i) * 2 + 1];
            } else {
                BlindSetPixelIndex(x0 + i, y, static_cast<uint8_t>(SampleAt(src, i, bits)));
            }
        }
    };

    ReadBlocks(width, height, rowsPerStrip, placeRow);
}

void CDibImageTIF::ReadRgbPage(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t samples) {
    // Straight (not premultiplied) alpha, as the other decoders keep it.
    ReadBlocks(width, height, rowsPerStrip, [&](const uint8_t* src, uint32_t pictureRow, uint32_t x0, uint32_t count) {
        // The image stores blue first, so the samples are swapped below as well as the rows
        // flipped.
        const uint32_t y = height - 1 - pictureRow;
        uint8_t* dst = GetBits(y) + size_t(x0) * 3;
        uint8_t* alpha = m_pAlpha ? m_pAlpha + size_t(y) * width + x0 : nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = src + size_t(i) * samples;
            dst[i * 3] = p[2];
            dst[i * 3 + 1] = p[1];
            dst[i * 3 + 2] = p[0];
            // DecodeBody creates the plane on this path only for four samples, so p[3] exists
            // whenever alpha does.
            if (alpha) alpha[i] = p[3];
        }
    });
}

// Calls place with the source row, its picture row counted from the top, the first column and the
// pixel count, already clipped to the picture. One buffer is reused for all blocks, so place must
// not keep the source pointer.
void CDibImageTIF::ReadBlocks(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                              const std::function<void(const uint8_t*, uint32_t, uint32_t, uint32_t)>& place) {
    if (Tiff().IsTiled(m_tif)) {
        uint32_t tileWidth = 0, tileLength = 0;
        Tiff().GetField(m_tif, TIFFTAG_TILEWIDTH, &tileWidth);
        Tiff().GetField(m_tif, TIFFTAG_TILELENGTH, &tileLength);
        const tmsize_t tileSize = Tiff().TileSize(m_tif);
        const tmsize_t tileRow = Tiff().TileRowSize(m_tif);
        // The product test guarantees that stepping through tileLength rows stays inside the
        // buffer; it is done in 64 bits so that it cannot wrap.
        if (tileWidth == 0 || tileLength == 0 || tileSize <= 0 || tileRow <= 0 ||
            uint64_t(tileRow) * tileLength > uint64_t(tileSize))
            throw "Corrupted tiled TIFF file!";
        std::vector<uint8_t> buffer(static_cast<size_t>(tileSize) + 4);
        for (uint32_t ty = 0; ty < height; ty += tileLength) {
            for (uint32_t tx = 0; tx < width; tx += tileWidth) {
                if (m_info.nEscape) throw "Cancelled";
                // ComputeTile turns pixel coordinates into a tile number. The last two arguments
                // select depth 0 and sample plane 0.
                if (Tiff().ReadEncodedTile(m_tif, Tiff().ComputeTile(m_tif, tx, ty, 0, 0), buffer.data(), tileSize) < 0)
                    throw "Corrupted tiled TIFF file!";
                // Edge tiles reach past the picture: only their inside part is placed.
                const uint32_t cols = std::min(tileWidth, width - tx), rows = std::min(tileLength, height - ty);
                for (uint32_t r = 0; r < rows; ++r)
                    place(buffer.data() + size_t(r) * size_t(tileRow), ty + r, tx, cols);
            }
        }
    } else {
        const tmsize_t stripSize = Tiff().StripSize(m_tif);
        const tmsize_t scanline = Tiff().ScanlineSize(m_tif);
        if (stripSize <= 0 || scanline <= 0) throw "Corrupted TIFF file!";
        std::vector<uint8_t> buffer(static_cast<size_t>(stripSize) + 4);
        const uint32_t strips = Tiff().NumberOfStrips(m_tif);
        // row0 is the picture row where strip s begins. Strips past the height are ignored.
        for (uint32_t s = 0, row0 = 0; s < strips && row0 < height; ++s, row0 += rowsPerStrip) {
            if (m_info.nEscape) throw "Cancelled";
            const tmsize_t got = Tiff().ReadEncodedStrip(m_tif, s, buffer.data(), stripSize);
            // Only a negative count is an error, because a last strip shorter than stripSize is
            // normal.
            if (got < 0) throw "Corrupted TIFF file!";
            // The last strip holds only the rows left.
            const uint32_t rows = std::min<uint64_t>({rowsPerStrip, height - row0, uint64_t(stripSize / scanline)});
            for (uint32_t r = 0; r < rows; ++r) place(buffer.data() + size_t(r) * size_t(scanline), row0 + r, 0, width);
        }
    }
}
