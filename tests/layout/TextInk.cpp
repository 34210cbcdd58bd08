/*
 * Lays a text out twice with the same format, first to size it and then to draw it in black on a
 * white scratch bitmap whose pixels are scanned for ink. Both public functions only choose the
 * format and width for that one routine.
 */
#include "TextInk.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

#include <algorithm>

namespace {

// Draws with DrawText into a surface with room all round and finds the inked pixels.
TextInk Measure(HFONT font, const std::wstring& text, int width, UINT format)
{
    TextInk result;
    HDC dc = CreateCompatibleDC(0);
    DC* d = DcFromHandle(dc);
    d->SelectObject(font);
    RECT calc{0, 0, std::max(width, 1), 0};
    d->DrawText(text.c_str(), static_cast<int>(text.size()), &calc, format | DT_CALCRECT);
    TEXTMETRICW tm{};
    d->GetTextMetrics(&tm);
    result.lineHeight = tm.tmHeight;
    result.advance = calc.right - calc.left;
    // Whole line heights in the laid-out box: 40 pixels at a height of 20 give 2.
    result.lines = result.lineHeight ? (calc.bottom - calc.top) / result.lineHeight : 0;
    // Glyphs may reach a little outside their cells: leave a line's height of room on every side.
    const int pad = std::max(8, result.lineHeight);
    // A word too long to wrap makes the advance exceed the width: width 50, advance 80 and pad 20
    // give 120.
    const int w = std::max(width, result.advance) + 2 * pad, h = calc.bottom - calc.top + 2 * pad;
    HBITMAP bitmap = CreateBitmapFromSurface(Surface(w, h));
    HGDIOBJ oldBitmap = d->SelectObject(bitmap);
    RECT all{0, 0, w, h};
    d->FillSolidRect(&all, RGB(255, 255, 255));
    d->SetBkMode(TRANSPARENT);
    d->SetTextColor(RGB(0, 0, 0));
    RECT box{pad, pad, pad + std::max(width, result.advance), pad + (calc.bottom - calc.top)};
    d->DrawText(text.c_str(), static_cast<int>(text.size()), &box, format | DT_NOCLIP);
    const auto surface = BitmapSurface(bitmap);
    // Starts inside out, so a text without ink leaves right below left.
    RECT ink{w, h, 0, 0};
    // Only pure black counts; blended edge pixels are passed over.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((surface->At(x, y) & 0xFFFFFF) == 0) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    result.inked = ink.right > ink.left;
    // Taking off the pad makes overhang negative: ink at 19 with pad 20 becomes -1.
    if (result.inked)
        result.ink = RECT{ink.left - pad, ink.top - pad, ink.right - pad, ink.bottom - pad};
    // A bitmap must leave the DC before it is deleted.
    d->SelectObject(oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return result;
}

}  // namespace

TextInk MeasureLineInk(HFONT font, const std::wstring& line)
{
    // Width 1 is harmless, as a single line never wraps.
    return Measure(font, line, 1, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

TextInk MeasureTextInk(HFONT font, const std::wstring& text, int width, UINT format)
{
    // Alignment flags would shift the ink away from the origin it is measured from.
    return Measure(font, text, width, (format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) | DT_NOPREFIX);
}
