// Input routing: taps to the window under the stylus (or the capture), none to
// disabled windows, keys through the low-level hooks (with scan codes) to the focus.
#include "UiTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"

namespace {

struct Recorder : CWnd {
    std::vector<std::string> seen;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT&) override
    {
        const POINT p = PointFromLParam(lParam);
        switch (msg) {
        case WM_LBUTTONDOWN:
            seen.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
            break;
        case WM_LBUTTONDBLCLK:
            seen.push_back("dbl");
            break;
        case WM_MOUSEMOVE:
            seen.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
            break;
        case WM_LBUTTONUP:
            seen.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y));
            break;
        case WM_KEYDOWN:
            seen.push_back("key " + std::to_string(wParam) + " scan " + std::to_string((lParam >> 16) & 0xFF));
            break;
        case WM_CHAR:
            seen.push_back("char " + std::to_string(wParam));
            break;
        }
        return false;
    }
};

std::vector<std::string> g_hooked;
HHOOK g_hook = 0;
LRESULT CALLBACK_Hook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    g_hooked.push_back(std::string(wParam == WM_KEYDOWN ? "down " : "up ") + std::to_string(k->scanCode));
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

class InputTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(back.CreateEx(0, L"Back", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 400}, nullptr, 0));
        ASSERT_TRUE(child.Create(L"Child", L"", WS_CHILD | WS_VISIBLE, RECT{100, 100, 200, 150}, &back, 5));
        PumpUntilIdle();
    }
    Recorder back, child;
};

TEST_F(InputTest, TapsGoToTheDeepestWindowUnderTheStylusInItsOwnCoordinates)
{
    UiTestDriver ui;
    ui.TapAt(POINT{110, 160});  // inside the child at (10, 10)
    ui.TapAt(POINT{50, 60});
    EXPECT_EQ(child.seen, (std::vector<std::string>{"down 10,10", "up 10,10"}));
    EXPECT_EQ(back.seen, (std::vector<std::string>{"down 50,10", "up 50,10"}));
}

TEST_F(InputTest, CaptureTakesTheDragAndADisabledWindowGetsNothing)
{
    UiTestDriver ui;
    child.SetCapture();
    InjectStylusDown(5, 55);
    InjectStylusMove(300, 300);
    InjectStylusUp(300, 300);
    ui.Pump();
    ::ReleaseCapture();
    EXPECT_EQ(child.seen, (std::vector<std::string>{"down -95,-95", "move 200,150", "up 200,150"}));
    EXPECT_TRUE(back.seen.empty());
    child.seen.clear();
    back.EnableWindow(FALSE);  // as under a modal dialog
    ui.TapAt(POINT{110, 160});
    EXPECT_TRUE(child.seen.empty());
    EXPECT_TRUE(back.seen.empty());
}

TEST_F(InputTest, ASecondTapSoonOnTheSameSpotIsADoubleTap)
{
    UiTestDriver ui;
    ForgetLastTap();
    for (int i = 0; i < 3; ++i) {
        InjectStylusDown(120, 170);
        InjectStylusUp(120, 170);
    }
    AdvanceClock(600);
    InjectStylusDown(120, 170);
    ui.Pump();
    EXPECT_EQ(child.seen, (std::vector<std::string>{"down 20,20", "up 20,20", "dbl", "up 20,20", "down 20,20",
                                                    "up 20,20", "down 20,20"}));
}

TEST_F(InputTest, KeysPassTheHooksWithScanCodesThenReachTheFocus)
{
    UiTestDriver ui;
    g_hooked.clear();
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, CALLBACK_Hook, 0, 0);
    ASSERT_NE(g_hook, 0u);
    child.SetFocus();
    ui.Key(VK_F1 + 4);     // the store key
    ui.Key(VK_DOWN, 99);   // an explicit scan code
    ui.Type(L"中");
    keybd_event(1, 0, KEYEVENTF_KEYUP, 0);  // synthetic: hooks only
    ui.Pump();
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // A character of the input method comes with its key press (VK_PROCESSKEY, no scan code).
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"down 56", "up 56", "down 99", "up 99", "down 0", "up 0", "up 0"}));
    EXPECT_EQ(child.seen, (std::vector<std::string>{"key " + std::to_string(VK_F1 + 4) + " scan 56",
                                                    "key " + std::to_string(VK_DOWN) + " scan 99", "key 229 scan 0",
                                                    "char " + std::to_string(L'中')}));
    ASSERT_EQ(KeybdEventLog().size(), 1u);
    EXPECT_EQ(KeybdEventLog()[0].flags, KEYEVENTF_KEYUP);
    ClearKeybdEventLog();
}

