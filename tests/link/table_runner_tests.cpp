#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "receiver/link/Base64.h"
#include "receiver/link/ClientSocket.h"
#include "receiver/link/LinkCommandRunner.h"
#include "receiver/link/LinkStatusTable.h"
#include "receiver/link/MountPointFile.h"

TEST(LinkStatusTable, LongestKeywordWins) {
    CLinkStatusTable table;
    struct Case {
        const wchar_t* line;
        int code;
    } cases[] = {
        {L"+CME ERROR: 10", 102},      {L"ERROR: 11", 11},
        {L"DISCONNECT", 113},          {L"RECONNECT", 112},
        {L"ICY 200 OK\r\n", 106},      {L"VARNO,CSQ,23", 117},
        {L"HTTP/1.1 401 Unauthorized", 107}, {L"HTTP/1.0 401 Unauthorized", 107},
        {L"CONNECT", 114},
    };
    for (const auto& c : cases) {
        LinkStatusEntry e;
        ASSERT_TRUE(LookupLinkStatus(table, c.line, e)) << c.line;
        EXPECT_EQ(e.code, c.code) << c.line;
    }
    LinkStatusEntry e;
    e.code = -5;
    EXPECT_FALSE(LookupLinkStatus(table, L"CONNECT&&", e));
    EXPECT_FALSE(LookupLinkStatus(table, L"", e));
    EXPECT_EQ(e.code, -5);
    ASSERT_TRUE(LookupLinkStatus(table, L"RECONNECT", e));
    EXPECT_EQ(e.longMessage, L"ReConnect to Server...");
}

TEST(NtripRequest, OneRequestWithCredentials) {
    for (auto [in, out] : {std::pair{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {":", "Og=="}})
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(in), strlen(in)), out);
    RealtimePar s;
    s.strNetMountpoint = L"RTCM 2\r\nX-Evil: 1";  // never reaches the request line as typed
    std::wstring request = CClientSocket::BuildNtripRequest(false, s);
    EXPECT_EQ(request, L"GET /RTCM2X-Evil:1 HTTP/1.0\r\nUser-Agent: NTRIP GNSS Tessavel/1.4.11\r\nAccept: */*\r\n"
                       L"Connection: close\r\nAuthorization: Basic Og==\r\n\r\n");
    s.strNetUser = L"user";
    s.strNetPassword = L"pwd";
    EXPECT_EQ(CClientSocket::BuildNtripRequest(true, s).substr(0, 16), L"GET / HTTP/1.0\r\n");
    EXPECT_NE(CClientSocket::BuildNtripRequest(true, s).find(L"Basic dXNlcjpwd2Q=\r\n\r\n"), std::wstring::npos);
}

namespace {
class FakeLink : public LinkCommandTransport {
public:
    bool IsOpen() override { return open; }
    bool Open() override { return open = canOpen; }
    bool SendString(const std::wstring& text) override { return sent.push_back(text), true; }
    void RequestSourceTable() override { sent.push_back(L"<source table request>"); }
    int ConnectMode() override { return mode; }
    bool open = true, canOpen = true;
    int mode = 2;
    std::vector<std::wstring> sent;
};

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pelagor-runner-XXXXXX";
        host_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(host_));
    }
    void TearDown() override { std::filesystem::remove_all(host_); }
    std::string host_;
};
}  // namespace

TEST_F(Runner, ReadJobResendsThenTimesOut) {
    FakeLink link;
    CLinkCommandRunner runner(link, RealtimePar{});
    QueueReadModuleJob(runner);
    ASSERT_TRUE(runner.Start());
    for (int tick = 0; tick < 4; ++tick) runner.OnTimer();
    // Sent at start and on the first three ticks; the fourth times out.
    EXPECT_EQ(link.sent, std::vector<std::wstring>(4, L"VARNO,READALL\r\n"));
    EXPECT_EQ(runner.StatusLines().back(), L"Finished Reading All Parameter!");
    EXPECT_EQ(runner.StatusLines()[runner.StatusLines().size() - 2], L"Read All Parameter Timeout!");
    EXPECT_FALSE(runner.bReadOK);
}

TEST_F(Runner, SplitReplyFillsTheSettings) {
    FakeLink link;
    CLinkCommandRunner runner(link, RealtimePar{});
    QueueReadModuleJob(runner);
    ASSERT_TRUE(runner.Start());
    const std::string reply = "VARNO,ALL,a,b,c,d,e,f,10.0.0.9,2101,MNT,user:pa:ss,x,y,cmnet,u,p\r\n";
    runner.OnLinkData(reply.data(), 30);
    EXPECT_FALSE(runner.bReadOK);
    runner.OnLinkData(reply.data() + 30, reply.size() - 30);
    ASSERT_TRUE(runner.bReadOK);
    EXPECT_EQ(runner.settings.strNetIP, L"10.0.0.9");
    EXPECT_EQ(runner.settings.nNetPort, 2101);
    EXPECT_EQ(runner.settings.strNetUser, L"user");
    EXPECT_EQ(runner.settings.strNetPassword, L"pa:ss");  // split at the first ':'
    EXPECT_EQ(runner.settings.APNPar.strAPNServ, L"cmnet");
}

