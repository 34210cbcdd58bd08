// Wireless LAN: saved network configurations, the networks in range, the current
// connection and the adapter's settings. Failures come as the common library's
// exceptions (ovtsdkerrors_throwError).
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::WLAN {

// The PSK values go with a pre-shared key, given through SetPSK; plain WPA and WPA2 authenticate
// through 802.1X, where the EAP method comes in.
enum Authentication : int32_t {
    AuthenticationOpen = 0,
    AuthenticationShared = 1,
    AuthenticationWPA = 2,
    AuthenticationWPAPSK = 3,
    AuthenticationWPA2 = 4,
    AuthenticationWPA2PSK = 5,
};
enum Encryption : int32_t {
    EncryptionNone = 0,
    EncryptionWEP = 1,
    EncryptionTKIP = 2,
    EncryptionAES = 3,
};
enum EAP : int32_t {
    EAPNone = 0,
    EAPPEAP = 1,
    EAPTLS = 2,
};
enum Infrastructure : int32_t {
    InfrastructureAdHoc = 0,
    InfrastructureAccessPoint = 1,
};
// The names count key bits: 5 characters of 8 bits or 10 hexadecimal digits of 4 bits make 40, and
// 13 or 26 make 104.
enum WEPKeyLength : int32_t {
    WEPKeyLengthNone = 0,
    WEPKeyLength40 = 1,   // 5 characters or 10 hexadecimal digits
    WEPKeyLength104 = 2,  // 13 characters or 26 hexadecimal digits
};
// The values are codes, not speeds: BitRate54Mbps is 5, while ConnectionState::GetDataRate gives
// Mbit/s. Both convert to int, so comparing them compiles but is meaningless.
enum BitRate : int32_t {
    BitRateAuto = 0,
    BitRate1Mbps = 1,
    BitRate2Mbps = 2,
    BitRate5_5Mbps = 3,
    BitRate11Mbps = 4,
    BitRate54Mbps = 5,
};
enum RadioMode : int32_t {
    RadioModeAuto = 0,
    RadioMode80211b = 1,
    RadioMode80211g = 2,
    RadioMode80211a = 3,
};

// Declared ahead because a Configuration constructor takes a reference to it before the class is
// defined.
class DiscoveredNetwork;

// Holds one network's settings behind an opaque record. Declaring the copy operations suppresses
// the implicit moves, so std::move on a Configuration still copies. The class is exported with
// record_ as its only data member; adding another changes the object size that calling programs
// were compiled with.
class OVTSDK_API Configuration {
public:
    Configuration();
    explicit Configuration(DiscoveredNetwork const& network);
    Configuration(Configuration const& other);
    Configuration& operator=(Configuration const& other);
    ~Configuration();

    Authentication GetAuthentication() const;
    Encryption GetEncryption() const;
    EAP GetEAP() const;
    Infrastructure GetInfrastructure() const;
    int GetWEPKeyIndex() const;
    void SetAuthentication(Authentication value);
    void SetEncryption(Encryption value);
    void SetEAP(EAP value);
    void SetInfrastructure(Infrastructure value);
    void SetWEPKeyIndex(int index);
    // Only the length can be asked for: keys, the PSK and the password have setters but no
    // getters.
    WEPKeyLength GetWEPKeyLength(int index) const;
    void SetWEPKey(int index, std::wstring const& key);
    void SetPSK(std::wstring const& key);
    // Raw bytes, not text: an SSID may contain zeros, so its length is the vector's size and no
    // terminator belongs in it.
    void SetSSID(std::vector<char> const& ssid);
    void SetUserName(std::vector<char> const& name);
    void SetUserPassword(std::vector<char> const& password);
    std::vector<char> GetSSID() const;
    std::vector<char> GetUserName() const;

private:
    friend class NetworkAdapter;
    // Private and explicit because any object pointer converts to void*; otherwise an unrelated
    // pointer could be taken for a record.
    explicit Configuration(void* record);  // adopts a record made by the library
    void* record_;
};

class OVTSDK_API ConnectionState {
public:
    ConnectionState(ConnectionState const& other);
    ConnectionState& operator=(ConnectionState const& other);
    ~ConnectionState();

    std::vector<char> GetSSID() const;
    std::wstring GetAccessPointMAC() const;
    Infrastructure GetInfrastructure() const;
    Encryption GetEncryption() const;
    int GetSignalStrength() const;  // dBm
    int GetChannelFrequency() const;  // MHz
    int GetDataRate() const;  // Mbit/s
    int GetFrameSize() const;
    int GetPacketsIn() const;
    int GetPacketsOut() const;
    int GetInErrors() const;
    int GetOutErrors() const;
    int GetConnected() const;

private:
    friend class NetworkAdapter;
    explicit ConnectionState(void* record);
    void* record_;
};

class OVTSDK_API DiscoveredNetwork {
public:
    DiscoveredNetwork(DiscoveredNetwork const& other);
    DiscoveredNetwork& operator=(DiscoveredNetwork const& other);
    ~DiscoveredNetwork();

    std::vector<char> GetSSID() const;
    std::wstring GetMACAddress() const;
    Infrastructure GetInfrastructure() const;
    Authentication GetAuthentication() const;
    Encryption GetEncryption() const;
    // Normally negative, and nearer zero is stronger: -40 beats -80.
    int GetSignalStrength() const;  // dBm
    int GetChannelFrequency() const;  // MHz

private:
    friend class NetworkAdapter;
    explicit DiscoveredNetwork(void* record);
    void* record_;
};

// Befriended by the three record classes, so it can build them from raw records through their
// private constructors. It declares no data members.
class OVTSDK_API NetworkAdapter {
public:
    std::wstring Name();
    bool GetConnectToAllNetworksEnabled();
    void SetConnectToAllNetworksEnabled(bool enabled);
    int GetTransmitPower();  // percent
    void SetTransmitPower(int percent);
    BitRate GetBitRate();
    void SetBitRate(BitRate rate);
    RadioMode GetRadioMode();
    void SetRadioMode(RadioMode mode);
    // Null when not connected; the caller deletes what it gets.
    ConnectionState* GetCurrentConnection();
    void SaveConfiguration(Configuration const& config);
    void RemoveConfiguration(std::vector<char> const& ssid);
    // Takes no key or credentials; those travel in the Configuration given to SaveConfiguration.
    void Connect(std::vector<char> const& ssid);
    void RemoveAllConfigurations();
    std::vector<DiscoveredNetwork> GetAvailableNetworks();
    std::vector<Configuration> GetAllConfigurations();
};

}  // namespace OrvelVantrik::WLAN
