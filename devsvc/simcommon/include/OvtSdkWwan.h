// The cellular modem in the common library: data, SMS and indications.
// Included from OvtSdkCommon.h.
#pragma once

#include "OrvelVantrik/WWANTypes.h"

#include <cstdint>

#define OVTSDKCOMMON_API __attribute__((visibility("default")))

namespace WWANImpl {

// Unsolicited indications, called on the common library's indication thread.
class OVTSDKCOMMON_API IndicationsListener {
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

class OVTSDKCOMMON_API WirelessWANImpl {
public:
    static WwanRequestStatus Initialize();
    static WwanRequestStatus Shutdown();
    static WwanRequestStatus GetCurrentAccessFlags(unsigned long& flags);
    static WwanRequestStatus SetCurrentAccessFlags(unsigned long flags);
    // The caps stay valid until this thread's next call.
    static WwanRequestStatus GetDeviceCaps(_WWAN_DEVICE_CAPS** caps);
    static WwanRequestStatus GetDriverVersion(int& major, int& minor);
    static WwanRequestStatus GetReadyState(WWanRequestParameters& p, _WWAN_READY_STATE& out);
    static WwanRequestStatus GetPinState(WWanRequestParameters& p, _WWAN_PIN_STATE& out);
    static WwanRequestStatus SetPin(WWanRequestParameters& p, _WWAN_SET_PIN& in);
    static WwanRequestStatus GetAvailableNetworks(WWanRequestParameters& p, _WWAN_PROVIDER_LIST& out);
    static WwanRequestStatus GetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& out);
    static WwanRequestStatus SetRegisterState(WWanRequestParameters& p, _WWAN_REGISTRATION& in);
    static WwanRequestStatus GetPacketService(WWanRequestParameters& p, _WWAN_PACKET_SERVICE& out);
    static WwanRequestStatus SetSignalSuggestion(WWanRequestParameters& p, _WWAN_SIGNAL_STATE& in);
    static WwanRequestStatus SetProvisionedContexts(WWanRequestParameters& p, _WWAN_CONTEXT_LIST& in);
    static WwanRequestStatus GetSmsCaps(SMS_CAPS** caps);
    static WwanRequestStatus ReadSms(WWanRequestParameters& p, SMS_READ_REQUEST& request, SMS_READ_RESULT& out);
    static WwanRequestStatus DeleteSms(WWanRequestParameters& p, SMS_LOCATION& location);
    // location receives where the sent message is kept.
    static WwanRequestStatus SendSms(WWanRequestParameters& p, SMS_SEND_REQUEST& request, SMS_LOCATION& location);
    static WwanRequestStatus GetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& out);
    static WwanRequestStatus SetSmsConfiguration(WWanRequestParameters& p, SMS_CONFIG& in);
    static WwanRequestStatus SetIndicationsState(bool on);
    // Returns when no indication into the old listener is in flight, unless called
    // from the indication thread itself.
    static WwanRequestStatus SetIndicationsListener(IndicationsListener* listener);
};

}  // namespace WWANImpl

extern "C" {
// The SIM's identifier (ICCID) into buffer, at most characters - 1 and a zero.
OVTSDKCOMMON_API WwanRequestStatus wwan_GetSIMID(WWanRequestParameters* p, wchar_t* buffer, uint32_t characters);
// Text of a non-zero status or result code (empty for 0), zero-terminated in buffer.
OVTSDKCOMMON_API void WWANRequestStatusToString(uint32_t status, wchar_t* buffer, uint32_t characters);
OVTSDKCOMMON_API void WWANResultCodeToString(uint32_t code, wchar_t* buffer, uint32_t characters);
}
