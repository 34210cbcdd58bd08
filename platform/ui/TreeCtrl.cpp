/*
 * Keeps a tree of items in a map keyed by handle, each node listing its children's handles, and
 * shows it as a column of rows. VisibleRows flattens the expanded part of the tree; painting, hit
 * testing, scrolling and keys work on indices into that list, with m_top the first row shown.
 * Mouse and keyboard input ends in Select or ExpandNotified, which ask the parent window, change
 * the state and then report it. A handler may change the tree meanwhile, so handles are looked up
 * again after a notification.
 */
#include "platform/ui/TreeCtrl.h"

#include "platform/gdi/ImageList.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <algorithm>

namespace {
// Width in pixels of the indent cell of one level; the button is centred in it.
constexpr int kIndent = 16;
// Odd, so that the button has a centre pixel for the arms of its plus sign, with 4 pixels on each
// side.
constexpr int kButton = 9;
} // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SysTreeView32", L"", style, rect, parent, id);
}

const CTreeCtrl::Node* CTreeCtrl::Find(HTREEITEM item) const
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : &it->second;
}

CTreeCtrl::Node* CTreeCtrl::Find(HTREEITEM item)
{
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : &it->second;
}

// The list that holds the children of `parent`. An unknown handle yields the root list just as
// TVI_ROOT and 0 do, so callers that must tell them apart check with Find.
std::vector<HTREEITEM>& CTreeCtrl::Siblings(HTREEITEM parent)
{
    Node* p = (parent == TVI_ROOT || parent == 0) ? nullptr : Find(parent);
    return p ? p->children : m_roots;
}

const std::vector<HTREEITEM>& CTreeCtrl::Siblings(HTREEITEM parent) const
{
    const Node* p = (parent == TVI_ROOT || parent == 0) ? nullptr : Find(parent);
    return p ? p->children : m_roots;
}

HTREEITEM CTreeCtrl::InsertItem(const std::wstring& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    // Without this test Siblings would file the item among the roots while its node named a parent
    // that does not exist.
    if (parent != TVI_ROOT && parent != 0 && !Find(parent))
        return 0;
    // Handles count up from 1 and are not handed out again after a delete, so a stale handle finds
    // nothing and 0 stays free to mean no item.
    const HTREEITEM h = m_next++;
    Node n;
    n.text = text;
    n.image = image;
    n.selectedImage = selectedImage;
    // Roots store 0 as their parent, which is what ends the upward walks in Depth, EnsureVisible
    // and ExpandNotified.
    n.parent = parent == TVI_ROOT ? 0 : parent;
    m_nodes.emplace(h, std::move(n));
    auto& sib = Siblings(parent);
    // An `after` that is not among these siblings is treated like TVI_LAST: the item goes to the
    // end.
    if (after == TVI_FIRST)
        sib.insert(sib.begin(), h);
    else if (auto it = std::find(sib.begin(), sib.end(), after); after != TVI_LAST && it != sib.end())
        sib.insert(it + 1, h);
    else
        sib.push_back(h);
    Invalidate();
    return h;
}

HTREEITEM CTreeCtrl::InsertItem(const std::wstring& text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, 0, 0, parent, after);
}

// Removes the node and all its descendants from the map, children first. The handle stays in the
// list of its parent, or in m_roots, so the caller must take it out there.
void CTreeCtrl::EraseSubtree(HTREEITEM item)
{
    Node* n = Find(item);
    if (!n)
        return;
    const auto children = n->children;
    for (HTREEITEM c : children)
        EraseSubtree(c);
    // The selection is dropped here without TVN_SELCHANGING or TVN_SELCHANGED.
    if (m_selected == item)
        m_selected = 0;
    m_nodes.erase(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT)
        return DeleteAllItems();
    Node* n = Find(item);
    if (!n)
        return FALSE;
    // The item is unlinked from its siblings first, because `n` and its parent handle are gone
    // once EraseSubtree returns.
    auto& sib = Siblings(n->parent);
    sib.erase(std::remove(sib.begin(), sib.end(), item), sib.end());
    EraseSubtree(item);
    // Fewer rows may leave m_top beyond the last page: with 10 rows left and 4 to a page it can be
    // at most 6.
    m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(VisibleRows().size()) - PerPage()));
    Invalidate();
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    m_nodes.clear();
    m_roots.clear();
    m_selected = 0;
    m_top = 0;
    Invalidate();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const { return m_roots.empty() ? 0 : m_roots.front(); }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    const auto& c = Siblings(item);
    // Siblings answers an unknown handle with the roots, so that case is sorted out here, before a
    // root is returned as its child.
    if (item != TVI_ROOT && item != 0 && !Find(item))
        return 0;
    return c.empty() ? 0 : c.front();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    const Node* n = Find(item);
    if (!n)
        return 0;
    const auto& sib = Siblings(n->parent);
    auto it = std::find(sib.begin(), sib.end(), item);
    return it == sib.end() || it + 1 == sib.end() ? 0 : *(it + 1);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    const Node* n = Find(item);
    if (!n)
        return 0;
    const auto& sib = Siblings(n->parent);
    auto it = std::find(sib.begin(), sib.end(), item);
    return it == sib.end() || it == sib.begin() ? 0 : *(it - 1);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    const Node* n = Find(item);
    return n ? n->parent : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    const Node* n = Find(item);
    return n && !n->children.empty();
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const
{
    const Node* n = Find(item);
    return n ? n->text : L"";
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::wstring& text)
{
    Node* n = Find(item);
    if (!n)
        return FALSE;
    n->text = text;
    Invalidate();
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    Node* n = Find(item);
    if (!n)
        return FALSE;
    n->data = data;
    return TRUE;
}

uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const
{
    const Node* n = Find(item);
    return n ? n->data : 0;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    const Node* n = Find(item);
    if (!n)
        return FALSE;
    image = n->image;
    selectedImage = n->selectedImage;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    const Node* n = Find(item);
    if (!n)
        return 0;
    // Selection is not stored in the node but compared with m_selected, so no more than one item
    // can report TVIS_SELECTED.
    const UINT s = (n->expanded ? TVIS_EXPANDED : 0) | (n->expandedOnce ? TVIS_EXPANDEDONCE : 0) |
                   (item == m_selected ? TVIS_SELECTED : 0);
    return s & mask;
}

// Describes an item for a notification, without its text. For 0 or an unknown handle only the mask
// and the handle are filled in, which is how Select reports that there was no old selection.
TVITEMW CTreeCtrl::ItemRecord(HTREEITEM item) const
{
    TVITEMW r;
    r.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    r.hItem = item;
    if (const Node* n = Find(item)) {
        r.state = GetItemState(item, 0xFFFF);
        r.stateMask = 0xFFFF;
        r.lParam = static_cast<LPARAM>(n->data);
        r.iImage = n->image;
        r.iSelectedImage = n->selectedImage;
        r.cChildren = n->children.empty() ? 0 : 1;
    }
    return r;
}

// Expands, collapses or toggles an item, for the user and for Expand alike. False means that the
// item is gone, has no children to show or was refused by the parent; an item already in the
// wanted state counts as success.
bool CTreeCtrl::ExpandNotified(HTREEITEM item, UINT code, UINT action, bool notify)
{
    Node* n = Find(item);
    if (!n)
        return false;
    const bool reset = (code & TVE_COLLAPSERESET) != 0;
    // Masking leaves the direction alone: TVE_COLLAPSE | TVE_COLLAPSERESET is 0x8001, and 0x8001 &
    // 3 is 1, a collapse.
    UINT what = code & TVE_TOGGLE;
    if (what == TVE_TOGGLE)
        what = n->expanded ? TVE_COLLAPSE : TVE_EXPAND;
    const bool expand = what == TVE_EXPAND;
    // This comes before the parent is asked, so an item needs at least one child before
    // TVN_ITEMEXPANDING can be sent for it.
    if (expand && n->children.empty())
        return false;
    // A reset goes on even when the item is already collapsed, since its children still have to be
    // dropped.
    if (expand == n->expanded && !reset)
        return true;
    NMTREEVIEW nm;
    // The record carries the direction, TVE_EXPAND or TVE_COLLAPSE, where Select puts a TVC_ value
    // for the cause.
    nm.action = what;
    nm.itemNew = ItemRecord(item);
    nm.ptDrag = POINT{};
    (void)action;
    if (notify && NotifyParent(nm.hdr, TVN_ITEMEXPANDING))
        return false;  // the parent refused
    n = Find(item);  // the handler may have changed the tree
    if (!n)
        return false;
    if (!expand && m_selected && m_selected != item) {
        // A selection hidden inside the collapsing item moves to the item.
        for (HTREEITEM p = GetParentItem(m_selected); p; p = GetParentItem(p))
            if (p == item) {
                Select(item, TVC_UNKNOWN);
                break;
            }
    }
    // Select sends notifications of its own, so the node may have gone since the last lookup.
    n = Find(item);
    if (!n)
        return false;
    n->expanded = expand;
    if (expand)
        n->expandedOnce = true;
    if (reset && !expand) {
        const auto children = n->children;
        for (HTREEITEM c : children)
            EraseSubtree(c);
        n = Find(item);
        // EraseSubtree removed the child nodes only; their handles would stay behind in this list.
        n->children.clear();
        // The next Expand notifies the parent again.
        n->expandedOnce = false;
    }
    Invalidate();
    if (notify) {
        // The record is taken afresh so that its state and child flag show the item as it is after
        // the change.
        nm.itemNew = ItemRecord(item);
        NotifyParent(nm.hdr, TVN_ITEMEXPANDED);
    }
    return true;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    const Node* n = Find(item);
    if (!n)
        return FALSE;
    // A programmatic expand tells the parent only until the item was expanded once.
    const bool notify = !n->expandedOnce;
    return ExpandNotified(item, code, TVC_UNKNOWN, notify) ? TRUE : FALSE;
}

