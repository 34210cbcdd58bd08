// The status line's link state, second by second, over the stories a link goes
// through: a caster mute from the start, mute after data, closed by the far
// end, refusing the login (RTKLIB's str2str as the caster, on ports the system
// picks), and a module port nobody answers. At every second the line shows what
// the schedule's table gives: "No Data" six seconds after the last message or
// the link's last opening, a reconnect every minute of silence, and never a
// success state on a link that has closed. In both languages.
#include "ModulePtyTest.h"

#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/TopView.h"
#include "shell/live/CorrectionWorker.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <chrono>
#include <map>
#include <thread>

namespace {
// Short texts of the link status table and the status line.
constexpr UINT kDisconnect = 363, kLogging = 215, kPwError = 217, kStartConnect = 222, kDataTrans = 477,
               kNoData = 478, kReconnect = 479;

enum class Story {
    MuteFromTheStart,
    MuteAfterData,
    ClosedByTheFarEnd,
    RefusingTheLogin,
    ModuleNobodyAnswers,
    DisconnectedByHand
};

// The second at which the surveyor chooses Disconnect in that story.
constexpr int kDisconnectSecond = 10;

struct Case {
    const char* name;
    Story story;
    // From which second on the line shows which text (until the next entry).
    std::map<int, UINT> shown;
    // Seconds at which a peer answers something the program just did: the
    // line is read once the answer is in.
    std::vector<int> answers;
    int seconds;
};

// Seconds at which the test's feed sends the caster a correction message.
constexpr int kFirstFeed = 4, kLastFeed = 8;

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // Logged in at the third tick; six silent seconds at the sixth; the
        // reconnect at 60 s opens the link again, silent six seconds later.
        {"mute from the start", Story::MuteFromTheStart,
         {{1, kDisconnect}, {3, kLogging}, {6, kNoData}, {60, kLogging}, {66, kNoData}}, {3, 60}, 70},
        // The last message at 8 s: "No Data" at 14 s.
        {"mute after data", Story::MuteAfterData,
         {{1, kDisconnect}, {3, kLogging}, {kFirstFeed, kDataTrans}, {kLastFeed + 6, kNoData}},
         {3, 4, 5, 6, 7, 8}, 20},
        // The caster goes away at 8 s: the link is closed from then on (the
        // receiver's differential source, at 31 s, finds no caster to open it again).
        {"closed by the far end", Story::ClosedByTheFarEnd,
         {{1, kDisconnect}, {3, kLogging}, {kFirstFeed, kDataTrans}, {kLastFeed, IDS_PORT_CLOSED}},
         {3, 4, 5, 6, 7, 8}, 35},
        // The refusal stays, as it says why the link is closed: the silence after
        // it does not replace it, and the openings that the receiver's
        // differential source (31 s) and the watchdog's reconnects ask for are
        // refused again, over eleven minutes: level 1 at 60, 120 and 480 s, level
        // 2 at 180 and 360 s, level 3 past 600 s, then the count from 6 again.
        {"refusing the login", Story::RefusingTheLogin, {{1, kDisconnect}, {3, kPwError}},
         {3, 31, 60, 120, 180, 360, 480, 601, 655}, 680},
        // The module's link opens at the third tick and nothing ever answers.
        {"a module port nobody answers", Story::ModuleNobodyAnswers,
         {{1, kDisconnect}, {3, kStartConnect}, {6, kNoData}, {60, kReconnect}, {66, kNoData}}, {}, 70},
        // Disconnect within the first half minute: the link stays down, through
        // the receiver's differential source at 31 s and every reconnect of the
        // watchdog (the three levels, eleven minutes), until the surveyor
        // connects it again.
        {"disconnected by hand", Story::DisconnectedByHand,
         {{1, kDisconnect}, {3, kLogging}, {6, kNoData}, {kDisconnectSecond, IDS_PORT_CLOSED}}, {3}, 680},
    };
    return cases;
}

class LinkStatusStoryTest : public ModulePtyTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        OpenModulePty();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        CloseModulePty();
    }
    std::wstring Shown() { return UiTestDriver().Text(IDC_TOP_LINK, Frame().TopView()); }
    // Handles what real time brings until done() (peers answer in real time).
    static bool WaitFor(const std::function<bool()>& done)
    {
        return WaitUntil([&] {
            AdvanceClock(0);
            return done();
        });
    }
    uint64_t Decoded()
    {
        const CCorrectionWorker* worker = Frame().Live().CorrectionWorker();
        return worker ? worker->DecodedBytes() : 0;
    }
    void Run(const Case& c);
};

