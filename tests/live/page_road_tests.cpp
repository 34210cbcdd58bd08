// The simulated receiver through the live engine to the status pages: the
// position page's grid texts against PROJ's cct on the simulator's truth, and
// the satellite pages following the same solutions. Screenshots of the three
// pages are left in /tmp/pelagor-live-shots for a person to look at.
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/core/Clock.h"
#include "platform/gdi/Png.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/View.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "receiver/pages/LiveSource.h"
#include "shell/live/LiveEngine.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <sstream>

// Runs the engine against the simulated receiver and opens the position page, the satellite table
// and the sky plot one after another on the same stream. PageFrame stands on both sides: it passes
// received bytes to the engine, and when the engine distributes a solution it forwards it to the
// page that registered as target. The page then reads texts, mask and base data back through the
// same object. Engine, frame and pages share one SolutionRecord. The engine pointer must be set
// before a page opens, because Texts() and BaseMonitor() go straight through it.
const PelagorResourceTableData* LivePagesTestTable();

namespace {

// The frame's part: its window takes the receiver's bytes, the shown page
// follows the solution, and the pages read the frame's state.
class PageFrame : public CWnd, public ILiveFrame, public ILiveSource {
public:
    PageFrame(CGeodesy& g, SolutionRecord& live, ParameterSet& params) : geodesy_(g), live_(live), params_(params) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        // The window is created before the engine exists, so a null engine sends the message on to
        // the base class.
        if (engine && msg == UM_GPSDATA) {
            engine->OnGpsData(reinterpret_cast<const uint8_t*>(w), static_cast<size_t>(l));
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    // ILiveFrame
    HWND FrameWindow() override { return GetSafeHwnd(); }
    void WgsToLocal(double lat, double lon, double h, double& n, double& e, double& up) override
    {
        geodesy_.Wgs84ToLocalGrid(lat, lon, h, n, e, up);
    }
    void InstallKeyboardHook() override {}
    bool QueryBatteryPercent(int&) override { return false; }
    void BatteryLevelChanged() override {}
    void LinkStateChanged() override {}
    void SendSolutionToRecordDialog() override {}
    void RunAutomaticRecording() override {}
    void DistributeSolution(bool) override
    {
        // SendMessage returns after the page has handled the message, so passing the address of
        // the shared record is enough: the engine cannot change it meanwhile on this thread. The
        // count rises even with no page registered.
        if (target_)
            ::SendMessageW(target_, UM_SOLUTION, reinterpret_cast<WPARAM>(&live_), 4);
        ++fixes;
    }
    bool StaticRecordingOn() override { return false; }
    bool StaticHasHeader() override { return false; }
    void StaticWriteHeader(const SolutionRecord&) override {}
    void StaticAppend(const uint8_t*, size_t) override {}
    void StaticElapsed(uint32_t) override {}
    // ILiveSource
    const PositionTexts& Texts() override { return engine->Texts(); }
    const SolutionRecord& Solution() override { return live_; }
    CBaseMonitor& BaseMonitor() override { return engine->BaseMonitor(); }
    // Read from the parameters at the time of the call, so the pages see the mask of 10 set in the
    // test.
    int ElevationMask() override { return params_.m_PublicPar.GPSPar.nMarkAngle; }
    // One target is kept: a page registering later replaces the earlier one.
    void SetSolutionTarget(HWND page) override { target_ = page; }
    void PinMainWindow() override {}
    bool AppendToCoordinateLibrary(const CorLibPoint&) override { return false; }

    CLiveEngine* engine = nullptr;
    int fixes = 0;

private:
    CGeodesy& geodesy_;
    SolutionRecord& live_;
    ParameterSet& params_;
    HWND target_ = 0;
};

TEST(PageRoad, SimulatedReceiverDrivesThePositionAndSatellitePages)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pelagor-page-road-XXXXXX";
    const std::string root = mkdtemp(pattern);
    ASSERT_TRUE(SetDeviceRoot(root));
    PlatformClock::UseRealClock();
    RegisterResourceSet(*LivePagesTestTable());
    RestartResourcesForTest();
    ScreenSurface()->Fill(0);
    RegisterLiveStatusPages();

    sim::SimOptions options;
    options.model.acquireSeconds = 0.0;
    options.model.noiseMetres = 0.0;
    options.timeScale = 8.0;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    SerialPortMap::Set(1, receiver.MainPortPath());

    ParameterSet params;
    params.m_PublicPar.GPSCOM = {1, 57600};
    params.m_PublicPar.GPSPar.nMarkAngle = 10;
    params.m_RealtimePar.nRealtimeType = 2;
    // The antenna height is taken off the shown altitude, which is why the altitude check below
    // expects the model's height less 2.0.
    params.m_RecordPar.AntPar.dHgt = 2.0;
    const CoordSysParams cs = GaussKruger117();
    CGeodesy geodesy;
    geodesy.Load(cs);
    CSerialPort gps, nmeaPort;
    SolutionRecord live;
    PageFrame frame(geodesy, live, params);
    ASSERT_TRUE(frame.CreateEx(0, L"Content", L"", WS_POPUP | WS_VISIBLE, RECT{0, 143, 477, 587}, nullptr, 0));
    CServerSocket probe;
    // Listening on port 0 lets the system choose a free port. The probe is closed once its number
    // is read, so that the engine can listen there itself.
    ASSERT_EQ(probe.Listen(0), 1);
    std::wstring address;
    UINT port = 0;
    probe.GetSockName(address, port);
    probe.CloseAll();
    CLiveEngine engine(frame, LiveFrameState{params, gps, nmeaPort, geodesy, cs, live}, port);
    frame.engine = &engine;
    // The source is set after frame.engine, since a page may ask for texts as soon as it is
    // created.
    SetLiveSource(&frame);
    UiTestDriver driver;

