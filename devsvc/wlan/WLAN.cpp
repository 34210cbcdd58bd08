// Wireless LAN over the common library's wlan_ calls. Each class owns one heap
// copy of its record; the library's records are read only within their fields.
#include <OrvelVantrik/WLAN.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/wlan/Records.h"

#include <cstring>
#include <memory>
#include <new>

namespace OrvelVantrik::WLAN {

namespace {

// The cast checks nothing: the pointer must come from a new of exactly this record type, since the
// destructors delete through these helpers too.
WlanConfigRecord& Cfg(void* p) { return *static_cast<WlanConfigRecord*>(p); }
const WlanConnectionRecord& Con(const void* p) { return *static_cast<const WlanConnectionRecord*>(p); }
const WlanNetworkRecord& Net(const void* p) { return *static_cast<const WlanNetworkRecord*>(p); }

const uint8_t* Data(std::vector<char> const& v) { return reinterpret_cast<const uint8_t*>(v.data()); }
// Clamped rather than cut: a size of 4294967297 would otherwise wrap to 1 and the library would
// judge only the first byte.
uint32_t Count(std::vector<char> const& v) { return static_cast<uint32_t>(std::min<size_t>(v.size(), UINT32_MAX)); }

// Gives each copied object a heap record of its own, which its destructor deletes. The source is
// dereferenced unchecked, so it must not be null.
template <class Record>
void* Copy(const void* p)
{
    return new Record(*static_cast<const Record*>(p));
}

// Stores bytes already validated by the library into a length and its field.
template <size_t N>
void StoreBytes(std::vector<char> const& bytes, uint32_t& length, uint8_t (&field)[N])
{
    const size_t n = std::min(bytes.size(), N);
    // The whole field is cleared first, so 5 bytes stored over an earlier 8 leave nothing of the
    // old value in positions 5 to 7.
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), n);
    length = static_cast<uint32_t>(n);
}

}  // namespace

Configuration::Configuration() : record_(new WlanConfigRecord{})
{
    ovtsdk::EnsureDeviceHost();
    wlan_ConfigSetDefault(&Cfg(record_));
}

// Delegating first means the record already holds the library's defaults, and the object counts as
// constructed, so its destructor still frees the record if SetSSID throws. Encryption and
// infrastructure are copied without the setters' checks; authentication keeps its default.
Configuration::Configuration(DiscoveredNetwork const& network) : Configuration()
{
    SetSSID(network.GetSSID());
    Cfg(record_).encryption = network.GetEncryption();
    Cfg(record_).infrastructure = network.GetInfrastructure();
}

// Takes ownership of a record made with new and applies no defaults; GetAllConfigurations uses it
// to wrap records the library has filled.
Configuration::Configuration(void* record) : record_(record) {}
Configuration::Configuration(Configuration const& other) : record_(Copy<WlanConfigRecord>(other.record_)) {}
Configuration& Configuration::operator=(Configuration const& other)
{
    // Copies the contents and leaves both pointers alone, so each object still deletes its own
    // record. With memmove, assigning an object to itself is harmless.
    std::memmove(record_, other.record_, sizeof(WlanConfigRecord));
    return *this;
}
// Deletes through the typed reference because deleting a void pointer is undefined.
Configuration::~Configuration() { delete &Cfg(record_); }

Authentication Configuration::GetAuthentication() const { return static_cast<Authentication>(Cfg(record_).authentication); }
Encryption Configuration::GetEncryption() const { return static_cast<Encryption>(Cfg(record_).encryption); }
EAP Configuration::GetEAP() const { return static_cast<EAP>(Cfg(record_).eap); }
Infrastructure Configuration::GetInfrastructure() const { return static_cast<Infrastructure>(Cfg(record_).infrastructure); }
int Configuration::GetWEPKeyIndex() const { return Cfg(record_).wepKeyIndex; }

void Configuration::SetAuthentication(Authentication value)
{
    // The library judges the value before the record is touched, so a throw here leaves the old
    // setting in place. The other setters keep the same order.
    ovtsdkerrors_throwError(wlan_IsAuthValid(value));
    Cfg(record_).authentication = value;
}
void Configuration::SetEncryption(Encryption value)
{
    ovtsdkerrors_throwError(wlan_IsEncryptValid(value));
    Cfg(record_).encryption = value;
}
void Configuration::SetEAP(EAP value)
{
    ovtsdkerrors_throwError(wlan_IsEAPValid(value));
    Cfg(record_).eap = value;
}
void Configuration::SetInfrastructure(Infrastructure value)
{
    ovtsdkerrors_throwError(wlan_IsInfrastructureValid(value));
    Cfg(record_).infrastructure = value;
}
void Configuration::SetWEPKeyIndex(int index)
{
    ovtsdkerrors_throwError(wlan_IsWEPIndexValid(index));
    Cfg(record_).wepKeyIndex = index;
}

