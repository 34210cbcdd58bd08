/*
 * Allocates and fills pixel buffers, passing the fill colour through Native so that a monochrome
 * surface is filled with pure black or white.
 */
#include "platform/gdi/Surface.h"

#include <algorithm>

Surface::Surface(int width, int height, bool monochrome, uint32_t fill) : mono_(monochrome)
{
    // A refused size leaves a 0 x 0 surface; 16384 x 2048 equals kMaxPixels and passes.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels)
        return;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * height, Native(fill));
}

void Surface::Fill(uint32_t pixel)
{
    std::fill(pixels_.begin(), pixels_.end(), Native(pixel));
}
