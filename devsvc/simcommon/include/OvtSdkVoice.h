// Voice calls and phonebooks in the common library. Handles are opaque, owned by
// the caller (WWANFreeHandle) and never reused. Every call returns a request
// status and fills *result with the modem's result code. Included from OvtSdkCommon.h.
#pragma once

#include "OrvelVantrik/WWANTypes.h"

#include <cstdint>

#define OVTSDKCOMMON_API __attribute__((visibility("default")))

using WWANHandle = uintptr_t;

// type 1 status change, 4 incoming call, 5 outgoing call; flags bit 0 a new
// call, bit 3 (8) the call ended.
struct WWANVoiceEvent {
    uint32_t type;
    uint32_t callId;
    uint32_t status;
    uint32_t flags;
};

extern "C" {
OVTSDKCOMMON_API void WWANFreeHandle(WWANHandle handle);

OVTSDKCOMMON_API WwanRequestStatus WWANVoiceDialNumber(const wchar_t* number, WWANHandle* call, uint32_t* callId, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANCreateVoiceCallInternal(uint32_t callId, WWANHandle* call, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANCopyPrivateVoiceCallInformation(WWANHandle call, WWANHandle* copy, uint32_t* result);
// allCalls 1: every call's events (the manager); else only callId's.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceStartReceivingEvents(uint32_t callId, int allCalls, WWANHandle* registration,
                                                                 uint32_t* result);
// Wakes a waiter, which then returns WwanRequestNotInitialized.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceStopReceivingEvents(WWANHandle registration, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceWaitForEvent(WWANHandle registration, WWANVoiceEvent* event, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetStatus(WWANHandle call, uint32_t* status, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceAnswer(WWANHandle call, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceHangUp(WWANHandle call, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceRejectIncoming(WWANHandle call, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceActivateAndHoldOthers(WWANHandle call, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetOtherPartyCallerId(WWANHandle call, wchar_t* buffer, uint32_t characters,
                                                                  uint32_t* result);

OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSendDTMF(const wchar_t* digits, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceHangUpAll(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceHangUpHeld(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceHangUpActive(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceHoldActive(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSwapHeldAndActive(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceRetrieveHeld(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceTransfer(uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetVolume(uint32_t* volume, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSetVolume(uint32_t volume, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetMute(int32_t* mute, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSetMute(int32_t mute, uint32_t* result);
// number: 41 characters. serviceStatus 0 disabled, 1 enabled.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetForwardingData(uint32_t reason, wchar_t* number, uint32_t* time,
                                                              uint32_t* serviceStatus, uint32_t* result);
// mode 0 enable, 1 disable, 2 erase.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSetForwardingData(const wchar_t* number, uint32_t reason, uint32_t mode,
                                                              uint32_t time, uint32_t* result);
// 0 unknown, 1 enabled, 2 disabled.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetCallWaiting(uint32_t* status, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSetCallWaiting(int32_t enabled, uint32_t* result);
// 0 unknown, else the setting.
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceGetCallerIdStatus(uint32_t* setting, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANVoiceSetOwnCallerId(uint32_t setting, uint32_t* result);

// At most capacity - 1 handles and a terminating 0.
OVTSDKCOMMON_API WwanRequestStatus WWANGetPhonebooks(WWANHandle* array, uint32_t capacity, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANCopyPrivatePhonebookInformation(WWANHandle book, WWANHandle* copy, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANCopyPrivatePhonebookEntryInformation(WWANHandle entry, WWANHandle* copy,
                                                                           uint32_t* result);
// attribute 0 content, 1 coding schemes, 2 writable, 3 on SIM, 4 on modem, 5 volatile,
// 7 slots, 8 name limit, 9 number limit.
OVTSDKCOMMON_API WwanRequestStatus WWANPhonebookGetAttribute(uint32_t attribute, WWANHandle book, uint32_t* value,
                                                             uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANGetPhonebookEntries(WWANHandle book, WWANHandle* array, uint32_t capacity,
                                                           uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANAddNewPhonebookEntry(WWANHandle book, const wchar_t* name, const wchar_t* number,
                                                            WWANHandle* entry, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANDeletePhonebookEntry(WWANHandle book, WWANHandle entry, uint32_t* result);
// attribute 0 number, 1 name (text: 260 characters), 2 coding scheme (value).
OVTSDKCOMMON_API WwanRequestStatus WWANPhonebookEntryGetAttribute(uint32_t attribute, WWANHandle entry, wchar_t* text,
                                                                  uint32_t* value, uint32_t* result);
OVTSDKCOMMON_API WwanRequestStatus WWANPhonebookEntrySetAttribute(uint32_t attribute, WWANHandle entry,
                                                                  const wchar_t* text, uint32_t value, uint32_t* result);
}
