/*
 * Implements a report-style list: rows with a text per column, an optional check box and icon, a
 * header and two scroll bars. Rows keep their own state, but in owner-data mode the parent is
 * asked for texts and images by LVN_GETDISPINFO whenever they are needed. Apart from the unchecked
 * mark rows start with, changes of selection, focus and check mark go through ChangeState, which
 * stores the bits, repaints the row and notifies the parent. Painting and hit testing share
 * ListArea, RowHeight and the scroll positions m_top and m_scrollX, so a change to one of these
 * affects both.
 */
#include "platform/ui/ListCtrl.h"

#include "platform/gdi/ImageList.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <algorithm>
#include <iterator>

namespace {
// The check mark lives in the state-image bits of a row's state: image 1 is unchecked and 2 is
// checked, while 0 means the row has no mark yet.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr int kCheckBox = 13;
} // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SysListView32", L"", style, rect, parent, id);
}

int CListCtrl::InsertColumn(int index, const std::wstring& heading, int format, int width, int)
{
    if (index < 0 || index > GetColumnCount())
        index = GetColumnCount();
    m_columns.insert(m_columns.begin() + index, Column{heading, format, width < 0 ? 80 : width});
    // A row may hold fewer texts than there are columns, and missing ones read as empty, so only
    // rows reaching past the index shift. Inserting at 1 turns {a, b} into {a, empty, b} and
    // leaves {a} as it is.
    for (auto& item : m_items)
        if (static_cast<int>(item.texts.size()) > index)
            item.texts.insert(item.texts.begin() + index, L"");
    Invalidate();
    return index;
}

BOOL CListCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return FALSE;
    m_columns.erase(m_columns.begin() + index);
    for (auto& item : m_items)
        if (static_cast<int>(item.texts.size()) > index)
            item.texts.erase(item.texts.begin() + index);
    Invalidate();
    return TRUE;
}

int CListCtrl::GetColumnWidth(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)].width : 0;
}

std::wstring CListCtrl::GetColumnHeading(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)].heading : std::wstring();
}

BOOL CListCtrl::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= GetColumnCount())
        return FALSE;
    m_columns[static_cast<size_t>(index)].width = std::max(0, width);
    Invalidate();
    return TRUE;
}

int CListCtrl::InsertItem(int index, const std::wstring& text, int image)
{
    if (OwnerData())
        return -1;
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    Item item;
    item.texts.push_back(text);
    item.image = image;
    if (m_exStyle & LVS_EX_CHECKBOXES)
        item.state = kUnchecked;
    m_items.insert(m_items.begin() + index, std::move(item));
    Invalidate();
    return index;
}

BOOL CListCtrl::SetItemCount(int count)
{
    if (count < 0)
        return FALSE;
    // Only an owner-data list gets rows from this call; otherwise the count is just a hint for
    // reserving memory and no rows are added.
    if (!OwnerData()) {
        m_items.reserve(static_cast<size_t>(count));
        return TRUE;
    }
    // Even rows whose text the parent holds need an Item each, for their state. Rows that remain
    // keep theirs, and new ones start as copies of this blank.
    Item blank;
    if (m_exStyle & LVS_EX_CHECKBOXES)
        blank.state = kUnchecked;
    m_items.resize(static_cast<size_t>(count), blank);
    m_top = std::clamp(m_top, 0, std::max(0, GetItemCount() - GetCountPerPage()));
    Invalidate();
    return TRUE;
}

// The parent may write into the buffer it is handed or point pszText at a string of its own. Such
// a string is copied before this returns, so it need not live longer; a null pointer reads as
// empty text.
std::wstring CListCtrl::OwnerText(int item, int subItem) const
{
    wchar_t buffer[260] = {};
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    info.item.cchTextMax = static_cast<int>(std::size(buffer));
    const_cast<CListCtrl*>(this)->NotifyParent(info.hdr, LVN_GETDISPINFO);
    if (info.item.pszText != buffer)
        return info.item.pszText ? std::wstring(info.item.pszText) : std::wstring();
    // The search leaves out the last place, so the text ends after at most 259 characters even if
    // the parent wrote no terminator.
    return std::wstring(buffer, std::find(buffer, buffer + std::size(buffer) - 1, L'\0'));
}