WEPKeyLength Configuration::GetWEPKeyLength(int index) const
{
    ovtsdkerrors_throwError(wlan_IsWEPIndexValid(index));
    // Indexes run from 1 to 4 while the array starts at 0, so key 4 lives in slot 3. This second
    // check bounds the array access whatever the library accepts.
    if (index < 1 || index > 4)
        ovtsdkerrors_throwError(0xE705000D);
    return static_cast<WEPKeyLength>(Cfg(record_).wepKeyLength[index - 1]);
}

void Configuration::SetWEPKey(int index, std::wstring const& key)
{
    ovtsdkerrors_throwError(wlan_IsWEPIndexValid(index));
    if (index < 1 || index > 4)
        ovtsdkerrors_throwError(0xE705000D);
    const std::u16string text = ovtsdktext::ToUtf16(key);
    int32_t length = 0;
    // The length stored later is the one the library reports here, not the number of characters in
    // the key.
    ovtsdkerrors_throwError(wlan_GetWEPKeyLength(text.c_str(), static_cast<uint32_t>(text.size()), &length));
    if (text.size() >= 27)  // the library's rule admits no longer key; the field could not hold one
        ovtsdkerrors_throwError(0xE705000D);
    ovtsdktext::ToField(key, Cfg(record_).wepKey[index - 1]);
    // Key and length go into the same slot, and only after the checks, so a refused key leaves the
    // previous pair matching.
    Cfg(record_).wepKeyLength[index - 1] = length;
}

void Configuration::SetPSK(std::wstring const& key)
{
    const std::u16string text = ovtsdktext::ToUtf16(key);
    ovtsdkerrors_throwError(wlan_IsPSKValid(text.c_str(), static_cast<uint32_t>(text.size())));
    // The size counts UTF-16 units, so a character beyond U+FFFF counts as two. The longest key
    // stored is 63 units.
    if (text.size() >= 64)
        ovtsdkerrors_throwError(0xE705000D);
    ovtsdktext::ToField(key, Cfg(record_).psk);
}

void Configuration::SetSSID(std::vector<char> const& ssid)
{
    ovtsdkerrors_throwError(wlan_IsSSIDValid(Data(ssid), Count(ssid)));
    // Exactly 32 bytes are accepted, since the length is kept beside the field and no terminator
    // is needed. Without this check StoreBytes would quietly shorten a longer SSID.
    if (ssid.size() > 32)
        ovtsdkerrors_throwError(0xE705000D);
    StoreBytes(ssid, Cfg(record_).ssidLength, Cfg(record_).ssid);
}

void Configuration::SetUserName(std::vector<char> const& name)
{
    ovtsdkerrors_throwError(wlan_IsUserNameValid(Data(name), Count(name)));
    // The limit matches the field's 120 bytes, so what StoreBytes keeps is the whole name.
    if (name.size() > 120)
        ovtsdkerrors_throwError(0xE705000D);
    StoreBytes(name, Cfg(record_).userNameLength, Cfg(record_).userName);
}

void Configuration::SetUserPassword(std::vector<char> const& password)
{
    ovtsdkerrors_throwError(wlan_IsUserPasswordValid(Data(password), Count(password)));
    if (password.size() > 120)
        ovtsdkerrors_throwError(0xE705000D);
    // A shorter password also wipes the tail of the one before it, because StoreBytes clears the
    // field first.
    StoreBytes(password, Cfg(record_).userPasswordLength, Cfg(record_).userPassword);
}

// Returns a copy cut to the field: a stored length of 40 would still give 32 bytes.
std::vector<char> Configuration::GetSSID() const { return wlanrecords::Ssid(Cfg(record_).ssidLength, Cfg(record_).ssid); }
std::vector<char> Configuration::GetUserName() const
{
    return wlanrecords::Bytes(Cfg(record_).userNameLength, Cfg(record_).userName);
}

