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
// It cannot be freed meanwhile: its owner is blocked in that callback.
#pragma once

#include <map>
#include <mutex>
#include <thread>

namespace ovtsdk {

class CallbackWaits {
public:
    // Records that 'me' waits for 'target'; false when 'target' already waits
    // (through others, perhaps) for 'me', or is 'me'.
    bool Begin(std::thread::id me, std::thread::id target)
    {
        std::lock_guard lock(mutex_);
        for (std::thread::id t = target;;) {
            if (t == me)
                return false;
            auto it = waitsFor_.find(t);
            if (it == waitsFor_.end())
                break;
            t = it->second;
        }
        waitsFor_[me] = target;
        return true;
    }
    void End(std::thread::id me)
    {
        std::lock_guard lock(mutex_);
        waitsFor_.erase(me);
    }

private:
    std::mutex mutex_;
    std::map<std::thread::id, std::thread::id> waitsFor_;
};

// One for the process, never freed: delivery threads may outlive static destruction.
inline CallbackWaits& TheCallbackWaits()
{
    static auto* const waits = new CallbackWaits;
    return *waits;
}

}  // namespace ovtsdk