void LinkStatusStoryTest::Run(const Case& c)
{
    StartOnModulePty();
    // The main timer ticks on whole seconds from here; the receiver port's start
    // sleeps a second within the first tick, so the seconds are read off the clock.
    const DWORD start = GetTickCount();
    ParameterSet& params = Frame().m_params;
    params.m_PublicPar.GPSCOM.nCOM = kGpsCom;
    params.m_PublicPar.GPRSCOM = {kModuleCom, 115200};
    std::unique_ptr<PeerProcess> caster;
    std::unique_ptr<LoopbackReader> feed;
    if (c.story == Story::ModuleNobodyAnswers) {
        RealtimePar& rt = params.m_RealtimePar;
        rt.nRealtimeType = 1;
        rt.nExtSourceConnectMode = 2;
        rt.bAutoConnect = 1;
    } else {
        // str2str: a feed port for the corrections and a caster port for the program.
        const std::vector<int> ports = FreeLoopbackPorts(2);
        caster = std::make_unique<PeerProcess>("str2str -in tcpsvr://:" + std::to_string(ports[0]) +
                                               " -out ntripc://user:pwd@:" + std::to_string(ports[1]) +
                                               "/RTCM2 > /dev/null 2>&1");
        ASSERT_TRUE(WaitForListener(ports[0])) << "str2str did not start (is rtklib installed?)";
        feed = std::make_unique<LoopbackReader>(ports[0]);
        ASSERT_TRUE(feed->connected);
        ASSERT_TRUE(WaitForListener(ports[1])) << "str2str's caster did not start";
        UseLocalCaster(params.m_RealtimePar, ports[1]);
        params.m_RealtimePar.strNetMountpoint = L"RTCM2";
        params.m_RealtimePar.strNetUser = L"user";
        params.m_RealtimePar.strNetPassword = c.story == Story::RefusingTheLogin ? L"wrong" : L"pwd";
        params.m_RealtimePar.nSendGGAInterval = 0;
    }
    const bool feeds = c.story == Story::MuteAfterData || c.story == Story::ClosedByTheFarEnd;
    Rtcm2Writer rtcm;
    for (int second = 0; second < c.seconds;) {
        AdvanceClock(1000);
        AdvanceClock(0);  // a tick that came due within the step
        second = static_cast<int>((GetTickCount() - start) / 1000);
        const UINT expected = std::prev(c.shown.upper_bound(second))->second;
        const std::wstring text = LoadStringW(expected);
        if (feeds && second >= kFirstFeed && second <= kLastFeed) {
            // Messages through the caster, taken in before the next tick (the
            // first of all only brings the decoder into step).
            const size_t before = rtcm.bytes.size();
            for (int m = 0; m < 2; ++m)
                rtcm.Message(1, 42, second * 10 + m, {0x123456, 0x654321, 0x0F0F0F});
            const uint64_t decoded = Decoded();
            feed->Send(rtcm.bytes.substr(before));
            ASSERT_TRUE(WaitFor([&] { return Decoded() >= decoded + (rtcm.bytes.size() - before); }))
                << c.name << " at " << second << " s: the message never came";
        }
        if (c.story == Story::ClosedByTheFarEnd && second == kLastFeed) {
            caster.reset();  // str2str ends: the caster's side of the link closes
            ASSERT_TRUE(WaitFor([&] { return !Frame().Link().IsOpen(); })) << c.name;
        }
        if (c.story == Story::DisconnectedByHand && second == kDisconnectSecond)
            Frame().SendMessage(WM_COMMAND, ID_DISCONNECT_EXTERNAL, 0);
        if (c.story == Story::DisconnectedByHand && second > kDisconnectSecond) {
            ASSERT_FALSE(Frame().Link().IsOpen()) << c.name << " at " << second << " s";
        }
        const bool answered = std::find(c.answers.begin(), c.answers.end(), second) != c.answers.end();
        if (answered)
            WaitFor([&] { return Shown() == text; });
        ASSERT_EQ(WideToMb(Shown()), WideToMb(text)) << c.name << " at " << second << " s";
    }
}

TEST_P(LinkStatusStoryTest, MuteFromTheStart) { Run(Cases()[0]); }
TEST_P(LinkStatusStoryTest, MuteAfterData) { Run(Cases()[1]); }
TEST_P(LinkStatusStoryTest, ClosedByTheFarEnd) { Run(Cases()[2]); }
TEST_P(LinkStatusStoryTest, RefusingTheLogin) { Run(Cases()[3]); }
TEST_P(LinkStatusStoryTest, AModulePortNobodyAnswers) { Run(Cases()[4]); }
TEST_P(LinkStatusStoryTest, DisconnectedByHand) { Run(Cases()[5]); }

INSTANTIATE_TEST_SUITE_P(Languages, LinkStatusStoryTest, ::testing::Values(LANG_ID_ENGLISH, LANG_ID_CHINESE),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_ENGLISH ? "English" : "Chinese";
                         });

}  // namespace
