// Wireless WAN requests forwarded to the common library's WirelessWANImpl, and
// the adapter that hands its indications to the application's listener.
#include <OrvelVantrik/WWAN.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"

#include <memory>
#include <mutex>

namespace OrvelVantrik::WWAN {

// Forwards wireless WAN requests to the common library and routes that library's indications to a
// single application listener. An indication enters through the adapter, which passes it by way of
// the listener list to the listener held there. SetIndicationsListener exchanges that listener in
// the list, while the common library keeps the same adapter from one exchange to the next. The
// requests hold no state here and hand back the common library's status; only the listener path
// shares state, guarded by one mutex and the list's own lock.
IndicationsListener::~IndicationsListener() = default;
// The empty bodies make each indication optional: one that a listener does not handle is dropped
// here.
void IndicationsListener::OnNewSmsMessage(SMS_LOCATION const&) {}
void IndicationsListener::OnPacketService(_WWAN_PACKET_SERVICE const&) {}
void IndicationsListener::OnPinState(_WWAN_PIN_STATE const&) {}
void IndicationsListener::OnReadyState(_WWAN_READY_STATE const&) {}
void IndicationsListener::OnRegisterState(_WWAN_REGISTRATION const&) {}
void IndicationsListener::OnSignalState(_WWAN_SIGNAL_STATE const&) {}
void IndicationsListener::OnStatusClosingIndicated() {}
void IndicationsListener::OnStatusWanLineDown() {}
void IndicationsListener::OnStatusWanLineUp() {}

namespace {

// The application's listener is told through one adapter, which the common
// library keeps from the first listener on. Its listener is changed here, not in
// the common library, whose change waits for the indication in flight whatever
// that indication waits for: a listener changed from another family's callback
// while the indication's callback deregisters a listener of that family would wait
// for ever. The list waits for the old listener's callback instead, unless that
// would close such a circle (ListenerList::AwaitCallbacks).
class IndicationsAdapter : public WWANImpl::IndicationsListener {
public:
    // Keeps a reference, so the list must outlive the adapter.
    explicit IndicationsAdapter(ovtsdk::ListenerList<WWAN::IndicationsListener>& list) : list_(list) {}
    void OnNewSmsMessage(SMS_LOCATION const& x) override { Tell([&](auto& l) { l.OnNewSmsMessage(x); }); }
    void OnPacketService(_WWAN_PACKET_SERVICE const& x) override { Tell([&](auto& l) { l.OnPacketService(x); }); }
    void OnPinState(_WWAN_PIN_STATE const& x) override { Tell([&](auto& l) { l.OnPinState(x); }); }
    void OnReadyState(_WWAN_READY_STATE const& x) override { Tell([&](auto& l) { l.OnReadyState(x); }); }
    void OnRegisterState(_WWAN_REGISTRATION const& x) override { Tell([&](auto& l) { l.OnRegisterState(x); }); }
    void OnSignalState(_WWAN_SIGNAL_STATE const& x) override { Tell([&](auto& l) { l.OnSignalState(x); }); }
    void OnStatusClosingIndicated() override { Tell([](auto& l) { l.OnStatusClosingIndicated(); }); }
    void OnStatusWanLineDown() override { Tell([](auto& l) { l.OnStatusWanLineDown(); }); }
    void OnStatusWanLineUp() override { Tell([](auto& l) { l.OnStatusWanLineUp(); }); }

private:
    template <class F>
    void Tell(F f)
    {
        // f captures the indication by reference, so it may be used only until the On... call that
        // built it returns. The second callable adds no condition of its own, as it answers true
        // every time.
        list_.Deliver([&](WWAN::IndicationsListener& l) { f(l); }, [] { return true; });
    }
    ovtsdk::ListenerList<WWAN::IndicationsListener>& list_;
};

// The one adapter and its listener. At unload the common library is told first,
// so no indication reaches the adapter; after that no listener is installed.
struct Adapter {
    // Guards current, installed and shut. Where the list's lock is needed too, this one is taken
    // first.
    std::mutex mutex;
    ovtsdk::ListenerList<WWAN::IndicationsListener> list;
    // Declared after list because it is built from it; members are destroyed in reverse order, so
    // the adapter goes first.
    IndicationsAdapter adapter{list};
    WWAN::IndicationsListener* current = nullptr;  // under mutex
    // Set once the common library has accepted the adapter. Removing the listener leaves it set;
    // only Shutdown clears it.
    bool installed = false;
    // Never reset, so a listener offered after Shutdown is refused.
    bool shut = false;
    void Shutdown()
    {
        {
            std::lock_guard lock(mutex);
            shut = true;
            if (installed)
                WWANImpl::WirelessWANImpl::SetIndicationsListener(nullptr);
            installed = false;
            current = nullptr;
        }
        // Runs with the mutex released: a SetIndicationsListener call waiting for it can go on,
        // finds shut set and returns.
        list.Shutdown();
    }
};
Adapter& TheAdapter() { return ovtsdk::LibraryState<Adapter>(); }

}  // namespace

WwanRequestStatus WirelessWAN::Initialize()
{
    // The device host is set up before the common library is initialized; no other request here
    // does this.
    ovtsdk::EnsureDeviceHost();
    return WWANImpl::WirelessWANImpl::Initialize();
}
// Leaves the adapter and the application's listener as they are; these end with Adapter::Shutdown.
WwanRequestStatus WirelessWAN::Shutdown() { return WWANImpl::WirelessWANImpl::Shutdown(); }
WwanRequestStatus WirelessWAN::GetCurrentAccessFlags(unsigned long& flags)
{
    return WWANImpl::WirelessWANImpl::GetCurrentAccessFlags(flags);
}
WwanRequestStatus WirelessWAN::SetCurrentAccessFlags(unsigned long flags)
{
    return WWANImpl::WirelessWANImpl::SetCurrentAccessFlags(flags);
}
// The caller's pointer goes straight through: nothing is allocated, copied or freed at this level.
WwanRequestStatus WirelessWAN::GetDeviceCaps(_WWAN_DEVICE_CAPS** caps) { return WWANImpl::WirelessWANImpl::GetDeviceCaps(caps); }
WwanRequestStatus WirelessWAN::GetDriverVersion(int& major, int& minor)
{
    return WWANImpl::WirelessWANImpl::GetDriverVersion(major, minor);
}
WwanRequestStatus WirelessWAN::GetReadyState(WWanRequestParameters& p, _WWAN_READY_STATE& s)
{
    return WWANImpl::WirelessWANImpl::GetReadyState(p, s);
}
WwanRequestStatus WirelessWAN::GetPinState(WWanRequestParameters& p, _WWAN_PIN_STATE& s)
{
    return WWANImpl::WirelessWANImpl::GetPinState(p, s);
}
WwanRequestStatus WirelessWAN::SetPin(WWanRequestParameters& p, _WWAN_SET_PIN& s) { return WWANImpl::WirelessWANImpl::SetPin(p, s); }
WwanRequestStatus WirelessWAN::GetAvailableNetworks(WWanRequestParameters& p, _WWAN_PROVIDER_LIST& s)
{
    return WWANImpl::WirelessWANImpl::GetAvailableNetworks(p, s);
}
WwanRequestStatus WirelessWAN::GetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& s)
{
    return WWANImpl::WirelessWANImpl::GetRegisterState(p, s);
}
WwanRequestStatus WirelessWAN::SetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& s)
{
    return WWANImpl::WirelessWANImpl::SetRegisterState(p, s);
}
WwanRequestStatus WirelessWAN::GetPacketService(WWanRequestParameters& p, _WWAN_PACKET_SERVICE& s)
{
    return WWANImpl::WirelessWANImpl::GetPacketService(p, s);
}
WwanRequestStatus WirelessWAN::SetSignalSuggestion(WWanRequestParameters& p, _WWAN_SIGNAL_STATE& s)
{
    return WWANImpl::WirelessWANImpl::SetSignalSuggestion(p, s);
}
WwanRequestStatus WirelessWAN::SetProvisionedContexts(WWanRequestParameters& p, _WWAN_CONTEXT_LIST& s)
{
    return WWANImpl::WirelessWANImpl::SetProvisionedContexts(p, s);
}
WwanRequestStatus WirelessWAN::GetSmsCaps(SMS_CAPS** caps) { return WWANImpl::WirelessWANImpl::GetSmsCaps(caps); }
WwanRequestStatus WirelessWAN::ReadSms(WWanRequestParameters& p, SMS_READ_REQUEST& r, SMS_READ_RESULT& out)
{
    return WWANImpl::WirelessWANImpl::ReadSms(p, r, out);
}
WwanRequestStatus WirelessWAN::DeleteSms(WWanRequestParameters& p, SMS_LOCATION& l)
{
    return WWANImpl::WirelessWANImpl::DeleteSms(p, l);
}
WwanRequestStatus WirelessWAN::SendSms(WWanRequestParameters& p, SMS_SEND_REQUEST& r, SMS_LOCATION& l)
{
    return WWANImpl::WirelessWANImpl::SendSms(p, r, l);
}
WwanRequestStatus WirelessWAN::GetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& c)
{
    return WWANImpl::WirelessWANImpl::GetSmsConfiguration(p, c);
}
WwanRequestStatus WirelessWAN::SetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& c)
{
    return WWANImpl::WirelessWANImpl::SetSmsConfiguration(p, c);
}
WwanRequestStatus WirelessWAN::SetIndicationsState(bool on) { return WWANImpl::WirelessWANImpl::SetIndicationsState(on); }

