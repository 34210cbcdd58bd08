// Trigger control: the trigger driver's settings, named trigger consumers told of
// trigger events on the common library's threads, and trigger events published
// to other programs through "TriggerObserverMessageQueue". Every operation returns
// a status instead of throwing:
//   0 done, 1 failed, 3 out of memory or no consumer/publisher, 4 consumer
//   registration refused, 5 bad event state bits, 6 publishing failed, 7 driver
//   not available (or not open), 8 no such consumer, 9 no such source/consumer
//   or already there, 10 no such consumer, 11 not assigned, 12 source taken,
//   13 bad driver state, 14 no such source, 15 no such source, 16 no memory,
//   17 source held exclusively (asked with flag 0x200).
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::Trigger {

// A trigger event: the source, and its state bits (01 pressed, 10 released).
struct TriggerEvent {
    uint32_t Source = 0;
    uint32_t State = 0;
};

// Told on a thread of the common library; the library never deletes it.
class OVTSDK_API TriggerEventConsumer {
public:
    TriggerEventConsumer();
    TriggerEventConsumer(TriggerEventConsumer const& other);
    TriggerEventConsumer& operator=(TriggerEventConsumer const& other);  // copies nothing
    virtual ~TriggerEventConsumer();
    virtual void TriggerEventCallback(TriggerEvent const& event, uint32_t state) = 0;
};

class OVTSDK_API TriggerControl {
public:
    // Null when it cannot be made. Destroy(null) does nothing.
    static TriggerControl* Create();
    static void Destroy(TriggerControl* control);

    TriggerControl();
    TriggerControl(TriggerControl const& other);
    TriggerControl& operator=(TriggerControl const& other);  // copies nothing

    virtual uint32_t Open() = 0;
    // Replaces any consumer of that name; a null consumer only removes it.
    virtual uint32_t SetConsumer(std::wstring const& name, TriggerEventConsumer* consumer) = 0;
    virtual uint32_t PublishEvent(TriggerEvent const& event) = 0;
    virtual uint32_t DeleteConsumer(std::wstring const& name) = 0;
    virtual uint32_t CreateConsumer(std::wstring const& name, uint32_t priority) = 0;
    virtual uint32_t EnumerateSources(std::vector<std::wstring>& names) = 0;
    virtual uint32_t EnumerateConsumersOf(uint32_t source, std::vector<std::wstring>& names) = 0;
    virtual uint32_t AssignSource(uint32_t source, std::wstring const& consumer, uint32_t flags) = 0;
    virtual uint32_t UnassignSource(uint32_t source, std::wstring const& consumer) = 0;
    virtual uint32_t UnassignAll(uint32_t source, uint32_t reserved) = 0;
    virtual uint32_t SetSourceEnabled(uint32_t source, uint32_t on) = 0;
    virtual uint32_t SetSourceRepeat(uint32_t source, uint32_t ms) = 0;
    virtual uint32_t SetSourceHold(uint32_t source, uint32_t ms) = 0;
    virtual uint32_t GetSourceName(uint32_t source, std::wstring& name) = 0;
    // A name of 260 characters or more is refused with 1 (it could not be read back).
    virtual uint32_t RenameSource(uint32_t source, std::wstring const& name) = 0;
    virtual uint32_t SetSourceKey(uint32_t source, uint32_t key) = 0;
    virtual uint32_t GetSourceId(std::wstring const& name, uint32_t& id) = 0;

protected:
    virtual ~TriggerControl();
};

}  // namespace OrvelVantrik::Trigger
