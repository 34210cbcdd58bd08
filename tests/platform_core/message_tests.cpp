// Sending and posting, queue order, modal loops, quit codes, broadcast.
#include "CoreTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Both ids lie above WM_USER, the range that ProbeWindow records in its seen list.
constexpr UINT UM_PROBE = WM_USER + 1;
constexpr UINT UM_OPEN_NESTED = WM_USER + 2;

class CoreMessageTest : public ManualClockTest {};

TEST_F(CoreMessageTest, CrossThreadSendIsHandledOnTheOwnerInsideNestedModalLoops)
{
    ProbeWindow w;
    HWND h = w.Create();
    int depth = 0;
    int depthAtSend = -1;
    bool handled = false;
    LRESULT workerResult = 0;
    DWORD uiThread = GetCurrentThreadId();
    HANDLE worker = 0;
    std::function<DWORD()> body = [&] {
        workerResult = SendMessageW(h, UM_PROBE, 21, 0);
        return 0;
    };

    // Opening a level raises depth and runs another loop inside this handler. The first two levels
    // post the message again, and the third starts the worker. Its send then arrives at depth 3,
    // sets handled, and lets the loops finish from the innermost outwards.
    w.onMessage = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == UM_OPEN_NESTED) {
            depth++;
            if (depth < 3) {
                // Each level opens one more loop, as dialogs opened from dialogs do.
                PostMessageW(h, UM_OPEN_NESTED, 0, 0);
            } else {
                worker = StartThread(&body);
            }
            EXPECT_TRUE(RunModalLoop([&] { return handled; }));
            depth--;
            return 0;
        }
        if (msg == UM_PROBE) {
            depthAtSend = depth;
            handled = true;
            return static_cast<LRESULT>(wp * 2);
        }
        return 0;
    };
    PostMessageW(h, UM_OPEN_NESTED, 0, 0);
    // Waiting for handled alone could not show that the nested loops had unwound, so depth must be
    // back at 0 as well.
    EXPECT_TRUE(RunModalLoop([&] { return handled && depth == 0; }));
    ASSERT_NE(worker, 0u);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    CloseHandle(worker);

    // The handler doubles wParam, so 21 comes back as 42 across the threads.
    EXPECT_EQ(workerResult, 42);
    EXPECT_EQ(depthAtSend, 3);
    ASSERT_EQ(w.seen.back().message, UM_PROBE);
    EXPECT_EQ(w.threads.back(), uiThread);
}

