// List boxes: a column of text items with one selection. A tap selects the
// item under it (LBN_SELCHANGE with LBS_NOTIFY when the selection moved), a
// quick second tap on it adds LBN_DBLCLK; Up, Down, Home, End, Page Up and Page
// Down move the selection; the scroll bar's thumb follows a drag of the stylus.
#pragma once

#include "platform/ui/ControlDraw.h"
#include "platform/ui/TextItems.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::wstring& text);
    int InsertString(int index, const std::wstring& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return m_items.Count(); }
    int GetText(int index, std::wstring& text) const;
    std::wstring GetText(int index) const;
    int GetTextLen(int index) const;
    int GetCurSel() const { return m_sel; }
    // Sends no notification; -1 clears the selection.
    int SetCurSel(int index);
    int GetTopIndex() const { return m_top; }
    int SetTopIndex(int index);
    // Wider items can be scrolled across (with WS_HSCROLL) up to this width in pixels.
    void SetHorizontalExtent(int extent);
    int GetHorizontalExtent() const { return m_extent; }
    int GetScrollOffset() const { return m_scrollX; }
    int FindString(int startAfter, const std::wstring& prefix) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    int GetItemHeight() const;
    // Item index at a client point, or -1.
    int ItemFromPoint(POINT pt) const;
    // Scrolls so the item is in view.
    void EnsureVisible(int index);
    // Client rectangle of an item (empty when scrolled out).
    RECT GetItemRect(int index) const;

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
    int VisibleCount() const;
    bool HasScrollBar() const;
    bool HasHScrollBar() const;
    RECT InnerRect() const;
    RECT ListArea() const;
    RECT VBarRect() const;
    RECT HBarRect() const;
    void SelectByUser(int index);
    TextItems m_items;
    int m_sel = -1;
    int m_top = 0;
    int m_extent = 0;
    int m_scrollX = 0;
    ThumbDrag m_thumb;
    bool m_thumbVertical = true;
};
