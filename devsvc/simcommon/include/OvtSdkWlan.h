// Wireless LAN in the common library: fixed-size little-endian records shared
// with the device library. Included from OvtSdkCommon.h.
#pragma once

#include <cstddef>
#include <cstdint>

// The sibling headers OvtSdkVoice.h and OvtSdkWwan.h define this macro too. C++ accepts a repeated
// definition only while the replacement text is the same, so change it in all of them together.
#define OVTSDKCOMMON_API __attribute__((visibility("default")))

namespace OvtSdkStatus {
inline constexpr unsigned long kNotInRange = 0x20000050;  // no such network in range
}  // namespace OvtSdkStatus

// A network configuration in one flat block without pointers. The SSID, user name and password are
// byte arrays whose used length is in the field before each, while psk and wepKey are UTF-16 text.
struct WlanConfigRecord {
    uint32_t ssidLength;
    uint8_t ssid[32];
    // Written with ovtsdktext::ToField, this holds at most 63 units, since the last one is kept
    // for the terminating zero.
    char16_t psk[64];
    // Four rows of 27 units: a 104-bit key is 13 bytes, so 26 hex digits and a zero.
    char16_t wepKey[4][27];
    int32_t encryption;
    int32_t authentication;
    int32_t eap;
    int32_t infrastructure;
    // Counts from 1, while the rows of wepKey and wepKeyLength are indexed from 0 in C++.
    int32_t wepKeyIndex;  // 1 to 4
    // One entry for each row of wepKey, holding the code that wlan_GetWEPKeyLength gives (1 or 2),
    // not a number of characters.
    int32_t wepKeyLength[4];
    uint32_t userNameLength;
    uint8_t userName[120];
    uint32_t userPasswordLength;
    uint8_t userPassword[120];
};
// Pins the layout both libraries rely on: 4 + 32 = 36 for psk, + 128 = 164 for wepKey, + 4 * 27 *
// 2 = 380 for encryption, + five 4-byte integers = 400 for wepKeyLength. Adding, resizing or
// moving a field must be done for both sides at once.
static_assert(sizeof(WlanConfigRecord) == 664 && offsetof(WlanConfigRecord, psk) == 36 &&
              offsetof(WlanConfigRecord, wepKey) == 164 && offsetof(WlanConfigRecord, encryption) == 380 &&
              offsetof(WlanConfigRecord, wepKeyLength) == 400 && offsetof(WlanConfigRecord, userName) == 420 &&
              offsetof(WlanConfigRecord, userPassword) == 544);

struct WlanConnectionRecord {
    uint32_t ssidLength;
    uint8_t ssid[32];
    // Room for 17 characters, as in six hex pairs with separators, and a zero.
    char16_t accessPointMac[18];
    int32_t infrastructure;
    int32_t encryption;
    int32_t signalStrength;
    int32_t channelFrequency;
    int32_t dataRate;
    int32_t frameSize;
    int32_t packetsIn;
    int32_t packetsOut;
    int32_t inErrors;
    int32_t outErrors;
    int32_t connected;
};
// The text ends at 36 + 18 * 2 = 72; ten 4-byte integers follow, which puts connected at 112.
static_assert(sizeof(WlanConnectionRecord) == 116 && offsetof(WlanConnectionRecord, infrastructure) == 72 &&
              offsetof(WlanConnectionRecord, connected) == 112);

// Laid out like WlanConnectionRecord only up to infrastructure at 72: offset 76 is authentication
// here but encryption there, so neither record can be read as the other.
struct WlanNetworkRecord {
    uint32_t ssidLength;
    uint8_t ssid[32];
    char16_t mac[18];
    int32_t infrastructure;
    int32_t authentication;
    int32_t encryption;
    int32_t signalStrength;
    int32_t channelFrequency;
};
static_assert(sizeof(WlanNetworkRecord) == 92 && offsetof(WlanNetworkRecord, infrastructure) == 72 &&
              offsetof(WlanNetworkRecord, channelFrequency) == 88);

extern "C" {
OVTSDKCOMMON_API void wlan_ConfigSetDefault(WlanConfigRecord* record);
OVTSDKCOMMON_API unsigned long wlan_IsAuthValid(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_IsEncryptValid(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_IsEAPValid(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_IsInfrastructureValid(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_IsWEPIndexValid(int32_t index);
// key: characters; length: the key's WEPKeyLength (1: 40-bit, 2: 104-bit).
OVTSDKCOMMON_API unsigned long wlan_GetWEPKeyLength(const char16_t* key, uint32_t characters, int32_t* length);
OVTSDKCOMMON_API unsigned long wlan_IsPSKValid(const char16_t* key, uint32_t characters);
OVTSDKCOMMON_API unsigned long wlan_IsSSIDValid(const uint8_t* bytes, uint32_t count);
OVTSDKCOMMON_API unsigned long wlan_IsUserNameValid(const uint8_t* bytes, uint32_t count);
OVTSDKCOMMON_API unsigned long wlan_IsUserPasswordValid(const uint8_t* bytes, uint32_t count);

OVTSDKCOMMON_API unsigned long wlan_GetInterfaceName(char16_t* buffer, uint32_t characters);
OVTSDKCOMMON_API unsigned long wlan_GetConnectToAll(int32_t* value);
OVTSDKCOMMON_API unsigned long wlan_SetConnectToAll(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_GetTransmitPower(int32_t* value);
OVTSDKCOMMON_API unsigned long wlan_SetTransmitPower(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_GetBitRate(int32_t* value);
OVTSDKCOMMON_API unsigned long wlan_SetBitRate(int32_t value);
OVTSDKCOMMON_API unsigned long wlan_GetRadioMode(int32_t* value);
OVTSDKCOMMON_API unsigned long wlan_SetRadioMode(int32_t value);
// Non-zero when the record was filled.
OVTSDKCOMMON_API int wlan_GetCurrentConnection(WlanConnectionRecord* record);
OVTSDKCOMMON_API unsigned long wlan_ConfigSave(const WlanConfigRecord* record);
OVTSDKCOMMON_API unsigned long wlan_ConfigRemove(const uint8_t* ssid, uint32_t count);
OVTSDKCOMMON_API unsigned long wlan_ConfigRemoveAll();
OVTSDKCOMMON_API unsigned long wlan_Connect(const uint8_t* ssid, uint32_t count);
// The number of records written (at most capacity).
OVTSDKCOMMON_API uint32_t wlan_GetAvailableNetworks(WlanNetworkRecord* buffer, uint32_t capacity);
// The number of saved configurations (0 on failure); at most capacity are written.
OVTSDKCOMMON_API uint32_t wlan_ConfigGetAll(WlanConfigRecord* buffer, uint32_t capacity);
}