// The one path by which the user and SelectItem change the selection; item 0 clears it. A nonzero
// answer to TVN_SELCHANGING leaves the old selection in place.
void CTreeCtrl::Select(HTREEITEM item, UINT action)
{
    if (item == m_selected)
        return;
    NMTREEVIEW nm;
    nm.action = action;
    nm.itemOld = ItemRecord(m_selected);
    nm.itemNew = ItemRecord(item);
    if (NotifyParent(nm.hdr, TVN_SELCHANGING))
        return;
    // The handler may have deleted the item, in which case nothing is selected.
    m_selected = Find(item) ? item : 0;
    // This also opens collapsed ancestors; for 0 it does nothing.
    EnsureVisible(m_selected);
    Invalidate();
    nm.itemNew = ItemRecord(m_selected);
    NotifyParent(nm.hdr, TVN_SELCHANGED);
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    if (item && !Find(item))
        return FALSE;
    Select(item, TVC_UNKNOWN);
    return TRUE;
}

// Hands back the previous list without destroying it. The row height follows the icon size, so the
// whole control is redrawn.
HIMAGELIST CTreeCtrl::SetImageList(HIMAGELIST list, int)
{
    HIMAGELIST old = m_images;
    m_images = list;
    Invalidate();
    return old;
}

std::vector<HTREEITEM> CTreeCtrl::VisibleRows() const
{
    std::vector<HTREEITEM> rows;
    // The stack is filled in reverse so that the first sibling is popped first. With roots A and
    // B, and A expanded over C and D, it goes from B A to B D C, and the rows come out as A, C, D,
    // B.
    std::vector<HTREEITEM> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        rows.push_back(h);
        const Node* n = Find(h);
        if (n && n->expanded)
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
    return rows;
}

int CTreeCtrl::Depth(HTREEITEM item) const
{
    int d = 0;
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p))
        ++d;
    return d;
}

RECT CTreeCtrl::InnerRect() const
{
    RECT r{};
    GetClientRect(&r);
    if (GetStyle() & WS_BORDER)
        r = InflatedRect(r, -2, -2);
    return r;
}

// Measures InnerRect and not Area, because Area asks this method and the two would call each other
// without end. The bar takes width only, so the height is the same.
bool CTreeCtrl::HasScrollBar() const
{
    const int perPage = std::max(1, RectHeight(InnerRect()) / RowHeight());
    return static_cast<int>(VisibleRows().size()) > perPage;
}

RECT CTreeCtrl::Area() const
{
    RECT r = InnerRect();
    if (HasScrollBar())
        r.right -= kScrollBarWidth;
    return r;
}

RECT CTreeCtrl::BarRect() const
{
    const RECT area = Area();
    return RECT{area.right, area.top, area.right + kScrollBarWidth, area.bottom};
}

int CTreeCtrl::RowHeight() const
{
    int cx = 0, cy = 0;
    if (m_images)
        ImageList_GetIconSize(m_images, &cx, &cy);
    // One pixel is left above and below an icon: 16-pixel icons give rows of 18, 32-pixel icons
    // rows of 34.
    return std::max(18, cy + 2);
}

// Counts whole rows only, and at least one, so that paging always moves.
int CTreeCtrl::PerPage() const { return std::max(1, RectHeight(Area()) / RowHeight()); }

