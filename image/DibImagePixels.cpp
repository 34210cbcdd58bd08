// Pixel, palette, selection and alpha access of CDibImage.
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "image/DibImage.h"

using dib::RgbQuad;

// Checked form of BlindGetPixelIndex. A biClrUsed of 0 marks a true-colour image, which has no
// indexes and therefore yields 0, as does a missing bitmap.
uint8_t CDibImage::GetPixelIndex(int64_t x, int64_t y) const {
    if (!m_pDib || m_head.biClrUsed == 0) return 0;
    if (!IsInside(x, y)) {
        if (m_info.nBkgndIndex >= 0) return static_cast<uint8_t>(m_info.nBkgndIndex);
        return m_info.pImage[0];
    }
    return BlindGetPixelIndex(x, y);
}

// Does no checks: the caller must have a bitmap and a point inside it. Rows are dwEffWidth bytes
// apart, padding included. A depth other than 1, 4 or 8 gives 0.
uint8_t CDibImage::BlindGetPixelIndex(int64_t x, int64_t y) const {
    const uint8_t* row = m_info.pImage + size_t(y) * m_info.dwEffWidth;
    switch (m_head.biBitCount) {
        case 8: return row[x];
        case 4: {
            // Even columns are in the high nibble: byte 0xA3 holds 10 for x = 0 and 3 for x = 1.
            uint8_t b = row[x >> 1];
            return (x & 1) ? (b & 0x0F) : (b >> 4);
        }
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        default: return 0;
    }
}

void CDibImage::SetPixelIndex(int64_t x, int64_t y, uint8_t index) {
    if (!m_pDib || m_head.biClrUsed == 0 || !IsInside(x, y)) return;
    BlindSetPixelIndex(x, y, index);
}

// Changes just the bits of this pixel and keeps its neighbours in the same byte. Index bits above
// the depth are dropped, and the point is not checked.
void CDibImage::BlindSetPixelIndex(int64_t x, int64_t y, uint8_t index) {
    uint8_t* row = m_info.pImage + size_t(y) * m_info.dwEffWidth;
    switch (m_head.biBitCount) {
        case 8: row[x] = index; break;
        case 4: {
            uint8_t& b = row[x >> 1];
            index &= 0x0F;
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | index) : static_cast<uint8_t>((b & 0x0F) | (index << 4));
            break;
        }
        case 1: {
            uint8_t& b = row[x >> 3];
            // The leftmost pixel is the top bit: x = 10 falls in byte 1 with mask 0x20.
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
            b = (index & 1) ? (b | mask) : (b & ~mask);
            break;
        }
        default: break;
    }
}

// Outside the image the answer is the transparent colour if a background index is set, otherwise
// the colour of pixel (0, 0). The call to itself ends there, because that pixel is inside the
// image. Without a bitmap and a background index it is nBkgndColor.
RgbQuad CDibImage::GetPixelColor(int64_t x, int64_t y, bool withAlpha) const {
    if (!m_pDib || !IsInside(x, y)) {
        if (m_info.nBkgndIndex < 0) {
            if (m_pDib) return GetPixelColor(0, 0, withAlpha);
            return m_info.nBkgndColor;
        }
        return GetTransColor();
    }
    return BlindGetPixelColor(x, y, withAlpha);
}

// The point must be inside. rgbReserved comes from the palette entry, or from the background
// colour in true-colour images, unless alpha is asked for and a plane exists.
RgbQuad CDibImage::BlindGetPixelColor(int64_t x, int64_t y, bool withAlpha) const {
    RgbQuad c{};
    if (m_head.biClrUsed) {
        c = GetPaletteColor(BlindGetPixelIndex(x, y));
    } else {
        const uint8_t* p = m_info.pImage + size_t(y) * m_info.dwEffWidth + size_t(x) * 3;
        c.rgbBlue = p[0];
        c.rgbGreen = p[1];
        c.rgbRed = p[2];
        c.rgbReserved = m_info.nBkgndColor.rgbReserved;
    }
    if (withAlpha && m_pAlpha) c.rgbReserved = BlindAlphaGet(x, y);
    return c;
}

void CDibImage::SetPixelColor(int64_t x, int64_t y, RgbQuad color, bool setAlpha) {
    if (!m_pDib || !IsInside(x, y)) return;
    BlindSetPixelColor(x, y, color, setAlpha);
}

