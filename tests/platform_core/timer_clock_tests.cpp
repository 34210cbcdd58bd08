// Timers, the manual clock, tick counts and the platform's local time.
#include "CoreTestSupport.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Registry.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <mutex>
#include <thread>

namespace {

class CoreTimerClockTest : public ManualClockTest {};

TEST_F(CoreTimerClockTest, OneSecondTimerTicksAThousandTimesOnTheManualClock)
{
    ProbeWindow w;
    HWND h = w.Create();
    DWORD start = GetTickCount();
    ASSERT_EQ(SetTimer(h, 999, 1000), 999u);
    AdvanceClock(1000 * 1000);
    KillTimer(h, 999);

    std::vector<DWORD> ticks;
    for (auto& m : w.seen)
        if (m.message == WM_TIMER && m.wParam == 999)
            ticks.push_back(m.time - start);
    ASSERT_EQ(ticks.size(), 1000u);
    for (size_t i = 0; i < ticks.size(); i++)
        ASSERT_EQ(ticks[i], 1000 * (i + 1)) << "tick " << i;
    EXPECT_EQ(GetTickCount() - start, 1000u * 1000u);
}

// A handler that overruns gets one WM_TIMER afterwards, not the backlog, and the
// timer keeps its phase. The handler's Sleep moves the manual clock on by itself,
// since the sleeping thread is the one that drives it.
TEST_F(CoreTimerClockTest, OnlyOneTimerMessageIsPendingWhenAHandlerOverruns)
{
    ProbeWindow w;
    HWND h = w.Create();
    DWORD start = GetTickCount();
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER && w.seen.size() == 2)  // paint, then the first tick
            Sleep(5500);                            // busy for five and a half periods
        return 0;
    };
    SetTimer(h, 7, 1000);
    AdvanceClock(1000);
    EXPECT_EQ(GetTickCount() - start, 6500u);
    AdvanceClock(500);
    KillTimer(h, 7);

    std::vector<DWORD> ticks;
    for (auto& m : w.seen)
        if (m.message == WM_TIMER)
            ticks.push_back(m.time - start);
    EXPECT_EQ(ticks, (std::vector<DWORD>{1000, 6500, 7000}));
}

TEST_F(CoreTimerClockTest, KillTimerStopsItAndSetTimerAgainRestartsThePeriod)
{
    ProbeWindow w;
    HWND h = w.Create();
    DWORD start = GetTickCount();
    SetTimer(h, 1, 300);
    AdvanceClock(700);       // ticks at 300, 600
    SetTimer(h, 1, 300);     // restarted at 700: next at 1000
    AdvanceClock(400);
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));
    AdvanceClock(1000);
    std::vector<DWORD> ticks;
    for (auto& m : w.seen)
        if (m.message == WM_TIMER)
            ticks.push_back(m.time - start);
    EXPECT_EQ(ticks, (std::vector<DWORD>{300, 600, 1000}));
}

TEST_F(CoreTimerClockTest, TickCountWrapsWhileTimersAndWaitsKeepTheirSpacing)
{
    PlatformClock::SetTickCount(0xFFFFFF00u);
    ProbeWindow w;
    HWND h = w.Create();
    SetTimer(h, 1, 100);
    AdvanceClock(1000);
    KillTimer(h, 1);
    std::vector<DWORD> ticks;
    for (auto& m : w.seen)
        if (m.message == WM_TIMER)
            ticks.push_back(m.time);
    ASSERT_EQ(ticks.size(), 10u);
    for (size_t i = 1; i < ticks.size(); i++)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 100u);  // unsigned difference across the wrap
    EXPECT_LT(ticks.back(), ticks.front());        // the counter did wrap
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u + 1000u);
}

