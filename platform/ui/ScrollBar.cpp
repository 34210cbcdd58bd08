/*
 * Holds a scroll position within a range, draws the bar and turns clicks into scroll messages for
 * the parent. A click leaves the position as it is; it moves when SetScrollPos or SetScrollRange
 * is called, and both keep it inside the range.
 */
#include "platform/ui/ScrollBar.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <algorithm>

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SCROLLBAR", L"", style, rect, parent, id);
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw)
{
    m_min = minPos;
    // A maximum below the minimum is raised to it, so 5 and 2 give the range 5 to 5 and the clamps
    // here get ordered bounds.
    m_max = std::max(minPos, maxPos);
    m_pos = std::clamp(m_pos, m_min, m_max);
    if (redraw)
        Invalidate();
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const
{
    if (minPos)
        *minPos = m_min;
    if (maxPos)
        *maxPos = m_max;
}

int CScrollBar::SetScrollPos(int pos, BOOL redraw)
{
    const int old = m_pos;
    m_pos = std::clamp(pos, m_min, m_max);
    if (redraw)
        Invalidate();
    return old;
}

void CScrollBar::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    const int range = m_max - m_min;
    if (Vertical()) {
        // Both ends are valid positions, so 0 to 9 counts as ten, hence range + 1.
        DrawVScrollBar(dc, r, m_pos - m_min, range + 1, 1);
        return;
    }
    // Horizontal: arrows at the ends, the thumb in between.
    dc.FillSolidRect(&r, GetSysColor(COLOR_SCROLLBAR));
    const int w = RectHeight(r);
    RECT left{r.left, r.top, r.left + w, r.bottom}, right{r.right - w, r.top, r.right, r.bottom};
    for (const RECT& b : {left, right}) {
        dc.FillSolidRect(&b, GetSysColor(COLOR_BTNFACE));
        DrawEdge3d(dc, b, false);
    }
    const COLORREF arrow = GetSysColor(COLOR_BTNTEXT);
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // Each pass draws one column of both arrowheads, 1, 3, 5 and 7 pixels high, from the tip
        // inwards.
        RECT a{left.left + w / 2 - 2 + i, cy - i, left.left + w / 2 - 1 + i, cy + i + 1};
        dc.FillSolidRect(&a, arrow);
        RECT b{right.left + w / 2 + 1 - i, cy - i, right.left + w / 2 + 2 - i, cy + i + 1};
        dc.FillSolidRect(&b, arrow);
    }
    // The room the thumb can travel: the width less two square arrows and the thumb, each w wide.
    // At 100 by 10 pixels that is 70, so position 5 of 0 to 10 puts the thumb at 10 + 35 = 45.
    const int track = RectWidth(r) - 2 * w - w;
    if (track > 0) {
        const int x = r.left + w + (range > 0 ? track * (m_pos - m_min) / range : 0);
        RECT thumb{x, r.top, x + w, r.bottom};
        dc.FillSolidRect(&thumb, GetSysColor(COLOR_BTNFACE));
        DrawEdge3d(dc, thumb, false);
    }
}

void CScrollBar::OnLButtonDown(UINT, POINT pt)
{
    RECT r{};
    GetClientRect(&r);
    const bool vertical = Vertical();
    const int along = vertical ? pt.y : pt.x;
    const int length = vertical ? RectHeight(r) : RectWidth(r);
    const int arrow = vertical ? RectWidth(r) : RectHeight(r);
    WORD code;
    if (along < arrow)
        code = SB_LINEUP;
    else if (along >= length - arrow)
        code = SB_LINEDOWN;
    else {
        const int range = m_max - m_min;
        const int track = length - 3 * arrow;
        // The thumb's leading edge, by the same sum as in OnPaint. With the edge at 45, a click at
        // 44 pages up and one at 45, on the thumb itself, pages down.
        const int thumb = arrow + (range > 0 && track > 0 ? track * (m_pos - m_min) / range : 0);
        code = along < thumb ? SB_PAGEUP : SB_PAGEDOWN;
    }
    // SendMessageW returns once the parent has handled the scroll, so SB_ENDSCROLL carries any
    // position the parent has just set.
    if (HWND parent = ::GetParent(m_hWnd)) {
        ::SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(m_pos)),
                       static_cast<LPARAM>(m_hWnd));
        ::SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(m_pos)),
                       static_cast<LPARAM>(m_hWnd));
    }
}
