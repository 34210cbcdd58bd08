// The main frame's rows, the content frame's view switching, the status line
// and the sub-menu bar, with stand-in content views registered under the
// class names of the views that later parts of the program bring.
#include "AppTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "receiver/SerialPortMap.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"
#include "tests/Waiting.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {
// Drives the running main frame through commands, window messages and stylus input, then judges it
// by what its windows show: visibility, captions, screen rectangles, menu records and pixels. The
// fixture starts the program for each test and reaches the content frame, the sub-menu bar and the
// status line through the frame. Tests write the frame's public settings and records directly,
// then send the message that makes a window read them. Sent messages are handled before the call
// returns, so most checks follow at once; stylus input and receiver bytes need a pump or clock
// steps first.
class FrameTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterStandInViews();
        Start();
    }
    CMasterFrame& Master() { return *Frame().MasterFrame(); }
    CWnd* Sub(int id) { return Frame().SubMenuView()->GetDlgItem(id); }
    CWnd* Top(int id) { return Frame().TopView()->GetDlgItem(id); }
    // Returns the ids in the order of the list below, which is neither ascending nor tied to the
    // screen. Compare the result with another call's result, or sort both sides. A button left out
    // of the list is never reported, so a new one has to be added here too.
    std::vector<int> VisibleSubButtons()
    {
        std::vector<int> shown;
        for (int id : {IDC_SUB_STATUS, IDC_SUB_SETUP, IDC_SUB_PROJECT, IDC_SUB_MAP, IDC_SUB_NAV, IDC_SUB_COLLECT,
                       IDC_SUB_UPDATE, IDC_SUB_MAP_OPTION, IDC_SUB_LAYER, IDC_SUB_TOOL, IDC_SUB_TARGET})
            if (Sub(id)->IsWindowVisible())
                shown.push_back(id);
        return shown;
    }
    RECT ScreenRectOf(CWnd* w)
    {
        RECT r{};
        w->GetWindowRect(&r);
        return r;
    }
};

// RECT has no equality operator of its own, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

// Right and bottom edges are exclusive. The top row covers y 50 to 93 and the sub-menu row y 95 to
// 138, which leaves one free pixel line at 94 and one at 139: the two places where a movable
// splitter could be gripped.
TEST_F(FrameTest, ThreeFixedRowsThatTheStylusCannotMove)
{
    const RECT top = ScreenRectOf(Frame().TopView());
    const RECT sub = ScreenRectOf(Frame().SubMenuView());
    const RECT content = ScreenRectOf(&Master());
    EXPECT_TRUE(SameRect(top, RECT{0, 50, 480, 94}));
    EXPECT_TRUE(SameRect(sub, RECT{0, 95, 480, 139}));
    EXPECT_TRUE(SameRect(content, RECT{0, 140, 480, 588}));

    // A drag over the gaps between the rows.
    for (int y : {94, 139}) {
        // The drag covers 60 pixels, more than the 44 of a whole row, so a row that gave way would
        // show a clear change. Pumping after the release lets the frame handle one drag before the
        // next begins.
        InjectStylusDown(200, y);
        InjectStylusMove(200, y + 60);
        InjectStylusUp(200, y + 60);
        PumpUntilIdle();
    }
    EXPECT_TRUE(SameRect(ScreenRectOf(Frame().TopView()), top));
    EXPECT_TRUE(SameRect(ScreenRectOf(Frame().SubMenuView()), sub));
    EXPECT_TRUE(SameRect(ScreenRectOf(&Master()), content));
}

TEST_F(FrameTest, ViewsAreMadeOnceKeptAndShownOneAtATime)
{
    // The sky plot comes with the content frame.
    EXPECT_EQ(Master().CurrentViewId(), 41);
    // Asking for the view already on show also gives false, so a false result does not by itself
    // mean that the id is unknown.
    EXPECT_FALSE(Master().SwitchView(41));
    CView* sky = Master().FindView(41);
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->IsWindowVisible());

    // View 45 is made, hidden behind 46 and called back. The pointer taken on its first showing is
    // what later proves that it was kept and not built anew.
    ASSERT_TRUE(Frame().SwitchToView(45));
    CView* position = Master().FindView(45);
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(Frame().SwitchToView(46));
    ASSERT_TRUE(Frame().SwitchToView(45));
    EXPECT_EQ(Master().FindView(45), position) << "the same object comes back";
    // Views 41, 45 and 46; the second switch to 45 adds none.
    EXPECT_EQ(Master().ViewCount(), 3u);
    EXPECT_TRUE(position->IsWindowVisible());
    EXPECT_FALSE(sky->IsWindowVisible());
    EXPECT_FALSE(Master().FindView(46)->IsWindowVisible());
    // MFC's frame layout gives the client area to the child with this id, so the shown view has to
    // carry it, and a hidden view goes back to its own number. FindView(45) must therefore find
    // the shown view although its control id is not 45 at that moment.
    EXPECT_EQ(position->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(Master().FindView(46)->GetDlgCtrlID(), 46);
    // Shown again, the page gets the solution feed.
    EXPECT_EQ(Frame().SolutionTarget(), position->GetSafeHwnd());

    // The shown view fills the content frame.
    RECT r{};
    position->GetWindowRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 140, 480, 588}));
}