// Takes ownership of the record. The getters read this snapshot and never ask the library again,
// so newer figures need another GetCurrentConnection call.
ConnectionState::ConnectionState(void* record) : record_(record) {}
ConnectionState::ConnectionState(ConnectionState const& other) : record_(Copy<WlanConnectionRecord>(other.record_)) {}
ConnectionState& ConnectionState::operator=(ConnectionState const& other)
{
    std::memmove(record_, other.record_, sizeof(WlanConnectionRecord));
    return *this;
}
ConnectionState::~ConnectionState() { delete &Con(record_); }
std::vector<char> ConnectionState::GetSSID() const { return wlanrecords::Ssid(Con(record_).ssidLength, Con(record_).ssid); }
std::wstring ConnectionState::GetAccessPointMAC() const { return wlanrecords::Mac(Con(record_).accessPointMac); }
Infrastructure ConnectionState::GetInfrastructure() const { return static_cast<Infrastructure>(Con(record_).infrastructure); }
Encryption ConnectionState::GetEncryption() const { return static_cast<Encryption>(Con(record_).encryption); }
// This and the following number getters hand on the library's values without converting or
// range-checking them.
int ConnectionState::GetSignalStrength() const { return Con(record_).signalStrength; }
int ConnectionState::GetChannelFrequency() const { return Con(record_).channelFrequency; }
int ConnectionState::GetDataRate() const { return Con(record_).dataRate; }
int ConnectionState::GetFrameSize() const { return Con(record_).frameSize; }
int ConnectionState::GetPacketsIn() const { return Con(record_).packetsIn; }
int ConnectionState::GetPacketsOut() const { return Con(record_).packetsOut; }
int ConnectionState::GetInErrors() const { return Con(record_).inErrors; }
int ConnectionState::GetOutErrors() const { return Con(record_).outErrors; }
// The library's own flag, not reduced to 0 or 1; in an object fresh from GetCurrentConnection it
// is nonzero.
int ConnectionState::GetConnected() const { return Con(record_).connected; }

// Takes ownership, so two objects must never be given the same record; GetAvailableNetworks
// allocates one for each.
DiscoveredNetwork::DiscoveredNetwork(void* record) : record_(record) {}
DiscoveredNetwork::DiscoveredNetwork(DiscoveredNetwork const& other) : record_(Copy<WlanNetworkRecord>(other.record_)) {}
DiscoveredNetwork& DiscoveredNetwork::operator=(DiscoveredNetwork const& other)
{
    std::memmove(record_, other.record_, sizeof(WlanNetworkRecord));
    return *this;
}
DiscoveredNetwork::~DiscoveredNetwork() { delete &Net(record_); }
std::vector<char> DiscoveredNetwork::GetSSID() const { return wlanrecords::Ssid(Net(record_).ssidLength, Net(record_).ssid); }
std::wstring DiscoveredNetwork::GetMACAddress() const { return wlanrecords::Mac(Net(record_).mac); }
Infrastructure DiscoveredNetwork::GetInfrastructure() const { return static_cast<Infrastructure>(Net(record_).infrastructure); }
Authentication DiscoveredNetwork::GetAuthentication() const { return static_cast<Authentication>(Net(record_).authentication); }
Encryption DiscoveredNetwork::GetEncryption() const { return static_cast<Encryption>(Net(record_).encryption); }
int DiscoveredNetwork::GetSignalStrength() const { return Net(record_).signalStrength; }
int DiscoveredNetwork::GetChannelFrequency() const { return Net(record_).channelFrequency; }

std::wstring NetworkAdapter::Name()
{
    ovtsdk::EnsureDeviceHost();
    char16_t buffer[40] = {};
    // The capacity passed must match the array's size, as it is all the library is told about the
    // room it has.
    ovtsdkerrors_throwError(wlan_GetInterfaceName(buffer, 40));
    return ovtsdktext::FromField(buffer);
}

bool NetworkAdapter::GetConnectToAllNetworksEnabled()
{
    ovtsdk::EnsureDeviceHost();
    int32_t value = 0;
    ovtsdkerrors_throwError(wlan_GetConnectToAll(&value));
    // Any nonzero answer counts as enabled, while the setter sends exactly 1 or 0.
    return value != 0;
}
void NetworkAdapter::SetConnectToAllNetworksEnabled(bool enabled)
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(wlan_SetConnectToAll(enabled ? 1 : 0));
}

int NetworkAdapter::GetTransmitPower()
{
    ovtsdk::EnsureDeviceHost();
    int32_t value = 0;
    ovtsdkerrors_throwError(wlan_GetTransmitPower(&value));
    return value;
}
void NetworkAdapter::SetTransmitPower(int percent)
{
    ovtsdk::EnsureDeviceHost();
    // The percentage is passed on as given; its range is left to the library.
    ovtsdkerrors_throwError(wlan_SetTransmitPower(percent));
}
BitRate NetworkAdapter::GetBitRate()
{
    ovtsdk::EnsureDeviceHost();
    int32_t value = 0;
    ovtsdkerrors_throwError(wlan_GetBitRate(&value));
    // The cast does not check the number, so a value without a BitRate name reaches the caller
    // unchanged.
    return static_cast<BitRate>(value);
}
void NetworkAdapter::SetBitRate(BitRate rate)
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(wlan_SetBitRate(rate));
}
RadioMode NetworkAdapter::GetRadioMode()
{
    ovtsdk::EnsureDeviceHost();
    int32_t value = 0;
    ovtsdkerrors_throwError(wlan_GetRadioMode(&value));
    return static_cast<RadioMode>(value);
}
void NetworkAdapter::SetRadioMode(RadioMode mode)
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(wlan_SetRadioMode(mode));
}

