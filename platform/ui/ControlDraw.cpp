#include "platform/ui/ControlDraw.h"

#include "platform/gdi/SysColors.h"

#include <algorithm>

void DrawEdge3d(DC& dc, const RECT& r, bool sunken)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF darkest = GetSysColor(COLOR_3DDKSHADOW);
    if (sunken) {
        dc.Draw3dRect(&r, dark, light);
        RECT in = InflatedRect(r, -1, -1);
        dc.Draw3dRect(&in, darkest, GetSysColor(COLOR_3DLIGHT));
    } else {
        dc.Draw3dRect(&r, light, darkest);
        RECT in = InflatedRect(r, -1, -1);
        dc.Draw3dRect(&in, GetSysColor(COLOR_3DLIGHT), dark);
    }
}

void DrawFieldBorder(DC& dc, const RECT& r)
{
    dc.Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT in = InflatedRect(r, -1, -1);
    dc.Draw3dRect(&in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
}

void DrawCheckMark(DC& dc, const RECT& box, bool checked, bool enabled)
{
    RECT inner = InflatedRect(box, -2, -2);
    dc.FillSolidRect(&inner, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawFieldBorder(dc, box);
    if (!checked)
        return;
    const COLORREF c = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // A tick three pixels thick: down-right for 3 steps, then up-right.
    const int x0 = box.left + 3, y0 = box.top + (box.bottom - box.top) / 2 - 1;
    for (int i = 0; i < 7; ++i) {
        const int y = i < 3 ? y0 + i : y0 + 4 - i;
        for (int t = 0; t < 3; ++t)
            dc.SetPixel(x0 + i, y + t, c);
    }
}

void DrawRadioMark(DC& dc, const RECT& box, bool checked, bool enabled)
{
    HBRUSH fill = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    HGDIOBJ oldBrush = dc.SelectObject(fill);
    dc.Ellipse(box.left, box.top, box.right, box.bottom);
    if (checked) {
        HBRUSH dot = GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        dc.SelectObject(dot);
        dc.SelectObject(GetStockObject(NULL_PEN));
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        dc.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    DeleteObject(pen);
}

void DrawDownTriangle(DC& dc, int cx, int top, int rows, COLORREF color)
{
    for (int i = 0; i < rows; ++i) {
        const int half = rows - 1 - i;
        RECT line{cx - half, top + i, cx + half + 1, top + i + 1};
        dc.FillSolidRect(&line, color);
    }
}

void DrawUpTriangle(DC& dc, int cx, int bottom, int rows, COLORREF color)
{
    for (int i = 0; i < rows; ++i) {
        const int half = rows - 1 - i;
        RECT line{cx - half, bottom - i - 1, cx + half + 1, bottom - i};
        dc.FillSolidRect(&line, color);
    }
}

void DrawText(DC& dc, const std::wstring& text, RECT r, UINT format, COLORREF color)
{
    const COLORREF oldColor = dc.SetTextColor(color);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r, format);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
}

int TextWidth(DC& dc, const std::wstring& text)
{
    SIZE s{};
    dc.GetTextExtentPoint32(text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

int LineHeight(DC& dc)
{
    TEXTMETRICW tm{};
    dc.GetTextMetrics(&tm);
    return std::max<int>(tm.tmHeight, 1);
}

void DrawVScrollBar(DC& dc, const RECT& r, int first, int total, int page)
{
    dc.FillSolidRect(&r, GetSysColor(COLOR_SCROLLBAR));
    const int w = RectWidth(r);
    RECT up{r.left, r.top, r.right, r.top + w}, down{r.left, r.bottom - w, r.right, r.bottom};
    for (const RECT& b : {up, down}) {
        dc.FillSolidRect(&b, GetSysColor(COLOR_BTNFACE));
        DrawEdge3d(dc, b, false);
    }
    const int cx = (r.left + r.right) / 2;
    DrawUpTriangle(dc, cx, up.top + w / 2 + 2, 4, GetSysColor(COLOR_BTNTEXT));
    DrawDownTriangle(dc, cx, down.top + w / 2 - 2, 4, GetSysColor(COLOR_BTNTEXT));
    const int track = RectHeight(r) - 2 * w;
    if (total <= page || track <= 8)
        return;
    const int thumb = std::max(8, track * page / total);
    const int maxFirst = total - page;
    const int top = r.top + w + (track - thumb) * std::clamp(first, 0, maxFirst) / maxFirst;
    RECT t{r.left, top, r.right, top + thumb};
    dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, t, false);
}

int ScrollBarTap(const RECT& r, int y, int first, int total, int page)
{
    const int w = RectWidth(r);
    const int maxFirst = std::max(0, total - page);
    int next = first;
    if (y < r.top + w)
        next = first - 1;
    else if (y >= r.bottom - w)
        next = first + 1;
    else {
        const int track = RectHeight(r) - 2 * w;
        const int thumb = std::max(8, total > 0 ? track * page / total : track);
        const int top = r.top + w + (maxFirst > 0 ? (track - thumb) * first / maxFirst : 0);
        next = y < top ? first - std::max(1, page) : (y >= top + thumb ? first + std::max(1, page) : first);
    }
    return std::clamp(next, 0, maxFirst);
}

ControlColors AskControlColors(CWnd& control, DC& dc, UINT msg, int brushIndex, int textIndex)
{
    ControlColors c;
    c.text = GetSysColor(textIndex);
    dc.SetTextColor(c.text);
    HWND parent = ::GetParent(control.GetSafeHwnd());
    HBRUSH answered = 0;
    if (parent)
        answered = static_cast<HBRUSH>(::SendMessageW(parent, msg, static_cast<WPARAM>(dc.handle),
                                                      static_cast<LPARAM>(control.GetSafeHwnd())));
    c.brush = answered ? answered : GetSysColorBrush(brushIndex);
    c.text = dc.GetTextColor();
    return c;
}

void DrawHScrollBar(DC& dc, const RECT& r, int offset, int total, int page)
{
    dc.FillSolidRect(&r, GetSysColor(COLOR_SCROLLBAR));
    const int h = RectHeight(r);
    const RECT left{r.left, r.top, r.left + h, r.bottom}, right{r.right - h, r.top, r.right, r.bottom};
    for (const RECT& b : {left, right}) {
        dc.FillSolidRect(&b, GetSysColor(COLOR_BTNFACE));
        DrawEdge3d(dc, b, false);
    }
    const COLORREF arrow = GetSysColor(COLOR_BTNTEXT);
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        const RECT a{left.left + h / 2 - 2 + i, cy - i, left.left + h / 2 - 1 + i, cy + i + 1};
        const RECT b{right.left + h / 2 + 1 - i, cy - i, right.left + h / 2 + 2 - i, cy + i + 1};
        dc.FillSolidRect(&a, arrow);
        dc.FillSolidRect(&b, arrow);
    }
    const int track = RectWidth(r) - 2 * h;
    if (total <= page || track <= 8)
        return;
    const int thumb = std::max(8, static_cast<int>(static_cast<int64_t>(track) * page / total));
    const int maxOffset = total - page;
    const int x = r.left + h + static_cast<int>(static_cast<int64_t>(track - thumb) * std::clamp(offset, 0, maxOffset) / maxOffset);
    const RECT t{x, r.top, x + thumb, r.bottom};
    dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, t, false);
}

int HScrollBarTap(const RECT& r, int x, int offset, int total, int page)
{
    const int h = RectHeight(r);
    const int maxOffset = std::max(0, total - page);
    const int step = std::max(1, page / 8);
    int next = offset;
    if (x < r.left + h)
        next = offset - step;
    else if (x >= r.right - h)
        next = offset + step;
    else {
        const int track = RectWidth(r) - 2 * h;
        const int thumb = std::max(8, total > 0 ? static_cast<int>(static_cast<int64_t>(track) * page / total) : track);
        const int left = r.left + h + (maxOffset > 0 ? static_cast<int>(static_cast<int64_t>(track - thumb) * offset / maxOffset) : 0);
        next = x < left ? offset - page : (x >= left + thumb ? offset + page : offset);
    }
    return std::clamp(next, 0, maxOffset);
}
