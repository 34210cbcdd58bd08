/*
 * Moves messages between threads and windows: sending, posting, retrieval, dispatch and the loops
 * built on them. A thread's queue lives in its ThreadState and is used under the core lock, which
 * is released before FilterAndDispatch or the idle hook runs. GetMessageW and the modal loops
 * share one cycle: serve sent messages, poll the sockets, take one message through RetrieveLocked,
 * run the idle hook once, then block until woken or until a timer is due. A message for another
 * thread's window goes on the owner's sent list, and the sender stays until it is done or
 * withdrawn.
 */
#include "platform/core/MessageQueue.h"

#include "platform/core/Clock.h"
#include "platform/core/CoreState.h"
#include "platform/core/DueMessages.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"

#include <algorithm>

using namespace core_detail;

namespace {

// The filter and the hook belong to one thread each, so they are set and read without a lock.
thread_local MessageFilter t_filter;
thread_local std::function<void()> t_idleHook;

// Runs the thread's idle hook, without the lock held, when nothing at all waits to be handled.
void RunIdleHook(CoreLock& lock, ThreadState& t)
{
    if (!t_idleHook || HasWork(t, PlatformClock::NowMs()))
        return;
    // Messages can arrive while the lock is open, so the loops that wait look at the queue once
    // more before they block.
    lock.unlock();
    t_idleHook();
    lock.lock();
}

std::mutex g_observerMutex;
std::shared_ptr<MessageObserver> g_observer;

bool Matches(HWND h, UINT m, HWND filter, UINT lo, UINT hi)
{
    if (filter && h != filter)
        return false;
    // Limits of 0 and 0 let every message number through, just as a filter window of 0 lets
    // through all windows and the thread's own messages.
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

// Under the lock: a due timer's WM_TIMER (its next due time taken on when removed).
void TakeTimer(TimerEntry& timer, MSG* out, uint64_t now, bool remove)
{
    *out = MSG{};
    out->hwnd = timer.hwnd;
    out->message = WM_TIMER;
    out->wParam = timer.id;
    out->lParam = reinterpret_cast<LPARAM>(timer.proc);
    out->time = GetTickCount();
    if (remove) {
        // Keep the phase, but skip periods that passed while nobody looked.
        uint64_t periods = (now - timer.due) / timer.period + 1;
        // With period 100, due 1000 and now 1250, periods is 250 / 100 + 1 = 3 and the next due
        // time is 1300: one message stands for three due times and the rhythm is kept. Both
        // callers have checked that due <= now, so the unsigned subtraction cannot wrap.
        timer.due += periods * timer.period;
    }
}

// Under the lock: the next input-timer, posted, quit, paint, timer or socket message, in that order.
bool RetrieveLocked(ThreadState& t, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    // The person's input is read before the work windows post themselves.
    const uint64_t start = PlatformClock::NowMs();
    // Input timers are taken in list order, not by due time. An ordinary timer has to wait until
    // posted messages, a quit and paints have nothing to give.
    for (auto& tm : t.timers)
        if (tm.input && tm.due <= start && Matches(tm.hwnd, WM_TIMER, filter, lo, hi)) {
            TakeTimer(tm, out, start, remove);
            return true;
        }
    for (auto it = t.posted.begin(); it != t.posted.end(); ++it) {
        if (Matches(it->hwnd, it->message, filter, lo, hi)) {
            *out = *it;
            if (remove)
                t.posted.erase(it);
            return true;
        }
    }
    // The quit is a flag, not a queue entry: it comes up once no posted message matches, and the
    // window and number filters do not apply to it.
    if (t.quitPosted) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(t.quitCode);
        out->time = GetTickCount();
        if (remove)
            t.quitPosted = false;
        return true;
    }
    for (auto it = t.needPaint.begin(); it != t.needPaint.end();) {
        Window* w = LookupWindowLocked(*it);
        if (!w || !IsVisibleLocked(w)) {
            // Hidden windows are not painted; showing one asks for a paint again.
            if (w)
                w->m_updatePending = false;
            it = t.needPaint.erase(it);
            continue;
        }
        // The entry stays in needPaint even when 'remove' is set, because DispatchMessageW ends
        // the request through ValidateRect. A caller that takes WM_PAINT without dispatching it
        // will find it here again.
        if (Matches(*it, WM_PAINT, filter, lo, hi)) {
            *out = MSG{};
            out->hwnd = *it;
            out->message = WM_PAINT;
            out->time = GetTickCount();
            return true;
        }
        ++it;
    }
    uint64_t now = PlatformClock::NowMs();
    TimerEntry* best = nullptr;
    // The timer that has been due longest wins, so a fast timer cannot starve a slow one; on a tie
    // the earlier entry stays, as the comparison is strict.
    for (auto& tm : t.timers)
        if (tm.due <= now && Matches(tm.hwnd, WM_TIMER, filter, lo, hi) && (!best || tm.due < best->due))
            best = &tm;
    if (best) {
        TakeTimer(*best, out, now, remove);
        return true;
    }
    for (auto it = t.socketNotices.begin(); it != t.socketNotices.end(); ++it) {
        if (Matches(it->hwnd, it->message, filter, lo, hi)) {
            *out = *it;
            if (remove)
                t.socketNotices.erase(it);
            return true;
        }
    }
    return false;
}

enum class Step { Ran, Idle, Quit };

void FilterAndDispatch(MSG& m)
{
    if (t_filter && t_filter(m))
        return;
    // Translation comes before dispatch, so the WM_CHAR is already at the front of the queue while
    // the key's own handler runs.
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

// One unit of work on the calling thread: a sent message, or a retrieved one dispatched.
Step ProcessOne(bool wait, bool takeQuit, int* quitCode)
{
    ThreadState& t = Current();
    CoreLock lock(CoreMutex());
    // Allows the idle hook one run per call; without this flag the 'continue' below would keep the
    // loop from ever reaching Block.
    bool idleRan = false;
    for (;;) {
        if (ServiceOneSent(lock, t))
            return Step::Ran;
        PollSocketsNow(t);
        // This test stands before retrieval, which would remove the quit. Paints, timers and
        // socket notices still due then stay behind with it.
        if (!takeQuit && t.quitPosted && t.posted.empty())
            return Step::Idle;
        MSG m;
        if (RetrieveLocked(t, &m, 0, 0, 0, true)) {
            lock.unlock();
            if (m.message == WM_QUIT) {
                if (quitCode)
                    *quitCode = static_cast<int>(m.wParam);
                return Step::Quit;
            }
            FilterAndDispatch(m);
            return Step::Ran;
        }
        if (!idleRan) {
            idleRan = true;
            RunIdleHook(lock, t);
            continue;
        }
        if (!wait)
            return Step::Idle;
        // A wake only means that something may have changed; the next round finds out what, and a
        // wake without work ends up here again.
        Block(lock, t, NextTimerDue(t));
    }
}

void RemoveWaiter(KernelObject* obj, ThreadState* t)
{
    auto& w = obj->waiters;
    w.erase(std::remove(w.begin(), w.end(), t), w.end());
}

BOOL PostLocked(ThreadState& t, HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (!t.alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    // The size is tested before the push, so the 10000th message still goes in and the next one is
    // refused. The WM_CHAR from TranslateMessage is pushed directly and does not pass this test.
    if (t.posted.size() >= kMaxPostedMessages) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    msg.time = GetTickCount();
    t.posted.push_back(msg);
    Wake(t);
    return TRUE;
}

} // namespace

namespace core_detail {

LRESULT CallWindow(Window* w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<MessageObserver> observer;
    {
        // The pointer is copied under the mutex and the observer called outside it, so an observer
        // may replace itself, and the function object outlives a call that is still running.
        std::lock_guard g(g_observerMutex);
        observer = g_observer;
    }
    if (observer && *observer)
        (*observer)(w->GetSafeHwnd(), msg, wParam, lParam);
    return w->WindowProc(msg, wParam, lParam);
}

} // namespace core_detail

void SetMessageObserver(MessageObserver observer)
{
    std::lock_guard g(g_observerMutex);
    g_observer = observer ? std::make_shared<MessageObserver>(std::move(observer)) : nullptr;
}

// The checks run in a fixed order: the window, its owner thread, then the stop event. A stop
// handle that is invalid or already signalled gives 0 before anything runs, even when the window
// belongs to the calling thread.
LRESULT SendMessageCancellable(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HANDLE stopEvent, BOOL* delivered)
{
    if (delivered)
        *delivered = FALSE;
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    Window* w = LookupWindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::shared_ptr<ThreadState> owner = WindowOwnerLocked(w);
    if (!owner || !owner->alive)
        return 0;
    std::shared_ptr<KernelObject> stop;
    if (stopEvent) {
        stop = LookupObjectLocked(stopEvent);
        if (!stop || stop->IsSignalledFor(me.id))
            return 0;
    }
    if (owner.get() == &me) {
        // The handler may come back into functions that take the core lock, so it is called with
        // the lock released.
        lock.unlock();
        if (delivered)
            *delivered = TRUE;
        return CallWindow(w, msg, wParam, lParam);
    }

    // Being on the stop object's waiter list is what lets SetEvent wake this thread out of Block;
    // the loop then checks the state for itself.
    if (stop)
        stop->waiters.push_back(&me);
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = &me;
    owner->sent.push_back(sm);
    Wake(*owner);

    for (;;) {
        if (sm->stage == SentMessage::Stage::Done)
            break;
        // Only a message that is still queued can be withdrawn; once the owner has taken it, the
        // loop stays until Done. The handle is looked up afresh each round, so closing the stop
        // event counts as a stop too.
        if (stop && sm->stage == SentMessage::Stage::Queued &&
            (!LookupObjectLocked(stopEvent) || stop->IsSignalledFor(me.id))) {
            auto& q = owner->sent;
            q.erase(std::remove(q.begin(), q.end(), sm), q.end());
            break;
        }
        // Serving messages sent to this thread keeps two threads that send to each other from
        // waiting on one another for ever.
        if (ServiceOneSent(lock, me))
            continue;
        Block(lock, me, kNoDeadline);
    }
    if (stop)
        RemoveWaiter(stop.get(), &me);
    if (delivered)
        *delivered = sm->ran ? TRUE : FALSE;
    return sm->ran ? sm->result : 0;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageCancellable(hwnd, msg, wParam, lParam, 0, nullptr);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    if (hwnd == HWND_BROADCAST) {
        // Each copy carries its window's own handle instead of HWND_BROADCAST, since dispatch
        // looks the window up by that handle.
        for (Window* w : AllWindowsLocked())
            if (!(w->m_style & WS_CHILD))
                if (auto owner = WindowOwnerLocked(w))
                    PostLocked(*owner, w->GetSafeHwnd(), msg, wParam, lParam);
        return TRUE;
    }
    if (hwnd == 0)
        return PostLocked(me, 0, msg, wParam, lParam);
    Window* w = LookupWindowLocked(hwnd);
    std::shared_ptr<ThreadState> owner = w ? WindowOwnerLocked(w) : nullptr;
    if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostLocked(*owner, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CoreLock lock(CoreMutex());
    auto t = FindThread(threadId);
    if (!t) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostLocked(*t, 0, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    // Messages posted after this call are still retrieved before the quit, and a second call
    // merely replaces the exit code. No wake is needed, as the thread does this to itself.
    me.quitPosted = true;
    me.quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // The result here is -1, which is neither TRUE nor FALSE, so a loop has to test for > 0 as
    // RunMessageLoop does.
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadState& t = Current();
    CoreLock lock(CoreMutex());
    bool idleRan = false;
    for (;;) {
        if (ServiceOneSent(lock, t))
            continue;
        PollSocketsNow(t);
        if (RetrieveLocked(t, msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!idleRan) {
            idleRan = true;
            RunIdleHook(lock, t);
            continue;
        }
        // Only timers this call can take may end the wait; a due timer it filters
        // out would otherwise make the wait return at once, again and again.
        uint64_t deadline = kNoDeadline;
        for (auto& tm : t.timers)
            if (Matches(tm.hwnd, WM_TIMER, hwnd, filterMin, filterMax))
                deadline = std::min(deadline, tm.due);
        Block(lock, t, deadline);
    }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    ThreadState& t = Current();
    CoreLock lock(CoreMutex());
    // All waiting sent messages are served here, even when the call then finds nothing to return.
    while (ServiceOneSent(lock, t)) {
    }
    PollSocketsNow(t);
    // Without PM_REMOVE a due timer keeps its due time and a posted message its place, so the next
    // call can find the same one.
    if (RetrieveLocked(t, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return TRUE;
    RunIdleHook(lock, t);
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Keys that type a control character give it as WM_CHAR right after their key
    // press, as the handheld's keyboard driver does: Backspace 8, Tab 9, Enter 13,
    // Escape 27. A key a dialog took for itself (the loop's filter) never gets here.
    // Printable characters come with the keyboard's text (input method, layout).
    constexpr WPARAM kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B;
    if (!msg || msg->message != WM_KEYDOWN || msg->hwnd == 0)
        return FALSE;
    if (msg->wParam != kBack && msg->wParam != kTab && msg->wParam != kReturn && msg->wParam != kEscape)
        return FALSE;
    ThreadState& t = Current();
    CoreLock lock(CoreMutex());
    // The copy keeps the key's window and lParam. The four key codes equal the characters they
    // type, so wParam needs no change either.
    MSG ch = *msg;
    ch.message = WM_CHAR;
    ch.time = GetTickCount();
    t.posted.push_front(ch);  // before whatever input came after the key
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* m)
{
    if (!m)
        return 0;
    // A timer with a callback carries it in lParam, put there by TakeTimer. It is called directly
    // and no window procedure sees the message, so this also works with hwnd 0.
    if (m->message == WM_TIMER && m->lParam) {
        reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
        return 0;
    }
    if (m->hwnd == 0)
        return m->message == WM_PLATFORM_SOCKET ? DispatchSocketNotice(m->wParam, m->lParam) : 0;
    ThreadState& me = Current();
    Window* w;
    {
        CoreLock lock(CoreMutex());
        w = LookupWindowLocked(m->hwnd);
        // The window may have been destroyed between retrieval and dispatch; its message is then
        // dropped with 0, as is one for another thread's window.
        if (!w || w->OwnerThreadId() != me.id)
            return 0;
    }
    LRESULT r = CallWindow(w, m->message, m->wParam, m->lParam);
    if (m->message == WM_PAINT)
        ValidateRect(m->hwnd, nullptr);  // one WM_PAINT per request, whatever the handler did
    return r;
}

BOOL WaitMessage()
{
    ThreadState& t = Current();
    CoreLock lock(CoreMutex());
    for (;;) {
        PollSocketsNow(t);
        if (HasWork(t, PlatformClock::NowMs()))
            return TRUE;
        Block(lock, t, NextTimerDue(t));
    }
}

BOOL InSendMessage() { return Current().inSend > 0 ? TRUE : FALSE; }

void SetThreadMessageFilter(MessageFilter filter) { t_filter = std::move(filter); }
void SetThreadIdleHook(std::function<void()> hook) { t_idleHook = std::move(hook); }

int RunMessageLoop()
{
    MSG m;
    while (GetMessageW(&m, 0, 0, 0) > 0)
        FilterAndDispatch(m);
    return static_cast<int>(m.wParam);
}

namespace {
thread_local size_t t_modalDepth = 0;
}  // namespace

size_t ModalLoopDepth() { return t_modalDepth; }

bool RunModalLoop(const std::function<bool()>& done)
{
    ++t_modalDepth;
    // A destructor lowers the depth, so the count stays right on both returns and when a handler
    // throws.
    struct Leave {
        ~Leave() { --t_modalDepth; }
    } leave;
    // The condition is tested before the first message too, so one that already holds returns
    // without handling anything.
    while (!done()) {
        int code = 0;
        if (ProcessOne(true, true, &code) == Step::Quit) {
            PostQuitMessage(code);
            return false;
        }
    }
    return true;
}

size_t PumpDueMessages()
{
    // These counts, taken once, bound the work: with three messages posted and one timer due, at
    // most four are dispatched, however many arrive meanwhile.
    size_t posted = 0, timers = 0;
    {
        ThreadState& t = Current();
        CoreLock lock(CoreMutex());
        posted = t.posted.size();
        const uint64_t now = PlatformClock::NowMs();
        for (const TimerEntry& tm : t.timers)
            if (tm.due <= now)
                ++timers;
    }
    size_t n = 0;
    MSG m;
    // The posted messages there now, in their order (what they post goes behind
    // them, for later); a due timer that reads the person's input goes first, as
    // in every loop. Sent messages are served on the way.
    for (size_t i = 0; i < posted && PeekMessageW(&m, 0, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == WM_TIMER && timers > 0) {
            --timers;
            // The timer must not use up a posted message's turn. At i = 0 the unsigned value wraps
            // round and the loop's ++i brings it back to 0.
            --i;
        }
        FilterAndDispatch(m);
        ++n;
    }
    for (; timers > 0 && PeekMessageW(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE); --timers) {
        FilterAndDispatch(m);
        ++n;
    }
    return n;
}

// Unlike PumpDueMessages this has no bound: what the handlers post is run as well, so a handler
// that keeps posting keeps it going.
size_t PumpUntilIdle()
{
    size_t n = 0;
    while (ProcessOne(false, false, nullptr) == Step::Ran)
        n++;
    return n;
}
