// Asynchronous sockets over real loopback TCP, notified through the message loop.
#include "CoreTestSupport.h"

#include "platform/core/AsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// Records every notification with the thread it ran on.
struct Log {
    // Add pushes to both vectors, so index i in events and index i in threads describe the same
    // notification.
    std::vector<std::string> events;
    std::vector<DWORD> threads;
    void Add(const std::string& e)
    {
        events.push_back(e);
        threads.push_back(GetCurrentThreadId());
    }
};

// The server end of one connection. It keeps only a reference to the log, so the Log must outlive
// the peer; the tests declare it before the sockets.
class EchoPeer : public CAsyncSocket {
public:
    explicit EchoPeer(Log& log) : m_log(log) {}
    void OnReceive(int err) override
    {
        char buf[4000];
        int n = Receive(buf, sizeof buf);
        m_log.Add("server receive " + std::to_string(err));
        // Receive gives 0 at the end of the stream and SOCKET_ERROR on failure. Both skip the
        // echo, and neither may reach the cast to size_t.
        if (n > 0) {
            std::string text(buf, static_cast<size_t>(n));
            // The echo goes out before the Close below, so the client can still read its bytes
            // before it learns of the hang-up.
            Send(buf, n);
            if (text.find("bye") != std::string::npos)
                Close();  // the server hangs up after echoing the farewell
        }
    }
    void OnClose(int err) override { m_log.Add("server close " + std::to_string(err)); }

private:
    Log& m_log;
};

class Listener : public CAsyncSocket {
public:
    explicit Listener(Log& log) : m_log(log) {}
    // Owns the accepted peers. Each socket object sits behind its own pointer, so its address
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<EchoPeer>> peers;
    void OnAccept(int err) override
    {
        m_log.Add("accept " + std::to_string(err));
        auto peer = std::make_unique<EchoPeer>(m_log);
        // A peer joins the list only once its accept has succeeded; otherwise it is destroyed at
        // the end of this call. A non-empty list therefore means an accepted connection.
        if (Accept(*peer))
            peers.push_back(std::move(peer));
    }

private:
    Log& m_log;
};

class Client : public CAsyncSocket {
public:
    explicit Client(Log& log) : m_log(log) {}
    std::string received;
    bool closed = false;
    // -1 means that OnConnect has not run yet, 0 that the connection stands, and another value is
    // the error. Tests wait on the change from -1.
    int connectError = -1;
    void OnConnect(int err) override
    {
        connectError = err;
        m_log.Add("connect " + std::to_string(err));
        // 9 counts the letters and the space without the terminating zero, so the echo compares
        // equal to "hello bye".
        if (err == 0)
            Send("hello bye", 9);
    }
    // TCP keeps no message borders, so an echo may come in pieces. Appending gives the same text
    // however it was split.
    void OnReceive(int) override
    {
        char buf[4000];
        int n = Receive(buf, sizeof buf);
        if (n > 0)
            received.append(buf, static_cast<size_t>(n));
        m_log.Add("client receive");
    }
    void OnClose(int err) override
    {
        closed = true;
        m_log.Add("client close " + std::to_string(err));
    }

private:
    Log& m_log;
};

class CoreSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kernel delivers loopback traffic in real time, so a manual clock would leave the
        // watchdog timer out of step with it.
        PlatformClock::UseRealClock();
        watchdog.Create(0, 0);
        watchdog.onMessage = [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_TIMER)
                timedOut = true;
            return 0;
        };
        // One timer of 20 seconds covers the whole test, not each wait: it starts here once, and
        // timedOut is never cleared.
        SetTimer(watchdog.GetSafeHwnd(), 1, 20000);
    }
    void TearDown() override { KillTimer(watchdog.GetSafeHwnd(), 1); }
    // Runs the loop until 'done' or the watchdog.
    bool RunUntil(const std::function<bool()>& done)
    {
        // The watchdog flag is part of the loop's condition, so a notification that never comes
        // ends the wait with false instead of hanging the run. After a time-out, later waits give
        // false too.
        RunModalLoop([&] { return done() || timedOut; });
        return !timedOut;
    }
    ProbeWindow watchdog;
    bool timedOut = false;
};

