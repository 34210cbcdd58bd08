// Events, mutexes, waits, threads, handles and window classes.
#include "CoreTestSupport.h"

#include <atomic>
#include <set>

namespace {

// Time here is the platform's manual clock, moved by AdvanceClock or by the driving thread's own
// waits, so elapsed times can be compared exactly.
class CoreSyncTest : public ManualClockTest {};

// A platform thread that waits on 'h' with a time-out and records the outcome.
struct Waiter {
    HANDLE handle;
    DWORD timeout;
    // Differs from the wait results the tests compare with, so a thread that never finished its
    // wait cannot pass for one that did.
    DWORD result = 0xDEAD;
    DWORD when = 0;
    // The thread runs this member through its address and the lambda holds this, so a Waiter must
    // stay where it was built until the thread has ended.
    std::function<DWORD()> body = [this] {
        result = WaitForSingleObject(handle, timeout);
        when = GetTickCount();
        return 0;
    };
    HANDLE thread = 0;
    // The thread starts in the constructor's body, when handle, timeout and body are already
    // initialised.
    Waiter(HANDLE h, DWORD t) : handle(h), timeout(t) { thread = StartThread(&body); }
    ~Waiter()
    {
        // Joins without a limit, so the wait must have been signalled, timed out or failed by the
        // time a Waiter goes out of scope.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    bool Done() { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
};

TEST_F(CoreSyncTest, WaitTimesOutExactlyOnThePlatformClock)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD start = GetTickCount();
    Waiter w(ev, 500);
    // At 499 of 500 ms the wait must still be running; the single millisecond that follows ends
    // it.
    AdvanceClock(499);
    EXPECT_FALSE(w.Done());
    AdvanceClock(1);
    ASSERT_TRUE(w.Done());
    EXPECT_EQ(w.result, WAIT_TIMEOUT);
    EXPECT_EQ(w.when - start, 500u);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    CloseHandle(ev);
}

// The thread driving the manual clock waits with a time-out: the clock moves on
// in steps, and other threads' sleeps end on time within the wait.
TEST_F(CoreSyncTest, TimedWaitOfTheClockDriverMovesTheClockUntilSignalledOrTimedOut)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::function<DWORD()> setter = [ev] {
        Sleep(200);
        SetEvent(ev);
        return 0;
    };
    DWORD start = GetTickCount();
    HANDLE t = StartThread(&setter);
    // The setter's sleep ends at 200, well inside the 500 allowed, so the clock must stop there
    // and not run on to the time-out.
    EXPECT_EQ(WaitForSingleObject(ev, 500), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount() - start, 200u);
    // The event resets itself, so the first wait used up the signal. This one runs its full 500
    // ms: 200 + 500 = 700, and the Sleep below brings it to 1000.
    EXPECT_EQ(WaitForSingleObject(ev, 500), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - start, 700u);
    Sleep(300);
    EXPECT_EQ(GetTickCount() - start, 1000u);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(ev);
}

