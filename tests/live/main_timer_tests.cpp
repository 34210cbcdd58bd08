// The one-second schedule driven by a real window timer on the manual clock:
// every action it takes over 1300 seconds, and the NMEA output it writes.
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"
#include "platform/core/Window.h"
#include "shell/live/MainTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct Action {
    int tick;
    std::string what;
    // Orders by tick and then by name, so two lists can be sorted alike even where several actions
    // share a tick.
    bool operator<(const Action& o) const { return tick != o.tick ? tick < o.tick : what < o.what; }
    bool operator==(const Action& o) const { return tick == o.tick && what == o.what; }
};

class RecordingHost : public IMainTimerHost {
public:
    // Whole seconds since start equal the tick number, because the timer fires once a second. That
    // holds only if start is set just before the window creates its timer.
    int Now() const { return static_cast<int>((GetTickCount() - start) / 1000); }
    void Note(const std::string& what) { actions.push_back({Now(), what}); }

    void SendKeepAwakeKey() override { Note("keep-awake"); }
    // Answers that the start failed. The schedule still expects this action at tick 1 only, so a
    // failed start is not repeated from there.
    bool StartGpsPort() override { Note("start-gps-port"); return false; }
    void InstallKeyboardHook() override { Note("keyboard-hook"); }
    void OpenCorrectionLink() override { Note("open-link"); }
    void InitReceiver() override { Note("init-receiver"); }
    void ApplyDiffSource() override { Note("diff-source"); }
    // The percentage is filled in even when the poll reports failure. The test expects a level of
    // 0 after a failed poll, so the timer must go by the return value and not use the 77.
    bool QueryBatteryPercent(int& percent) override
    {
        Note("battery");
        percent = 77;
        return batteryWorks;
    }
    void BatteryLevelChanged() override { Note("level"); }
    // Runs on every tick, as do the sequencers below, so a plain count replaces 1300 entries in
    // the action list.
    void WatchReceiverPort() override { ++portWatches; }
    void RunReceiverSequencers() override { ++sequencerRuns; }
    void UploadGGA() override { Note("gga"); }
    bool ReconnectLink(int level) override
    {
        Note("reconnect " + std::to_string(level));
        return true;
    }
    void ForgetReferenceStation() override { ++forgets; }
    bool NmeaPortIsOpen() override { return nmeaOpen; }
    // The outcome is also kept in nmeaOpen, so the next NmeaPortIsOpen tells the timer whether to
    // write or to go on trying.
    bool OpenNmeaPort(int com, int baud) override
    {
        Note("open-nmea " + std::to_string(com) + " " + std::to_string(baud));
        nmeaOpen = opensSucceed;
        return nmeaOpen;
    }
    void CloseNmeaPort() override
    {
        Note("close-nmea");
        nmeaOpen = false;
    }
    // The first six characters, such as "$GPZDA", are enough to tell the kinds apart; the contents
    // are not checked here.
    void WriteNmea(const std::wstring& sentence) override { nmea.push_back({Now(), sentence.substr(0, 6)}); }
    const SolutionRecord& CurrentSolution() override { return solution; }

    DWORD start = 0;
    bool batteryWorks = true;
    bool nmeaOpen = false;
    bool opensSucceed = true;
    int sequencerRuns = 0;
    int portWatches = 0;
    int forgets = 0;
    SolutionRecord solution;
    std::vector<Action> actions;
    std::vector<std::pair<int, std::wstring>> nmea;
};

// A frame stand-in: timer 999 every second drives the schedule.
class TimerWindow : public Window {
public:
    explicit TimerWindow(CMainTimer& timer) : timer_(timer)
    {
        EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
        SetTimer(GetSafeHwnd(), CMainTimer::kTimerId, CMainTimer::kPeriodMs);
    }
    ~TimerWindow() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        // Checks the timer's id as well, so that any other timer on the window goes to the base
        // class and does not advance the schedule.
        if (msg == WM_TIMER && w == CMainTimer::kTimerId) {
            timer_.Tick();
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }

private:
    CMainTimer& timer_;
};

class MainTimerTest : public testing::Test {
protected:
    // With the manual clock, 1300 seconds of timer messages are produced by AdvanceClock and land
    // on exact ticks.
    void SetUp() override { PlatformClock::UseManualClock(1765497600000LL); }
    void TearDown() override { PlatformClock::UseRealClock(); }
};