ConnectionState* NetworkAdapter::GetCurrentConnection()
{
    ovtsdk::EnsureDeviceHost();
    auto record = std::make_unique<WlanConnectionRecord>();  // zeroed
    // Here 0 from the library means there is no answer, and it leads to null rather than an
    // exception. A filled record that says it is not connected gives null too, so callers must
    // test the pointer.
    if (wlan_GetCurrentConnection(record.get()) == 0 || record->connected == 0)
        return nullptr;
    // The record passes from the unique_ptr to the new object, and the object itself belongs to
    // the caller.
    return new ConnectionState(record.release());
}

void NetworkAdapter::SaveConfiguration(Configuration const& config)
{
    ovtsdk::EnsureDeviceHost();
    // The library receives the configuration's own record, not a copy.
    ovtsdkerrors_throwError(wlan_ConfigSave(&Cfg(config.record_)));
}

void NetworkAdapter::RemoveConfiguration(std::vector<char> const& ssid)
{
    ovtsdk::EnsureDeviceHost();
    // The SSID goes straight to the library without the 32-byte check, since nothing is copied
    // into a record field here.
    ovtsdkerrors_throwError(wlan_ConfigRemove(Data(ssid), Count(ssid)));
}

void NetworkAdapter::Connect(std::vector<char> const& ssid)
{
    ovtsdk::EnsureDeviceHost();
    // Only the SSID is handed over; no Configuration takes part in the call.
    ovtsdkerrors_throwError(wlan_Connect(Data(ssid), Count(ssid)));
}

void NetworkAdapter::RemoveAllConfigurations()
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(wlan_ConfigRemoveAll());
}

std::vector<DiscoveredNetwork> NetworkAdapter::GetAvailableNetworks()
{
    ovtsdk::EnsureDeviceHost();
    constexpr uint32_t kCapacity = 100;
    auto buffer = std::make_unique<WlanNetworkRecord[]>(kCapacity);
    // The answer is capped at the buffer's size: a reported 130 would still read only the 100
    // records that exist, and the rest are left out.
    const uint32_t n = std::min(wlan_GetAvailableNetworks(buffer.get(), kCapacity), kCapacity);
    std::vector<DiscoveredNetwork> out;
    out.reserve(n);
    // Each network gets a heap copy of its record because the shared buffer is freed on return and
    // every object deletes its own.
    for (uint32_t i = 0; i < n; i++)
        out.push_back(DiscoveredNetwork(new WlanNetworkRecord(buffer[i])));
    return out;
}

std::vector<Configuration> NetworkAdapter::GetAllConfigurations()
{
    ovtsdk::EnsureDeviceHost();
    // More records than this could not be allocated on the device either.
    constexpr uint32_t kMostRecords = 6468325;
    uint32_t capacity = 20;
    auto buffer = std::make_unique<WlanConfigRecord[]>(capacity);
    uint32_t count = wlan_ConfigGetAll(buffer.get(), capacity);
    // A count above the capacity means the list did not fit. With 35 configurations the first
    // call, with room for 20, reports 35 and the second has room for all. If the list grows in
    // between, the loop goes round again.
    while (count > capacity) {
        // Tested before allocating, so a wild count ends in bad_alloc instead of a huge request.
        // As capacity rises on every pass, this limit also ends the loop.
        if (count >= kMostRecords)
            throw std::bad_alloc();
        capacity = count;
        buffer = std::make_unique<WlanConfigRecord[]>(capacity);
        // The new buffer starts empty and the whole list is read again, so count always describes
        // the buffer now held. It may be smaller than the capacity.
        count = wlan_ConfigGetAll(buffer.get(), capacity);
    }
    std::vector<Configuration> out;
    out.reserve(count);
    // The loop above leaves count no larger than capacity, which keeps these reads inside the
    // buffer. Each Configuration owns a separate copy.
    for (uint32_t i = 0; i < count; i++)
        out.push_back(Configuration(new WlanConfigRecord(buffer[i])));
    return out;
}

}  // namespace OrvelVantrik::WLAN
