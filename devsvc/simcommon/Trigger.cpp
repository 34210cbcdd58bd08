// The simulated trigger services ("trigger" group: DriverApi, DriverOpens,
// Source.<id> names and their Enabled/Repeat/Hold/Key, Consumer.<name> =
// priority, Assign.<id> = consumers, Exclusive.<id>). Published events go to a
// mailbox per consumer below "Queues\<queue name>", so consumers in every
// process on the device hear them.
#include "Capture.h"
#include "Mailbox.h"
#include "State.h"

#include "platform/base/Text.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

namespace OVT::Trigger {
// Keeps trigger sources, consumers and assignments in the "trigger" state group and carries
// published events to consumers through mailboxes. Changes made through SimDriver pass through
// Change, which loads, edits and saves the group under one lock, while its queries work on a copy.
// A publisher checks the caller's record, PublishTo sends it as a short text to the mailbox
// folders below the queue, and the callback set up by SimConsumer::Register turns the text back
// into an event. Delivery goes by queue, not by assignment. The driver has to be opened before its
// other calls do anything but answer 16.
TriggerDriverApi::~TriggerDriverApi() = default;
TriggerConsumerListener::~TriggerConsumerListener() = default;
TriggerConsumer::~TriggerConsumer() = default;
EventPublisher::~EventPublisher() = default;
}  // namespace OVT::Trigger