void Expect(std::vector<Action>& into, const std::string& what, std::initializer_list<int> ticks)
{
    for (int t : ticks)
        into.push_back({t, what});
}

TEST_F(MainTimerTest, ThirteenHundredSecondsOfSchedule)
{
    ParameterSet settings;
    settings.m_RealtimePar.nRealtimeType = 1;
    settings.m_RealtimePar.bAutoConnect = 1;
    settings.m_RealtimePar.nSendGGAInterval = 100;
    CLinkStatusBoard board;
    CNmeaOutput nmea;
    RecordingHost host;
    CMainTimer timer(host, settings, board, nmea);
    // Must stay ahead of the window, whose constructor starts the timer; otherwise the tick
    // numbers would not begin at 1.
    host.start = GetTickCount();
    TimerWindow frame(timer);

    // Correction data arrives at 1000 s and then stops again.
    AdvanceClock(1000 * 1000);
    // Called between ticks 1000 and 1001, so tick 1001 is the first silent second of the new
    // count.
    timer.ResetLinkSilence();
    // The battery poll fails from here on.
    host.batteryWorks = false;
    // The upload interval is lowered below the running count (25 of 100).
    AdvanceClock(25 * 1000);
    // The upload at tick 1000 reset the counter, and ticks 1001 to 1025 bring it to 25.
    ASSERT_EQ(timer.GgaCounter(), 25);
    // The count is now already past the limit. Tick 1026 must upload at once and start again,
    // giving 1036, 1046 and so on; a test for equality alone would never fire.
    settings.m_RealtimePar.nSendGGAInterval = 10;
    AdvanceClock(275 * 1000);

    std::vector<Action> expected;
    Expect(expected, "start-gps-port", {1});
    Expect(expected, "keyboard-hook", {1});
    Expect(expected, "open-link", {3});
    Expect(expected, "init-receiver", {4});
    Expect(expected, "diff-source", {31});
    // One key every 181 ticks, so the seventh and last falls on 7 * 181 = 1267.
    Expect(expected, "keep-awake", {181, 362, 543, 724, 905, 1086, 1267});
    // The first poll is at tick 6 and the rest follow 121 ticks apart, the last at 6 + 10 * 121 =
    // 1216.
    Expect(expected, "battery", {6, 127, 248, 369, 490, 611, 732, 853, 974, 1095, 1216});
    // The list ends at 974 because the polls at 1095 and 1216 fail, and a failed poll reports no
    // level.
    Expect(expected, "level", {6, 127, 248, 369, 490, 611, 732, 853, 974});
    Expect(expected, "gga", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1026, 1036, 1046, 1056, 1066,
                             1076, 1086, 1096, 1106, 1116, 1126, 1136, 1146, 1156, 1166, 1176, 1186, 1196, 1206,
                             1216, 1226, 1236, 1246, 1256, 1266, 1276, 1286, 1296});
    // Silence from the start: 60, 120, 480 level 1; 180, 360 level 2; past 600
    // level 3 and the count goes on from 6. Data at 1000 s restarts it.
    Expect(expected, "reconnect 1", {60, 120, 480, 655, 715, 1060, 1120});
    // The count stands at 6 on tick 601, so it reaches 180 at 601 + 174 = 775 and 360 at 955. It
    // would reach 480 at 1075, but the data at 1000 restarts it, and 180 comes again at 1180.
    Expect(expected, "reconnect 2", {180, 360, 775, 955, 1180});
    Expect(expected, "reconnect 3", {601});
    // Sorting both lists means that the order of actions within one tick is not checked, only the
    // tick of each.
    std::sort(expected.begin(), expected.end());
    std::vector<Action> got = host.actions;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), expected.size());
    // Runs to the longer length and fills the shorter list with "(none)", so a missing or extra
    // action at the end is reported as well. It stops at the first difference, since one gap
    // shifts the rest.
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const Action g = i < got.size() ? got[i] : Action{-1, "(none)"};
        const Action e = i < expected.size() ? expected[i] : Action{-1, "(none)"};
        if (!(g == e)) {
            ADD_FAILURE() << "first difference at " << i << ": got " << g.tick << " " << g.what << ", expected "
                          << e.tick << " " << e.what;
            break;
        }
    }
    EXPECT_EQ(host.sequencerRuns, 1300);
    EXPECT_EQ(host.portWatches, 1300);
    EXPECT_EQ(timer.BatteryLevel(), 0);  // the last poll failed
    // The station is forgotten with "NO DATA" (6 and 1006) and every reconnect.
    EXPECT_EQ(host.forgets, 2 + 13);
    // The reconnect at 1180 is the last change of state before 1300, so its keyword replaced the
    // "NO DATA" of tick 1006.
    EXPECT_EQ(board.Current().keyword, L"RECONNECT");
}

