#include "image/DibImageJPG.h"

#include <cmath>
#include <cstddef>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

// libjpeg-turbo's fast Huffman decoder runs only while the source buffer holds
// 512 bytes for each block of an MCU (3 kB for a colour picture sampled 4:2:0),
// and a refill comes only once the buffer is empty: with 4 kB, three quarters
// of a picture went through the slow decoder.
constexpr size_t kSourceBuffer = 64 * 1024;
constexpr uint64_t kBlockSlack = 1 << 20;

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    CDibImageJPG* image;
};

struct JpegSource {
    jpeg_source_mgr pub;
    CDibFile* file;
    bool startOfFile;
    bool ended;
    JOCTET buffer[kSourceBuffer];
};

void StoreMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    reinterpret_cast<JpegError*>(cinfo->err)->image->StoreError(text);
}

void ErrorExit(j_common_ptr cinfo) {
    StoreMessage(cinfo);
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings (such as a premature end) are kept quiet: the decode still succeeds.
void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    src->startOfFile = true;
    src->ended = false;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t n = src->file->Read(src->buffer, 1, kSourceBuffer);
    if (n == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
        src->ended = true;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0) return;
    size_t left = static_cast<size_t>(count);
    while (left > src->pub.bytes_in_buffer) {
        left -= src->pub.bytes_in_buffer;
        FillInputBuffer(cinfo);
        if (src->ended) return;  // keep the end marker rather than skip past the data
    }
    src->pub.next_input_byte += left;
    src->pub.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

enum JpegResult { JPEG_DECODED, JPEG_INFO_ONLY, JPEG_FAILED };

// What libjpeg keeps for the whole picture while it decodes: nothing for a file of one
// scan, every coefficient block of every component for a progressive file or one whose
// components come in separate scans.
uint64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components) return 0;
    uint64_t total = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const uint64_t h = uint64_t(c.h_samp_factor), v = uint64_t(c.v_samp_factor);
        const uint64_t columns = (uint64_t(c.width_in_blocks) + h - 1) / h * h;
        const uint64_t rows = (uint64_t(c.height_in_blocks) + v - 1) / v * v;
        total += columns * rows * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

// Kept free of C++ objects with destructors: libjpeg leaves it by longjmp.
JpegResult DecodeWithLibjpeg(CDibImageJPG* image, CDibFile* file, bool exifFound) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Only the fields are zeroed: libjpeg reads the buffer only as far as a refill wrote it.
    JpegSource* volatile source = static_cast<JpegSource*>(std::malloc(sizeof(JpegSource)));
    uint8_t* volatile row = nullptr;
    if (!source) {
        image->StoreError("can't allocate memory");
        return JPEG_FAILED;
    }
    std::memset(source, 0, offsetof(JpegSource, buffer));
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
    err.image = image;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(row);
        std::free(source);
        return JPEG_FAILED;
    }
    jpeg_create_decompress(&cinfo);
    source->file = file;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    cinfo.src = &source->pub;
    jpeg_read_header(&cinfo, TRUE);

    const uint32_t options = image->GetCodecOption(DIB_TYPE_JPG);
    if (options & 0x80) cinfo.out_color_space = JCS_GRAYSCALE;
    if (options & 0x100) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = image->GetJpegQuality();
        if (cinfo.desired_number_of_colors < 8) cinfo.desired_number_of_colors = 8;
        cinfo.dither_mode = (options & 0x200) ? JDITHER_FS : JDITHER_NONE;
    }
    // libjpeg-turbo writes the bitmap's own blue-green-red order straight into its rows.
    const bool direct = cinfo.out_color_space == JCS_RGB && !cinfo.quantize_colors;
    if (direct) cinfo.out_color_space = JCS_EXT_BGR;
    if (options & 0x400) cinfo.do_fancy_upsampling = FALSE;
    if (options & 0x800) cinfo.do_block_smoothing = FALSE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = image->GetJpegScale() ? image->GetJpegScale() : 1;

    if (image->GetEscape() == -1) {
        jpeg_calc_output_dimensions(&cinfo);
        image->SetInfoOnly(cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        std::free(source);
        return JPEG_INFO_ONLY;
    }
    // Refuse pictures beyond what the caller can show before libjpeg sets up its
    // whole-image buffers: a file of several scans (progressive ones) keeps every
    // coefficient of the picture, two bytes a sample, whatever its output size.
    jpeg_calc_output_dimensions(&cinfo);
    const uint64_t limit = image->GetDecodeLimit();
    const uint64_t outStride = (uint64_t(cinfo.output_width) * (cinfo.output_components > 1 ? 3 : 1) + 3) & ~uint64_t(3);
    // The coefficients of a picture of full-size colour take twice its 24-bit pixels
    // (and a little more where the blocks overhang its edges).
    if (outStride * cinfo.output_height > limit || CoefficientBytes(cinfo) > 2 * limit + kBlockSlack) {
        image->StoreError("DIBIMAGE_MAX_MEMORY exceeded");
        longjmp(err.jump, 1);
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(2 * limit + 2 * kBlockSlack);
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    const bool quantized = cinfo.quantize_colors != 0;
    if (!image->SetupFromDecoder(cinfo.output_width, cinfo.output_height, quantized ? 1 : components)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(source);
        return JPEG_FAILED;
    }
    image->ApplyDensity(cinfo.density_unit, cinfo.X_density, cinfo.Y_density, exifFound);
    if (quantized) {
        uint8_t r[256], g[256], b[256];
        const int n = cinfo.actual_number_of_colors < 256 ? cinfo.actual_number_of_colors : 256;
        for (int i = 0; i < n; ++i) {
            r[i] = cinfo.colormap[0][i];
            g[i] = components >= 3 ? cinfo.colormap[1][i] : r[i];
            b[i] = components >= 3 ? cinfo.colormap[2][i] : r[i];
        }
        image->SetPalette(static_cast<uint32_t>(n), r, g, b);
    } else if (components == 1) {
        image->SetGrayPalette();
    }

    const size_t rowBytes = size_t(cinfo.output_width) * (quantized ? 1 : components);
    row = static_cast<uint8_t*>(std::malloc(rowBytes ? rowBytes : 1));
    if (!row) {
        image->StoreError("can't allocate memory");
        longjmp(err.jump, 1);
    }
    const uint32_t width = cinfo.output_width, height = cinfo.output_height;
    while (cinfo.output_scanline < height) {
        if (image->GetEscape()) {
            image->StoreError("Cancelled");
            longjmp(err.jump, 1);
        }
        const uint32_t line = cinfo.output_scanline;
        uint8_t* dst = image->GetBits(height - 1 - line);
        if (direct) {
            JSAMPROW rows[1] = {dst};
            if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
            continue;
        }
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        if (quantized || components == 1) {
            std::memcpy(dst, row, width);
        } else if (components == 4) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = row + size_t(x) * 4;
                const unsigned k = p[3];
                dst[x * 3 + 2] = static_cast<uint8_t>(p[0] * k / 255);
                dst[x * 3 + 1] = static_cast<uint8_t>(p[1] * k / 255);
                dst[x * 3] = static_cast<uint8_t>(p[2] * k / 255);
            }
        } else {
            std::memcpy(dst, row, size_t(width) * 3);
            image->RGBtoBGR(dst, size_t(width) * 3);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    std::free(source);
    return JPEG_DECODED;
}

}  // namespace

