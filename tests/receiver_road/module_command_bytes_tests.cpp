// The module's configuration commands carry what people type (caster user and
// password, the access point), Chinese included: on the module's port each
// command is every byte of its code page 936 form, as Python encodes it.
#include "tests/receiver_road/GbkPeer.h"

#include "receiver/SerialPortMap.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/LinkCommandRunner.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/receiver/PtyPair.h"

#include <fcntl.h>

#include <cstring>

namespace {

// The runner on the program's own link.
class LinkTransport : public LinkCommandTransport {
public:
    explicit LinkTransport(CDataLink& link) : link_(link) {}
    bool IsOpen() override { return link_.IsOpen(); }
    bool Open() override { return link_.Open(); }
    bool SendString(const std::wstring& text) override { return link_.SendString(text); }
    void RequestSourceTable() override {}
    // The same mode the test puts in nExtSourceConnectMode, so runner and link agree.
    int ConnectMode() override { return 2; }

private:
    // Borrowed, not owned: the link must outlive this adapter, so the test declares it first.
    CDataLink& link_;
};

TEST(ModuleCommandBytes, SetJobWithChineseCredentialsAndAccessPoint)
{
    PtyPair module;
    ASSERT_FALSE(module.Path().empty());
    // Non-blocking, so the read loop in listen ends once the pty is drained instead of hanging the
    // test.
    fcntl(module.Master(), F_SETFL, fcntl(module.Master(), F_GETFL) | O_NONBLOCK);
    // Port 3 here must match the GPRSCOM number below; that is how the link comes to open the pty.
    SerialPortMap::Set(3, module.Path());
    ParameterSet settings;
    settings.m_PublicPar.GPRSCOM = {3, 9600};
    settings.m_RealtimePar.nExtSourceConnectMode = 2;
    settings.m_RealtimePar.bAutoConnect = 0;
    CDataLink link(&settings, nullptr);
    ASSERT_TRUE(link.Open());
    std::string heard;
    const auto listen = [&] {
        char buffer[1024];
        ssize_t n;
        while ((n = read(module.Master(), buffer, sizeof buffer)) > 0)
            heard.append(buffer, static_cast<size_t>(n));
    };
    // Opening the link sends a command by itself. It is awaited and cleared so that the final
    // comparison holds the runner's bytes alone.
    ASSERT_TRUE(PumpUntil([&] { return listen(), heard == "VARNO,OPEN,ON,ON\r\n"; }));
    heard.clear();

    RealtimePar s;
    s.strNetIP = L"10.0.0.9";
    s.nNetPort = 2101;
    s.strNetMountpoint = L"武汉站";
    s.strNetUser = L"测量员";
    // The colon is also the separator of the USER command, and is expected to go out unescaped.
    s.strNetPassword = L"密码:1";
    s.APNPar.strAPNServ = L"中国移动";
    s.APNPar.strUser = L"用户";
    s.APNPar.strPassword = L"口令";
    LinkTransport transport(link);
    CLinkCommandRunner runner(transport, s);
    QueueSetModuleJob(runner, s);
    ASSERT_TRUE(runner.Start());
    // One reply for each of the ten commands, in order, handed straight to the runner rather than
    // written to the pty.
    for (const char* reply : {"OK\r\n", "VARNO,MODENTRIP,OK\r\n", "VARNO,MODEGPRS,OK\r\n", "VARNO,IPSET,OK\r\n",
                              "VARNO,USEDNS,OFF,OK\r\n", "VARNO,USER,OK\r\n", "VARNO,DEBUG,ON\r\n",
                              "VARNO,APN,OK\r\n", "VARNO,DEBUG,OFF\r\n", "VARNO,SAVECONFIG\r\n"})
        runner.OnLinkData(reply, std::strlen(reply));
    EXPECT_FALSE(runner.Running());

    const std::vector<std::wstring> commands{
        L"VARNO,CLOSE,", L"VARNO,MODENTRIP", L"VARNO,MODEGPRS", L"VARNO,IPSET,10.0.0.9,2101,武汉站",
        L"VARNO,USEDNS,OFF,", L"VARNO,USER,测量员:密码:1", L"VARNO,DEBUG,ON", L"VARNO,APN,中国移动,用户,口令,",
        L"VARNO,DEBUG,OFF", L"VARNO,SAVECONFIG,"};
    const std::vector<std::string> bytes = gbk_peer::Encode(commands);
    ASSERT_EQ(bytes.size(), commands.size()) << "python3 did not answer";
    // The USER command is 19 characters but 24 bytes in code page 936, so a length counted in
    // characters would cut its end off.
    std::string expected;
    for (const std::string& b : bytes)
        expected += b + "\r\n";
    // Waiting on size rather than equality lets wrong or surplus bytes end the wait and show up in
    // the comparison.
    EXPECT_TRUE(PumpUntil([&] { return listen(), heard.size() >= expected.size(); }));
    EXPECT_EQ(heard, expected);
    // The port map is static, so its entry would otherwise outlast this test.
    link.Close(false);
    SerialPortMap::ClearAll();
}

}  // namespace
