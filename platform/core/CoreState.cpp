/*
 * Keeps one state per thread and puts threads to sleep and wakes them. A state is made on first
 * use or adopted, and stays in a shared list until EndThread removes it. Block sleeps in poll on
 * the thread's eventfd and sockets, and Wake writes to that eventfd to end the sleep.
 * ServiceOneSent runs a send queued by another thread and wakes its sender. The queues, the list
 * and the wait flags are shared under the one core lock.
 */
#include "platform/core/CoreState.h"

#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace core_detail {

namespace {

std::atomic<DWORD> g_nextThreadId{0x100};

thread_local bool t_holderGone = false;
// A thread that still uses the platform after its own state went (the main thread
// running a library's static destructors at process end) gets one that is never freed.
thread_local std::shared_ptr<ThreadState>* t_late = nullptr;

// Ends the thread's state at thread exit. The holder's own reference outlives the list's, which
// EndThread drops, so the state stays valid until the lock is released.
struct CurrentHolder {
    std::shared_ptr<ThreadState> state;
    ~CurrentHolder()
    {
        if (state) {
            CoreLock lock(CoreMutex());
            EndThread(*state);
        }
        state.reset();
        t_holderGone = true;
    }
};

thread_local CurrentHolder t_current;

} // namespace

std::vector<ThreadState*> g_settlers;

// Block calls this after marking its own thread as waiting; without the exception a settler would
// wake itself at once.
void WakeSettlers(ThreadState& except)
{
    for (ThreadState* s : g_settlers)
        if (s != &except)
            Wake(*s);
}

std::mutex& CoreMutex()
{
    // Never destroyed: detached threads may still use the core while the process exits.
    // Held across a fork, so that a forked child does not inherit it locked by a
    // thread it does not have (its exit would wait for that thread for ever).
    static auto* m = [] {
        auto* made = new std::mutex;
        pthread_atfork([] { CoreMutex().lock(); }, [] { CoreMutex().unlock(); }, [] { CoreMutex().unlock(); });
        return made;
    }();
    return *m;
}

std::vector<std::shared_ptr<ThreadState>>& AllThreads()
{
    static auto* all = new std::vector<std::shared_ptr<ThreadState>>;
    return *all;
}

ThreadState::ThreadState()
    : id(g_nextThreadId.fetch_add(1))
    , wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ThreadState::~ThreadState()
{
    if (wakeFd >= 0)
        close(wakeFd);
}

std::shared_ptr<ThreadState> NewThreadState()
{
    auto ts = std::make_shared<ThreadState>();
    CoreLock lock(CoreMutex());
    AllThreads().push_back(ts);
    return ts;
}

// Must come before the thread's first Current(), or the state made there would stay in the list
// without ever being ended.
void AdoptCurrent(std::shared_ptr<ThreadState> ts)
{
    ts->hostTid = static_cast<int>(gettid());
    t_current.state = std::move(ts);
}

// The first call takes the core lock in NewThreadState, and the mutex is not recursive, so it must
// not be made with the lock held.
ThreadState& Current()
{
    if (t_holderGone) {
        if (!t_late) {
            t_late = new std::shared_ptr<ThreadState>(NewThreadState());
            (*t_late)->hostTid = static_cast<int>(gettid());
        }
        return **t_late;
    }
    if (!t_current.state) {
        t_current.state = NewThreadState();
        t_current.state->hostTid = static_cast<int>(gettid());
    }
    return *t_current.state;
}

ThreadState* CurrentIfAny()
{
    if (t_holderGone)
        return t_late ? t_late->get() : nullptr;
    return t_current.state.get();
}

std::shared_ptr<ThreadState> FindThread(DWORD id)
{
    for (auto& t : AllThreads())
        if (t->id == id && t->alive)
            return t;
    return nullptr;
}

// Clearing idle here makes the thread count as busy before the host has even scheduled it. Outside
// Block nothing is written, so a waiter must check its condition and enter Block under one hold of
// the lock.
void Wake(ThreadState& t)
{
    t.idle = false;
    if (t.inWait && !t.wakeSignalled) {
        uint64_t one = 1;
        ssize_t n = write(t.wakeFd, &one, sizeof one);
        (void)n;  // a full counter still wakes the poll
        t.wakeSignalled = true;
    }
}