CDibImageJPG::CDibImageJPG() : CDibImage(DIB_TYPE_JPG) {}

CDibImageJPG::~CDibImageJPG() { delete m_exif; }

bool CDibImageJPG::DecodeExif(CDibFile* file) {
    delete m_exif;
    m_exif = new CDibExifInfo(&m_exifInfo);
    const int64_t pos = file->Tell();
    m_exif->DecodeExif(file, CDibExifInfo::EXIF_READ_EXIF);
    file->Seek(pos, SEEK_SET);
    return m_exifInfo.IsExif;
}

void CDibImageJPG::SetInfoOnly(uint32_t width, uint32_t height) {
    m_head.biWidth = static_cast<int32_t>(width);
    m_head.biHeight = static_cast<int32_t>(height);
    m_info.dwType = DIB_TYPE_JPG;
}

bool CDibImageJPG::SetupFromDecoder(uint32_t width, uint32_t height, int components) {
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        SetLastError("DIBIMAGE_MAX_MEMORY exceeded");
        return false;
    }
    return Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 8u * uint32_t(components),
                  DIB_TYPE_JPG) != nullptr;
}

void CDibImageJPG::ApplyDensity(int unit, uint32_t xDensity, uint32_t yDensity, bool exifFound) {
    if (exifFound) {
        const ExifInfoRecord& e = m_exifInfo;
        if (e.Xresolution != 0 && e.ResolutionUnit != 0)
            SetXDPI(static_cast<int32_t>(e.Xresolution / e.ResolutionUnit));
        if (e.Yresolution != 0 && e.ResolutionUnit != 0)
            SetYDPI(static_cast<int32_t>(e.Yresolution / e.ResolutionUnit));
        return;
    }
    switch (unit) {
        case 0:
            if (xDensity && yDensity) SetYDPI(static_cast<int32_t>(int64_t(GetXDPI()) * yDensity / xDensity));
            break;
        case 2:
            SetXDPI(static_cast<int32_t>(std::floor(xDensity * 2.54 + 0.5)));
            SetYDPI(static_cast<int32_t>(std::floor(yDensity * 2.54 + 0.5)));
            break;
        default:
            SetXDPI(static_cast<int32_t>(xDensity));
            SetYDPI(static_cast<int32_t>(yDensity));
            break;
    }
}

bool CDibImageJPG::Decode(CDibFile* file) {
    const bool exifFound = DecodeExif(file);
    return DecodeWithLibjpeg(this, file, exifFound) != JPEG_FAILED;
}
