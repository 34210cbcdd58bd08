// Where windows are: moving and sizing, their rectangles, coordinate conversion
// and hit testing.
#include "platform/core/Window.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/WindowInternal.h"

#include <algorithm>

using namespace window_detail;

namespace {

// Works out positions from m_rect, which is relative to the parent for a child window. This helper
// adds up the offsets along the parent chain to get a screen origin, and the rectangle and
// conversion calls build on it. Moving and sizing store the new rectangle under the core lock,
// then send messages and request a repaint with the lock released. Hit testing goes the other way,
// from a top-level window down through its children.
POINT ScreenOriginLocked(Window* w)
{
    POINT p{0, 0};
    while (w) {
        p.x += w->m_rect.left;
        p.y += w->m_rect.top;
        w = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr;
    }
    return p;
}

// Left and top edges are inside, right and bottom are not, so a point on the border between two
// adjoining windows belongs to just one.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    bool moved = false, sized = false;
    RECT r;
    {
        CoreLock lock(CoreMutex());
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        r = w->m_rect;
        if (!(flags & SWP_NOMOVE)) {
            moved = x != r.left || y != r.top;
            // The far edges shift before left and top are overwritten, since the distance is taken
            // from the old values. With left 10 and right 110, a move to x 30 gives right 130 and
            // keeps the width of 100.
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            // Compared after the move has been applied, which leaves width and height unchanged,
            // so a pure move does not count as sizing.
            sized = cx != Width(r) || cy != Height(r);
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        w->m_rect = r;
    }
    // Handlers may call back into the window functions, so they get the local copy r and run
    // outside this lock.
    if (moved)
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    if (sized)
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(Width(r)), static_cast<WORD>(Height(r))));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (moved || sized)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    if (!SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER))
        return FALSE;
    // SetWindowPos asks for a repaint only when position or size changed; this also covers a call
    // that changes neither.
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    // A 20 by 10 child at (5,5) in a top-level window at (100,50) yields {105,55,125,65}.
    POINT o = ScreenOriginLocked(w);
    *rect = RECT{o.x, o.y, o.x + Width(w->m_rect), o.y + Height(w->m_rect)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, Width(w->m_rect), Height(w->m_rect)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = ScreenOriginLocked(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    CoreLock lock(CoreMutex());
    Window* w = Find(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = ScreenOriginLocked(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

HWND WindowFromPoint(POINT pt)
{
    CoreLock lock(CoreMutex());
    std::vector<Window*> tops;
    for (Window* w : core_detail::AllWindowsLocked())
        if (!(w->m_style & WS_CHILD) && (w->m_style & WS_VISIBLE))
            tops.push_back(w);
    // Highest z value first, so the first window containing the point is the one in front.
    std::sort(tops.begin(), tops.end(), [](Window* a, Window* b) { return WindowCore::Z(a) > WindowCore::Z(b); });
    for (Window* w : tops) {
        if (!Contains(w->m_rect, pt))
            continue;
        POINT local{pt.x - w->m_rect.left, pt.y - w->m_rect.top};
        // Each round goes one level deeper, with the point made relative to the window just
        // entered. Screen point (130,80) in a window at (100,50) is (30,30) locally, and (10,10)
        // in a child at (20,20). The loop ends when no visible child contains the point.
        for (bool descended = true; descended;) {
            descended = false;
            // Children are tried from last to first, so where siblings overlap the later one wins.
            for (auto it = w->m_children.rbegin(); it != w->m_children.rend(); ++it) {
                Window* c = LookupWindowLocked(*it);
                if (c && (c->m_style & WS_VISIBLE) && Contains(c->m_rect, local)) {
                    local = POINT{local.x - c->m_rect.left, local.y - c->m_rect.top};
                    w = c;
                    descended = true;
                    break;
                }
            }
        }
        return w->GetSafeHwnd();
    }
    return 0;
}
