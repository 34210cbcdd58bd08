// Handles are 32-bit ids into one table: a slot index in the low 16 bits and the
// slot's generation in the high 16 bits, so a handle whose object is gone is
// recognised as stale instead of reaching whatever took the slot next.
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>
#include <vector>

class Window;

namespace core_detail {
struct ThreadState;
}

// A kernel object reachable through handles. Waitable kinds override the two
// wait hooks; both run under the core lock.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool IsWaitable() const { return false; }
    // Whether a wait by thread 'threadId' would be satisfied now.
    virtual bool IsSignalledFor(DWORD /*threadId*/) const { return false; }
    // The effect of a satisfied wait (auto-reset, mutex ownership).
    virtual void OnWaitSatisfied(DWORD /*threadId*/) {}
    // A satisfied wait on an abandoned mutex reports WAIT_ABANDONED.
    virtual bool TakeAbandoned() { return false; }
    // Called under the lock when the last handle to the object is closed.
    virtual void OnLastHandleClosed() {}
    // Called after the last handle is closed, outside the lock (driver instances
    // close here, since they may call back into the platform).
    virtual void AfterLastHandleClosed() {}

    // Under the lock: wake every thread waiting on this object.
    void WakeWaiters();
    std::vector<core_detail::ThreadState*> waiters;
    int handleCount = 0;
};

// Holds the core lock for callers (the device library's own waitable objects)
// that change object state and then call WakeWaiters.
class CoreLockGuard {
public:
    CoreLockGuard();
    ~CoreLockGuard();
    CoreLockGuard(const CoreLockGuard&) = delete;
    CoreLockGuard& operator=(const CoreLockGuard&) = delete;
};

// New handle for an object (a second handle to the same object is allowed, as with
// OpenEventW). Returns 0 when the table is full.
HANDLE AddObjectHandle(std::shared_ptr<KernelObject> object);
// The object behind a live handle, or null (stale, closed, a window, or out of range).
std::shared_ptr<KernelObject> LookupObject(HANDLE h);
template <class T>
std::shared_ptr<T> LookupObjectAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupObject(h));
}
// Closes one handle. The object lives on while other handles or waiters hold it.
BOOL CloseHandle(HANDLE h);

namespace core_detail {
// Under the lock.
std::shared_ptr<KernelObject> LookupObjectLocked(HANDLE h);
HWND AddWindowHandle(Window* w);
Window* LookupWindowLocked(HWND h);
void RemoveWindowHandle(HWND h);
// Every live window, under the lock.
std::vector<Window*> AllWindowsLocked();
// Every live object, under the lock.
std::vector<std::shared_ptr<KernelObject>> AllObjectsLocked();
} // namespace core_detail
