// Menus: pop-up menus loaded from resources or built at run time, and the
// modal pop-up menu loop. Before a pop-up shows, its owner gets
// WM_INITMENUPOPUP (a frame runs its update handlers over the items); the
// chosen command is posted to the owner as WM_COMMAND after the loop ends.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using HMENU = HANDLE;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL LoadMenu(UINT resourceId);
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // The object of a menu handle (valid while the menu lives), or null.
    static CMenu* FromHandle(HMENU menu);

    BOOL AppendMenu(UINT flags, UINT id = 0, const std::wstring& text = L"");
    CMenu* GetSubMenu(int position) const;
    UINT GetMenuItemCount() const;
    // 0 for a separator, -1 for a sub-menu.
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, std::wstring& text, UINT flags) const;
    // Return the previous state (MF_ENABLED/MF_GRAYED or MF_CHECKED/MF_UNCHECKED), -1 when missing.
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    BOOL ModifyMenu(UINT item, UINT flags, UINT newId, const std::wstring& text);
    // Shows the menu at (x, y) in screen coordinates; see the file comment. With
    // TPM_RETURNCMD the chosen id is returned instead of posted.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* ignored = nullptr);

private:
    HMENU m_hMenu = 0;
    bool m_owned = false;
};

// The update handlers' view of one menu item.
class CCmdUI {
public:
    CCmdUI(CMenu* menu, UINT index, UINT id) : m_pMenu(menu), m_nIndex(index), m_nID(id) {}
    void Enable(BOOL on = TRUE);
    void SetCheck(int check = 1);
    void SetText(const std::wstring& text);
    CMenu* m_pMenu;
    UINT m_nIndex;
    UINT m_nID;
};

// What a pop-up showed: for tests.
struct PopupMenuItem {
    UINT id = 0;
    std::wstring text;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool popup = false;
};
struct PopupMenuRecord {
    HMENU menu = 0;
    UINT flags = 0;
    POINT position;
    HWND owner = 0;
    std::vector<PopupMenuItem> items;  // after the owner's update
};
// Test hook: decides a pop-up without showing it: an id, 0 for a cancel, or
// nullopt to show the menu. Empty removes it.
using PopupMenuHook = std::function<std::optional<UINT>(const PopupMenuRecord&)>;
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook);
// The open pop-up window (the menu loop is running), or null.
CWnd* OpenPopupMenuWindow();