TEST_F(Runner, SourceTableEntriesAndTheListFile) {
    FakeLink link;
    link.mode = 0;
    CLinkCommandRunner runner(link, RealtimePar{});
    QueueGetMountPointJob(runner, runner.settings);
    ASSERT_TRUE(runner.Start());
    EXPECT_EQ(link.sent, (std::vector<std::wstring>{L"LOGIN\r\n", L"<source table request>"}));
    const std::string table =
        "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\nSTR;RTCM23;Shanghai;RTCM 2.3;1(1)STR;RTCM32;;RTCM 3.2;\r\n"
        "STR;BARE;;;\r\nENDSOURCETABLE\r\n";
    runner.OnLinkData(table.data(), table.size());
    EXPECT_EQ(runner.mountPoints, (std::vector<std::wstring>{L"RTCM23/Shanghai/RTCM 2.3", L"RTCM32/RTCM 3.2", L"BARE"}));
    EXPECT_TRUE(runner.bSourceTableDone);
    EXPECT_EQ(ReadMountPointFile(), runner.mountPoints);
    EXPECT_EQ(runner.StatusLines().back(), L"Finished Sending Read Mount Point Command!");
}

// The list is the caster's: only a whole table replaces it, in one write. A
// table cut short, or a write that is refused or fails, leaves the list of the
// last whole table as it was (never a part of the new one), and a refusal is
// said in the job's list and kept for the dialog's box.
TEST_F(Runner, TheListFileHoldsTheLastWholeTable) {
    const std::vector<std::wstring> before = {L"OLD1/Here/RTCM 3", L"OLD2"};
    const std::vector<std::wstring> fetched = {L"RTCM23/Shanghai/RTCM 2.3", L"RTCM32/RTCM 3.2", L"BARE"};
    const std::string head = "SOURCETABLE 200 OK\r\nSTR;RTCM23;Shanghai;RTCM 2.3;1\r\nSTR;RTCM32;;RTCM 3.2;\r\n";
    const std::string whole = head + "STR;BARE;;;\r\nENDSOURCETABLE\r\n";
    std::unique_ptr<IoFaultInjector> faults;
    const struct {
        const char* what;
        std::string table;
        std::function<void()> refuse;
        bool replaced;
        bool said;
    } cases[] = {
        {"whole table", whole, [] {}, true, false},
        {"table cut short", head + "STR;BARE;;;\r\n", [] {}, false, false},
        {"empty table", "SOURCETABLE 200 OK\r\nENDSOURCETABLE\r\n", [] {}, false, false},
        {"read-only file", whole, [] { SetFileAttributesW(MountPointFilePath(), FILE_ATTRIBUTE_READONLY); }, false, true},
        {"read-only folder", whole,
         [] { SetFileAttributesW(DeviceParent(MountPointFilePath()), FILE_ATTRIBUTE_READONLY); }, false, true},
        {"card full part-way through the list", whole,
         [&faults] {
             faults = std::make_unique<IoFaultInjector>();
             faults->FailAtByte(40);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SafeWriteFile(MountPointFilePath(), "OLD1/Here/RTCM 3\r\nOLD2\r\n"));
        FakeLink link;
        link.mode = 0;
        CLinkCommandRunner runner(link, RealtimePar{});
        QueueGetMountPointJob(runner, runner.settings);
        ASSERT_TRUE(runner.Start());
        c.refuse();
        runner.OnLinkData(c.table.data(), c.table.size());
        faults.reset();
        SetFileAttributesW(DeviceParent(MountPointFilePath()), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(MountPointFilePath(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadMountPointFile(), c.replaced ? fetched : before);
        if (c.said) {
            EXPECT_NE(runner.listNotSaved.find(L"MPConfig"), std::wstring::npos) << WideToUtf8(runner.listNotSaved);
            const auto& lines = runner.StatusLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), L"The mount-point list could not be saved!"), lines.end());
        } else {
            EXPECT_EQ(runner.listNotSaved, L"");
        }
    }
}