    auto show = [&](const wchar_t* name) {
        auto* view = dynamic_cast<CFormView*>(CRuntimeClass::FromName(name)->CreateObject());
        // The view goes with its window: the test holds a plain pointer, calls DestroyWindow when
        // done and has no delete of its own.
        view->m_bAutoDelete = true;
        EXPECT_TRUE(view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 477, 444}, &frame, 0xE900));
        // Create does not send the first update, so it is sent by hand as the step that follows
        // creation.
        view->SendMessage(WM_INITIALUPDATE);
        return view;
    };
    auto shot = [&](const std::string& name) {
        std::filesystem::create_directories("/tmp/pelagor-live-shots");
        RECT area{0, 143, 477, 587};
        EXPECT_TRUE(WritePng(*ScreenSurface(), "/tmp/pelagor-live-shots/" + name, &area));
    };
    // These are the test's last timer ticks; from here on it just pumps messages.
    for (int tick = 1; tick <= 4; ++tick)
        engine.OnTimer();

    CFormView* page = show(L"CStatePlane");
    ASSERT_TRUE(PumpUntil([&] { return !driver.Text(1048, page).empty() && live.satsUsed >= 4; }));
    driver.Pump();
    char command[256];
    // cct takes longitude before latitude, then height and a time, here 0; it prints easting,
    // northing and height. This states the projection independently of the CGeodesy used by the
    // engine.
    std::snprintf(command, sizeof command,
                  "echo '%.9f %.9f %.3f 0' | cct -d 4 +proj=tmerc +lon_0=117 +k=1 +x_0=500000 +ellps=WGS84",
                  options.model.longitude, options.model.latitude, options.model.height);
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0, height = 0;
    std::istringstream(out) >> east >> north >> height;
    // Output that is not numeric leaves north at 0 and stops here, before the page is compared
    // with nonsense.
    ASSERT_GT(north, 4000000.0) << out;
    double shownNorth = 0, shownEast = 0, shownAlt = 0;
    // An empty text makes swscanf return EOF instead of 1, so a blank field fails here and is not
    // read as 0.
    ASSERT_EQ(std::swscanf(driver.Text(1048, page).c_str(), L"%lfm", &shownNorth), 1);
    ASSERT_EQ(std::swscanf(driver.Text(1051, page).c_str(), L"%lfm", &shownEast), 1);
    ASSERT_EQ(std::swscanf(driver.Text(1039, page).c_str(), L"%lfm", &shownAlt), 1);
    // The page rounds to millimetres, which can cost 0.0005 m; the tolerance leaves another
    // millimetre for the calculation.
    EXPECT_NEAR(shownNorth, north, 0.0015);
    EXPECT_NEAR(shownEast, east, 0.0015);
    EXPECT_NEAR(shownAlt, options.model.height - 2.0, 0.0015);
    EXPECT_EQ(driver.Text(1086, page), FormatW(L"%d/%d", live.satsUsed, live.satsTracked));
    shot("road_position_page.png");
    page->DestroyWindow();

    CFormView* table = show(L"CStateSatInfo");
    // Satellites may arrive later than fixes, so the wait asks for a filled first slot and also
    // for a row in the list.
    ASSERT_TRUE(PumpUntil(
        [&] { return live.satellites[0].prn != 0 && driver.Get<CListCtrl>(1047, table)->GetItemCount() > 0; }));
    driver.Pump();
    auto* list = driver.Get<CListCtrl>(1047, table);
    EXPECT_EQ(list->GetItemText(0, 0), FormatW(L"%02d", live.satellites[0].prn));
    shot("road_satellite_table.png");
    table->DestroyWindow();

    CFormView* sky = show(L"CStateSatGraph");
    const int fixes = frame.fixes;
    // Waits for at least three further solutions, so the page has been fed by the stream: with 40
    // fixes on entry it goes on at 43.
    ASSERT_TRUE(PumpUntil([&] { return frame.fixes > fixes + 2; }));
    driver.Pump();
    // The expected value is the engine's own text, so this checks the way to the page and not the
    // PDOP itself.
    EXPECT_EQ(driver.Text(1085, sky), L"PDOP:" + engine.Texts().pdop);
    shot("road_sky_plot.png");

    engine.PositionServer().CloseAll();
    // The byte stream is stopped before the windows go, and the source is withdrawn before the
    // last page and the frame that implements it are destroyed. The final pump clears what is
    // still queued.
    gps.Close();
    receiver.Stop();
    SetLiveSource(nullptr);
    sky->DestroyWindow();
    frame.DestroyWindow();
    PumpUntilIdle();
    std::filesystem::remove_all(root);
}

} // namespace
