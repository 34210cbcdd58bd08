// The window tree: parents and children, child ids, and finding top-level windows.
#include "platform/core/Window.h"

#include "platform/core/WindowInternal.h"

using namespace window_detail;

// Answers questions about the window tree from the parent handle, child list, id, class name and
// text stored in each window, under the core lock. Links between windows are handles, not
// pointers, so they are looked up again at each step and a handle that no longer resolves ends a
// walk or is skipped.
HWND GetParent(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? w->m_parent : 0;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    // Climbs from hwnd, so a descendant at any depth counts, while a window is not its own child.
    while (w && w->m_parent) {
        if (w->m_parent == parent)
            return TRUE;
        w = LookupWindowLocked(w->m_parent);
    }
    return FALSE;
}

std::vector<HWND> GetChildWindows(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? w->m_children : std::vector<HWND>{};
}

HWND GetDlgItem(HWND parent, int id)
{
    CoreLock lock(CoreMutex());
    Window* p = Find(parent);
    if (!p)
        return 0;
    // Looks at direct children only and returns the first with this id when several share it.
    for (HWND c : p->m_children)
        if (Window* cw = LookupWindowLocked(c); cw && static_cast<int>(cw->m_id) == id)
            return c;
    SetLastError(ERROR_NOT_FOUND);
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    return w ? static_cast<int>(w->m_id) : 0;
}

int SetDlgCtrlID(HWND hwnd, int id)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    int old = static_cast<int>(w->m_id);
    w->m_id = static_cast<UINT>(id);
    return old;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    CoreLock lock(CoreMutex());
    auto cls = Folded(className);
    for (Window* w : core_detail::AllWindowsLocked()) {
        if (w->m_style & WS_CHILD)
            continue;
        // The class is compared without regard to case, the title exactly. A null argument leaves
        // that test out.
        if (className && Folded(w->m_className.c_str()) != cls)
            continue;
        if (windowName && w->m_text != windowName)
            continue;
        return w->GetSafeHwnd();
    }
    return 0;
}
