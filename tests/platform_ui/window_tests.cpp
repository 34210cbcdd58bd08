// Plain windows: per-window timers, paint and erase, redraw switched off, and
// the screen under a window that goes away.
#include "UiTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Wnd.h"

namespace {

struct Painter : CWnd {
    COLORREF fill = RGB(0, 0, 200);
    int paints = 0, erases = 0;
    std::vector<uintptr_t> ticks;
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
        RECT r{};
        GetClientRect(&r);
        dc->FillSolidRect(&r, fill);
    }
    BOOL OnEraseBkgnd(DC* dc) override
    {
        ++erases;
        return CWnd::OnEraseBkgnd(dc);
    }
    void OnTimer(uintptr_t id) override { ticks.push_back(id); }
};

class WindowTest : public UiTest {};

TEST_F(WindowTest, TimersTickOnTheirWindowUntilKilled)
{
    Painter w;
    ASSERT_TRUE(w.CreateEx(0, L"P", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 100, 100}, nullptr, 0));
    EXPECT_EQ(w.SetTimer(7, 1000), 7u);
    AdvanceClock(2500);
    PumpUntilIdle();
    EXPECT_EQ(w.ticks, (std::vector<uintptr_t>{7, 7}));
    EXPECT_TRUE(w.KillTimer(7));
    AdvanceClock(3000);
    PumpUntilIdle();
    EXPECT_EQ(w.ticks.size(), 2u);
}

TEST_F(WindowTest, InvalidateWithoutEraseSkipsTheBackgroundAndRedrawOffHoldsPaintsBack)
{
    Painter w;
    ASSERT_TRUE(w.CreateEx(0, L"P", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 100, 100}, nullptr, 0));
    PumpUntilIdle();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(w.erases, 1);
    w.Invalidate(FALSE);
    PumpUntilIdle();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.erases, 1);
    w.SetRedraw(FALSE);
    w.fill = RGB(200, 0, 0);
    w.Invalidate();
    PumpUntilIdle();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(ScreenPixel(10, 60), PixelFromColor(RGB(0, 0, 200)));
    w.SetRedraw(TRUE);  // the held-back paint comes now
    PumpUntilIdle();
    EXPECT_EQ(w.paints, 3);
    EXPECT_EQ(ScreenPixel(10, 60), PixelFromColor(RGB(200, 0, 0)));
}

TEST_F(WindowTest, WhatAWindowCoveredIsRepaintedWhenItHidesMovesOrGoes)
{
    Painter below;
    ASSERT_TRUE(below.CreateEx(0, L"Below", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 200, 250}, nullptr, 0));
    auto above = std::make_unique<Painter>();
    above->fill = RGB(0, 200, 0);
    ASSERT_TRUE(above->CreateEx(0, L"Above", L"", WS_POPUP | WS_VISIBLE, RECT{50, 100, 150, 200}, nullptr, 0));
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(100, 150), PixelFromColor(RGB(0, 200, 0)));
    // Repainting the lower window keeps the upper one on top.
    below.Invalidate();
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(100, 150), PixelFromColor(RGB(0, 200, 0)));
    above->ShowWindow(SW_HIDE);
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(100, 150), PixelFromColor(RGB(0, 0, 200)));
    above->ShowWindow(SW_SHOW);
    above->MoveWindow(300, 300, 50, 50);
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(100, 150), PixelFromColor(RGB(0, 0, 200)));
    EXPECT_EQ(ScreenPixel(320, 320), PixelFromColor(RGB(0, 200, 0)));
    above.reset();
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(320, 320), PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
}

} // namespace