TEST_F(MainTimerTest, WatchdogShowsNoDataAfterSixSilentSeconds)
{
    ParameterSet settings;
    int changes = 0;
    // The board calls this on a change, so the test can tell one switch to "NO DATA" from repeated
    // ones.
    CLinkStatusBoard counted([&] { ++changes; });
    CNmeaOutput nmea;
    RecordingHost host;
    CMainTimer timer(host, settings, counted, nmea);
    host.start = GetTickCount();
    TimerWindow frame(timer);
    // Five silent ticks must change nothing; the sixth one brings the keyword, one callback and
    // one forgotten station.
    AdvanceClock(5 * 1000);
    EXPECT_EQ(counted.Current().code, kLinkDisconnected);
    EXPECT_EQ(changes, 0);
    AdvanceClock(1000);
    EXPECT_EQ(counted.Current().keyword, L"NO DATA");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.forgets, 1);
    // Without external corrections nothing is opened or uploaded.
    for (const Action& a : host.actions) {
        EXPECT_NE(a.what, "open-link");
        EXPECT_NE(a.what, "gga");
    }
}

TEST_F(MainTimerTest, NmeaOutputReopensItsPortAndWritesTheEnabledSentences)
{
    ParameterSet settings;
    NmeaOutputPar& out = settings.m_UnitPar.NMEAOutputPar;
    out.bOutput = 1;
    out.COMPar.nCOM = 3;
    out.COMPar.nBaud = 4800;
    out.bZDA = out.bRMC = out.bGSV = 1;  // GLL and GSA off
    out.bGGA = 1;                        // goes with each fix, never here
    CLinkStatusBoard board;
    CNmeaOutput nmea;
    RecordingHost host;
    // The first attempt, at tick 31, must fail so that the retry can be seen.
    host.opensSucceed = false;
    CMainTimer timer(host, settings, board, nmea);
    host.start = GetTickCount();
    TimerWindow frame(timer);

    AdvanceClock(40 * 1000);  // a closed port is tried every 31 ticks
    host.opensSucceed = true;
    AdvanceClock(30 * 1000);
    std::vector<int> opens;
    for (const Action& a : host.actions)
        if (a.what == "open-nmea 3 4800")
            opens.push_back(a.tick);
    // The wait starts over after a failed attempt, so the second comes at 2 * 31 = 62, when
    // opening succeeds.
    EXPECT_EQ(opens, (std::vector<int>{31, 62}));
    ASSERT_FALSE(host.nmea.empty());
    // The tick that opens the port writes nothing; sentences begin on the following one.
    EXPECT_EQ(host.nmea.front().first, 63);
    std::map<std::wstring, std::vector<int>> byKind;
    for (const auto& [tick, head] : host.nmea)
        byKind[head].push_back(tick);
    // Checked before the lookups below, because operator[] would add an empty entry for a missing
    // kind and spoil the count.
    EXPECT_EQ(byKind.size(), 3u) << "only ZDA, RMC and GSV";
    EXPECT_EQ(byKind[L"$GPZDA"].size(), 8u);  // ticks 63..70
    EXPECT_EQ(byKind[L"$GPRMC"].size(), 8u);
    // GSV goes out on every third tick after the port opened at 62, so 65 and 68 fall before the
    // end at 70.
    EXPECT_EQ(byKind[L"$GPGSV"], (std::vector<int>{65, 68}));

    // Output switched off: the open port is closed and nothing more is written.
    out.bOutput = 0;
    const size_t written = host.nmea.size();
    AdvanceClock(3 * 1000);
    EXPECT_FALSE(host.nmea.size() > written);
    // No other action is due between ticks 71 and 73, so the close is the last entry, made on the
    // first tick after the switch.
    EXPECT_EQ(host.actions.back().what, "close-nmea");
    EXPECT_EQ(host.actions.back().tick, 71);
}

} // namespace
