/*
 * Builds the world an application test runs in and offers the steps such tests share, from device
 * files and prepared records to menu walks. The base fixture moves the device root to a new
 * temporary directory and stops the clock before any program object exists; Start and Stop then
 * create and end the program inside the test process. The driven fixture adds a UI driver that is
 * made after the program starts and released before it stops. The free functions act on the frame,
 * driver or settings they are handed and keep no fixture state.
 */
#include "AppTestEnv.h"

#include "../shell/GoldenScreen.h"

#include "platform/ui/TestDriver.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Registry.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "platform/gdi/Png.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/ServerSocket.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"
#include "platform/ui/Button.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

void AppTest::SetUp()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, and root_ is
    // copied from it only afterwards.
    char pattern[] = "/tmp/pelagor_app_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_TRUE(SetDeviceRoot(root_));
    RegistryReloadForTest();
    PlatformClock::UseManualClock(kAppTestEpochMs);
    PlatformClock::UseFixedTimeZone(480);
    RegisterBuiltInResources();
    UseLanguage(LANG_ID_CHINESE);
    ScreenSurface()->Fill(0);
    boxes_ = std::make_unique<ScriptedMessageBoxes>();
    // Programs of other test runs on this host may hold the program's own port, and a port found free
    // beforehand may be taken by any connection before the program listens: the system picks one then.
    SetPositionServerPort(0);
}

