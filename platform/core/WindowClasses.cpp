// Window classes registered by name, and windows created from them with a window
// procedure (the handle table owns those).
#include "platform/core/Window.h"

#include "platform/core/WindowInternal.h"

#include <cwctype>
#include <map>

using namespace window_detail;

namespace {

// Keeps a process-wide map of window classes keyed by folded name and turns its entries into live
// windows. Registration stores a copy of the caller's structure. Creation looks the entry up under
// the core lock, copies out the procedure and the name, lets the lock go and then builds a
// ProcWindow. As the window holds its own copy of the procedure, unregistering a class does not
// change windows already made from it.
struct ClassEntry {
    std::wstring name;
    WNDCLASSW wc;
    ATOM atom;
};

std::map<std::wstring, ClassEntry>& Classes()
{
    static auto* classes = new std::map<std::wstring, ClassEntry>;  // outlives exit
    return *classes;
}

ATOM g_nextAtom = 0xC000;

} // namespace

namespace window_detail {

// Lower-cases character by character, so "Edit" and "EDIT" give the same map key.
std::wstring Folded(LPCWSTR s)
{
    std::wstring out = s ? s : L"";
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

} // namespace window_detail

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CoreLock lock(CoreMutex());
    auto key = Folded(wc->lpszClassName);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassEntry e{wc->lpszClassName, *wc, g_nextAtom++};
    // These pointers belong to the caller and may not outlive the call. The entry keeps the name
    // in its own string; the menu name is not kept.
    e.wc.lpszClassName = nullptr;
    e.wc.lpszMenuName = nullptr;
    ATOM atom = e.atom;
    Classes().emplace(key, std::move(e));
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, uint32_t)
{
    CoreLock lock(CoreMutex());
    if (Classes().erase(Folded(className)) == 0) {
        SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, UINT idOrMenu, uint32_t, void* param)
{
    WNDPROC proc;
    std::wstring name;
    {
        CoreLock lock(CoreMutex());
        auto it = Classes().find(Folded(className));
        if (it == Classes().end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        proc = it->second.wc.lpfnWndProc;
        name = it->second.name;
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (cx == CW_USEDEFAULT)
        cx = cy = 0;
    RECT r{x, y, x + cx, y + cy};
    auto* w = new ProcWindow(proc);
    // PostNcDestroy sets this flag through m_deleted just before the window deletes itself, so the
    // outcome can be learned without touching w.
    bool deleted = false;
    w->m_deleted = &deleted;
    if (!w->CreateWindowObject(name.c_str(), windowName, style, exStyle, r, parent, idOrMenu, param)) {
        // Saved first, because destroying the window object could change the last error the caller
        // is to see.
        DWORD err = GetLastError();
        if (!deleted)  // a failed WM_CREATE has destroyed and deleted it already
            delete w;
        SetLastError(err);
        return 0;
    }
    if (deleted)  // its creation handler destroyed it again
        return 0;
    // The flag lives on this stack frame, so a later PostNcDestroy must not write through the
    // pointer.
    w->m_deleted = nullptr;
    return w->GetSafeHwnd();
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                   UINT idOrMenu, uint32_t hInstance, void* param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, cx, cy, parent, idOrMenu, hInstance, param);
}