namespace {

using namespace OVT::Trigger;

constexpr const char* kGroup = "trigger";
constexpr const wchar_t* kQueues = L"Queues";
constexpr const wchar_t* kObserverQueue = L"TriggerObserverMessageQueue";

// Takes and releases StateMutex by itself, so it must not be called inside a function passed to
// Change, which already holds that mutex.
simstate::Values Load() { return simstate::LoadGroup(kGroup); }

std::string Id(uint32_t source) { return std::to_string(source); }

// Default sources when the device has none written.
simstate::Values WithDefaults(simstate::Values v)
{
    // One key starting with "Source." is enough to keep the defaults out. They live in the
    // returned copy; the first successful Change writes them to the group along with its own edit.
    bool any = false;
    for (const auto& [name, value] : v)
        any = any || name.rfind("Source.", 0) == 0;
    if (!any) {
        v["Source.1"] = L"Scan";
        v["Source.2"] = L"Left";
        v["Source.3"] = L"Right";
    }
    return v;
}

std::vector<std::wstring> Split(const std::wstring& list)
{
    std::vector<std::wstring> out;
    std::wstringstream in(list);
    std::wstring item;
    while (std::getline(in, item, L','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

std::wstring Join(const std::vector<std::wstring>& items)
{
    std::wstring out;
    for (const auto& i : items)
        out += (out.empty() ? L"" : L",") + i;
    return out;
}

// Writes the items one after another, each with its own terminator, and reports the length in
// characters: "Scan" and "Left" need 5 + 5 = 10. An empty list answers 4 and leaves the length as
// it was.
uint32_t FillList(const std::vector<std::wstring>& items, wchar_t* buffer, uint32_t* length, uint32_t* count)
{
    if (!length || !count)
        return 1;
    uint32_t need = 0;
    for (const auto& i : items)
        need += static_cast<uint32_t>(i.size()) + 1;
    *count = static_cast<uint32_t>(items.size());
    if (items.empty())
        return 4;
    // A null or short buffer serves as a size query: the caller gets the needed length and the
    // count with status 7, then calls again.
    if (!buffer || *length < need) {
        *length = need;
        return 7;
    }
    for (const auto& i : items) {
        std::copy(i.begin(), i.end(), buffer);
        buffer += i.size();
        *buffer++ = 0;
    }
    *length = need;
    return 0;
}

class SimDriver : public TriggerDriverApi {
public:
    uint32_t Open() override
    {
        // Setting "DriverAvailable" to 0 in the group lets a test see the open fail.
        if (simstate::GetInt(Load(), "DriverAvailable", 1) == 0)
            return 1;
        opened_ = true;
        return 0;
    }
    uint32_t SetSourceEnabled(uint32_t s, uint32_t on) override { return SetOf(s, "Enabled", on); }
    uint32_t SetSourceRepeat(uint32_t s, uint32_t ms) override { return SetOf(s, "Repeat", ms); }
    uint32_t SetSourceHold(uint32_t s, uint32_t ms) override { return SetOf(s, "Hold", ms); }
    uint32_t ListSources(wchar_t* buffer, uint32_t* length, uint32_t* count) override
    {
        if (!opened_)
            return 16;
        std::vector<std::wstring> names;
        // "Source." is seven characters, so a second dot from position 7 on marks a setting such
        // as "Source.1.Repeat", which is no source of its own. Keys come in text order, which puts
        // "Source.10" before "Source.2".
        for (const auto& [name, value] : WithDefaults(Load()))
            if (name.rfind("Source.", 0) == 0 && name.find('.', 7) == std::string::npos)
                names.push_back(value);
        return FillList(names, buffer, length, count);
    }
    uint32_t ListConsumersOf(uint32_t s, wchar_t* buffer, uint32_t* length, uint32_t* count) override
    {
        if (!opened_)
            return 16;
        const auto v = WithDefaults(Load());
        if (!v.count("Source." + Id(s)))
            return 4;
        return FillList(Split(simstate::Get(v, "Assign." + Id(s), L"")), buffer, length, count);
    }
    uint32_t DeleteConsumer(const wchar_t* name, uint32_t) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            const std::string key = "Consumer." + WideToUtf8(name);
            if (!v.erase(key))
                return 9;
            for (auto& [k, value] : v)
                if (k.rfind("Assign.", 0) == 0) {
                    // The name also stands in the assignment lists, so each list is rewritten
                    // without it; otherwise ListConsumersOf would go on naming a deleted consumer.
                    auto list = Split(value);
                    list.erase(std::remove(list.begin(), list.end(), std::wstring(name)), list.end());
                    value = Join(list);
                }
            return 0;
        });
    }
    uint32_t CreateConsumer(const wchar_t* name, uint32_t priority) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            const std::string key = "Consumer." + WideToUtf8(name);
            if (!name || !*name || v.count(key))
                return 4;
            // Reached for a new name only, so creating a consumer twice does not overwrite its
            // priority.
            v[key] = std::to_wstring(priority);
            return 0;
        });
    }
    uint32_t AssignSource(uint32_t s, const wchar_t* consumer, uint32_t flags) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            if (!v.count("Source." + Id(s)))
                return 4;
            if (!consumer || !v.count("Consumer." + WideToUtf8(consumer)))
                return 9;
            // A source held exclusively can be assigned again by its holder only; others get 15.
            const std::wstring holder = simstate::Get(v, "Exclusive." + Id(s), L"");
            if (!holder.empty() && holder != consumer)
                return 15;
            auto list = Split(simstate::Get(v, "Assign." + Id(s), L""));
            // Flag 0x200 asks to have the source alone. It is granted when nobody is assigned or
            // the same consumer is the single one: with "A,B" stored, A is refused with 15, with
            // "A" it passes.
            if ((flags & 0x200) && !list.empty() && !(list.size() == 1 && list[0] == consumer))
                return 15;
            // A consumer already listed is not added twice, yet the call goes on, so a plain
            // assignment can be turned into an exclusive one.
            if (std::find(list.begin(), list.end(), std::wstring(consumer)) == list.end())
                list.push_back(consumer);
            v["Assign." + Id(s)] = Join(list);
            if (flags & 0x200)
                v["Exclusive." + Id(s)] = consumer;
            return 0;
        });
    }
    uint32_t UnassignSource(uint32_t s, const wchar_t* consumer) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            auto list = Split(simstate::Get(v, "Assign." + Id(s), L""));
            // Split leaves out empty items, so a null consumer, searched for as empty text, is not
            // found and the call ends with 4 before the pointer is compared below.
            auto it = std::find(list.begin(), list.end(), std::wstring(consumer ? consumer : L""));
            if (it == list.end())
                return 4;
            list.erase(it);
            v["Assign." + Id(s)] = Join(list);
            // The exclusive mark has to go with its holder, or AssignSource would keep refusing
            // other consumers.
            if (simstate::Get(v, "Exclusive." + Id(s), L"") == consumer)
                v.erase("Exclusive." + Id(s));
            return 0;
        });
    }
    uint32_t UnassignAll(uint32_t s, uint32_t) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            if (!v.count("Source." + Id(s)))
                return 4;
            // Both keys go together so the source is free for any consumer; a source with nothing
            // assigned succeeds too.
            v.erase("Assign." + Id(s));
            v.erase("Exclusive." + Id(s));
            return 0;
        });
    }
    // A source whose settings were not written counts as enabled, with repeat and hold at 0.
    uint32_t GetSourceEnabled(uint32_t s, uint32_t* on) override { return GetOf(s, "Enabled", 1, on); }
    uint32_t GetSourceRepeat(uint32_t s, uint32_t* ms) override { return GetOf(s, "Repeat", 0, ms); }
    uint32_t GetSourceHold(uint32_t s, uint32_t* ms) override { return GetOf(s, "Hold", 0, ms); }
    uint32_t RenameSource(uint32_t s, const wchar_t* name) override
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            if (!v.count("Source." + Id(s)) || !name || !*name)
                return 4;
            // Settings and assignments are keyed by the number, not the name, so they survive a
            // rename.
            v["Source." + Id(s)] = name;
            return 0;
        });
    }
    uint32_t SetSourceKey(uint32_t s, uint32_t key) override { return SetOf(s, "Key", key); }
    uint32_t GetSourceName(uint32_t s, wchar_t* buffer, uint32_t size) override
    {
        if (!opened_)
            return 16;
        const auto v = WithDefaults(Load());
        auto it = v.find("Source." + Id(s));
        if (it == v.end())
            return 4;
        // The size counts characters with the terminator: "Scan" needs 5, and a size of 4 is
        // refused with 1.
        if (!buffer || size <= it->second.size())
            return 1;
        std::copy(it->second.begin(), it->second.end(), buffer);
        buffer[it->second.size()] = 0;
        return 0;
    }

    bool Opened() const { return opened_; }

