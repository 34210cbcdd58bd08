// The data link over ptys standing in for the receiver's ports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "receiver/SerialPortMap.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/LinkStatusTable.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "tests/link/LinkTestSupport.h"

namespace {
// One pty: the program opens the slave path as its COM port; the test reads
// and writes the master side as the device would.
struct Pty {
    Pty() {
        char name[128];
        termios raw{};
        cfmakeraw(&raw);
        EXPECT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        path = name;
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    // Reads what the program wrote until `what` has come `times` times (the tests' generous limit).
    std::string ReadUntil(const std::string& what, int times) {
        std::string out;
        ::ReadUntil(master, out, [&](const std::string& heard) {
            int n = 0;
            for (size_t at = heard.find(what); at != std::string::npos; at = heard.find(what, at + 1)) ++n;
            return n >= times;
        });
        return out;
    }
    std::string Drain() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int master = -1, slave = -1;
    std::string path;
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(DataLink, ModuleModeOpenCloseAndReset) {
    Pty receiver, module;
    SerialPortMap::Set(1, receiver.path);
    SerialPortMap::Set(3, module.path);
    ParameterSet settings;
    settings.m_PublicPar.GPRSCOM.nCOM = 3;
    settings.m_PublicPar.GPRSCOM.nBaud = 115200;
    settings.m_RealtimePar.nExtSourceConnectMode = 2;
    settings.m_RealtimePar.bAutoConnect = 1;
    CSerialPort receiverPort;
    ASSERT_TRUE(receiverPort.Open(1, 115200));
    std::vector<int> states;
    CDataLink link(&settings, &receiverPort, [&](int code, const std::wstring&) { states.push_back(code); });
    CollectorWindow frame;
    link.SetNotify(frame.GetSafeHwnd(), 0x779);

    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.DescribeTarget(), L"COM3:115200");
    EXPECT_EQ(Count(module.ReadUntil("VARNO,OPEN,ON,ON\r\n", 2), "VARNO,OPEN,ON,ON\r\n"), 2);  // auto-connect, then the open itself

    // Bytes from the module reach the main frame.
    ASSERT_EQ(write(module.master, "ICY 200 OK\r\n", 12), 12);
    ASSERT_TRUE(PumpUntil([&] { return frame.bytes == "ICY 200 OK\r\n"; }));
    // Corrections forwarded to the receiver go out on the module port.
    const uint8_t rtcm[] = {0x59, 0x66, 0x40};
    EXPECT_TRUE(link.ForwardToReceiver(rtcm, sizeof rtcm));

    link.Reset(2);
    std::string afterReset = module.ReadUntil("VARNO,RESET,ON\r\n", 1);
    EXPECT_NE(afterReset.find("VARNO,CLOSE,\r\n"), std::string::npos);
    EXPECT_NE(afterReset.find("VARNO,RESET,ON\r\n"), std::string::npos);

    link.Close(true);
    EXPECT_EQ(Count(module.ReadUntil("VARNO,CLOSE,\r\n", 2), "VARNO,CLOSE,\r\n"), 2);  // with the receiver port open: twice
    EXPECT_FALSE(link.IsOpen());
    // Opened (the module starts its connection), reset, closed.
    EXPECT_EQ(states, (std::vector<int>{kLinkStartConnect, 113, 113}));
    receiverPort.Close();
    SerialPortMap::ClearAll();
}

TEST(DataLink, AFloodOfCorrectionsNeverWaitsForAModuleThatDoesNotRead) {
    Pty module;
    SerialPortMap::Set(3, module.path);
    ParameterSet settings;
    settings.m_PublicPar.GPRSCOM.nCOM = 3;
    settings.m_PublicPar.GPRSCOM.nBaud = 115200;
    settings.m_RealtimePar.nExtSourceConnectMode = 2;
    CDataLink link(&settings, nullptr);
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(module.ReadUntil("VARNO,OPEN,ON,ON\r\n", 1), "VARNO,OPEN,ON,ON\r\n");
    // Nobody reads the module's end: a hundred chunks of a caster's flood are
    // far more than the line and the link's queue hold together.
    const size_t chunk = 4000;
    std::vector<int> taken;
    for (int i = 0; i < 100; ++i) {
        const std::vector<uint8_t> bytes(chunk, static_cast<uint8_t>(i));
        if (link.ForwardToReceiver(bytes.data(), bytes.size())) taken.push_back(i);
    }
    // The port stays open through the flood (a write that gave up would have
    // closed it); what it could not take was dropped, the rest kept.
    EXPECT_TRUE(link.ModulePort().IsOpen());
    ASSERT_FALSE(taken.empty());
    EXPECT_LT(taken.size(), 100u);
    // Read now, the device gets every chunk the link took, whole and in order.
    std::string expected;
    for (int i : taken) expected.append(chunk, static_cast<char>(i));
    std::string got;
    ::ReadUntil(module.master, got, [&](const std::string& heard) { return heard.size() >= expected.size(); });
    EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
    // Once the line keeps up again, corrections pass as before.
    const uint8_t rtcm[] = {0x59, 0x66, 0x40};
    EXPECT_TRUE(link.ForwardToReceiver(rtcm, sizeof rtcm));
    EXPECT_EQ(module.ReadUntil(std::string(reinterpret_cast<const char*>(rtcm), sizeof rtcm), 1),
              std::string(reinterpret_cast<const char*>(rtcm), sizeof rtcm));
    link.Close(true);
    SerialPortMap::ClearAll();
}

namespace {
// The module link with the receiver port open (so a close says "VARNO,CLOSE,"
// twice), both on ptys, on the manual clock: the writer's time at a close runs
// only when the test moves the clock. Nobody reads the module's end until the
// test drains it.
class ClosingUnderAFlood : public ::testing::Test {
protected:
    static constexpr size_t kChunk = 1000;
    static constexpr const char* kOpen = "VARNO,OPEN,ON,ON\r\n";
    static constexpr const char* kClose = "VARNO,CLOSE,\r\n";

