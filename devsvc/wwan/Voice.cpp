// Voice calls and the call manager: each watches the modem's voice events on an
// event thread of its own and queues them to its listeners, whose own delivery
// threads call them. Every object is freed only after its threads have ended.
#include <OrvelVantrik/WWANVoice.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/CallbackWaits.h"
#include "devsvc/wwan/Status.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace OrvelVantrik::WWAN {

struct ListenerAccess {
    static void* Delivery(VoiceCall::Listener& l) { return l.delivery_; }
    static void* Delivery(VoiceCallManager::Listener& l) { return l.delivery_; }
};

namespace {

constexpr auto kStartWait = std::chrono::milliseconds(5000);

// A deregistration that waits for a callback running on another listener's
// delivery thread records the wait with the rest of the library's
// (CallbackWaits.h): the wait that would close a circle is not made.

// A listener's queue and the thread that empties it into the listener. Each item
// carries its source (the call or manager that queued it), so that a
// deregistration can take back what its source queued and wait for the
// callback from it that runs.
template <class Item>
class Delivery {
public:
    explicit Delivery(std::function<void(Item&)> deliver) : deliver_(std::move(deliver))
    {
        std::unique_lock lock(mutex_);
        try {
            thread_ = std::thread([this] { Run(); });
            threadId_ = thread_.get_id();
        } catch (const std::system_error&) {
            throw std::runtime_error("Unable to create thread, events will not be received.");
        }
        if (!changed_.wait_for(lock, kStartWait, [this] { return started_; })) {
            stop_ = true;
            lock.unlock();
            thread_.detach();
            throw std::runtime_error("Unable to create thread, events will not be received.");
        }
    }
    ~Delivery()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        // A listener deleted from its own callback: only asked to stop.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else if (thread_.joinable())
            thread_.join();
        queue_.clear();  // what was never delivered is destroyed here, after the thread
    }
    void Push(uint64_t source, Item item)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({source, std::move(item)});
        changed_.notify_all();
    }
    // The listener no longer hears 'source': what it queued is dropped, and a
    // callback from it that runs is waited for, unless this is that callback's
    // own thread. Afterwards no callback from it runs or will run.
    void Forget(uint64_t source)
    {
        std::deque<Queued> dropped;  // destroyed outside the lock: a queued call ends its threads
        std::unique_lock lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->source == source) {
                dropped.push_back(std::move(*it));
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        if (GetCurrentThreadId() == platformId_ || running_ != source)
            return;
        const ovtsdk::CallbackWait wait(platformId_);
        if (!wait.Made())
            return;  // that callback waits for this thread: it ends after this returns
        changed_.wait(lock, [&] { return running_ != source; });
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        platformId_ = GetCurrentThreadId();
        started_ = true;
        changed_.notify_all();
        for (;;) {
            // The empty test and the wait share the queue's lock: no wake-up is lost.
            changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            {
                Queued q = std::move(queue_.front());
                queue_.pop_front();
                running_ = q.source;
                lock.unlock();
                try {
                    deliver_(q.item);
                } catch (...) {
                    // a listener's exception stops nothing
                }
            }
            lock.lock();
            running_ = 0;
            changed_.notify_all();
        }
    }

    struct Queued {
        uint64_t source;
        Item item;
    };

    std::function<void(Item&)> deliver_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    uint64_t running_ = 0;  // the source of the callback in progress (0: none)
    bool started_ = false;
    bool stop_ = false;
    std::thread thread_;
    std::thread::id threadId_;  // the delivery thread's, set before it can run a callback
    DWORD platformId_ = 0;      // the same thread's platform id, for CallbackWaits
};

struct CallEvent {
    unsigned callId, status, flags;
};
using CallDelivery = Delivery<CallEvent>;
using ManagerDelivery = Delivery<std::unique_ptr<VoiceCall>>;

uint64_t NextWatchId()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

struct Watch;

// Every watch whose thread runs. At the library's unload their threads end: a
// call or manager the application never deleted would otherwise go on reading the
// device while the program's statics are destroyed.
struct Watches {
    std::mutex mutex;
    std::vector<Watch*> running;
    bool shut = false;

    bool Add(Watch* w)
    {
        std::lock_guard lock(mutex);
        if (shut)
            return false;
        running.push_back(w);
        return true;
    }
    void Remove(Watch* w)
    {
        std::lock_guard lock(mutex);
        running.erase(std::remove(running.begin(), running.end(), w), running.end());
    }
    void Shutdown();
};
Watches& TheWatches() { return ovtsdk::LibraryState<Watches>(); }

// What a call and the manager share: a registration and the thread that reads it.
struct Watch {
    const uint64_t id = NextWatchId();  // the source of what it queues to listeners
    std::mutex listenerLock;
    WWANHandle registration = 0;
    std::atomic<bool> stop{false};
    std::mutex endLock;  // one ending at a time: the owner's, or the library's unload
    std::thread thread;

