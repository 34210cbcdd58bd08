// The position server under a crowd of clients and with its port taken by
// another program.
#include "platform/base/MessageBox.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/ServerSocket.h"
#include "shell/live/LiveEngine.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

namespace {
// Starts a connection to the loopback port and returns without waiting for it. The result of
// connect is not looked at here; Established finds it out later. The caller closes the descriptor.
int StartConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Must come before connect, which would otherwise block until the handshake ends and make the
    // clients arrive one after another.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// Tells without waiting whether a connection begun by StartConnect has succeeded.
bool Established(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1)
        return false;
    // A refused connection also polls as ready, so readiness alone proves nothing; the socket's
    // pending error tells success from failure.
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    return error == 0;
}
}  // namespace

TEST(PositionServer, FiftyClientsArrivingTogetherAreAllServed)
{
    CServerSocket server;
    const int port = FreeLoopbackPort();
    ASSERT_EQ(server.Listen(static_cast<UINT>(port)), 1);
    // All fifty connect before the program takes any of them in: the
    // kernel's queue has to hold them all, or some are left waiting.
    std::vector<int> clients;
    for (int i = 0; i < 50; ++i)
        clients.push_back(StartConnect(port));
    const auto established = [&] {
        return std::all_of(clients.begin(), clients.end(), [](int fd) { return Established(fd); });
    };
    ASSERT_TRUE(WaitUntil(established));
    ASSERT_TRUE(PumpUntil([&] { return server.ClientCount() == 50; }));
    // The result is 1 with fifty clients connected, so it is not a count of receivers.
    EXPECT_EQ(server.SendTextToAll(L"$NAV,1\r\n"), 1);
    for (int fd : clients) {
        std::string got;
        // The text may arrive in pieces, so they are gathered over several rounds until all 8
        // bytes of "$NAV,1\r\n" are there. With nothing to read yet, recv returns -1 and the round
        // adds nothing.
        ASSERT_TRUE(PumpUntil([&] {
            char b[64];
            const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n > 0)
                got.append(b, static_cast<size_t>(n));
            return got.size() >= 8;
        }));
        EXPECT_EQ(got, "$NAV,1\r\n");
        close(fd);
    }
    server.CloseAll();
}

namespace {
// The frame the engine needs, reduced to a real window and fixed answers: a full battery, no
// static recording and local coordinates of zero. The other calls do nothing, so what the test
// sees comes from the engine itself.
class QuietFrame : public Window, public ILiveFrame {
public:
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    QuietFrame() { EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0)); }
    ~QuietFrame() override { DestroyWindow(GetSafeHwnd()); }
    HWND FrameWindow() override { return GetSafeHwnd(); }
    void WgsToLocal(double, double, double, double& n, double& e, double& up) override { n = e = up = 0; }
    void InstallKeyboardHook() override {}
    bool QueryBatteryPercent(int& percent) override { return percent = 100, true; }
    void BatteryLevelChanged() override {}
    void LinkStateChanged() override {}
    void SendSolutionToRecordDialog() override {}
    void RunAutomaticRecording() override {}
    void DistributeSolution(bool) override {}
    bool StaticRecordingOn() override { return false; }
    bool StaticHasHeader() override { return false; }
    void StaticWriteHeader(const SolutionRecord&) override {}
    void StaticAppend(const uint8_t*, size_t) override {}
    void StaticElapsed(uint32_t) override {}
};
}  // namespace

TEST(PositionServer, TakenPortIsReportedOnceAndTriedAgainOnLaterTicks)
{
    sim::ReceiverSim receiver{sim::SimOptions{}};
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    // Port number 1 now leads to the simulator, and GPSCOM below names the same number, so the
    // engine opens the simulated receiver.
    SerialPortMap::Set(1, receiver.MainPortPath());
    // Another program holds the position port.
    const int port = FreeLoopbackPort();
    int other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Holding the port on all addresses makes the engine's own attempt to listen on it fail.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(other, 1), 0);

    ParameterSet params;
    params.m_PublicPar.GPSCOM = {1, 57600};
    params.m_RealtimePar.nRealtimeType = 2;
    CGeodesy geodesy;
    CoordSysParams cs;
    CSerialPort gps, nmeaPort;
    SolutionRecord live;
    QuietFrame frame;
    CLiveEngine engine(frame, LiveFrameState{params, gps, nmeaPort, geodesy, cs, live}, static_cast<UINT>(port));
    ScriptedMessageBoxes boxes;
    // The answer is queued before the tick, since the warning appears while OnTimer runs.
    boxes.Answer(IDOK);
    // The first tick opens the receiver port even though the position port cannot be had. The
    // failure costs one warning, which names the port number.
    engine.OnTimer();
    ASSERT_TRUE(gps.IsOpen());
    EXPECT_EQ(engine.PositionServer().bListening, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
    EXPECT_NE(boxes.Boxes()[0].text.find(std::to_wstring(port)), std::wstring::npos) << boxes.Boxes()[0].text;
    // Still taken: tried again quietly.
    for (int tick = 2; tick <= 3; ++tick)
        engine.OnTimer();
    // Still the one box from the first tick: ticks 2 and 3 failed without a new warning.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(engine.PositionServer().bListening, 0);
    // Freed: the next tick takes it, and clients are served.
    close(other);
    // One tick after the port is freed is enough; neither the engine nor its server has to be set
    // up again.
    engine.OnTimer();
    EXPECT_EQ(engine.PositionServer().bListening, 1);
    LoopbackReader client(static_cast<unsigned>(port));
    EXPECT_TRUE(client.connected);
    // Getting the port at last brings up no box either.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // The program's ends of the connections are closed before the simulator behind them stops.
    engine.PositionServer().CloseAll();
    gps.Close();
    receiver.Stop();
}
