// The colour-index palette. Indices 10 to 249 are 24 hues in 15-degree steps, each in
// five levels (255, 204, 153, 127, 76) at full saturation (even index) and half
// saturation (odd index); 250 to 255 are greys; 1 to 9 are the named colours.
#include <array>

#include "mapview/dxf/DxfEntities.h"

namespace {

std::array<COLORREF, 257> MakePalette()
{
    std::array<COLORREF, 257> t{};
    const COLORREF named[10] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
                                RGB(0, 255, 255), RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(255, 255, 255),
                                RGB(128, 128, 128), RGB(192, 192, 192)};
    for (int i = 0; i < 10; ++i) t[i] = named[i];
    const int levels[5] = {255, 204, 153, 127, 76};
    for (int i = 10; i < 250; ++i) {
        const int hue = (i - 10) / 10;  // 0..23, 15 degrees each
        const int variant = (i - 10) % 10;
        const int level = levels[variant / 2];
        const bool half = variant % 2 == 1;
        // Channel strengths in quarters (0..4) of the hue's pure colour.
        const int sector = hue / 4, step = hue % 4;
        int q[3] = {0, 0, 0};  // red, green, blue
        switch (sector) {
        case 0: q[0] = 4; q[1] = step; break;
        case 1: q[0] = 4 - step; q[1] = 4; break;
        case 2: q[1] = 4; q[2] = step; break;
        case 3: q[1] = 4 - step; q[2] = 4; break;
        case 4: q[2] = 4; q[0] = step; break;
        default: q[2] = 4 - step; q[0] = 4; break;
        }
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = half ? (level * (4 + q[k])) / 8 : (level * q[k]) / 4;
        t[i] = RGB(c[0], c[1], c[2]);
    }
    const int greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i) t[250 + i] = RGB(greys[i], greys[i], greys[i]);
    t[256] = RGB(255, 255, 255);
    return t;
}

}  // namespace

COLORREF DxfColorPalette(int index)
{
    static const std::array<COLORREF, 257> palette = MakePalette();
    if (index < 0 || index > 256) return palette[7];
    return palette[index];
}