TEST_F(CoreTimerClockTest, SleepsOnOtherThreadsCompleteAsTheClockAdvances)
{
    std::vector<DWORD> wakeTimes;
    DWORD start = GetTickCount();
    std::function<DWORD()> sleeper = [&] {
        for (int i = 0; i < 5; i++) {
            Sleep(100);
            wakeTimes.push_back(GetTickCount() - start);
        }
        return 0;
    };
    HANDLE t = StartThread(&sleeper);
    AdvanceClock(250);
    EXPECT_EQ(wakeTimes, (std::vector<DWORD>{100, 200}));
    AdvanceClock(250);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    EXPECT_EQ(wakeTimes, (std::vector<DWORD>{100, 200, 300, 400, 500}));
    CloseHandle(t);
}

// A thread blocked in a host call (a serial read) marks itself; the clock does not
// wait for it. Were the mark ignored, AdvanceClock would wait out the ten-minute
// limit set here and the test would hit its time limit.
TEST_F(CoreTimerClockTest, AThreadBlockedOutsideThePlatformDoesNotHoldTheClock)
{
    PlatformClock::SetSettleLimitMs(600000);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    DWORD start = GetTickCount();
    DWORD woke = 0;
    HANDLE back = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> reader = [&] {
        {
            ExternalWaitScope outside;
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
        }
        SetEvent(back);
        Sleep(100);
        woke = GetTickCount() - start;
        return 0;
    };
    HANDLE t = StartThread(&reader);
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    AdvanceClock(50);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    WaitForSingleObject(back, INFINITE);
    AdvanceClock(100);  // waits for the reader to start its Sleep, then ends it
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(woke, 150u);
    CloseHandle(t);
    CloseHandle(back);
    PlatformClock::SetSettleLimitMs(0);
}

// The serial close: the driving thread wakes a reader blocked in a host call and
// joins it with a time-out. The reader polls the descriptor the stop is written
// to, so the clock waits for it to come back before it would move the join to its
// time-out, however long the host keeps it from running (here a second: the
// reader is held after its poll returned, still outside).
TEST_F(CoreTimerClockTest, TimedJoinOfTheDriverWaitsForAThreadWokenOutsideThePlatform)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::function<DWORD()> reader = [&] {
        pollfd p{pipeFds[0], POLLIN, 0};
        ExternalWaitScope outside(&p, 1);
        const int ready = poll(&p, 1, -1);
        std::this_thread::sleep_for(std::chrono::seconds(1));  // a host that does not run it at once
        return static_cast<DWORD>(ready);
    };
    HANDLE t = StartThread(&reader);
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    DWORD before = GetTickCount();
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);  // the port's stop
    EXPECT_EQ(WaitForSingleObject(t, 3000), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), before);
    CloseHandle(t);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// A thread that works for longer than a quiet machine would take (here three
// seconds of real time after its first wake) still holds the clock: the step it
// was woken for is over only when it waits again.
TEST_F(CoreTimerClockTest, AThreadBusyForSecondsHoldsTheClockUntilItWaitsAgain)
{
    std::atomic<bool> release{false};
    std::vector<DWORD> wakeTimes;
    DWORD start = GetTickCount();
    std::function<DWORD()> worker = [&] {
        Sleep(100);
        wakeTimes.push_back(GetTickCount() - start);
        while (!release)  // busy, in no platform wait
            std::this_thread::yield();
        Sleep(100);
        wakeTimes.push_back(GetTickCount() - start);
        return 0;
    };
    HANDLE t = StartThread(&worker);
    // What is measured is a thread busy past the old two-second allowance.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        release = true;
    });
    AdvanceClock(250);
    releaser.join();
    EXPECT_EQ(wakeTimes, (std::vector<DWORD>{100, 200}));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
}

