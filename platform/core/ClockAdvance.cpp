// Stepping the manual clock. Between steps every other platform thread is given
// the chance to finish what the step woke it for, so what happens at a given
// platform time does not depend on how the host scheduled the threads.
#include "platform/core/Clock.h"

#include "platform/core/CoreState.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>

using namespace core_detail;

namespace {

std::atomic<int> g_settleLimitMs{PlatformClock::kDefaultSettleLimitMs};
std::atomic<DWORD> g_driver{0};

// Under the lock: whether a thread waiting outside the platform has something
// ready on the descriptors it polls, and so is about to come back.
bool OutsideWaitEnds(const ThreadState& t)
{
    if (t.outsideFds.empty())
        return false;
    std::vector<pollfd> fds = t.outsideFds;
    return poll(fds.data(), fds.size(), 0) > 0;
}

// Under the lock: the other threads the clock still waits for: running, or
// about to come back from a wait outside the platform, and (unless 'all') not
// given up on. A thread seen waiting outside with nothing ready is waiting, and
// so is no longer given up on; one whose descriptors stay ready (a stream that
// never pauses) stays given up on, or it would hold the clock for ever.
std::vector<ThreadState*> BusyThreads(const ThreadState& me, bool all = false)
{
    std::vector<ThreadState*> busy;
    for (auto& t : AllThreads()) {
        if (t.get() == &me || !t->alive || t->idle)
            continue;
        if (t->externalWait && !OutsideWaitEnds(*t)) {
            t->givenUp = false;
            continue;
        }
        if (all || !t->givenUp)
            busy.push_back(t.get());
    }
    return busy;
}

std::string HostName(int tid)
{
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(tid) + "/comm"), name);
    return name;
}

// Under the lock: one line for each thread that kept the clock waiting past its limit.
void SayHeld(const std::vector<ThreadState*>& held, int limitMs)
{
    for (ThreadState* t : held) {
        const int tid = t->hostTid;
        std::fprintf(stderr,
                     "platform clock: thread %#lx (host thread %d \"%s\") %s for %d ms; the manual clock moves on "
                     "without it until it waits again\n",
                     static_cast<unsigned long>(t->id), tid, HostName(tid).c_str(),
                     t->externalWait ? "did not come back from its wait outside the platform" : "did not wait",
                     limitMs);
    }
    std::fflush(stderr);
}

// Runs the caller's own work ('work') and waits until every other thread is
// blocked in a platform wait, or outside it with nothing ready for it. A thread
// that keeps it waiting past 'limitMs' is named on standard error and, with
// 'giveUp', left alone until it next waits; false then. Without 'giveUp' (a
// test's own wait) threads given up on are waited for too. '*activity' is set when
// anything ran or had to be waited for.
bool Settle(ThreadState& me, SelfWork work, int limitMs, bool giveUp, bool* activity = nullptr)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (work == SelfWork::All && PumpUntilIdle() > 0 && activity)
            *activity = true;
        CoreLock lock(CoreMutex());
        if (work == SelfWork::SentOnly && ServiceOneSent(lock, me)) {
            if (activity)
                *activity = true;
            continue;
        }
        // A pending quit is left for the caller's loop; with it, the pump stops early.
        if (work == SelfWork::All && (!me.sent.empty() || (!me.quitPosted && HasWork(me, PlatformClock::NowMs()))))
            continue;
        std::vector<ThreadState*> busy = BusyThreads(me, !giveUp);
        if (busy.empty())
            return true;
        if (activity)
            *activity = true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) {
            SayHeld(busy, limitMs);
            if (giveUp)
                for (ThreadState* t : busy)
                    t->givenUp = true;
            return false;
        }
        // Woken when a thread blocks or comes back from outside; the short time-out
        // sees a descriptor that became ready for a thread outside.
        g_settlers.push_back(&me);
        Block(lock, me, kNoDeadline, 20);
        g_settlers.erase(std::find(g_settlers.begin(), g_settlers.end(), &me));
    }
}

// Under the lock: moves the clock to the next deadline or timer of any thread (at
// most 'target') and wakes whoever that concerns.
void MoveLocked(uint64_t target)
{
    uint64_t now = PlatformClock::NowMs();
    uint64_t next = target;
    for (auto& t : AllThreads()) {
        for (auto& tm : t->timers)
            if (tm.due > now)
                next = std::min(next, tm.due);
        if (t->inWait && t->waitDeadline > now)
            next = std::min(next, t->waitDeadline);
    }
    PlatformClock::AdvanceManualNowTo(next);
    for (auto& t : AllThreads())
        if (t->inWait && (t->waitDeadline <= next || PlatformClock::NowMs() >= NextTimerDue(*t)))
            Wake(*t);
}

} // namespace

namespace core_detail {

bool IsClockDriver(const ThreadState& t) { return PlatformClock::IsManual() && g_driver == t.id; }

bool DriverStep(ThreadState& me, uint64_t deadline, SelfWork work, const std::function<bool()>& ready)
{
    // Time moves only from a settled state the caller has looked at: if anything
    // ran since, the caller looks again first.
    bool activity = false;
    Settle(me, work, g_settleLimitMs, true, &activity);
    if (activity)
        return false;
    {
        CoreLock lock(CoreMutex());
        // Checked under the same lock as the move, so nothing slips in between.
        if (PlatformClock::NowMs() >= deadline || ready())
            return false;
        if (!BusyThreads(me).empty())
            return false;
        MoveLocked(deadline);
    }
    Settle(me, work, g_settleLimitMs, true);
    return true;
}

} // namespace core_detail

void AdvanceClock(uint64_t ms)
{
    if (!PlatformClock::IsManual())
        return;
    ThreadState& me = Current();
    g_driver = me.id;
    uint64_t target = PlatformClock::NowMs() + ms;
    for (;;) {
        Settle(me, SelfWork::All, g_settleLimitMs, true);
        CoreLock lock(CoreMutex());
        if (PlatformClock::NowMs() >= target)
            return;
        // A thread that came back from outside since the settling gets its turn first.
        if (BusyThreads(me).empty())
            MoveLocked(target);
    }
}

namespace PlatformClock {
void SetSettleLimitMs(int ms) { g_settleLimitMs = ms > 0 ? ms : kDefaultSettleLimitMs; }
void SetClockDriver(DWORD threadId) { g_driver = threadId; }
}

bool WaitUntilOtherThreadsBlocked(DWORD realTimeoutMs)
{
    return Settle(Current(), SelfWork::None, static_cast<int>(std::min<DWORD>(realTimeoutMs, INT32_MAX)), false);
}

namespace {
void MarkOutside(bool outside, const pollfd* fds, size_t count)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    me.externalWait = outside;
    me.outsideFds.assign(fds, fds + count);
    WakeSettlers(me);
}
}

ExternalWaitScope::ExternalWaitScope() { MarkOutside(true, nullptr, 0); }

ExternalWaitScope::ExternalWaitScope(const pollfd* fds, size_t count) { MarkOutside(true, fds, count); }

ExternalWaitScope::~ExternalWaitScope() { MarkOutside(false, nullptr, 0); }
