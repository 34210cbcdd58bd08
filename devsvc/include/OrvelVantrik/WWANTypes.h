// The cellular modem's request parameters, statuses and structures, shared with
// the common device library, which fills them.
#pragma once

#include <cstdint>

enum WwanRequestStatus : int32_t {
    WwanRequestSuccess = 0,
    WwanRequestFailure = 1,
    WwanRequestNotInitialized = 2,
    WwanRequestInvalidParameter = 3,
    WwanRequestRadioOff = 4,
    WwanRequestNotRegistered = 5,
    WwanRequestOutOfMemory = 6,
    WwanRequestNotFound = 7,
    WwanRequestSimLocked = 8,
    WwanRequestBusy = 9,
};

// What the modem answered a request with.
enum WwanResultCode : uint32_t {
    WwanResultOk = 0,
    WwanResultSimNotInserted = 1,
    WwanResultPinIncorrect = 2,
    WwanResultPukRequired = 3,
    WwanResultNetworkNotAllowed = 4,
    WwanResultNoCarrier = 5,
    WwanResultStoreFull = 6,
    WwanResultMessageNotFound = 7,
    WwanResultInvalidNumber = 8,
    WwanResultTextTooLong = 9,
    WwanResultCallNotFound = 10,
    WwanResultNotAllowedNow = 11,
    WwanResultPhonebookFull = 12,
    WwanResultEntryNotFound = 13,
    WwanResultReadOnly = 14,
};

struct WWanRequestParameters {
    uint32_t requestId;
    uint32_t resultCode;  // filled by the request
};

struct _WWAN_DEVICE_CAPS {
    uint32_t cellularClass;  // 1 GSM
    uint32_t voiceClass;     // 0 none, 1 separate voice and data
    uint32_t smsCaps;        // bit 0 receive, bit 1 send
    uint32_t maxContexts;
    wchar_t manufacturer[32];
    wchar_t model[32];
    wchar_t firmware[32];
    wchar_t deviceId[32];  // IMEI
};

// 0 off, 1 initialized, 2 SIM not inserted, 3 bad SIM, 4 failure, 5 device locked
struct _WWAN_READY_STATE {
    uint32_t readyState;
};

// pinType 0 none, 1 PIN1, 2 PUK1; pinState 0 unlocked, 1 locked (entry needed)
struct _WWAN_PIN_STATE {
    uint32_t pinType;
    uint32_t pinState;
    uint32_t attemptsRemaining;
};

// operation 0 enter, 1 enable, 2 disable, 3 change
struct _WWAN_SET_PIN {
    uint32_t pinType;
    uint32_t operation;
    wchar_t pin[17];
    wchar_t newPin[17];
};

struct _WWAN_PROVIDER {
    wchar_t providerId[8];  // MCC and MNC
    wchar_t providerName[32];
    uint32_t state;  // bit 0 home, bit 1 forbidden, bit 2 visible
    int32_t rssi;
};
struct _WWAN_PROVIDER_LIST {
    uint32_t count;
    _WWAN_PROVIDER providers[16];
};

// registerState 0 unknown, 1 deregistered, 2 searching, 3 home, 4 roaming, 5 denied;
// registerMode 0 automatic, 1 manual (providerId chooses)
struct _WWAN_REGISTRATION {
    uint32_t registerState;
    uint32_t registerMode;
    wchar_t providerId[8];
    wchar_t providerName[32];
};

// packetState 0 unknown, 1 attaching, 2 attached, 3 detaching, 4 detached;
// data classes: bit 0 GPRS, bit 1 EDGE, bit 2 UMTS, bit 3 HSPA, bit 4 LTE
struct _WWAN_PACKET_SERVICE {
    uint32_t packetState;
    uint32_t availableDataClass;
    uint32_t currentDataClass;
};

// rssi 0 to 31 (99 unknown); errorRate 0 to 7 (99 unknown). The interval (seconds)
// and threshold (rssi steps) are what a signal suggestion sets.
struct _WWAN_SIGNAL_STATE {
    int32_t rssi;
    int32_t errorRate;
    uint32_t rssiInterval;
    uint32_t rssiThreshold;
};

struct _WWAN_CONTEXT {
    uint32_t contextId;
    wchar_t accessString[100];  // APN
    wchar_t userName[64];
    wchar_t password[64];
    uint32_t authType;  // 0 none, 1 PAP, 2 CHAP
};
struct _WWAN_CONTEXT_LIST {
    uint32_t count;
    _WWAN_CONTEXT contexts[4];
};

struct SMS_CAPS {
    uint32_t maxMessages;  // of the store
    uint32_t maxTextLength;
};

// status 0 unread, 1 read, 2 unsent, 3 sent
struct SMS_MESSAGE {
    uint32_t index;
    uint32_t status;
    int64_t time;  // seconds since 1970
    wchar_t number[41];
    wchar_t text[161];
};

// flag 0 all, 1 one index, 2 unread, 3 read, 4 sent
struct SMS_READ_REQUEST {
    uint32_t flag;
    uint32_t index;
};
struct SMS_READ_RESULT {
    uint32_t count;
    SMS_MESSAGE messages[30];
};

// flag 0 one index, 1 all, 2 all read, 3 all sent
struct SMS_LOCATION {
    uint32_t flag;
    uint32_t index;
};

struct SMS_SEND_REQUEST {
    wchar_t number[41];
    wchar_t text[161];
};

struct SMS_CONFIG {
    wchar_t serviceCenter[41];
    uint32_t storeUsed;  // filled on reading
    uint32_t storeSize;  // filled on reading
};
