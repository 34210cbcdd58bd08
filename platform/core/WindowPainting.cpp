// Paint requests: invalid regions, validation and immediate updates.
#include "platform/core/Window.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/WindowInternal.h"

#include <algorithm>

using namespace window_detail;

// Tracks one pending update rectangle per window and lists windows that need painting with their
// owner thread. Invalidating grows the rectangle and wakes the owner; validating takes the window
// off the list; UpdateWindow sends WM_PAINT at once instead of waiting for the thread to get to
// it.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    RECT r = rect ? *rect : RECT{0, 0, Width(w->m_rect), Height(w->m_rect)};
    if (w->m_updatePending) {
        RECT& u = w->m_updateRect;
        // Grows to the bounding box: {0,0,10,10} joined with {5,5,20,8} becomes {0,0,20,10}. The
        // window is already in needPaint, so it is not added a second time.
        u = RECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                 std::max(u.bottom, r.bottom)};
        return TRUE;
    }
    w->m_updatePending = true;
    w->m_updateRect = r;
    if (auto& owner = WindowCore::Owner(w)) {
        owner->needPaint.push_back(hwnd);
        core_detail::Wake(*owner);
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    const RECT& u = w->m_updateRect;
    // Only a rectangle that covers the whole pending area, or null, clears the request; the
    // pending area is never trimmed.
    if (rect && !(rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom))
        return TRUE;  // a partly validated window still needs its paint
    w->m_updatePending = false;
    if (auto& owner = WindowCore::Owner(w)) {
        auto& np = owner->needPaint;
        np.erase(std::remove(np.begin(), np.end(), hwnd), np.end());
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !w->m_updatePending) {
        if (rect)
            *rect = RECT{};
        return FALSE;
    }
    if (rect)
        *rect = w->m_updateRect;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        // A window that is hidden, or has a hidden ancestor, gets no WM_PAINT here and its request
        // stays pending.
        paint = w->m_updatePending && core_detail::IsVisibleLocked(w);
    }
    if (paint) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        // Ends the request even when the window's handler did not validate.
        ValidateRect(hwnd, nullptr);
    }
    return TRUE;
}
