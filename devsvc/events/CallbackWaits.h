// Which thread waits for a listener's callback running on which, across every
// family of the library.
//
// A deregistration waits for the listener's callback in progress on another
// thread, so that nothing of the listener runs once it returned. Two callbacks
// on two threads (of one family or of two) that deregister each other's
// listeners would then wait for each other for ever. The wait that would close
// such a circle is not made: that deregistration still keeps every later
// callback from starting, and only the callback already running, which itself
// waits on this thread, goes on to its end after the deregistration returned.
// It cannot be freed meanwhile: its owner is blocked in that callback. Ending a
// family's thread (joining it) is such a wait too: a thread that would close a
// circle is asked to end and joined later.
//
// Threads are named by the platform's thread ids (GetCurrentThreadId), which
// every thread has, the application's own included.
#pragma once

#include "platform/core/Threads.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace ovtsdk {

class CallbackWaits {
public:
    // Records that 'me' waits for 'target'; false when 'target' already waits
    // (through others, perhaps) for 'me', or is 'me'. A thread may hold several
    // waits at once (a deregistration that ends a thread waits for a callback
    // first): each counts.
    bool Begin(DWORD me, DWORD target)
    {
        std::lock_guard lock(mutex_);
        std::vector<DWORD> next{target}, seen;
        while (!next.empty()) {
            const DWORD t = next.back();
            next.pop_back();
            if (t == me)
                return false;
            if (std::find(seen.begin(), seen.end(), t) != seen.end())
                continue;
            seen.push_back(t);
            auto [from, to] = waitsFor_.equal_range(t);
            for (auto it = from; it != to; ++it)
                next.push_back(it->second);
        }
        waitsFor_.emplace(me, target);
        return true;
    }
    void End(DWORD me, DWORD target)
    {
        std::lock_guard lock(mutex_);
        auto [from, to] = waitsFor_.equal_range(me);
        for (auto it = from; it != to; ++it)
            if (it->second == target) {
                waitsFor_.erase(it);
                return;
            }
    }

private:
    std::mutex mutex_;
    std::multimap<DWORD, DWORD> waitsFor_;
};

// One for the process, never freed: delivery threads may outlive static destruction.
inline CallbackWaits& TheCallbackWaits()
{
    static auto* const waits = new CallbackWaits;
    return *waits;
}

// While it lives, records that this thread waits for 'target' (a callback
// running there, or its end), unless 'target' waits, through others perhaps, on
// this thread: Made() is false then, and the caller must not wait for it.
class CallbackWait {
public:
    explicit CallbackWait(DWORD target)
        : me_(GetCurrentThreadId()), target_(target), made_(TheCallbackWaits().Begin(me_, target))
    {
    }
    ~CallbackWait()
    {
        if (made_)
            TheCallbackWaits().End(me_, target_);
    }
    CallbackWait(const CallbackWait&) = delete;
    CallbackWait& operator=(const CallbackWait&) = delete;
    bool Made() const { return made_; }

private:
    DWORD me_, target_;
    bool made_;
};

}  // namespace ovtsdk
