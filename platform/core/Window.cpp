// Window objects: creation and destruction, their handles, and the windows a
// thread leaves behind when it ends.
#include "platform/core/Window.h"

#include "platform/core/WindowInternal.h"

#include <algorithm>

using namespace window_detail;

namespace {

uint64_t g_nextZ = 1;

} // namespace

namespace window_detail {

// The caller holds the core lock, and the pointer is only sure to stay valid while it does, or on
// the window's own thread.
Window* Find(HWND h)
{
    Window* w = LookupWindowLocked(h);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

} // namespace window_detail

// Removes each trace of the window: its parent's child list, its owner's timers, paint requests,
// focus and capture, and lastly the handle. Call with the core lock held. A second call does
// nothing, because the handle is already 0.
void WindowCore::Unregister(Window* w)
{
    HWND h = w->m_hWnd;
    if (!h)
        return;
    if (Window* p = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr) {
        auto& c = p->m_children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
    }
    if (auto& owner = w->m_owner) {
        auto& t = *owner;
        t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [&](auto& tm) { return tm.hwnd == h; }),
                       t.timers.end());
        t.needPaint.erase(std::remove(t.needPaint.begin(), t.needPaint.end(), h), t.needPaint.end());
        if (t.focus == h)
            t.focus = 0;
        if (t.capture == h)
            t.capture = 0;
        if (t.windowCount)
            t.windowCount--;
    }
    core_detail::RemoveWindowHandle(h);
    w->m_hWnd = 0;
    // Released last, since the cleanup above works through a reference to this state.
    w->m_owner.reset();
}

Window::Window() = default;

Window::~Window()
{
    if (!m_hWnd)
        return;
    core_detail::ThreadState* me = core_detail::CurrentIfAny();
    // On the owner thread a live window gets the full destroy sequence. By now the derived
    // destructors have run, so virtual calls reach only Window's own versions.
    if (me && me->id == m_ownerThreadId && !m_destroying) {
        DestroyWindow(m_hWnd);
        if (!m_hWnd)
            return;
    }
    CoreLock lock(CoreMutex());
    // Children that outlive this object become parentless instead of keeping the handle of a
    // window that is gone.
    for (HWND c : m_children)
        if (Window* cw = LookupWindowLocked(c))
            cw->m_parent = 0;
    WindowCore::Unregister(this);
}

// Registers the window completely under the lock, then sends WM_CREATE without it, so the handler
// can already use the handle and find the parent link in place.
BOOL Window::CreateWindowObject(LPCWSTR className, LPCWSTR text, DWORD style, DWORD exStyle, const RECT& rect,
                                HWND parent, UINT id, void* createParams)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    auto& me = core_detail::Current();
    HWND h;
    {
        CoreLock lock(CoreMutex());
        Window* p = nullptr;
        if (parent && !(p = Find(parent)))
            return FALSE;
        h = core_detail::AddWindowHandle(this);
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        m_hWnd = h;
        m_owner = core_detail::FindThread(me.id);
        m_ownerThreadId = me.id;
        m_className = className ? className : L"";
        m_text = text ? text : L"";
        m_style = style;
        m_exStyle = exStyle;
        m_id = id;
        m_parent = parent;
        m_rect = rect;
        m_z = g_nextZ++;
        m_destroying = false;
        if (p)
            p->m_children.push_back(h);
        me.windowCount++;
    }
    CREATESTRUCTW cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = parent;
    cs.id = id;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = Width(rect);
    cs.cy = Height(rect);
    cs.style = style;
    cs.lpszName = text;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (core_detail::CallWindow(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // PostNcDestroy may have deleted this object, so from here on only locals are used. The
        // error is set after the destroy so that nothing in it overwrites the code.
        DestroyWindow(h);
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    if (style & WS_VISIBLE)
        InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

Window* Window::FromHandle(HWND h)
{
    CoreLock lock(CoreMutex());
    return LookupWindowLocked(h);
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w;
    std::vector<HWND> children;
    DWORD me = core_detail::Current().id;
    {
        CoreLock lock(CoreMutex());
        if (!(w = Find(hwnd)))
            return FALSE;
        if (w->OwnerThreadId() != me) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that destroys its own window again during the sequence gets success, and no
        // message is sent twice.
        if (WindowCore::Destroying(w))
            return TRUE;
        WindowCore::Destroying(w) = true;
    }
    core_detail::CallWindow(w, WM_DESTROY, 0, 0);
    {
        CoreLock lock(CoreMutex());
        // A copy, because each child erases itself from m_children as it goes. It is taken after
        // WM_DESTROY, so it reflects what that handler added or removed.
        children = w->m_children;
    }
    // Newest first: children created as A, B, C are destroyed as C, B, A.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        DestroyWindow(*it);
    core_detail::CallWindow(w, WM_NCDESTROY, 0, 0);
    {
        CoreLock lock(CoreMutex());
        WindowCore::Unregister(w);
        // Cleared so that the same object can be given a new window later.
        WindowCore::Destroying(w) = false;
    }
    // Called without the lock and as the last use of w, which may be deleted inside.
    w->PostNcDestroy();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    return LookupWindowLocked(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    // A live window reports process 1, an unknown one 0.
    if (processId)
        *processId = w ? 1 : 0;
    return w ? w->OwnerThreadId() : 0;
}

namespace core_detail {

std::shared_ptr<ThreadState> WindowOwnerLocked(Window* w) { return WindowCore::Owner(w); }

// Detaches what the thread still owns without sending any message. Only ProcWindow objects are
// deleted; other windows lose their handle but stay with whoever holds the object.
void OnThreadEndDropWindows(ThreadState& t)
{
    for (Window* w : AllWindowsLocked()) {
        if (w->OwnerThreadId() != t.id)
            continue;
        bool tableOwned = dynamic_cast<ProcWindow*>(w) != nullptr;
        WindowCore::Unregister(w);
        if (tableOwned)
            delete w;  // its handle is gone, so its destructor takes no lock
    }
}

} // namespace core_detail
