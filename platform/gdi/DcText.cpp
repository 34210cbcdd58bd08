// Text output of the device context.
#include "platform/gdi/DC.h"
#include "platform/gdi/DcGeometry.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/TextWrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string_view>


// Measures text and draws it glyph by glyph with the selected font and the DC's colours. TextOut,
// ExtTextOut and DrawText turn logical positions into surface coordinates and hand the characters
// to DrawString, which places the baseline, fills the background and plots the glyph bits.
// TextWidth supplies the widths for alignment, wrapping and measuring, so layout and drawing
// agree. DrawText splits its text into lines through one shared helper for both measuring and
// drawing. Without a font face widths are zero and no glyphs are drawn.
int DC::TextWidth(const wchar_t* text, size_t length, const int* dx) const
{
    FontFace* face = state_.font->face.get();
    if (!face || !text)
        return 0;
    int64_t width = 0;
    // Caller-supplied distances replace the glyph advances entirely, so dx must hold length
    // entries. They may be negative, and a negative sum is returned as 0.
    for (size_t i = 0; i < length; ++i)
        width += dx ? dx[i] : face->GetGlyph(static_cast<char32_t>(text[i])).advance;
    return static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX));
}

// The point (x, y) is in surface coordinates, and align says which point of the text it marks. The
// clip is passed in because callers may narrow it below the DC's own.
void DC::DrawString(int64_t x, int64_t y, UINT align, const wchar_t* text, size_t length, const int* dx,
                    const ClipBox& clip, bool opaque)
{
    FontFace* face = state_.font->face.get();
    if (!face || !text || length == 0)
        return;
    const int width = TextWidth(text, length, dx);
    // Surface y grows downwards, hence the minus sign: at 90 degrees the baseline direction is (0,
    // -1) and the text climbs, while the bottoms of its characters face right.
    const double ux = face->Cos(), uy = -face->Sin(); // along the baseline
    const double vx = face->Sin(), vy = face->Cos();  // towards the bottom of the characters
    double h = 0, v = 0;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the whole
    // field is masked and compared instead of testing single bits.
    switch (align & TA_CENTER) {
    case TA_CENTER: h = -(width / 2); break;
    case TA_RIGHT: h = -width; break;
    default: break;
    }
    switch (align & TA_BASELINE) {
    // v is the distance from the given point to the baseline. With top alignment, an ascent of 12
    // and y at 100, an unrotated baseline lands on 112.
    case TA_BASELINE: break;
    case TA_BOTTOM: v = -face->Descent(); break;
    default: v = face->Ascent(); break;
    }
    const double bx = double(x) + ux * h + vx * v, by = double(y) + uy * h + vy * v;

    raster_.Begin(surface_.get(), clip, R2_COPYPEN, false);
    // The background must come before the glyphs or it would cover them. It spans the full text
    // width from ascent to descent, not just the inked pixels.
    if (opaque) {
        const uint32_t bk = PixelFromColor(state_.bkColor);
        if (!face->Rotated()) {
            const int64_t left = std::llround(bx), base = std::llround(by);
            raster_.FillBox(left, base - face->Ascent(), left + width, base + face->Descent(), bk);
        } else {
            // Starts at the top left corner of the text cell, one ascent back from the baseline,
            // and goes round the tilted rectangle. A box fill cannot follow the slope.
            const double tx = bx - vx * face->Ascent(), ty = by - vy * face->Ascent();
            const double H = face->Height();
            const RasterPoint cell[4] = {
                {std::llround(tx), std::llround(ty)},
                {std::llround(tx + ux * width), std::llround(ty + uy * width)},
                {std::llround(tx + ux * width + vx * H), std::llround(ty + uy * width + vy * H)},
                {std::llround(tx + vx * H), std::llround(ty + vy * H)}};
            raster_.FillPolygon(cell, 4, ALTERNATE, bk);
        }
    }

    const uint32_t ink = PixelFromColor(state_.textColor);
    // The pen stays fractional and is rounded separately for each glyph, so rounding errors do not
    // add up along the line.
    double px = bx, py = by;
    for (size_t i = 0; i < length; ++i) {
        const Glyph& g = face->GetGlyph(static_cast<char32_t>(text[i]));
        // left is the offset from the pen to the bitmap's first column, and top is how far its
        // first row lies above the baseline.
        const int64_t ox = std::llround(px) + g.left, oy = std::llround(py) - g.top;
        // This skips glyphs wholly outside the clip. A partly visible one is plotted in full and
        // relies on the clip given to raster_.Begin. The pen below moves in either case.
        const bool visible = ox < clip.right && oy < clip.bottom && ox + g.width > clip.left &&
                             oy + g.height > clip.top;
        if (visible) {
            for (int r = 0; r < g.height; ++r) {
                const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.pitch;
                // Rows are one bit per pixel with the leftmost pixel in the high bit, and pitch is
                // the number of bytes from one row to the next.
                for (int c = 0; c < g.width; ++c)
                    if (row[c >> 3] & (0x80 >> (c & 7)))
                        raster_.Plot(ox + c, oy + r, ink);
            }
        }
        // Given distances run along the baseline, so they are split into x and y by its direction.
        // Otherwise a rotated glyph brings its own two-part step, and an upright one moves the pen
        // in x alone.
        if (dx) {
            px += ux * dx[i];
            py += uy * dx[i];
        } else if (face->Rotated()) {
            px += g.penX;
            py += g.penY;
        } else {
            px += g.advance;
        }
    }
}

