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
#include <set>

using namespace core_detail;

namespace {

std::atomic<int> g_graceMs{2000};
std::atomic<int> g_externalGraceMs{50};
std::atomic<DWORD> g_driver{0};

// Runs the caller's own work ('work') and waits until every other thread is
// blocked in a platform wait. A thread busy for longer than 'graceMs' is left
// alone for the rest of the call that owns 'ignored'. True when all others block.
bool Settle(ThreadState& me, std::set<DWORD>& ignored, SelfWork work, int graceMs)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (work == SelfWork::All)
            PumpUntilIdle();
        CoreLock lock(CoreMutex());
        if (work == SelfWork::SentOnly && ServiceOneSent(lock, me))
            continue;
        // A pending quit is left for the caller's loop; with it, the pump stops early.
        if (work == SelfWork::All && (!me.sent.empty() || (!me.quitPosted && HasWork(me, PlatformClock::NowMs()))))
            continue;
        std::vector<DWORD> busy;
        for (auto& t : AllThreads())
            if (t.get() != &me && t->alive && !t->idle && !t->externalWait && !ignored.count(t->id))
                busy.push_back(t->id);
        if (busy.empty())
            return true;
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

// Moves the clock to the next deadline or timer of any thread (at most 'target'),
// wakes whoever that concerns and lets everyone settle again.
void Step(ThreadState& me, uint64_t target, std::set<DWORD>& ignored, SelfWork work)
{
    {
        CoreLock lock(CoreMutex());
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
    Settle(me, ignored, work, g_graceMs);
}

} // namespace

namespace core_detail {

bool IsClockDriver(const ThreadState& t) { return PlatformClock::IsManual() && g_driver == t.id; }

void DriverSettle(ThreadState& me, SelfWork work, std::set<DWORD>& ignored) { Settle(me, ignored, work, g_graceMs); }

bool DriverStep(ThreadState& me, uint64_t deadline, SelfWork work, std::set<DWORD>& ignored, bool externalGrace)
{
    if (externalGrace) {
        // A thread blocked in a host call may be about to act on something this
        // thread just did (a stop it signalled): give it a moment of real time.
        CoreLock lock(CoreMutex());
        bool external = std::any_of(AllThreads().begin(), AllThreads().end(),
                                    [&](auto& t) { return t.get() != &me && t->alive && t->externalWait; });
        if (external) {
            g_settlers.push_back(&me);
            Block(lock, me, kNoDeadline, g_externalGraceMs);
            g_settlers.erase(std::find(g_settlers.begin(), g_settlers.end(), &me));
            return false;
        }
    }
    if (PlatformClock::NowMs() < deadline)
        Step(me, deadline, ignored, work);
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
    Settle(me, ignored, SelfWork::All, g_graceMs);
    while (PlatformClock::NowMs() < target)
        Step(me, target, ignored, SelfWork::All);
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
