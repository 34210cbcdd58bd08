/*
 * Gives the tests pictures from a data file, from bytes in memory or from a computed pattern. A
 * test can join a name to the data folder, take the decoder type from its extension and pass both
 * on to be decoded. The decode helpers set the frame first, because Decode itself receives only
 * the stream and the type.
 */
#pragma once
// Helpers shared by the image library tests.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/DibImage.h"

inline std::string ImageDataPath(const std::string& name) {
    return std::string(PELAGOR_TEST_DATA) + "/image/" + name;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes bytes held in memory; `frame` picks the frame or page.
inline bool DecodeBytes(CDibImage& image, std::vector<uint8_t> bytes, uint32_t type, int32_t frame = 0) {
    CDibMemFile file(bytes.data(), bytes.size());
    image.SetFrame(frame);
    return image.Decode(&file, type);
}

inline bool DecodeHostFile(CDibImage& image, const std::string& path, uint32_t type, int32_t frame = 0) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    CDibStdioFile file(fp);
    image.SetFrame(frame);
    const bool ok = image.Decode(&file, type);
    // Closed only after decoding, whether or not it worked.
    std::fclose(fp);
    return ok;
}

inline uint32_t TypeOfName(const std::string& name) {
    // "a.b.png" gives "png"; a name without a dot gives an empty extension.
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    return CDibImage::GetTypeFromExtension(std::wstring(ext.begin(), ext.end()));
}

// A 24-bit image whose every pixel differs: (x*9, y*17, x*y) as red, green, blue.
inline void FillPattern(CDibImage& image) {
    // Values wrap at 256: x = 30 gives red 270, stored as 14.
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            image.SetPixelColor(x, y,
                                dib::RgbQuad{static_cast<uint8_t>(x * y), static_cast<uint8_t>(y * 17),
                                             static_cast<uint8_t>(x * 9), 0});
}
