// Exact whole-image transforms: flip, mirror, quarter and half turns, negative.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/DibImage.h"

using dib::RgbQuad;

// Swaps rows in place from both ends towards the middle, through a buffer of one row. With h = 5,
// rows 0 and 4 and then 1 and 3 change places, and row 2 stays. The selection and alpha planes are
// flipped only when asked for.
bool CDibImage::Flip(bool flipSelection, bool flipAlpha) {
    if (!m_pDib) return false;
    const size_t stride = GetEffWidth();
    std::vector<uint8_t> buffer(stride);
    const uint32_t h = GetHeight();
    for (uint32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        m_info.nProgress = static_cast<int32_t>(100ull * top / h);
        uint8_t* a = GetBits(top);
        uint8_t* b = GetBits(bottom);
        std::memcpy(buffer.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, buffer.data(), stride);
    }
    if (flipSelection) SelectionFlip();
    if (flipAlpha) AlphaFlip();
    return true;
}

// Builds the mirrored pixels in a second image, then gives it the planes and frames so that the
// closing Transfer brings everything back together. Column x goes to w - 1 - x: with w = 4, column
// 0 lands in column 3.
bool CDibImage::Mirror(bool mirrorSelection, bool mirrorAlpha) {
    if (!m_pDib) return false;
    CDibImage copy(*this, false, false, false);
    if (!copy.IsValid()) return false;
    const int64_t w = GetWidth();
    const uint32_t h = GetHeight();
    for (uint32_t y = 0; y < h; ++y) {
        m_info.nProgress = static_cast<int32_t>(100ull * y / h);
        const uint8_t* src = GetBits(y);
        uint8_t* dst = copy.GetBits(y);
        switch (GetBpp()) {
            case 24:
                for (int64_t x = 0; x < w; ++x) std::memcpy(dst + (w - 1 - x) * 3, src + x * 3, 3);
                break;
            case 8:
                for (int64_t x = 0; x < w; ++x) dst[w - 1 - x] = src[x];
                break;
            default:
                // Pixels narrower than a byte share it with their neighbours, so they go one index
                // at a time through the accessors instead of a byte copy.
                for (int64_t x = 0; x < w; ++x) copy.BlindSetPixelIndex(w - 1 - x, y, BlindGetPixelIndex(x, y));
                break;
        }
    }
    if (mirrorSelection) SelectionMirror();
    if (mirrorAlpha) AlphaMirror();
    // The copy takes over pixels; planes stay with this image.
    std::swap(m_pSelection, copy.m_pSelection);
    std::swap(m_pAlpha, copy.m_pAlpha);
    // The box belongs to the plane just swapped and must travel with it. It is read after
    // SelectionMirror, so a change made there is included.
    copy.m_info.rSelectionBox = m_info.rSelectionBox;
    // Detached from this image before the copy gets them, so that the two never hold the same
    // frame array at once.
    CDibImage** frames = m_ppFrames;
    const int32_t frameCount = m_info.nNumFrames;
    m_ppFrames = nullptr;
    m_info.nNumFrames = 0;
    copy.m_ppFrames = frames;
    copy.m_info.nNumFrames = frameCount;
    return Transfer(copy, true);
}

