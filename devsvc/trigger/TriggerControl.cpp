// Trigger control over the common library's trigger driver, consumers and event
// publisher. Statuses are translated, never thrown.
#include <OrvelVantrik/Events.h>
#include <OrvelVantrik/Trigger.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/events/CallbackWaits.h"
#include "devsvc/trigger/Records.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <new>
#include <vector>

namespace OrvelVantrik::Trigger {

TriggerEventConsumer::TriggerEventConsumer() = default;
TriggerEventConsumer::TriggerEventConsumer(TriggerEventConsumer const&) {}
TriggerEventConsumer& TriggerEventConsumer::operator=(TriggerEventConsumer const&) { return *this; }
TriggerEventConsumer::~TriggerEventConsumer() = default;

TriggerControl::TriggerControl() = default;
TriggerControl::TriggerControl(TriggerControl const&) {}
TriggerControl& TriggerControl::operator=(TriggerControl const&) { return *this; }
TriggerControl::~TriggerControl() = default;

namespace {

using Api = OVT::Trigger::TriggerDriverApi;

uint32_t General(uint32_t s)
{
    switch (s) {
    case 0: return 0;
    case 1:
    case 16: return 7;
    case 3: return 16;
    case 12: return 13;
    default: return 1;
    }
}

// 0, else 16 -> 7, else 1.
uint32_t Plain(uint32_t s) { return s == 0 ? 0 : s == 16 ? 7 : 1; }

// A source's name is read back into 260 characters, its terminator among them.
constexpr size_t kSourceNameChars = 260;
// The most a name is read back into (its terminator among them).
constexpr size_t kLongestSourceNameChars = kSourceNameChars * 8 * 8 * 8;

// A consumer's events reach its listener through the adaptor, on the common
// library's mailbox thread. Releasing the consumer there waits for the event in
// flight whatever that event's callback waits for, so the adaptor keeps its own
// count: a removal waits for the callback running on another thread unless that
// would close a circle of threads waiting on each other (CallbackWaits.h). A
// callback still running then (or the one that removed its own consumer) frees
// the adaptor itself once it ends; no callback starts after the removal.
class TriggerConsumerAdaptor : public OVT::Trigger::TriggerConsumerListener {
public:
    TriggerConsumerAdaptor(std::wstring name, TriggerEventConsumer* listener)
        : name_(std::move(name)), listener_(listener)
    {
    }
    ~TriggerConsumerAdaptor() override { delete consumer_; }
    void OnTriggerEvent(const OVT::Trigger::TriggerEventRecord& e) override
    {
        const DWORD me = GetCurrentThreadId();
        {
            std::lock_guard lock(mutex_);
            if (retired_)
                return;
            running_.push_back(me);
        }
        try {
            const TriggerEvent event{e.source, e.state};
            listener_->TriggerEventCallback(event, e.state);
        } catch (...) {
            // a consumer's exception stops nothing
        }
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            running_.erase(std::find(running_.begin(), running_.end(), me));
            last = orphaned_ && running_.empty();
            ended_.notify_all();
        }
        if (last)
            delete this;  // its remover left it to the callback that ran on
    }
    const std::wstring& Name() const { return name_; }
    OVT::Trigger::TriggerConsumer* consumer_ = nullptr;

    // Out of the control's list: no callback starts any more. Freed here, or by
    // the last callback still running once it ends.
    void Retire()
    {
        const DWORD me = GetCurrentThreadId();
        {
            std::unique_lock lock(mutex_);
            retired_ = true;
            for (;;) {
                auto it = std::find_if(running_.begin(), running_.end(), [&](DWORD t) { return t != me; });
                if (it == running_.end())
                    break;
                const DWORD target = *it;
                const ovtsdk::CallbackWait wait(target);
                if (!wait.Made())
                    break;
                ended_.wait(lock, [&] { return std::find(running_.begin(), running_.end(), target) == running_.end(); });
            }
            if (!running_.empty()) {
                orphaned_ = true;
                return;
            }
        }
        delete this;
    }

private:
    std::wstring name_;
    TriggerEventConsumer* listener_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<DWORD> running_;  // threads in a callback
    bool retired_ = false, orphaned_ = false;
};

class TriggerControlImpl final : public TriggerControl {
public:
    ~TriggerControlImpl() override
    {
        std::vector<TriggerConsumerAdaptor*> adaptors;
        lock_.Enter();
        adaptors.swap(consumers_);
        lock_.Leave();
        // Released outside the lock: a release waits for a callback in flight.
        for (auto* a : adaptors)
            a->Retire();
        delete publisher_;
        delete driver_;
    }