int CListCtrl::OwnerImage(int item) const
{
    NMLVDISPINFO info;
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = item;
    const_cast<CListCtrl*>(this)->NotifyParent(info.hdr, LVN_GETDISPINFO);
    return info.item.iImage;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::wstring& text)
{
    if (OwnerData())
        return FALSE;
    // Column 0 is accepted even while the list has no columns, because a row has its main text
    // from the moment it is inserted.
    if (item < 0 || item >= GetItemCount() || subItem < 0 || (subItem > 0 && subItem >= GetColumnCount()))
        return FALSE;
    auto& texts = m_items[static_cast<size_t>(item)].texts;
    if (static_cast<int>(texts.size()) <= subItem)
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text;
    RedrawItems(item, item);
    return TRUE;
}

std::wstring CListCtrl::GetItemText(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return L"";
    if (OwnerData())
        return OwnerText(item, subItem);
    const auto& texts = m_items[static_cast<size_t>(item)].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subItem)] : L"";
}

BOOL CListCtrl::DeleteItem(int item)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    NMLISTVIEW nm;
    nm.iItem = item;
    // Sent before the erase so that the parent can still read the row, for instance to release
    // what its item data refers to.
    NotifyParent(nm.hdr, LVN_DELETEITEM);
    m_items.erase(m_items.begin() + item);
    m_top = std::clamp(m_top, 0, std::max(0, GetItemCount() - GetCountPerPage()));
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    NMLISTVIEW nm;
    // One notification stands for the whole list; no LVN_DELETEITEM is sent for the single rows.
    NotifyParent(nm.hdr, LVN_DELETEALLITEMS);
    m_items.clear();
    m_top = 0;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::SetItemData(int item, uintptr_t data)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    m_items[static_cast<size_t>(item)].data = data;
    return TRUE;
}

uintptr_t CListCtrl::GetItemData(int item) const
{
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].data : 0;
}

BOOL CListCtrl::SetItemImage(int item, int image)
{
    if (OwnerData())
        return FALSE;
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    m_items[static_cast<size_t>(item)].image = image;
    RedrawItems(item, item);
    return TRUE;
}

int CListCtrl::GetItemImage(int item) const
{
    if (item < 0 || item >= GetItemCount())
        return -1;
    return OwnerData() ? OwnerImage(item) : m_items[static_cast<size_t>(item)].image;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    // The search begins after start, so -1 includes row 0. A row must have each of the states
    // asked for, and with neither flag the next row matches.
    for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i) {
        const UINT s = m_items[static_cast<size_t>(i)].state;
        if (((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)))
            continue;
        return i;
    }
    return -1;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].state & mask : 0;
}

// Bits outside mask stay as they are: a selected unchecked row, 0x1002, given kChecked under
// LVIS_STATEIMAGEMASK becomes 0x2002. When a row takes the focus, the former holder loses it first
// through a nested call, which only clears a bit and so cannot nest again. The caller must pass a
// valid row, as the index is not checked here.
void CListCtrl::ChangeState(int item, UINT state, UINT mask)
{
    Item& it = m_items[static_cast<size_t>(item)];
    const UINT old = it.state;
    UINT next = (old & ~mask) | (state & mask);
    // One row holds the focus.
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item && (m_items[static_cast<size_t>(i)].state & LVIS_FOCUSED))
                ChangeState(i, 0, LVIS_FOCUSED);
    // Nothing is repainted or sent when no bit changed, so callers can run over the whole list to
    // deselect it and only rows that were selected report it.
    if (next == old)
        return;
    it.state = next;
    RedrawItems(item, item);
    // Sent after the state is stored, so a parent that calls GetItemState in its handler gets the
    // new value. Both state fields carry the full state, not just the changed bits.
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.uNewState = next;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = static_cast<LPARAM>(it.data);
    NotifyParent(nm.hdr, LVN_ITEMCHANGED);
}

// Item -1 applies the change to each row in turn. When one row of a single-selection list is
// selected, the others are deselected first, so the parent is not told of the new selection while
// an old one still stands.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    if (item == -1) {
        for (int i = 0; i < GetItemCount(); ++i)
            ChangeState(i, state, mask);
        return TRUE;
    }
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    // A single-selection list keeps one selected row.
    if ((GetStyle() & LVS_SINGLESEL) && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item)
                ChangeState(i, 0, LVIS_SELECTED);
    ChangeState(item, state, mask);
    return TRUE;
}

