#pragma once
// Body of the decoder fuzz targets: decode, then touch every pixel, turn,
// flip and rotate the result (and draw it, for the dispatch target).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/DibImage.h"
#include "tests/image/FuzzBounds.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Surface.h"

inline int FuzzDecode(const uint8_t* data, size_t size, uint32_t type, bool draw) {
    CDibMemFile file(const_cast<uint8_t*>(data), size);
    CDibImage image;
    image.SetDecodeLimit(kFuzzDecodeLimit);
    // Frame from the last byte, so multi-frame paths are reached too.
    image.SetFrame(size ? data[size - 1] % 4 : 0);
    if (!image.Decode(&file, type)) return 0;
    // Keep the work per input small: huge but valid pictures are only decoded.
    if (image.GetWidth() > 512 || image.GetHeight() > 512) return 0;
    unsigned sum = 0;
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x) sum += image.GetPixelColor(x, y).rgbGreen;
    CDibImage turned;
    image.RotateLeft(&turned);
    image.Flip();
    image.Mirror();
    CDibImage rotated;
    image.Rotate(17.0f, &rotated, IM_BILINEAR, OM_BACKGROUND, nullptr, true, false);
    if (draw) {
        auto surface = std::make_shared<Surface>(64, 64);
        HDC hdc = CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 64, 64});
        image.Draw(hdc, -3, 5, 70, 40);
        rotated.Draw(hdc, 0, 0);
        DeleteDC(hdc);
    }
    return sum == 0xFFFFFFFFu;  // keeps the loop from being optimised away
}
