// Wireless WAN (cellular) data and SMS: requests to the modem, each returning the
// modem's request status unchanged (0 success), and its unsolicited indications
// told to one application listener on the common library's indication thread.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"
#include "OrvelVantrik/WWANTypes.h"

#include <string>

namespace OrvelVantrik::WWAN {

// Every callback does nothing unless overridden.
class OVTSDK_API IndicationsListener {
public:
    virtual ~IndicationsListener();
    virtual void OnNewSmsMessage(SMS_LOCATION const& location);
    virtual void OnPacketService(_WWAN_PACKET_SERVICE const& state);
    virtual void OnPinState(_WWAN_PIN_STATE const& state);
    virtual void OnReadyState(_WWAN_READY_STATE const& state);
    virtual void OnRegisterState(_WWAN_REGISTRATION const& state);
    virtual void OnSignalState(_WWAN_SIGNAL_STATE const& state);
    virtual void OnStatusClosingIndicated();
    virtual void OnStatusWanLineDown();
    virtual void OnStatusWanLineUp();
};

class OVTSDK_API WirelessWAN {
public:
    static WwanRequestStatus Initialize();
    static WwanRequestStatus Shutdown();
    static WwanRequestStatus GetCurrentAccessFlags(unsigned long& flags);
    static WwanRequestStatus SetCurrentAccessFlags(unsigned long flags);
    // The caps stay valid until this thread's next request for them.
    static WwanRequestStatus GetDeviceCaps(_WWAN_DEVICE_CAPS** caps);
    static WwanRequestStatus GetDriverVersion(int& major, int& minor);
    static WwanRequestStatus GetReadyState(WWanRequestParameters& parameters, _WWAN_READY_STATE& state);
    static WwanRequestStatus GetPinState(WWanRequestParameters& parameters, _WWAN_PIN_STATE& state);
    static WwanRequestStatus SetPin(WWanRequestParameters& parameters, _WWAN_SET_PIN& pin);
    static WwanRequestStatus GetAvailableNetworks(WWanRequestParameters& parameters, _WWAN_PROVIDER_LIST& list);
    static WwanRequestStatus GetRegisterState(WWanRequestParameters& parameters, _WWAN_REGISTRATION& state);
    static WwanRequestStatus SetRegisterState(WWanRequestParameters& parameters, _WWAN_REGISTRATION& state);
    static WwanRequestStatus GetPacketService(WWanRequestParameters& parameters, _WWAN_PACKET_SERVICE& state);
    static WwanRequestStatus SetSignalSuggestion(WWanRequestParameters& parameters, _WWAN_SIGNAL_STATE& state);
    static WwanRequestStatus SetProvisionedContexts(WWanRequestParameters& parameters, _WWAN_CONTEXT_LIST& list);
    static WwanRequestStatus GetSmsCaps(SMS_CAPS** caps);
    static WwanRequestStatus ReadSms(WWanRequestParameters& parameters, SMS_READ_REQUEST& request, SMS_READ_RESULT& result);
    static WwanRequestStatus DeleteSms(WWanRequestParameters& parameters, SMS_LOCATION& location);
    static WwanRequestStatus SendSms(WWanRequestParameters& parameters, SMS_SEND_REQUEST& request, SMS_LOCATION& location);
    static WwanRequestStatus GetSmsConfiguration(WWanRequestParameters& parameters, SMS_CONFIG& config);
    static WwanRequestStatus SetSmsConfiguration(WWanRequestParameters& parameters, SMS_CONFIG& config);
    static WwanRequestStatus SetIndicationsState(bool on);
    // Null stops the indications. The application keeps its listener alive until
    // it has replaced it; once this returns, the old one is no longer called.
    static WwanRequestStatus SetIndicationsListener(IndicationsListener* listener);
    static WwanRequestStatus GetSIMID(WWanRequestParameters& parameters, std::wstring& id);
};

}  // namespace OrvelVantrik::WWAN