TEST_F(CoreMessageTest, SendToADestroyedWindowReturnsZeroAtOnceFromAnyThread)
{
    // Declared outside the block because the handle is used again after the window object is gone.
    HWND h;
    {
        ProbeWindow w;
        h = w.Create();
        w.onMessage = [](UINT, WPARAM, LPARAM) -> LRESULT { return 5; };
        EXPECT_EQ(SendMessageW(h, UM_PROBE, 0, 0), 5);
        ASSERT_TRUE(DestroyWindow(h));
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessageW(h, UM_PROBE, 0, 0), 0);
    }
    // The owner does not pump here; a send that waited would never return.
    auto result = std::async(std::launch::async, [h] { return SendMessageW(h, UM_PROBE, 0, 0); });
    // This limit is real time, independent of the manual clock the fixture installs.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(PostMessageW(h, UM_PROBE, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(CoreMessageTest, SendQueuedToAThreadThatEndsReturnsZeroUndelivered)
{
    HWND h = 0;
    int handled = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> owner = [&] {
        ProbeWindow w;
        h = w.Create();
        w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == UM_PROBE ? ++handled : 0; };
        SetEvent(ready);
        Sleep(100);  // Sleep does not handle sent messages: the send stays queued
        return 0;
    };
    HANDLE ownerThread = StartThread(&owner);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);

    // These start with the opposite of the expected outcome, so the checks pass only if the send
    // really reports 0 and not delivered.
    BOOL delivered = TRUE;
    LRESULT result = -1;
    std::function<DWORD()> sender = [&] {
        // The 0 in the stop position means no event can release this send; it must be the end of
        // the owner thread that does.
        result = SendMessageCancellable(h, UM_PROBE, 0, 0, 0, &delivered);
        return 0;
    };
    HANDLE senderThread = StartThread(&sender);
    // Ends the owner's Sleep(100) on the manual clock. Its function then returns, the window goes
    // with it, and the waiting sender must be let go.
    AdvanceClock(100);
    EXPECT_EQ(WaitForSingleObject(senderThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ownerThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(IsWindow(h));
    for (HANDLE x : {ready, ownerThread, senderThread})
        CloseHandle(x);
}

// The serial reader's case: a reader blocked in a send must be releasable by the
// port's stop event while the owner is busy elsewhere.
TEST_F(CoreMessageTest, CancellableSendIsReleasedByItsStopEventWithoutDelivery)
{
    HWND h = 0;
    int handled = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> owner = [&] {
        ProbeWindow w;
        h = w.Create();
        w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == UM_PROBE ? ++handled : 0; };
        SetEvent(ready);
        // Keeps the owner busy without handling messages, so the reader has nobody to answer it
        // until the stop event is set.
        Sleep(1000);
        PumpUntilIdle();  // a cancelled send must not turn up later
        return 0;
    };
    HANDLE ownerThread = StartThread(&owner);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);

    BOOL delivered = TRUE;
    LRESULT result = -1;
    std::function<DWORD()> reader = [&] {
        result = SendMessageCancellable(h, UM_PROBE, 0, 0, stop, &delivered);
        return 0;
    };
    HANDLE readerThread = StartThread(&reader);
    // The reader must already be waiting inside the send. If the stop came first, the send would
    // be refused at its start and the release of a waiting sender would go untested.
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    SetEvent(stop);
    // The reader is joined before the clock moves, so it was released while the owner was still
    // asleep.
    EXPECT_EQ(WaitForSingleObject(readerThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(delivered);

    AdvanceClock(1000);
    EXPECT_EQ(WaitForSingleObject(ownerThread, INFINITE), WAIT_OBJECT_0);
    // The owner has pumped its queue by now, so a count of 0 shows that the cancelled send was
    // withdrawn and not merely abandoned by its sender.
    EXPECT_EQ(handled, 0);
    for (HANDLE x : {ready, stop, ownerThread, readerThread})
        CloseHandle(x);
}

// The port-close case: a reader floods the UI thread with sends; the UI thread
// signals the stop and joins. The reader is released at once, whether its last
// send is handled inside the join or given up, and no platform time passes.
TEST_F(CoreMessageTest, StoppingAFloodingReaderAndJoiningItReturnsAtOnce)
{
    ProbeWindow w;
    HWND h = w.Create();
    int chunks = 0;
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == UM_PROBE ? ++chunks : 0; };
    // Manual reset matters: both the reader's loop condition and the send itself look at this
    // event, and an auto-reset event would be used up by the first wait that sees it.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> sends{0};
    std::function<DWORD()> reader = [&] {
        while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
            SendMessageCancellable(h, UM_PROBE, 0, 0, stop);
            sends++;
        }
        return 0;
    };
    HANDLE t = StartThread(&reader);
    // Lets at least 20 sends through, so that the stop arrives in the middle of steady traffic.
    RunModalLoop([&] { return chunks >= 20; });
    DWORD before = GetTickCount();
    SetEvent(stop);
    // This wait also handles sends from other threads. A plain block here could leave the reader
    // waiting for the very thread that is joining it.
    EXPECT_EQ(WaitForSingleObject(t, 3000), WAIT_OBJECT_0);
    // The manual clock has not moved, so the join did not end by using up part of its 3000 ms.
    EXPECT_EQ(GetTickCount(), before);
    EXPECT_GE(sends.load(), 20);
    CloseHandle(t);
    CloseHandle(stop);
}

TEST_F(CoreMessageTest, CancellableSendWhoseHandlerStartedCompletesWithItsResult)
{
    ProbeWindow w;
    HWND h = w.Create();
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != UM_PROBE)
            return 0;
        SetEvent(stop);  // the port closes while the chunk is being handled
        return 7;
    };
    BOOL delivered = FALSE;
    LRESULT result = 0;
    std::function<DWORD()> reader = [&] {
        result = SendMessageCancellable(h, UM_PROBE, 0, 0, stop, &delivered);
        return 0;
    };
    HANDLE readerThread = StartThread(&reader);
    EXPECT_EQ(WaitForSingleObject(readerThread, INFINITE), WAIT_OBJECT_0);  // handles the send meanwhile
    // The stop was set while the handler was running, too late to cancel: the sender waits for the
    // handler and gets its 7, marked as delivered.
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(delivered);
    // Once stopped, a new send is refused without reaching the window.
    EXPECT_EQ(SendMessageCancellable(h, UM_PROBE, 0, 0, stop, &delivered), 0);
    EXPECT_FALSE(delivered);
    CloseHandle(readerThread);
    CloseHandle(stop);
}