// dst(x, y) = src(w - 1 - y, x) for a clockwise turn, src(y, h - 1 - x) otherwise.
bool CDibImage::RotateQuarter(CDibImage* dst, bool clockwise) {
    if (!m_pDib) return false;
    const int64_t w = GetWidth();
    const int64_t h = GetHeight();
    // The result is built apart with width and height exchanged. This image keeps its pixels until
    // the Transfer at the end, so a failed allocation leaves them as they were.
    CDibImage out(GetType());
    out.CopyInfo(*this);
    if (!out.Create(static_cast<int32_t>(h), static_cast<int32_t>(w), GetBpp(), GetType())) {
        SetLastError(out.GetLastError());
        return false;
    }
    // A quarter turn exchanges the axes, so the resolutions change places too: 300 x 600 dpi
    // becomes 600 x 300.
    out.SetXDPI(GetYDPI());
    out.SetYDPI(GetXDPI());
    if (GetPalette()) std::memcpy(out.GetPalette(), GetPalette(), GetPaletteSize());
    out.SetClrImportant(GetClrImportant());
    if (m_pAlpha && !out.AlphaCreate()) return false;
    if (m_pSelection && !out.SelectionCreate()) return false;

    // Gives the source pixel for a target pixel. Row 0 is the bottom row: turning a 3 x 2 image
    // clockwise, target (0, 0) at the bottom left takes source (2, 0) from the bottom right.
    auto source = [&](int64_t x, int64_t y, int64_t& sx, int64_t& sy) {
        if (clockwise) {
            sx = w - 1 - y;
            sy = x;
        } else {
            sx = y;
            sy = h - 1 - x;
        }
    };
    // One target row crosses many source rows. Working in 64 x 64 tiles limits each tile to at
    // most 64 source rows, which is kinder to the cache than crossing the full height for every
    // row.
    constexpr int64_t kTile = 64;
    const int64_t ow = h, oh = w;
    const size_t bpp = GetBpp();
    for (int64_t ty = 0; ty < oh; ty += kTile) {
        m_info.nProgress = static_cast<int32_t>(100 * ty / oh);
        for (int64_t tx = 0; tx < ow; tx += kTile) {
            const int64_t yEnd = std::min(ty + kTile, oh), xEnd = std::min(tx + kTile, ow);
            for (int64_t y = ty; y < yEnd; ++y) {
                uint8_t* row = out.GetBits(static_cast<uint32_t>(y));
                for (int64_t x = tx; x < xEnd; ++x) {
                    int64_t sx, sy;
                    source(x, y, sx, sy);
                    if (bpp == 24) {
                        std::memcpy(row + x * 3, GetBits(static_cast<uint32_t>(sy)) + sx * 3, 3);
                    } else if (bpp == 8) {
                        row[x] = GetBits(static_cast<uint32_t>(sy))[sx];
                    } else {
                        out.BlindSetPixelIndex(x, y, BlindGetPixelIndex(sx, sy));
                    }
                    // The planes have one element per pixel and no row padding, so each is indexed
                    // with the width of its own image: ow for the target, w for the source.
                    if (m_pAlpha) out.m_pAlpha[y * ow + x] = m_pAlpha[sy * w + sx];
                    if (m_pSelection) out.m_pSelection[y * ow + x] = m_pSelection[sy * w + sx];
                }
            }
        }
    }
    if (m_pSelection) {
        // Turn the selection box with the plane.
        const dib::Rect b = m_info.rSelectionBox;
        // Right and top lie just outside the box, hence no - 1 here. With w = 10, a box of left 2,
        // right 5, bottom 1, top 4 turns clockwise into left 1, right 4, bottom 5, top 8.
        if (clockwise)
            out.m_info.rSelectionBox = {b.bottom, static_cast<int32_t>(w) - b.left, b.top,
                                        static_cast<int32_t>(w) - b.right};
        else
            out.m_info.rSelectionBox = {static_cast<int32_t>(h) - b.top, b.right,
                                        static_cast<int32_t>(h) - b.bottom, b.left};
    }
    return dst ? dst->Transfer(out, false) : Transfer(out, false);
}

bool CDibImage::RotateRight(CDibImage* dst) { return RotateQuarter(dst, true); }
bool CDibImage::RotateLeft(CDibImage* dst) { return RotateQuarter(dst, false); }

