#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPort.h"
#include "receiver/SerialPortMap.h"
#include "tests/receiver/PtyPair.h"
#include "tests/receiver/TestBytes.h"
#include "tests/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <time.h>
#include <utility>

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

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Bytes waiting to be read on a descriptor.
int Queued(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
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

// On the manual clock a wait of the UI thread for a port thread that does not
// end moves the clock: an unchanged tick count shows that nothing waited.
class SerialPortManualClockTest : public SerialPortTest {
protected:
    void SetUp() override
    {
        SerialPortTest::SetUp();
        PlatformClock::UseManualClock(1765540800000);
    }
    void TearDown() override
    {
        PlatformClock::UseRealClock();
        SerialPortTest::TearDown();
    }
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
    std::string heard;
    const auto line = [](const std::string& h) { return h.find("\r\n") != std::string::npos; };
    EXPECT_TRUE(ReadUntil(pty.Master(), heard, line));
    EXPECT_EQ(heard, "$JI\r\n");
    // Queued writes leave through the writer thread.
    const uint8_t queued[] = {'$', 'J', 'O', 'F', 'F', '\r', '\n'};
    ASSERT_TRUE(port.PostWrite(queued, sizeof queued));
    heard.clear();
    EXPECT_TRUE(ReadUntil(pty.Master(), heard, line));
    EXPECT_EQ(heard, "$JOFF\r\n");

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Close();  // harmless
    EXPECT_FALSE(port.Write(L"$JI\r\n"));
    EXPECT_EQ(port.EscapeFunction(CLRDTR), 0u);
    ASSERT_TRUE(port.Open(3, 57600));  // reused
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortManualClockTest, CloseReturnsPromptlyWhileTheUiThreadIsBusy)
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
    const DWORD before = GetTickCount();
    port.Close();
    flood = false;
    peer.join();
    EXPECT_EQ(GetTickCount(), before) << "Close waited out its limit";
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

TEST_F(SerialPortTest, HungUpLineClosesThePortWhichOpensAgainOnceTheLineIsBack)
{
    Collector owner;
    CSerialPort port;
    port.SetNotify(owner.GetSafeHwnd(), UM_GPSDATA);
    ASSERT_TRUE(port.Open(3, 57600));
    ASSERT_TRUE(pty.Send(Text("$BIN")));
    ASSERT_TRUE(PumpUntil([&] { return owner.bytes.size() == 4; }));

    // A hung-up tty polls readable for ever and reads 0 bytes: the reader must
    // give up on it instead of spinning, and say so as a failed write does.
    const bool sameLine = pty.HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !port.IsOpen(); })) << "the hang-up went unnoticed";
    EXPECT_TRUE(port.LineLost());
    EXPECT_FALSE(port.Write(L"$JI\r\n"));
    const double cpu0 = ProcessCpuSeconds();
    std::this_thread::sleep_for(Ms(500));
    EXPECT_LT(ProcessCpuSeconds() - cpu0, 0.25) << "something still spins on the dead line";
    EXPECT_EQ(owner.bytes.size(), 4u);

    // Plugged back in: the device opens again (a new pty when the old one died).
    PtyPair replugged;
    PtyPair& line = sameLine ? pty : replugged;
    SerialPortMap::Set(3, line.Path());
    ASSERT_TRUE(port.Open(3, 57600));
    EXPECT_FALSE(port.LineLost());
    ASSERT_TRUE(line.Send(Text("back")));
    ASSERT_TRUE(PumpUntil([&] { return owner.bytes.size() == 8; }));
    EXPECT_EQ(std::string(owner.bytes.begin() + 4, owner.bytes.end()), "back");
    port.Close();
    EXPECT_FALSE(port.LineLost());
}

TEST_F(SerialPortManualClockTest, CloseStopsAWriterBlockedOnAFullLine)
{
    CSerialPort port;
    ASSERT_TRUE(port.Open(3, 57600));
    // Far more than a pty takes while nobody reads the other end.
    const std::vector<uint8_t> flood(1 << 18, 'x');
    ASSERT_TRUE(port.PostWrite(flood.data(), flood.size()));
    AdvanceClock(500);  // the writer looks at its queue between its waits
    ASSERT_TRUE(PumpUntil([&] { return Queued(pty.Master()) > 0; })) << "the writer never started";
    const DWORD before = GetTickCount();
    port.Close();
    EXPECT_EQ(GetTickCount(), before) << "Close waited for the writer";
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortManualClockTest, HandlerClosesAndReopensOrDestroysItsPort)
{
    enum class Action { CloseAndOpen, Destroy };
    for (Action action : {Action::CloseAndOpen, Action::Destroy}) {
        SCOPED_TRACE(action == Action::CloseAndOpen ? "close and open" : "destroy");
        Collector owner;
        auto port = std::make_unique<CSerialPort>();
        port->SetNotify(owner.GetSafeHwnd(), UM_GPSDATA);
        ASSERT_TRUE(port->Open(3, 57600));
        DWORD before = 0, after = 0;
        bool reopened = false, handled = false;
        owner.onData = [&] {
            if (std::exchange(handled, true)) return;
            before = GetTickCount();
            if (action == Action::Destroy) {
                port.reset();
            } else {
                port->Close();
                reopened = port->Open(3, 57600);
            }
            after = GetTickCount();
        };
        ASSERT_TRUE(pty.Send(Text("!")));
        ASSERT_TRUE(PumpUntil([&] { return !owner.bytes.empty(); }));
        EXPECT_EQ(after, before) << "the handler waited for the reader that waits for it";
        if (action == Action::Destroy) {
            EXPECT_EQ(port, nullptr);
            continue;
        }
        ASSERT_TRUE(reopened);
        // One reader serves the line again: every byte arrives once, in order.
        std::string sent;
        for (int i = 0; i < 50; ++i) {
            const std::string chunk = "<" + std::to_string(i) + ">";
            sent += chunk;
            ASSERT_TRUE(pty.Send(Text(chunk)));
        }
        ASSERT_TRUE(PumpUntil([&] { return owner.bytes.size() >= 1 + sent.size(); }));
        EXPECT_EQ(std::string(owner.bytes.begin(), owner.bytes.end()), "!" + sent);
        port->Close();
    }
}

}  // namespace