    uint32_t Open() override
    {
        if (driver_)
            return 0;
        ovtsdk::EnsureDeviceHost();
        Api* api = CreateTriggerDriverApi();
        if (!api)
            return 1;
        const uint32_t s = api->Open();
        if (s == 0) {
            driver_ = api;
            return 0;
        }
        delete api;
        return s == 1 ? 7 : 1;
    }

    uint32_t SetConsumer(std::wstring const& name, TriggerEventConsumer* listener) override
    {
        if (!listener && ovtsdk::InForkedChild())
            return 0;  // the parent's consumer, on the parent's threads
        TriggerConsumerAdaptor* old = nullptr;
        lock_.Enter();
        auto it = std::find_if(consumers_.begin(), consumers_.end(), [&](auto* a) { return a->Name() == name; });
        if (it != consumers_.end()) {
            old = *it;
            consumers_.erase(it);
        }
        lock_.Leave();
        if (old)
            old->Retire();
        if (!listener)
            return 0;
        auto* adaptor = new (std::nothrow) TriggerConsumerAdaptor(name, listener);
        if (!adaptor)
            return 3;
        adaptor->consumer_ = CreateTriggerConsumer(2, name.c_str());
        if (!adaptor->consumer_) {
            delete adaptor;
            return 3;
        }
        const uint32_t s = adaptor->consumer_->Register(adaptor);
        if (s != 0) {
            delete adaptor;
            return s == 3 ? 4 : 1;
        }
        lock_.Enter();
        consumers_.push_back(adaptor);
        lock_.Leave();
        return 0;
    }

    uint32_t PublishEvent(TriggerEvent const& event) override
    {
        if (!publisher_) {
            ovtsdk::EnsureDeviceHost();
            publisher_ = CreateEventPublisher(0, L"TriggerObserverMessageQueue");
            if (!publisher_)
                return 3;
        }
        const uint32_t bits = event.State & 3;
        if (bits != 1 && bits != 2)
            return 5;
        uint8_t record[12] = {};
        const uint32_t size = 12;
        std::memcpy(record, &size, 4);
        std::memcpy(record + 4, &event.Source, 4);
        record[8] = (event.State & 1) == 0 ? 1 : 0;
        if (publisher_->Publish(record, event.State & 1) == 0)
            return 0;
        delete publisher_;
        publisher_ = nullptr;
        return 6;
    }

