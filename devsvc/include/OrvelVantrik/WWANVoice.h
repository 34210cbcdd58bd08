// Wireless WAN voice calls, call-wide controls and the modem's phonebooks. Each
// call and the manager watch the modem's voice events on a thread of their own;
// listeners are called on their own delivery thread, never on those. Failures
// throw std::runtime_error with the modem's status text.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::WWAN {

enum VoiceCallStatus : uint32_t {
    VoiceCallIdle = 0,
    VoiceCallDialing = 1,
    VoiceCallAlerting = 2,
    VoiceCallIncoming = 3,
    VoiceCallActive = 4,
    VoiceCallHeld = 5,
    VoiceCallTerminated = 10,
};
enum VoiceServiceStatus : uint32_t {
    VoiceServiceDisabled = 0,
    VoiceServiceEnabled = 1,
};
enum VoiceForwardingReason : uint32_t {
    ForwardUnconditional = 0,
    ForwardBusy = 1,
    ForwardNoReply = 2,
    ForwardNotReachable = 3,
};
enum VoiceCallerIdSetting : uint32_t {
    CallerIdNetworkDefault = 1,
    CallerIdShown = 2,
    CallerIdHidden = 3,
};
enum DataCodingScheme : uint32_t {
    DataCodingGsm7Bit = 0,
    DataCodingUcs2 = 1,
};
enum PhonebookContent : uint32_t {
    PhonebookContacts = 0,
    PhonebookOwnNumbers = 1,
    PhonebookDialled = 2,
};

// Event flags: bit 0 a new call, bit 3 the call ended.
inline constexpr unsigned kVoiceEventNewCall = 1;
inline constexpr unsigned kVoiceEventTerminated = 8;

struct OVTSDK_API VoiceForwardingData {
    std::wstring number;
    VoiceForwardingReason reason = ForwardUnconditional;
    unsigned time = 0;  // seconds before an unanswered call is forwarded
};

struct ListenerAccess;

class OVTSDK_API VoiceCall {
public:
    // Told of the call's events on the listener's own delivery thread. Deregister a
    // listener before destroying it.
    class OVTSDK_API Listener {
    public:
        Listener();
        Listener(Listener const&) = delete;
        Listener& operator=(Listener const&) = delete;
        virtual ~Listener();
        virtual void VoiceCallEvent(unsigned callId, VoiceCallStatus status, unsigned flags) = 0;

    private:
        friend struct ListenerAccess;
        void* delivery_;
    };

    static VoiceCall DialNumber(std::wstring const& number);
    // handle 0: the library makes one for the call id.
    VoiceCall(uintptr_t handle, unsigned callId);
    VoiceCall(VoiceCall const& other);
    VoiceCall& operator=(VoiceCall const& other);
    ~VoiceCall();

    VoiceCallStatus GetStatus();
    void AnswerIncoming();
    void HangUp();
    void RejectIncoming();
    void ActivateAndHoldOthers();
    std::wstring GetOtherPartyCallerId();
    void RegisterListener(Listener& listener);
    void DeregisterListener(Listener& listener);

private:
    void* private_;
};

class OVTSDK_API VoiceCallManager {
public:
    // Told of every new call (incoming or dialled) with a call object of its own.
    class OVTSDK_API Listener {
    public:
        Listener();
        Listener(Listener const&) = delete;
        Listener& operator=(Listener const&) = delete;
        virtual ~Listener();
        virtual void NewVoiceCall(VoiceCall& call) = 0;

    private:
        friend struct ListenerAccess;
        void* delivery_;
    };

    VoiceCallManager();
    VoiceCallManager(VoiceCallManager const&) = delete;
    VoiceCallManager& operator=(VoiceCallManager const&) = delete;
    ~VoiceCallManager();

    void SendDTMF(std::wstring const& digits);
    void HangUpAll();
    void HangUpHeld();
    void HangUpActive();
    void HoldActive();
    void SwapHeldAndActive();
    void RetrieveHeld();
    void Transfer();
    unsigned GetSpeakerVolume();
    void SetSpeakerVolume(unsigned volume);
    bool GetMicrophoneMute();
    void SetMicrophoneMute(bool mute);
    VoiceServiceStatus GetForwardingData(VoiceForwardingReason reason, VoiceForwardingData& data);
    void EnableForwarding(VoiceForwardingData data);
    void DisableForwarding(VoiceForwardingReason reason, bool erase);
    bool GetCallWaitingEnabled();
    void SetCallWaitingEnabled(bool enabled);
    VoiceCallerIdSetting GetOutgoingCallerId();
    void SetOutgoingCallerId(VoiceCallerIdSetting setting);
    void RegisterListener(Listener& listener);
    void DeregisterListener(Listener& listener);

private:
    void* private_;
};

class Phonebook;

class OVTSDK_API PhonebookEntry {
public:
    PhonebookEntry(PhonebookEntry const& other);
    PhonebookEntry& operator=(PhonebookEntry const& other);
    ~PhonebookEntry();
    // "This PhonebookEntry has been removed from the phonebook." once removed.
    std::wstring GetName();
    std::wstring GetPhoneNumber();
    DataCodingScheme GetDataCodingScheme();
    void SetName(std::wstring const& name);
    void SetPhoneNumber(std::wstring const& number);
    void SetDataCodingScheme(DataCodingScheme scheme);

private:
    friend class Phonebook;
    explicit PhonebookEntry(uintptr_t handle);
    uintptr_t handle_;
};

class OVTSDK_API Phonebook {
public:
    static std::vector<Phonebook> GetPhonebooks();
    Phonebook(Phonebook const& other);
    Phonebook& operator=(Phonebook const& other);
    ~Phonebook();

    PhonebookContent GetPhonebookContent();
    unsigned GetSupportedDataCodingSchemes();
    bool GetWritable();
    bool GetStoredOnSim();
    bool GetStoredOnModem();
    bool GetVolatile();
    unsigned GetNumberOfPhonebookEntrySlots();
    unsigned GetNameStorageLimit();
    unsigned GetPhoneNumberStorageLimit();
    std::vector<PhonebookEntry> GetPhonebookEntries();
    PhonebookEntry AddPhonebookEntry(std::wstring const& name, std::wstring const& number);
    void RemovePhonebookEntry(PhonebookEntry& entry);

private:
    explicit Phonebook(uintptr_t handle);
    uintptr_t handle_;
};

}  // namespace OrvelVantrik::WWAN
