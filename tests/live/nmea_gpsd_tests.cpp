// The NMEA output road read by gpsd: the engine writes GGA with each fix and
// the other sentences on its ticks to a serial port; gpsd, on the other end of
// a socat pty pair, reports the simulated receiver's position and satellites.
#include "platform/core/Clock.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "shell/live/LiveEngine.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>

namespace {

// Drives a live engine from a simulated receiver and checks that gpsd, reading the engine's NMEA
// port, arrives at the simulator's own position. The frame window takes UM_GPSDATA messages and
// hands their bytes to the engine, which calls back for grid conversion and to have its fixes
// counted. The test thread calls OnTimer and pumps messages by hand, while gpspipe collects gpsd's
// reports on a second thread. Both pty names must be known before port 3 can be mapped and gpsd
// started.
class NmeaFrame : public Window, public ILiveFrame {
public:
    explicit NmeaFrame(CGeodesy& g) : geodesy_(g)
    {
        EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    }
    ~NmeaFrame() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        // The engine takes the frame in its constructor, so the window exists first and early
        // messages find a null pointer and go to the base class. w is the address of the bytes, l
        // their count.
        if (engine && msg == UM_GPSDATA) {
            engine->OnGpsData(reinterpret_cast<const uint8_t*>(w), static_cast<size_t>(l));
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }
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
    void DistributeSolution(bool) override { ++fixes; }
    bool StaticRecordingOn() override { return false; }
    bool StaticHasHeader() override { return false; }
    void StaticWriteHeader(const SolutionRecord&) override {}
    void StaticAppend(const uint8_t*, size_t) override {}
    void StaticElapsed(uint32_t) override {}
    CLiveEngine* engine = nullptr;
    int fixes = 0;

private:
    CGeodesy& geodesy_;
};

TEST(NmeaOutputRoad, GpsdReadsThePositionAndSatellites)
{
    // Two linked ptys: the program's NMEA port on one, gpsd on the other.
    const std::string socatLog = "/tmp/pelagor-live-socat-" + std::to_string(getpid());
    PeerProcess socat("socat -d -d pty,raw,echo=0 pty,raw,echo=0 2> " + socatLog);
    std::vector<std::string> ptys;
    ASSERT_TRUE(PumpUntil([&] {
        // Each try reads the log again from its start, so names found before must go or they would
        // count twice. "PTY is " has seven characters, hence at + 7 for the device path.
        ptys.clear();
        std::ifstream in(socatLog);
        std::string line;
        while (std::getline(in, line))
            if (const size_t at = line.find("PTY is "); at != std::string::npos)
                ptys.push_back(line.substr(at + 7));
        return ptys.size() == 2;
    })) << "socat did not start";
    std::remove(socatLog.c_str());

    PlatformClock::UseRealClock();
    sim::SimOptions options;
    options.model.acquireSeconds = 0.0;
    // Without noise the position gpsd reports can be held against the model's to a millionth of a
    // degree.
    options.model.noiseMetres = 0.0;
    options.timeScale = 8.0;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    // Ports 1 and 3 are the numbers GPSCOM and COMPar name below; the mapping has to stand before
    // the engine opens them.
    SerialPortMap::Set(1, receiver.MainPortPath());
    SerialPortMap::Set(3, ptys[0]);

    ParameterSet params;
    params.m_PublicPar.GPSCOM = {1, 57600};
    params.m_RealtimePar.nRealtimeType = 2;
    NmeaOutputPar& out = params.m_UnitPar.NMEAOutputPar;
    out.bOutput = 1;
    out.COMPar = {3, 4800};
    // GSV matters for the second half of the check: it carries the satellites in view that gpsd
    // puts in its SKY report.
    out.bGGA = out.bZDA = out.bRMC = out.bGSA = out.bGSV = out.bGLL = 1;
    const CoordSysParams cs = GaussKruger117();
    CGeodesy geodesy;
    geodesy.Load(cs);
    CSerialPort gps, nmeaPort;
    SolutionRecord live;
    NmeaFrame frame(geodesy);
    const std::vector<int> ports = FreeLoopbackPorts(2);
    const int serverPort = ports[0], gpsdPort = ports[1];
    ASSERT_GT(serverPort, 0);
    ASSERT_GT(gpsdPort, 0);
    CLiveEngine engine(frame, LiveFrameState{params, gps, nmeaPort, geodesy, cs, live}, serverPort);
    frame.engine = &engine;

    // -N keeps gpsd in the foreground as a child of the test, -n makes it read the pty before a
    // client connects, and -b keeps it from writing to the port.
    PeerProcess gpsd("gpsd -N -n -b -S " + std::to_string(gpsdPort) + " " + ptys[1] + " > /dev/null 2>&1");
    ASSERT_TRUE(WaitForListener(gpsdPort)) << "gpsd did not answer on port " << gpsdPort;
    // The closed output port is opened on tick 31; ticks then come every 100 ms.
    for (int tick = 1; tick <= 31; ++tick)
        engine.OnTimer();
    ASSERT_TRUE(nmeaPort.IsOpen());
    // Satellites come with every sixth channel block: wait for them before listening.
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    while (std::chrono::steady_clock::now() < until && live.satellites[0].prn == 0) {
        engine.OnTimer();
        // A condition that stays false turns PumpUntil into a 100 ms wait that still dispatches
        // the receiver's messages; a plain sleep would leave the engine without data.
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    ASSERT_NE(live.satellites[0].prn, 0);
    int status = -1;
    std::string json;
    // The flag is shared between the threads and so atomic; json and status are plain and are read
    // after join().
    std::atomic<bool> piped{false};
    // gpspipe ends by itself once it has its lines or its time is up: the engine ticks until then.
    std::thread reader([&] {
        json = RunCommand("timeout 60 gpspipe -w -n 40 localhost:" + std::to_string(gpsdPort), &status);
        piped = true;
    });
    while (!piped) {
        engine.OnTimer();
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    reader.join();
    gps.Close();
    nmeaPort.Close();
    receiver.Stop();

    ASSERT_GT(frame.fixes, 0);
    std::smatch m;
    // [^}]* keeps the match inside one report, and mode 3 is a 3D fix. The number pattern has no
    // minus sign, so it suits a position north of the equator and east of Greenwich.
    const std::regex tpv("\"class\":\"TPV\"[^}]*\"mode\":3[^}]*\"lat\":([0-9.]+),\"lon\":([0-9.]+)");
    ASSERT_TRUE(std::regex_search(json, m, tpv)) << json;
    EXPECT_NEAR(std::stod(m[1]), options.model.latitude, 1e-6);
    EXPECT_NEAR(std::stod(m[2]), options.model.longitude, 1e-6);
    // A SKY report nests an object per satellite, so this pattern is bounded by the line end, not
    // by a brace. The closing comma keeps PRN 5 from matching 50.
    const std::regex sky("\"class\":\"SKY\"[^\\n]*\"PRN\":" + std::to_string(live.satellites[0].prn) + ",");
    EXPECT_TRUE(std::regex_search(json, sky)) << json;
}

} // namespace
