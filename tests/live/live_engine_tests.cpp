// The whole live machinery on the simulated receiver: the schedule's first
// ticks open the receiver port and the position server and configure the
// receiver; fixes then reach the frame's followers and a position client.
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/core/Clock.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "shell/live/LiveEngine.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Plays both parts of the main frame: as a window it passes the port's messages into the engine,
// and as ILiveFrame it receives what the engine does with them and counts it for the test.
class EngineFrame : public Window, public ILiveFrame {
public:
    explicit EngineFrame(CGeodesy& geodesy) : geodesy_(geodesy)
    {
        EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    }
    ~EngineFrame() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(w);
        // The engine pointer is null while the window is being created and until the test sets it.
        // Messages in that time fall through to the base class.
        if (engine && msg == UM_GPSDATA) {
            engine->OnGpsData(bytes, static_cast<size_t>(l));
            return 0;
        }
        if (engine && msg == UM_CORRDATA) {
            engine->OnCorrectionData(bytes, static_cast<size_t>(l));
            return 0;
        }
        if (engine && msg == UM_CORRDECODED) {
            engine->OnCorrectionsDecoded();
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }
    HWND FrameWindow() override { return GetSafeHwnd(); }
    void WgsToLocal(double lat, double lon, double h, double& n, double& e, double& up) override
    {
        geodesy_.Wgs84ToLocalGrid(lat, lon, h, n, e, up);
    }
    void InstallKeyboardHook() override { ++hooks; }
    // Reports a fixed 64 percent as a successful reading, which the test later expects from the
    // engine's timer.
    bool QueryBatteryPercent(int& percent) override
    {
        percent = 64;
        return true;
    }
    void BatteryLevelChanged() override { ++levels; }
    void LinkStateChanged() override { ++linkStates; }
    void SendSolutionToRecordDialog() override {}
    void RunAutomaticRecording() override {}
    // The flag separates fixes that also go to the map view from the rest. The test waits on
    // mapFixes and so ignores fixes without a 3D position.
    void DistributeSolution(bool toMapView) override { toMapView ? ++mapFixes : ++otherFixes; }
    // With static recording off, the static file callbacks below have nothing to do and stay
    // empty.
    bool StaticRecordingOn() override { return false; }
    bool StaticHasHeader() override { return false; }
    void StaticWriteHeader(const SolutionRecord&) override {}
    void StaticAppend(const uint8_t*, size_t) override {}
    void StaticElapsed(uint32_t) override {}

    // Not owned. The engine takes the frame in its constructor, so the frame must come first and
    // this link is filled in afterwards.
    CLiveEngine* engine = nullptr;
    int hooks = 0, levels = 0, linkStates = 0, mapFixes = 0, otherFixes = 0;

private:
    CGeodesy& geodesy_;
};

// Looks for the text anywhere in a logged command, so a command with further arguments matches by
// its beginning.
bool Logged(sim::ReceiverSim& receiver, const std::string& command)
{
    for (const std::string& c : receiver.CommandLog())
        if (c.find(command) != std::string::npos)
            return true;
    return false;
}