// Opens every collapsed ancestor without notifying the parent and marks it as expanded once, so a
// later Expand of it is silent too. Then it scrolls no further than needed.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!Find(item))
        return FALSE;
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p))
        if (Node* n = Find(p); n && !n->expanded) {
            n->expanded = true;
            n->expandedOnce = true;
        }
    const auto rows = VisibleRows();
    const int index = static_cast<int>(std::find(rows.begin(), rows.end(), item) - rows.begin());
    // With 5 rows to a page and m_top 3, row 12 moves m_top to 8, so rows 8 to 12 show and the
    // item is last.
    if (index < m_top)
        m_top = index;
    else if (index >= m_top + PerPage())
        m_top = index - PerPage() + 1;
    Invalidate();
    return TRUE;
}

// Fails only for items under a collapsed parent or without `rect`. A row scrolled out of view
// still succeeds, with a rectangle outside the area.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    const auto rows = VisibleRows();
    auto it = std::find(rows.begin(), rows.end(), item);
    if (it == rows.end() || !rect)
        return FALSE;
    const RECT area = Area();
    const int y = area.top + (static_cast<int>(it - rows.begin()) - m_top) * RowHeight();
    *rect = RECT{area.left, y, area.right, y + RowHeight()};
    if (textOnly) {
        const int hasRootLines = (GetStyle() & TVS_LINESATROOT) ? 1 : 0;
        // The image gets a square as wide as the row is high, left of the text. At depth 1 with
        // TVS_LINESATROOT and 18-pixel rows, the text starts at 2 * 16 + 18 + 2 = 52 pixels.
        rect->left += (Depth(item) + hasRootLines) * kIndent + (m_images ? RowHeight() : 0) + 2;
    }
    return TRUE;
}

RECT CTreeCtrl::GetButtonRect(HTREEITEM item) const
{
    RECT row{};
    if (!GetItemRect(item, &row, FALSE))
        return RECT{};
    const int hasRootLines = (GetStyle() & TVS_LINESATROOT) ? 1 : 0;
    // The button stands in the cell just before the item's image or text. Roots have no such cell
    // without TVS_LINESATROOT, so they get an empty rectangle.
    const int depth = Depth(item) + hasRootLines - 1;
    if (depth < 0)
        return RECT{};
    const int cx = row.left + depth * kIndent + kIndent / 2, cy = (row.top + row.bottom) / 2;
    return RECT{cx - kButton / 2, cy - kButton / 2, cx + kButton / 2 + 1, cy + kButton / 2 + 1};
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, bool* onButton) const
{
    const RECT area = Area();
    if (onButton)
        *onButton = false;
    if (!PtInRect(area, pt))
        return 0;
    const auto rows = VisibleRows();
    // The full width of a row counts as a hit, not just its label; a point below the last row
    // finds nothing.
    const int index = m_top + (pt.y - area.top) / RowHeight();
    if (index >= static_cast<int>(rows.size()))
        return 0;
    const HTREEITEM h = rows[static_cast<size_t>(index)];
    if (onButton) {
        // The button zone is the whole indent cell of the item.
        RECT b = GetButtonRect(h);
        *onButton = ItemHasChildren(h) && (GetStyle() & TVS_HASBUTTONS) && pt.x >= b.left - 3 && pt.x < b.right + 3;
    }
    return h;
}

