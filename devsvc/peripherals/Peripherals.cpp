// Peripherals: the docking station and tether port watched by one event thread
// that tells the registered listeners of each change, peripheral power and
// settings, and Bluetooth serial-profile pairing, over the common library.
#include <OrvelVantrik/Peripherals.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace OrvelVantrik::System::Peripherals {

PeripheralsEventObject::PeripheralsEventObject(std::wstring const& name) : name_(name) {}
PeripheralsEventObject::PeripheralsEventObject(PeripheralsEventObject const& other) = default;
PeripheralsEventObject& PeripheralsEventObject::operator=(PeripheralsEventObject const& other) = default;
PeripheralsEventObject::~PeripheralsEventObject() = default;
std::wstring PeripheralsEventObject::PeripheralsEventName() const { return name_; }

DockingStationEvent::DockingStationEvent(bool attached, std::wstring const& deviceType)
    : PeripheralsEventObject(L"Docking Station"), attached_(attached ? 1 : 0), type_(deviceType)
{
}
DockingStationEvent::DockingStationEvent(DockingStationEvent const& other) = default;
DockingStationEvent& DockingStationEvent::operator=(DockingStationEvent const& other) = default;
DockingStationEvent::~DockingStationEvent() = default;
bool DockingStationEvent::DockAttached() const { return attached_ != 0; }
std::wstring DockingStationEvent::DockingStationType() const { return type_; }
std::wstring DockingStationEvent::DockEventToString() const
{
    // The type appears only on attachment: true with type Cradle gives "Cradle attached", while
    // false gives the fixed text whatever the type.
    return attached_ ? type_ + L" attached" : L"Docking Station detached";
}

TetherPortEvent::TetherPortEvent(bool connected, std::wstring const& deviceType)
    : PeripheralsEventObject(L"Tether Port Device"), connected_(connected ? 1 : 0), type_(deviceType)
{
}
TetherPortEvent::TetherPortEvent(TetherPortEvent const& other) = default;
TetherPortEvent& TetherPortEvent::operator=(TetherPortEvent const& other) = default;
TetherPortEvent::~TetherPortEvent() = default;
bool TetherPortEvent::TetherPortConnected() const { return connected_ != 0; }
std::wstring TetherPortEvent::TetherPortType() const { return type_; }
std::wstring TetherPortEvent::TetherEventToString() const
{
    return connected_ ? type_ + L" attached" : L"Tether port device detached";
}

PeripheralsEventListener::PeripheralsEventListener() = default;
// Takes nothing from the source. Registration goes by pointer, so a copy of a registered listener
// must be registered itself.
PeripheralsEventListener::PeripheralsEventListener(PeripheralsEventListener const&) {}
PeripheralsEventListener& PeripheralsEventListener::operator=(PeripheralsEventListener const&) { return *this; }
PeripheralsEventListener::~PeripheralsEventListener() = default;

bool InDockingStation() { return inDockingStationCommon(); }
// May throw std::runtime_error; the event thread's code takes that to mean there is no tether port
// to watch.
bool TetherPortConnected() { return tetherPortConnectedCommon(); }
std::wstring DockingStationDeviceType() { return dockingStationDeviceTypeCommon(); }
std::wstring TetherPortDeviceType() { return tetherPortDeviceTypeCommon(); }

// An unknown type and a failed read both give PowerStateNotAvailable, whereas SetPowerState throws
// for an unknown type. The second argument of PeripheralBoolSetting is 1 to read and 0 to write.
PowerStateType PowerState(std::wstring const& peripheralType)
{
    void* handle = Peripheral_GetType(peripheralType.c_str());
    if (!handle)
        return PowerStateNotAvailable;
    int value = 0;
    if (PeripheralBoolSetting(handle, 1, 0, &value) != 0)
        return PowerStateNotAvailable;
    // Any value but 0 counts as on, so 2 gives PowerOn, while GetBoolSetting would return false
    // for it.
    return value == 0 ? PowerOff : PowerOn;
}

void SetPowerState(std::wstring const& peripheralType, PowerStateType state)
{
    void* handle = Peripheral_GetType(peripheralType.c_str());
    if (!handle)
        throw std::runtime_error("Unsupported hardware.");
    // Every state other than PowerOn is written as 0, PowerStateNotAvailable included.
    int value = state == PowerOn ? 1 : 0;
    ovtsdkerrors_throwError(PeripheralBoolSetting(handle, 0, 0, &value));
}