BOOL DC::TextOut(int x, int y, const wchar_t* text, int length)
{
    // A length of -1 is refused here, unlike in DrawText.
    if (!text || length < 0)
        return FALSE;
    const RasterPoint p = Dev(x, y);
    DrawString(p.x, p.y, state_.textAlign, text, static_cast<size_t>(length), nullptr, clip_,
               state_.bkMode == OPAQUE);
    return TRUE;
}

BOOL DC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, UINT length, const int* dx)
{
    ClipBox clip = clip_;
    if (rect) {
        // This fill covers the whole rectangle under the DC's clip and does not depend on the
        // background mode. It comes first so that the text lands on top; in OPAQUE mode DrawString
        // fills the text cell as well.
        if (options & ETO_OPAQUE) {
            raster_.Begin(surface_.get(), clip_, R2_COPYPEN, false);
            const RasterPoint a = Dev(rect->left, rect->top), b = Dev(rect->right, rect->bottom);
            raster_.FillBox(a.x, a.y, b.x, b.y, PixelFromColor(state_.bkColor));
        }
        if (options & ETO_CLIPPED)
            clip = Intersect(clip, DeviceBox(*rect, origin_));
    }
    // Having no text is a success, so a caller can use the function just to fill a rectangle.
    if (!text || length == 0)
        return TRUE;
    const RasterPoint p = Dev(x, y);
    DrawString(p.x, p.y, state_.textAlign, text, length, dx, clip, state_.bkMode == OPAQUE);
    return TRUE;
}

