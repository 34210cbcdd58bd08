// Modal dialogs nest; messages sent to an outer window from another thread are
// handled while an inner dialog runs; the owner is disabled meanwhile and hears
// WM_ACTIVATE again when the inner dialog ends. Message boxes are modal windows too.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Threads.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/TestDriver.h"

#include <atomic>
#include <thread>

namespace {

class ModalTest : public UiTest {};

TEST_F(ModalTest, CrossThreadSendReachesTheOuterDialogWhileTheInnerOneRuns)
{
    UiTestDriver ui;
    TestDialog outer;
    std::atomic<LRESULT> sendResult{0};
    std::thread sender;
    bool handledWhileInnerOpen = false;
    bool outerEnabledDuringInner = true;
    InnerDialog* innerSeen = nullptr;
    outer.onApp = [&](WPARAM w) -> LRESULT {
        // On the UI thread, inside the inner dialog's loop.
        handledWhileInnerOpen = innerSeen && innerSeen->IsModal() && !innerSeen->HasEnded();
        if (innerSeen)
            innerSeen->EndDialog(IDOK);
        return static_cast<LRESULT>(w * 2);
    };
    outer.onInner = [&] {
        InnerDialog inner(&outer);
        ui.OnNextDialog(IDD_INNER, [&](CDialog& d) {
            innerSeen = &inner;
            outerEnabledDuringInner = outer.IsWindowEnabled();
            outer.activations.clear();
            const HWND target = outer.GetSafeHwnd();
            // The inner dialog stays open; only the other thread's send ends it.
            sender = std::thread([&sendResult, target] { sendResult = ::SendMessageW(target, WM_APP + 1, 21, 0); });
            (void)d;
        });
        EXPECT_EQ(inner.DoModal(), IDOK);
    };
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        ui.Click(IDC_INNER);
        EXPECT_TRUE(d.IsWindowEnabled());
        EXPECT_EQ(outer.activations, (std::vector<std::string>{"active"}));
        ui.Key(VK_ESCAPE);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    sender.join();
    EXPECT_TRUE(handledWhileInnerOpen);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_EQ(sendResult.load(), 42);
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
}

TEST_F(ModalTest, DialogsNestFourDeepAndEachReturnsItsOwnResult)
{
    UiTestDriver ui;
    std::vector<int> results;
    std::function<void(CWnd*, int)> open = [&](CWnd* parent, int depth) {
        InnerDialog d(parent);
        ui.OnNextDialog(IDD_INNER, [&, depth](CDialog& self) {
            if (depth < 4)
                open(&self, depth + 1);
            ui.SetEditText(IDC_INNER_NOTE, std::to_wstring(depth));
            ui.Click(depth % 2 ? IDOK : IDCANCEL);
        });
        results.push_back(static_cast<int>(d.DoModal()));
        if (results.back() == IDOK) {
            EXPECT_EQ(d.note, std::to_wstring(depth));
        }
    };
    open(nullptr, 1);
    EXPECT_EQ(results, (std::vector<int>{IDCANCEL, IDOK, IDCANCEL, IDOK}));
}

TEST_F(ModalTest, EndDialogFromOnInitDialogNeverShowsTheDialog)
{
    struct Quick : InnerDialog {
        Quick() : InnerDialog(nullptr) {}
        BOOL OnInitDialog() override
        {
            InnerDialog::OnInitDialog();
            EndDialog(7);
            return TRUE;
        }
    } quick;
    UiTestDriver ui;
    EXPECT_EQ(quick.DoModal(), 7);
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());  // no modal loop ran
}

TEST_F(ModalTest, AnUnscriptedDialogIsRecordedAndCancelled)
{
    UiTestDriver ui;
    InnerDialog d(nullptr);
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.UnexpectedDialogs(), (std::vector<UINT>{IDD_INNER}));
}