// A caster's table that lies still leaves a list the dialog reads back whole:
// a record with no mount point ("STR;", "STR;;;") is no entry (an empty line
// would end the list for its reader), a stray CR ends a record as it ends a
// line for the reader, a table that names no mount point at all
// leaves the last list, one longer than the list holds keeps what the list can
// hold rather than a file too large to be read back, and a table whose end
// waits behind a thousand lines of one delivery still ends on the next tick.
TEST_F(Runner, ALyingTableStillLeavesAListThatReadsBack) {
    const std::vector<std::wstring> before = {L"OLD1/Here/RTCM 3", L"OLD2"};
    const std::string longName(60000, 'M');
    std::vector<std::wstring> longList;
    std::vector<std::string> longTable = {"SOURCETABLE 200 OK\r\n"};
    for (int i = 0; i < 300; ++i) {
        longTable.push_back("STR;" + longName + std::to_string(i) + ";;;\r\n");
        if (longList.size() < 201)
            longList.push_back(Utf8ToWide(longName + std::to_string(i)));
    }
    longTable.push_back("ENDSOURCETABLE\r\n");
    const struct {
        const char* what;
        std::vector<std::string> deliveries;
        std::vector<std::wstring> list;
    } cases[] = {
        {"records with no mount point",
         {"SOURCETABLE 200 OK\r\nSTR;A;;;\r\nSTR;\r\nSTR;;;;\r\nSTR;B;Id;RTCM 3;\r\nENDSOURCETABLE\r\n"},
         {L"A", L"B/Id/RTCM 3"}},
        {"records with a stray carriage return", {"SOURCETABLE 200 OK\r\nSTR;A\rB;;;\r\nSTR;\rX;;;\nSTR;C;;;\r\nENDSOURCETABLE\r\n"},
         {L"A", L"C"}},
        {"no record names a mount point", {"SOURCETABLE 200 OK\r\nSTR;;;\r\nSTR; ;;\r\nENDSOURCETABLE\r\n"}, before},
        {"more records than the list holds", longTable, longList},
        {"the end behind a thousand blank lines",
         {"SOURCETABLE 200 OK\r\nSTR;A;;;\r\n" + std::string(1200, '\n') + "STR;B;;;\r\nENDSOURCETABLE\r\n"},
         {L"A", L"B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SafeWriteFile(MountPointFilePath(), "OLD1/Here/RTCM 3\r\nOLD2\r\n"));
        FakeLink link;
        link.mode = 0;
        CLinkCommandRunner runner(link, RealtimePar{});
        QueueGetMountPointJob(runner, runner.settings);
        ASSERT_TRUE(runner.Start());
        for (const std::string& bytes : c.deliveries)
            runner.OnLinkData(bytes.data(), bytes.size());
        runner.OnTimer();  // the caster closed: nothing more comes
        EXPECT_TRUE(runner.bSourceTableDone);
        bool refused = false;
        const std::vector<std::wstring> read = ReadMountPointFile(&refused);
        EXPECT_FALSE(refused);
        EXPECT_EQ(read.size(), c.list.size());
        EXPECT_TRUE(read == c.list);
        EXPECT_EQ(runner.listNotSaved, L"");
    }
}

// A reply a delivery of more than a thousand lines left behind is taken on the
// next tick; the step it ends gives way to the next, which is sent once with
// its whole allowance rather than sent again at once by the same tick.
TEST_F(Runner, AReplyLeftBehindEndsItsStepOnTheTick) {
    FakeLink link;
    CLinkCommandRunner runner(link, RealtimePar{});
    QueueSetModuleJob(runner, runner.settings);
    ASSERT_TRUE(runner.Start());
    ASSERT_EQ(link.sent, std::vector<std::wstring>{L"VARNO,CLOSE,\r\n"});
    const std::string bytes = std::string(1001, '\n') + "OK\r\n";
    runner.OnLinkData(bytes.data(), bytes.size());
    EXPECT_EQ(link.sent.size(), 1u);
    runner.OnTimer();
    EXPECT_EQ(link.sent, (std::vector<std::wstring>{L"VARNO,CLOSE,\r\n", L"VARNO,MODENTRIP\r\n"}));
    runner.OnTimer();
    EXPECT_EQ(link.sent.size(), 3u) << "the next tick resends as before";
}

TEST(ModuleCommands, SetJobAndMountPointSplit) {
    EXPECT_EQ(ModuleMountPoint(L"ABCDEFGHIJKLMNOPQRSTUV/RTCM"), L"ABCDEFGHIJKLMNOPQR,STUV");
    FakeLink link;
    RealtimePar s;
    s.strNetIP = L"1.2.3.4";
    s.nNetPort = 2101;
    s.strNetMountpoint = L"MNT";
    s.strNetUser = L"u";
    s.strNetPassword = L"p";
    CLinkCommandRunner runner(link, s);
    QueueSetModuleJob(runner, s);  // no access point: no debug or APN steps
    ASSERT_TRUE(runner.Start());
    const char* replies[] = {"OK\r\n", "VARNO,MODENTRIP,OK\r\n", "VARNO,MODEGPRS,OK\r\n", "VARNO,IPSET,OK\r\n",
                             "VARNO,USEDNS,OFF,OK\r\n", "VARNO,USER,OK\r\n", "VARNO,SAVECONFIG\r\n"};
    for (const char* r : replies) runner.OnLinkData(r, strlen(r));
    EXPECT_EQ(link.sent, (std::vector<std::wstring>{L"VARNO,CLOSE,\r\n", L"VARNO,MODENTRIP\r\n", L"VARNO,MODEGPRS\r\n",
                                                     L"VARNO,IPSET,1.2.3.4,2101,MNT\r\n", L"VARNO,USEDNS,OFF,\r\n",
                                                     L"VARNO,USER,u:p\r\n", L"VARNO,SAVECONFIG,\r\n"}));
    EXPECT_EQ(runner.Progress(), runner.ProgressRange());
    EXPECT_FALSE(runner.Running());
}
