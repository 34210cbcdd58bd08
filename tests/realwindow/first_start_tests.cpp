// The first start of the program in its window on a fresh device, and a
// surveyor's first point stored with the handheld's keys alone.
#include "RealWindow.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/TopView.h"

#include <fstream>
#include <iterator>

namespace {
// How a message box with this text and caption looks, and where it stands.
Surface BoxPicture(const std::wstring& text, const std::wstring& caption, UINT type, RECT& where)
{
    CMessageBoxDialog box(0, text, caption, type);
    EXPECT_TRUE(box.Create(0));
    box.ShowWindow(SW_SHOW);
    box.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    PumpUntilIdle();
    box.GetWindowRect(&where);
    Surface picture = Crop(*ScreenSurface(), where);
    box.DestroyWindow();
    PumpUntilIdle();
    return picture;
}
}  // namespace

// The receiver port opens on the built-in simulator: no port error greets the
// surveyor, neither the restart note nor the port failure; the fix shows in
// the status line and nothing but the desktop lies outside the main window.
TEST_F(RealWindowTest, FirstStartOnAFreshDeviceShowsNoPortError)
{
    RECT restartAt{}, failedAt{};
    const Surface restart = BoxPicture(LoadStringW(IDS_EXPANSION_UART), LoadStringW(IDS_TIP), MB_OK, restartAt);
    const Surface failed = BoxPicture(LoadStringW(193), L"Warning", MB_OK | MB_ICONWARNING, failedAt);

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/first", kRunForSeconds);
    ASSERT_TRUE(program.FindWindow(kStartSeconds));
    Surface shot;
    bool boxSeen = false;
    const bool fix = PollFor(kStartSeconds, [&] {
        if (!program.Capture(shot))
            return false;
        boxSeen = boxSeen || ShowsAt(shot, restart, restartAt.left, restartAt.top) ||
                  ShowsAt(shot, failed, failedAt.left, failedAt.top);
        return ShowsAFix(shot);
    });
    ASSERT_TRUE(fix) << "no fix in the status line; last picture " << program.Keep(shot, "no-fix") << "\n"
                     << program.Errors();
    EXPECT_FALSE(boxSeen) << "a port error was shown";
    const uint32_t desktop = shot.At(0, 0);
    EXPECT_TRUE(AllOf(shot, RECT{0, 0, kScreenWidth, 50}, desktop) &&
                AllOf(shot, RECT{0, 588, kScreenWidth, kScreenHeight}, desktop))
        << "something besides the desktop above or below the main window; picture " << program.Keep(shot, "outside");
    // Still nothing in front a while later: the first ticks are long past.
    ASSERT_TRUE(program.Capture(shot));
    EXPECT_FALSE(ShowsAt(shot, restart, restartAt.left, restartAt.top)) << program.Keep(shot, "later");
    EXPECT_FALSE(ShowsAt(shot, failed, failedAt.left, failedAt.top)) << program.Keep(shot, "later");
}

// The store key (F5 on the host keyboard) opens the record dialog, which fills
// from the simulated receiver's fixes; Enter confirms it, the new element's
// name and the antenna height; the point is then in the project's data file.
// The receiver has no corrections here: the surveyor first allows its metres of
// residual in the logging settings (Max STD), with taps and keys.
TEST_F(RealWindowTest, APointStoredWithTheHandheldsKeys)
{
    constexpr int kLoggingButton = 1073, kMaxStd = 1067;
    constexpr UINT kLoggingDialog = 165;
    const ShownMenu mainMenu = ShowMenu(D().Find(IDC_TOP_MENU, Frame().TopView()));
    const RECT mainButton = RectOf(IDC_TOP_MENU, Frame().TopView());
    ChooseSection(D(), Frame(), ID_MAIN_SETUP);
    PumpUntilIdle();
    CWnd* logging = D().Find(kLoggingButton);
    ASSERT_NE(logging, nullptr) << "the setup section shows no logging button";
    const RECT loggingButton = RectOf(kLoggingButton);
    const Surface loggingPicture = Crop(*ScreenSurface(), loggingButton);
    RECT caption{}, maxStd{}, ok{};
    Surface captionPicture;
    D().OnNextDialog(kLoggingDialog, [&](CDialog& d) {
        PumpUntilIdle();
        d.GetWindowRect(&caption);
        caption.bottom = caption.top + 12;
        captionPicture = Crop(*ScreenSurface(), caption);
        maxStd = RectOf(kMaxStd, &d);
        ok = RectOf(IDOK, &d);
        D().Click(IDCANCEL, &d);
    });
    D().Tap(logging);
    ASSERT_FALSE(captionPicture.Empty()) << "the logging button opened no dialog";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/store", kRunForSeconds);
    ASSERT_TRUE(program.FindWindowWithAFix());

    program.Tap(Centre(mainButton));
    ASSERT_TRUE(program.WaitToShow(mainMenu.picture, mainMenu.rect, "main-menu"));
    program.Tap(mainMenu.Item(ID_MAIN_SETUP));
    ASSERT_TRUE(program.WaitToShow(loggingPicture, loggingButton, "options-page"));
    program.Tap(Centre(loggingButton));
    ASSERT_TRUE(program.WaitToShow(captionPicture, caption, "logging-dialog"));
    // Max STD in the combo box's field (a tap there drops no list): 5 m.
    program.Tap(POINT{maxStd.left + 20, (maxStd.top + maxStd.bottom) / 2});
    program.Key("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    program.Type("5");
    program.Tap(Centre(ok));
    ASSERT_TRUE(program.WaitToGo(captionPicture, caption, "logging-dialog-stays"));

    program.Key("F5");
    const std::string sog = program.dir + "/device/Application Data/PLProject/Data/PLProject.sog";
    std::string stored;
    // Enter for each dialog of the store (the record dialog waits for its epochs first).
    auto lastKey = std::chrono::steady_clock::now();
    const bool pointStored = PollFor(kStartSeconds, [&] {
        std::ifstream in(sog, std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (stored.find(",[POINT],") != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() - lastKey > std::chrono::seconds(3)) {
            program.Key("Return");
            lastKey = std::chrono::steady_clock::now();
        }
        return false;
    }, 100);
    Surface shot;
    program.Capture(shot);
    ASSERT_TRUE(pointStored) << "no point in " << sog << ": \"" << stored << "\"; last picture "
                             << program.Keep(shot, "store") << "\n" << program.Errors();
    // One whole record line: the point, where the simulator stands near Beijing.
    EXPECT_EQ(stored.rfind("1,[POINT],", 0), 0u) << stored;
    EXPECT_NE(stored.find(",39.9"), std::string::npos) << stored;
    EXPECT_NE(stored.find(",116.3"), std::string::npos) << stored;
}
