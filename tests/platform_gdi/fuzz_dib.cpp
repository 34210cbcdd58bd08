// Fuzz target: DIB blocks (header, palette, pixels) as an image decoder hands them
// over, drawn stretched and clipped onto a small surface.
#include "platform/gdi/DC.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeStockObjects();
    FuzzMemoryBound bound(size);
    // Layout: 40-byte header, 1024-byte palette area, 8 bytes of destination geometry, pixels.
    constexpr size_t kHeader = sizeof(BITMAPINFOHEADER), kPalette = 256 * 4, kGeometry = 8;
    if (size < kHeader + kPalette + kGeometry)
        return 0;
    std::vector<uint8_t> info(data, data + kHeader + kPalette);
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), kHeader);
    h.biSize = static_cast<DWORD>(kHeader); // the palette then starts where the area is
    std::memcpy(info.data(), &h, kHeader);
    const int8_t* g = reinterpret_cast<const int8_t*>(data + kHeader + kPalette);
    const uint8_t* bits = data + kHeader + kPalette + kGeometry;
    const size_t bitsSize = size - kHeader - kPalette - kGeometry;

    static HDC dc = [] {
        HDC d = CreateCompatibleDC(0);
        DcFromHandle(d)->SelectObject(CreateBitmap(32, 24, 1, 32, nullptr));
        return d;
    }();
    DcFromHandle(dc)->StretchDIBits(g[0], g[1], g[2] * 4, g[3] * 4, g[4], g[5], g[6], g[7], bits,
                                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY,
                                    bitsSize);
    return 0;
}