TEST(LiveEngine, FirstTicksBringTheReceiverUpAndFixesFlowOut)
{
    PlatformClock::UseRealClock();
    sim::SimOptions options;
    options.model.acquireSeconds = 0.0;
    options.model.noiseMetres = 0.0;
    options.timeScale = 8.0;  // channels are taken from every sixth block, one each 5 s
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    SerialPortMap::Set(1, receiver.MainPortPath());

    ParameterSet params;
    params.m_PublicPar.GPSCOM = {1, 57600};
    // This angle has to turn up in the receiver's log as "$JMASK,15".
    params.m_PublicPar.GPSPar.nMarkAngle = 15;
    params.m_RealtimePar.nRealtimeType = 2;
    const CoordSysParams cs = GaussKruger117();
    CGeodesy geodesy;
    geodesy.Load(cs);
    CSerialPort gps, nmeaPort;
    SolutionRecord live;
    EngineFrame frame(geodesy);
    // The engine takes its server port as a constructor argument, and the client must know it too.
    // The probe lets the system choose a number, reads it and closes again before the engine
    // listens on it.
    CServerSocket probe;
    ASSERT_EQ(probe.Listen(0), 1);
    std::wstring address;
    UINT port = 0;
    probe.GetSockName(address, port);
    probe.CloseAll();
    CLiveEngine engine(frame, LiveFrameState{params, gps, nmeaPort, geodesy, cs, live}, port);
    frame.engine = &engine;

    // Ticks are given by hand, not by a window timer, so the schedule moves only when the test
    // says so, however long the waits between take.
    engine.OnTimer();
    EXPECT_TRUE(gps.IsOpen());
    EXPECT_EQ(engine.PositionServer().bListening, 1);
    EXPECT_EQ(frame.hooks, 1);
    // Connects only after the first tick, because that tick starts the position server.
    LoopbackReader client(port);
    ASSERT_TRUE(client.connected);
    for (int tick = 2; tick <= 4; ++tick)
        engine.OnTimer();
    // Tick 4 configured the receiver: mask, position and channel blocks.
    ASSERT_TRUE(PumpUntil([&] { return Logged(receiver, "$JBIN,99") && Logged(receiver, "$JMASK,15"); }));
    // A nonzero first satellite shows that a channel block was decoded as well. Those come far
    // less often than positions, so counting fixes alone would not prove it.
    ASSERT_TRUE(PumpUntil([&] { return frame.mapFixes >= 3 && live.satellites[0].prn != 0; }))
        << frame.mapFixes << " 3D fixes";
    EXPECT_EQ(engine.Texts().satsUsed, FormatW(L"%d", live.satsUsed));
    ASSERT_TRUE(PumpUntil([&] { return CrLfLines(client.Poll()).size() >= 3; }));
    for (const std::string& line : CrLfLines(client.bytes))
        EXPECT_EQ(line.rfind("$NAV,", 0), 0u) << line;
    // The sixth tick polls the battery and is also the sixth without correction data, hence the
    // level of 64, one level callback and "NO DATA".
    for (int tick = 5; tick <= 6; ++tick)
        engine.OnTimer();
    EXPECT_EQ(engine.Timer().BatteryLevel(), 64);
    EXPECT_EQ(frame.levels, 1);
    EXPECT_EQ(engine.LinkStatus().Current().keyword, L"NO DATA");

    // The receiver's cable is pulled: its line hangs up under the open port.
    ScriptedMessageBoxes boxes;
    // The answer is lined up before the tick that raises the box, so the box finds its reply
    // waiting.
    boxes.Answer(IDOK);
    receiver.Stop();
    // The loss is noticed by the port while the test pumps; the engine acts on it only at its next
    // tick, which closes the port and shows one box.
    ASSERT_TRUE(PumpUntil([&] { return gps.LineLost(); }));
    engine.OnTimer();
    EXPECT_FALSE(gps.IsOpen());
    EXPECT_TRUE(engine.ReceiverPortLost());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"OPen GPS Port Failed, Please Check it!");
    // Plugged back in (a new line): the port is tried again every few ticks, quietly.
    sim::ReceiverSim replugged(options);
    ASSERT_TRUE(replugged.Start(&error)) << error;
    // The new simulator has a line of its own, so port 1 must be pointed at it before the retry.
    SerialPortMap::Set(1, replugged.MainPortPath());
    const int fixesBefore = frame.mapFixes;
    // Runs one tick fewer than the retry period, so the port must still be closed afterwards; the
    // next tick opens it. The count of boxes staying at one shows that the retry did not ask the
    // user again.
    for (int tick = 1; tick < CLiveEngine::kLostPortRetryTicks; ++tick)
        engine.OnTimer();
    EXPECT_FALSE(gps.IsOpen());
    engine.OnTimer();
    EXPECT_TRUE(gps.IsOpen());
    EXPECT_FALSE(engine.ReceiverPortLost());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // An open port alone is not enough: fixes must flow again through the same engine, counted
    // from before the reconnection.
    ASSERT_TRUE(PumpUntil([&] { return frame.mapFixes >= fixesBefore + 2; }));

    engine.PositionServer().CloseAll();
    // Closed before the simulator stops, so that the test does not end with another lost line.
    gps.Close();
    replugged.Stop();
}

} // namespace
