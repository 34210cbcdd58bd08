/*
 * Provides events, mutexes, the waits on them, sleeping and the registry of named objects. State
 * changes happen under the core lock and then wake the registered threads; a wake grants nothing,
 * as each woken wait checks its objects again and takes them itself. WaitForMultipleObjects
 * repeats one round: resolve the handles, try to take the objects, test the timeout, serve a sent
 * message, and block. A thread that drives the clock goes through DriverStep for timed waits and
 * sleeps instead of blocking.
 */
#include "platform/core/Sync.h"

#include "platform/core/CoreState.h"
#include "platform/core/Handles.h"

#include <algorithm>
#include <map>
#include <thread>

using namespace core_detail;

namespace {

// Setting an auto-reset event wakes all its waiters, but the first to get the core lock clears the
// signal and the others block again. A manual one stays signalled until it is reset.
class EventObject : public KernelObject {
public:
    EventObject(bool manual, bool signalled) : manual(manual), signalled(signalled) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return signalled; }
    void OnWaitSatisfied(DWORD) override
    {
        if (!manual)
            signalled = false;
    }
    bool manual;
    bool signalled;
};

// An owner of 0 means free. The owner may wait again without blocking: two satisfied waits make
// count 2, and it takes two ReleaseMutex calls before another thread can have it.
class MutexObject : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD threadId) const override { return owner == 0 || owner == threadId; }
    void OnWaitSatisfied(DWORD threadId) override
    {
        owner = threadId;
        count++;
    }
    bool TakeAbandoned() override
    {
        bool was = abandoned;
        abandoned = false;
        return was;
    }
    DWORD owner = 0;
    int count = 0;
    bool abandoned = false;
};

// The registry holds weak references, so a name does not keep its object alive. An entry whose
// object is gone is erased when the name is next looked up.
std::map<std::wstring, std::weak_ptr<KernelObject>>& Names()
{
    static auto* names = new std::map<std::wstring, std::weak_ptr<KernelObject>>;  // outlives exit
    return *names;
}

std::shared_ptr<KernelObject> FindNamedLocked(const std::wstring& name)
{
    auto it = Names().find(name);
    if (it == Names().end())
        return nullptr;
    auto obj = it->second.lock();
    if (!obj)
        Names().erase(it);
    return obj;
}