TEST_F(CoreSocketTest, LoopbackEchoWithEveryNotificationOnTheLoopThread)
{
    ASSERT_TRUE(AfxSocketInit());
    Log log;
    Listener listener(log);
    // Port 0 lets the system pick a free port, so runs do not collide. GetSockName below reads
    // back the number the client needs.
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
    ASSERT_TRUE(listener.Listen(5));
    EXPECT_TRUE(listener.Listen(5));  // a second listen changes nothing
    std::wstring address;
    UINT port = 0;
    ASSERT_TRUE(listener.GetSockName(address, port));
    EXPECT_EQ(address, L"127.0.0.1");
    ASSERT_NE(port, 0u);

    Client client(log);
    ASSERT_TRUE(client.Create());
    // A non-blocking connect normally returns false with WSAEWOULDBLOCK while the handshake goes
    // on. That is no failure: the outcome comes later through OnConnect.
    if (!client.Connect(L"localhost", port)) {
        ASSERT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    }
    // The client's close is the last link of the chain: connect, send, accept, echo, server Close,
    // client OnClose. Waiting for it covers all the earlier steps.
    ASSERT_TRUE(RunUntil([&] { return client.closed; }));

    EXPECT_EQ(client.received, "hello bye");
    EXPECT_EQ(client.connectError, 0);
    // The data is delivered before the close, and the close comes once.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "client close 0");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "client close 0"), 1);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "accept 0"), 1);
    for (DWORD t : log.threads)
        EXPECT_EQ(t, GetCurrentThreadId());
    // After the peer closed, reading gives 0 and sending fails without a signal.
    char buf[8];
    EXPECT_EQ(client.Receive(buf, sizeof buf), 0);
    int sent = 0;
    // The first sends after the peer's close may still succeed, because the kernel learns of the
    // closed end only from the peer's reply. Hence up to 50 tries, stopping at the first error.
    for (int i = 0; i < 50 && sent != SOCKET_ERROR; i++)
        sent = client.Send("x", 1);
    EXPECT_EQ(sent, SOCKET_ERROR);
    client.Close();
    listener.Close();

    // A restarted server gets its port back at once.
    Listener again(log);
    // The server side hung up first, so its old connection may still linger on this port in TCP's
    // closing state. Binding must succeed all the same.
    EXPECT_TRUE(again.Create(port));
    EXPECT_TRUE(again.Listen());
}