// Pixel (x, y) goes to (w - 1 - x, h - 1 - y): in a 4 x 3 image (0, 0) lands in (3, 2). Writing to
// a separate image keeps source pixels from being overwritten before they are read.
bool CDibImage::Rotate180(CDibImage* dst) {
    if (!m_pDib) return false;
    CDibImage out(*this, false, false, false);
    if (!out.IsValid()) return false;
    const int64_t w = GetWidth(), h = GetHeight();
    if (m_pAlpha && !out.AlphaCreate()) return false;
    for (int64_t y = 0; y < h; ++y) {
        m_info.nProgress = static_cast<int32_t>(100 * y / h);
        const int64_t dy = h - 1 - y;
        const uint8_t* src = GetBits(static_cast<uint32_t>(y));
        uint8_t* row = out.GetBits(static_cast<uint32_t>(dy));
        for (int64_t x = 0; x < w; ++x) {
            const int64_t dx = w - 1 - x;
            if (GetBpp() == 24) std::memcpy(row + dx * 3, src + x * 3, 3);
            else if (GetBpp() == 8) row[dx] = src[x];
            else out.BlindSetPixelIndex(dx, dy, BlindGetPixelIndex(x, y));
            if (m_pAlpha) out.m_pAlpha[dy * w + dx] = m_pAlpha[y * w + x];
        }
    }
    return dst ? dst->Transfer(out, false) : Transfer(out, false);
}

// Inverts colour bytes at 24 bits, palette entries for a colour palette and pixel indices for a
// grey one. The palette way recolours the whole image even with a selection, because all pixels
// share the entries.
bool CDibImage::Negative() {
    if (!m_pDib) return false;
    const uint32_t w = GetWidth(), h = GetHeight();
    const dib::Rect box = m_info.rSelectionBox;
    // The box only narrows the search; the plane decides for each pixel. Clamping keeps the
    // coordinates inside the image, and an empty box visits nothing.
    auto forSelected = [&](auto&& fn) {
        for (int32_t y = std::max(box.bottom, 0); y < std::min<int32_t>(box.top, int32_t(h)); ++y)
            for (int32_t x = std::max(box.left, 0); x < std::min<int32_t>(box.right, int32_t(w)); ++x)
                if (BlindSelectionGet(x, y)) fn(x, y);
    };
    if (GetBpp() == 24) {
        if (m_pSelection) {
            forSelected([&](int32_t x, int32_t y) {
                uint8_t* p = GetPixelPointer(x, y);
                for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
            });
        } else {
            uint8_t* p = GetBits(0);
            // Row padding is inverted as well, which does no harm as it holds no pixels.
            for (size_t i = 0; i < m_head.biSizeImage; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
        }
        RgbQuad& c = m_info.nBkgndColor;
        c.rgbBlue = static_cast<uint8_t>(255 - c.rgbBlue);
        c.rgbGreen = static_cast<uint8_t>(255 - c.rgbGreen);
        c.rgbRed = static_cast<uint8_t>(255 - c.rgbRed);
        return true;
    }
    if (!IsGrayScale()) {
        RgbQuad* pal = GetPalette();
        for (uint32_t i = 0; i < m_head.biClrUsed; ++i) {
            pal[i].rgbBlue = static_cast<uint8_t>(255 - pal[i].rgbBlue);
            pal[i].rgbGreen = static_cast<uint8_t>(255 - pal[i].rgbGreen);
            pal[i].rgbRed = static_cast<uint8_t>(255 - pal[i].rgbRed);
        }
        m_info.lastColorValid = false;
        return true;
    }
    if (m_pSelection) {
        // Highest index in use: with 16 entries it is 15, so index 3 becomes 12.
        const uint8_t top = static_cast<uint8_t>(m_head.biClrUsed - 1);
        forSelected([&](int32_t x, int32_t y) {
            BlindSetPixelIndex(x, y, static_cast<uint8_t>(top - BlindGetPixelIndex(x, y)));
        });
    } else {
        uint8_t* p = GetBits(0);
        // Complementing a byte inverts all pixels packed in it: at 4 bits 0x3A (3 and 10) becomes
        // 0xC5 (12 and 5), the same as 15 - index.
        for (size_t i = 0; i < m_head.biSizeImage; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    }
    return true;
}
