/*
 * Keeps timers in a list on the thread that owns the window, or on the calling thread when no
 * window is given. SetTimer adds or replaces an entry and wakes the owner, SetInputTimer marks
 * such an entry as input, and KillTimer removes it. The lists are touched under the core lock.
 */
#include "platform/core/Timers.h"

#include "platform/core/Clock.h"
#include "platform/core/CoreState.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"

#include <algorithm>

using namespace core_detail;

namespace {
uintptr_t g_nextThreadTimerId = 0x7FFF0000;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    std::shared_ptr<ThreadState> owner;
    if (hwnd) {
        Window* w = LookupWindowLocked(hwnd);
        if (!w || !(owner = WindowOwnerLocked(w))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        owner = FindThread(me.id);
        // The caller's id is ignored here, so a thread timer is always a new entry.
        id = g_nextThreadTimerId++;
    }
    uint32_t period = std::max<UINT>(elapseMs, USER_TIMER_MINIMUM);
    // A request for 3 ms at time 1000 gets period 10 and is due at 1010.
    uint64_t due = PlatformClock::NowMs() + period;
    auto& timers = owner->timers;
    // Window and id together name a timer, so a match restarts it with the new period and
    // procedure instead of adding a second.
    auto it = std::find_if(timers.begin(), timers.end(), [&](auto& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end())
        timers.push_back(TimerEntry{hwnd, id, period, due, proc});
    else
        *it = TimerEntry{hwnd, id, period, due, proc};
    Wake(*owner);
    return id;
}

uintptr_t SetInputTimer(UINT elapseMs, TIMERPROC proc)
{
    const uintptr_t id = SetTimer(0, 0, elapseMs, proc);
    if (!id)
        return 0;
    CoreLock lock(CoreMutex());
    if (std::shared_ptr<ThreadState> owner = FindThread(Current().id))
        for (TimerEntry& t : owner->timers)
            if (t.hwnd == 0 && t.id == id)
                t.input = true;
    return id;
}

BOOL KillTimer(HWND hwnd, uintptr_t id)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    std::shared_ptr<ThreadState> owner;
    if (hwnd) {
        Window* w = LookupWindowLocked(hwnd);
        if (w)
            owner = WindowOwnerLocked(w);
    } else {
        owner = FindThread(me.id);
    }
    // An unknown window leaves the owner empty and ends in the same error as an unknown id.
    if (owner) {
        auto& timers = owner->timers;
        auto it = std::find_if(timers.begin(), timers.end(), [&](auto& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != timers.end()) {
            timers.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
