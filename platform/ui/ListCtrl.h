// List view in report mode: a header of columns and rows of texts with an
// optional small image and check box. Every change of an item's state
// (selection, focus, check) sends LVN_ITEMCHANGED with the old and new state. A
// tap selects the row under it and takes the focus before NM_CLICK (a quick
// second tap: NM_DBLCLK); a tap on a row's check box toggles it. Up, Down,
// Home, End, Page Up and Page Down move the selection; a tap on the scroll bar
// moves a row or a page, and its thumb follows a drag of the stylus. Rows are drawn
// through custom draw (NM_CUSTOMDRAW, offered to the control first), so a
// subclass or the parent may colour them.
//
// An owner-data list (style LVS_OWNERDATA) keeps only each row's state: the
// owner gives the number of rows (SetItemCount) and keeps their data, and the
// list asks it for a row's text or image (LVN_GETDISPINFO) when it draws the row
// or is read, so only the rows in view are ever made. Its texts and images
// cannot be set or inserted; deleting a row drops that row's state, and the
// owner drops the row from its data.
#pragma once

#include "platform/ui/ControlDraw.h"
#include "platform/ui/Wnd.h"

#include <vector>

using POSITION = uintptr_t;

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int index, const std::wstring& heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int index);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int index) const;
    std::wstring GetColumnHeading(int index) const;
    BOOL SetColumnWidth(int index, int width);
    int InsertItem(int index, const std::wstring& text, int image = -1);
    BOOL SetItemText(int item, int subItem, const std::wstring& text);
    std::wstring GetItemText(int item, int subItem) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Owner-data lists: the number of rows (new rows unselected). Other lists: room for that many.
    BOOL SetItemCount(int count);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    BOOL SetItemData(int item, uintptr_t data);
    uintptr_t GetItemData(int item) const;
    BOOL SetItemImage(int item, int image);
    int GetItemImage(int item) const;
    // Next item after `start` (-1: from the first) having all the LVNI_* flags.
    int GetNextItem(int start, UINT flags) const;
    UINT GetItemState(int item, UINT mask) const;
    // item -1: every item.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    int GetTopIndex() const { return m_top; }
    int GetCountPerPage() const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const;
    HIMAGELIST SetImageList(HIMAGELIST list, int which);
    HIMAGELIST GetImageList(int which) const;
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_exStyle; }
    BOOL RedrawItems(int first, int last);
    // Client rectangle of a row (header excluded), whether in view or not.
    RECT GetRowRect(int item) const;
    RECT GetCheckBoxRect(int item) const;
    int HitTest(POINT pt) const;
    int HeaderHeight() const;
    int GetScrollOffset() const { return m_scrollX; }
    int RowHeight() const;
    // Whether the columns are wider than the list, so that a bar below scrolls them across.
    bool HasHScrollBar() const;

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
    struct Column {
        std::wstring heading;
        int format = LVCFMT_LEFT;
        int width = 80;
    };
    struct Item {
        std::vector<std::wstring> texts;
        int image = -1;
        UINT state = 0;
        uintptr_t data = 0;
    };
    bool OwnerData() const { return (GetStyle() & LVS_OWNERDATA) != 0; }
    // An owner-data row's text or image from the owner (LVN_GETDISPINFO).
    std::wstring OwnerText(int item, int subItem) const;
    int OwnerImage(int item) const;
    void ChangeState(int item, UINT state, UINT mask);
    void TapItem(POINT pt, UINT notifyCode);
    RECT ListArea() const;
    RECT VBarRect() const;
    RECT HBarRect() const;
    bool HasScrollBar() const;
    int ColumnsWidth() const;
    std::vector<Column> m_columns;
    std::vector<Item> m_items;
    DWORD m_exStyle = 0;
    HIMAGELIST m_smallImages = 0;
    HIMAGELIST m_stateImages = 0;
    int m_top = 0;
    int m_scrollX = 0;  // columns scrolled out at the left, in pixels
    ThumbDrag m_thumb;
    bool m_thumbVertical = true;
};