TEST_F(FrameTest, ViewsThatAreNotPartOfTheProgramChangeNothing)
{
    ASSERT_TRUE(Frame().SwitchToView(61));
    const auto shown = VisibleSubButtons();
    for (int id : {67, 12, 0, 99, 0x10000 + 45}) {
        // The last id, 0x10000 + 45, has 45 in its low 16 bits, so it would open the position page
        // if the id were cut to a word on the way. The buttons are compared as well, since a
        // refused switch must not have changed the bar first.
        EXPECT_FALSE(Frame().SwitchToView(id)) << id;
        EXPECT_EQ(Master().CurrentViewId(), 61) << id;
        EXPECT_EQ(VisibleSubButtons(), shown) << id;
    }
}

TEST_F(FrameTest, EveryMainMenuSectionReturnsToItsLastView)
{
    // Each row gives a section's command, the view it opens when not visited before, the buttons
    // the bar then shows, and the button whose caption is checked together with its string id.
    const struct {
        UINT command;
        int firstView;
        std::vector<int> buttons;
        int titled;
        UINT title;
    } sections[] = {
        {ID_MAIN_MAP, 11, {IDC_SUB_MAP, IDC_SUB_MAP_OPTION, IDC_SUB_LAYER}, IDC_SUB_MAP, 345},
        {ID_MAIN_PROJECT, 21, {IDC_SUB_PROJECT}, IDC_SUB_PROJECT, 527},
        {ID_MAIN_NAVIGATION, 31, {IDC_SUB_NAV, IDC_SUB_TARGET}, IDC_SUB_NAV, 352},
        {ID_MAIN_STATUS, 41, {IDC_SUB_STATUS}, IDC_SUB_STATUS, 353},
        {ID_MAIN_SETUP, 51, {IDC_SUB_SETUP}, IDC_SUB_SETUP, 361},
        {ID_MAIN_TOOL, 61, {IDC_SUB_TOOL}, IDC_SUB_TOOL, 378},
    };
    ASSERT_TRUE(Frame().SwitchToView(45));  // away from the sky plot first
    for (const auto& s : sections) {
        Frame().SendMessage(WM_COMMAND, s.command, 0);
        // The status section was left at view 45 just before the loop, so it returns there; the
        // other sections have no last view yet and open their first.
        const int expected = s.command == ID_MAIN_STATUS ? 45 : s.firstView;
        EXPECT_EQ(Master().CurrentViewId(), expected) << s.command;
        std::vector<int> buttons = s.buttons;
        std::sort(buttons.begin(), buttons.end());
        auto shown = VisibleSubButtons();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, buttons) << s.command;
        // String 353 is the caption for view 41, but this section comes back at 45, so its caption
        // is not compared here.
        if (s.command != ID_MAIN_STATUS) {
            EXPECT_EQ(Sub(s.titled)->GetWindowText(), LoadStringW(s.title)) << s.command;
        }
        // The expected bitmap and title come from the program's own section table. This shows that
        // the status line follows the table, not that the table's entries are right.
        EXPECT_EQ(Frame().TopView()->MenuButtonBitmap(), SectionOf(SectionOfCommand(s.command)).bitmap);
        EXPECT_EQ(Top(IDC_TOP_MENU)->GetWindowText(), LoadStringW(SectionOf(SectionOfCommand(s.command)).titleString));
    }
    // View 44 becomes the status section's last view.
    ASSERT_TRUE(Frame().SwitchToView(44));
    EXPECT_EQ(Sub(IDC_SUB_STATUS)->GetWindowText(), LoadStringW(356));
    // Going through another section and back shows that 44 has replaced 45 as the remembered view.
    Frame().SendMessage(WM_COMMAND, ID_MAIN_TOOL, 0);
    Frame().SendMessage(WM_COMMAND, ID_MAIN_STATUS, 0);
    EXPECT_EQ(Master().CurrentViewId(), 44);
}