// A thread that never waits cannot hang the clock: past the limit the clock names
// it on standard error and moves on without it; once it waits again, it holds
// the clock as any other thread.
TEST_F(CoreTimerClockTest, AThreadThatNeverWaitsIsNamedAndLeftBehindPastTheLimit)
{
    PlatformClock::SetSettleLimitMs(300);
    std::atomic<bool> release{false};
    std::atomic<DWORD> id{0};
    std::vector<DWORD> wakeTimes;
    DWORD start = GetTickCount();
    std::function<DWORD()> worker = [&] {
        id = GetCurrentThreadId();
        while (!release)
            std::this_thread::yield();
        Sleep(100);
        wakeTimes.push_back(GetTickCount() - start);
        return 0;
    };
    HANDLE t = StartThread(&worker);
    ASSERT_TRUE(WaitUntil([&] { return id != 0; }));
    ::testing::internal::CaptureStderr();
    AdvanceClock(1000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetTickCount() - start, 1000u);
    char name[32];
    std::snprintf(name, sizeof name, "thread %#lx ", static_cast<unsigned long>(id.load()));
    EXPECT_NE(said.find(std::string("platform clock: ") + name), std::string::npos) << said;
    EXPECT_NE(said.find("did not wait for 300 ms"), std::string::npos) << said;
    PlatformClock::SetSettleLimitMs(0);

    release = true;
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    AdvanceClock(100);
    EXPECT_EQ(wakeTimes, (std::vector<DWORD>{1100}));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
}