    uint32_t DeleteConsumer(std::wstring const& name) override
    {
        if (!driver_)
            return 7;
        const uint32_t s = driver_->DeleteConsumer(name.c_str(), 2);
        return s == 9 ? 8 : s == 16 ? 7 : 0;
    }
    uint32_t CreateConsumer(std::wstring const& name, uint32_t priority) override
    {
        if (!driver_)
            return 7;
        const uint32_t s = driver_->CreateConsumer(name.c_str(), priority);
        return s == 4 ? 9 : s == 16 ? 7 : 0;
    }
    uint32_t EnumerateSources(std::vector<std::wstring>& names) override
    {
        if (!driver_)
            return 7;
        return List(names, [&](wchar_t* b, uint32_t* l, uint32_t* c) { return driver_->ListSources(b, l, c); });
    }
    uint32_t EnumerateConsumersOf(uint32_t source, std::vector<std::wstring>& names) override
    {
        if (!driver_)
            return 7;
        return List(names,
                    [&](wchar_t* b, uint32_t* l, uint32_t* c) { return driver_->ListConsumersOf(source, b, l, c); });
    }
    uint32_t AssignSource(uint32_t source, std::wstring const& consumer, uint32_t flags) override
    {
        if (!driver_)
            return 7;
        switch (driver_->AssignSource(source, consumer.c_str(), flags)) {
        case 0: return 0;
        case 4: return 9;
        case 9: return 10;
        case 15: return (flags & 0x200) ? 17 : 12;
        case 16: return 7;
        default: return 1;
        }
    }
    uint32_t UnassignSource(uint32_t source, std::wstring const& consumer) override
    {
        if (!driver_)
            return 7;
        const uint32_t s = driver_->UnassignSource(source, consumer.c_str());
        return s == 4 ? 11 : Plain(s);
    }
    uint32_t UnassignAll(uint32_t source, uint32_t reserved) override
    {
        if (!driver_)
            return 7;
        const uint32_t s = driver_->UnassignAll(source, reserved);
        return s == 4 ? 11 : Plain(s);
    }
    uint32_t SetSourceEnabled(uint32_t source, uint32_t on) override
    {
        return driver_ ? Plain(driver_->SetSourceEnabled(source, on)) : 7;
    }
    uint32_t SetSourceRepeat(uint32_t source, uint32_t ms) override
    {
        return driver_ ? Plain(driver_->SetSourceRepeat(source, ms)) : 7;
    }
    uint32_t SetSourceHold(uint32_t source, uint32_t ms) override
    {
        return driver_ ? Plain(driver_->SetSourceHold(source, ms)) : 7;
    }
    uint32_t GetSourceName(uint32_t source, std::wstring& name) override
    {
        if (!driver_)
            return 7;
        // The driver answers 1 when the name does not fit; one another program
        // stored past what RenameSource takes is read again into more room.
        uint32_t s = 1;
        for (size_t chars = kSourceNameChars; chars <= kLongestSourceNameChars && s == 1; chars *= 8) {
            std::vector<wchar_t> buffer(chars, 0);
            s = driver_->GetSourceName(source, buffer.data(), static_cast<uint32_t>(chars));
            if (s == 4)
                return 14;
            if (s == 0) {
                buffer[chars - 1] = 0;
                name = buffer.data();
            }
        }
        return General(s);
    }
    uint32_t RenameSource(uint32_t source, std::wstring const& name) override
    {
        if (!driver_)
            return 7;
        // A name that could not be read back is refused, the source's name unchanged.
        if (name.size() >= kSourceNameChars)
            return 1;
        return General(driver_->RenameSource(source, name.c_str()));
    }
    uint32_t SetSourceKey(uint32_t source, uint32_t key) override
    {
        if (!driver_)
            return 7;
        const uint32_t s = driver_->SetSourceKey(source, key);
        return s == 4 ? 15 : General(s);
    }
    uint32_t GetSourceId(std::wstring const& name, uint32_t& id) override
    {
        if (!driver_)
            return 7;
        uint32_t v = id;
        const uint32_t s = triggerCommon_GetTriggerSourceId(driver_, name.c_str(), &v);
        if (s == 4)
            return 14;
        id = v;
        return General(s);
    }

private:
    template <class Call>
    static uint32_t List(std::vector<std::wstring>& names, Call call)
    {
        uint32_t length = 0, count = 0;
        uint32_t s = call(nullptr, &length, &count);
        if (s == 4) {
            names.clear();
            return 0;
        }
        if (s != 7)
            return s == 16 ? 7 : 1;
        const size_t size = static_cast<size_t>(length) + 100;
        std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[size]());
        if (!buffer)
            return 3;
        uint32_t given = static_cast<uint32_t>(size);
        s = call(buffer.get(), &given, &count);
        if (s == 0) {
            names = ovtsdk::trigger::ParseList(buffer.get(), size, count);
            return 0;
        }
        if (s == 4) {
            names.clear();
            return 0;
        }
        return s == 16 ? 7 : 1;
    }

    Api* driver_ = nullptr;
    OVT::Trigger::EventPublisher* publisher_ = nullptr;
    std::vector<TriggerConsumerAdaptor*> consumers_;
    Utility::CriticalSectionLock lock_;
};

}  // namespace

TriggerControl* TriggerControl::Create() { return new (std::nothrow) TriggerControlImpl; }

void TriggerControl::Destroy(TriggerControl* control)
{
    if (!ovtsdk::InForkedChild())  // a forked child leaves the parent's consumers be
        delete control;
}

}  // namespace OrvelVantrik::Trigger