void CDibImage::SetPixelColor(int64_t x, int64_t y, dib::ColorRef color) {
    // A ColorRef keeps red in its low byte: 0xFF0000 is pure blue.
    RgbQuad c{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color), 0};
    SetPixelColor(x, y, c, false);
}

// In a palette image the nearest entry is stored, so reading the pixel back may give another
// colour. Alpha is written just when it is asked for and the plane exists. The point is not
// checked.
void CDibImage::BlindSetPixelColor(int64_t x, int64_t y, RgbQuad color, bool setAlpha) {
    if (m_head.biClrUsed) {
        BlindSetPixelIndex(x, y, GetNearestIndex(color));
    } else {
        uint8_t* p = m_info.pImage + size_t(y) * m_info.dwEffWidth + size_t(x) * 3;
        p[0] = color.rgbBlue;
        p[1] = color.rgbGreen;
        p[2] = color.rgbRed;
    }
    if (setAlpha && m_pAlpha) m_pAlpha[size_t(y) * GetWidth() + size_t(x)] = color.rgbReserved;
}

// Palette images give null, because their pixels are not three bytes that could be pointed at.
uint8_t* CDibImage::GetPixelPointer(int64_t x, int64_t y) const {
    if (!m_pDib || m_head.biClrUsed || !IsInside(x, y)) return nullptr;
    return m_info.pImage + size_t(y) * m_info.dwEffWidth + size_t(x) * 3;
}

// An index beyond the palette gives a zeroed colour instead of an error.
RgbQuad CDibImage::GetPaletteColor(uint32_t index) const {
    const RgbQuad* pal = GetPalette();
    if (!pal || index >= m_head.biClrUsed) return RgbQuad{};
    return pal[index];
}

void CDibImage::SetPaletteColor(uint32_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    RgbQuad* pal = GetPalette();
    if (!pal || index >= m_head.biClrUsed) return;
    pal[index] = RgbQuad{b, g, r, alpha};
    // GetNearestIndex remembers its last answer; after a palette change that index could belong to
    // another colour. The other palette setters reset it for the same reason.
    m_info.lastColorValid = false;
}

void CDibImage::SetPalette(const RgbQuad* entries, uint32_t count) {
    RgbQuad* pal = GetPalette();
    if (!pal || !entries) return;
    // Surplus entries are ignored, and with a shorter list the rest of the palette keeps its old
    // colours.
    if (count > m_head.biClrUsed) count = m_head.biClrUsed;
    std::memcpy(pal, entries, size_t(count) * 4);
    m_info.lastColorValid = false;
}

// Takes packed red, green, blue triples, turns them into the blue-first order of RgbQuad and sets
// the reserved byte to 0.
void CDibImage::SetPalette(const uint8_t* rgb, uint32_t count) {
    RgbQuad* pal = GetPalette();
    if (!pal || !rgb) return;
    if (count > m_head.biClrUsed) count = m_head.biClrUsed;
    for (uint32_t i = 0; i < count; ++i) pal[i] = RgbQuad{rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], 0};
    m_info.lastColorValid = false;
}

// A missing green or blue list falls back to red, so passing one list alone gives greys. Each list
// must hold count values, or as many as the palette has if that is fewer.
void CDibImage::SetPalette(uint32_t count, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    RgbQuad* pal = GetPalette();
    if (!pal || !red) return;
    if (!green) green = red;
    if (!blue) blue = red;
    if (count > m_head.biClrUsed) count = m_head.biClrUsed;
    for (uint32_t i = 0; i < count; ++i) pal[i] = RgbQuad{blue[i], green[i], red[i], 0};
    m_info.lastColorValid = false;
}

void CDibImage::SetGrayPalette() {
    RgbQuad* pal = GetPalette();
    const uint32_t n = m_head.biClrUsed;
    if (!pal || n < 2) return;
    // The steps are 255 for 2 entries, 17 for 16 and 1 for 256, so the last entry is white. The
    // check for n < 2 above prevents a division by zero.
    const uint32_t step = 255 / (n - 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * step);
        pal[i] = RgbQuad{v, v, v, 0};
    }
    m_info.lastColorValid = false;
}

// True only if entry i is the grey level i, so that an index can be used directly as a level. A
// 16-entry ramp in steps of 17 does not qualify.
bool CDibImage::IsGrayScale() const {
    const RgbQuad* pal = GetPalette();
    if (!pal) return false;
    for (uint32_t i = 0; i < m_head.biClrUsed; ++i)
        if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i) return false;
    return true;
}

