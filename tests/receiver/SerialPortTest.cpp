#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPort.h"
#include "receiver/SerialPortMap.h"
#include "tests/receiver/PtyPair.h"
#include "tests/receiver/TestBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <poll.h>
#include <thread>

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// A window on the test's thread that collects what a port hands it.
class Collector : public Window {
public:
    Collector() { CreateWindowObject(L"Collector", L"", WS_OVERLAPPED, 0, RECT{}, 0, 0); }
    ~Collector() override { DestroyWindow(GetSafeHwnd()); }
    ByteVec bytes;
    std::vector<std::string> order;  // "owner 5", "second 5"
    std::string name = "owner";
    std::function<void()> onData;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != UM_GPSDATA) return Window::WindowProc(msg, w, l);
        const auto* p = reinterpret_cast<const uint8_t*>(w);
        bytes.insert(bytes.end(), p, p + l);
        if (log) log->push_back(name + " " + std::to_string(l));
        if (onData) onData();
        return 0;
    }
    std::vector<std::string>* log = nullptr;
};

// Handles sent messages until `done` or the real-time limit.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    const auto end = SteadyClock::now() + Ms(limitMs);
    while (SteadyClock::now() < end) {
        PumpUntilIdle();
        if (done()) return true;
        std::this_thread::sleep_for(Ms(2));
    }
    return done();
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformClock::UseRealClock();
        ASSERT_FALSE(pty.Path().empty());
        SerialPortMap::Set(3, pty.Path());
    }
    void TearDown() override { SerialPortMap::ClearAll(); }
    PtyPair pty;
};

TEST_F(SerialPortTest, DeliversChunksToOwnerThenSecondWindow)
{
    Collector owner, second;
    std::vector<std::string> log;
    owner.log = second.log = &log;
    second.name = "second";
    CSerialPort port;
    EXPECT_FALSE(port.Open(9, 57600));  // not mapped to any host device
    ASSERT_TRUE(port.Open(3, 57600));
    EXPECT_TRUE(port.Open(3, 9600));  // already open: nothing changes
    EXPECT_EQ(port.Baud(), 57600u);
    port.SetNotify(owner.GetSafeHwnd(), UM_GPSDATA);
    port.SetSecondNotify(second.GetSafeHwnd(), UM_GPSDATA);
    const ByteVec payload = Text("$>JI,PLG20461,1\r\n");
    ASSERT_TRUE(pty.Send(payload));
    ASSERT_TRUE(PumpUntil([&] { return second.bytes.size() >= payload.size(); }));
    EXPECT_EQ(owner.bytes, payload);
    EXPECT_EQ(second.bytes, payload);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].substr(0, 5), "owner");
    EXPECT_EQ(log[1].substr(0, 6), "second");
    EXPECT_EQ(log[0].substr(6), log[1].substr(7));  // the same chunk length

    port.ClearSecondNotify();
    ASSERT_TRUE(port.SetBaud(19200));
    EXPECT_FALSE(port.SetBaud(12345));  // no such line rate
    ASSERT_TRUE(pty.Send(Text("abc")));
    ASSERT_TRUE(PumpUntil([&] { return owner.bytes.size() == payload.size() + 3; }));
    EXPECT_EQ(second.bytes.size(), payload.size());

    // Commands go out whole; modem-line calls are recorded.
    ASSERT_TRUE(port.Write(L"$JI\r\n"));
    EXPECT_NE(port.EscapeFunction(CLRDTR), 0u);
    EXPECT_EQ(port.ModemLineLog().size(), 1u);
    char got[16] = {};
    pollfd p = {pty.Master(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_EQ(std::string(got, size_t(read(pty.Master(), got, sizeof got))), "$JI\r\n");
    // Queued writes leave through the writer thread.
    const uint8_t queued[] = {'$', 'J', 'O', 'F', 'F', '\r', '\n'};
    ASSERT_TRUE(port.PostWrite(queued, sizeof queued));
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(std::string(got, size_t(read(pty.Master(), got, sizeof got))), "$JOFF\r\n");

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Close();  // harmless
    EXPECT_FALSE(port.Write(L"$JI\r\n"));
    EXPECT_EQ(port.EscapeFunction(CLRDTR), 0u);
    ASSERT_TRUE(port.Open(3, 57600));  // reused
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortTest, CloseReturnsPromptlyWhileTheUiThreadIsBusy)
{
    Collector owner;
    CSerialPort port;
    ASSERT_TRUE(port.Open(3, 57600));
    port.SetNotify(owner.GetSafeHwnd(), UM_GPSDATA);
    std::atomic<bool> flood{true};
    std::thread peer([&] {
        const ByteVec chunk(256, 'x');
        while (flood) {
            pty.Send(chunk);
            std::this_thread::sleep_for(Ms(1));
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return !owner.bytes.empty(); }));
    // Busy: the reader is now blocked in its send to this thread.
    std::this_thread::sleep_for(Ms(300));
    const auto t0 = SteadyClock::now();
    port.Close();
    const auto took = std::chrono::duration_cast<Ms>(SteadyClock::now() - t0).count();
    flood = false;
    peer.join();
    EXPECT_LT(took, 100);
    EXPECT_FALSE(port.IsOpen());
    const size_t seen = owner.bytes.size();
    PumpUntilIdle();
    EXPECT_EQ(owner.bytes.size(), seen);  // nothing arrives after Close
}

TEST_F(SerialPortTest, FailedWriteInsideTheHandlerClosesWithoutDeadlock)
{
    Collector owner;
    CSerialPort port;
    ASSERT_TRUE(port.Open(3, 57600));
    port.SetNotify(owner.GetSafeHwnd(), UM_GPSDATA);
    bool wrote = true;
    owner.onData = [&] {
        pty.CloseMaster();  // the line goes away under the handler
        wrote = port.Write(L"$JOFF\r\n");
    };
    ASSERT_TRUE(pty.Send(Text("data")));
    ASSERT_TRUE(PumpUntil([&] { return !owner.bytes.empty(); }));
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(L"$JOFF\r\n"));

    // The next Open joins what that close left and works on a new line.
    PtyPair other;
    SerialPortMap::Set(4, other.Path());
    owner.onData = nullptr;
    owner.bytes.clear();
    ASSERT_TRUE(port.Open(4, 57600));
    ASSERT_TRUE(other.Send(Text("again")));
    ASSERT_TRUE(PumpUntil([&] { return owner.bytes.size() == 5; }));
    port.Close();
}

}  // namespace
