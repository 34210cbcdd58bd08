// A family's process-wide listener list: registration order, one recursive Win32
// mutex made on first registration, callbacks delivered on the family's own
// thread. Delivery walks a snapshot and checks under the mutex before each call
// that the listener is still registered, so a callback may add or remove
// listeners (itself included), and no listener is called once its removal has
// returned. The callback itself runs outside the mutex: a callback that
// deregisters a listener of another family, whose own callback deregisters one
// of this family, must not find this family's lock held. Instead the call is
// counted as running, and a deregistration waits for it (AwaitCallbacks), unless
// that wait would close a circle of threads waiting on each other
// (CallbackWaits.h). A callback that throws is dropped and the next listener
// still hears the event.
#pragma once

#include "devsvc/common/DeviceHost.h"
#include "devsvc/events/CallbackWaits.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ovtsdk {

class Win32MutexGuard {
public:
    explicit Win32MutexGuard(HANDLE m) : m_(m) { WaitForSingleObject(m_, INFINITE); }
    ~Win32MutexGuard() { ReleaseMutex(m_); }
    Win32MutexGuard(const Win32MutexGuard&) = delete;
    Win32MutexGuard& operator=(const Win32MutexGuard&) = delete;

private:
    HANDLE m_;
};

// Takes the mutex unless the wait fails; Owns() says which.
class Win32MutexLock {
public:
    explicit Win32MutexLock(HANDLE m)
        : m_(m), owns_(m != 0 && (WaitForSingleObject(m, INFINITE) & ~WAIT_ABANDONED) == WAIT_OBJECT_0)
    {
    }
    Win32MutexLock(Win32MutexLock&& other) noexcept : m_(other.m_), owns_(other.owns_) { other.owns_ = false; }
    ~Win32MutexLock()
    {
        if (owns_)
            ReleaseMutex(m_);
    }
    Win32MutexLock(const Win32MutexLock&) = delete;
    Win32MutexLock& operator=(const Win32MutexLock&) = delete;
    bool Owns() const { return owns_; }

private:
    HANDLE m_;
    bool owns_;
};

