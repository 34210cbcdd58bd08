// Blits, DIB drawing and icons of the device context.
#include "platform/gdi/DC.h"
#include "platform/gdi/DcGeometry.h"

#include <array>

namespace {

// Combines source, pattern and destination pixels into this DC's surface for blits, DIBs and
// icons. PatBlt, BitBlt and StretchBlt are thin entries to Blit, which turns signed extents into
// boxes with Extent, clips the destination, finds the source pixel through Stretch and lets Rop3
// compute the result. StretchDIBits follows the same path but decodes its pixels from caller
// memory, while DrawIcon applies a mask and XOR rule of its own. Blit keeps its working buffers,
// map_ and scratch_, in the DC, so two blits into one DC must not overlap in time.
constexpr uint32_t kMask = 0xFFFFFFu;

uint32_t Rop3(unsigned code, uint32_t p, uint32_t s, uint32_t d)
{
    // These cases are shortcuts for common codes; the loop below would give the same values.
    // Inversions are masked because ~ also sets the eight bits above the colour.
    switch (code) {
    case 0xCC: return s;               // SRCCOPY
    case 0x88: return s & d;           // SRCAND
    case 0xEE: return s | d;           // SRCPAINT
    case 0x66: return s ^ d;           // SRCINVERT
    case 0x33: return ~s & kMask;      // NOTSRCCOPY
    case 0x44: return s & ~d & kMask;  // SRCERASE
    case 0xBB: return (~s | d) & kMask; // MERGEPAINT
    case 0x55: return ~d & kMask;      // DSTINVERT
    case 0xF0: return p;               // PATCOPY
    case 0x00: return 0;               // BLACKNESS
    case 0xFF: return kMask;           // WHITENESS
    default: break;
    }
    // Bit i of the code is the result for pattern, source, destination bits (i>>2&1, i>>1&1, i&1).
    uint32_t r = 0;
    // Each set bit adds one product term, and the terms are joined with OR. Code 0x5A has bits 1,
    // 3, 4 and 6: bits 1 and 3 give ~p & d, bits 4 and 6 give p & ~d, so the result is p ^ d and
    // the source drops out.
    for (unsigned i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & kMask;
}

// Compares the code's result bits for source 0 with those for source 1, which lie two places
// apart. For 0x5A the shifted code is 0x16, the XOR is 0x4C and the mask leaves 0, so no source is
// needed; for 0xCC it leaves 0x33.
bool UsesSource(unsigned code) { return (((code >> 2) ^ code) & 0x33) != 0; }

// Maps destination pixels of a (possibly mirrored) stretch to source offsets:
// the destination pixel centre lands on the nearest source pixel.
struct Stretch {
    int64_t dest = 0, size = 0, srcSize = 0;
    bool mirror = false;
    int64_t Source(int64_t d) const
    {
        // Needs 0 <= d < size, and then yields 0 to srcSize - 1. Doubling both sides expresses the
        // half-pixel centre in integers: 4 pixels from 2 read 0, 0, 1, 1, and 2 pixels from 4 read
        // 1 and 3. With equal sizes the result is d itself, so an unscaled copy needs no path of
        // its own.
        const int64_t s = static_cast<int64_t>((static_cast<__int128>(2 * d + 1) * srcSize) / (2 * size));
        return mirror ? srcSize - 1 - s : s;
    }
};

// Normalises a signed extent into origin + size and a mirror flag. A negative
// extent covers the pixels from the origin backwards: origin, origin - 1, ...
void Extent(int64_t& origin, int64_t& size, bool& mirror)
{
    if (size < 0) {
        // The origin must move while size is still negative: origin 10 with size -3 becomes origin
        // 8 with size 3, covering 8, 9 and 10. The flag is toggled rather than set, so negative
        // source and destination extents on one axis cancel out.
        origin += size + 1;
        size = -size;
        mirror = !mirror;
    }
}

} // namespace

BOOL DC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    // There is no source here, so a rop whose result depends on one makes Blit fail.
    return Blit(x, y, width, height, nullptr, 0, 0, width, height, rop) ? TRUE : FALSE;
}

