#include "platform/ui/WaitCursor.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Screen.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<int> g_active{0};
bool g_paused = false;  // a message box stands in front (the UI thread's)

constexpr int kMarkSize = 48;

// A white square with a black border and a ring of eight dots darkening round it.
void DrawMark()
{
    const RECT r = CWaitCursor::MarkArea();
    DC dc(ScreenSurface(), POINT{0, 0}, r);
    dc.FillSolidRect(&r, RGB(0, 0, 0));
    const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    dc.FillSolidRect(&inside, RGB(255, 255, 255));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        const int x = cx + static_cast<int>(std::lround(14 * std::sin(a)));
        const int y = cy - static_cast<int>(std::lround(14 * std::cos(a)));
        const int shade = 224 - i * 28;
        const RECT dot{x - 4, y - 4, x + 5, y + 5};
        dc.FillSolidRect(&dot, RGB(shade, shade, shade));
    }
    PresentScreen();
}
}  // namespace

CWaitCursor::CWaitCursor()
{
    if (g_active++ == 0 && !g_paused)
        DrawMark();
}

CWaitCursor::~CWaitCursor()
{
    // The windows under the mark paint their part again; the screen shows it once they have.
    if (--g_active == 0 && !g_paused)
        RepaintScreenArea(CWaitCursor::MarkArea());
}

CWaitCursorPause::CWaitCursorPause()
{
    if (g_paused || g_active.load() == 0)
        return;
    g_paused = paused_ = true;
    RepaintScreenArea(CWaitCursor::MarkArea());
}

CWaitCursorPause::~CWaitCursorPause()
{
    if (!paused_)
        return;
    g_paused = false;
    if (g_active.load() > 0)
        DrawMark();
}

int CWaitCursor::Active() { return g_active.load(); }

RECT CWaitCursor::MarkArea()
{
    const int left = (kScreenWidth - kMarkSize) / 2, top = (kScreenHeight - kMarkSize) / 2;
    return RECT{left, top, left + kMarkSize, top + kMarkSize};
}