int DC::DrawText(const wchar_t* text, int length, RECT* rect, UINT format)
{
    if (!text || !rect)
        return 0;
    const size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    FontFace* face = state_.font->face.get();
    const int lineHeight = face ? face->Height() : 0;
    const bool single = (format & DT_SINGLELINE) != 0;

    // Without DT_NOPREFIX "&x" shows x underlined and "&&" shows "&".
    const bool prefix = (format & DT_NOPREFIX) == 0;
    // The result may point into lineScratch_, so it is valid only until the next call. "&Save &&
    // exit" becomes "Save & exit" with underline 0. If several characters are marked the last one
    // wins, and a lone "&" at the end is dropped.
    auto shown = [&](const wchar_t* s, size_t len, size_t& underline) -> std::wstring_view {
        underline = SIZE_MAX;
        if (!prefix || std::wmemchr(s, L'&', len) == nullptr)
            return std::wstring_view(s, len);
        lineScratch_.clear();
        for (size_t i = 0; i < len; ++i) {
            if (s[i] == L'&' && i + 1 < len) {
                ++i;
                if (s[i] != L'&')
                    underline = lineScratch_.size();
            } else if (s[i] == L'&') {
                continue;
            }
            lineScratch_.push_back(s[i]);
        }
        return lineScratch_;
    };

    // Lines break at CR, LF and CR LF unless single-line; with DT_WORDBREAK also where they pass the
    // rectangle's width. fn gets each shown line and the index of its underlined character (or SIZE_MAX).
    const bool wrap = !single && (format & DT_WORDBREAK) != 0;
    auto forEachLine = [&](auto&& fn) {
        size_t start = 0;
        int index = 0;
        // The body runs before the end test, so without wrapping an empty text still counts as one
        // line, and "ab" followed by LF gives two, the second empty.
        while (true) {
            size_t end = start;
            if (!single)
                while (end < n && text[end] != L'\r' && text[end] != L'\n')
                    ++end;
            else
                end = n;
            size_t underline;
            const std::wstring_view line = shown(text + start, end - start, underline);
            if (!wrap) {
                fn(index++, line, underline);
            } else {
                const std::wstring copy(line);
                const auto advance = [&](wchar_t c) { return TextWidth(&c, 1, nullptr); };
                for (const TextSpan& span : WrapLine(copy, int64_t(rect->right) - rect->left, advance)) {
                    // The underline index is rebased to the wrapped piece: index 7 in a piece
                    // covering 5 to 11 becomes 2. Pieces without the character get SIZE_MAX.
                    const size_t u = underline >= span.begin && underline < span.end ? underline - span.begin : SIZE_MAX;
                    fn(index++, std::wstring_view(copy).substr(span.begin, span.end - span.begin), u);
                }
            }
            if (end >= n)
                break;
            // CR LF is skipped as one break; LF followed by CR counts as two.
            start = end + ((text[end] == L'\r' && end + 1 < n && text[end + 1] == L'\n') ? 2 : 1);
        }
        return index;
    };

    if (format & DT_CALCRECT) {
        int width = 0;
        // Measuring must finish before the rectangle is changed, because wrapping reads its width.
        // Nothing is drawn, and left and top stay put.
        const int lines = forEachLine([&](int, std::wstring_view line, size_t) {
            width = std::max(width, TextWidth(line.data(), line.size(), nullptr));
        });
        rect->right = rect->left + width;
        rect->bottom = rect->top + lines * lineHeight;
        return lines * lineHeight;
    }

    // 64-bit layout: rectangles may span the whole int range.
    const int64_t left = rect->left, right = rect->right;
    const int64_t boxWidth = right - left, boxHeight = int64_t(rect->bottom) - rect->top;
    int64_t top = rect->top;
    // With a box 40 high and a line of 16, centring starts 12 below the top. A line taller than
    // the box starts above it.
    if (single && (format & DT_VCENTER))
        top = rect->top + (boxHeight - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = int64_t(rect->bottom) - lineHeight;
    const ClipBox clip = (format & DT_NOCLIP) ? clip_ : Intersect(clip_, DeviceBox(*rect, origin_));
    const bool opaque = state_.bkMode == OPAQUE;
    const int lines = forEachLine([&](int index, std::wstring_view line, size_t underline) {
        const int64_t w = TextWidth(line.data(), line.size(), nullptr);
        int64_t x = left;
        if (format & DT_CENTER)
            x = left + (boxWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = right - w;
        const int64_t px = x + origin_.x, py = top + int64_t(index) * lineHeight + origin_.y;
        // Placement is already settled, so the alignment set by SetTextAlign is deliberately not
        // passed on.
        DrawString(px, py, TA_TOP | TA_LEFT, line.data(), line.size(), nullptr, clip, opaque);
        if (underline != SIZE_MAX && face) {
            // The line starts after the width of the preceding characters, is as wide as the
            // marked one, and lies one row below the baseline row.
            const int64_t from = px + TextWidth(line.data(), underline, nullptr);
            const int64_t to = from + TextWidth(line.data() + underline, 1, nullptr);
            raster_.Begin(surface_.get(), clip, R2_COPYPEN, false);
            raster_.Span(py + face->Ascent() + 1, from, to, PixelFromColor(state_.textColor));
        }
    });
    // Includes the vertical offset: the centred 16-pixel line in a box of 40 returns 12 + 16 = 28.
    return static_cast<int>(std::clamp<int64_t>((top - rect->top) + int64_t(lines) * lineHeight, INT32_MIN, INT32_MAX));
}

BOOL DC::GetTextExtentPoint32(const wchar_t* text, int length, SIZE* size) const
{
    if (!text || length < 0 || !size)
        return FALSE;
    FontFace* face = state_.font->face.get();
    // Line breaks have no effect here; the text is measured as a single line.
    size->cx = TextWidth(text, static_cast<size_t>(length), nullptr);
    size->cy = face ? face->Height() : 0;
    return TRUE;
}

BOOL DC::GetTextExtentExPoint(const wchar_t* text, int length, int maxExtent, int* fit, int* partialExtents,
                              SIZE* size) const
{
    if (!text || length < 0 || !size)
        return FALSE;
    FontFace* face = state_.font->face.get();
    int64_t total = 0;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        total += face ? face->GetGlyph(static_cast<char32_t>(text[i])).advance : 0;
        if (partialExtents)
            partialExtents[i] = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
        // With advances of 5, 5 and 5 and a limit of 12, fit is 2 and the partial extents are 5,
        // 10 and 15. The loop goes on past the limit, so size and partialExtents cover the whole
        // text, and partialExtents needs room for length entries.
        if (total <= maxExtent)
            count = i + 1;
    }
    if (fit)
        *fit = count;
    size->cx = static_cast<LONG>(std::min<int64_t>(total, INT32_MAX));
    size->cy = face ? face->Height() : 0;
    return TRUE;
}

BOOL DC::GetTextMetrics(TEXTMETRICW* tm) const
{
    FontFace* face = state_.font->face.get();
    // Unlike the extent functions, which report zero sizes, this fails when there is no face.
    if (!tm || !face)
        return FALSE;
    *tm = TEXTMETRICW{};
    // The structure was cleared first, so members not set here read as zero.
    tm->tmHeight = face->Height();
    tm->tmAscent = face->Ascent();
    tm->tmDescent = face->Descent();
    tm->tmInternalLeading = face->InternalLeading();
    tm->tmAveCharWidth = face->AveCharWidth();
    tm->tmMaxCharWidth = face->MaxCharWidth();
    tm->tmWeight = face->Weight();
    return TRUE;
}