private:
    // Runs one edit of the group as a single read-modify-write under StateMutex. The function gets
    // a copy to change and returns a status; only status 0 is saved, so an edit refused halfway
    // leaves the stored group as it was. A failed save answers 1.
    template <class F>
    uint32_t Change(F f)
    {
        if (!opened_)
            return 16;
        std::lock_guard lock(simstate::StateMutex());
        auto v = WithDefaults(simstate::Load(kGroup));
        const uint32_t status = f(v);
        if (status == 0 && !simstate::Save(kGroup, v))
            return 1;
        return status;
    }
    uint32_t SetOf(uint32_t s, const char* what, uint32_t value)
    {
        return Change([&](simstate::Values& v) -> uint32_t {
            if (!v.count("Source." + Id(s)))
                return 4;
            v["Source." + Id(s) + "." + what] = std::to_wstring(value);
            return 0;
        });
    }
    uint32_t GetOf(uint32_t s, const char* what, uint32_t fallback, uint32_t* out)
    {
        if (!opened_)
            return 16;
        const auto v = WithDefaults(Load());
        if (!v.count("Source." + Id(s)) || !out)
            return 4;
        *out = static_cast<uint32_t>(simstate::GetInt(v, "Source." + Id(s) + "." + what, fallback));
        return 0;
    }
    // Belongs to this driver object and is not stored, so each new driver has to be opened itself.
    bool opened_ = false;
};

// Numbers the consumers within the process; together with the process id it gives each a folder of
// its own, such as "812-2" for the second one in process 812.
std::atomic<uint32_t> g_consumers{0};

class SimConsumer : public TriggerConsumer {
public:
    explicit SimConsumer(std::wstring queue) : queue_(std::move(queue)) {}
    ~SimConsumer() override
    {
        // Listening ends before the folder is removed, so the mailbox is not left watching a
        // folder that has gone.
        if (mailbox_)
            simmail::Unlisten(mailbox_);
        if (!folder_.empty())
            simmail::RemoveFolder(folder_);
    }
    uint32_t Register(TriggerConsumerListener* listener) override
    {
        // A consumer registers once; a second call answers 3. The listener is kept as a bare
        // pointer by the callback, so it has to outlive this consumer's listening.
        if (!listener || mailbox_)
            return 3;
        folder_ = std::wstring(kQueues) + L"\\" + queue_ + L"\\" + std::to_wstring(getpid()) + L"-" +
                  std::to_wstring(++g_consumers);
        mailbox_ = simmail::Listen(folder_, [listener](const std::string& text) {
            TriggerEventRecord e{};
            // Both numbers must be present: "event 2 1" becomes source 2, state 1, and other text
            // is dropped without a call.
            if (std::sscanf(text.c_str(), "event %u %u", &e.source, &e.state) == 2)
                listener->OnTriggerEvent(e);
        });
        return mailbox_ ? 0 : 1;
    }

private:
    std::wstring queue_;
    std::wstring folder_;
    uint64_t mailbox_ = 0;
};