// A box the script answers meets, before its answer, what a box on the screen
// meets while it stands: the messages posted and the timers due as it opened are
// served. What they post meanwhile waits for the caller's loop, so a window that
// keeps posting (a flood) never keeps the answer back.
TEST_F(ModalTest, AScriptedBoxServesWhatWasDueAsItOpenedAndNoMore)
{
    struct Counting : CWnd {
        int posted = 0;
        int timers = 0;
        int postedAtAnswer = -1;
        int timersAtAnswer = -1;
        bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
        {
            if (msg == WM_APP + 5) {
                // Each one posts the next (a flood, cut off later so that the test ends).
                if (++posted < 50)
                    PostMessage(WM_APP + 5, 0, 0);
                result = 0;
                return true;
            }
            if (msg == WM_TIMER && wParam == 7) {
                ++timers;
                KillTimer(7);
                result = 0;
                return true;
            }
            if (msg == WM_TIMER && wParam == 8) {
                // The box opens with timer 7 due beside this one and three messages posted.
                KillTimer(8);
                for (int i = 0; i < 3; ++i)
                    PostMessage(WM_APP + 5, 0, 0);
                ScriptedMessageBoxes boxes;
                boxes.Answer(IDOK);
                EXPECT_EQ(MessageBoxW(GetSafeHwnd(), L"Saved", L"Tip", MB_OK), IDOK);
                postedAtAnswer = posted;
                timersAtAnswer = timers;
                result = 0;
                return true;
            }
            return CWnd::OnMessage(msg, wParam, lParam, result);
        }
    } window;
    ASSERT_TRUE(window.CreateEx(0, L"Counting", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    PumpUntilIdle();
    window.SetTimer(8, 10);
    window.SetTimer(7, 10);
    AdvanceClock(10);
    EXPECT_EQ(window.postedAtAnswer, 3) << "the three posted as the box opened, and none of those they posted";
    EXPECT_EQ(window.timersAtAnswer, 1);
    PumpUntilIdle();
    EXPECT_GE(window.posted, 50) << "the rest, in the caller's loop";
    window.DestroyWindow();
}

TEST_F(ModalTest, MessageBoxIsAModalWindowWithTheButtonsOfItsType)
{
    struct Case {
        UINT type;
        int click;
        std::vector<int> buttons;
        LANGID lang;
        const wchar_t* firstLabel;
    };
    for (const Case& c : {Case{MB_YESNO | MB_ICONQUESTION, IDNO, {IDYES, IDNO}, LANG_ID_CHINESE, L"是"},
                          Case{MB_OKCANCEL, IDCANCEL, {IDOK, IDCANCEL}, LANG_ID_ENGLISH, L"OK"},
                          Case{MB_OK, IDOK, {IDOK}, LANG_ID_ENGLISH, L"OK"}}) {
        UseLanguage(c.lang);
        InstallMessageBoxWindows();
        UiTestDriver ui(UiTestDriver::ShowMessageBoxes);
        ui.OnNextDialog(0, [&](CDialog& d) {
            auto& box = dynamic_cast<CMessageBoxDialog&>(d);
            EXPECT_EQ(box.ButtonIds(), c.buttons);
            EXPECT_EQ(box.GetWindowText(), L"Tip");
            EXPECT_EQ(ui.Text(c.buttons[0], &d), c.firstLabel);
            EXPECT_TRUE(ui.Visible(c.buttons[0], &d));
            ui.Click(c.click, &d);
        });
        EXPECT_EQ(MessageBoxW(0, L"Make Sure to Exit?\nSecond line", L"Tip", c.type), c.click);
        SetMessageBoxPresenter(nullptr);
    }
}

// A text longer than the widest box is broken into lines (at spaces, after a path's
// backslashes, between Chinese characters, or anywhere in one endless word): every
// line fits the box, the box is tall enough for all of them and no character is lost.
TEST_F(ModalTest, ALongTextIsBrokenIntoLinesThatAllShow)
{
    const std::wstring texts[] = {
        L"The coordinate system file \\Storage Card\\Survey 2025\\site.par is missing or damaged; the coordinate "
        L"system in use is kept.",
        L"坐标系统文件\\Storage Card\\工程\\site.par缺失或已损坏，继续使用当前坐标系统。请检查存储卡上的文件。",
        std::wstring(300, L'W'),
        L"First line\r\nA second line that is far too long to fit the widest box the screen has room for at all"};
    InstallMessageBoxWindows();
    for (const std::wstring& text : texts) {
        UiTestDriver ui(UiTestDriver::ShowMessageBoxes);
        ui.OnNextDialog(0, [&](CDialog& d) {
            const std::wstring shown = ui.Text(IDC_STATIC, &d);
            CWnd* label = ui.Find(IDC_STATIC, &d);
            ASSERT_NE(label, nullptr);
            RECT box{}, area{};
            d.GetClientRect(&box);
            label->GetWindowRect(&area);
            d.ScreenToClient(&area);
            EXPECT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= box.right && area.bottom <= box.bottom);
            HDC dc = CreateCompatibleDC(0);
            DcFromHandle(dc)->SelectObject(label->GetFont());
            int lines = 0;
            std::wstring kept;
            for (size_t start = 0; start <= shown.size(); ++lines) {
                size_t end = shown.find(L"\r\n", start);
                if (end == std::wstring::npos) end = shown.size();
                const std::wstring line = shown.substr(start, end - start);
                EXPECT_LE(TextWidth(*DcFromHandle(dc), line), area.right - area.left) << WideToUtf8(line);
                kept += line;
                start = end + 2;
            }
            EXPECT_GE(area.bottom - area.top, lines * LineHeight(*DcFromHandle(dc)));
            DeleteDC(dc);
            EXPECT_GT(lines, 1);
            // Only line breaks were added, and only spaces dropped where a line broke.
            auto bare = [](std::wstring t) {
                std::erase_if(t, [](wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n'; });
                return t;
            };
            EXPECT_EQ(bare(kept), bare(text));
            ui.Click(IDOK, &d);
        });
        EXPECT_EQ(MessageBoxW(0, text, L"Warning", MB_OK), IDOK);
    }
    SetMessageBoxPresenter(nullptr);
}

TEST_F(ModalTest, EscapeOnAYesNoBoxDoesNothingAndOnAnOkBoxAnswersOk)
{
    InstallMessageBoxWindows();
    UiTestDriver ui(UiTestDriver::ShowMessageBoxes);
    ui.OnNextDialog(0, [&](CDialog& d) {
        ui.Key(VK_ESCAPE);
        EXPECT_FALSE(d.HasEnded());
        ui.Key(VK_RETURN);  // the default button, Yes
    });
    EXPECT_EQ(MessageBoxW(0, L"?", L"Question", MB_YESNO), IDYES);
    ui.OnNextDialog(0, [&](CDialog&) { ui.Key(VK_ESCAPE); });
    EXPECT_EQ(MessageBoxW(0, L"!", L"Warning", MB_OK), IDOK);
    ui.OnNextDialog(0, [&](CDialog&) { ui.Key(VK_RETURN); });
    EXPECT_EQ(MessageBoxW(0, L"?", L"Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
    SetMessageBoxPresenter(nullptr);
}

// An exit asked for inside any nested loop (a dialog, a message box, a pop-up
// menu, and each inside the other) ends every loop on the way out and reaches
// the outer loop with its code.
TEST_F(ModalTest, AnExitAskedForInsideNestedLoopsReachesTheOuterLoop)
{
    InstallMessageBoxWindows();
    UiTestDriver ui(UiTestDriver::ShowMessageBoxes);
    SetPopupMenuHook(nullptr);
    // Runs inside whichever loop is innermost when its message comes.
    struct Inside : CWnd {
        std::function<void()> run;
        bool OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override
        {
            if (msg != WM_APP + 7) return false;
            if (run) run();
            result = 0;
            return true;
        }
    } inside;
    ASSERT_TRUE(inside.CreateEx(0, L"Inside", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(9100));
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, nullptr));

    std::vector<std::string> ended;
    InnerDialog dialog(nullptr);
    inside.run = [&] {
        // In the menu's loop: a dialog, in it a message box, in it the exit.
        ui.OnNextDialog(IDD_INNER, [&](CDialog&) {
            ui.OnNextDialog(0, [&](CDialog&) { PostQuitMessage(18); });
            ended.push_back("box " + std::to_string(MessageBoxW(0, L"?", L"Question", MB_YESNO)));
        });
        ended.push_back("dialog " + std::to_string(dialog.DoModal()));
    };
    inside.PostMessage(WM_APP + 7);
    ended.push_back("menu " + std::to_string(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 100, 100, &frame)));
    EXPECT_EQ(ended, (std::vector<std::string>{"box " + std::to_string(IDCANCEL), "dialog " + std::to_string(IDCANCEL),
                                               "menu 0"}));
    EXPECT_EQ(OpenPopupMenuWindow(), nullptr);
    EXPECT_EQ(RunMessageLoop(), 18);
    frame.DestroyWindow();
    inside.DestroyWindow();
    SetMessageBoxPresenter(nullptr);
}

} // namespace

namespace {

class ColorDialogTest : public UiTest {};

TEST_F(ColorDialogTest, StartsFromTheGivenColourAndReturnsTheTypedOneOnOk)
{
    UiTestDriver ui;
    CColorDialog dialog(RGB(10, 20, 30), CC_FULLOPEN | CC_RGBINIT);
    ui.OnNextDialog(0, [&](CDialog&) {
        EXPECT_EQ(ui.Text(CColorDialog::kRedId), L"10");
        EXPECT_EQ(ui.Text(CColorDialog::kBlueId), L"30");
        ui.SetEditText(CColorDialog::kGreenId, L"200");
        RECT r{};
        ui.Find(CColorDialog::kSampleId)->GetWindowRect(&r);
        EXPECT_EQ(ScreenPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), PixelFromColor(RGB(10, 200, 30)));
        ui.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(10, 200, 30));
}

TEST_F(ColorDialogTest, AValueOutOfRangeKeepsItOpenAndCancelLeavesTheColour)
{
    UiTestDriver ui;
    ui.Boxes().Answer(IDOK);
    CColorDialog dialog(RGB(1, 2, 3), CC_RGBINIT);
    ui.OnNextDialog(0, [&](CDialog& d) {
        ui.SetEditText(CColorDialog::kRedId, L"300");
        ui.Click(IDOK);
        EXPECT_FALSE(d.HasEnded());
        EXPECT_TRUE(ui.HasFocus(CColorDialog::kRedId));
        ui.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetColor(), RGB(1, 2, 3));
    ASSERT_EQ(ui.Boxes().Boxes().size(), 1u);
}

} // namespace