    void SetUp() override {
        PlatformClock::UseManualClock(1765540800000);
        SerialPortMap::Set(1, receiver_.path);
        SerialPortMap::Set(3, module_.path);
        settings_.m_PublicPar.GPRSCOM.nCOM = 3;
        settings_.m_PublicPar.GPRSCOM.nBaud = 115200;
        settings_.m_RealtimePar.nExtSourceConnectMode = 2;
        ASSERT_TRUE(receiverPort_.Open(1, 115200));
        ASSERT_TRUE(link_.Open());
        // The module hears the open before the flood: what a close drops from the
        // queue is then never the open itself.
        ASSERT_EQ(module_.ReadUntil(kOpen, 1), kOpen);
    }
    void TearDown() override {
        receiverPort_.Close();
        SerialPortMap::ClearAll();
        PlatformClock::UseRealClock();
    }
    // Forwards numbered chunks until the link's queue turns them away, then stops
    // the module's line as a device's flow control would (the pty's output
    // suspended: it takes no byte more) and floods on until the queue is full
    // again: the writer is then at a chunk, often cut short, it cannot finish.
    // No guess from the line's fill level: a pty takes bytes in steps its kernel
    // worker moves, late on a busy machine.
    void Flood() {
        bool stopped = false, refused = false;
        ASSERT_TRUE(PumpUntil([&] {
            for (int n = 0; n < 8 && !refused; ++n) {
                const auto i = static_cast<int>(sent_.size() % 251);
                const std::vector<uint8_t> bytes(kChunk, static_cast<uint8_t>(i));
                if (!link_.ForwardToReceiver(bytes.data(), bytes.size())) refused = true;
                else sent_.push_back(i);
            }
            if (refused && !stopped) {
                EXPECT_EQ(tcflow(module_.slave, TCOOFF), 0);
                stopped = true;
                refused = false;
            }
            return refused && link_.ModulePort().QueuedBytes() > 0;
        })) << "the queue never filled";
        pollfd p{module_.slave, POLLOUT, 0};
        ASSERT_EQ(poll(&p, 1, 0), 0) << "the stopped line still takes bytes";
    }
    // The module reads again: its line takes bytes once more.
    void Resume() { ASSERT_EQ(tcflow(module_.slave, TCOON), 0); }
    // What the module got after its open: whole chunks in the order sent, then
    // `tail`; false with the reason otherwise.
    ::testing::AssertionResult WholeChunksThen(const std::string& got, const std::string& tail) {
        if (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail) != 0)
            return ::testing::AssertionFailure() << "does not end in the expected words";
        const std::string body = got.substr(0, got.size() - tail.size());
        if (body.size() % kChunk != 0) return ::testing::AssertionFailure() << "a chunk was cut: " << body.size() << " bytes";
        std::string expected;
        for (size_t i = 0; i < body.size() / kChunk && i < sent_.size(); ++i)
            expected.append(kChunk, static_cast<char>(sent_[i]));
        if (body != expected) return ::testing::AssertionFailure() << "chunks spliced or out of order";
        return ::testing::AssertionSuccess() << body.size() / kChunk << " chunks";
    }

    Pty receiver_, module_;
    ParameterSet settings_;
    CSerialPort receiverPort_;
    CDataLink link_{&settings_, &receiverPort_};
    std::vector<int> sent_;
};
}  // namespace

TEST_F(ClosingUnderAFlood, TheCloseCommandFollowsTheChunkUnderWayWholeAndTheQueueIsDropped) {
    Flood();
    const DWORD before = GetTickCount();
    link_.Close(true);
    EXPECT_EQ(GetTickCount(), before) << "Close waited for the line";
    EXPECT_FALSE(link_.IsOpen());
    EXPECT_TRUE(link_.ModulePort().Finishing());
    // The module reads again: the chunk under way ends whole, the close commands
    // follow whole, and the corrections still queued at the close never come.
    Resume();
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        got += module_.Drain();
        return Count(got, kClose) == 2;
    })) << got.size() << " bytes";
    ASSERT_TRUE(PumpUntil([&] { return !link_.ModulePort().Finishing(); }));
    got += module_.Drain();
    EXPECT_TRUE(WholeChunksThen(got, std::string(kClose) + kClose));
    EXPECT_LT(got.size(), sent_.size() * kChunk) << "queued corrections went out after the close";
}