    // Registers and starts the thread; on failure nothing is left behind.
    void Start(uint32_t callId, int allCalls, std::function<bool(const WWANVoiceEvent&)> onEvent)
    {
        uint32_t result = 0;
        wwanstatus::Check(WWANVoiceStartReceivingEvents(callId, allCalls, &registration, &result), result);
        if (!registration)
            throw std::runtime_error("Unable to register for events.");
        std::mutex m;
        std::condition_variable cv;
        bool started = false;
        try {
            thread = std::thread([this, onEvent = std::move(onEvent), &m, &cv, &started] {
                {
                    std::lock_guard lock(m);
                    started = true;
                    cv.notify_all();
                }
                Run(onEvent);
            });
        } catch (const std::system_error&) {
            Unregister();
            throw std::runtime_error("Unable to launch event thread.");
        }
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, kStartWait, [&] { return started; })) {
            lock.unlock();
            Stop();
            throw std::runtime_error("Unable to launch event thread.");
        }
        lock.unlock();
        if (!TheWatches().Add(this)) {
            Stop();  // the library has unloaded
            throw std::runtime_error("Unable to launch event thread.");
        }
    }
    void Run(const std::function<bool(const WWANVoiceEvent&)>& onEvent)
    {
        while (!stop) {
            WWANVoiceEvent event{};
            uint32_t result = 0;
            if (WWANVoiceWaitForEvent(registration, &event, &result) != WwanRequestSuccess)
                break;  // reception stopped
            if (stop || !onEvent(event))
                break;
        }
        WWANVoiceStopReceivingEvents(registration, nullptr);  // refused when already stopped
    }
    // Stops reception and ends the thread (joined; on the thread itself only asked).
    void End()
    {
        std::lock_guard lock(endLock);
        stop = true;
        if (registration)
            WWANVoiceStopReceivingEvents(registration, nullptr);
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
    // Ends the thread and frees the registration.
    void Stop()
    {
        TheWatches().Remove(this);
        End();
        Unregister();
    }
    void Unregister()
    {
        if (registration)
            WWANFreeHandle(registration);
        registration = 0;
    }
};

void Watches::Shutdown()
{
    // Under the lock: an owner freeing its watch meanwhile waits in Remove until
    // this is done. Their owners still free them; only the threads end here.
    std::lock_guard lock(mutex);
    shut = true;
    for (Watch* w : running)
        w->End();
    running.clear();
}

template <class L>
void Remove(std::vector<L*>& list, L* l)
{
    auto it = std::find(list.begin(), list.end(), l);
    if (it != list.end())
        list.erase(it);
}

// The listener leaves the list (its first entry); once it is in it no more, no
// callback from this watch runs or will run when this returns.
template <class D, class L>
void Deregister(Watch& w, std::vector<L*>& list, L& l)
{
    if (ovtsdk::InForkedChild())
        return;  // the parent's listeners and threads are not this process's
    bool gone = false;
    {
        std::lock_guard lock(w.listenerLock);
        Remove(list, &l);
        gone = std::find(list.begin(), list.end(), &l) == list.end();
    }
    // Outside the lock: the callback waited for may itself register or deregister.
    if (gone)
        static_cast<D*>(ListenerAccess::Delivery(l))->Forget(w.id);
}

// The watch has ended: what it queued for listeners still registered goes with it.
template <class D, class L>
void ForgetAll(Watch& w, std::vector<L*>& list)
{
    std::vector<L*> left;
    {
        std::lock_guard lock(w.listenerLock);
        left = list;
    }
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (L* l : left)
        static_cast<D*>(ListenerAccess::Delivery(*l))->Forget(w.id);
}

struct CallRecord {
    Watch watch;
    std::vector<VoiceCall::Listener*> listeners;  // under watch.listenerLock
    WWANHandle handle = 0;
    uint32_t callId = 0;
    std::atomic<bool> terminated{false};

    void Start()
    {
        watch.Start(callId, 0, [this](const WWANVoiceEvent& e) {
            std::lock_guard lock(watch.listenerLock);
            if (e.flags & kVoiceEventTerminated)
                terminated = true;
            for (auto* l : listeners)
                static_cast<CallDelivery*>(ListenerAccess::Delivery(*l))->Push(watch.id, {e.callId, e.status, e.flags});
            return !terminated;
        });
    }
    ~CallRecord()
    {
        watch.Stop();
        ForgetAll<CallDelivery>(watch, listeners);
        if (handle)
            WWANFreeHandle(handle);
    }
};

CallRecord& Rec(void* p) { return *static_cast<CallRecord*>(p); }

