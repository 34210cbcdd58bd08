/*
 * Implements a list box that keeps its items in m_items and draws, scrolls and selects them
 * itself. The layout helpers build on one another: the inner rectangle and the styles decide which
 * bars show, and these decide the list area on which painting and hit testing rest. Taps and keys
 * end in SelectByUser, which can notify the parent, while SetCurSel changes the selection
 * silently. m_top is the first row shown and m_scrollX the sideways offset in pixels.
 */
#include "platform/ui/ListBox.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <algorithm>

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"LISTBOX", L"", style, rect, parent, id);
}

int CListBox::GetItemHeight() const { return 18; }

RECT CListBox::InnerRect() const
{
    RECT r{};
    GetClientRect(&r);
    if (GetStyle() & WS_BORDER)
        r = InflatedRect(r, -2, -2);
    return r;
}

// Room for a vertical bar is taken off whenever the style allows one, shown or not. Asking
// HasScrollBar here would never end, since that calls VisibleCount, which calls this method.
bool CListBox::HasHScrollBar() const
{
    return (GetStyle() & WS_HSCROLL) && m_extent > RectWidth(InnerRect()) - ((GetStyle() & WS_VSCROLL) ? kScrollBarWidth : 0);
}

RECT CListBox::ListArea() const
{
    RECT r = InnerRect();
    if (HasScrollBar())
        r.right -= kScrollBarWidth;
    if (HasHScrollBar())
        r.bottom -= kScrollBarWidth;
    return r;
}

int CListBox::VisibleCount() const
{
    // Uses InnerRect and not ListArea, which would come back here through HasScrollBar. An inner
    // height of 100 without a horizontal bar gives 100 / 18 = 5 whole rows.
    const int h = RectHeight(InnerRect()) - (HasHScrollBar() ? kScrollBarWidth : 0);
    return std::max(1, h / GetItemHeight());
}

void CListBox::SetHorizontalExtent(int extent)
{
    m_extent = std::max(0, extent);
    // The new extent must be in place first, as ListArea depends on it through HasHScrollBar; a
    // narrower extent then pulls the offset back.
    m_scrollX = std::clamp(m_scrollX, 0, std::max(0, m_extent - RectWidth(ListArea())));
    Invalidate();
}

bool CListBox::HasScrollBar() const { return (GetStyle() & WS_VSCROLL) && GetCount() > VisibleCount(); }

int CListBox::AddString(const std::wstring& text) { return InsertString(m_items.PlaceFor(text, GetStyle() & LBS_SORT), text); }

int CListBox::InsertString(int index, const std::wstring& text)
{
    index = m_items.Insert(index, text);
    // An item put at or before the selected one pushes it down, so the index follows it: selection
    // 3 becomes 4 after an insert at 3.
    if (m_sel >= index)
        ++m_sel;
    Invalidate();
    return index;
}

int CListBox::DeleteString(int index)
{
    if (!m_items.Erase(index))
        return LB_ERR;
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    // Fewer items may leave the top row too far down. With 5 rows visible, going from 10 to 9
    // items while m_top is 5 moves it to 4, so the last page stays full.
    m_top = std::clamp(m_top, 0, std::max(0, GetCount() - VisibleCount()));
    Invalidate();
    return GetCount();
}

void CListBox::ResetContent()
{
    m_items.Clear();
    m_sel = -1;
    m_top = 0;
    Invalidate();
}

int CListBox::GetText(int index, std::wstring& text) const
{
    text = m_items.Text(index);
    return m_items.Valid(index) ? static_cast<int>(text.size()) : LB_ERR;
}

std::wstring CListBox::GetText(int index) const
{
    std::wstring t;
    GetText(index, t);
    return t;
}

int CListBox::GetTextLen(int index) const
{
    return m_items.Valid(index) ? static_cast<int>(m_items.Text(index).size()) : LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    if (index < -1 || index >= GetCount())
        index = -1;
    m_sel = index;
    EnsureVisible(index);
    Invalidate();
    return index < 0 && index != -1 ? LB_ERR : index;
}

int CListBox::SetTopIndex(int index)
{
    if (index < 0 || index >= std::max(1, GetCount()))
        return LB_ERR;
    m_top = std::clamp(index, 0, std::max(0, GetCount() - VisibleCount()));
    Invalidate();
    return 0;
}

int CListBox::FindString(int startAfter, const std::wstring& prefix) const
{
    const int found = m_items.FindPrefix(startAfter, prefix);
    return found < 0 ? LB_ERR : found;
}

int CListBox::SetItemData(int index, uintptr_t data) { return m_items.SetData(index, data) ? 0 : LB_ERR; }

uintptr_t CListBox::GetItemData(int index) const { return m_items.Data(index, static_cast<uintptr_t>(LB_ERR)); }

RECT CListBox::GetItemRect(int index) const
{
    const RECT area = ListArea();
    const int h = GetItemHeight();
    const int y = area.top + (index - m_top) * h;
    return RECT{area.left, y, area.right, y + h};
}

