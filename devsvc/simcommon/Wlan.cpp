// The simulated wireless LAN adapter ("wlan" group): networks in range
// ("Network.<SSID hex>"), saved configurations ("Config.<SSID hex>", the record
// in hex), the connected network and the adapter settings.
#include "OvtSdkSimulator.h"
#include "OvtSdkText.h"
#include "State.h"
#include "WirelessRecords.h"

#include "platform/base/Text.h"

#include <algorithm>

#include <cstring>

namespace {

constexpr const char* kGroup = "wlan";
using simwireless::Hex;

// Hex lets an SSID hold any bytes and still form a plain key: the bytes "ab" with prefix "Config."
// give "Config.6162". Hex writes lower case, and the lookups by key depend on that.
std::string SsidKey(const char* prefix, const uint8_t* ssid, uint32_t count) { return prefix + Hex(ssid, count); }

// Works on values the caller has already loaded, so wlan_Connect can check the networks and change
// the same copy under one lock.
std::vector<WlanNetworkRecord> NetworksIn(const simstate::Values& v)
{
    std::vector<WlanNetworkRecord> out;
    for (const auto& [key, value] : v)
        if (key.rfind("Network.", 0) == 0)
            if (auto r = simwireless::ParseNetwork(key, WideToUtf8(value)))  // lines spoilt by hand are skipped
                out.push_back(*r);
    return out;
}

// The stored number is not checked against the range SetInt enforces, so a value edited by hand
// comes back as it stands, narrowed to 32 bits.
unsigned long GetInt(const char* name, long long fallback, int32_t* value)
{
    if (!value)
        return OvtSdkStatus::kInvalidArgument;
    *value = static_cast<int32_t>(simstate::GetInt(simstate::LoadGroup(kGroup), name, fallback));
    return 0;
}

// The range is tested before anything is written, so a refused value leaves the old setting in
// place.
unsigned long SetInt(const char* name, int32_t value, int32_t lo, int32_t hi)
{
    if (value < lo || value > hi)
        return OvtSdkStatus::kValueNotAllowed;
    return OvtSim::SetValue(kGroup, name, std::to_wstring(value)) ? 0 : OvtSdkStatus::kStorageFailed;
}

// Follows the status convention of the exported checks: 0 means valid. Used as a condition, the
// result is therefore true for a bad value.
unsigned long InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi ? 0 : OvtSdkStatus::kInvalidParameter; }