// Every consumer of the queue, on this device; those of ended processes are cleared away.
bool PublishTo(const std::wstring& queue, uint32_t source, uint32_t state)
{
    bool ok = true;
    const std::string text = "event " + std::to_string(source) + " " + std::to_string(state);
    for (const std::wstring& folder : simmail::Subfolders(std::wstring(kQueues) + L"\\" + queue)) {
        // The folder's last part starts with the process id, and atoi stops at the dash: "812-2"
        // gives 812.
        const std::wstring leaf = folder.substr(folder.rfind(L'\\') + 1);
        const int pid = std::atoi(WideToUtf8(leaf).c_str());
        // Signal 0 only asks whether the process exists. Just ESRCH means it has ended; a process
        // that may not be signalled is still alive and keeps its folder. The test for a positive
        // id matters because kill treats 0 and negative numbers as process groups.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) {
            simmail::RemoveFolder(folder);
            continue;
        }
        if (simmail::Send(folder, text))
            continue;
        // A consumer that went while the event was on its way missed nothing it
        // was owed: only one still there and not reached is a failure.
        const auto left = simmail::Subfolders(std::wstring(kQueues) + L"\\" + queue);
        ok = ok && std::find(left.begin(), left.end(), folder) == left.end();
    }
    // A queue without consumers counts as success, and one failed mailbox does not stop the others
    // from being served.
    return ok;
}

class SimPublisher : public EventPublisher {
public:
    explicit SimPublisher(std::wstring queue) : queue_(std::move(queue)) {}
    uint32_t Publish(const void* record, uint32_t pressed) override
    {
        if (!record)
            return 87;
        uint32_t size, source;
        uint8_t released;
        // The record is 12 bytes: its size at offset 0, the source at 4 and a released flag at 8.
        // Copying the fields out avoids any demand on the caller's alignment.
        std::memcpy(&size, record, 4);
        std::memcpy(&source, static_cast<const uint8_t*>(record) + 4, 4);
        std::memcpy(&released, static_cast<const uint8_t*>(record) + 8, 1);
        // The flag in the record and the argument must tell the same story: released 0 goes with
        // pressed 1. Released 0 with pressed 0 is refused with 87.
        if (size != 12 || (released != 0) == (pressed != 0))
            return 87;
        if (simstate::GetInt(Load(), "PublishFails", 0))
            return 31;
        // In the message text state 1 stands for pressed and 2 for released.
        return PublishTo(queue_, source, pressed ? 1 : 2) ? 0 : 31;
    }

private:
    std::wstring queue_;
};

}  // namespace

OVT::Trigger::TriggerDriverApi* CreateTriggerDriverApi()
{
    if (simstate::GetInt(Load(), "DriverApi", 1) == 0)
        return nullptr;
    return new SimDriver;
}

OVT::Trigger::TriggerConsumer* CreateTriggerConsumer(int, const wchar_t* name)
{
    // The name only has to be given; consumers created here all listen on the observer queue,
    // whatever they are called.
    if (!name || simstate::GetInt(Load(), "Consumers", 1) == 0)
        return nullptr;
    return new SimConsumer(kObserverQueue);
}

OVT::Trigger::EventPublisher* CreateEventPublisher(int, const wchar_t* queueName)
{
    if (!queueName || !*queueName || simstate::GetInt(Load(), "Publishers", 1) == 0)
        return nullptr;
    return new SimPublisher(queueName);
}

extern "C" uint32_t triggerCommon_GetTriggerSourceId(OVT::Trigger::TriggerDriverApi* driver, const wchar_t* name,
                                                     uint32_t* id)
{
    // The cast yields null for a null driver as well as for another implementation, and both
    // answer 16 like an unopened one.
    auto* d = dynamic_cast<SimDriver*>(driver);
    if (!d || !d->Opened())
        return 16;
    if (!name || !id)
        return 1;
    // Names are compared exactly, and where two sources share one, the first in key order wins.
    // The number is what follows "Source.": "Source.3" gives 3.
    for (const auto& [key, value] : WithDefaults(Load()))
        if (key.rfind("Source.", 0) == 0 && key.find('.', 7) == std::string::npos && value == name) {
            *id = static_cast<uint32_t>(std::stoul(key.substr(7)));
            return 0;
        }
    return 4;
}

namespace simtrigger {
// Sends straight to the observer queue, without the record check and the "PublishFails" switch
// that SimPublisher applies.
bool Publish(uint32_t source, uint32_t state) { return PublishTo(kObserverQueue, source, state); }
}  // namespace simtrigger
