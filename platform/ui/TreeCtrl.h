// Tree view: items with children, expanded and collapsed by a tap on their
// button (TVN_ITEMEXPANDING, which the parent may refuse, then TVN_ITEMEXPANDED)
// or by Expand; a programmatic expand notifies only until the item has been
// expanded once, and TVE_COLLAPSERESET drops the children and forgets that.
// Selection changes send TVN_SELCHANGING / TVN_SELCHANGED; a quick second tap
// sends NM_DBLCLK and, unless the parent answers nonzero, toggles the item.
// Up, Down, Home, End, Page Up and Page Down move the selection over the rows
// shown; the scroll bar's thumb follows a drag of the stylus.
#pragma once

#include "platform/ui/ControlDraw.h"
#include "platform/ui/Wnd.h"

#include <map>
#include <vector>

inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    HTREEITEM InsertItem(const std::wstring& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const std::wstring& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const { return m_selected; }
    BOOL ItemHasChildren(HTREEITEM item) const;
    std::wstring GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const std::wstring& text);
    BOOL SetItemData(HTREEITEM item, uintptr_t data);
    uintptr_t GetItemData(HTREEITEM item) const;
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    UINT GetCount() const { return static_cast<UINT>(m_nodes.size()); }
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL SelectItem(HTREEITEM item);
    BOOL EnsureVisible(HTREEITEM item);
    HIMAGELIST SetImageList(HIMAGELIST list, int which);
    // Visible rows top-down (expanded parents' children included).
    std::vector<HTREEITEM> VisibleRows() const;
    // Client rectangles of a shown item's row and of its expand button.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    RECT GetButtonRect(HTREEITEM item) const;
    HTREEITEM HitTest(POINT pt, bool* onButton = nullptr) const;
    int GetTopIndex() const { return m_top; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd*) override { Invalidate(); }
    void OnKillFocus(CWnd*) override { Invalidate(); }

private:
    struct Node {
        std::wstring text;
        int image = 0, selectedImage = 0;
        HTREEITEM parent = 0;
        std::vector<HTREEITEM> children;
        bool expanded = false, expandedOnce = false;
        uintptr_t data = 0;
    };
    const Node* Find(HTREEITEM item) const;
    Node* Find(HTREEITEM item);
    std::vector<HTREEITEM>& Siblings(HTREEITEM parent);
    const std::vector<HTREEITEM>& Siblings(HTREEITEM parent) const;
    int Depth(HTREEITEM item) const;
    void Select(HTREEITEM item, UINT action);
    bool ExpandNotified(HTREEITEM item, UINT code, UINT action, bool notify);
    void EraseSubtree(HTREEITEM item);
    TVITEMW ItemRecord(HTREEITEM item) const;
    RECT Area() const;
    RECT BarRect() const;
    RECT InnerRect() const;
    bool HasScrollBar() const;
    int RowHeight() const;
    int PerPage() const;
    std::map<HTREEITEM, Node> m_nodes;
    std::vector<HTREEITEM> m_roots;
    HTREEITEM m_selected = 0;
    HTREEITEM m_next = 1;
    HIMAGELIST m_images = 0;
    int m_top = 0;
    ThumbDrag m_thumb;
};
