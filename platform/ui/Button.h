// Push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
// A tap presses the button while the stylus stays on it; lifting it there
// clicks: auto check boxes toggle, auto radio buttons check themselves and clear
// their group, then the parent gets BN_CLICKED. Space clicks the focused button.
#pragma once

#include "platform/ui/Wnd.h"

class CButton : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const { return m_check; }
    // Sends no notification, as on the device.
    void SetCheck(int check);
    // BST_PUSHED-like pressed state.
    bool IsPressed() const { return m_pressed; }
    UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Clicks as a tap would.
    void Click();

    // Owner-drawn buttons draw themselves here (the parent's WM_DRAWITEM comes back to them).
    virtual void DrawItem(DRAWITEMSTRUCT* dis);

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd*) override { Invalidate(); }
    void OnKillFocus(CWnd*) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    bool m_pressed = false;

private:
    bool IsCheckKind() const;
    bool IsRadioKind() const;
    void UncheckGroupSiblings();
    int m_check = BST_UNCHECKED;
    bool m_baseDrawItem = false;
};
