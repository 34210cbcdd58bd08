// Wireless WAN requests forwarded to the common library's WirelessWANImpl, and
// the adapter that hands its indications to the application's listener.
#include <OrvelVantrik/WWAN.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"

#include <memory>
#include <mutex>

namespace OrvelVantrik::WWAN {

IndicationsListener::~IndicationsListener() = default;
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

class IndicationsAdapter : public WWANImpl::IndicationsListener {
public:
    explicit IndicationsAdapter(WWAN::IndicationsListener* l) : l_(l) {}
    void OnNewSmsMessage(SMS_LOCATION const& x) override { l_->OnNewSmsMessage(x); }
    void OnPacketService(_WWAN_PACKET_SERVICE const& x) override { l_->OnPacketService(x); }
    void OnPinState(_WWAN_PIN_STATE const& x) override { l_->OnPinState(x); }
    void OnReadyState(_WWAN_READY_STATE const& x) override { l_->OnReadyState(x); }
    void OnRegisterState(_WWAN_REGISTRATION const& x) override { l_->OnRegisterState(x); }
    void OnSignalState(_WWAN_SIGNAL_STATE const& x) override { l_->OnSignalState(x); }
    void OnStatusClosingIndicated() override { l_->OnStatusClosingIndicated(); }
    void OnStatusWanLineDown() override { l_->OnStatusWanLineDown(); }
    void OnStatusWanLineUp() override { l_->OnStatusWanLineUp(); }

private:
    WWAN::IndicationsListener* l_;
};

// The one adapter. At unload the common library is told first, so no indication
// reaches a freed adapter; after that no listener is installed.
struct Adapter {
    std::mutex mutex;
    std::unique_ptr<IndicationsAdapter> current;
    bool shut = false;
    void Shutdown()
    {
        std::lock_guard lock(mutex);
        shut = true;
        if (current)
            WWANImpl::WirelessWANImpl::SetIndicationsListener(nullptr);
        current.reset();
    }
};
Adapter& TheAdapter() { return ovtsdk::LibraryState<Adapter>(); }

}  // namespace

WwanRequestStatus WirelessWAN::Initialize()
{
    ovtsdk::EnsureDeviceHost();
    return WWANImpl::WirelessWANImpl::Initialize();
}
WwanRequestStatus WirelessWAN::Shutdown() { return WWANImpl::WirelessWANImpl::Shutdown(); }
WwanRequestStatus WirelessWAN::GetCurrentAccessFlags(unsigned long& flags)
{
    return WWANImpl::WirelessWANImpl::GetCurrentAccessFlags(flags);
}
WwanRequestStatus WirelessWAN::SetCurrentAccessFlags(unsigned long flags)
{
    return WWANImpl::WirelessWANImpl::SetCurrentAccessFlags(flags);
}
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
    if (!listener && ovtsdk::InForkedChild())
        return WwanRequestSuccess;  // the parent's listener, told on the parent's thread
    Adapter& a = TheAdapter();
    std::lock_guard lock(a.mutex);
    if (a.shut)
        return WwanRequestNotInitialized;
    // The new adapter is in place before the old one goes; the common library
    // returns only when no indication into the old one is still running.
    std::unique_ptr<IndicationsAdapter> next(listener ? new IndicationsAdapter(listener) : nullptr);
    const WwanRequestStatus status = WWANImpl::WirelessWANImpl::SetIndicationsListener(next.get());
    a.current.swap(next);
    return status;
}

WwanRequestStatus WirelessWAN::GetSIMID(WWanRequestParameters& parameters, std::wstring& id)
{
    wchar_t buffer[32] = {};
    const WwanRequestStatus status = wwan_GetSIMID(&parameters, buffer, 32);
    buffer[31] = 0;
    id = buffer;
    return status;
}

}  // namespace OrvelVantrik::WWAN