TEST_F(ClosingUnderAFlood, ALineThatNeverTakesTheCloseIsLetGoAtItsTime) {
    Flood();
    link_.Close(true);
    EXPECT_TRUE(link_.ModulePort().Finishing());
    // Three seconds on the clock end the writer's last words, whatever the line does.
    AdvanceClock(3000);
    ASSERT_TRUE(PumpUntil([&] { return !link_.ModulePort().Finishing(); }));
    // The device was let go: the link opens it again and the module hears it.
    Resume();
    ASSERT_TRUE(link_.Open());
    EXPECT_EQ(Count(module_.ReadUntil(kOpen, 1), kOpen), 1);
    link_.Close(true);
    EXPECT_EQ(Count(module_.ReadUntil(kClose, 2), kClose), 2);
}

TEST_F(ClosingUnderAFlood, AnUploadToAModuleWhoseLineIsFullWaitsBehindTheQueueNeverOnTheLine) {
    Flood();
    const std::wstring gga = L"$GPGGA,004000.00,3954.45,N,11623.83,E,1,09,1.8,50.0,M,0.0,M,,*5C\r\n";
    // Queued when the queue has room for it, else dropped: either way at once,
    // and the port stays open for what follows.
    const DWORD before = GetTickCount();
    const bool queued = link_.SendString(gga);
    EXPECT_EQ(GetTickCount(), before);
    EXPECT_TRUE(link_.ModulePort().IsOpen());
    // Once the module reads again, an upload goes out whole, behind every correction queued before it.
    Resume();
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        got += module_.Drain();
        return link_.ModulePort().QueuedBytes() == 0;
    }));
    if (!queued) {
        ASSERT_TRUE(link_.SendString(gga));
    }
    ASSERT_TRUE(PumpUntil([&] {
        got += module_.Drain();
        return got.size() >= sent_.size() * kChunk + gga.size();
    })) << got.size() << " bytes";
    EXPECT_TRUE(WholeChunksThen(got, WideToMb(gga)));
    EXPECT_EQ(got.size(), sent_.size() * kChunk + gga.size()) << "a correction was lost";
    link_.Close(true);
}

TEST(DataLink, MissingPortsAreReportedNotHidden) {
    SerialPortMap::ClearAll();
    ParameterSet settings;
    settings.m_PublicPar.GPRSCOM.nCOM = 9;  // not mapped: cannot open
    settings.m_PublicPar.GPRSCOM.nBaud = 115200;
    settings.m_RealtimePar.nExtSourceConnectMode = 1;
    CDataLink link(&settings, nullptr);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"OPen GPRS Port Failed, Please Check it!");
    EXPECT_FALSE(link.SendString(L"x"));  // writes on a closed transport fail quietly

    Pty module;
    SerialPortMap::Set(9, module.path);
    settings.m_RealtimePar.nCOMPort = 5;  // the external port is missing
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, L"OPen Extern COM Failed, Please Check it!");
    EXPECT_FALSE(link.IsOpen());  // the module port is open, the external one is not
    SerialPortMap::ClearAll();
}

TEST(DataLink, TheProgramsOwnAttemptsTellAPortThatStaysShutOnce) {
    SerialPortMap::ClearAll();
    ParameterSet settings;
    settings.m_PublicPar.GPRSCOM.nCOM = 9;  // not mapped: cannot open
    settings.m_PublicPar.GPRSCOM.nBaud = 9600;
    settings.m_RealtimePar.nExtSourceConnectMode = 2;
    CDataLink link(&settings, nullptr);
    ScriptedMessageBoxes boxes;
    const auto told = [&] { return boxes.Boxes().size(); };
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open(LinkFailureNotice::OncePerCause));
    EXPECT_FALSE(link.Open(LinkFailureNotice::OncePerCause));
    EXPECT_EQ(told(), 1u);
    // A person asking is always answered.
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(told(), 2u);
    // Another port is another cause.
    settings.m_PublicPar.GPRSCOM.nCOM = 8;
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open(LinkFailureNotice::OncePerCause));
    EXPECT_EQ(told(), 3u);
    // Once the port has opened, its next failure is news again.
    Pty module;
    SerialPortMap::Set(8, module.path);
    ASSERT_TRUE(link.Open(LinkFailureNotice::OncePerCause));
    link.Close(false);
    SerialPortMap::ClearAll();
    boxes.Answer(IDOK);
    EXPECT_FALSE(link.Open(LinkFailureNotice::OncePerCause));
    EXPECT_EQ(told(), 4u);
    for (const MessageBoxRecord& b : boxes.Boxes())
        EXPECT_EQ(b.text, L"OPen GPRS Port Failed, Please Check it!");
}
