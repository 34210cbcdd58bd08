// Combo boxes: a drop-down list (CBS_DROPDOWNLIST) or an editable field with a
// list (CBS_DROPDOWN). A tap opens the list below the box (above it when the
// screen has no room); in an editable box only a tap on the arrow button does,
// and a tap in the field places the caret. A tap on an item selects it and
// closes the list (CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE when the
// selection moved); a tap elsewhere closes it unchanged; the list's thumb
// follows a drag of the stylus. Up, Down, Page Up and Page Down (and in a
// drop-down list Home and End) step the selection; the field is typed in as an
// edit box is: a drag selects, a double tap selects a word, Ctrl+A everything,
// and typing replaces the selection.
#pragma once

#include "platform/ui/TextCaret.h"
#include "platform/ui/TextItems.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

class ComboDropList;

class CComboBox : public CWnd {
public:
    CComboBox();
    ~CComboBox() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::wstring& text);
    int InsertString(int index, const std::wstring& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return m_items.Count(); }
    int GetCurSel() const { return m_sel; }
    // Sends no notification; -1 clears the selection (and the text).
    int SetCurSel(int index);
    int GetLBText(int index, std::wstring& text) const;
    std::wstring GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    // First item starting with `prefix` (no case), searching after `startAfter`.
    int FindString(int startAfter, const std::wstring& prefix) const;
    int FindStringExact(int startAfter, const std::wstring& text) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const { return m_drop != nullptr; }
    // The open list (for tests and the driver), or null.
    CWnd* DropList() const;
    int ItemHeight() const { return 18; }
    int VisibleItems() const;
    // Width of the open list: the box's, or wider for longer items, up to the screen's width.
    int DroppedWidth() const;
    // First item shown in the open list.
    int DropTop() const { return m_dropTop; }
    void SetDropTop(int top);
    // The arrow button that opens the list, in client coordinates.
    RECT ButtonRect() const;

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd*) override { Invalidate(); }
    void OnKillFocus(CWnd*) override;
    void OnDestroy() override;

private:
    friend class ComboDropList;
    bool Editable() const;
    void ChooseFromList(int index);
    void CloseDrop(bool notify);
    void SelectByUser(int index);
    RECT TextRect() const;
    void SetEditText(const std::wstring& text, int caret);
    // The gap of the field's text nearest a client point.
    int GapAt(POINT pt);
    TextDrag m_drag;
    void EditChanged(const std::wstring& text);
    TextCaret m_caret;
    int m_scrollX = 0;
    TextItems m_items;
    int m_sel = -1;
    int m_dropTop = 0;
    std::unique_ptr<ComboDropList> m_drop;
    // A closed list whose window is gone; kept because the close may run inside its own handler.
    std::unique_ptr<ComboDropList> m_closedDrop;
};