void Block(CoreLock& lock, ThreadState& t, uint64_t deadline, int realTimeoutMs)
{
    std::vector<pollfd> fds;
    fds.push_back(pollfd{t.wakeFd, POLLIN, 0});
    if (t.sockets)
        t.sockets->Collect(fds);

    // On the manual clock a deadline sets no time-out, since the clock's move wakes the thread. On
    // the real clock, deadline 5000 at 4700 gives 300 ms, and a realTimeoutMs of 20 cuts that to
    // 20.
    int timeout = -1;
    if (deadline != kNoDeadline && !PlatformClock::IsManual()) {
        uint64_t now = PlatformClock::NowMs();
        timeout = deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX)) : 0;
    }
    if (realTimeoutMs >= 0)
        timeout = timeout < 0 ? realTimeoutMs : std::min(timeout, realTimeoutMs);

    // Set before unlocking, so a Wake that comes before poll starts still writes to the eventfd
    // and poll returns at once.
    t.inWait = true;
    t.wakeSignalled = false;
    t.idle = true;
    t.givenUp = false;
    t.waitDeadline = deadline;
    WakeSettlers(t);

    lock.unlock();
    int n = poll(fds.data(), fds.size(), timeout);
    lock.lock();

    t.inWait = false;
    t.idle = false;
    t.waitDeadline = kNoDeadline;
    // A wake can also arrive after poll timed out but before the lock is retaken. Left unread, it
    // would end the next Block immediately.
    if (t.wakeSignalled || (n > 0 && (fds[0].revents & POLLIN))) {
        uint64_t v;
        ssize_t r = read(t.wakeFd, &v, sizeof v);
        (void)r;
        t.wakeSignalled = false;
    }
    if (n > 0 && t.sockets && fds.size() > 1)
        t.sockets->Ready(fds.data() + 1, fds.size() - 1);
}

void PollSocketsNow(ThreadState& t)
{
    if (!t.sockets || t.sockets->Empty())
        return;
    std::vector<pollfd> fds;
    t.sockets->Collect(fds);
    if (fds.empty())
        return;
    if (poll(fds.data(), fds.size(), 0) > 0)
        t.sockets->Ready(fds.data(), fds.size());
}

bool ServiceOneSent(CoreLock& lock, ThreadState& t)
{
    if (t.sent.empty())
        return false;
    std::shared_ptr<SentMessage> sm = t.sent.front();
    t.sent.pop_front();
    sm->stage = SentMessage::Stage::Running;
    sm->ran = true;
    // A window that is gone or belongs to another thread answers 0, and the sender is still
    // released.
    Window* w = LookupWindowLocked(sm->hwnd);
    if (w && w->OwnerThreadId() != t.id)
        w = nullptr;
    lock.unlock();
    // Only this thread destroys its windows, so w stays valid for the call.
    t.inSend++;
    LRESULT r = w ? CallWindow(w, sm->msg, sm->wParam, sm->lParam) : 0;
    t.inSend--;
    lock.lock();
    sm->result = r;
    sm->stage = SentMessage::Stage::Done;
    if (sm->sender)
        Wake(*sm->sender);
    return true;
}

uint64_t NextTimerDue(const ThreadState& t)
{
    uint64_t next = kNoDeadline;
    for (auto& tm : t.timers)
        next = std::min(next, tm.due);
    return next;
}

bool HasWork(const ThreadState& t, uint64_t now)
{
    return !t.sent.empty() || !t.posted.empty() || t.quitPosted || !t.needPaint.empty() || NextTimerDue(t) <= now ||
           !t.socketNotices.empty();
}

void EndThread(ThreadState& t)
{
    if (!t.alive)
        return;
    t.alive = false;
    // Senders still waiting get result 0 with ran left false; otherwise they would wait for a
    // thread that is gone.
    for (auto& sm : t.sent) {
        sm->result = 0;
        sm->stage = SentMessage::Stage::Done;
        if (sm->sender)
            Wake(*sm->sender);
    }
    t.sent.clear();
    t.posted.clear();
    t.socketNotices.clear();
    t.timers.clear();
    t.needPaint.clear();
    OnThreadEndAbandonMutexes(t.id);
    OnThreadEndDropWindows(t);
    t.sockets.reset();
    g_settlers.erase(std::remove(g_settlers.begin(), g_settlers.end(), &t), g_settlers.end());
    auto& all = AllThreads();
    // Drops the list's reference, so the caller must hold another: t is still used below.
    all.erase(std::remove_if(all.begin(), all.end(), [&](auto& p) { return p.get() == &t; }), all.end());
    WakeSettlers(t);
}

} // namespace core_detail