TEST_F(FrameTest, MapSectionOverTheShownMapOnlyShowsTheMapButton)
{
    ASSERT_TRUE(Frame().SwitchToView(11));
    // Only the bar changes here; view 11 stays current. The map command therefore finds its view
    // already shown and brings back one button, not the three it gives when coming from another
    // section.
    Frame().SubMenuView()->SetMenuType(12);  // hides everything
    EXPECT_TRUE(VisibleSubButtons().empty());
    Frame().SendMessage(WM_COMMAND, ID_MAIN_MAP, 0);
    EXPECT_EQ(VisibleSubButtons(), std::vector<int>{IDC_SUB_MAP});
}

TEST_F(FrameTest, TargetLabelEmptiesWithoutANavigationTarget)
{
    Frame().SendMessage(WM_COMMAND, ID_MAIN_NAVIGATION, 0);
    // The text is planted so that an empty label at the end proves it was cleared, not that it was
    // never filled.
    Sub(IDC_SUB_TARGET)->SetWindowText(L"old target");
    Frame().SendSubMenu(kSubMenuTarget, 9);
    EXPECT_EQ(Sub(IDC_SUB_TARGET)->GetWindowText(), L"");
}

TEST_F(FrameTest, CommandEnableStates)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (UINT id : {ID_STATUS_SKYPLOT, ID_STATUS_EXTERNAL, ID_DATA_FILE, ID_DATA_MANAGE, ID_NEW_PROJECT, ID_OPEN_PROJECT,
                    ID_PROJECT_INFO})
        menu.AppendMenu(MF_STRING, id, L"item");
    // Each call sends the popup message again, so that the frame works out the item states from
    // the settings of the moment. GetMenuState gives all bits set for an id the menu lacks, which
    // would read as greyed here, so each id asked about must be in the list above.
    auto enabled = [&](UINT id) {
        Frame().SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(menu.GetSafeHmenu()), 0);
        return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0;
    };
    // The middle row separates the two conditions: real-time type 0 greys the external source
    // while the file name keeps the data file item enabled. Of types 0, 1 and 2, only 1 enables
    // the external source.
    const struct {
        int realtimeType;
        const wchar_t* dataFile;
        bool external, dataFileItem;
    } cases[] = {{1, L"PLProject.sog", true, true}, {0, L"PLProject.sog", false, true}, {2, L"", false, false}};
    for (const auto& c : cases) {
        Frame().m_params.m_RealtimePar.nRealtimeType = c.realtimeType;
        Frame().m_project.info.strDataFileName = c.dataFile;
        EXPECT_TRUE(enabled(ID_STATUS_SKYPLOT));
        EXPECT_EQ(enabled(ID_STATUS_EXTERNAL), c.external) << c.realtimeType;
        EXPECT_EQ(enabled(ID_DATA_FILE), c.dataFileItem) << c.dataFile;
        EXPECT_FALSE(enabled(ID_DATA_MANAGE));
        for (UINT id : {ID_NEW_PROJECT, ID_OPEN_PROJECT, ID_PROJECT_INFO})
            EXPECT_TRUE(enabled(id)) << id;
    }
}

