// The serial-port family: a process-wide manager that builds the port table from
// the driver keys once, keeps it current through device notifications, and a
// notification thread that hands the changes to the registered listeners.
#include "OrvelVantrik/SerialPorts.h"

#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"
#include "devsvc/notifications/DeviceNotificationManager.h"
#include "platform/base/Format.h"
#include "platform/base/Registry.h"
#include "platform/core/Threads.h"
#include "platform/device/StreamDriver.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace OrvelVantrik::SerialPorts {
namespace {

using ovtsdk::Win32MutexGuard;

// Discovery collects driver keys from the registry into slots by port index, drops the ports
// marked as excluded, starts device notifications and probes the ports not yet reported. Arrivals
// and removals, from discovery or from notifications, change the port list and queue an event in
// the same locked step. A notification thread, running while listeners are registered, takes the
// queue and delivers the events one by one. Queries and registration run discovery first, so the
// first of them waits for it. The manager's mutex guards its tables and queue, and the listener
// list's lock guards the thread bookkeeping.
constexpr int kSlots = 255;
// The order is a ranking. With index 3 under both the first and the last root, the key below
// Drivers\BuiltIn fills slot 3.
const wchar_t* const kRoots[] = {L"\\Drivers\\Quorlane\\SEC", L"Drivers\\USB\\ClientDrivers\\OrvelVantrikUsbSerial",
                                 L"Drivers\\USB\\ClientDrivers\\OrvelVantrikUsbTether", L"Drivers\\OrvelVantrik",
                                 L"Drivers\\BuiltIn"};

// Index 7 with prefix COM gives "COM7:", index 12 gives "\$device\COM12:". Port lists, ignored
// devices and table keys use this exact text, so a name in another form will not match.
std::wstring PortName(const std::wstring& prefix, int index)
{
    return index < 10 ? FormatW(L"%s%d:", prefix.c_str(), index) : FormatW(L"\\$device\\%s%d:", prefix.c_str(), index);
}

// The three-letter test looks past the bus form "\$device\", so ports from 10 up pass it.
bool HasPortPrefix(const std::wstring& name)
{
    std::wstring_view n = name;
    constexpr std::wstring_view kBus = L"\\$device\\";
    if (n.substr(0, kBus.size()) == kBus)
        n.remove_prefix(kBus.size());
    // A name shorter than three characters is compared as it is and fails; substr does not throw
    // here, as the start is 0.
    const std::wstring_view p = n.substr(0, 3);
    return p == L"COM" || p == L"GPD" || p == L"BSP";
}

// A BSP name is accepted without being opened. For other names the answer is whether the device
// can be opened at this moment, and the handle is closed again at once.
bool PortCheck(const std::wstring& name)
{
    if (name.find(L"BSP") != std::wstring::npos)
        return true;
    const HANDLE h = CreateFileW(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name, DWORD maxBytes)
{
    // The buffer is zero-filled and one character longer than the query may write, so the text
    // ends even if the stored value has no terminator. A value larger than maxBytes makes the
    // query fail and gives nullopt.
    std::vector<BYTE> data(maxBytes + sizeof(wchar_t), 0);
    DWORD type = 0, size = maxBytes;
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::wstring s(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    // The stored size may count the terminator: "COM" can read as four characters and is cut to
    // three here. Without this the prefix comparisons would fail.
    s.resize(std::wcslen(s.c_str()));
    return s;
}

std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name)
{
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// A queued change; Loop turns attached into an AttachedEvent when true and a DetachedEvent when
// false.
struct PendingEvent {
    std::wstring port;
    bool attached;
};

// mutex_ guards the ports, the pending events and both maps; notificationsMutex_ guards only the
// pointer to the notification manager. Code holding mutex_ does not call Notifications, and must
// not start to: the two locks would then be taken in opposite orders if a call made through
// Notifications led to AddPort or DeviceRemoved.
class SerialPortManager : public ovtsdk::DeviceNotificationListener {
public:
    SerialPortManager()
    {
        // Auto-reset, so one signal wakes one waiting thread and is then gone; Requeue has to
        // raise it again for that reason.
        changeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        mutex_ = CreateMutexW(nullptr, FALSE, nullptr);
        if (!changeEvent_ || !mutex_)
            throw std::runtime_error("Failed to create mutual exclusion semaphore.");
        // Comes after the event and the mutex, since the device callbacks on this object use both.
        notifications_.reset(ovtsdk::CreateDeviceNotificationManager(this));
        if (!notifications_)
            throw std::bad_alloc();
    }
    // At library unload: the notifications stop and the worker is joined. The
    // ports known by then stay listed.
    void Shutdown()
    {
        // Declared outside the locked block, so the notification manager is destroyed after the
        // lock is released. Later Notifications calls find a null pointer and do nothing.
        std::unique_ptr<ovtsdk::DeviceNotificationManager> gone;
        {
            std::lock_guard lock(notificationsMutex_);
            gone = std::move(notifications_);
        }
    }

    // Callers arriving during the first run wait for it to finish. If the run throws, the next
    // call starts it again.
    void Discover()
    {
        std::call_once(discovered_, [this] { RunDiscovery(); });
    }

    void DeviceArrived(ovtsdk::DeviceRecord const& d) override { AddPort(d.name); }
    void DeviceRemoved(ovtsdk::DeviceRecord const& d) override
    {
        if (!HasPortPrefix(d.name))
            return;
        {
            Win32MutexGuard lock(mutex_);
            // Queued even if the port was not in the list. Queue and list change under one lock,
            // so they cannot be seen half updated.
            QueueLocked(d.name, false);
            ports_.erase(std::remove(ports_.begin(), ports_.end(), d.name), ports_.end());
        }
        // Signalled after the mutex is released, so the woken thread need not wait for it.
        SetEvent(changeEvent_);
    }

    // Reached from notifications and from discovery, perhaps for the same port. The list and the
    // queue each check for repeats, so COM3 reported twice before a poll gives one entry and one
    // event.
    void AddPort(const std::wstring& name)
    {
        if (!HasPortPrefix(name))
            return;
        {
            Win32MutexGuard lock(mutex_);
            QueueLocked(name, true);
            if (std::find(ports_.begin(), ports_.end(), name) == ports_.end())
                ports_.push_back(name);
        }
        SetEvent(changeEvent_);
    }

    // The result is a copy taken under the lock; later arrivals and removals do not change it.
    std::vector<std::wstring> Ports()
    {
        Win32MutexGuard lock(mutex_);
        return ports_;
    }

    // A port without an entry of its own gets the "default" text that discovery stores.
    std::wstring Description(const std::wstring& port)
    {
        Win32MutexGuard lock(mutex_);
        auto it = descriptions_.find(port);
        if (it == descriptions_.end())
            it = descriptions_.find(L"default");
        return it == descriptions_.end() ? std::wstring() : it->second;
    }

    // A port without a registry slot gets PortLocation(0), while one whose key lacks a Location
    // value was stored as 2 by discovery.
    PortLocation Location(const std::wstring& port)
    {
        Win32MutexGuard lock(mutex_);
        auto it = locations_.find(port);
        if (it == locations_.end())
            it = locations_.find(L"default");
        return it == locations_.end() ? PortLocation(0) : it->second;
    }

    // Waits for changes; false on time-out or when 'stop' is signalled.
    bool Poll(DWORD timeoutMs, HANDLE stop, std::deque<PendingEvent>& out)
    {
        // If both are signalled, the wait reports the lower index, so changes are taken before a
        // stop is noticed. Loop then sees its stop flag and hands them back.
        const HANDLE waits[2] = {changeEvent_, stop};
        if (WaitForMultipleObjects(2, waits, FALSE, timeoutMs) != WAIT_OBJECT_0)
            return false;
        Win32MutexGuard lock(mutex_);
        // One signal can stand for several events, so the whole queue is taken. An event queued
        // between the wake-up and the lock is taken as well; its own signal then makes the next
        // Poll return true with nothing added.
        for (auto& e : pending_)
            out.push_back(std::move(e));
        pending_.clear();
        return true;
    }

    // Hands back events a stopping thread took but did not tell, ahead of newer ones.
    void Requeue(std::deque<PendingEvent>& events)
    {
        if (events.empty())
            return;
        {
            Win32MutexGuard lock(mutex_);
            // With A and B handed back and C already pending, the queue becomes A, B, C.
            pending_.insert(pending_.begin(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        }
        events.clear();
        // The stopping thread's Poll used up the signal. Without a new one the successor would
        // leave these events waiting until the next change.
        SetEvent(changeEvent_);
    }

private:
    // One ordered list, so a port that comes and goes between two polls is told in
    // the order it happened; a repeat of the port's last pending event adds nothing.
    void QueueLocked(const std::wstring& port, bool attached)
    {
        // Looks from the newest entry back to the port's last event only. With COM3 attached
        // pending, another attach is dropped, a detach is added, and an attach after that is added
        // too, so all three are told.
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
            if (it->port == port) {
                if (it->attached == attached)
                    return;
                break;
            }
        pending_.push_back({port, attached});
    }

    // The excluded ports are named to the notification manager before it starts listening, and
    // only then are the remaining slots probed and described.
    void RunDiscovery()
    {
        ovtsdk::EnsureDeviceHost();
        struct Slot {
            std::wstring keyPath;
            std::wstring prefix;
        };
        std::vector<Slot> slots(kSlots);
        for (const wchar_t* root : kRoots) {
            HKEY rootKey = 0;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &rootKey) != ERROR_SUCCESS)
                continue;
            // Stays 0 if the query fails, and the loop below is then skipped.
            DWORD subKeys = 0;
            RegQueryInfoKeyW(rootKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            for (DWORD i = 0; i < subKeys; i++) {
                wchar_t name[261] = {};
                // Set afresh on each pass, because RegEnumKeyExW overwrites it with the length of
                // the name found.
                DWORD chars = 260;
                const LONG r = RegEnumKeyExW(rootKey, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
                if (r == ERROR_NO_MORE_ITEMS)
                    break;
                // A key that cannot be read is passed over; the rest of the root is still
                // searched.
                if (r != ERROR_SUCCESS)
                    continue;
                const std::wstring path = std::wstring(root) + L"\\" + name;
                HKEY key = 0;
                if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                    continue;
                const auto prefix = ReadString(key, L"Prefix", 520);
                if (prefix && (*prefix == L"COM" || *prefix == L"GPD" || *prefix == L"BSP")) {
                    const auto index = ReadDword(key, L"Index");
                    // Indexes 0 to 254 fit the table. A key with a larger index, or with none, is
                    // left out.
                    if (index && *index < kSlots)
                        slots[*index] = {path, *prefix};  // a later root wins
                }
                RegCloseKey(key);
            }
            RegCloseKey(rootKey);
        }
        for (int i = 0; i < kSlots; i++) {
            if (slots[i].keyPath.empty())
                continue;
            HKEY key = 0;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, slots[i].keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            const auto sdkList = ReadDword(key, L"SDKList");
            RegCloseKey(key);
            // Only a value that is present and zero excludes the port; a missing SDKList keeps it.
            // The emptied slot makes the last pass skip it.
            if (sdkList && *sdkList == 0) {
                Notifications([&](ovtsdk::DeviceNotificationManager& n) { n.IgnoreDevice(PortName(slots[i].prefix, i)); });
                slots[i] = {};
            }
        }
        Notifications([](ovtsdk::DeviceNotificationManager& n) { n.StartListening(nullptr, true); });
        // Ports reported during this half second are already listed when the loop below looks, and
        // are not opened by PortCheck. The caller that triggers discovery waits this long, as do
        // others blocked in Discover.
        Sleep(500);
        {
            Win32MutexGuard lock(mutex_);
            // Must be stored before the loop, which copies it for ports without a friendly name.
            descriptions_[L"default"] = L"Standard serial port";
        }
        for (int i = 0; i < kSlots; i++) {
            if (slots[i].keyPath.empty())
                continue;
            const std::wstring name = PortName(slots[i].prefix, i);
            bool listed = false;
            {
                Win32MutexGuard lock(mutex_);
                // The lock is dropped before PortCheck opens the device, and AddPort takes it
                // again itself. A port that arrives in between is not listed twice, as AddPort
                // looks once more.
                listed = std::find(ports_.begin(), ports_.end(), name) != ports_.end();
            }
            if (!listed && PortCheck(name))
                AddPort(name);
            HKEY key = 0;
            std::optional<DWORD> location;
            std::optional<std::wstring> friendly;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, slots[i].keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
                location = ReadDword(key, L"Location");
                friendly = ReadString(key, L"SDKFriendlyName", 400);
                RegCloseKey(key);
            }
            Win32MutexGuard lock(mutex_);
            // Stored even when the port could not be opened, so a device that arrives later
            // already has its location and description.
            locations_[name] = static_cast<PortLocation>(location ? *location : 2);
            descriptions_[name] = friendly ? *friendly : descriptions_[L"default"];
        }
    }

    // Calls f with the notification manager, unless the library has unloaded.
    template <class F>
    void Notifications(F f)
    {
        // Held while f runs, so Shutdown cannot take the notification manager away in the middle
        // of a call.
        std::lock_guard lock(notificationsMutex_);
        if (notifications_)
            f(*notifications_);
    }

    HANDLE changeEvent_ = 0;
    HANDLE mutex_ = 0;
    std::deque<PendingEvent> pending_;
    // In order of arrival and without duplicates; a port that leaves and returns moves to the end.
    std::vector<std::wstring> ports_;
    std::map<std::wstring, std::wstring> descriptions_;
    std::map<std::wstring, PortLocation> locations_;
    std::mutex notificationsMutex_;
    std::unique_ptr<ovtsdk::DeviceNotificationManager> notifications_;
    std::once_flag discovered_;
};

SerialPortManager& Manager() { return ovtsdk::LibraryState<SerialPortManager>(); }

// One notification thread; each has its own stop flag and stop event, so a quick
// re-registration never inherits a thread that is on its way out.
struct NotifyThread {
    HANDLE thread = 0;
    HANDLE stopEvent = 0;
    DWORD threadId = 0;
    // Works as a pair with stopEvent: the event wakes a thread waiting in Poll, the flag ends its
    // loop.
    std::atomic<bool> stop{false};
};

// The list's lock guards current_ and stopping_. current_ is the thread serving the present
// listeners; when the last one leaves it moves to stopping_, where it stays until some later call
// joins it.
class Listeners {
public:
    Listeners() { Manager(); }  // the manager shuts down after the listener registry
    // At library unload: the notification threads end and no listener is kept.
    void Shutdown()
    {
        std::vector<std::shared_ptr<NotifyThread>> toJoin;
        if (const auto lock = list_.Lock(); lock.Owns()) {
            if (current_)
                stopping_.push_back(std::move(current_));
            // Taken out under the lock and joined after it, because a callback on such a thread
            // may be waiting for this lock. Finish sets the stop flag itself, so a thread still
            // serving listeners ends too.
            toJoin.swap(stopping_);
        }
        for (auto& t : toJoin)
            Finish(t);
        list_.Shutdown();
    }

    void Register(SerialPortListener& l)
    {
        // Runs before the list's lock is taken, so its wait does not hold up other listeners.
        // Events queued while no notification thread runs stay pending, so the first listener is
        // told of ports that discovery found.
        Manager().Discover();
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to create mutual exclusion semaphore.");
        std::vector<std::shared_ptr<NotifyThread>> finished;
        {
            // Closed once the library has unloaded.
            const auto lock = list_.LockOrThrow(std::runtime_error("Failed to create mutual exclusion semaphore."));
            if (!list_.AddLocked(&l))
                throw std::invalid_argument("A serial port listener may only be registered once.");
            if (!current_) {
                auto t = std::make_shared<NotifyThread>();
                t->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                // A reference on the heap that the new thread takes over and deletes in Main. If
                // no thread is created it is deleted here instead.
                auto* arg = new std::shared_ptr<NotifyThread>(t);
                // Starts suspended, so the handle and the id are stored before the thread runs. A
                // missing stop event also gives a null thread, and one cleanup path serves both
                // failures.
                t->thread = t->stopEvent ? CreateThread(nullptr, 0, &Listeners::Main, arg, CREATE_SUSPENDED, &t->threadId) : 0;
                if (!t->thread) {
                    delete arg;
                    if (t->stopEvent)
                        CloseHandle(t->stopEvent);
                    // Undoes the add above, so a failed registration can simply be tried again.
                    list_.RemoveLocked(&l);
                    throw std::runtime_error("Failed to create notification thread.");
                }
                ResumeThread(t->thread);
                current_ = t;
            }
            // Threads to join are picked under the lock, but the joining waits until it is
            // released: Finish waits without limit, and a callback on such a thread may need the
            // lock.
            finished = TakeFinishedLocked();
        }
        ovtsdk::FinishUnlessCircle(finished, stopping_, [this] { return list_.Lock(); }, Finish);
    }

    void Deregister(SerialPortListener& l)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        if (!list_.Mutex())
            throw std::invalid_argument("The specified serial port listener was not registered.");
        std::shared_ptr<NotifyThread> stopped;
        std::vector<std::shared_ptr<NotifyThread>> finished;
        {
            // Once the library has unloaded it keeps no listener.
            const auto lock = list_.Lock();
            if (!lock.Owns() || !list_.RemoveLocked(&l))
                throw std::invalid_argument("The specified serial port listener was not registered.");
            if (list_.EmptyLocked() && current_) {
                stopped = std::move(current_);
                // The flag is set before the event, so a thread woken by the event finds it set.
                stopped->stop = true;
                SetEvent(stopped->stopEvent);
                // Not joined on the spot, since this call may come from a callback on that very
                // thread.
                stopping_.push_back(stopped);
            }
            finished = TakeFinishedLocked();
        }
        // Waits without the lock, which a running callback may need for its own registration
        // calls.
        list_.AwaitCallbacks(&l);
        ovtsdk::FinishUnlessCircle(finished, stopping_, [this] { return list_.Lock(); }, Finish);
    }

private:
    std::vector<std::shared_ptr<NotifyThread>> TakeFinishedLocked() { return ovtsdk::TakeJoinableLocked(stopping_); }

    // Must run once per thread, as it closes both handles, and not on the thread itself, which
    // would wait for its own end.
    static void Finish(const std::shared_ptr<NotifyThread>& t)
    {
        t->stop = true;
        SetEvent(t->stopEvent);
        WaitForSingleObject(t->thread, INFINITE);
        CloseHandle(t->thread);
        CloseHandle(t->stopEvent);
    }

    static DWORD Main(void* arg)
    {
        // This copy keeps the NotifyThread alive until Loop returns, even if the registry has
        // dropped its own reference.
        std::shared_ptr<NotifyThread> t = *static_cast<std::shared_ptr<NotifyThread>*>(arg);
        delete static_cast<std::shared_ptr<NotifyThread>*>(arg);
        Instance().Loop(*t);
        return 0;
    }

    void Loop(NotifyThread& t)
    {
        std::deque<PendingEvent> local;
        // Stop is checked between events. If five were taken and the stop comes during the second,
        // three are left in local for Requeue. A time-out in Poll only leads to another check of
        // the flag.
        while (!t.stop) {
            if (local.empty()) {
                // This device's ports never move, so no location change is ever told.
                Manager().Poll(2000, t.stopEvent, local);
                continue;
            }
            const PendingEvent e = std::move(local.front());
            local.pop_front();
            // Passed along with the callback so that Deliver can also see a stop raised during a
            // delivery.
            auto wanted = [&] { return !t.stop.load(); };
            if (e.attached) {
                const AttachedEvent ev(e.port);
                list_.Deliver([&](SerialPortListener& l) { l.SerialPortEventCallback(ev); }, wanted);
            } else {
                const DetachedEvent ev(e.port);
                list_.Deliver([&](SerialPortListener& l) { l.SerialPortEventCallback(ev); }, wanted);
            }
        }
        // A successor (a quick re-registration) tells what this one did not.
        Manager().Requeue(local);
    }

public:
    static Listeners& Instance() { return ovtsdk::LibraryState<Listeners>(); }

private:
    ovtsdk::ListenerList<SerialPortListener> list_;
    std::shared_ptr<NotifyThread> current_;
    std::vector<std::shared_ptr<NotifyThread>> stopping_;
};

// Tests the port as it is now, so asking about a known port whose device cannot be opened throws,
// although its description is still stored.
void CheckPort(const std::wstring& port)
{
    if (!PortCheck(port))
        throw std::runtime_error("Invalid port.");
}

}  // namespace

std::vector<std::wstring> EnumeratePorts()
{
    // Only the first call pays for discovery; afterwards the list is kept current by the
    // notifications.
    Manager().Discover();
    return Manager().Ports();
}

std::wstring GetPortDescription(std::wstring const& port)
{
    Manager().Discover();
    CheckPort(port);
    return Manager().Description(port);
}

PortLocation GetPortLocation(std::wstring const& port)
{
    Manager().Discover();
    CheckPort(port);
    return Manager().Location(port);
}

// Fixed answers that agree with Loop, which creates only attached and detached events.
bool DeviceSerialPortsChangeLocation() { return false; }
bool DeviceSerialPortChangesLocation(std::wstring const&) { return false; }

// Registration goes by address, so the listener must outlive it; a second registration of the same
// object throws.
void RegisterSerialPortListener(SerialPortListener& listener) { Listeners::Instance().Register(listener); }
void DeregisterSerialPortListener(SerialPortListener& listener) { Listeners::Instance().Deregister(listener); }

}  // namespace OrvelVantrik::SerialPorts
