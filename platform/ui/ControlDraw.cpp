/*
 * Draws the parts that controls share (edges, marks, triangles, scroll bars) and does the
 * arithmetic behind scrolling and list keys. PlaceThumb is the one source of scroll bar geometry:
 * drawing, taps and thumb drags all use its ThumbPlace, so what is drawn and what is hit agree.
 * ThumbDrag carries a drag from Begin through Follow to End, keeping the geometry it started with
 * and using the window's capture. Scroll positions stay with the callers, which pass them in and
 * store the result.
 */
#include "platform/ui/ControlDraw.h"

#include "platform/gdi/SysColors.h"

#include <algorithm>
#include <cstdint>

void DrawEdge3d(DC& dc, const RECT& r, bool sunken)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF darkest = GetSysColor(COLOR_3DDKSHADOW);
    if (sunken) {
        dc.Draw3dRect(&r, dark, light);
        // The edge is two nested one-pixel rings, so content needs an inset of 2 pixels to stay
        // clear of it.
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
    // In a box 13 pixels high, y0 is 5 below its top: the columns start at 5, 6, 7 and then 6, 5,
    // 4, 3, each three pixels tall.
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
        // oldBrush still holds the brush from before the first SelectObject, so replacing fill
        // with dot here does not upset the restore below.
        dc.SelectObject(dot);
        dc.SelectObject(GetStockObject(NULL_PEN));
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        dc.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
    }
    // The old pen goes back first, because a pen must not be deleted while selected into a DC. The
    // brushes are system brushes and are not deleted.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    DeleteObject(pen);
}

void DrawDownTriangle(DC& dc, int cx, int top, int rows, COLORREF color)
{
    for (int i = 0; i < rows; ++i) {
        // Four rows give widths of 7, 5, 3 and 1, with the point at the bottom.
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
    // At least 1, so that a caller can divide by it.
    return std::max<int>(tm.tmHeight, 1);
}

ThumbPlace PlaceThumb(const RECT& r, bool vertical, int total, int page)
{
    // The arrow buttons are square: as long as the bar is thick.
    const int arrow = vertical ? RectWidth(r) : RectHeight(r);
    ThumbPlace p;
    p.trackStart = (vertical ? r.top : r.left) + arrow;
    p.track = (vertical ? RectHeight(r) : RectWidth(r)) - 2 * arrow;
    p.maxFirst = std::max(0, total - page);
    // With everything in view or hardly any track, thumb keeps its initial value, and callers take
    // 0 as "no thumb". A bar 16 wide and 100 high with 20 items, 8 to a page, has a track of 68, a
    // thumb of 68 * 8 / 20 = 27 and a maxFirst of 12. The 64-bit product avoids overflow with
    // large totals.
    if (total > page && p.track > 8)
        p.thumb = std::max(8, static_cast<int>(static_cast<int64_t>(p.track) * page / total));
    return p;
}

int ThumbPlace::Start(int first) const
{
    // Also keeps the division below from meeting a zero maxFirst.
    if (thumb == 0 || maxFirst == 0)
        return trackStart;
    // In the example of PlaceThumb, item 6 puts the thumb 41 * 6 / 12 = 20 pixels along the track.
    return trackStart + static_cast<int>(static_cast<int64_t>(track - thumb) * std::clamp(first, 0, maxFirst) / maxFirst);
}

int ThumbPlace::FirstAt(int start) const
{
    const int room = track - thumb;
    if (thumb == 0 || room <= 0)
        return 0;
    // Going back from 20 pixels gives (20 * 12 + 20) / 41 = 6, the item Start began with; without
    // the added half, 240 / 41 would give 5.
    const int along = std::clamp(start - trackStart, 0, room);
    // Rounded to the nearest, so that every place of the thumb is reached again by a drag there.
    return static_cast<int>((static_cast<int64_t>(along) * maxFirst + room / 2) / room);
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
    const ThumbPlace place = PlaceThumb(r, true, total, page);
    // Without a thumb the bar still shows its track and arrows.
    if (place.thumb == 0)
        return;
    const int top = place.Start(first);
    RECT t{r.left, top, r.right, top + place.thumb};
    dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, t, false);
}

namespace {

// Where a tap along a bar moves the first shown: the arrows by `line`, the track beside the thumb by a page.
int TapAlong(const ThumbPlace& place, int along, int first, int page, int line)
{
    int next = first;
    if (along < place.trackStart)
        next = first - line;
    else if (along >= place.trackStart + place.track)
        next = first + line;
    else {
        const int top = place.Start(first);
        const int thumb = place.thumb > 0 ? place.thumb : 0;
        // A tap on the thumb itself changes nothing. The page counts as at least 1, so a tap on
        // the track moves even when less than one item fits.
        next = along < top ? first - std::max(1, page) : (along >= top + thumb ? first + std::max(1, page) : first);
    }
    // Steps past either end stop at 0 or maxFirst.
    return std::clamp(next, 0, place.maxFirst);
}

}  // namespace

