#pragma once
// Reading of the Windows/OS2 bitmap info header, colour masks and palette,
// shared by the BMP and ICO decoders.
#include <cstdint>

#include "image/DibImage.h"

struct DibColorMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
};

struct DibBitmapInfo {
    dib::BitmapInfoHeader header{};
    bool core = false;        // OS/2 core header: 3-byte palette entries
    bool hasMasks = false;    // bit-field masks were read with the header
    DibColorMasks masks;
};

// Reads the info header at the file's position; false on a short read or an
// unusable header. Bit-field masks that follow it are read too.
bool ReadBitmapInfo(CDibFile* f, DibBitmapInfo& info);

// Stores up to the image's palette size of the file's `entries` entries and
// skips the rest.
bool ReadBitmapPalette(CDibFile* f, CDibImage& image, uint64_t entries, bool core);

// One channel value of a masked pixel, scaled so the mask's top bit is bit 7.
inline uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const int width = __builtin_popcount(mask);
    const uint32_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>(width <= 8 ? v << (8 - width) : v >> (width - 8));
}