TEST_F(CoreMessageTest, SentBeforePostedThenPostedInOrderThenPaintThenTimer)
{
    ProbeWindow w;
    HWND h = w.Create();
    PumpUntilIdle();  // the paint of creation
    w.seen.clear();

    // Make every kind of work pending at once, without pumping.
    SetTimer(h, 1, 100);
    InvalidateRect(h, nullptr, FALSE);
    PostMessageW(h, UM_PROBE, 1, 0);
    PostMessageW(h, UM_PROBE, 2, 0);
    PostMessageW(h, UM_PROBE, 3, 0);
    std::function<DWORD()> sender = [&] {
        SendMessageW(h, UM_PROBE, 99, 0);
        return 0;
    };
    HANDLE t = StartThread(&sender);
    // The sender must be waiting in its send before pumping starts; otherwise 99 might arrive
    // after the posted messages.
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    // Sleep handles nothing, so the timer falls due before anything was retrieved.
    Sleep(200);
    PumpUntilIdle();
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // Stops the repeating timer before the results are compared and before the window goes away.
    KillTimer(h, 1);
    CloseHandle(t);

    std::vector<std::pair<UINT, WPARAM>> got;
    for (auto& m : w.seen)
        got.emplace_back(m.message, m.wParam);
    // The 200 ms cover two periods of the 100 ms timer, yet one WM_TIMER is expected: missed
    // periods do not pile up.
    std::vector<std::pair<UINT, WPARAM>> want{
        {UM_PROBE, 99}, {UM_PROBE, 1}, {UM_PROBE, 2}, {UM_PROBE, 3}, {WM_PAINT, 0}, {WM_TIMER, 1}};
    EXPECT_EQ(got, want);
}

TEST_F(CoreMessageTest, PostQuitMessageEndsTheLoopWithItsCodeAfterPostedMessages)
{
    ProbeWindow w;
    HWND h = w.Create();
    PostMessageW(h, UM_PROBE, 1, 0);
    PostQuitMessage(18);
    // Posted after the quit, but still handled before the loop returns 18: the quit waits until
    // the posted queue is empty.
    PostMessageW(h, UM_PROBE, 2, 0);
    EXPECT_EQ(RunMessageLoop(), 18);
    EXPECT_EQ(w.Messages(), (std::vector<UINT>{UM_PROBE, UM_PROBE}));
}

TEST_F(CoreMessageTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop)
{
    ProbeWindow w;
    HWND h = w.Create();
    bool modalResult = true;
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == UM_OPEN_NESTED) {
            PostQuitMessage(3);
            // The condition is never true, so just the quit can end this loop. It returns false,
            // and the quit must remain in force for the outer loop to return 3.
            modalResult = RunModalLoop([] { return false; });
        }
        return 0;
    };
    PostMessageW(h, UM_OPEN_NESTED, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_FALSE(modalResult);
}

TEST_F(CoreMessageTest, BroadcastReachesTopLevelWindowsOfEveryThreadButNotChildren)
{
    ProbeWindow top;
    ProbeWindow child;
    HWND h = top.Create();
    // Passing a parent makes Create add WS_CHILD, which is what keeps this window out of the
    // broadcast.
    child.Create(h, WS_VISIBLE, 5);

    int workerGot = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::function<DWORD()> worker = [&] {
        // A hidden worker window with its own loop, as the device library makes them.
        ProbeWindow hidden;
        hidden.Create(0, WS_POPUP);
        hidden.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_SETTINGCHANGE) {
                workerGot++;
                // Ends the worker's own loop once the broadcast has arrived, so the join on the
                // worker below also waits for that delivery.
                PostQuitMessage(0);
            }
            return 0;
        };
        // Signalled after the window and its handler exist; a broadcast sent earlier could miss
        // them.
        SetEvent(ready);
        return static_cast<DWORD>(RunMessageLoop());
    };
    HANDLE t = StartThread(&worker);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 1));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    PumpUntilIdle();
    EXPECT_EQ(workerGot, 1);
    auto settingChanges = [](const ProbeWindow& w) {
        // Messages() returns a new vector by value, so it is held in a variable: begin and end
        // must come from the same one.
        auto m = w.Messages();
        return std::count(m.begin(), m.end(), WM_SETTINGCHANGE);
    };
    EXPECT_EQ(settingChanges(top), 1);
    EXPECT_EQ(settingChanges(child), 0);
    CloseHandle(t);
    CloseHandle(ready);
}

