/*
 * Runs platform threads as detached host threads, each behind a waitable handle. CreateThread
 * builds a shared record and its message state before the host thread starts, then Run adopts that
 * state, holds while suspended, calls the start routine, destroys the thread's remaining windows,
 * and finally marks the record ended and wakes the waiters. The other functions reach the same
 * record through its handle.
 */
#include "platform/core/Threads.h"

#include "platform/core/CoreState.h"
#include "platform/core/Handles.h"
#include "platform/core/Window.h"

#include <thread>

#include <unistd.h>

using namespace core_detail;

namespace {

class ThreadObject : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    // In a child forked since, the thread is not there: as good as ended, so a
    // wait for it (an object's destructor, a static's at exit) returns.
    bool IsSignalledFor(DWORD) const override { return ended || pid != getpid(); }
    const pid_t pid = getpid();
    // Copied out of the state because Run drops the state at the end, while GetThreadId must still
    // answer for an ended thread.
    DWORD id = 0;
    std::shared_ptr<ThreadState> state;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
};

// Picks a window whose parent is absent or on another thread, so children go with their parent.
// The scan starts afresh each round because DestroyWindow runs handlers outside the lock, and
// these can change the set of windows.
void DestroyOwnWindows(DWORD me)
{
    for (;;) {
        HWND top = 0;
        {
            CoreLock lock(CoreMutex());
            for (Window* w : AllWindowsLocked()) {
                if (w->OwnerThreadId() != me)
                    continue;
                Window* p = w->m_parent ? LookupWindowLocked(w->m_parent) : nullptr;
                if (!p || p->OwnerThreadId() != me) {
                    top = w->GetSafeHwnd();
                    break;
                }
            }
        }
        if (!top || !DestroyWindow(top))
            return;
    }
}

void Run(std::shared_ptr<ThreadObject> obj, LPTHREAD_START_ROUTINE start, void* param)
{
    AdoptCurrent(obj->state);
    ThreadState& me = *obj->state;
    {
        CoreLock lock(CoreMutex());
        // The count is tested again after each Block, so a wake that leaves it above zero does not
        // start the routine.
        while (obj->suspendCount > 0)
            Block(lock, me, kNoDeadline);
    }
    DWORD code = start(param);
    // Must come before EndThread: the destroy messages run on this thread and need its state.
    DestroyOwnWindows(me.id);
    CoreLock lock(CoreMutex());
    EndThread(me);
    // Exit code and ended flag change under one lock hold, before the wake, so a released waiter
    // reads the final code.
    obj->exitCode = code;
    obj->ended = true;
    obj->state.reset();
    obj->WakeWaiters();
}

std::shared_ptr<ThreadObject> Find(HANDLE h)
{
    auto t = LookupObjectAs<ThreadObject>(h);
    if (!t)
        SetLastError(ERROR_INVALID_HANDLE);
    return t;
}

} // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD flags, DWORD* threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto obj = std::make_shared<ThreadObject>();
    obj->state = NewThreadState();
    obj->id = obj->state->id;
    obj->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE h = AddObjectHandle(obj);
    if (!h) {
        CoreLock lock(CoreMutex());
        EndThread(*obj->state);
        return 0;
    }
    try {
        // Run gets its own reference to the record, so closing the handle early does not free it
        // under a running thread.
        std::thread(Run, obj, start, param).detach();
    } catch (const std::system_error&) {
        CloseHandle(h);
        CoreLock lock(CoreMutex());
        EndThread(*obj->state);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId)
        *threadId = obj->id;
    return h;
}

DWORD ResumeThread(HANDLE thread)
{
    auto t = Find(thread);
    if (!t)
        return static_cast<DWORD>(-1);
    CoreLock lock(CoreMutex());
    DWORD previous = t->suspendCount;
    // Only the step from 1 to 0 wakes the thread. The state is null once the thread has ended.
    if (t->suspendCount > 0 && --t->suspendCount == 0 && t->state)
        Wake(*t->state);
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto t = Find(thread);
    if (!t || !exitCode)
        return FALSE;
    CoreLock lock(CoreMutex());
    *exitCode = t->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread)
{
    auto t = Find(thread);
    return t ? t->id : 0;
}

DWORD GetCurrentThreadId() { return Current().id; }

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto t = Find(thread);
    if (!t)
        return FALSE;
    CoreLock lock(CoreMutex());
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto t = Find(thread);
    if (!t)
        return 0x7FFFFFFF;  // THREAD_PRIORITY_ERROR_RETURN
    CoreLock lock(CoreMutex());
    return t->priority;
}
