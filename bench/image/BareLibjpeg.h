// The bare libjpeg-turbo decoding a JPEG held in memory into one RGB buffer, as
// djpeg does without its output: the yardstick for our own decoder.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

// Decodes bytes into image (resized to fit); returns the pixels decoded.
inline uint64_t DecodeWithBareLibjpeg(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& image)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t(cinfo.output_width) * cinfo.output_components;
    image.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {image.data() + row * cinfo.output_scanline};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    const uint64_t pixels = uint64_t(cinfo.output_width) * cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}