// Two threads that send to each other at the same moment: each handles the other's
// send while waiting for its own reply, so neither blocks for good.
TEST_F(CoreMessageTest, CrossedSendsBetweenTwoThreadsDoNotDeadlock)
{
    // What the two threads tell each other. Events order the access to the window handles, while
    // done is atomic because the other side polls it from its own loop.
    struct Side {
        HWND window = 0;
        HWND peer = 0;
        LRESULT reply = 0;
        std::atomic<bool> done{false};
        DWORD handledOn = 0;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    };
    Side a, b;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both sides are captured by reference, so they must outlive the threads; the joins below
    // ensure that. The event handle and the answer are copied.
    auto body = [go](Side& me, Side& other, LRESULT answer) {
        return std::function<DWORD()>([&me, &other, go, answer] {
            ProbeWindow w;
            me.window = w.Create(0, WS_POPUP);
            w.onMessage = [&me, answer](UINT msg, WPARAM, LPARAM) -> LRESULT {
                if (msg != UM_PROBE)
                    return 0;
                me.handledOn = GetCurrentThreadId();
                return answer;
            };
            SetEvent(me.ready);
            WaitForSingleObject(go, INFINITE);
            me.reply = SendMessageW(other.window, UM_PROBE, 0, 0);
            // Set before the message is posted, so that the peer finds it true when it wakes.
            // WM_NULL carries nothing; it just makes the peer's loop test its condition again.
            me.done = true;
            PostMessageW(other.window, WM_NULL, 0, 0);
            // Stay until the other side has its answer too.
            RunModalLoop([&] { return other.done.load(); });
            return GetCurrentThreadId();
        });
    };
    std::function<DWORD()> fa = body(a, b, 11), fb = body(b, a, 22);
    HANDLE ta = StartThread(&fa), tb = StartThread(&fb);
    HANDLE ready[] = {a.ready, b.ready};
    // Both windows must exist before go is set, since each side reads the other's handle for its
    // send.
    ASSERT_EQ(WaitForMultipleObjects(2, ready, TRUE, INFINITE), WAIT_OBJECT_0);
    SetEvent(go);
    HANDLE both[] = {ta, tb};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    // Each side receives the peer's answer: a was given 11 to return, so it gets 22 from b.
    EXPECT_EQ(a.reply, 22);
    EXPECT_EQ(b.reply, 11);
    EXPECT_EQ(a.handledOn, GetThreadId(ta));
    EXPECT_EQ(b.handledOn, GetThreadId(tb));
    for (HANDLE h : {ta, tb, go, a.ready, b.ready})
        CloseHandle(h);
}

TEST_F(CoreMessageTest, SameThreadSendIsADirectReentrantCall)
{
    ProbeWindow w;
    HWND h = w.Create();
    w.onMessage = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != UM_PROBE)
            return 0;
        // Each level sends to its own window from inside the handler. This works only as a direct
        // call, since a queued send would wait for a thread that is itself waiting.
        return wp == 0 ? 1 : static_cast<LRESULT>(wp) * SendMessageW(h, UM_PROBE, wp - 1, 0);
    };
    // The nested replies multiply to 5 * 4 * 3 * 2 * 1 * 1 = 120.
    EXPECT_EQ(SendMessageW(h, UM_PROBE, 5, 0), 120);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(CoreMessageTest, PostedQueueIsBoundedAndRefusesMore)
{
    ProbeWindow w;
    HWND h = w.Create();
    size_t accepted = 0;
    // The second condition stops the loop one past the limit if the queue never refuses, so a
    // missing bound shows as a wrong count and not as an endless loop. The fixture's TearDown
    // empties the full queue for the next test.
    while (PostMessageW(h, UM_PROBE, 0, 0) && accepted <= kMaxPostedMessages)
        accepted++;
    EXPECT_EQ(accepted, kMaxPostedMessages);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
}

} // namespace