void AppTest::TearDown()
{
    // The program ends first, while its device root, manual clock and scripted boxes are still in
    // place.
    Stop();
    PumpUntilIdle();
    for (HWND h : TopLevelWindows())
        ::DestroyWindow(h);
    // Handles what destroying the leftover windows put in the queue, before the boxes go.
    PumpUntilIdle();
    boxes_.reset();
    SerialPortMap::ClearAll();
    SetPositionServerPort(CServerSocket::kPositionPort);
    PlatformClock::UseRealClock();
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void AppTest::UseLanguage(LANGID lang)
{
    ASSERT_EQ(UseResourceLanguageForTest(lang, PELAGOR_ENGLISH_MUI), "");
}

void AppTest::Start(CommandLineOptions options)
{
    app_ = std::make_unique<CPelagorApp>(std::move(options));
    // A failure here leaves only Start: app_ stays set, so a later Stop still calls ExitInstance.
    ASSERT_TRUE(app_->InitInstance());
    PumpUntilIdle();
}

void AppTest::Stop()
{
    // Null before Start and after an earlier Stop, so a test may stop the program itself and
    // TearDown can call this again.
    if (app_)
        app_->ExitInstance();
    app_.reset();
    PumpUntilIdle();
}

// Call only between Start and Stop; app_ is null outside them.
CMainFrame& AppTest::Frame() const { return *app_->MainFrame(); }

std::string AppTest::Host(const std::wstring& devicePath) const
{
    const auto host = ResolveHostPath(devicePath);
    return host ? *host : std::string();
}

std::string AppTest::ReadDeviceFile(const std::wstring& devicePath) const
{
    // A file that cannot be opened reads as empty text, the same as an empty file.
    std::ifstream in(Host(devicePath), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppTest::WriteDeviceFile(const std::wstring& devicePath, const std::string& bytes) const
{
    const std::string host = Host(devicePath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // The temporary stream closes at the end of this statement, so the file can be read back at
    // once; earlier content is replaced.
    std::ofstream(host, std::ios::binary) << bytes;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const RECT& area)
{
    return ScreenMatchesGolden("app/" + name, area);
}

bool StandInView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Counting does not consume the message: CView still handles it and sets the result.
    if (msg == UM_GPSDATA)
        receiverBytes += static_cast<size_t>(lParam);
    return CView::OnMessage(msg, wParam, lParam, result);
}

void RegisterStandInViews()
{
    // Static, so the class records keep their addresses for the whole process, and later tests
    // that call this register nothing twice.
    static std::map<int, CRuntimeClass> classes;
    for (int id : {21, 31, 41, 42, 45, 51, 61})
        if (!classes.contains(id)) {
            classes[id] = MakeRuntimeClass<StandInView>(FindViewEntry(id)->className);
            RegisterRuntimeClass(classes[id]);
        }
}

SolutionRecord ReceivedFix(double lat, double lon, double h)
{
    // The date and time are constants, not taken from the manual clock; advancing the clock does
    // not change them.
    SolutionRecord r;
    r.valid = 1;
    r.latitude = lat;
    r.longitude = lon;
    r.height = h;
    r.satsUsed = 9;
    r.statusText = L"3D";
    r.solutionType = 2;
    r.pdop = 1.8;
    r.localYear = 2025;
    r.localMonth = 12;
    r.localDay = 12;
    r.localHour = 9;
    r.gpsWeek = 2396;
    r.gpsSeconds = 345600;
    return r;
}

std::optional<int> TakeQuitCode()
{
    MSG msg{};
    // Messages ahead of the quit are removed without being dispatched; nullopt means the queue ran
    // out first.
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT)
            return static_cast<int>(msg.wParam);
    return std::nullopt;
}

void UseLocalCaster(RealtimePar& rt, int port)
{
    rt.nRealtimeType = 1;
    rt.nExtSourceConnectMode = 0;
    rt.bAutoConnect = 1;
    rt.strNetIP = L"127.0.0.1";
    rt.nNetPort = port;
    rt.nSendGGAInterval = 1;
}

::testing::AssertionResult StorePointRecord(CMainFrame& frame, const std::wstring& name, double north, double east)
{
    FeatureAttributes point;
    point.name = name;
    if (!frame.m_dataFile.CreateFeature(point, &frame.m_graph))
        return ::testing::AssertionFailure() << "the data file took no new point";
    SolutionRecord fix;
    fix.valid = 1;
    fix.north = north;
    fix.east = east;
    // The vertex goes to the feature just created, so it must be put before that feature is ended.
    frame.m_dataFile.CurrentFeature()->PutVertex(fix, true);
    frame.m_dataFile.EndCurrentFeature();
    return ::testing::AssertionSuccess();
}

void DrivenAppTest::SetUp()
{
    AppTest::SetUp();
    Start();
    driver_ = std::make_unique<UiTestDriver>();
}

void DrivenAppTest::TearDown()
{
    if (driver_) {
        // These are EXPECTs so that a failed check still lets the driver and the base fixture be
        // torn down.
        EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
        EXPECT_EQ(driver_->Boxes().UnusedAnswers(), 0u);
        EXPECT_EQ(driver_->UnusedDialogScripts(), 0u) << "a dialog the test waited for never came";
        EXPECT_EQ(driver_->UnusedMenuScripts(), 0u) << "a menu the test waited for never came";
    }
    driver_.reset();
    AppTest::TearDown();
}

std::string DrivenAppTest::RestartIn(LANGID lang)
{
    driver_.reset();
    Stop();
    // The language changes while no program runs. The device root is kept, so the second run finds
    // the files the first one left.
    UseLanguage(lang);
    Start();
    driver_ = std::make_unique<UiTestDriver>();
    return lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
}

void ChooseSection(UiTestDriver& driver, CMainFrame& frame, UINT section)
{
    // The choice is queued before the click, since the click is what opens the menu.
    driver.ChooseNextMenu(section);
    driver.Click(IDC_TOP_MENU, frame.TopView());
    driver.Pump();
}

void ChooseCommand(UiTestDriver& driver, CMainFrame& frame, UINT section, UINT command)
{
    ChooseSection(driver, frame, section);
    for (HWND h : ::GetChildWindows(frame.SubMenuView()->GetSafeHwnd())) {
        // Menu buttons and the map's image buttons: each drops a menu when tapped.
        auto* button = dynamic_cast<CButton*>(CWnd::FromHandle(h));
        // Children that are not buttons give null from the cast and are passed over, like hidden
        // or disabled ones.
        if (!button || !button->IsWindowVisible() || !button->IsWindowEnabled())
            continue;
        bool holds = false;
        driver.OnNextMenu([&](const PopupMenuRecord& menu) -> UINT {
            for (const PopupMenuItem& item : menu.items)
                holds = holds || (!item.separator && item.id == command);
            // Returning 0 picks nothing, so a menu without the command closes and the loop tries
            // the next button.
            return holds ? command : 0;
        });
        driver.Tap(button);
        // The script holds a reference to this turn's `holds`; left queued, it would answer a
        // later menu after that variable is gone.
        driver.ForgetMenuScripts();  // a button without a menu took none
        if (holds) {
            driver.Pump();
            return;
        }
    }
    throw std::runtime_error("no menu of the sub-menu bar holds command " + std::to_string(command));
}
