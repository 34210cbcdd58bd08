// Shared by the window files of the core: the kind of window the handle table owns,
// access to a window's private bookkeeping, and small helpers. Not for use outside
// platform/core.
#pragma once

#include "platform/core/CoreState.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"

#include <string>

namespace window_detail {

using core_detail::CoreLock;
using core_detail::CoreMutex;
using core_detail::LookupWindowLocked;

// A window made by CreateWindowW from a registered class: the table owns it.
class ProcWindow : public Window {
public:
    explicit ProcWindow(WNDPROC proc) : m_proc(proc) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_proc ? m_proc(m_hWnd, msg, wParam, lParam) : DefWindowProcW(m_hWnd, msg, wParam, lParam);
    }
    void PostNcDestroy() override
    {
        if (m_deleted)
            *m_deleted = true;
        delete this;
    }
    bool* m_deleted = nullptr;  // set while CreateWindowExW waits to learn the outcome

private:
    WNDPROC m_proc;
};

// Under the lock: the window behind h, or null with ERROR_INVALID_WINDOW_HANDLE set.
Window* Find(HWND h);
// Class names compare without regard to case.
std::wstring Folded(LPCWSTR s);

inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }

} // namespace window_detail

// Access to a window's private bookkeeping for the window files.
struct WindowCore {
    static std::shared_ptr<core_detail::ThreadState>& Owner(Window* w) { return w->m_owner; }
    static DWORD& OwnerId(Window* w) { return w->m_ownerThreadId; }
    static bool& Destroying(Window* w) { return w->m_destroying; }
    static HWND& Handle(Window* w) { return w->m_hWnd; }
    static uint64_t& Z(Window* w) { return w->m_z; }

    // Under the lock: takes the window out of every table without running any handler.
    static void Unregister(Window* w);
};