namespace {

// One event thread; each has its own stop flag, so a quick re-registration never
// inherits a thread on its way out.
struct EventThread {
    HANDLE thread = 0;
    DWORD threadId = 0;
    // Set by the threads that deregister or shut down, and read by the event thread without the
    // list mutex.
    std::atomic<bool> stop{false};
    // The states when registration started the thread: a change after the
    // registration returned is always told, however late the thread runs.
    bool dock = false;
    bool tether = false;
    // False when the tether state could not be read at registration; the thread then never asks
    // for it.
    bool watchTether = true;
};

// The list mutex; after the library's unload it is closed and the wait fails.
ovtsdk::Win32MutexLock Lock(ovtsdk::ListenerList<PeripheralsEventListener>& list)
{
    return list.LockOrThrow(std::runtime_error("Failed to obtain mutex."));
}

// Keeps at most one current event thread: the first registration starts it and the removal of the
// last listener retires it to stopping_, where it stays until it is joined. The list mutex guards
// current_ and stopping_ as well as the listeners. Joins happen outside that mutex, since an event
// thread needs it to deliver.
class Listeners {
public:
    // At library unload: the event threads end and no listener is kept.
    void Shutdown()
    {
        // The threads are moved out under the lock and joined after it is released. The current
        // one has not been told to stop yet; Finish does that.
        std::vector<std::shared_ptr<EventThread>> toJoin;
        if (const auto lock = list_.Lock(); lock.Owns()) {
            if (current_)
                stopping_.push_back(std::move(current_));
            toJoin.swap(stopping_);
        }
        for (auto& t : toJoin)
            Finish(t);
        // Comes after the joins, because the event threads deliver through this list until they
        // end.
        list_.Shutdown();
    }

    void Register(PeripheralsEventListener* l)
    {
        if (!l)
            throw std::runtime_error("NULL listener pointer.");
        ovtsdk::EnsureDeviceHost();
        // The mutex is made on first use and must exist before Lock is called.
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to create mutex.");
        std::vector<std::shared_ptr<EventThread>> finished;
        {
            const auto lock = Lock(list_);
            if (!current_) {
                auto t = std::make_shared<EventThread>();
                // The starting states are read before the thread exists, so it compares against
                // the moment of registration and not against its own first look.
                t->dock = InDockingStation();
                try {
                    t->tether = TetherPortConnected();
                } catch (const std::runtime_error&) {
                    t->watchTether = false;
                }
                // The thread gets its own reference through the heap. Main deletes this holder; if
                // no thread is created, the branch below has to.
                auto* arg = new std::shared_ptr<EventThread>(t);
                // Created suspended so that the handle and the id are stored in t before the
                // thread can run.
                t->thread = CreateThread(nullptr, 0, &Listeners::Main, arg, CREATE_SUSPENDED, &t->threadId);
                if (!t->thread) {
                    delete arg;
                    throw std::runtime_error("Failed to create peripheral event thread.");
                }
                ResumeThread(t->thread);
                // Set only after the thread has started, so a failed start leaves it null and the
                // next registration tries again.
                current_ = t;
            }
            list_.AddLocked(l);
            finished = TakeFinishedLocked();
        }
        ovtsdk::FinishUnlessCircle(finished, stopping_, [this] { return list_.Lock(); }, Finish);
    }

    void Deregister(PeripheralsEventListener* l)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        if (!l)
            throw std::runtime_error("NULL listener pointer.");
        // Without a mutex no registration has got far enough to add a listener, and there is
        // nothing to lock.
        if (!list_.Mutex())
            throw std::runtime_error("Not initialized.");
        std::vector<std::shared_ptr<EventThread>> finished;
        {
            const auto lock = Lock(list_);
            // With only A registered, removing B reports "Listener not registered."; once A is
            // gone too, current_ is null and the list empty, so the same call reports "Not
            // initialized."
            if (!current_ && list_.EmptyLocked())
                throw std::runtime_error("Not initialized.");
            if (!list_.RemoveLocked(l))
                throw std::runtime_error("Listener not registered.");
            if (list_.EmptyLocked() && current_) {
                // The move leaves current_ null, so a registration right after this starts a fresh
                // thread with a clear flag, even while the old one is still ending.
                current_->stop = true;
                stopping_.push_back(std::move(current_));
            }
            finished = TakeFinishedLocked();
        }
        list_.AwaitCallbacks(l);
        // Joined outside the lock: the thread may be waiting for it to deliver.
        ovtsdk::FinishUnlessCircle(finished, stopping_, [this] { return list_.Lock(); }, Finish);
    }

    static Listeners& Instance() { return ovtsdk::LibraryState<Listeners>(); }

private:
    std::vector<std::shared_ptr<EventThread>> TakeFinishedLocked() { return ovtsdk::TakeJoinableLocked(stopping_); }

    // Waits without limit, so it must not run on t's own thread or while holding the list mutex.
    // Setting stop again does no harm to a thread already retired.
    static void Finish(const std::shared_ptr<EventThread>& t)
    {
        t->stop = true;
        WaitForSingleObject(t->thread, INFINITE);
        CloseHandle(t->thread);
    }

    static DWORD Main(void* arg)
    {
        // This copy keeps the EventThread alive until Loop returns, even if Listeners has dropped
        // its own reference by then.
        std::shared_ptr<EventThread> t = *static_cast<std::shared_ptr<EventThread>*>(arg);
        delete static_cast<std::shared_ptr<EventThread>*>(arg);
        Instance().Loop(*t);
        return 0;
    }

