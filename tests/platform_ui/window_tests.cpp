// Plain windows: per-window timers, paint and erase, redraw switched off, and
// the screen under a window that goes away.
#include "UiTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/SysColors.h"
#include "platform/gdi/Display.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/Wnd.h"

#include <memory>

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

// A back end that keeps every picture it is asked to show.
class RecordingDisplay : public Display {
public:
    void Present(const RECT*) override { frames.push_back(*screen_); }
    void PumpInput(InputSink&) override {}
    std::vector<Surface> frames;
};

// A window with a child of another colour: a "dialog" whose control paints after it.
struct Framed : Painter {
    Painter control;
};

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

// A window behind draws (as the map does on each fix, outside its paint) where a
// window in front stands: nothing of it lands there. The screen is shown only
// when every paint is done, so a window repainted with its children never shows
// erased but with its children not yet drawn; what a closed window covered
// (the desktop too) is shown again.
TEST_F(WindowTest, NothingBehindPaintsOverAWindowInFrontAndNoHalfPaintedPictureIsShown)
{
    auto owned = std::make_unique<RecordingDisplay>();
    RecordingDisplay& display = *owned;
    SetScreenDisplay(std::move(owned));
    Painter below;
    ASSERT_TRUE(below.CreateEx(0, L"Below", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 400}, nullptr, 0));
    Framed front;
    front.fill = RGB(0, 200, 0);
    front.control.fill = RGB(200, 200, 0);
    ASSERT_TRUE(front.CreateEx(0, L"Front", L"", WS_POPUP | WS_VISIBLE, RECT{40, 100, 240, 300}, nullptr, 0));
    ASSERT_TRUE(front.control.Create(L"Control", L"", WS_CHILD | WS_VISIBLE, RECT{50, 50, 150, 100}, &front, 7));
    PumpUntilIdle();
    const uint32_t green = PixelFromColor(RGB(0, 200, 0)), yellow = PixelFromColor(RGB(200, 200, 0));
    ASSERT_EQ(ScreenPixel(60, 120), green);
    ASSERT_EQ(ScreenPixel(140, 175), yellow);

    {
        CClientDC dc(&below);
        RECT all{0, 0, 480, 350};
        dc->FillSolidRect(&all, RGB(200, 0, 0));
    }
    EXPECT_EQ(ScreenPixel(60, 120), green) << "before any paint runs";
    EXPECT_EQ(ScreenPixel(140, 175), yellow);
    EXPECT_EQ(ScreenPixel(300, 120), PixelFromColor(RGB(200, 0, 0)));
    EXPECT_EQ(front.paints, 1) << "the window in front has nothing to paint again";

    display.frames.clear();
    front.Invalidate();
    PumpUntilIdle();
    ASSERT_EQ(front.paints, 2);
    ASSERT_FALSE(display.frames.empty());
    for (const Surface& frame : display.frames) {
        EXPECT_EQ(frame.At(60, 120), green);
        EXPECT_EQ(frame.At(140, 175), yellow) << "the control shown erased";
    }

    // A window reaching below the others (a list near the bottom) closes: the
    // desktop shows again there, and the back end is shown it.
    auto list = std::make_unique<Painter>();
    ASSERT_TRUE(list->CreateEx(0, L"List", L"", WS_POPUP | WS_VISIBLE, RECT{300, 350, 400, 500}, nullptr, 0));
    PumpUntilIdle();
    ASSERT_EQ(display.frames.back().At(350, 450), PixelFromColor(RGB(0, 0, 200)));
    list.reset();
    PumpUntilIdle();
    EXPECT_EQ(display.frames.back().At(350, 450), PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    EXPECT_EQ(display.frames.back().At(350, 370), PixelFromColor(RGB(0, 0, 200)));
    EXPECT_TRUE(display.frames.back() == *ScreenSurface());
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
}

// The busy mark of a wait: shown at once (the waiting thread paints nothing), one for nested
// waits, taken away while a message box waits for the person, and gone when the windows under
// it have painted again.
TEST_F(WindowTest, TheWaitCursorShowsABusyMarkUntilTheLastWaitEnds)
{
    auto owned = std::make_unique<RecordingDisplay>();
    RecordingDisplay& display = *owned;
    SetScreenDisplay(std::move(owned));
    Painter under;
    ASSERT_TRUE(under.CreateEx(0, L"Under", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 640}, nullptr, 0));
    PumpUntilIdle();
    const RECT mark = CWaitCursor::MarkArea();
    const uint32_t blue = PixelFromColor(RGB(0, 0, 200)), black = PixelFromColor(RGB(0, 0, 0));
    const auto marked = [&](const Surface& s) { return s.At(mark.left, mark.top) == black; };
    ASSERT_FALSE(marked(*ScreenSurface()));
    display.frames.clear();
    {
        CWaitCursor outer;
        ASSERT_FALSE(display.frames.empty()) << "the mark was not shown at once";
        EXPECT_TRUE(marked(display.frames.back()));
        {
            CWaitCursor inner;
            EXPECT_EQ(CWaitCursor::Active(), 2);
        }
        EXPECT_TRUE(marked(*ScreenSurface())) << "the outer wait goes on";
        InstallMessageBoxWindows();
        bool boxSawMark = true;
        UiTestDriver driver(UiTestDriver::ShowMessageBoxes);
        driver.OnNextDialog(0, [&](CDialog& box) {
            driver.Pump();
            boxSawMark = marked(*ScreenSurface());
            box.EndDialog(IDOK);
        });
        MessageBoxW(under.GetSafeHwnd(), L"Written", L"Tip", MB_OK);
        SetMessageBoxPresenter(nullptr);
        EXPECT_FALSE(boxSawMark) << "a box waits for the person: no busy mark beside it";
        EXPECT_TRUE(marked(*ScreenSurface())) << "the wait goes on after the box";
    }
    PumpUntilIdle();
    EXPECT_EQ(ScreenSurface()->At(mark.left, mark.top), blue);
    EXPECT_EQ(display.frames.back().At((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2), blue);
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
}

} // namespace