BOOL DC::BitBlt(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, DWORD rop)
{
    return Blit(x, y, width, height, source, xSrc, ySrc, width, height, rop) ? TRUE : FALSE;
}

BOOL DC::StretchBlt(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop)
{
    return Blit(x, y, width, height, source, xSrc, ySrc, srcWidth, srcHeight, rop) ? TRUE : FALSE;
}

bool DC::Blit(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
              DWORD rop)
{
    // The ternary operation sits in bits 16 to 23 of the rop; the other bits are ignored.
    const unsigned code = (rop >> 16) & 0xFF;
    const bool needSource = UsesSource(code);
    if (needSource && (!source || !source->surface_))
        return false;
    if (width == 0 || height == 0 || (needSource && (srcWidth == 0 || srcHeight == 0)))
        return false;

    // Positions become 64-bit before the origins are added, since coordinates near the int limits
    // would overflow. The source position uses the source DC's own origin, so both ends are given
    // in logical coordinates.
    int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y, dw = width, dh = height;
    int64_t sx = needSource ? int64_t(xSrc) + source->origin_.x : 0;
    int64_t sy = needSource ? int64_t(ySrc) + source->origin_.y : 0;
    int64_t sw = needSource ? srcWidth : width, sh = needSource ? srcHeight : height;
    bool mirrorX = false, mirrorY = false;
    Extent(dx, dw, mirrorX);
    Extent(dy, dh, mirrorY);
    Extent(sx, sw, mirrorX);
    Extent(sy, sh, mirrorY);
    const Stretch mapX{dx, dw, sw, mirrorX}, mapY{dy, dh, sh, mirrorY};

    // The edges are saturated so that they fit ClipBox; dx, dy and the sizes stay exact because
    // the mapping depends on them. A box left empty by clipping counts as success, unlike a zero
    // extent.
    const ClipBox box = Intersect(clip_, ClipBox{static_cast<int>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dx + dw, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dy + dh, INT32_MIN, INT32_MAX))});
    if (box.Empty())
        return true;

    Surface& dst = *surface_;
    const uint32_t pattern = brushNull_ ? 0 : dst.Native(brushPixel_);
    const Surface* src = needSource ? source->surface_.get() : nullptr;

    // Source columns of the destination columns, computed once.
    map_.resize(static_cast<size_t>(box.right - box.left));
    // A column outside the source surface is stored as -1, and the pixel loop leaves the matching
    // destination pixels unchanged.
    for (int c = box.left; c < box.right; ++c) {
        const int64_t s = needSource ? sx + mapX.Source(c - dx) : 0;
        map_[c - box.left] = (needSource && (s < 0 || s >= src->Width())) ? -1 : static_cast<int>(s);
    }

    // Copy the source area first when it may overlap the destination.
    const uint32_t* srcPixels = nullptr;
    int srcStride = 0, srcTop = 0, srcLeft = 0;
    if (needSource) {
        srcPixels = src->Data();
        srcStride = src->Width();
        // Equal surfaces matter here, not equal DCs: two DCs may share one surface. Without the
        // snapshot, a scroll by a few pixels would read pixels that this call had already written.
        if (src == &dst) {
            const int64_t top = std::max<int64_t>(0, sy), bottom = std::min<int64_t>(src->Height(), sy + sh);
            const int64_t left = std::max<int64_t>(0, sx), right = std::min<int64_t>(src->Width(), sx + sw);
            if (top >= bottom || left >= right)
                return true;
            // The snapshot holds just the part of the source inside the surface, so later indexes
            // subtract srcLeft and srcTop. They stay in range because rows and columns outside the
            // surface are skipped and mapped ones lie within the source rectangle.
            srcLeft = static_cast<int>(left);
            srcTop = static_cast<int>(top);
            srcStride = static_cast<int>(right - left);
            const int srcRows = static_cast<int>(bottom - top);
            scratch_.resize(static_cast<size_t>(srcStride) * srcRows);
            for (int r = 0; r < srcRows; ++r)
                std::copy(src->Row(srcTop + r) + srcLeft, src->Row(srcTop + r) + srcLeft + srcStride,
                          scratch_.begin() + static_cast<size_t>(r) * srcStride);
            srcPixels = scratch_.data();
        }
    }

    // At most one of these flags is set; between surfaces of the same kind the source values go to
    // Rop3 as they are. The text and background colours come from this DC, but the colour compared
    // in colorToMono comes from the source DC.
    const bool monoToColor = src && src->Monochrome() && !dst.Monochrome();
    const bool colorToMono = src && !src->Monochrome() && dst.Monochrome();
    const uint32_t fore = PixelFromColor(state_.textColor), back = PixelFromColor(state_.bkColor);
    const uint32_t srcBack = source ? PixelFromColor(source->state_.bkColor) : 0;

    for (int r = box.top; r < box.bottom; ++r) {
        const uint32_t* srow = nullptr;
        if (needSource) {
            const int64_t s = sy + mapY.Source(r - dy);
            // A row with no source leaves the destination row as it was, even if the operation
            // also uses the pattern.
            if (s < 0 || s >= src->Height())
                continue;
            srow = srcPixels + (s - srcTop) * static_cast<int64_t>(srcStride);
        }
        uint32_t* drow = dst.Row(r);
        for (int c = box.left; c < box.right; ++c) {
            uint32_t s = 0;
            if (needSource) {
                const int col = map_[c - box.left];
                if (col < 0)
                    continue;
                s = srow[col - srcLeft];
                if (monoToColor)
                    s = s ? back : fore;
                else if (colorToMono)
                    s = s == srcBack ? kMask : 0;
            }
            // Conversion has already happened, so the operation combines the converted source
            // value with the pixel still in the destination.
            drow[c] = dst.Native(Rop3(code, pattern, s, drow[c]));
        }
    }
    return true;
}