    // Reports changes, not states: if dock was false at registration and is true on the first
    // pass, one event goes out, and no further one until the state differs again.
    void Loop(EventThread& t)
    {
        bool dock = t.dock;
        bool tether = t.tether;
        bool watchTether = t.watchTether;
        wchar_t name[260] = {};
        // The same buffer is passed again when the event is released, so it has to last until the
        // end of Loop.
        const uintptr_t event = DtpInitializeEventCommon(name);
        // Handed to Deliver so that it can ask, during delivery, whether this thread has been told
        // to stop.
        auto wanted = [&] { return !t.stop.load(); };
        while (!t.stop) {
            const bool nowDock = InDockingStation();
            if (nowDock != dock) {
                dock = nowDock;
                const DockingStationEvent ev(InDockingStation(), DockingStationDeviceType());
                list_.Deliver([&](PeripheralsEventListener& l) { l.PeripheralsEventCallback(ev); }, wanted);
            }
            // Once cleared, this stays false for the life of the thread; only a newly started
            // thread probes the tether port again.
            if (watchTether) {
                try {
                    const bool nowTether = TetherPortConnected();
                    if (nowTether != tether) {
                        tether = nowTether;
                        const TetherPortEvent ev(nowTether, TetherPortDeviceType());
                        list_.Deliver([&](PeripheralsEventListener& l) { l.PeripheralsEventCallback(ev); }, wanted);
                    }
                } catch (const std::runtime_error&) {
                    watchTether = false;  // the tether port went away
                }
            }
            // A callback may have removed the last listener and so set stop; testing here avoids
            // one more wait before the thread ends.
            if (t.stop)
                break;
            // The result is not used. Each pass reads the states afresh, so a wake without a
            // change delivers nothing.
            DtpWaitForEventCommon(event, 1000);
        }
        DtpUnInitializeEventCommon(event, name);
    }

    ovtsdk::ListenerList<PeripheralsEventListener> list_;
    // Null while no listener is being served.
    std::shared_ptr<EventThread> current_;
    // Retired threads whose handles are still open; Finish closes them.
    std::vector<std::shared_ptr<EventThread>> stopping_;
};

}  // namespace

void RegisterPeripheralsListener(PeripheralsEventListener* listener) { Listeners::Instance().Register(listener); }
void DeregisterPeripheralsListener(PeripheralsEventListener* listener) { Listeners::Instance().Deregister(listener); }

PeripheralObject::PeripheralObject() : handle_(nullptr) {}
// Handles of the common library name a peripheral type and live for the process,
// so a copy shares the handle.
PeripheralObject::PeripheralObject(PeripheralObject const& other) = default;
PeripheralObject& PeripheralObject::operator=(PeripheralObject const& other) = default;
PeripheralObject::~PeripheralObject() = default;

bool PeripheralObject::GetBoolSetting(int setting)
{
    int value = 0;
    ovtsdkerrors_throwError(PeripheralBoolSetting(handle_, 1, setting, &value));
    // Only exactly 1 is true; any other value reads as false.
    return value == 1;
}

void PeripheralObject::SetBoolSetting(int setting, bool on)
{
    int value = on ? 1 : 0;
    ovtsdkerrors_throwError(PeripheralBoolSetting(handle_, 0, setting, &value));
}

// The mode is passed through as a plain number, read and written under setting 1, with no mapping
// to named states.
int PeripheralObject::GetPowerMode()
{
    int value = 0;
    ovtsdkerrors_throwError(PeripheralSetting(handle_, 1, 1, &value));
    return value;
}

void PeripheralObject::SetPowerMode(int mode)
{
    // The address is that of the parameter's own copy, so the caller's variable cannot be changed
    // by the call.
    ovtsdkerrors_throwError(PeripheralSetting(handle_, 0, 1, &mode));
}

void Bluetooth::PairSerialProfileDevice(std::wstring const& a, std::wstring const& b, std::wstring const& c)
{
    // The native call takes the third string before the second. The last argument, 0 here and 1
    // for a scanner, is the only difference between the two pairing methods.
    ovtsdkerrors_throwError(Peripheral_BluetoothNativePairSPP(a.c_str(), c.c_str(), b.c_str(), 0));
}

void Bluetooth::PairSerialProfileScanner(std::wstring const& a, std::wstring const& b, std::wstring const& c)
{
    ovtsdkerrors_throwError(Peripheral_BluetoothNativePairSPP(a.c_str(), c.c_str(), b.c_str(), 1));
}

void Bluetooth::UnpairSerialProfileDevice(std::wstring const& a)
{
    ovtsdkerrors_throwError(Peripheral_BluetoothNativeUnpairSPP(a.c_str()));
}

}  // namespace OrvelVantrik::System::Peripherals