// Handle for a new or existing named object of kind T.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make)
{
    std::shared_ptr<KernelObject> obj;
    bool existed = false;
    {
        CoreLock lock(CoreMutex());
        if (name && *name) {
            obj = FindNamedLocked(name);
            // All kinds share one set of names, so a name in use by another kind of object fails
            // instead of creating a second one.
            if (obj && !std::dynamic_pointer_cast<T>(obj)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            existed = obj != nullptr;
        }
        if (!obj) {
            obj = make();
            if (name && *name)
                Names()[name] = obj;
        }
    }
    // The lock is open between the registration of the name and this call; 'obj' keeps the new
    // object alive until the handle holds it.
    HANDLE h = AddObjectHandle(obj);
    // Success sets the last error as well, so the caller can tell a new object from an existing
    // one. On failure the code set by AddObjectHandle stands.
    if (h)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

void RemoveWaiter(KernelObject* obj, ThreadState* t)
{
    auto& w = obj->waiters;
    w.erase(std::remove(w.begin(), w.end(), t), w.end());
}

} // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return CreateNamed<EventObject>(name, [&] { return std::make_shared<EventObject>(manualReset, initialState); });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    std::shared_ptr<KernelObject> obj;
    {
        CoreLock lock(CoreMutex());
        obj = name ? FindNamedLocked(name) : nullptr;
    }
    // The cast fails both for a missing name and for an object of another kind; 'obj' tells the
    // two apart.
    if (!std::dynamic_pointer_cast<EventObject>(obj)) {
        SetLastError(obj ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return AddObjectHandle(obj);
}

static BOOL SetEventState(HANDLE h, bool state)
{
    CoreLock lock(CoreMutex());
    auto ev = std::dynamic_pointer_cast<EventObject>(LookupObjectLocked(h));
    if (!ev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ev->signalled = state;
    // Clearing an event cannot satisfy a wait, so only setting it wakes anyone.
    if (state)
        ev->WakeWaiters();
    return TRUE;
}

BOOL SetEvent(HANDLE h) { return SetEventState(h, true); }
BOOL ResetEvent(HANDLE h) { return SetEventState(h, false); }

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name)
{
    DWORD me = Current().id;
    bool created = false;
    HANDLE h = CreateNamed<MutexObject>(name, [&] {
        created = true;
        auto m = std::make_shared<MutexObject>();
        // This runs only for a new mutex. When the name already exists, 'initialOwner' has no
        // effect and the caller must wait to own it.
        if (initialOwner) {
            m->owner = me;
            m->count = 1;
        }
        return m;
    });
    (void)created;
    return h;
}

BOOL ReleaseMutex(HANDLE h)
{
    DWORD me = Current().id;
    CoreLock lock(CoreMutex());
    auto m = std::dynamic_pointer_cast<MutexObject>(LookupObjectLocked(h));
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m->owner != me || m->count == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--m->count == 0) {
        m->owner = 0;
        m->WakeWaiters();
    }
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    uint64_t deadline = timeoutMs == INFINITE ? kNoDeadline : PlatformClock::NowMs() + timeoutMs;
    std::vector<std::shared_ptr<KernelObject>> objs(count);
    // The objects this thread registered with, held apart from 'objs': a handle
    // closed mid-wait nulls its entry there, yet the object may live on through
    // another handle and must not keep a waiter that is about to go away.
    std::vector<std::shared_ptr<KernelObject>> registered;
    DWORD result = WAIT_FAILED;
    for (;;) {
        bool bad = false;
        for (DWORD i = 0; i < count; i++) {
            // The handles are resolved anew each round, so one closed during the wait makes the
            // wait fail instead of holding on to its object.
            objs[i] = LookupObjectLocked(handles[i]);
            if (!objs[i] || !objs[i]->IsWaitable())
                bad = true;
        }
        if (bad) {
            SetLastError(ERROR_INVALID_HANDLE);
            result = WAIT_FAILED;
            break;
        }
        if (waitAll) {
            // Nothing is taken until all objects are signalled in the same round, so a thread
            // never holds part of the set while it waits for the rest.
            bool all = std::all_of(objs.begin(), objs.end(), [&](auto& o) { return o->IsSignalledFor(me.id); });
            if (all) {
                bool abandoned = false;
                for (auto& o : objs) {
                    o->OnWaitSatisfied(me.id);
                    abandoned |= o->TakeAbandoned();
                }
                result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
                break;
            }
        } else {
            DWORD i = 0;
            // The lowest signalled index wins: if handles 1 and 2 are both signalled, handle 1 is
            // taken and the result is WAIT_OBJECT_0 + 1, with handle 2 untouched.
            while (i < count && !objs[i]->IsSignalledFor(me.id))
                i++;
            if (i < count) {
                objs[i]->OnWaitSatisfied(me.id);
                result = (objs[i]->TakeAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                break;
            }
        }
        // The time is tested after the objects, so a timeout of 0 still takes an object that is
        // signalled now and otherwise returns without blocking.
        if (PlatformClock::NowMs() >= deadline) {
            result = WAIT_TIMEOUT;
            break;
        }
        if (ServiceOneSent(lock, me))
            continue;
        if (deadline != kNoDeadline && IsClockDriver(me)) {
            lock.unlock();
            // The condition only looks and takes nothing; the objects are taken at the top of the
            // loop, once the lock is held again.
            DriverStep(me, deadline, SelfWork::SentOnly, [&] {
                // Over as soon as a handle went bad or the objects are signalled.
                bool all = true, any = false;
                for (DWORD i = 0; i < count; i++) {
                    auto o = LookupObjectLocked(handles[i]);
                    if (!o || !o->IsWaitable())
                        return true;
                    bool s = o->IsSignalledFor(me.id);
                    all &= s;
                    any |= s;
                }
                return waitAll ? all : any;
            });
            lock.lock();
            continue;
        }
        // Registration happens once, just before the first block, and lasts across wakes;
        // repeating it would add the thread to the lists again each round.
        if (registered.empty()) {
            for (auto& o : objs)
                o->waiters.push_back(&me);
            registered = objs;
        }
        Block(lock, me, deadline);
    }
    for (auto& o : registered)
        RemoveWaiter(o.get(), &me);
    return result;
}

DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs) { return WaitForMultipleObjects(1, &h, FALSE, timeoutMs); }

void Sleep(DWORD ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    ThreadState& me = Current();
    uint64_t deadline = ms == INFINITE ? kNoDeadline : PlatformClock::NowMs() + ms;
    if (deadline != kNoDeadline && IsClockDriver(me)) {
        while (PlatformClock::NowMs() < deadline)
            DriverStep(me, deadline, SelfWork::None, [] { return false; });
        return;
    }
    CoreLock lock(CoreMutex());
    // A message posted to this thread also wakes it, so the time is tested again until the full
    // delay has passed.
    while (PlatformClock::NowMs() < deadline)
        Block(lock, me, deadline);
}

std::shared_ptr<KernelObject> FindNamedObject(const std::wstring& name)
{
    CoreLock lock(CoreMutex());
    return FindNamedLocked(name);
}

// The name refers to the object weakly, so the caller must keep the object alive for the name to
// stay taken. The result is false while a live object has that name.
bool AddNamedObject(const std::wstring& name, std::shared_ptr<KernelObject> object)
{
    CoreLock lock(CoreMutex());
    if (FindNamedLocked(name))
        return false;
    Names()[name] = object;
    return true;
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }

namespace core_detail {

// The caller holds the core lock. The mutex becomes free whatever its count was, and the next wait
// that takes it reports it as abandoned, once. A mutex with two handles is listed twice, but the
// second time its owner is already 0 and it is passed over.
void OnThreadEndAbandonMutexes(DWORD threadId)
{
    for (auto& obj : AllObjectsLocked()) {
        auto m = std::dynamic_pointer_cast<MutexObject>(obj);
        if (m && m->owner == threadId) {
            m->owner = 0;
            m->count = 0;
            m->abandoned = true;
            m->WakeWaiters();
        }
    }
}

} // namespace core_detail
