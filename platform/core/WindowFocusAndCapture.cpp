// Keyboard focus and mouse capture, both kept per thread.
#include "platform/core/Window.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/WindowInternal.h"

using namespace window_detail;

// Stores the focused and the captured window in the calling thread's state, under the core lock. A
// change is recorded first and its messages are sent after the lock is released, so a handler that
// asks for the focus or capture already sees the new value.
HWND SetFocus(HWND hwnd)
{
    auto& me = core_detail::Current();
    HWND old;
    {
        CoreLock lock(CoreMutex());
        if (hwnd && !Find(hwnd))
            return 0;
        old = me.focus;
        // Setting the focus to the window that has it sends no messages.
        if (old == hwnd)
            return old;
        me.focus = hwnd;
    }
    if (old)
        SendMessageW(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetFocus()
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    return me.focus;
}

HWND SetCapture(HWND hwnd)
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    HWND old = me.capture;
    me.capture = hwnd;
    return old;
}

BOOL ReleaseCapture()
{
    auto& me = core_detail::Current();
    HWND old;
    {
        CoreLock lock(CoreMutex());
        old = me.capture;
        // Cleared before the message goes out, so GetCapture inside the WM_CAPTURECHANGED handler
        // returns 0.
        me.capture = 0;
    }
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto& me = core_detail::Current();
    CoreLock lock(CoreMutex());
    return me.capture;
}