// A new record for the same call: its own handle, the listeners, its own thread.
CallRecord* CopyRecord(CallRecord& from)
{
    auto r = std::make_unique<CallRecord>();
    {
        std::lock_guard lock(from.watch.listenerLock);
        uint32_t result = 0;
        wwanstatus::Check(WWANCopyPrivateVoiceCallInformation(from.handle, &r->handle, &result), result);
        r->callId = from.callId;
        r->terminated = from.terminated.load();
        r->listeners = from.listeners;
    }
    r->Start();
    return r.release();
}

}  // namespace

VoiceCall::Listener::Listener()
    : delivery_(new CallDelivery([this](CallEvent& e) {
          VoiceCallEvent(e.callId, static_cast<VoiceCallStatus>(e.status), e.flags);
      }))
{
}
// In a forked child the delivery thread is the parent's: nothing to end or join.
VoiceCall::Listener::~Listener()
{
    if (!ovtsdk::InForkedChild())
        delete static_cast<CallDelivery*>(delivery_);
}

VoiceCall VoiceCall::DialNumber(std::wstring const& number)
{
    ovtsdk::EnsureDeviceHost();
    WWANHandle handle = 0;
    uint32_t callId = 0, result = 0;
    wwanstatus::Check(WWANVoiceDialNumber(number.c_str(), &handle, &callId, &result), result);
    return VoiceCall(handle, callId);
}

VoiceCall::VoiceCall(uintptr_t handle, unsigned callId) : private_(nullptr)
{
    ovtsdk::EnsureDeviceHost();
    auto r = std::make_unique<CallRecord>();
    r->callId = callId;
    r->handle = handle;
    if (!r->handle) {
        uint32_t result = 0;
        wwanstatus::Check(WWANCreateVoiceCallInternal(callId, &r->handle, &result), result);
    }
    r->Start();
    private_ = r.release();
}

VoiceCall::VoiceCall(VoiceCall const& other) : private_(CopyRecord(Rec(other.private_))) {}

VoiceCall& VoiceCall::operator=(VoiceCall const& other)
{
    if (this != &other) {
        CallRecord* fresh = CopyRecord(Rec(other.private_));  // a throw leaves this call as it was
        delete &Rec(private_);
        private_ = fresh;
    }
    return *this;
}

// In a forked child the record's thread and registration are the parent's: left be.
VoiceCall::~VoiceCall()
{
    if (!ovtsdk::InForkedChild())
        delete &Rec(private_);
}

VoiceCallStatus VoiceCall::GetStatus()
{
    CallRecord& r = Rec(private_);
    if (r.terminated)
        return VoiceCallTerminated;
    uint32_t status = 0, result = 0;
    wwanstatus::Check(WWANVoiceGetStatus(r.handle, &status, &result), result);
    return static_cast<VoiceCallStatus>(status);
}

void VoiceCall::AnswerIncoming()
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceAnswer(Rec(private_).handle, &result), result);
}
void VoiceCall::HangUp()
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceHangUp(Rec(private_).handle, &result), result);
}
void VoiceCall::RejectIncoming()
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceRejectIncoming(Rec(private_).handle, &result), result);
}
void VoiceCall::ActivateAndHoldOthers()
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceActivateAndHoldOthers(Rec(private_).handle, &result), result);
}

std::wstring VoiceCall::GetOtherPartyCallerId()
{
    CallRecord& r = Rec(private_);
    if (r.terminated)
        throw std::runtime_error("This operation is not valid on terminated calls");
    wchar_t buffer[64] = {};
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceGetOtherPartyCallerId(r.handle, buffer, 64, &result), result);
    buffer[63] = 0;
    return buffer;
}

void VoiceCall::RegisterListener(Listener& listener)
{
    std::lock_guard lock(Rec(private_).watch.listenerLock);
    Rec(private_).listeners.push_back(&listener);
}

void VoiceCall::DeregisterListener(Listener& listener)
{
    Deregister<CallDelivery>(Rec(private_).watch, Rec(private_).listeners, listener);
}

namespace {
struct ManagerRecord {
    Watch watch;
    std::vector<VoiceCallManager::Listener*> listeners;  // under watch.listenerLock
    ~ManagerRecord()
    {
        watch.Stop();
        ForgetAll<ManagerDelivery>(watch, listeners);
    }
};
ManagerRecord& Mgr(void* p) { return *static_cast<ManagerRecord*>(p); }

void Call(WwanRequestStatus (*f)(uint32_t*))
{
    uint32_t result = 0;
    wwanstatus::Check(f(&result), result);
}
}  // namespace

VoiceCallManager::Listener::Listener()
    : delivery_(new ManagerDelivery([this](std::unique_ptr<VoiceCall>& queued) {
          VoiceCall mine(*queued);
          queued.reset();
          NewVoiceCall(mine);
      }))
{
}
VoiceCallManager::Listener::~Listener()
{
    if (!ovtsdk::InForkedChild())
        delete static_cast<ManagerDelivery*>(delivery_);
}