int DC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop, size_t bitsSize)
{
    if (!bits || !info || usage != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    // The header is checked before any size is computed, since the stride, palette and row
    // arithmetic below rely on a positive width, a nonzero height and a known depth.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return 0;
    // The height is widened before negation because the lowest 32-bit value has no positive
    // counterpart in int.
    const int64_t dibWidth = h.biWidth, dibHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (dibWidth > Surface::kMaxSide * 4 || dibHeight > Surface::kMaxSide * 4)
        return 0;
    const bool bottomUp = h.biHeight > 0;
    // DIB rows are padded to 4 bytes. Five pixels of 24 bits are 120 bits, so (120 + 31) / 32 is 4
    // words, or 16 bytes: 15 of pixels and 1 of padding.
    const size_t stride = ((static_cast<size_t>(dibWidth) * bpp + 31) / 32) * 4;
    if (stride * static_cast<size_t>(dibHeight) > bitsSize)
        return 0;

    std::array<uint32_t, 256> palette{};
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        // A count of zero or one above the depth's limit means a full table, so info must be
        // followed by that many entries. With a smaller count the remaining indexes stay black.
        const uint32_t used = (h.biClrUsed == 0 || h.biClrUsed > maxColors) ? maxColors : h.biClrUsed;
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        for (uint32_t i = 0; i < used; ++i)
            palette[i] = uint32_t(table[i].rgbRed) << 16 | uint32_t(table[i].rgbGreen) << 8 | table[i].rgbBlue;
    }
    const auto* data = static_cast<const uint8_t*>(bits);
    // Does no range checks, so callers must keep col and row inside the image. Packed pixels start
    // at the high bits: at 4 bits, column 0 is the upper half of byte 0 and column 1 the lower
    // half. True-colour bytes are stored blue, green, red, and the fourth byte of a 32-bit pixel
    // is ignored.
    auto fetch = [&](int64_t col, int64_t row) -> uint32_t { // row counted top-down
        const uint8_t* line = data + static_cast<size_t>(bottomUp ? dibHeight - 1 - row : row) * stride;
        switch (bpp) {
        case 1: return palette[(line[col >> 3] >> (7 - (col & 7))) & 1];
        case 4: return palette[(line[col >> 1] >> ((col & 1) ? 0 : 4)) & 15];
        case 8: return palette[line[col]];
        case 24: {
            const uint8_t* p = line + col * 3;
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        default: {
            const uint8_t* p = line + col * 4;
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        }
    };

    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return 0;
    int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y, dw = width, dh = height;
    // No origin is added to the source position, because it addresses the image and not a DC.
    int64_t sx = xSrc, sw = srcWidth, sh = srcHeight;
    bool mirrorX = false, mirrorY = false;
    Extent(dx, dw, mirrorX);
    Extent(dy, dh, mirrorY);
    Extent(sx, sw, mirrorX);
    int64_t syBottomUp = ySrc;
    Extent(syBottomUp, sh, mirrorY);
    // Top row of the source rectangle, counted from the top of the image.
    const int64_t sTop = bottomUp ? dibHeight - (syBottomUp + sh) : syBottomUp;
    const Stretch mapX{dx, dw, sw, mirrorX}, mapY{dy, dh, sh, mirrorY};

    const ClipBox box = Intersect(clip_, ClipBox{static_cast<int>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dx + dw, INT32_MIN, INT32_MAX)),
                                                 static_cast<int>(std::clamp<int64_t>(dy + dh, INT32_MIN, INT32_MAX))});
    const unsigned code = (rop >> 16) & 0xFF;
    Surface& dst = *surface_;
    const uint32_t pattern = brushNull_ ? 0 : dst.Native(brushPixel_);
    for (int r = box.top; r < box.bottom; ++r) {
        const int64_t row = sTop + mapY.Source(r - dy);
        // Destination pixels that map outside the image are left alone, whatever the operation.
        if (row < 0 || row >= dibHeight)
            continue;
        uint32_t* drow = dst.Row(r);
        for (int c = box.left; c < box.right; ++c) {
            const int64_t col = sx + mapX.Source(c - dx);
            if (col < 0 || col >= dibWidth)
                continue;
            drow[c] = dst.Native(Rop3(code, pattern, fetch(col, row), drow[c]));
        }
    }
    // This is the absolute source height, and clipping does not reduce it.
    return static_cast<int>(sh);
}

BOOL DC::DrawIcon(int x, int y, HICON icon)
{
    auto object = LookupGdi<IconObject>(icon, GdiKind::Icon);
    if (!object)
        return FALSE;
    const Surface& color = object->color;
    const Surface& mask = object->mask;
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    Surface& dst = *surface_;
    // The icon is drawn at its own size, and clipping is tested per row and column in 64 bits
    // before the surface is touched.
    for (int r = 0; r < color.Height(); ++r) {
        const int64_t ty = dy + r;
        if (ty < clip_.top || ty >= clip_.bottom)
            continue;
        for (int c = 0; c < color.Width(); ++c) {
            const int64_t tx = dx + c;
            if (tx < clip_.left || tx >= clip_.right)
                continue;
            uint32_t& d = dst.Row(static_cast<int>(ty))[tx];
            // Where the mask is 0 the colour replaces the destination; where the mask has its bits
            // set and the colour is 0 the destination shows through. Mask bits set with a nonzero
            // colour invert the destination bits that the colour selects.
            d = dst.Native((d & mask.At(c, r)) ^ color.At(c, r));
        }
    }
    return TRUE;
}