TEST_F(FrameTest, StatusLineFollowsTheFramesMessages)
{
    CMainFrame& f = Frame();
    HWND top = f.TopView()->GetSafeHwnd();
    // A reference to the frame's own record. UM_SOLUTION does not carry the solution, so edits
    // made here are what the status line reads at the next message.
    SolutionRecord& s = f.m_solution;

    s = SolutionRecord{};
    s.residualSigma = 12.34f;
    s.satsUsed = 9;
    ::SendMessageW(top, UM_SOLUTION, 0, 4);
    EXPECT_EQ(Top(IDC_TOP_RESIDUAL)->GetWindowText(), L"12.3");
    EXPECT_EQ(Top(IDC_TOP_SATS)->GetWindowText(), L"0") << "an invalid record updates only the residual";

    s.valid = 1;
    s.statusText = L"Dif 3D";
    s.solutionType = 4;
    std::vector<UINT> icons;
    for (int i = 0; i < 4; ++i) {
        ::SendMessageW(top, UM_SOLUTION, 0, 4);
        icons.push_back(f.TopView()->StateBitmap());
    }
    // With solution type 4 the icon changes at each message, so four messages give two full
    // rounds.
    EXPECT_EQ(icons, (std::vector<UINT>{184, 183, 184, 183}));
    EXPECT_EQ(Top(IDC_TOP_STATUS)->GetWindowText(), L"Dif 3D");
    EXPECT_EQ(Top(IDC_TOP_SATS)->GetWindowText(), L"9");
    s.solutionType = 2;
    s.statusText = L"3D";
    ::SendMessageW(top, UM_SOLUTION, 0, 4);
    ::SendMessageW(top, UM_SOLUTION, 0, 4);
    // Two messages are sent because an icon that still alternated would have gone to 184 and then
    // back to 183; 184 after the second shows that it stands still.
    EXPECT_EQ(f.TopView()->StateBitmap(), 184u);

    ::SendMessageW(top, UM_RECORDCOUNT, 0, 17);
    EXPECT_EQ(Top(IDC_TOP_COUNT)->GetWindowText(), L"17");
    ::SendMessageW(top, UM_RECORDCOUNT, 0, -1);
    // A count of -1 empties the field instead of being printed.
    EXPECT_EQ(Top(IDC_TOP_COUNT)->GetWindowText(), L"");

    // The message brings the current second and the frame holds the starting one. 100124 - 100000
    // is 124, yet 2:05 is 125 seconds: the starting second is counted too. The later message with
    // 2 in its last argument empties the field.
    f.m_staticStartSeconds = 100000.0;
    ::SendMessageW(top, UM_ELAPSED, 100000 + 124, 1);
    EXPECT_EQ(Top(IDC_TOP_ELAPSED)->GetWindowText(), L"2:05");
    ::SendMessageW(top, UM_ELAPSED, 0, 2);
    EXPECT_EQ(Top(IDC_TOP_ELAPSED)->GetWindowText(), L"");
}

TEST_F(FrameTest, BatteryGaugeColourAndFill)
{
    CTopView* top = Frame().TopView();
    RECT b = top->BatteryRect();
    POINT origin{0, 0};
    top->ClientToScreen(&origin);
    // The gauge's rectangle is in the status line's client coordinates and the surface is
    // addressed in screen coordinates, hence the origin. The mask drops the top byte, leaving the
    // colour to compare.
    auto pixel = [&](int x, int y) { return ScreenSurface()->At(origin.x + x, origin.y + y) & 0xFFFFFF; };
    // 10 is the last red level and 11 the first blue one. Level 0 keeps a red outline with nothing
    // inside, and 100 is the one case here whose fill reaches the top.
    const struct {
        int level;
        uint32_t colour;  // 0x00RRGGBB
        bool filled;
    } cases[] = {{10, 0xFF0000, true}, {11, 0x0000FF, true}, {100, 0x0000FF, true}, {0, 0xFF0000, false}};
    for (const auto& c : cases) {
        Frame().m_batteryLevel = c.level;
        ::SendMessageW(top->GetSafeHwnd(), UM_LEVEL, 0, 0);
        EXPECT_EQ(pixel(b.left, b.bottom), c.colour) << c.level << " outline";
        // Two pixels above the bottom edge is low enough for a level of 10 to cover; four below
        // the top edge, checked next, stays white until the gauge is full.
        EXPECT_EQ(pixel(b.left + 4, b.bottom - 2) == c.colour, c.filled) << c.level << " fill";
        EXPECT_EQ(pixel(b.left + 4, b.top + 4), c.level == 100 ? c.colour : 0xFFFFFFu) << c.level << " top";
    }
}

