#include "platform/ui/Screen.h"

#include "platform/core/DueMessages.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"
#include "platform/gdi/SysColors.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Pixels of the windows in front that a DC drawing under them must leave as they were.
struct SavedBlock {
    RECT rect;
    std::vector<uint32_t> pixels;
};

struct ScreenState {
    std::mutex mutex;
    std::unique_ptr<Display> display;
    std::vector<HWND> topLevels;
    std::map<HDC, std::vector<SavedBlock>> covered;  // window DCs and what they must put back
    RECT changed{};                                   // drawn since the screen was last shown
};

ScreenState& State()
{
    static ScreenState* s = new ScreenState;
    return *s;
}

HWND TopLevelOf(HWND h)
{
    while (HWND p = ::GetParent(h))
        h = p;
    return h;
}

// The visible top-level windows stacked above `top` (all of them for 0) that reach into `box`.
std::vector<RECT> InFrontWithin(HWND top, const RECT& box)
{
    const auto tops = TopLevelWindows();
    auto it = top ? std::find(tops.begin(), tops.end(), top) : tops.begin();
    if (it == tops.end())
        return {};
    if (top)
        ++it;
    std::vector<RECT> rects;
    for (; it != tops.end(); ++it) {
        RECT wr{}, overlap{};
        if (::IsWindowVisible(*it) && ::GetWindowRect(*it, &wr) && IntersectRect(&overlap, wr, box))
            rects.push_back(overlap);
    }
    return rects;
}

std::vector<SavedBlock> Save(const Surface& screen, const std::vector<RECT>& rects)
{
    std::vector<SavedBlock> blocks;
    for (const RECT& r : rects) {
        RECT on{};
        if (!IntersectRect(&on, r, RECT{0, 0, screen.Width(), screen.Height()}))
            continue;
        SavedBlock b{on, {}};
        b.pixels.reserve(static_cast<size_t>(RectWidth(on)) * RectHeight(on));
        for (int y = on.top; y < on.bottom; ++y)
            b.pixels.insert(b.pixels.end(), screen.Row(y) + on.left, screen.Row(y) + on.right);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// Newest first: blocks of overlapping windows come back as they were before any of them.
void Restore(Surface& screen, const std::vector<SavedBlock>& blocks)
{
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
        const int w = RectWidth(b->rect);
        for (int y = b->rect.top; y < b->rect.bottom; ++y)
            std::copy_n(b->pixels.data() + static_cast<size_t>(y - b->rect.top) * w, w, screen.Row(y) + b->rect.left);
    }
}

void Unite(RECT& into, const RECT& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (into.right <= into.left || into.bottom <= into.top) {
        into = r;
        return;
    }
    into = RECT{std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
                std::max(into.bottom, r.bottom)};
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
        s.changed = RECT{0, 0, kScreenWidth, kScreenHeight};
    }
    // The screen is shown when this thread's loops run out of work: every paint done.
    SetThreadIdleHook(PresentScreenChanges);
    PresentScreenChanges();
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
    const auto surface = ScreenSurface();
    HDC dc = CreateSurfaceDC(surface, POINT{wr.left, wr.top}, box);
    if (!dc)
        return 0;
    if (DC* d = DcFromHandle(dc)) {
        if (CWnd* w = CWnd::FromHandle(hwnd))
            d->SelectObject(w->GetFont());
    }
    auto blocks = Save(*surface, InFrontWithin(TopLevelOf(hwnd), box));
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    s.covered[dc] = std::move(blocks);
    Unite(s.changed, box);
    return dc;
}

void ReleaseWindowDC(HDC dc)
{
    std::vector<SavedBlock> blocks;
    {
        ScreenState& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.covered.find(dc);
        if (it != s.covered.end()) {
            blocks = std::move(it->second);
            s.covered.erase(it);
        }
    }
    if (!blocks.empty())
        Restore(*ScreenSurface(), blocks);
    DeleteDC(dc);
}

void PresentScreenChanges()
{
    RECT changed{};
    {
        ScreenState& s = State();
        std::lock_guard lock(s.mutex);
        changed = std::exchange(s.changed, RECT{});
    }
    if (changed.right > changed.left && changed.bottom > changed.top)
        ScreenDisplay().Present(&changed);
}

void PaintWindowNow(HWND hwnd)
{
    if (!::IsWindowVisible(hwnd))
        return;
    ::UpdateWindow(hwnd);  // a parent's paint asks its children to paint again
    for (HWND c : ::GetChildWindows(hwnd))
        PaintWindowNow(c);
}

namespace {
// What a box answered without a window of its own runs before its answer, as a
// shown box's loop would while it stands: the messages and timers already due
// when it opens are served, then the windows beneath it paint again.
// A thread with no window of its own has nothing beneath its box to repaint.
void RunLoopUnderBox()
{
    const DWORD self = ::GetCurrentThreadId();
    const auto tops = TopLevelWindows();
    if (std::none_of(tops.begin(), tops.end(),
                     [self](HWND h) { return ::GetWindowThreadProcessId(h, nullptr) == self; }))
        return;
    // Only what was due as the box opened: what a peer posts meanwhile (a
    // caster's flood) is left to the caller's loop, or it would keep the
    // answer back for ever.
    PumpDueMessages();
    RepaintScreenArea(RECT{0, 0, kScreenWidth, kScreenHeight});
    // Every window beneath paints now, children too (those the messages left).
    for (HWND h : TopLevelWindows())
        if (::GetWindowThreadProcessId(h, nullptr) == self)
            PaintWindowNow(h);
}
}  // namespace

void RegisterTopLevel(HWND hwnd)
{
    static std::once_flag loopInstalled;
    std::call_once(loopInstalled, [] { SetMessageBoxLoop(&RunLoopUnderBox); });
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
    // The desktop where no window stands; each window standing there paints its part again.
    const std::vector<RECT> windows = InFrontWithin(0, area);
    const auto surface = ScreenSurface();
    {
        const auto blocks = Save(*surface, windows);
        {
            DC desktop(surface, POINT{0, 0}, area);
            desktop.FillSolidRect(&area, GetSysColor(COLOR_BACKGROUND));
        }
        Restore(*surface, blocks);
    }
    for (HWND h : TopLevelWindows()) {
        RECT wr{}, overlap{};
        if (::IsWindowVisible(h) && ::GetWindowRect(h, &wr) && IntersectRect(&overlap, wr, area)) {
            const RECT local = OffsetRectBy(overlap, -wr.left, -wr.top);
            ::InvalidateRect(h, &local, TRUE);
        }
    }
    ScreenState& s = State();
    std::lock_guard lock(s.mutex);
    Unite(s.changed, area);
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

void PresentScreen()
{
    {
        ScreenState& s = State();
        std::lock_guard lock(s.mutex);
        s.changed = RECT{0, 0, kScreenWidth, kScreenHeight};
    }
    PresentScreenChanges();
}
