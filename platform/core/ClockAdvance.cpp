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
#include <functional>
#include <set>

using namespace core_detail;

namespace {

std::atomic<int> g_graceMs{2000};
std::atomic<int> g_externalGraceMs{250};
std::atomic<DWORD> g_driver{0};

// Runs the caller's own work ('work') and waits until every other thread is
// blocked in a platform wait. A thread busy for longer than 'graceMs' is left
// alone for the rest of the call that owns 'ignored'. True when all others block.
// '*activity' is set when anything ran or had to be waited for.
bool Settle(ThreadState& me, std::set<DWORD>& ignored, SelfWork work, int graceMs, bool* activity = nullptr)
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
        std::vector<DWORD> busy;
        for (auto& t : AllThreads())
            if (t.get() != &me && t->alive && !t->idle && !t->externalWait && !ignored.count(t->id))
                busy.push_back(t->id);
        if (busy.empty())
            return true;
        if (activity)
            *activity = true;
        auto spent = std::chrono::steady_clock::now() - start;
        if (spent > std::chrono::milliseconds(graceMs)) {
            ignored.insert(busy.begin(), busy.end());
            return false;
        }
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

// Under the lock: whether another thread is running (not blocked in a platform
// wait, not waiting outside, not given up on).
bool AnyBusyLocked(const ThreadState& me, const std::set<DWORD>& ignored)
{
    for (auto& t : AllThreads())
        if (t.get() != &me && t->alive && !t->idle && !t->externalWait && !ignored.count(t->id))
            return true;
    return false;
}

} // namespace

namespace core_detail {

int ExternalGraceMs() { return g_externalGraceMs; }

bool IsClockDriver(const ThreadState& t) { return PlatformClock::IsManual() && g_driver == t.id; }

bool DriverStep(ThreadState& me, uint64_t deadline, SelfWork work, std::set<DWORD>& ignored, int& externalGraceMs,
                const std::function<bool()>& ready)
{
    // Time moves only from a settled state the caller has looked at: if anything
    // ran since, the caller looks again first.
    bool activity = false;
    Settle(me, ignored, work, g_graceMs, &activity);
    if (activity)
        return false;
    {
        CoreLock lock(CoreMutex());
        auto outside = [&] {
            std::set<DWORD> ids;
            for (auto& t : AllThreads())
                if (t.get() != &me && t->alive && t->externalWait)
                    ids.insert(t->id);
            return ids;
        };
        // A thread blocked in a host call may be about to act on something this
        // thread just did (a stop it signalled): give it some real time, and look
        // again as soon as one of them comes back.
        std::set<DWORD> waiting = externalGraceMs > 0 ? outside() : std::set<DWORD>{};
        auto start = std::chrono::steady_clock::now();
        while (!waiting.empty() && externalGraceMs > 0) {
            g_settlers.push_back(&me);
            Block(lock, me, kNoDeadline, externalGraceMs);
            g_settlers.erase(std::find(g_settlers.begin(), g_settlers.end(), &me));
            auto now = std::chrono::steady_clock::now();
            externalGraceMs -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
            start = now;
            std::set<DWORD> still = outside();
            if (!std::includes(still.begin(), still.end(), waiting.begin(), waiting.end()))
                return false;  // one came back: let the caller settle and look again
        }
        // Checked under the same lock as the move, so nothing slips in between.
        if (PlatformClock::NowMs() >= deadline || ready())
            return false;
        if (AnyBusyLocked(me, ignored))
            return false;
        MoveLocked(deadline);
    }
    Settle(me, ignored, work, g_graceMs);
    return true;
}

} // namespace core_detail

void AdvanceClock(uint64_t ms)
{
    if (!PlatformClock::IsManual())
        return;
    ThreadState& me = Current();
    g_driver = me.id;
    std::set<DWORD> ignored;
    uint64_t target = PlatformClock::NowMs() + ms;
    for (;;) {
        Settle(me, ignored, SelfWork::All, g_graceMs);
        CoreLock lock(CoreMutex());
        if (PlatformClock::NowMs() >= target)
            return;
        // A thread that came back from outside since the settling gets its turn first.
        if (!AnyBusyLocked(me, ignored))
            MoveLocked(target);
    }
}

namespace PlatformClock {
void SetSettleGraceMs(int ms) { g_graceMs = ms; }
void SetExternalGraceMs(int ms) { g_externalGraceMs = ms; }
}

bool WaitUntilOtherThreadsBlocked(DWORD realTimeoutMs)
{
    std::set<DWORD> ignored;
    return Settle(Current(), ignored, SelfWork::None, static_cast<int>(realTimeoutMs));
}

namespace PlatformClock {
void SetClockDriver(DWORD threadId) { g_driver = threadId; }
}

ExternalWaitScope::ExternalWaitScope()
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    me.externalWait = true;
    WakeSettlers(me);
}

ExternalWaitScope::~ExternalWaitScope()
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    me.externalWait = false;
    WakeSettlers(me);
}