// As the handheld's keyboard driver does: the keys of Backspace, Tab, Enter and
// Escape are followed by their typed characters; an arrow types nothing; a
// letter typed by the driver is its key and its character.
TEST_F(InputTest, KeysThatTypeAControlCharacterGiveItAfterTheirKeyPress)
{
    UiTestDriver ui;
    child.SetFocus();
    for (UINT vk : {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN})
        ui.Key(vk);
    ui.Type(L"a\b");
    EXPECT_EQ(child.seen, (std::vector<std::string>{"key 8 scan 14", "char 8", "key 9 scan 15", "char 9",
                                                    "key 13 scan 28", "char 13", "key 27 scan 1", "char 27",
                                                    "key 40 scan 80", "key 65 scan 0", "char 97", "key 8 scan 14",
                                                    "char 8"}));
}

// A back end whose person taps once and types a letter.
class ScriptedDisplay : public Display {
public:
    void Present(const RECT*) override { ++presents; }
    void PumpInput(InputSink& sink) override
    {
        if (fed)
            return;
        fed = true;
        sink.OnStylusDown(130, 170);
        sink.OnStylusUp(130, 170);
        sink.OnChar(L'q');
    }
    bool fed = false;
    int presents = 0;
};

TEST_F(InputTest, TheDisplayBackEndsInputIsReadOnTheUiThreadsTimer)
{
    auto display = std::make_unique<ScriptedDisplay>();
    ScriptedDisplay* shown = display.get();
    SetScreenDisplay(std::move(display));
    child.SetFocus();
    StartDisplayInput(15);
    PumpUntilIdle();
    EXPECT_TRUE(child.seen.empty());  // nothing before the timer runs
    AdvanceClock(20);
    PumpUntilIdle();
    StopDisplayInput();
    EXPECT_EQ(child.seen, (std::vector<std::string>{"down 30,20", "up 30,20", "char " + std::to_string(L'q')}));
    child.Invalidate();
    PumpUntilIdle();
    EXPECT_GT(shown->presents, 0);  // paints reach the back end
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
}

} // namespace

namespace {
// A window that keeps posting itself the next step of its work, as the map does
// while it draws its tiles a step at a time.
struct SelfPoster : CWnd {
    static constexpr UINT kStep = WM_APP + 7;
    static constexpr int kSteps = 500;
    int steps = 0;
    bool OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override
    {
        if (msg != kStep)
            return false;
        Sleep(2);  // a step's work
        if (++steps < kSteps)
            PostMessage(kStep);
        result = 0;
        return true;
    }
};
} // namespace

// The person's taps reach their window between the steps of a window that keeps
// posting itself work: a drag made while the map draws is seen while it draws,
// not once every step of the old picture is done.
TEST_F(InputTest, InputIsReadBetweenTheStepsOfAWindowThatKeepsPostingItselfWork)
{
    SelfPoster stepper;
    ASSERT_TRUE(stepper.CreateEx(0, L"SelfPoster", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    SetScreenDisplay(std::make_unique<ScriptedDisplay>());
    StartDisplayInput(15);
    stepper.PostMessage(SelfPoster::kStep);
    int tappedAt = -1;
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&m);
        if (tappedAt < 0 && !child.seen.empty())
            tappedAt = stepper.steps;
    }
    StopDisplayInput();
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
    EXPECT_EQ(stepper.steps, SelfPoster::kSteps);
    ASSERT_GE(tappedAt, 0);
    // Read every 15 ms: the tap comes within the first steps of 2 ms.
    EXPECT_LT(tappedAt, 20) << "the tap waited for " << tappedAt << " steps";
    stepper.DestroyWindow();
}