int ScrollBarTap(const RECT& r, int y, int first, int total, int page)
{
    return TapAlong(PlaceThumb(r, true, total, page), y, first, page, 1);
}

bool ThumbDrag::Begin(CWnd& wnd, const RECT& r, bool vertical, POINT pt, int first, int total, int page)
{
    const ThumbPlace place = PlaceThumb(r, vertical, total, page);
    const int along = vertical ? pt.y : pt.x;
    const int start = place.Start(first);
    // Returning false leaves the drag state untouched and lets the caller handle the press as a
    // tap on the arrows or track.
    if (place.thumb == 0 || along < start || along >= start + place.thumb)
        return false;
    place_ = place;
    vertical_ = vertical;
    // Where on the thumb the stylus took hold; Follow subtracts it, so the thumb does not jump to
    // the stylus when a drag starts.
    grab_ = along - start;
    startAt_ = start;
    startFirst_ = first;
    active_ = true;
    // An open combo list holds the capture for its whole life. End must then leave it in place, or
    // the list would stop hearing taps outside itself.
    heldBefore_ = ::GetCapture() == wnd.GetSafeHwnd();
    wnd.SetCapture();
    return true;
}

bool ThumbDrag::Follow(CWnd& wnd, POINT pt, int& first)
{
    if (active_ && ::GetCapture() != wnd.GetSafeHwnd())
        active_ = false;  // the stylus went elsewhere (a box came up)
    if (!active_)
        return false;
    const int start = std::clamp((vertical_ ? pt.y : pt.x) - grab_, place_.trackStart,
                                 place_.trackStart + place_.track - place_.thumb);
    // Where the thumb has not moved, the list stays where the drag found it.
    first = start == startAt_ ? startFirst_ : place_.FirstAt(start);
    return true;
}

bool ThumbDrag::End(CWnd& wnd)
{
    // The result tells the caller whether this lift ended a drag, so that it is not also taken as
    // a click.
    if (!active_)
        return false;
    active_ = false;
    if (!heldBefore_ && ::GetCapture() == wnd.GetSafeHwnd())
        ::ReleaseCapture();
    return true;
}

ControlColors AskControlColors(CWnd& control, DC& dc, UINT msg, int brushIndex, int textIndex)
{
    ControlColors c;
    c.text = GetSysColor(textIndex);
    // Set before asking, so a parent that leaves the text colour alone gets the default back from
    // GetTextColor below.
    dc.SetTextColor(c.text);
    HWND parent = ::GetParent(control.GetSafeHwnd());
    HBRUSH answered = 0;
    if (parent)
        answered = static_cast<HBRUSH>(::SendMessageW(parent, msg, static_cast<WPARAM>(dc.handle),
                                                      static_cast<LPARAM>(control.GetSafeHwnd())));
    // No parent, or an answer of 0, means the system brush.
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
    // Four columns, 1, 3, 5 and 7 pixels tall, grow away from the tip; the right arrow mirrors the
    // left.
    for (int i = 0; i < 4; ++i) {
        const RECT a{left.left + h / 2 - 2 + i, cy - i, left.left + h / 2 - 1 + i, cy + i + 1};
        const RECT b{right.left + h / 2 + 1 - i, cy - i, right.left + h / 2 + 2 - i, cy + i + 1};
        dc.FillSolidRect(&a, arrow);
        dc.FillSolidRect(&b, arrow);
    }
    const ThumbPlace place = PlaceThumb(r, false, total, page);
    if (place.thumb == 0)
        return;
    const int x = place.Start(offset);
    const RECT t{x, r.top, x + place.thumb, r.bottom};
    dc.FillSolidRect(&t, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, t, false);
}

int HScrollBarTap(const RECT& r, int x, int offset, int total, int page)
{
    // An arrow moves an eighth of a page, at least 1: a page of 200 steps by 25.
    return TapAlong(PlaceThumb(r, false, total, page), x, offset, page, std::max(1, page / 8));
}

int ListKeyTarget(UINT vk, int current, int count, int top, int perPage)
{
    if (count <= 0)
        return -1;
    const int last = count - 1;
    // One less than a page, so that one item stays in view as a landmark.
    const int step = std::max(1, perPage - 1);
    const int bottom = std::clamp(top + perPage - 1, 0, last);
    int next;
    switch (vk) {
    case VK_UP: next = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: next = current + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = last; break;
    // Page keys go first to the edge of the rows on show and only then beyond. With top 5 and 8
    // rows, Page Up from 9 goes to 5 and then to 0; Page Down from 9 goes to 12 and then to 19, if
    // the list is that long.
    case VK_PRIOR: next = current < 0 || (current > top && current <= bottom) ? top : current - step; break;
    case VK_NEXT: next = current < 0 || (current >= top && current < bottom) ? bottom : current + step; break;
    // Other keys give -1, the same answer as an empty list.
    default: return -1;
    }
    return std::clamp(next, 0, last);
}