// Accepts space to tilde. A count of 0 passes, so callers must check the length themselves; no
// terminator is needed.
bool Printable(const char16_t* key, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        if (key[i] < 0x20 || key[i] > 0x7E)
            return false;
    return true;
}
bool HexDigits(const char16_t* key, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        const char16_t c = key[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

}  // namespace

extern "C" {

// The result is a starting point, not yet a record that can be saved: ssidLength is 0, which
// ConfigInBounds refuses. wepKeyIndex has to be set because its valid range starts at 1.
void wlan_ConfigSetDefault(WlanConfigRecord* record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof *record);
    record->infrastructure = 1;
    record->wepKeyIndex = 1;
}

unsigned long wlan_IsAuthValid(int32_t value) { return InRange(value, 0, 5); }
unsigned long wlan_IsEncryptValid(int32_t value) { return InRange(value, 0, 3); }
unsigned long wlan_IsEAPValid(int32_t value) { return InRange(value, 0, 2); }
unsigned long wlan_IsInfrastructureValid(int32_t value) { return InRange(value, 0, 1); }
unsigned long wlan_IsWEPIndexValid(int32_t index) { return InRange(index, 1, 4); }

// Gives a length code, not a character count: 1 for 40-bit and 2 for 104-bit keys, within the 0 to
// 2 that ConfigInBounds allows. The count decides how the key is read, so 10 printable characters
// that are not all hex digits are refused. On failure length is not written.
unsigned long wlan_GetWEPKeyLength(const char16_t* key, uint32_t characters, int32_t* length)
{
    if (!key || !length)
        return OvtSdkStatus::kInvalidArgument;
    // 40-bit keys are 5 characters or 10 hexadecimal digits, 104-bit keys 13 or 26.
    if ((characters == 5 || characters == 13) && Printable(key, characters))
        *length = characters == 5 ? 1 : 2;
    else if ((characters == 10 || characters == 26) && HexDigits(key, characters))
        *length = characters == 10 ? 1 : 2;
    else
        return OvtSdkStatus::kInvalidParameter;
    return 0;
}

unsigned long wlan_IsPSKValid(const char16_t* key, uint32_t characters)
{
    if (!key)
        return OvtSdkStatus::kInvalidArgument;
    return characters >= 8 && characters <= 63 && Printable(key, characters) ? 0 : OvtSdkStatus::kInvalidParameter;
}

// A null pointer always fails here because at least one byte is required. The user name and
// password checks below accept null with a count of 0, meaning an empty field.
unsigned long wlan_IsSSIDValid(const uint8_t* bytes, uint32_t count)
{
    return (bytes || !count) && count >= 1 && count <= 32 ? 0 : OvtSdkStatus::kInvalidParameter;
}
unsigned long wlan_IsUserNameValid(const uint8_t* bytes, uint32_t count)
{
    return (bytes || !count) && count <= 120 ? 0 : OvtSdkStatus::kInvalidParameter;
}
unsigned long wlan_IsUserPasswordValid(const uint8_t* bytes, uint32_t count)
{
    return (bytes || !count) && count <= 120 ? 0 : OvtSdkStatus::kInvalidParameter;
}

unsigned long wlan_GetInterfaceName(char16_t* buffer, uint32_t characters)
{
    if (!buffer || characters == 0)
        return OvtSdkStatus::kInvalidArgument;
    const std::wstring name = simstate::Get(simstate::LoadGroup(kGroup), "InterfaceName", L"OVTWLAN1");
    // The comparison is >= to leave room for the terminator: the default name has 8 characters and
    // needs a buffer of 9.
    if (name.size() >= characters)
        return OvtSdkStatus::kBufferTooSmall;
    ovtsdktext::ToField(name, buffer, characters);
    return 0;
}

unsigned long wlan_GetConnectToAll(int32_t* value) { return GetInt("ConnectToAll", 0, value); }
// Any non-zero value is stored as 1, so the range check in SetInt cannot refuse it.
unsigned long wlan_SetConnectToAll(int32_t value) { return SetInt("ConnectToAll", value ? 1 : 0, 0, 1); }
unsigned long wlan_GetTransmitPower(int32_t* value) { return GetInt("TransmitPower", 100, value); }
unsigned long wlan_SetTransmitPower(int32_t value) { return SetInt("TransmitPower", value, 1, 100); }
unsigned long wlan_GetBitRate(int32_t* value) { return GetInt("BitRate", 0, value); }
// The range matches the indexes of the rates table in wlan_GetCurrentConnection; extend both
// together.
unsigned long wlan_SetBitRate(int32_t value) { return SetInt("BitRate", value, 0, 5); }
unsigned long wlan_GetRadioMode(int32_t* value) { return GetInt("RadioMode", 0, value); }
unsigned long wlan_SetRadioMode(int32_t value) { return SetInt("RadioMode", value, 0, 3); }

// Returns 0 only for a null record. Having no connection is still a success with a zeroed record,
// so callers must look at the connected field.
int wlan_GetCurrentConnection(WlanConnectionRecord* record)
{
    if (!record)
        return 0;
    std::memset(record, 0, sizeof *record);
    const auto v = simstate::LoadGroup(kGroup);
    const std::string connected = WideToUtf8(simstate::Get(v, "Connected", L""));
    if (connected.empty())
        return 1;
    // "Connected" holds only the SSID in hex; everything else is looked up afresh. If the network
    // is gone the key stays stored, so the connection shows again once the network is back.
    for (const WlanNetworkRecord& n : NetworksIn(v)) {
        // The SSID is encoded again rather than compared by key, so a network key typed in
        // upper-case hex still matches.
        if (Hex(n.ssid, n.ssidLength) != connected)
            continue;
        record->ssidLength = n.ssidLength;
        std::memcpy(record->ssid, n.ssid, sizeof n.ssid);
        std::memcpy(record->accessPointMac, n.mac, sizeof n.mac);
        record->infrastructure = n.infrastructure;
        record->encryption = n.encryption;
        record->signalStrength = n.signalStrength;
        record->channelFrequency = n.channelFrequency;
        static const int32_t rates[] = {54, 1, 2, 5, 11, 54};  // Mbit/s by bit-rate setting (5.5 shown as 5)
        // The setting may have been edited by hand, and the clamp keeps the index inside the
        // table. Setting 4 gives 11, and a stored 9 counts as 5 and gives 54.
        record->dataRate = rates[std::clamp<long long>(simstate::GetInt(v, "BitRate", 0), 0, 5)];
        record->frameSize = 1500;
        record->packetsIn = static_cast<int32_t>(simstate::GetInt(v, "PacketsIn", 0));
        record->packetsOut = static_cast<int32_t>(simstate::GetInt(v, "PacketsOut", 0));
        record->connected = 1;
        return 1;
    }
    return 1;  // the network went out of range: not connected
}

unsigned long wlan_ConfigSave(const WlanConfigRecord* record)
{
    if (!record)
        return OvtSdkStatus::kInvalidArgument;
    // This must come before SsidKey, which reads ssidLength bytes from the record.
    if (!simwireless::ConfigInBounds(*record))
        return OvtSdkStatus::kInvalidParameter;
    return OvtSim::SetValue(kGroup, SsidKey("Config.", record->ssid, record->ssidLength),
                            Utf8ToWide(Hex(record, sizeof *record)))
               ? 0
               : OvtSdkStatus::kStorageFailed;
}

unsigned long wlan_ConfigRemove(const uint8_t* ssid, uint32_t count)
{
    if (wlan_IsSSIDValid(ssid, count))
        return OvtSdkStatus::kInvalidParameter;
    // The lock is held from Load to Save; otherwise a change made by another thread in between
    // would be overwritten.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (!v.erase(SsidKey("Config.", ssid, count)))
        return OvtSdkStatus::kNotFound;
    // Removing the configuration of the connected network also disconnects it. Both changes go out
    // in the one Save.
    if (simstate::Get(v, "Connected", L"") == Utf8ToWide(Hex(ssid, count)))
        v.erase("Connected");
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

// Disconnects in every case, even from an open network that had no configuration. Networks and
// adapter settings stay, and having nothing to remove is not an error.
unsigned long wlan_ConfigRemoveAll()
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    std::erase_if(v, [](const auto& kv) { return kv.first.rfind("Config.", 0) == 0 || kv.first == "Connected"; });
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

// The network must be in range and must either have a saved configuration or be allowed as open.
// Only the presence of the configuration key counts; its contents, keys included, are not compared
// with the network.
unsigned long wlan_Connect(const uint8_t* ssid, uint32_t count)
{
    if (wlan_IsSSIDValid(ssid, count))
        return OvtSdkStatus::kInvalidParameter;
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    const std::string hex = Hex(ssid, count);
    const WlanNetworkRecord* found = nullptr;
    // found points into this vector, so it has to stay alive and unchanged until the last use of
    // found.
    const auto networks = NetworksIn(v);
    for (const auto& n : networks)
        if (Hex(n.ssid, n.ssidLength) == hex)
            found = &n;
    if (!found)
        return OvtSdkStatus::kNotInRange;
    // An open network needs no saved configuration when connecting to all is on.
    const bool open = found->encryption == 0 && simstate::GetInt(v, "ConnectToAll", 0) != 0;
    if (!open && !v.count("Config." + hex))
        return OvtSdkStatus::kNotFound;
    // The counters restart with each successful connect, even to the network already connected.
    v["Connected"] = Utf8ToWide(hex);
    v["PacketsIn"] = L"0";
    v["PacketsOut"] = L"0";
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

// Returns the number copied, at most capacity, so a full buffer does not tell whether more
// networks exist.
uint32_t wlan_GetAvailableNetworks(WlanNetworkRecord* buffer, uint32_t capacity)
{
    if (!buffer)
        return 0;
    const auto networks = NetworksIn(simstate::LoadGroup(kGroup));
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(networks.size(), capacity));
    std::memcpy(buffer, networks.data(), n * sizeof(WlanNetworkRecord));
    return n;
}

// Returns the number of readable configurations, not the number copied: with 5 stored and a
// capacity of 3, it writes 3 and returns 5. A null buffer with capacity 0 therefore asks for the
// size needed.
uint32_t wlan_ConfigGetAll(WlanConfigRecord* buffer, uint32_t capacity)
{
    if (!buffer && capacity)
        return 0;
    std::vector<WlanConfigRecord> configs;
    for (const auto& [key, value] : simstate::LoadGroup(kGroup))
        if (key.rfind("Config.", 0) == 0)
            if (auto r = simwireless::ParseConfig(WideToUtf8(value)))
                configs.push_back(*r);
    std::copy_n(configs.begin(), std::min<size_t>(configs.size(), capacity), buffer);
    return static_cast<uint32_t>(configs.size());
}

}  // extern "C"

namespace OvtSim {

bool SetWlanNetwork(const WlanNetwork& network)
{
    if (network.ssid.empty() || network.ssid.size() > 32)
        return false;
    WlanNetworkRecord r{};
    // Longer addresses are cut to 17 characters, the most ParseNetwork accepts, rather than
    // refused.
    std::string mac = network.mac.substr(0, 17);
    for (size_t i = 0; i < mac.size(); i++)
        r.mac[i] = static_cast<char16_t>(static_cast<unsigned char>(mac[i]));
    r.infrastructure = network.infrastructure;
    r.authentication = network.authentication;
    r.encryption = network.encryption;
    r.signalStrength = network.signalStrength;
    r.channelFrequency = network.channelFrequency;
    const std::string key = "Network." + Hex(network.ssid.data(), network.ssid.size());
    const std::string value = simwireless::NetworkValue(r);
    // Reading the text back applies the limits used when loading, so a network that NetworksIn
    // would skip is never stored and the caller gets false instead.
    if (!simwireless::ParseNetwork(key, value))
        return false;
    return SetValue(kGroup, key, Utf8ToWide(value));
}

// False means either that no such network was stored or that saving failed. "Connected" is left
// alone; wlan_GetCurrentConnection then reports no connection because it cannot find the network.
bool RemoveWlanNetwork(const std::string& ssid)
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (!v.erase("Network." + Hex(ssid.data(), ssid.size())))
        return false;
    return simstate::Save(kGroup, v);
}

// Takes the SSIDs from the keys alone, so it can list a configuration whose value
// wlan_ConfigGetAll skips as unreadable.
std::vector<std::string> SavedWlanConfigurations()
{
    std::vector<std::string> out;
    for (const auto& [key, value] : simstate::LoadGroup(kGroup))
        if (key.rfind("Config.", 0) == 0)
            if (auto bytes = simwireless::Unhex(key.substr(7), 32))
                out.emplace_back(bytes->begin(), bytes->end());
    return out;
}

}  // namespace OvtSim