void CTreeCtrl::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    if (GetStyle() & WS_BORDER)
        DrawFieldBorder(dc, r);
    const RECT area = Area();
    const auto rows = VisibleRows();
    // Collapsing an item or resizing the window can shorten the list or lengthen the page without
    // adjusting m_top, so it is brought into range before use.
    m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(rows.size()) - PerPage()));
    if (HasScrollBar())
        DrawVScrollBar(dc, BarRect(), m_top, static_cast<int>(rows.size()), PerPage());
    // Set only after the bar is drawn, since the bar lies outside this area.
    dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
    const bool showSel = ::GetFocus() == m_hWnd || (GetStyle() & TVS_SHOWSELALWAYS);
    const COLORREF lineColor = GetSysColor(COLOR_BTNSHADOW);
    // One row beyond the full page is drawn, to fill the partly visible space at the bottom; the
    // clip cuts it off.
    for (int i = m_top; i < static_cast<int>(rows.size()) && i <= m_top + PerPage(); ++i) {
        const HTREEITEM h = rows[static_cast<size_t>(i)];
        const Node* n = Find(h);
        RECT text{};
        GetItemRect(h, &text, TRUE);
        const RECT b = GetButtonRect(h);
        if ((GetStyle() & TVS_HASLINES) && RectWidth(b) > 0) {
            const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            for (int x = cx; x < text.left - 2; x += 2)
                dc.SetPixel(x, cy, lineColor);
            const bool last = GetNextSiblingItem(h) == 0;
            // The line stops at the middle of the last sibling's row, forming a corner, and runs
            // through the others.
            for (int y = text.top; y < (last ? cy : text.bottom); y += 2)
                dc.SetPixel(cx, y, lineColor);
        }
        if ((GetStyle() & TVS_HASBUTTONS) && !n->children.empty() && RectWidth(b) > 0) {
            // Painted over the dotted lines, so it must follow them.
            dc.FillSolidRect(&b, GetSysColor(COLOR_WINDOW));
            dc.FrameRect(&b, GetSysColorBrush(COLOR_BTNSHADOW));
            const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            RECT minus{b.left + 2, cy, b.right - 2, cy + 1};
            dc.FillSolidRect(&minus, GetSysColor(COLOR_WINDOWTEXT));
            if (!n->expanded) {
                RECT plus{cx, b.top + 2, cx + 1, b.bottom - 2};
                dc.FillSolidRect(&plus, GetSysColor(COLOR_WINDOWTEXT));
            }
        }
        int x = text.left;
        if (m_images) {
            const int image = h == m_selected ? n->selectedImage : n->image;
            ImageList_Draw(m_images, image, paint.Handle(), x - RowHeight(), text.top + 1, ILD_TRANSPARENT);
        }
        RECT label{x, text.top + 1, x + TextWidth(dc, n->text) + 4, text.bottom - 1};
        COLORREF tc = GetSysColor(COLOR_WINDOWTEXT);
        if (h == m_selected && showSel) {
            dc.FillSolidRect(&label, GetSysColor(COLOR_HIGHLIGHT));
            tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        DrawText(dc, n->text, RECT{label.left + 2, label.top, label.right + 2, label.bottom},
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, tc);
    }
}

void CTreeCtrl::OnLButtonDown(UINT, POINT pt)
{
    SetFocus();
    const RECT area = Area();
    if (HasScrollBar() && pt.x >= area.right) {
        const int rows = static_cast<int>(VisibleRows().size());
        // When the press does not start a thumb drag, it is taken as a tap on the bar and moves
        // the rows at once.
        if (!m_thumb.Begin(*this, BarRect(), true, pt, m_top, rows, PerPage()))
            m_top = ScrollBarTap(BarRect(), pt.y, m_top, rows, PerPage());
        Invalidate();
        return;
    }
    bool onButton = false;
    const HTREEITEM h = HitTest(pt, &onButton);
    if (!h)
        return;
    // A tap on the button does not select the item.
    if (onButton) {
        ExpandNotified(h, TVE_TOGGLE, TVC_BYMOUSE, true);
        return;
    }
    Select(h, TVC_BYMOUSE);
    NMHDR hdr;
    NotifyParent(hdr, NM_CLICK);
}

void CTreeCtrl::OnLButtonDblClk(UINT, POINT pt)
{
    bool onButton = false;
    const HTREEITEM h = HitTest(pt, &onButton);
    // A quick second tap on a button, the scroll bar or blank space acts as another plain press,
    // so rapid taps on a button toggle it each time.
    if (!h || onButton) {
        OnLButtonDown(0, pt);
        return;
    }
    Select(h, TVC_BYMOUSE);
    NMHDR hdr;
    if (!NotifyParent(hdr, NM_DBLCLK))
        ExpandNotified(h, TVE_TOGGLE, TVC_BYMOUSE, true);
}

void CTreeCtrl::OnMouseMove(UINT, POINT pt)
{
    if (m_thumb.Follow(*this, pt, m_top))
        Invalidate();
}

void CTreeCtrl::OnLButtonUp(UINT, POINT) { m_thumb.End(*this); }

void CTreeCtrl::OnKeyDown(UINT vk, UINT, UINT)
{
    const auto rows = VisibleRows();
    if (rows.empty())
        return;
    auto it = std::find(rows.begin(), rows.end(), m_selected);
    // -1 when nothing is selected or the selected item is not among the rows.
    const int index = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    if (vk == VK_RIGHT && m_selected)
        ExpandNotified(m_selected, TVE_EXPAND, TVC_BYKEYBOARD, true);
    else if (vk == VK_LEFT && m_selected)
        ExpandNotified(m_selected, TVE_COLLAPSE, TVC_BYKEYBOARD, true);
    else if (const int next = ListKeyTarget(vk, index, static_cast<int>(rows.size()), m_top, PerPage()); next >= 0)
        Select(rows[static_cast<size_t>(next)], TVC_BYKEYBOARD);
}
