// The NTRIP client against a real caster (RTKLIB's str2str) and a scripted one,
// and the position server against loopback clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "receiver/link/ClientSocket.h"
#include "receiver/link/ServerSocket.h"
#include "tests/link/LinkTestSupport.h"

TEST(NtripClient, RealCasterStreamsSourceTableAndRefusals) {
    const std::vector<int> ports = FreeLoopbackPorts(2);
    const int feedPort = ports[0], casterPort = ports[1];
    const std::string command = "str2str -in tcpsvr://:" + std::to_string(feedPort) + " -out ntripc://user:pwd@:" +
                                std::to_string(casterPort) + "/MNT";
    pid_t caster = fork();
    ASSERT_GE(caster, 0);
    if (caster == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command + " > /dev/null 2>&1").c_str(), nullptr);
        _exit(127);
    }
    ASSERT_TRUE(WaitForListener(feedPort)) << "str2str did not start";
    int feed = ConnectTo(feedPort);
    ASSERT_GE(feed, 0) << "str2str did not start";

    RealtimePar settings;
    settings.strNetMountpoint = L"MNT";
    settings.strNetUser = L"user";
    settings.strNetPassword = L"pwd";
    CollectorWindow frame;
    {
        CClientSocket client(&settings);
        client.SetNotify(frame.GetSafeHwnd(), 0x779);
        // str2str opens its caster port a moment after its feed port.
        ASSERT_TRUE(WaitForListener(casterPort)) << "str2str's caster did not start";
        int connected = 0;
        WaitUntil([&] { return (connected = client.Connect(L"127.0.0.1", static_cast<UINT>(casterPort))) != 0; },
                  kWaitLimit, std::chrono::milliseconds(50));
        ASSERT_EQ(connected, 1);
        EXPECT_EQ(client.bStreamAccepted, 0);
        ASSERT_EQ(client.SendNtripRequest(false), 1);
        ASSERT_TRUE(PumpUntil([&] { return frame.bytes.find("ICY 200 OK") != std::string::npos; })) << frame.bytes;
        // The feeder owns what it uses and is joined before the test's locals go.
        std::atomic<bool> fed{false};
        std::thread feeder([feed, &fed] {
            const std::string corrections(5000, '\x55');
            // Fed until they arrive: the caster drops what comes before its client is in.
            for (const auto end = std::chrono::steady_clock::now() + kWaitLimit;
                 !fed && std::chrono::steady_clock::now() < end;) {
                Send(feed, corrections);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        const bool arrived =
            PumpUntil([&] { return frame.bytes.find(std::string(4000, '\x55')) != std::string::npos; });
        fed = true;
        feeder.join();
        ASSERT_TRUE(arrived);
        EXPECT_LE(frame.largest, static_cast<size_t>(CClientSocket::kReceiveChunk));
    }
    {
        CollectorWindow table;
        CClientSocket client(&settings);
        client.SetNotify(table.GetSafeHwnd(), 0x779);
        ASSERT_EQ(client.Connect(L"localhost", static_cast<UINT>(casterPort)), 1);
        client.SendNtripRequest(true);
        ASSERT_TRUE(PumpUntil([&] { return table.bytes.find("ENDSOURCETABLE") != std::string::npos; })) << table.bytes;
        EXPECT_NE(table.bytes.find("SOURCETABLE 200 OK"), std::string::npos);
        EXPECT_NE(table.bytes.find("STR;MNT;"), std::string::npos);
    }
    {
        settings.strNetPassword = L"wrong";
        CollectorWindow refused;
        CClientSocket client(&settings);
        client.SetNotify(refused.GetSafeHwnd(), 0x779);
        ASSERT_EQ(client.Connect(L"127.0.0.1", static_cast<UINT>(casterPort)), 1);
        client.SendNtripRequest(false);
        ASSERT_TRUE(PumpUntil([&] { return refused.bytes.find("401 Unauthorized") != std::string::npos; }))
            << refused.bytes;
    }
    close(feed);
    kill(caster, SIGINT);
    waitpid(caster, nullptr, 0);
}

TEST(NtripClient, ScriptedCasterEdgeCases) {
    RealtimePar settings;
    settings.strNetMountpoint = L"M";
    // Data in the same segment as the reply header is delivered, not lost.
    {
        ScriptedCaster caster([](int c, const std::string&) { Send(c, "ICY 200 OK\r\n\r\n\x44\x45\x46"); });
        CollectorWindow frame;
        CClientSocket client(&settings);
        client.SetNotify(frame.GetSafeHwnd(), 0x779);
        ASSERT_EQ(client.Connect(L"127.0.0.1", static_cast<UINT>(caster.port)), 1);
        client.SendNtripRequest(false);
        ASSERT_TRUE(PumpUntil([&] { return frame.bytes.size() >= 17; }));
        EXPECT_EQ(frame.bytes, "ICY 200 OK\r\n\r\nDEF");
        EXPECT_EQ(caster.segments.load(), 1);  // the whole request in one segment
        // The caster hangs up mid-stream: the client notices and is closed.
        ASSERT_TRUE(PumpUntil([&] { return client.IsConnected() == 0; }));
        EXPECT_EQ(client.SendText(L"$GPGGA"), 0);
    }
    // A refused connection reports failure and leaves the client closed.
    const int nobody = FreeLoopbackPort();
    CClientSocket client(&settings);
    EXPECT_EQ(client.Connect(L"127.0.0.1", static_cast<UINT>(nobody)), 0);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.SendNtripRequest(false), 0);
}

// A window whose handler runs inside the client's waiting send, as the main
// timer's watchdog and GGA upload do.
class ReentrantCaller : public Window {
public:
    explicit ReentrantCaller(CClientSocket& client) : client_(client) {
        EXPECT_TRUE(CreateWindowObject(L"Reentrant", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    }
    ~ReentrantCaller() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg != WM_USER) return Window::WindowProc(msg, wParam, lParam);
        sent = client_.SendText(L"$GPGGA\r\n");
        connected = client_.Connect(L"127.0.0.1", static_cast<UINT>(wParam));
        stillConnected = client_.IsConnected();
        return 0;
    }
    int sent = -1, connected = -1, stillConnected = -1;

private:
    CClientSocket& client_;
};

TEST(NtripClient, ASendTheCasterNeverTakesGivesUpAndCallsFromInsideItWaitTheirTurn) {
    PlatformClock::UseManualClock(1765540800000);
    std::atomic<bool> release{false};
    // Takes the request, then reads nothing more until released.
    ScriptedCaster caster([&](int, const std::string&) {
        for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    RealtimePar settings;
    settings.strNetMountpoint = L"M";
    CClientSocket client(&settings);
    ASSERT_EQ(client.Connect(L"127.0.0.1", static_cast<UINT>(caster.port)), 1);
    ASSERT_EQ(client.SendNtripRequest(false), 1);
    ReentrantCaller caller(client);
    PostMessageW(caller.GetSafeHwnd(), WM_USER, static_cast<WPARAM>(caster.port), 0);

    // Once the send waits, time passes on the platform clock; in real time the
    // caster lets go a little later, so that a send without a deadline ends too.
    const DWORD start = GetTickCount();
    std::thread clock([&] {
        WaitUntilOtherThreadsBlocked(kWaitLimit.count());
        AdvanceClock(CClientSocket::kSendTimeoutMs + 500);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        release = true;
    });
    const std::string stream(32 << 20, 'x');  // far more than the socket buffers hold
    const int sent = client.SendBytes(stream.data(), static_cast<int>(stream.size()));
    release = true;
    clock.join();
    PlatformClock::UseRealClock();

    EXPECT_EQ(sent, 0) << "the send waited past its deadline";
    EXPECT_GE(GetTickCount() - start, CClientSocket::kSendTimeoutMs);
    EXPECT_EQ(client.IsConnected(), 0);
    // The calls made from inside the waiting send failed without touching it.
    EXPECT_EQ(caller.sent, 0);
    EXPECT_EQ(caller.connected, 0);
    EXPECT_EQ(caller.stillConnected, 1);
}

namespace {
// Closes the client and asks the program to end, as an orderly exit does.
class ExitRequester : public Window {
public:
    explicit ExitRequester(CClientSocket& client) : client_(client) {
        EXPECT_TRUE(CreateWindowObject(L"Exit", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    }
    ~ExitRequester() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg != WM_USER) return Window::WindowProc(msg, wParam, lParam);
        client_.Close();
        PostQuitMessage(18);
        return 0;
    }

private:
    CClientSocket& client_;
};
}  // namespace

TEST(NtripClient, AnExitEndsASendThatWaitsOnAFloodingCasterAtOnce) {
    PlatformClock::UseManualClock(1765540800000);
    std::atomic<bool> stop{false};
    // Floods the client with corrections and reads nothing.
    ScriptedCaster caster([&](int client, const std::string&) {
        const std::string burst(16384, 'x');
        while (!stop)
            if (::send(client, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    RealtimePar settings;
    CClientSocket client(&settings);
    ASSERT_EQ(client.Connect(L"127.0.0.1", static_cast<UINT>(caster.port)), 1);
    ExitRequester exit(client);
    // Handled only inside the send's wait: the buffers hold far less than the send.
    PostMessageW(exit.GetSafeHwnd(), WM_USER, 0, 0);
    const DWORD start = GetTickCount();
    const std::string stream(32 << 20, 'x');
    EXPECT_EQ(client.SendBytes(stream.data(), static_cast<int>(stream.size())), 0);
    EXPECT_EQ(GetTickCount(), start) << "the send waited on the clock after the close";
    EXPECT_EQ(client.IsConnected(), 0);
    // The quit message is still there for the program's own loop.
    MSG msg{};
    bool quit = false;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
    stop = true;
    PlatformClock::UseRealClock();
}

TEST(PositionServer, BroadcastsAndDropsAClientThatStopsReading) {
    const int port = FreeLoopbackPort();
    CServerSocket server;
    EXPECT_EQ(server.SendTextToAll(L"$NAV,x*00\r\n"), 0);  // not listening
    ASSERT_EQ(server.Listen(static_cast<UINT>(port)), 1);
    EXPECT_EQ(server.SendTextToAll(L"$NAV,x*00\r\n"), 0);  // nobody connected

    std::vector<int> clients;
    for (size_t i = 0; i < 50; ++i) {  // the backlog is 5: let the server accept as they come
        clients.push_back(ConnectTo(port, i == 7 ? 2048 : 0));  // client 7 will stop reading
        ASSERT_TRUE(PumpUntil([&] { return server.ClientCount() == i + 1; }));
    }
    const int stalled = clients[7];
    Send(clients[3], "bytes from a client are read and dropped\r\n");

    const std::wstring sentence = L"$NAV,2026-12-12,08:05:07,22.5000000000,-113.2500000000,12.500,Dif 3D,*5C\r\n";
    std::vector<std::string> received(50);
    for (int round = 0; round < 40000; ++round) {
        ASSERT_EQ(server.SendTextToAll(sentence), 1);
        if (round % 64 != 0 && server.ClientCount() == 50) continue;
        PumpUntilIdle();
        for (int i = 0; i < 50; ++i) {
            if (clients[static_cast<size_t>(i)] == stalled) continue;
            char buf[65536];
            ssize_t n;
            while ((n = recv(clients[static_cast<size_t>(i)], buf, sizeof buf, MSG_DONTWAIT)) > 0)
                received[static_cast<size_t>(i)].append(buf, static_cast<size_t>(n));
        }
        if (server.ClientCount() == 49) break;
    }
    EXPECT_EQ(server.ClientCount(), 49u);  // the stalled client was dropped, the UI never blocked
    const std::string bytes(sentence.begin(), sentence.end());
    for (int i = 0; i < 50; ++i) {
        if (clients[static_cast<size_t>(i)] == stalled) continue;
        const std::string& r = received[static_cast<size_t>(i)];
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.size() % bytes.size(), 0u) << i;  // only whole sentences
        EXPECT_EQ(r.substr(0, bytes.size()), bytes);
    }

    close(clients[12]);  // a client leaves: the others go on
    ASSERT_TRUE(PumpUntil([&] {
        server.SendTextToAll(sentence);
        return server.ClientCount() == 48;
    }));
    server.CloseAll();
    EXPECT_EQ(server.bListening, 0);
    EXPECT_EQ(server.SendTextToAll(sentence), 0);
    ASSERT_EQ(server.Listen(static_cast<UINT>(port)), 1);  // a restart gets the port back
    for (int fd : clients) close(fd);
}
