// The main frame driving the live roads in-process: the built-in receiver
// simulator on the receiver port, the one-second timer on the manual clock,
// and the position page and status line following the fixes.
#include "AppTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "receiver/pages/StatePlane.h"
#include "receiver/pages/StateSatPages.h"
#include "receiver/screens/StateRealTimeDif.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/TopView.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <atomic>
#include <chrono>
#include <poll.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {
// Ids of the position page's grid north and east.
constexpr int kNorthText = 1048;
constexpr int kEastText = 1051;

double Metres(const std::wstring& text)
{
    double value = 0.0;
    return std::swscanf(text.c_str(), L"%lfm", &value) == 1 ? value : -1.0;
}

class LiveFrameTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        CommandLineOptions options;
        options.comPorts[1] = "sim";
        options.view = 45;
        started_ = std::chrono::steady_clock::now();
        Start(options);
    }
    std::chrono::steady_clock::time_point started_;
};
}  // namespace

TEST_F(LiveFrameTest, SimulatedFixesFillThePositionPageAndTheStatusLine)
{
    CView* page = Frame().MasterFrame()->FindView(45);
    ASSERT_NE(page, nullptr);
    UiTestDriver driver;
    EXPECT_EQ(driver.Text(kNorthText, page), L"");

    SecondBeside();
    // The first tick brought the receiver port up.
    EXPECT_TRUE(Frame().m_gpsPort.IsOpen());
    SecondsBesideUntil([&] { return Frame().m_solution.satsUsed >= 4 && !driver.Text(kNorthText, page).empty(); });
    SecondBeside();

    const SolutionRecord& fix = Frame().m_solution;
    ASSERT_GE(fix.satsUsed, 4);
    // The simulator stands at 39.9075 N 116.3972 E.
    EXPECT_NEAR(fix.latitude, 39.9075, 1e-4);
    EXPECT_NEAR(fix.longitude, 116.3972, 1e-4);
    // The simulated receiver started on the platform clock's time (the test's
    // fixed epoch), and has run in real time since.
    std::tm utc{};
    utc.tm_year = fix.utcYear - 1900;
    utc.tm_mon = fix.utcMonth - 1;
    utc.tm_mday = fix.utcDay;
    utc.tm_hour = fix.utcHour;
    utc.tm_min = fix.utcMinute;
    utc.tm_sec = static_cast<int>(fix.utcSecond);
    const double sinceEpoch = std::difftime(timegm(&utc), kAppTestEpochMs / 1000);
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    EXPECT_GE(sinceEpoch, 0.0) << fix.utcYear << "-" << fix.utcMonth << "-" << fix.utcDay << " " << fix.utcHour;
    EXPECT_LE(sinceEpoch, ran + 1.0);
    // A fresh device on the simulator got a Gauss-Kruger 3-degree zone around
    // the simulator's place: the page shows the fix in it, as PROJ converts it.
    EXPECT_DOUBLE_EQ(Frame().m_coordSys.szdCenter, 117.0);
    char command[256];
    std::snprintf(command, sizeof command,
                  "echo '%.9f %.9f %.3f 0' | cct -d 4 +proj=tmerc +lon_0=117 +k=1 +x_0=500000 +ellps=GRS80",
                  fix.longitude, fix.latitude, fix.height);
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0;
    std::istringstream(out) >> east >> north;
    ASSERT_GT(north, 4.0e6) << out;
    EXPECT_NEAR(Metres(driver.Text(kNorthText, page)), north, 0.002);
    EXPECT_NEAR(Metres(driver.Text(kEastText, page)), east, 0.002);
    // The status line shows the fix's state and satellites.
    EXPECT_EQ(driver.Text(IDC_TOP_STATUS, Frame().TopView()), fix.statusText);
    EXPECT_FALSE(driver.Text(IDC_TOP_SATS, Frame().TopView()).empty());
    // The project's data file is open: raw observations follow the station
    // header into its static file, and the status line counts the time.
    ASSERT_TRUE(Frame().m_staticFile.HasHeader());
    EXPECT_GT(std::filesystem::file_size(Host(Frame().m_staticFile.Path())), CStaticDataFile::kHeaderSize);
    EXPECT_FALSE(driver.Text(IDC_TOP_ELAPSED, Frame().TopView()).empty());
}

TEST_F(LiveFrameTest, CasterRepliesOnTheCorrectionRoadReachTheStatusLine)
{
    Frame().m_params.m_RealtimePar.nRealtimeType = 1;
    Frame().m_params.m_RealtimePar.nExtSourceConnectMode = 0;
    struct Case {
        const char* reply;
        int code;
        int streamAccepted;
    };
    for (const Case& c : {Case{"HTTP/1.1 401 Unauthorized\r\n", kLinkUnauthorized, 0},
                          Case{"ICY 200 OK\r\n", kLinkLogging, 1},
                          Case{"HTTP/1.1 401 Unauthorized\r\n", kLinkUnauthorized, 0},
                          Case{"CONNECT\r\n", kLinkConnected, 1}}) {
        ::SendMessageW(Frame().GetSafeHwnd(), UM_CORRDATA, reinterpret_cast<WPARAM>(c.reply),
                       static_cast<LPARAM>(std::strlen(c.reply)));
        // The reply is decoded on the correction worker, and its row applied here.
        EXPECT_TRUE(PumpUntil([&] { return Frame().m_linkCode == c.code; })) << c.reply;
        EXPECT_EQ(Frame().Link().Socket().bStreamAccepted, c.streamAccepted) << c.reply;
    }
    // The link itself is closed, and the status line says so whatever came in.
    PumpUntilIdle();
    EXPECT_EQ(UiTestDriver().Text(IDC_TOP_LINK, Frame().TopView()), LoadStringW(IDS_PORT_CLOSED));
}