VoiceCallManager::VoiceCallManager() : private_(nullptr)
{
    ovtsdk::EnsureDeviceHost();
    auto r = std::make_unique<ManagerRecord>();
    ManagerRecord* raw = r.get();
    r->watch.Start(0, 1, [raw](const WWANVoiceEvent& e) {
        if ((e.type == 4 || e.type == 5) && (e.flags & kVoiceEventNewCall)) {
            try {
                VoiceCall call(0, e.callId);
                std::lock_guard lock(raw->watch.listenerLock);
                for (auto* l : raw->listeners)
                    static_cast<ManagerDelivery*>(ListenerAccess::Delivery(*l))
                        ->Push(raw->watch.id, std::make_unique<VoiceCall>(call));
            } catch (const std::exception&) {
                // a call that ended before it could be watched is not handed out
            }
        }
        return true;
    });
    private_ = r.release();
}

VoiceCallManager::~VoiceCallManager()
{
    if (!ovtsdk::InForkedChild())
        delete &Mgr(private_);
}

void VoiceCallManager::SendDTMF(std::wstring const& digits)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSendDTMF(digits.c_str(), &result), result);
}
void VoiceCallManager::HangUpAll() { Call(WWANVoiceHangUpAll); }
void VoiceCallManager::HangUpHeld() { Call(WWANVoiceHangUpHeld); }
void VoiceCallManager::HangUpActive() { Call(WWANVoiceHangUpActive); }
void VoiceCallManager::HoldActive() { Call(WWANVoiceHoldActive); }
void VoiceCallManager::SwapHeldAndActive() { Call(WWANVoiceSwapHeldAndActive); }
void VoiceCallManager::RetrieveHeld() { Call(WWANVoiceRetrieveHeld); }
void VoiceCallManager::Transfer() { Call(WWANVoiceTransfer); }

unsigned VoiceCallManager::GetSpeakerVolume()
{
    uint32_t volume = 0, result = 0;
    wwanstatus::Check(WWANVoiceGetVolume(&volume, &result), result);
    return volume;
}
void VoiceCallManager::SetSpeakerVolume(unsigned volume)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetVolume(volume, &result), result);
}
bool VoiceCallManager::GetMicrophoneMute()
{
    int32_t mute = 0;
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceGetMute(&mute, &result), result);
    return mute != 0;
}
void VoiceCallManager::SetMicrophoneMute(bool mute)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetMute(mute ? 1 : 0, &result), result);
}

VoiceServiceStatus VoiceCallManager::GetForwardingData(VoiceForwardingReason reason, VoiceForwardingData& data)
{
    wchar_t number[41] = {};
    uint32_t time = 0, status = 0, result = 0;
    wwanstatus::Check(WWANVoiceGetForwardingData(reason, number, &time, &status, &result), result);
    number[40] = 0;
    data.number = number;
    data.reason = reason;
    data.time = time;
    return static_cast<VoiceServiceStatus>(status);
}
void VoiceCallManager::EnableForwarding(VoiceForwardingData data)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetForwardingData(data.number.c_str(), data.reason, 0, data.time, &result), result);
}
void VoiceCallManager::DisableForwarding(VoiceForwardingReason reason, bool erase)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetForwardingData(L"", reason, erase ? 2 : 1, 0, &result), result);
}

bool VoiceCallManager::GetCallWaitingEnabled()
{
    uint32_t status = 0, result = 0;
    wwanstatus::Check(WWANVoiceGetCallWaiting(&status, &result), result);
    if (status == 0)
        throw std::runtime_error("CallWaiting status unknown");
    return status == 1;
}
void VoiceCallManager::SetCallWaitingEnabled(bool enabled)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetCallWaiting(enabled ? 1 : 0, &result), result);
}
VoiceCallerIdSetting VoiceCallManager::GetOutgoingCallerId()
{
    uint32_t setting = 0, result = 0;
    wwanstatus::Check(WWANVoiceGetCallerIdStatus(&setting, &result), result);
    if (setting == 0)
        throw std::runtime_error("CallerId status unknown");
    return static_cast<VoiceCallerIdSetting>(setting);
}
void VoiceCallManager::SetOutgoingCallerId(VoiceCallerIdSetting setting)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANVoiceSetOwnCallerId(setting, &result), result);
}

void VoiceCallManager::RegisterListener(Listener& listener)
{
    std::lock_guard lock(Mgr(private_).watch.listenerLock);
    Mgr(private_).listeners.push_back(&listener);
}
void VoiceCallManager::DeregisterListener(Listener& listener)
{
    Deregister<ManagerDelivery>(Mgr(private_).watch, Mgr(private_).listeners, listener);
}

}  // namespace OrvelVantrik::WWAN
