// Showing, hiding, enabling and disabling windows.
#include "platform/core/Window.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/WindowInternal.h"

using namespace window_detail;

namespace {

// Keeps the visible and disabled states as bits in m_style. This helper climbs the parent chain,
// since a window counts as visible only if its ancestors are too. ShowWindow and EnableWindow
// change the bit under the core lock, then send a message after releasing it, and only when the
// state really changed.
bool VisibleLocked(Window* w)
{
    while (w) {
        if (!(w->m_style & WS_VISIBLE))
            return false;
        w = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr;
    }
    return true;
}

} // namespace

BOOL ShowWindow(HWND hwnd, int cmd)
{
    bool show = cmd != SW_HIDE;
    bool was;
    HWND parent;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        // The window's own bit, not that of its ancestors, decides both the return value and
        // whether a message is sent.
        was = (w->m_style & WS_VISIBLE) != 0;
        if (show)
            w->m_style |= WS_VISIBLE;
        else
            w->m_style &= ~WS_VISIBLE;
        parent = w->m_parent;
    }
    if (was != show) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
        if (show)
            InvalidateRect(hwnd, nullptr, TRUE);
        else if (parent)
            InvalidateRect(parent, nullptr, TRUE);
    }
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    return w && VisibleLocked(w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->m_style & WS_DISABLED) != 0;
        if (enable)
            w->m_style &= ~WS_DISABLED;
        else
            w->m_style |= WS_DISABLED;
    }
    // Equality means a change: a disabled window being enabled, or an enabled one being disabled.
    // The cast makes any nonzero BOOL compare as true.
    if (wasDisabled == static_cast<bool>(enable))
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    // Looks at the window's own bit only; a disabled parent does not count here.
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    return w && !(w->m_style & WS_DISABLED) ? TRUE : FALSE;
}

namespace core_detail {

bool IsVisibleLocked(Window* w) { return VisibleLocked(w); }

} // namespace core_detail