TEST_F(CoreSocketTest, RefusedConnectionIsReportedThroughOnConnect)
{
    UINT port = 0;
    {
        // The probe binds a port the system picks but never listens. Its destruction at the end of
        // the block frees the number, leaving a port where a connection is refused.
        CAsyncSocket probe;
        ASSERT_TRUE(probe.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
        std::wstring address;
        probe.GetSockName(address, port);
    }  // nobody listens on it now
    Log log;
    Client client(log);
    ASSERT_TRUE(client.Create());
    EXPECT_FALSE(client.Connect(L"127.0.0.1", port) && client.connectError == 0);
    ASSERT_TRUE(RunUntil([&] { return client.connectError != -1; }));
    EXPECT_EQ(client.connectError, WSAECONNREFUSED);
    EXPECT_TRUE(client.received.empty());
}

TEST_F(CoreSocketTest, HeldNotificationsArriveWhenReleased)
{
    Log log;
    Listener listener(log);
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    std::wstring address;
    UINT port = 0;
    listener.GetSockName(address, port);
    listener.HoldNotifications(true);
    Client client(log);
    client.Create();
    client.Connect(L"127.0.0.1", port);
    // The client connects although nothing has been accepted: the kernel completes the handshake
    // for a listening socket and queues the connection.
    ASSERT_TRUE(RunUntil([&] { return client.connectError == 0; }));
    // Lets whatever is already queued be delivered, so that an empty peers list shows the notice
    // was held and not merely late.
    PumpUntilIdle();
    EXPECT_TRUE(listener.peers.empty());
    listener.HoldNotifications(false);
    ASSERT_TRUE(RunUntil([&] { return !listener.peers.empty(); }));
}

// A peer that reads only once told to.
class LazyPeer : public CAsyncSocket {
public:
    // While this is false OnReceive leaves the bytes unread, so the kernel's buffers fill and the
    // sender finally gets WSAEWOULDBLOCK.
    bool reading = false;
    size_t received = 0;
    void OnReceive(int) override
    {
        if (reading)
            Drain();
    }
    // Reads until Receive gives 0 or an error, which on a live connection means nothing more is
    // waiting for now. The test calls it directly, OnReceive only while reading is set.
    void Drain()
    {
        char buf[65536];
        int n;
        while ((n = Receive(buf, sizeof buf)) > 0)
            received += static_cast<size_t>(n);
    }
};

// Accepts one peer of the kind given.
template <class Peer>
class OnePeerListener : public CAsyncSocket {
public:
    std::unique_ptr<Peer> peer;
    void OnAccept(int) override
    {
        // A second accept would replace and destroy the first peer, so a test using this listener
        // makes one connection only.
        peer = std::make_unique<Peer>();
        Accept(*peer);
    }
};
using LazyListener = OnePeerListener<LazyPeer>;

class Flooder : public CAsyncSocket {
public:
    size_t sent = 0;
    bool blocked = false;
    int sendNotices = 0;
    // Separates the notice that reports room again from the one that comes with the connection,
    // which arrives while blocked is still false.
    int sendNoticesWhileBlocked = 0;
    bool flooded = false;
    void OnSend(int) override
    {
        sendNotices++;
        if (blocked)
            sendNoticesWhileBlocked++;
        // Must be cleared before Flood, which sets it again. First notice: blocked goes false,
        // Flood fills the buffer, blocked becomes true. Second notice: it counts as one while
        // blocked, and flooded prevents another flood.
        blocked = false;
        if (!flooded) {  // the first notice comes with the connection
            flooded = true;
            Flood();
        }
    }
    void Flood()
    {
        std::string chunk(65536, 'x');
        for (;;) {
            int n = Send(chunk.data(), static_cast<int>(chunk.size()));
            if (n == SOCKET_ERROR) {
                // Only a full buffer counts as blocked. After another error the flag stays false,
                // and the test's wait ends with the watchdog.
                blocked = GetLastError() == WSAEWOULDBLOCK;
                return;
            }
            // Send may take only part of the chunk, so the count adds n and not 65536.
            sent += static_cast<size_t>(n);
        }
    }
};

// A full send buffer gives WSAEWOULDBLOCK; OnSend tells when the peer has read
// enough to go on.
TEST_F(CoreSocketTest, FullSendBufferIsReportedAndOnSendSignalsRoomAgain)
{
    LazyListener listener;
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    std::wstring address;
    UINT port = 0;
    listener.GetSockName(address, port);
    Flooder flooder;
    ASSERT_TRUE(flooder.Create());
    flooder.Connect(L"127.0.0.1", port);
    ASSERT_TRUE(RunUntil([&] { return flooder.blocked && listener.peer; }));
    EXPECT_GT(flooder.sent, 0u);
    int noticesBefore = flooder.sendNotices;

    // Set before Drain, so that bytes arriving after the direct call are read by OnReceive as
    // well.
    listener.peer->reading = true;
    listener.peer->Drain();
    ASSERT_TRUE(RunUntil([&] { return flooder.sendNoticesWhileBlocked > 0; }));
    EXPECT_EQ(flooder.sendNotices, noticesBefore + 1);
    EXPECT_GT(flooder.Send("more", 4), 0);
    // The four bytes of "more" were sent outside Flood and are not in flooder.sent, hence the + 4.
    // Equal totals show that nothing was lost or doubled.
    ASSERT_TRUE(RunUntil([&] { return listener.peer->received == flooder.sent + 4; }));
}

// Reads a little at each notice: slower than its peer sends, as a reader that
// decodes what it reads is.
class ChunkReader : public CAsyncSocket {
public:
    size_t received = 0;
    void OnReceive(int) override
    {
        // With 16 bytes a notice, one 65536-byte chunk of the sender takes 4096 notices, so the
        // socket is practically never drained.
        char buf[16];
        const int n = Receive(buf, sizeof buf);
        if (n > 0)
            received += static_cast<size_t>(n);
    }
};

using ChunkListener = OnePeerListener<ChunkReader>;

// A peer that sends as fast as TCP allows keeps its socket readable for ever:
// the timers, a paint and the quit message still get their turn, since a
// socket's next notice waits behind them.
TEST_F(CoreSocketTest, ASocketThatStaysReadableLeavesTimersPaintAndQuitTheirTurn)
{
    ChunkListener listener;
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, L"127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    std::wstring address;
    UINT port = 0;
    listener.GetSockName(address, port);
    // A plain blocking socket on its own thread: the sender does not depend on the message loop
    // whose fairness is measured.
    const int sender = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string chunk(65536, 'x');
        // MSG_NOSIGNAL turns a send on a broken connection into an error return instead of
        // SIGPIPE, so the thread leaves its loop and can be joined.
        while (!stop && ::send(sender, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    });

    // Wakes the loops below now and then, should the flood ever stop.
    const uintptr_t wake = SetTimer(0, 0, 100);
    ProbeWindow ticker;
    ticker.Create();
    int ticks = 0, paints = 0;
    ticker.onMessage = [&](UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && id == 7)
            ++ticks;
        if (msg == WM_PAINT)
            ++paints;
        return 0;
    };
    // Each wait is bounded in real time by its own clock: the watchdog timer is
    // one of the things a starved loop would never run.
    const auto runUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // done is asked once more after the loop, since the loop also ends at the deadline. A wait
        // that merely ran out of time gives false.
        return RunModalLoop([&] { return done() || std::chrono::steady_clock::now() > end; }) && done();
    };
    // 1 << 20 bytes are 65536 reads of 16 bytes, so the flood is well under way before the timer
    // and the paint are requested.
    ASSERT_TRUE(runUntil([&] { return listener.peer && listener.peer->received > (1u << 20); }));
    SetTimer(ticker.GetSafeHwnd(), 7, 10);
    InvalidateRect(ticker.GetSafeHwnd(), nullptr, FALSE);
    const size_t before = listener.peer->received;
    EXPECT_TRUE(runUntil([&] { return ticks >= 5 && paints >= 1; }))
        << ticks << " ticks, " << paints << " paints while " << listener.peer->received - before << " bytes came";
    // Shows that data kept coming during the wait; on a quiet socket the ticks and the paint would
    // prove nothing.
    EXPECT_GT(listener.peer->received, before);
    KillTimer(ticker.GetSafeHwnd(), 7);

    PostQuitMessage(5);
    bool quitCame = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // RunModalLoop returns false when a quit message ends it and true when its condition does, so
    // the negated result tells the quit from the deadline.
    while (!quitCame && std::chrono::steady_clock::now() < end)
        quitCame = !RunModalLoop([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_TRUE(quitCame) << "the quit message never came while the socket stayed readable";
    MSG quit;
    // Removes a quit message that may still be queued, which would end the loops of a later test
    // on this thread.
    PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);

    stop = true;
    // Closing the peer and shutting down the sender release a send that is blocked on a full
    // buffer. Only then can join return, and the descriptor is closed after the thread has stopped
    // using it.
    listener.peer->Close();
    shutdown(sender, SHUT_RDWR);
    flood.join();
    close(sender);
    KillTimer(0, wake);
}

TEST(CoreSocketInit, ForcedFailureIsReported)
{
    SocketTestHooks::ForceSocketInitFailure(true);
    EXPECT_FALSE(AfxSocketInit());
    // The hook is global state, so it is switched off again here; the last call shows that a
    // failed start can be repeated with success.
    SocketTestHooks::ForceSocketInitFailure(false);
    EXPECT_TRUE(AfxSocketInit());
}

TEST(CoreSocketResolve, NumericAndLocalNamesResolveOthersFail)
{
    uint32_t a = 0;
    ASSERT_TRUE(ResolveIPv4(L"10.1.2.3", &a));
    EXPECT_EQ(a, htonl(0x0A010203));
    ASSERT_TRUE(ResolveIPv4(L"localhost", &a));
    EXPECT_EQ(a, htonl(0x7F000001));
    for (LPCWSTR bad : {L"", L"\u6d4b\u8bd5.example"}) {
        EXPECT_FALSE(ResolveIPv4(bad, &a));
        EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    }
}

} // namespace