// A thread outside the platform whose descriptor stays ready (a stream that never
// pauses) is as busy as one that never waits: past the limit the clock moves on
// without it, and does not wait out the limit again at every later step.
TEST_F(CoreTimerClockTest, AThreadWhoseOutsideWaitIsAlwaysReadyIsLeftBehindPastTheLimit)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);  // never read: the poll is always ready
    PlatformClock::SetSettleLimitMs(300);
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::function<DWORD()> streamer = [&] {
        while (!release) {
            pollfd p{pipeFds[0], POLLIN, 0};
            ExternalWaitScope outside(&p, 1);
            (void)poll(&p, 1, -1);
            started = true;
        }
        return 0;
    };
    HANDLE t = StartThread(&streamer);
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    ProbeWindow w;
    HWND h = w.Create();
    DWORD start = GetTickCount();
    ASSERT_EQ(SetTimer(h, 7, 100), 7u);
    ::testing::internal::CaptureStderr();
    AdvanceClock(100 * 1000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    KillTimer(h, 7);
    PlatformClock::SetSettleLimitMs(0);
    release = true;
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    close(pipeFds[0]);
    close(pipeFds[1]);

    std::vector<DWORD> ticks;
    for (auto& m : w.seen)
        if (m.message == WM_TIMER && m.wParam == 7)
            ticks.push_back(m.time - start);
    ASSERT_EQ(ticks.size(), 1000u);
    for (size_t i = 0; i < ticks.size(); i++)
        ASSERT_EQ(ticks[i], 100 * (i + 1)) << "tick " << i;
    size_t named = 0;
    for (size_t at = said.find("platform clock: "); at != std::string::npos; at = said.find("platform clock: ", at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << said;
}

TEST_F(CoreTimerClockTest, LocalTimeFollowsTheZoneAndSetLocalTimeMovesOnlyThePlatformOffset)
{
    // 2024-02-28 23:59:30.250 UTC, shown in UTC+8.
    PlatformClock::UseManualClock(1709164770250);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ((std::vector<int>{st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond,
                                st.wMilliseconds}),
              (std::vector<int>{2024, 2, 29, 4, 7, 59, 30, 250}));

    auto hostBefore = std::chrono::system_clock::now();
    SYSTEMTIME set{};
    set.wYear = 2025;
    set.wMonth = 1;
    set.wDay = 1;
    set.wHour = 12;
    set.wMilliseconds = 999;  // ignored: the clock keeps its own milliseconds
    ASSERT_TRUE(SetLocalTime(&set));
    AdvanceClock(1500);
    GetLocalTime(&st);
    EXPECT_EQ((std::vector<int>{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds}),
              (std::vector<int>{2025, 1, 1, 12, 0, 1, 750}));
    GetSystemTime(&st);
    EXPECT_EQ(st.wHour, 4);
    EXPECT_NE(PlatformClock::LocalTimeOffsetMs(), 0);
    // The host clock did not move with it.
    auto hostDrift = std::chrono::system_clock::now() - hostBefore;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::hours>(hostDrift).count(), 1);
}

// A time set on the device survives a restart when the program keeps the offset
// on the device; a store that fails leaves the clock as it was.
TEST_F(CoreTimerClockTest, KeptLocalTimeOffsetSurvivesARestartAndAFailedStoreChangesNothing)
{
    char dir[] = "/tmp/pelagor-clock-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_TRUE(SetDeviceRoot(dir));
    RegistryReloadForTest();  // a fresh device
    EXPECT_FALSE(PlatformClock::KeepLocalTimeOffsetOnDevice());  // nothing stored yet
    SYSTEMTIME set{};
    set.wYear = 2025;
    set.wMonth = 6;
    set.wDay = 1;
    set.wHour = 8;
    ASSERT_TRUE(SetLocalTime(&set));
    int64_t offset = PlatformClock::LocalTimeOffsetMs();

    // A restart: the in-memory state is gone, the device keeps what was stored.
    RegistryReloadForTest();
    PlatformClock::SetLocalTimeOffsetMs(0);
    EXPECT_TRUE(PlatformClock::KeepLocalTimeOffsetOnDevice());
    EXPECT_EQ(PlatformClock::LocalTimeOffsetMs(), offset);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ((std::vector<int>{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute}),
              (std::vector<int>{2025, 6, 1, 8, 0}));

    {
        IoFaultInjector faults;
        faults.FailWriteCall(1);
        set.wHour = 20;
        EXPECT_FALSE(SetLocalTime(&set));
    }
    EXPECT_EQ(PlatformClock::LocalTimeOffsetMs(), offset);
    RegistryReloadForTest();
    PlatformClock::SetLocalTimeOffsetMs(0);
    EXPECT_TRUE(PlatformClock::KeepLocalTimeOffsetOnDevice());
    EXPECT_EQ(PlatformClock::LocalTimeOffsetMs(), offset);

    PlatformClock::KeepLocalTimeOffsetOnDevice(false);
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST_F(CoreTimerClockTest, SetLocalTimeRefusesImpossibleDates)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    struct Case {
        WORD y, mo, d, h, mi, s;
    };
    for (Case c : {Case{2023, 2, 29, 0, 0, 0}, Case{2024, 13, 1, 0, 0, 0}, Case{2024, 4, 31, 0, 0, 0},
                   Case{2024, 1, 1, 24, 0, 0}, Case{2024, 1, 1, 0, 60, 0}, Case{2024, 1, 0, 0, 0, 0}}) {
        SYSTEMTIME st{};
        st.wYear = c.y;
        st.wMonth = c.mo;
        st.wDay = c.d;
        st.wHour = c.h;
        st.wMinute = c.mi;
        st.wSecond = c.s;
        SetLastError(0);
        EXPECT_FALSE(SetLocalTime(&st)) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SYSTEMTIME leap{};
    leap.wYear = 2024;
    leap.wMonth = 2;
    leap.wDay = 29;
    EXPECT_TRUE(SetLocalTime(&leap));
}

} // namespace

namespace {

// The program runs on the real clock: timers fire from the loop's own wait.
TEST(CoreRealClock, TimersFireFromTheLoopWaitNoEarlierThanTheirPeriod)
{
    PlatformClock::UseRealClock();
    ProbeWindow w;
    HWND h = w.Create(0, WS_POPUP);
    std::vector<DWORD> ticks;
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER)
            ticks.push_back(GetTickCount());
        return 0;
    };
    // Read before the timer is set: read after it, a millisecond boundary between the two
    // made a tick due exactly on time look one millisecond early.
    const DWORD start = GetTickCount();
    SetTimer(h, 3, 20);
    RunModalLoop([&] { return ticks.size() >= 3; });
    KillTimer(h, 3);
    ASSERT_EQ(ticks.size(), 3u);
    // Tick k is due k periods after the start (the phase is kept) and never comes early.
    for (size_t i = 0; i < ticks.size(); i++)
        EXPECT_GE(ticks[i] - start, 20u * (i + 1)) << "tick " << i;
}

} // namespace
