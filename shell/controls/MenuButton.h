// CMenuButton: a push button that drops down the first pop-up of a menu (the
// buttons of the status line, the sub-menu bar and the navigation view). The
// chosen command goes to the main frame. Without a menu it is a push button.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"

class CMenuButton : public CButton {
public:
    CMenuButton();
    ~CMenuButton() override;

    // Loads the menu from the resources and attaches it.
    BOOL SetMenu(UINT menuId);
    void SetBitmap(UINT bitmapId) { m_bitmapId = bitmapId; }
    // The window that gets the chosen command in place of the main frame.
    void SetTarget(CWnd* target) { m_target = target ? target->GetSafeHwnd() : 0; }
    BOOL m_bLeftAlign = FALSE;
    BOOL m_bPopupUp = FALSE;

    bool IsMenuShowing() const { return m_menuShowing; }
    bool IsPressed() const { return m_pressed; }
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void PreSubclassWindow() override;

    static constexpr int kArrowZone = 14;

protected:
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnKillFocus(CWnd* next) override;

private:
    void Release();
    HWND m_target;
    LOGFONTW m_logFont;
    HFONT m_menuFont = 0;
    CMenu m_menu;
    bool m_menuAttached = false;
    bool m_menuShowing = false;
    UINT m_bitmapId = 0;
};
