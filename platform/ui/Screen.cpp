#include "platform/ui/Screen.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <mutex>

namespace {

struct ScreenState {
    std::mutex mutex;
    std::unique_ptr<Display> display;
    std::vector<HWND> topLevels;
};

ScreenState& State()
{
    static ScreenState* s = new ScreenState;
    return *s;
}

} // namespace

Display& ScreenDisplay()
{
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.display)
        s.display = std::make_unique<HeadlessDisplay>();
    return *s.display;
}

void SetScreenDisplay(std::unique_ptr<Display> display)
{
    {
        ScreenState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.display && display)
            *display->Screen() = *s.display->Screen();
        s.display = std::move(display);
    }
    PresentScreen();
}

std::shared_ptr<Surface> ScreenSurface() { return ScreenDisplay().Screen(); }

bool IntersectRect(RECT* out, const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    const bool any = r.left < r.right && r.top < r.bottom;
    if (out)
        *out = any ? r : RECT{};
    return any;
}

RECT VisibleScreenRect(HWND hwnd)
{
    RECT visible{};
    if (!::GetWindowRect(hwnd, &visible))
        return RECT{};
    for (HWND p = ::GetParent(hwnd); p; p = ::GetParent(p)) {
        RECT pr{};
        ::GetWindowRect(p, &pr);
        if (!IntersectRect(&visible, visible, pr))
            return RECT{};
    }
    return visible;
}

HDC CreateWindowDC(HWND hwnd, const RECT* clip)
{
    RECT wr{};
    if (!::GetWindowRect(hwnd, &wr))
        return 0;
    RECT box = VisibleScreenRect(hwnd);
    if (clip)
        IntersectRect(&box, box, OffsetRectBy(*clip, wr.left, wr.top));
    HDC dc = CreateSurfaceDC(ScreenSurface(), POINT{wr.left, wr.top}, box);
    if (DC* d = DcFromHandle(dc)) {
        if (CWnd* w = CWnd::FromHandle(hwnd))
            d->SelectObject(w->GetFont());
    }
    return dc;
}

void RegisterTopLevel(HWND hwnd)
{
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    if (std::find(s.topLevels.begin(), s.topLevels.end(), hwnd) == s.topLevels.end())
        s.topLevels.push_back(hwnd);
}

void UnregisterTopLevel(HWND hwnd)
{
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), hwnd), s.topLevels.end());
}

std::vector<HWND> TopLevelWindows()
{
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    return s.topLevels;
}

void RepaintScreenArea(const RECT& screenRect)
{
    RECT area{};
    if (!IntersectRect(&area, screenRect, RECT{0, 0, kScreenWidth, kScreenHeight}))
        return;
    {
        DC desktop(ScreenSurface(), POINT{0, 0}, area);
        desktop.FillSolidRect(&area, GetSysColor(COLOR_BACKGROUND));
    }
    for (HWND h : TopLevelWindows()) {
        RECT wr{}, overlap{};
        if (::IsWindowVisible(h) && ::GetWindowRect(h, &wr) && IntersectRect(&overlap, wr, area))
            ::InvalidateRect(h, nullptr, TRUE);
    }
}

void RepaintAbove(HWND hwnd, const RECT& screenRect)
{
    HWND top = hwnd;
    while (HWND p = ::GetParent(top))
        top = p;
    const auto tops = TopLevelWindows();
    auto it = std::find(tops.begin(), tops.end(), top);
    if (it == tops.end())
        return;
    for (++it; it != tops.end(); ++it) {
        RECT wr{}, overlap{};
        if (::IsWindowVisible(*it) && ::GetWindowRect(*it, &wr) && IntersectRect(&overlap, wr, screenRect)) {
            POINT o{wr.left, wr.top};
            RECT local = OffsetRectBy(overlap, -o.x, -o.y);
            ::InvalidateRect(*it, &local, TRUE);
        }
    }
}

bool ScreenshotScreen(const std::string& path) { return ScreenDisplay().Screenshot(path); }

bool ScreenshotWindow(HWND hwnd, const std::string& path)
{
    RECT r{};
    if (!::GetWindowRect(hwnd, &r))
        return false;
    IntersectRect(&r, r, RECT{0, 0, kScreenWidth, kScreenHeight});
    return ScreenDisplay().Screenshot(path, &r);
}

void PresentScreen() { ScreenDisplay().Present(); }