UINT CListCtrl::GetSelectedCount() const
{
    return static_cast<UINT>(std::count_if(m_items.begin(), m_items.end(),
                                           [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; }));
}

// A POSITION is the row index plus 1, which leaves 0 free to mean none.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? 0 : static_cast<POSITION>(i + 1);
}

// Returns the row pos stands for and moves pos on to the next selected one. With rows 2 and 5
// selected, pos goes 3, 6, 0 while the calls return 2 and 5. Callers stop at 0, which would give
// -1 as the row.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int current = static_cast<int>(pos) - 1;
    const int next = GetNextItem(current, LVNI_SELECTED);
    pos = next < 0 ? 0 : static_cast<POSITION>(next + 1);
    return current;
}

int CListCtrl::HeaderHeight() const { return (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : 20; }

int CListCtrl::RowHeight() const
{
    int cx = 0, cy = 0;
    if (m_smallImages)
        ImageList_GetIconSize(m_smallImages, &cx, &cy);
    // Adds two pixels to the icon's height: a 16-pixel icon fits the minimum of 18, and one of 32
    // gives rows of 34.
    return std::max(18, cy + 2);
}

// Covers the space below the header and above the horizontal bar, but still includes the strip of
// the vertical bar, which GetRowRect and the bar rectangles take off themselves.
RECT CListCtrl::ListArea() const
{
    RECT r{};
    GetClientRect(&r);
    if (GetStyle() & WS_BORDER)
        r = InflatedRect(r, -2, -2);
    r.top += HeaderHeight();
    if (HasHScrollBar())
        r.bottom -= kScrollBarWidth;
    return r;
}

int CListCtrl::ColumnsWidth() const
{
    int total = 0;
    for (const Column& c : m_columns)
        total += c.width;
    return total;
}

// Columns wider than the list scroll across; room is kept for a vertical bar either way.
bool CListCtrl::HasHScrollBar() const
{
    // Measures the client rectangle itself, since ListArea calls this method and the two would
    // recurse.
    RECT r{};
    GetClientRect(&r);
    const int width = RectWidth(r) - ((GetStyle() & WS_BORDER) ? 4 : 0) - kScrollBarWidth;
    return ColumnsWidth() > width;
}

int CListCtrl::GetCountPerPage() const { return std::max(1, RectHeight(ListArea()) / RowHeight()); }

bool CListCtrl::HasScrollBar() const { return GetItemCount() > GetCountPerPage(); }

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    // A row cut off at the bottom counts as out of view: with 10 rows to a page and m_top 0, row
    // 10 sets m_top to 1.
    const int page = GetCountPerPage();
    if (item < m_top)
        m_top = item;
    else if (item >= m_top + page)
        m_top = item - page + 1;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    ChangeState(item, check ? kChecked : kUnchecked, LVIS_STATEIMAGEMASK);
    return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const { return GetItemState(item, LVIS_STATEIMAGEMASK) == kChecked; }

HIMAGELIST CListCtrl::SetImageList(HIMAGELIST list, int which)
{
    HIMAGELIST& slot = which == LVSIL_STATE ? m_stateImages : m_smallImages;
    HIMAGELIST old = slot;
    slot = list;
    Invalidate();
    return old;
}

HIMAGELIST CListCtrl::GetImageList(int which) const { return which == LVSIL_STATE ? m_stateImages : m_smallImages; }

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    const DWORD old = m_exStyle;
    m_exStyle = style;
    // Rows that have a mark keep it, so turning the style off and on again brings the old checks
    // back. The bits are set directly, without LVN_ITEMCHANGED.
    if ((style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& item : m_items)
            if (!(item.state & LVIS_STATEIMAGEMASK))
                item.state |= kUnchecked;
    Invalidate();
    return old;
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
    if (first > last)
        return FALSE;
    // With drawing held off the owner repaints the whole list afterwards, the
    // way a list filled with thousands of rows wants it.
    if (!IsRedrawEnabled())
        return TRUE;
    RECT area = ListArea();
    const int rowHeight = RowHeight();
    // One row is added for a partly shown last one: with m_top 10 and 5 rows fitting, ranges that
    // start at row 17 or later are skipped.
    if (last < m_top || first > m_top + RectHeight(area) / rowHeight + 1)
        return TRUE;  // no row of the range is on screen
    RECT a = GetRowRect(first), b = GetRowRect(last);
    RECT r{area.left, a.top, area.right, b.bottom};
    if (IntersectRect(&r, r, area))
        InvalidateRect(&r, TRUE);
    return TRUE;
}

// Leaves m_scrollX out: this is the visible strip of the row, and code that places columns in it
// subtracts the offset itself.
RECT CListCtrl::GetRowRect(int item) const
{
    const RECT area = ListArea();
    const int y = area.top + (item - m_top) * RowHeight();
    return RECT{area.left, y, area.right - (HasScrollBar() ? kScrollBarWidth : 0), y + RowHeight()};
}

RECT CListCtrl::GetCheckBoxRect(int item) const
{
    const RECT row = GetRowRect(item);
    // In a row of 18 pixels the box starts (18 - 13) / 2 = 2 pixels down. Painting and TapItem
    // both use this rectangle, so the box drawn is the box that reacts.
    const int top = row.top + (RectHeight(row) - kCheckBox) / 2;
    const int left = row.left + 2 - m_scrollX;
    return RECT{left, top, left + kCheckBox, top + kCheckBox};
}

// The vertical bar's strip counts as part of the rows here, so TapItem has to deal with the bars
// before it asks.
int CListCtrl::HitTest(POINT pt) const
{
    const RECT area = ListArea();
    if (!PtInRect(area, pt))
        return -1;
    const int i = m_top + (pt.y - area.top) / RowHeight();
    return i < GetItemCount() ? i : -1;
}

void CListCtrl::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    RECT inner = r;
    if (GetStyle() & WS_BORDER) {
        DrawFieldBorder(dc, r);
        inner = InflatedRect(r, -2, -2);
    }
    // One save covers both this clip and the narrower one set for the rows; the single RestoreDC
    // lifts them together before the bars are drawn, as the horizontal bar lies outside the row
    // clip.
    dc.SaveDC();
    dc.IntersectClipRect(inner.left, inner.top, inner.right, inner.bottom);
    // Header.
    if (HeaderHeight() > 0) {
        int x = inner.left - m_scrollX;
        for (const Column& c : m_columns) {
            RECT h{x, inner.top, x + c.width, inner.top + HeaderHeight()};
            dc.FillSolidRect(&h, GetSysColor(COLOR_BTNFACE));
            DrawEdge3d(dc, h, false);
            const UINT align = c.format == LVCFMT_RIGHT ? DT_RIGHT : (c.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT);
            DrawText(dc, c.heading, RECT{h.left + 4, h.top, h.right - 4, h.bottom}, align | DT_VCENTER | DT_SINGLELINE,
                     GetSysColor(COLOR_BTNTEXT));
            x += c.width;
        }
        RECT rest{x, inner.top, inner.right, inner.top + HeaderHeight()};
        if (rest.left < rest.right) {
            dc.FillSolidRect(&rest, GetSysColor(COLOR_BTNFACE));
            DrawEdge3d(dc, rest, false);
        }
    }
    // Rows, through custom draw.
    NMLVCUSTOMDRAW cd;
    // The parent's answer to this first stage decides whether it is asked again for each row.
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = paint.Handle();
    cd.nmcd.rc = inner;
    const LRESULT pre = NotifyParent(cd.nmcd.hdr, NM_CUSTOMDRAW);
    const bool focused = ::GetFocus() == m_hWnd;
    const bool showSel = focused || (GetStyle() & LVS_SHOWSELALWAYS);
    const bool checks = (m_exStyle & LVS_EX_CHECKBOXES) != 0;
    const RECT area = ListArea();
    dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
    for (int i = m_top; i < GetItemCount() && i <= m_top + GetCountPerPage(); ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        const RECT row = GetRowRect(i);
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
        if (pre & CDRF_NOTIFYITEMDRAW) {
            NMLVCUSTOMDRAW item_cd;
            item_cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            item_cd.nmcd.hdc = paint.Handle();
            item_cd.nmcd.rc = row;
            item_cd.nmcd.dwItemSpec = static_cast<uintptr_t>(i);
            item_cd.nmcd.uItemState = item.state;
            item_cd.nmcd.lItemlParam = static_cast<LPARAM>(item.data);
            item_cd.clrText = text;
            item_cd.clrTextBk = back;
            const LRESULT answer = NotifyParent(item_cd.nmcd.hdr, NM_CUSTOMDRAW);
            // The parent wants no default drawing for this row, so its grid line and focus frame
            // are left out too.
            if (answer & CDRF_SKIPDEFAULT)
                continue;
            text = item_cd.clrText;
            back = item_cd.clrTextBk;
        }
        const bool selected = (item.state & LVIS_SELECTED) && showSel;
        int x = row.left - m_scrollX;
        if (checks) {
            DrawCheckMark(dc, GetCheckBoxRect(i), (item.state & LVIS_STATEIMAGEMASK) == kChecked, IsWindowEnabled());
            x += kCheckBox + 4;
        }
        if (m_smallImages) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(m_smallImages, &cx, &cy);
            const int image = OwnerData() ? OwnerImage(i) : item.image;
            if (image >= 0)
                ImageList_Draw(m_smallImages, image, paint.Handle(), x + 1, row.top + (RectHeight(row) - cy) / 2,
                               ILD_TRANSPARENT);
            // Moves on even when the row has no image, so the texts of column 0 line up.
            x += cx + 2;
        }
        int colLeft = row.left - m_scrollX;
        // Runs once even without columns, so that the main text shows in a cell reaching the row's
        // right edge. Column 0 starts after the check box and icon but ends where its width says:
        // 100 pixels wide, with a box (17) and a 16-pixel icon (18), its cell runs from 35 to 100.
        for (size_t c = 0; c < std::max<size_t>(m_columns.size(), 1); ++c) {
            const int width = m_columns.empty() ? RectWidth(row) + m_scrollX : m_columns[c].width;
            RECT cell{c == 0 ? x : colLeft, row.top, colLeft + width, row.bottom};
            const bool highlight = selected && (c == 0 || (m_exStyle & LVS_EX_FULLROWSELECT));
            RECT fill = cell;
            // Without full-row select only the text is marked, with 3 pixels on each side, and not
            // past the column's edge.
            if (highlight && c == 0 && !(m_exStyle & LVS_EX_FULLROWSELECT))
                fill.right = std::min<LONG>(cell.right, cell.left + TextWidth(dc, GetItemText(i, 0)) + 6);
            // The window colour already covers the background, so a cell is filled only when the
            // parent chose another; the highlight must come after it to stay visible.
            if (back != GetSysColor(COLOR_WINDOW))
                dc.FillSolidRect(&cell, back);
            if (highlight)
                dc.FillSolidRect(&fill, GetSysColor(COLOR_HIGHLIGHT));
            const int format = m_columns.empty() ? LVCFMT_LEFT : m_columns[c].format;
            const UINT align = format == LVCFMT_RIGHT ? DT_RIGHT : (format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT);
            DrawText(dc, GetItemText(i, static_cast<int>(c)), RECT{cell.left + 3, cell.top, cell.right - 3, cell.bottom},
                     align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
            colLeft += width;
        }
        if (m_exStyle & LVS_EX_GRIDLINES) {
            RECT line{row.left, row.bottom - 1, row.right, row.bottom};
            dc.FillSolidRect(&line, GetSysColor(COLOR_BTNFACE));
        }
        if (focused && (item.state & LVIS_FOCUSED)) {
            RECT f = row;
            dc.DrawFocusRect(&f);
        }
    }
    // Column lines span the whole area, below the last row too, so they are drawn once here and
    // not row by row.
    if (m_exStyle & LVS_EX_GRIDLINES) {
        int x = area.left - m_scrollX;
        for (const Column& c : m_columns) {
            x += c.width;
            RECT line{x - 1, area.top, x, area.bottom};
            dc.FillSolidRect(&line, GetSysColor(COLOR_BTNFACE));
        }
    }
    dc.RestoreDC(-1);
    if (HasScrollBar())
        DrawVScrollBar(dc, VBarRect(), m_top, GetItemCount(), GetCountPerPage());
    if (HasHScrollBar())
        DrawHScrollBar(dc, HBarRect(), m_scrollX, ColumnsWidth(), RectWidth(area) - kScrollBarWidth);
}

