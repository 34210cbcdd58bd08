// A pixel buffer that device contexts draw into: the screen, a window's back
// buffer or a bitmap. Pixels are 32-bit 0x00RRGGBB words, rows top-down with no
// padding. A monochrome surface holds only black and white pixels.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t PixelFromColor(COLORREF c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline constexpr COLORREF ColorFromPixel(uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
// How a colour lands on a monochrome surface: light colours become white.
inline constexpr uint32_t MonoPixel(uint32_t p)
{
    const uint32_t lum = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
    return lum >= 128 * 100 ? 0xFFFFFFu : 0u;
}

class Surface {
public:
    // Larger requests are refused (empty surface), never allocated.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 25;

    Surface() = default;
    Surface(int width, int height, bool monochrome = false, uint32_t fill = 0xFFFFFFu);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Monochrome() const { return mono_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t* Data() { return pixels_.data(); }
    const uint32_t* Data() const { return pixels_.data(); }

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Fill(uint32_t pixel);

    // The colour form of a pixel value for this surface (monochrome maps to black or white).
    uint32_t Native(uint32_t pixel) const { return mono_ ? MonoPixel(pixel) : pixel; }

    bool operator==(const Surface& other) const
    {
        return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    bool mono_ = false;
    std::vector<uint32_t> pixels_;
};