TEST_F(CoreSyncTest, AutoResetReleasesOneWaiterManualResetReleasesAll)
{
    for (BOOL manual : {FALSE, TRUE}) {
        HANDLE ev = CreateEventW(nullptr, manual, FALSE, nullptr);
        auto a = std::make_unique<Waiter>(ev, 1000);
        auto b = std::make_unique<Waiter>(ev, 1000);
        // Both threads must be blocked before SetEvent, so that the test covers the release of
        // waiters and not a wait on an event already set.
        ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
        SetEvent(ev);
        // Carries a waiter that was not released past its time-out, so that both results are final
        // before they are counted.
        AdvanceClock(1000);
        int released = (a->result == WAIT_OBJECT_0) + (b->result == WAIT_OBJECT_0);
        int timedOut = (a->result == WAIT_TIMEOUT) + (b->result == WAIT_TIMEOUT);
        EXPECT_EQ(released, manual ? 2 : 1) << "manual=" << manual;
        EXPECT_EQ(timedOut, manual ? 0 : 1) << "manual=" << manual;
        // The released waiter used up an auto-reset signal, while a manual-reset event stays set
        // until it is reset.
        EXPECT_EQ(WaitForSingleObject(ev, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // The destructors join the threads, so nobody uses the handle when it is closed below.
        a.reset();
        b.reset();
        CloseHandle(ev);
    }
}

TEST_F(CoreSyncTest, NamedEventsShareOneObject)
{
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, L"VrkSecurity-Ready");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The name exists already, so this call opens the first object and its manual-reset and
    // initially-set arguments have no effect. Only the last error tells the two cases apart.
    HANDLE b = CreateEventW(nullptr, TRUE, TRUE, L"VrkSecurity-Ready");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"VrkSecurity-Ready");
    ASSERT_NE(c, 0u);
    EXPECT_NE(a, b);
    SetEvent(c);
    // The signal was set through c, is taken through b and is then gone for a: three handles, one
    // state.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // the first creation's auto reset holds
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    for (HANDLE h : {a, b, c})
        CloseHandle(h);
    // The name lives only as long as a handle to the object; the loop above closed the last one.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"VrkSecurity-Ready"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CoreSyncTest, MutexIsRecursiveOwnedAndAbandonedWhenItsOwnerEnds)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // The second wait by the owner raises the hold count to 2, so two releases are needed: 2 to 1
    // leaves other threads locked out, 1 to 0 frees it, and a third fails.
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive
    {
        Waiter other(m, 100);
        AdvanceClock(100);
        EXPECT_EQ(other.result, WAIT_TIMEOUT);
    }
    // Ownership and the last error both belong to a thread, so the stranger must read the error
    // itself and pass it out as its exit code.
    std::function<DWORD()> stranger = [m] {
        SetLastError(0);
        return ReleaseMutex(m) ? 0u : GetLastError();
    };
    HANDLE t = StartThread(&stranger);
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, ERROR_NOT_OWNER);
    CloseHandle(t);
    EXPECT_TRUE(ReleaseMutex(m));
    {
        Waiter other(m, 100);
        AdvanceClock(100);
        EXPECT_EQ(other.result, WAIT_TIMEOUT);  // still held once
    }
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));

    // An owner that ends without releasing leaves the mutex abandoned.
    std::function<DWORD()> owner = [m] { return WaitForSingleObject(m, 0); };
    t = StartThread(&owner);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    // WAIT_ABANDONED still grants ownership, which is why the release below succeeds. The mark is
    // reported once: the next wait gives plain WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST_F(CoreSyncTest, ClosedHandlesFailWaitsIncludingAWaitInProgress)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A second handle keeps the object alive past the close.
    HANDLE other = AddObjectHandle(LookupObject(ev));
    HANDLE spare = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        Waiter w(ev, INFINITE);
        // The waiter must be inside its wait before the handle is closed; otherwise it would only
        // meet a handle that is already invalid.
        ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
        EXPECT_TRUE(CloseHandle(ev));
        // The result is written by the other thread, so it may be read only after the join.
        WaitForSingleObject(w.thread, INFINITE);
        EXPECT_EQ(w.result, WAIT_FAILED);
    }
    // The ended waiter left nothing behind that a later signal would wake.
    {
        auto obj = LookupObject(other);
        // The waiters list is shared between threads and may be looked at only under the core
        // lock.
        CoreLockGuard lock;
        EXPECT_TRUE(obj->waiters.empty());
    }
    EXPECT_TRUE(SetEvent(other));
    CloseHandle(other);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE both[] = {spare, ev};
    // One closed handle in the array fails the whole wait, although the other is valid.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_FAILED);
    CloseHandle(spare);
}

TEST_F(CoreSyncTest, WaitForMultipleObjectsAnyGivesTheLowestIndexAllNeedsEveryOne)
{
    HANDLE ev[3];
    for (auto& e : ev)
        e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetEvent(ev[2]);
    SetEvent(ev[1]);
    // The events were set in the order 2, 1, yet the result is index 1: position in the array
    // decides, not the order of signalling.
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), WAIT_OBJECT_0 + 1);
    // Event 0 is still unset, so waiting for all cannot succeed. Being manual-reset, the other two
    // keep their signals through both waits.
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(ev[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(0, ev, FALSE, 0), WAIT_FAILED);
    for (auto& e : ev)
        CloseHandle(e);
}

TEST_F(CoreSyncTest, SuspendedThreadRunsOnlyAfterResumeAndIsJoinedWithItsExitCode)
{
    bool ran = false;
    std::function<DWORD()> body = [&] {
        ran = true;
        return 77;
    };
    HANDLE t = StartThread(&body, CREATE_SUSPENDED);
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    EXPECT_FALSE(ran);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread gives the suspend count from before the call: 1 for a thread created suspended,
    // which this call brings to 0.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 77u);
    CloseHandle(t);
}