// A count of 0 or above 256 is stored as 0, which GetNearestIndex takes as the whole palette.
// Other counts are cut to what the depth can address; at a depth other than 1, 4 or 8 they change
// nothing.
void CDibImage::SetClrImportant(uint32_t count) {
    if (count == 0 || count > 256) {
        count = 0;
    } else {
        switch (GetBpp()) {
            case 1: count = count < 2 ? count : 2; break;
            case 4: count = count < 16 ? count : 16; break;
            case 8: break;
            default: return;
        }
    }
    m_head.biClrImportant = count;
    // The bitmap block begins with its own copy of the header, which has to agree with m_head.
    if (m_pDib) reinterpret_cast<dib::BitmapInfoHeader*>(m_pDib)->biClrImportant = count;
    m_info.lastColorValid = false;
}

// Finds the palette entry with the smallest squared distance in RGB. On a tie the lower index
// wins, and an exact match ends the search. The last colour and its index are kept, so a run of
// equal pixels is searched once. Without a palette the result is 0.
uint8_t CDibImage::GetNearestIndex(RgbQuad c) {
    const RgbQuad* pal = GetPalette();
    if (!pal) return 0;
    if (m_info.lastColorValid && m_info.lastColor.rgbBlue == c.rgbBlue && m_info.lastColor.rgbGreen == c.rgbGreen &&
        m_info.lastColor.rgbRed == c.rgbRed)
        return m_info.lastColorIndex;
    uint32_t n = m_head.biClrImportant ? m_head.biClrImportant : m_head.biClrUsed;
    if (n > m_head.biClrUsed) n = m_head.biClrUsed;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // replaces it.
    int64_t best = 200000;
    uint32_t bestIndex = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t db = int64_t(pal[i].rgbBlue) - c.rgbBlue;
        const int64_t dg = int64_t(pal[i].rgbGreen) - c.rgbGreen;
        const int64_t dr = int64_t(pal[i].rgbRed) - c.rgbRed;
        const int64_t d = db * db + dg * dg + dr * dr;
        if (d == 0) {
            bestIndex = i;
            break;
        }
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    m_info.lastColor = c;
    m_info.lastColorIndex = static_cast<uint8_t>(bestIndex);
    m_info.lastColorValid = true;
    return static_cast<uint8_t>(bestIndex);
}

// Swaps red and blue in place. The length is cut to the row and to the width in pixels, and an
// incomplete triple at the end is left alone. Palette images are skipped.
void CDibImage::RGBtoBGR(uint8_t* row, size_t length) const {
    if (!row || !m_pDib || m_head.biClrUsed) return;
    size_t n = length;
    if (n > m_info.dwEffWidth) n = m_info.dwEffWidth;
    if (n > size_t(GetWidth()) * 3) n = size_t(GetWidth()) * 3;
    for (size_t i = 0; i + 2 < n; i += 3) std::swap(row[i], row[i + 2]);
}

// Selection plane.

bool CDibImage::SelectionCreate() {
    // An old mask is dropped first, so the new one starts with nothing selected.
    SelectionDelete();
    if (!m_pDib) return false;
    m_pSelection = static_cast<uint8_t*>(std::calloc(size_t(GetWidth()) * GetHeight(), 1));
    // The box starts inverted, running from the width down to 0, so it encloses nothing.
    m_info.rSelectionBox = {m_head.biWidth, 0, 0, m_head.biHeight};
    return m_pSelection != nullptr;
}

bool CDibImage::SelectionDelete() {
    std::free(m_pSelection);
    m_pSelection = nullptr;
    m_info.rSelectionBox = {m_head.biWidth, 0, 0, m_head.biHeight};
    return true;
}

// Without a mask every point counts as selected, even one outside the image; with a mask, outside
// points do not.
bool CDibImage::SelectionIsInside(int64_t x, int64_t y) const {
    if (!m_pSelection) return true;
    if (!IsInside(x, y)) return false;
    return m_pSelection[size_t(y) * GetWidth() + size_t(x)] != 0;
}

// Changes the mask alone; rSelectionBox stays as it was.
void CDibImage::SelectionSet(int64_t x, int64_t y, uint8_t level) {
    if (!m_pSelection || !IsInside(x, y)) return;
    m_pSelection[size_t(y) * GetWidth() + size_t(x)] = level;
}

// The caller must make sure that the mask exists and the point is inside.
uint8_t CDibImage::BlindSelectionGet(int64_t x, int64_t y) const {
    return m_pSelection[size_t(y) * GetWidth() + size_t(x)];
}