namespace {
// The program on the built-in simulator with every port it knows mapped (the
// receiver's network module included), as a fresh start is.
class SilentCasterTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        boxes_->Answer(IDOK);
        CommandLineOptions options;
        options.simulatorByDefault = true;
        options.view = 45;
        Start(options);
    }
};
}  // namespace

TEST_F(SilentCasterTest, TheStatusLineSaysWhatTheLinkIsDoing)
{
    // A caster that takes the connection and the request, reads what comes
    // (the position uploads) and never answers.
    std::atomic<bool> stop{false};
    std::atomic<int> uploaded{0};
    ScriptedCaster caster([&](int client, const std::string&) {
        char buffer[512];
        while (!stop) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            uploaded += static_cast<int>(n);
        }
    });
    struct Stop {
        std::atomic<bool>& flag;
        ~Stop() { flag = true; }
    } stopCaster{stop};
    UseLocalCaster(Frame().m_params.m_RealtimePar, caster.port);
    const auto shown = [&] { return UiTestDriver().Text(IDC_TOP_LINK, Frame().TopView()); };
    SecondsBesideUntil([&] { return Frame().Link().IsOpen() && uploaded > 0; });
    ASSERT_TRUE(Frame().Link().IsOpen()) << WideToMb(shown());
    ASSERT_GT(uploaded.load(), 0) << "no position went out on the link";
    // Closed and opened again on the External Data page, after the watchdog
    // has said "No Data": every second from here the line shows the link's own
    // state, never a closed port.
    for (int s = 0; s < 8; ++s)
        SecondBeside();
    Frame().SwitchToView(44);
    CWnd* page = Frame().MasterFrame()->FindView(44);
    ASSERT_NE(page, nullptr);
    UiTestDriver().Click(1099, page);
    PumpUntilIdle();
    ASSERT_FALSE(Frame().Link().IsOpen());
    EXPECT_EQ(shown(), LoadStringW(IDS_PORT_CLOSED));
    UiTestDriver().Click(1099, page);
    PumpUntilIdle();
    for (int s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(Frame().Link().IsOpen());
        EXPECT_NE(shown(), LoadStringW(IDS_PORT_CLOSED));
        EXPECT_EQ(shown(), Frame().m_linkShortMessage);
        SecondBeside();
    }
    // Closed by the person, the line says so.
    Frame().Link().Close(true);
    PumpUntilIdle();
    EXPECT_EQ(shown(), LoadStringW(IDS_PORT_CLOSED));
}

TEST_F(LiveFrameTest, TheFirstChannelBlockFillsTheSatellitePages)
{
    // The receiver is asked for channel data once in five seconds. Fifteen real
    // seconds bring two or three blocks: the first one fills the satellite
    // table, where every sixth alone left it empty for half a minute.
    CView* table = nullptr;
    ASSERT_TRUE(Frame().SwitchToView(42));
    table = Frame().MasterFrame()->FindView(42);
    ASSERT_NE(table, nullptr);
    const auto shownPrns = [&] {
        int prns = 0;
        for (size_t i = 0; i < 12; ++i)
            prns += Frame().m_solution.satellites[i].prn != 0;
        return prns;
    };
    SecondsBesideUntil([&] { return shownPrns() > 0; });
    EXPECT_GT(shownPrns(), 0);
    auto* list = UiTestDriver().Get<CListCtrl>(1047, table);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->GetItemCount(), 0);
}

TEST_F(LiveFrameTest, StatusMenuOpensTheLivePages)
{
    struct Case {
        UINT command;
        int view;
        bool (*isPage)(CView*);
    };
    // From the position page the program started on, to each page in turn.
    UiTestDriver driver;
    for (const Case& c : {
             Case{ID_STATUS_SKYPLOT, 41, [](CView* v) { return dynamic_cast<CStateSatGraph*>(v) != nullptr; }},
             Case{ID_STATUS_SATINFO, 42, [](CView* v) { return dynamic_cast<CStateSatInfo*>(v) != nullptr; }},
             Case{ID_STATUS_POSITION, 45, [](CView* v) { return dynamic_cast<CStatePlane*>(v) != nullptr; }},
             // A page that does not ask for the fixes itself still takes them from the page it hides.
             Case{ID_STATUS_EXTERNAL, 44, [](CView* v) { return dynamic_cast<CStateRealTimeDif*>(v) != nullptr; }},
         }) {
        ChooseCommand(driver, Frame(), ID_MAIN_STATUS, c.command);
        CView* shown = Frame().MasterFrame()->GetActiveView();
        ASSERT_NE(shown, nullptr) << c.view;
        EXPECT_TRUE(c.isPage(shown)) << c.view;
        EXPECT_EQ(shown, Frame().MasterFrame()->FindView(c.view));
        // The shown page is the one the fixes go to.
        EXPECT_EQ(Frame().SolutionTarget(), shown->GetSafeHwnd()) << c.view;
    }
    // The sky plot was made with the frame, before the main window had its place;
    // once shown it sits at (2, 143) on the screen all the same.
    ChooseCommand(driver, Frame(), ID_MAIN_STATUS, ID_STATUS_SKYPLOT);
    RECT sky{};
    Frame().MasterFrame()->FindView(41)->GetWindowRect(&sky);
    EXPECT_EQ(sky.left, 2);
    EXPECT_EQ(sky.top, 143);
}
