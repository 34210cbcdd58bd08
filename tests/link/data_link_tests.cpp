// The data link over ptys standing in for the receiver's ports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "receiver/SerialPortMap.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/LinkStatusTable.h"
#include "platform/base/MessageBox.h"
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
    // Reads what the program wrote until `what` has come `times` times or 3 s passed.
    std::string ReadUntil(const std::string& what, int times) {
        std::string out;
        for (int i = 0; i < 300; ++i) {
            out += Drain();
            int n = 0;
            for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
            if (n >= times) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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
    for (int i = 0; i < 3000 && got.size() < expected.size(); ++i) {
        got += module.Drain();
        if (got.size() < expected.size()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
    // Once the line keeps up again, corrections pass as before.
    const uint8_t rtcm[] = {0x59, 0x66, 0x40};
    EXPECT_TRUE(link.ForwardToReceiver(rtcm, sizeof rtcm));
    EXPECT_EQ(module.ReadUntil(std::string(reinterpret_cast<const char*>(rtcm), sizeof rtcm), 1),
              std::string(reinterpret_cast<const char*>(rtcm), sizeof rtcm));
    link.Close(true);
    SerialPortMap::ClearAll();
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