int CListBox::ItemFromPoint(POINT pt) const
{
    const RECT area = ListArea();
    // Points outside must go first: one just above the area has a small negative offset, which the
    // division rounds to 0, and would pick the top row.
    if (!PtInRect(area, pt))
        return -1;
    const int i = m_top + (pt.y - area.top) / GetItemHeight();
    return i < GetCount() ? i : -1;
}

void CListBox::EnsureVisible(int index)
{
    if (index < 0)
        return;
    const int visible = VisibleCount();
    if (index < m_top)
        m_top = index;
    else if (index >= m_top + visible)
        m_top = index - visible + 1;
    Invalidate();
}

void CListBox::SelectByUser(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    const bool changed = index != m_sel;
    m_sel = index;
    EnsureVisible(index);
    Invalidate();
    // The parent hears last, when selection and scroll position are already updated, and not at
    // all when the same item is chosen again.
    if (changed && (GetStyle() & LBS_NOTIFY))
        NotifyParentCommand(LBN_SELCHANGE);
}

void CListBox::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    const ControlColors colors = AskControlColors(*this, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOWTEXT);
    dc.FillRect(&r, colors.brush);
    if (GetStyle() & WS_BORDER)
        DrawFieldBorder(dc, r);
    const RECT area = ListArea();
    const bool focused = ::GetFocus() == m_hWnd;
    {
        dc.SaveDC();
        dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
        // One row more than fits is drawn, for the part of a row at the bottom; the clip keeps it
        // off the border and the bar.
        for (int i = m_top; i < GetCount() && i <= m_top + VisibleCount(); ++i) {
            RECT ir = GetItemRect(i);
            COLORREF tc = IsWindowEnabled() ? colors.text : GetSysColor(COLOR_GRAYTEXT);
            if (i == m_sel) {
                dc.FillSolidRect(&ir, GetSysColor(COLOR_HIGHLIGHT));
                tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            // The text box starts further left by the scroll offset and reaches past the area by
            // the extent, so wide text is cut by the clip and not by its own box.
            DrawText(dc, m_items.Text(i),
                     RECT{ir.left + 2 - m_scrollX, ir.top, ir.right + m_extent, ir.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, tc);
            if (i == m_sel && focused)
                dc.DrawFocusRect(&ir);
        }
        dc.RestoreDC(-1);
    }
    if (HasScrollBar())
        DrawVScrollBar(dc, VBarRect(), m_top, GetCount(), VisibleCount());
    if (HasHScrollBar())
        DrawHScrollBar(dc, HBarRect(), m_scrollX, m_extent, RectWidth(area));
}

RECT CListBox::VBarRect() const
{
    const RECT area = ListArea();
    return RECT{area.right, area.top, area.right + kScrollBarWidth, area.bottom};
}

RECT CListBox::HBarRect() const
{
    const RECT area = ListArea();
    return RECT{area.left, area.bottom, area.right, area.bottom + kScrollBarWidth};
}

void CListBox::OnLButtonDown(UINT, POINT pt)
{
    SetFocus();
    const RECT area = ListArea();
    if (HasScrollBar() && pt.x >= area.right) {
        // Remembers which bar was hit, so OnMouseMove hands the drag the matching position.
        m_thumbVertical = true;
        if (!m_thumb.Begin(*this, VBarRect(), true, pt, m_top, GetCount(), VisibleCount()))
            m_top = ScrollBarTap(VBarRect(), pt.y, m_top, GetCount(), VisibleCount());
        Invalidate();
        return;
    }
    if (HasHScrollBar() && pt.y >= area.bottom && pt.x < area.right) {
        m_thumbVertical = false;
        if (!m_thumb.Begin(*this, HBarRect(), false, pt, m_scrollX, m_extent, RectWidth(area)))
            m_scrollX = HScrollBarTap(HBarRect(), pt.x, m_scrollX, m_extent, RectWidth(area));
        Invalidate();
        return;
    }
    SelectByUser(ItemFromPoint(pt));
}

void CListBox::OnMouseMove(UINT, POINT pt)
{
    if (m_thumb.Follow(*this, pt, m_thumbVertical ? m_top : m_scrollX))
        Invalidate();
}

void CListBox::OnLButtonUp(UINT, POINT) { m_thumb.End(*this); }

void CListBox::OnLButtonDblClk(UINT flags, POINT pt)
{
    // The item is looked up before OnLButtonDown, which may scroll: a tap on a partly shown bottom
    // row moves the list by one, and the same point would then name the item after it.
    const int i = ItemFromPoint(pt);
    OnLButtonDown(flags, pt);
    if (i >= 0 && i == m_sel && (GetStyle() & LBS_NOTIFY))
        NotifyParentCommand(LBN_DBLCLK);
}

void CListBox::OnKeyDown(UINT vk, UINT, UINT)
{
    // The result needs no check here, because SelectByUser ignores an index outside the items.
    SelectByUser(ListKeyTarget(vk, m_sel, GetCount(), m_top, VisibleCount()));
}