WwanRequestStatus WirelessWAN::SetIndicationsListener(IndicationsListener* listener)
{
    // Answered before any lock is touched, since a mutex copied by a fork may be held by a thread
    // the child does not have.
    if (!listener && ovtsdk::InForkedChild())
        return WwanRequestSuccess;  // the parent's listener, told on the parent's thread
    Adapter& a = TheAdapter();
    if (!a.list.EnsureMutex())
        return WwanRequestNotInitialized;
    // Kept outside the locked block because the wait for its callback comes after both locks are
    // released; a callback that itself changes the listener can then still take the mutex.
    IndicationsListener* old = nullptr;
    WwanRequestStatus status = WwanRequestSuccess;
    {
        std::lock_guard lock(a.mutex);
        if (a.shut)
            return WwanRequestNotInitialized;
        {
            // Removal and addition happen under one hold of the list's lock, so no other holder of
            // it finds the list between the two.
            const auto listLock = a.list.Lock();
            if (!listLock.Owns())
                return WwanRequestNotInitialized;
            old = a.current;
            if (old)
                a.list.RemoveLocked(old);
            if (listener)
                a.list.AddLocked(listener);
            a.current = listener;
        }
        // Setting A, then B, then null calls the common library once, for A; the later calls
        // change only the list. If that call fails, the listener stays in the list and the next
        // non-null call tries again.
        if (listener && !a.installed) {
            status = WWANImpl::WirelessWANImpl::SetIndicationsListener(&a.adapter);
            a.installed = status == WwanRequestSuccess;
        }
    }
    // The old listener may be freed once this returns.
    if (old && old != listener)
        a.list.AwaitCallbacks(old);
    // Still success unless installing the adapter failed.
    return status;
}

WwanRequestStatus WirelessWAN::GetSIMID(WWanRequestParameters& parameters, std::wstring& id)
{
    // Zero-filled, so a call that fails without writing yields an empty id.
    wchar_t buffer[32] = {};
    const WwanRequestStatus status = wwan_GetSIMID(&parameters, buffer, 32);
    // Ends the text even if all 32 places were filled; at most 31 characters remain.
    buffer[31] = 0;
    // Assigned whatever the status, so the caller's earlier text is lost on failure too.
    id = buffer;
    return status;
}

}  // namespace OrvelVantrik::WWAN