TEST_F(CoreSyncTest, JoinTimesOutOnAThreadThatDoesNotEnd)
{
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> body = [stop] { return WaitForSingleObject(stop, INFINITE); };
    HANDLE t = StartThread(&body);
    DWORD start = GetTickCount();
    // The join runs on a thread of its own, so that the test thread stays free to move the clock
    // to the 3000 ms limit.
    std::function<DWORD()> joiner = [t] { return WaitForSingleObject(t, 3000); };
    HANDLE j = StartThread(&joiner);
    AdvanceClock(3000);
    DWORD joinResult = 0;
    ASSERT_EQ(WaitForSingleObject(j, 0), WAIT_OBJECT_0);
    GetExitCodeThread(j, &joinResult);
    EXPECT_EQ(joinResult, WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - start, 3000u);
    // The failed join left the thread running, so it must be ended before its handles are closed.
    SetEvent(stop);  // the cooperative way to end it
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : {stop, t, j})
        CloseHandle(h);
}

TEST_F(CoreSyncTest, StaleHandlesAreRecognisedAfterTheirSlotsAreReused)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(ev);
    HWND firstWindow;
    {
        ProbeWindow w;
        firstWindow = w.Create();
    }
    std::set<uint32_t> later;
    std::vector<std::unique_ptr<ProbeWindow>> windows;
    // 300 rounds make 600 new handles of two kinds, enough to take up freed slots again. The old
    // values must still not reappear among them.
    for (int i = 0; i < 300; i++) {
        later.insert(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        windows.push_back(std::make_unique<ProbeWindow>());
        later.insert(windows.back()->Create());
    }
    EXPECT_EQ(later.count(ev), 0u);
    EXPECT_EQ(later.count(firstWindow), 0u);
    EXPECT_FALSE(IsWindow(firstWindow));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
    windows.clear();
    for (uint32_t h : later)
        CloseHandle(h);
}

// Written by the thread that destroys the window and read by the test thread, hence atomic.
std::atomic<DWORD> g_destroyedOn{0};

LRESULT HiddenWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_DESTROY) {
        g_destroyedOn = GetCurrentThreadId();
        // The window's user data travels out as the exit code: 41 goes into the quit message, from
        // there into m.wParam and then into the worker's return value.
        PostQuitMessage(static_cast<int>(GetWindowLongW(h, GWL_USERDATA)));
    }
    return DefWindowProcW(h, msg, w, l);
}

// The device library's pattern: a worker thread registers a class, makes a hidden
// window, runs its own loop, and ends when another thread posts WM_CLOSE.
TEST_F(CoreSyncTest, HiddenWorkerWindowClosesFromAnotherThread)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = HiddenWindowProc;
    wc.lpszClassName = L"7f001234";
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    HWND hidden = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> worker = [&] {
        // The class was registered with a small f and is named here with a capital one: class
        // names are matched without regard to case.
        hidden = CreateWindowW(L"7F001234", L"7f001234", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, 0, 0, 0, nullptr);
        SetWindowLongW(hidden, GWL_USERDATA, 41);
        // Signalled only after hidden and its user data are set, so the test thread can read both
        // once its wait returns.
        SetEvent(ready);
        MSG m;
        while (GetMessageW(&m, 0, 0, 0))
            DispatchMessageW(&m);
        return static_cast<DWORD>(m.wParam);
    };
    HANDLE t = StartThread(&worker);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(IsWindow(hidden));
    EXPECT_EQ(GetWindowLongW(hidden, GWL_USERDATA), 41);
    EXPECT_FALSE(DestroyWindow(hidden));  // only its own thread may
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A posted message is handled by the worker's own loop, where default WM_CLOSE handling
    // destroys the window on the thread that owns it.
    EXPECT_TRUE(PostMessageW(hidden, WM_CLOSE, 0, 0));
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 41u);
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(g_destroyedOn, GetThreadId(t));

    // A thread that ends without destroying its window has it destroyed on itself.
    g_destroyedOn = 0;
    std::function<DWORD()> careless = [&] {
        hidden = CreateWindowW(L"7f001234", L"", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
        return 0;
    };
    HANDLE t2 = StartThread(&careless);
    // The window is destroyed as part of the thread's end, so after this join the handle must be
    // dead although it was once valid.
    ASSERT_EQ(WaitForSingleObject(t2, INFINITE), WAIT_OBJECT_0);
    EXPECT_NE(hidden, 0u);
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(g_destroyedOn, GetThreadId(t2));

    // Possible only now that both windows of the class are gone; it also frees the name for other
    // tests.
    EXPECT_TRUE(UnregisterClassW(L"7f001234", 0));
    for (HANDLE x : {t, t2, ready})
        CloseHandle(x);
}

} // namespace