// Under a family's mutex: takes out of 'stopping' the event threads the caller
// may join, which is every one but the caller's own (a callback that removes the
// last listener cannot join its own thread). T has a threadId.
template <class T>
std::vector<std::shared_ptr<T>> TakeJoinableLocked(std::vector<std::shared_ptr<T>>& stopping)
{
    std::vector<std::shared_ptr<T>> out;
    const DWORD me = GetCurrentThreadId();
    for (auto it = stopping.begin(); it != stopping.end();) {
        if ((*it)->threadId != me) {
            out.push_back(std::move(*it));
            it = stopping.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// Ends, with 'finish', each thread taken out of a family's stopping threads, but
// one that waits, through others perhaps, on the caller (a callback there waits
// for one this thread runs): that one goes back among them, under the lock
// 'relock' returns, for a later registration, deregistration or the unload.
template <class T, class Relock, class Finish>
void FinishUnlessCircle(std::vector<std::shared_ptr<T>>& finished, std::vector<std::shared_ptr<T>>& stopping, Relock relock,
                        Finish finish)
{
    for (auto& t : finished) {
        const CallbackWait wait(t->threadId);
        if (wait.Made()) {
            finish(t);
            continue;
        }
        const auto lock = relock();
        stopping.push_back(std::move(t));
    }
}

template <class Listener>
class ListenerList {
public:
    ~ListenerList()
    {
        if (mutex_)
            CloseHandle(mutex_);
    }

    // Creates the mutex on first use; false when it cannot be made.
    bool EnsureMutex()
    {
        std::call_once(once_, [this] { mutex_ = CreateMutexW(nullptr, FALSE, nullptr); });
        return mutex_ != 0;
    }
    HANDLE Mutex() const { return mutex_; }
    // Takes the mutex; Owns() is false when there is none, or it was closed at unload.
    Win32MutexLock Lock() const { return Win32MutexLock(mutex_); }
    // The same, throwing the family's error when the wait fails.
    template <class Failure>
    Win32MutexLock LockOrThrow(const Failure& failure) const
    {
        Win32MutexLock lock(mutex_);
        if (!lock.Owns())
            throw failure;
        return lock;
    }

    // At library unload: no listener is kept and the mutex is closed, so that a
    // later registration or deregistration finds its wait failed (the family's
    // error) and a late delivery calls nobody. The family's threads have ended.
    void Shutdown()
    {
        if (!EnsureMutex())
            return;
        {
            Win32MutexLock lock(mutex_);
            list_.clear();
        }
        CloseHandle(mutex_);
    }

    // Under Mutex(): false when already present.
    bool AddLocked(Listener* l)
    {
        if (ContainsLocked(l))
            return false;
        list_.push_back(l);
        return true;
    }
    bool RemoveLocked(Listener* l)
    {
        auto it = std::find(list_.begin(), list_.end(), l);
        if (it == list_.end())
            return false;
        list_.erase(it);
        return true;
    }
    bool ContainsLocked(Listener* l) const { return std::find(list_.begin(), list_.end(), l) != list_.end(); }
    bool EmptyLocked() const { return list_.empty(); }
    size_t SizeLocked() const { return list_.size(); }

    // Calls f(listener) for each still registered, outside the mutex. 'stillWanted'
    // is asked before each call (under the mutex), so a stopping thread delivers
    // nothing more. The caller holds no lock a deregistration may need.
    template <class F, class Wanted>
    void Deliver(F f, Wanted stillWanted)
    {
        std::vector<Listener*> snapshot;
        {
            Win32MutexLock lock(mutex_);
            if (!lock.Owns())
                return;
            snapshot = list_;
        }
        const DWORD me = GetCurrentThreadId();
        for (Listener* l : snapshot) {
            {
                Win32MutexLock lock(mutex_);
                if (!lock.Owns())
                    return;  // the library has unloaded
                if (!stillWanted() || !ContainsLocked(l))
                    continue;
                std::lock_guard calls(callsLock_);
                running_.push_back({l, me});
            }
            try {
                f(*l);
            } catch (...) {
                // One listener's failure must not cost the others their event.
            }
            std::lock_guard calls(callsLock_);
            running_.erase(std::find(running_.begin(), running_.end(), Running{l, me}));
            ended_.notify_all();
        }
    }

    // After the listener's removal, outside the mutex: returns once no callback of
    // it runs on another thread. A callback running on this thread (the listener
    // deregistered from its own callback, or from one it called) is not waited
    // for, nor one whose thread waits, through others perhaps, on this one: it
    // runs to its end after this returns, and the result is false.
    bool AwaitCallbacks(Listener* l)
    {
        if (InForkedChild())
            return true;  // the threads that ran them are the parent's
        const DWORD me = GetCurrentThreadId();
        std::unique_lock calls(callsLock_);
        for (;;) {
            auto it = std::find_if(running_.begin(), running_.end(),
                                   [&](const Running& r) { return r.listener == l && r.thread != me; });
            if (it == running_.end())
                return true;
            const DWORD target = it->thread;
            const CallbackWait wait(target);
            if (!wait.Made())
                return false;
            ended_.wait(calls, [&] {
                return std::find(running_.begin(), running_.end(), Running{l, target}) == running_.end();
            });
        }
    }

private:
    struct Running {
        Listener* listener;
        DWORD thread;
        bool operator==(const Running&) const = default;
    };

    std::once_flag once_;
    HANDLE mutex_ = 0;
    std::vector<Listener*> list_;
    std::mutex callsLock_;  // after mutex_, never before it
    std::condition_variable ended_;
    std::vector<Running> running_;  // the callbacks in progress
};

}  // namespace ovtsdk