RECT CListCtrl::VBarRect() const
{
    const RECT area = ListArea();
    return RECT{area.right - kScrollBarWidth, area.top, area.right, area.bottom};
}

// The bar ends one bar width short of the right edge even when no vertical bar shows, which
// matches the page width used for painting and dragging it.
RECT CListCtrl::HBarRect() const
{
    const RECT area = ListArea();
    return RECT{area.left, area.bottom, area.right - kScrollBarWidth, area.bottom + kScrollBarWidth};
}

// Works in a fixed order: scroll bars, check box, selection, focus, and last the notification. A
// tap on a bar returns early, so it neither changes the selection nor reaches the parent as a
// click.
void CListCtrl::TapItem(POINT pt, UINT code)
{
    const RECT area = ListArea();
    if (HasScrollBar() && pt.x >= area.right - kScrollBarWidth && pt.y >= area.top) {
        m_thumbVertical = true;
        if (!m_thumb.Begin(*this, VBarRect(), true, pt, m_top, GetItemCount(), GetCountPerPage()))
            m_top = ScrollBarTap(VBarRect(), pt.y, m_top, GetItemCount(), GetCountPerPage());
        Invalidate();
        return;
    }
    if (HasHScrollBar() && pt.y >= area.bottom) {
        const int page = RectWidth(area) - kScrollBarWidth;
        m_thumbVertical = false;
        if (pt.x < area.right - kScrollBarWidth &&
            !m_thumb.Begin(*this, HBarRect(), false, pt, m_scrollX, ColumnsWidth(), page))
            m_scrollX = HScrollBarTap(HBarRect(), pt.x, m_scrollX, ColumnsWidth(), page);
        Invalidate();
        return;
    }
    // Below the last row hit is -1; the loop then deselects every row, and the parent still gets
    // the notification, with iItem -1.
    const int hit = HitTest(pt);
    // Only NM_CLICK toggles, so the second tap of a double tap does not undo the first.
    if (hit >= 0 && (m_exStyle & LVS_EX_CHECKBOXES) && code == NM_CLICK && PtInRect(GetCheckBoxRect(hit), pt))
        SetCheck(hit, !GetCheck(hit));
    // The row is selected and the list has the focus before the parent hears of the tap.
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != hit)
            ChangeState(i, 0, LVIS_SELECTED);
    if (hit >= 0) {
        ChangeState(hit, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(hit, FALSE);
    }
    SetFocus();
    NMITEMACTIVATE nm;
    nm.iItem = hit;
    nm.ptAction = pt;
    if (hit >= 0) {
        // Finds the column under the point. With columns of 50 and 100, area.left 2 and m_scrollX
        // 30, column 0 covers -28 to 21 and column 1 covers 22 to 121, so x 40 is column 1.
        int x = area.left - m_scrollX;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (pt.x >= x && pt.x < x + m_columns[c].width)
                nm.iSubItem = static_cast<int>(c);
            x += m_columns[c].width;
        }
    }
    NotifyParent(nm.hdr, code);
}

void CListCtrl::OnLButtonDown(UINT, POINT pt) { TapItem(pt, NM_CLICK); }
void CListCtrl::OnLButtonDblClk(UINT, POINT pt) { TapItem(pt, NM_DBLCLK); }

void CListCtrl::OnMouseMove(UINT, POINT pt)
{
    // The flag set in TapItem tells which scroll position the current drag belongs to.
    int& first = m_thumbVertical ? m_top : m_scrollX;
    if (m_thumb.Follow(*this, pt, first))
        Invalidate();
}

void CListCtrl::OnLButtonUp(UINT, POINT) { m_thumb.End(*this); }

void CListCtrl::OnKeyDown(UINT vk, UINT, UINT)
{
    // Keys move on from the focused row, or from -1 when none has the focus. A negative result
    // leaves everything as it is; otherwise the target becomes the one selected and focused row.
    const int next = ListKeyTarget(vk, GetNextItem(-1, LVNI_FOCUSED), GetItemCount(), m_top, GetCountPerPage());
    if (next < 0)
        return;
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != next)
            ChangeState(i, 0, LVIS_SELECTED);
    ChangeState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(next, FALSE);
}