namespace {
// Swaps rows from both ends towards the middle; with an odd height the middle row stays. The
// height must be at least 1, since height - 1 is unsigned and would wrap. Planes have one byte a
// pixel and no padding.
void FlipPlane(uint8_t* plane, size_t width, size_t height) {
    for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(plane + top * width, plane + top * width + width, plane + bottom * width);
}
void MirrorPlane(uint8_t* plane, size_t width, size_t height) {
    for (size_t y = 0; y < height; ++y) std::reverse(plane + y * width, plane + y * width + width);
}
}  // namespace

bool CDibImage::SelectionFlip() {
    if (!m_pSelection) return false;
    FlipPlane(m_pSelection, GetWidth(), GetHeight());
    dib::Rect& box = m_info.rSelectionBox;
    // The old top is saved because the next line overwrites it. With height 100, edges 30 and 20
    // become 80 and 70.
    const int32_t top = box.top;
    box.top = m_head.biHeight - box.bottom;
    box.bottom = m_head.biHeight - top;
    return true;
}

bool CDibImage::SelectionMirror() {
    if (!m_pSelection) return false;
    MirrorPlane(m_pSelection, GetWidth(), GetHeight());
    dib::Rect& box = m_info.rSelectionBox;
    // Same exchange for the columns: with width 100, left 20 and right 30 become 70 and 80.
    const int32_t left = box.left;
    box.left = m_head.biWidth - box.right;
    box.right = m_head.biWidth - left;
    return true;
}

// Alpha plane.

bool CDibImage::AlphaCreate() {
    if (!m_pDib) return false;
    // An existing plane keeps its values; a new one starts fully opaque.
    if (!m_pAlpha) {
        const size_t n = size_t(GetWidth()) * GetHeight();
        m_pAlpha = static_cast<uint8_t*>(std::malloc(n));
        if (m_pAlpha) std::memset(m_pAlpha, 255, n);
    }
    return m_pAlpha != nullptr;
}

void CDibImage::AlphaDelete() {
    std::free(m_pAlpha);
    m_pAlpha = nullptr;
}

void CDibImage::AlphaInvert() {
    if (!m_pAlpha) return;
    const size_t n = size_t(GetWidth()) * GetHeight();
    for (size_t i = 0; i < n; ++i) m_pAlpha[i] = static_cast<uint8_t>(255 - m_pAlpha[i]);
}

// Works because IsGrayScale guarantees that an index equals its grey level. The sizes must match,
// as both images are read at the same coordinates. When the source is refused, the present alpha
// is untouched.
bool CDibImage::AlphaCopy(const CDibImage& from) {
    if (!from.IsGrayScale() || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight()) return false;
    if (!AlphaCreate()) return false;
    const size_t w = GetWidth();
    for (size_t y = 0; y < GetHeight(); ++y)
        for (size_t x = 0; x < w; ++x) m_pAlpha[y * w + x] = from.BlindGetPixelIndex(int64_t(x), int64_t(y));
    return true;
}

void CDibImage::AlphaSet(int64_t x, int64_t y, uint8_t level) {
    if (m_pAlpha && IsInside(x, y)) m_pAlpha[size_t(y) * GetWidth() + size_t(x)] = level;
}

// Returns 0 without a plane as well as outside the image, so 0 alone does not prove a transparent
// pixel.
uint8_t CDibImage::AlphaGet(int64_t x, int64_t y) const {
    if (!m_pAlpha || !IsInside(x, y)) return 0;
    return m_pAlpha[size_t(y) * GetWidth() + size_t(x)];
}

uint8_t CDibImage::BlindAlphaGet(int64_t x, int64_t y) const {
    return m_pAlpha[size_t(y) * GetWidth() + size_t(x)];
}

// The next row starts GetWidth() bytes further on, not GetEffWidth().
uint8_t* CDibImage::AlphaGetPointer(int64_t x, int64_t y) const {
    if (!m_pAlpha || !IsInside(x, y)) return nullptr;
    return m_pAlpha + size_t(y) * GetWidth() + size_t(x);
}

// Turns just the alpha plane; the pixels and the selection are not touched.
bool CDibImage::AlphaFlip() {
    if (!m_pAlpha) return false;
    FlipPlane(m_pAlpha, GetWidth(), GetHeight());
    return true;
}

bool CDibImage::AlphaMirror() {
    if (!m_pAlpha) return false;
    MirrorPlane(m_pAlpha, GetWidth(), GetHeight());
    return true;
}