TEST_F(FrameTest, TerminalGetsTheReceiverBytesOnlyWhileShown)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The test writes to the master end as the receiver would, while the program opens the slave
    // end by its name as COM 7. The mapping must be in place before the port is opened.
    SerialPortMap::Set(7, name);
    // The feeding moves the clock over the main timer's third tick: the
    // correction link stays closed, this is about the receiver's bytes alone.
    Frame().m_params.m_RealtimePar.bAutoConnect = 0;
    ASSERT_TRUE(Frame().m_gpsPort.Open(7, 57600));
    ASSERT_TRUE(Frame().SwitchToView(46));
    ASSERT_TRUE(Frame().SwitchToView(45));
    ASSERT_TRUE(Frame().SwitchToView(46));  // shown again: the terminal takes the raw bytes
    CView* terminal = Master().FindView(46);
    ASSERT_NE(terminal, nullptr);
    // The terminal's byte count.
    auto received = [&] { return UiTestDriver().Text(1034, terminal); };
    // Bytes fed to the receiver's line; the clock moves on until `done` holds.
    auto feed = [&](const char* text, const std::function<bool()>& done) {
        // A failed assertion here leaves only this lambda, and the test goes on after the call.
        ASSERT_EQ(write(master, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
        EXPECT_TRUE(WaitUntil([&] {
            // Two clocks are at work: the port's reader needs real time to take the bytes, and
            // handling them needs the program's clock to move. Each try therefore advances 20 ms
            // and then waits 2 ms of real time.
            AdvanceClock(20);
            return done();
        }, kWaitLimit, std::chrono::milliseconds(2)));
    };
    // The port's reader has taken every byte off the line (what it hands on is
    // handled in the clock's next step).
    auto lineRead = [&] {
        // Starting at -1 keeps an unfilled result from passing as an empty line.
        int waiting = -1;
        return ioctl(slave, FIONREAD, &waiting) == 0 && waiting == 0;
    };
    // The line is 11 bytes long: nine visible characters, carriage return and line feed.
    feed("$>JI,1234\r\n", [&] { return received() == L"11"; });
    ASSERT_TRUE(Frame().SwitchToView(45));
    // The count is meant to stay put, so it cannot be waited for; the emptied line is the sign
    // instead. The extra clock step after it lets the bytes be handled, as the check could
    // otherwise pass too early. Had they reached the terminal, it would show 22.
    feed("$>JI,5678\r\n", lineRead);
    AdvanceClock(20);
    EXPECT_EQ(received(), L"11") << "hidden, the terminal gets nothing";
    // The port is closed first, so that its reader does not see the line hang up under it.
    Frame().m_gpsPort.Close();
    close(master);
    close(slave);
}

TEST_F(FrameTest, MapRowButtonsOpenTheirMenusUnderThemForTheFrame)
{
    ASSERT_TRUE(Frame().SwitchToView(11));
    UiTestDriver driver;
    const struct {
        int button;
        UINT firstItem;
    } cases[] = {{IDC_SUB_MAP, 32821}, {IDC_SUB_MAP_OPTION, 32885}, {IDC_SUB_LAYER, 32967}};
    for (const auto& c : cases) {
        // The answer has to be set before the click that opens the menu; 0 closes it without a
        // choice.
        driver.ChooseNextMenu(0);
        driver.Click(c.button, Frame().SubMenuView());
        driver.Pump();
        ASSERT_FALSE(driver.Menus().empty());
        const PopupMenuRecord menu = driver.Menus().back();
        ASSERT_FALSE(menu.items.empty());
        EXPECT_EQ(menu.items[0].id, c.firstItem) << c.button;
        // The frame owns the menu, not the bar that holds the button, so the chosen command goes
        // to the frame.
        EXPECT_EQ(menu.owner, Frame().GetSafeHwnd()) << c.button;
        RECT r{};
        Sub(c.button)->GetWindowRect(&r);
        EXPECT_EQ(menu.position.x, r.left) << c.button;
        // The button's bottom edge is exclusive, so bottom - 1 is its last pixel line and the menu
        // overlaps the button by that one line.
        EXPECT_EQ(menu.position.y, r.bottom - 1) << c.button;
    }
    EXPECT_EQ(Master().CurrentViewId(), 11) << "a cancelled menu changes nothing";
}

TEST_F(FrameTest, ShowingTheRealTimePageAgainChangesNoSetting)
{
    Frame().m_params.m_RealtimePar.nRealtimeType = 0;  // SBAS chosen by the user
    // The first switch makes the page, the second hides it and the third shows the existing one
    // again, which is the step that must leave the setting alone.
    ASSERT_TRUE(Frame().SwitchToView(44));
    ASSERT_TRUE(Frame().SwitchToView(45));
    ASSERT_TRUE(Frame().SwitchToView(44));
    EXPECT_EQ(Frame().m_params.m_RealtimePar.nRealtimeType, 0);
    // The next save of any setting keeps the user's choice.
    Frame().SaveParameters();
    // The line end is part of the search, so a longer value that merely starts with 0 does not
    // match.
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PLProject\\Config\\PublicPar").find("[RealtimePar.nRealtimeType]0\r\n"),
              std::string::npos);
}
