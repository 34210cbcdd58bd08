// Wireless LAN: networks in range and saved configurations of the simulated
// adapter, connecting, the adapter settings, each failure as its status.
#include "DeviceFixture.h"

#include <OrvelVantrik/WLAN.h>

#include <functional>
#include <memory>

namespace W = OrvelVantrik::WLAN;

namespace {

// SSIDs and user names travel as plain bytes, not as C strings. The copy covers the whole
// std::string, so a zero byte in the middle is kept and nothing is added at the end.
std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Gives each test two networks in range: one with WPA2-PSK and AES, one with no security set.
// Neither has a saved configuration, so a test that wants to connect must save one first or turn
// on connecting to all networks.
class WlanTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        OvtSim::WlanNetwork office;
        office.ssid = "Office";
        office.mac = "00:1A:2B:3C:4D:5E";
        office.authentication = W::AuthenticationWPA2PSK;
        office.encryption = W::EncryptionAES;
        office.signalStrength = -48;
        office.channelFrequency = 2412;
        ASSERT_TRUE(OvtSim::SetWlanNetwork(office));
        OvtSim::WlanNetwork cafe;
        // The length has to be given: built from the literal alone, the string would end at the
        // zero byte and keep 5 bytes. With 7 it holds those 5, the zero and the x. The tests below
        // build the same 7 bytes to name this network.
        cafe.ssid = std::string("Caf\xc3\xa9\0x", 7);  // any bytes, a zero among them
        cafe.signalStrength = -80;
        ASSERT_TRUE(OvtSim::SetWlanNetwork(cafe));
    }
    // Constructed with the fixture, before SetUp has put any network in range. The tests therefore
    // rely on the adapter looking at the device when it is asked, not when it is made.
    W::NetworkAdapter adapter;
};

}  // namespace

TEST_F(WlanTest, DiscoveredNetworksSavedConfigurationAndConnection)
{
    const auto networks = adapter.GetAvailableNetworks();
    ASSERT_EQ(networks.size(), 2u);
    // Points into the vector above, so it is valid only as long as that vector lives unchanged.
    // The search goes by SSID because nothing here fixes the order of the list, and the ASSERT
    // after it ends the test before a null pointer could be used.
    const W::DiscoveredNetwork* office = nullptr;
    for (const auto& n : networks)
        if (n.GetSSID() == Bytes("Office"))
            office = &n;
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(office->GetMACAddress(), L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(office->GetAuthentication(), W::AuthenticationWPA2PSK);
    EXPECT_EQ(office->GetEncryption(), W::EncryptionAES);
    EXPECT_EQ(office->GetInfrastructure(), W::InfrastructureAccessPoint);
    EXPECT_EQ(office->GetSignalStrength(), -48);
    EXPECT_EQ(office->GetChannelFrequency(), 2412);

    EXPECT_EQ(adapter.GetCurrentConnection(), nullptr);
    // Built from the discovered network, the configuration takes its SSID and encryption from
    // there. Neither is set by hand below, yet the saved record is later expected to read back as
    // Office with AES.
    W::Configuration config(*office);
    config.SetAuthentication(W::AuthenticationWPA2PSK);
    config.SetPSK(L"correct horse battery");
    config.SetUserName(Bytes("surveyor"));
    adapter.SaveConfiguration(config);
    EXPECT_EQ(OvtSim::SavedWlanConfigurations(), std::vector<std::string>{"Office"});

    // Connecting works only because the configuration was saved just before; with connecting to
    // all networks off, an unsaved network in range is refused with kNotFound.
    adapter.Connect(Bytes("Office"));
    // The caller owns the returned state, hence the unique_ptr. Null means that there is no
    // connection, which is an ordinary answer and not an exception.
    std::unique_ptr<W::ConnectionState> state(adapter.GetCurrentConnection());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetSSID(), Bytes("Office"));
    EXPECT_EQ(state->GetAccessPointMAC(), L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(state->GetSignalStrength(), -48);
    EXPECT_EQ(state->GetEncryption(), W::EncryptionAES);
    EXPECT_EQ(state->GetConnected(), 1);
    // The copy must carry the values itself; 2412 is the frequency SetUp gave to Office.
    const W::ConnectionState copy(*state);
    EXPECT_EQ(copy.GetChannelFrequency(), 2412);

    // The saved configuration comes back as it was stored.
    const auto all = adapter.GetAllConfigurations();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].GetSSID(), Bytes("Office"));
    EXPECT_EQ(all[0].GetUserName(), Bytes("surveyor"));
    EXPECT_EQ(all[0].GetAuthentication(), W::AuthenticationWPA2PSK);
    EXPECT_EQ(all[0].GetEncryption(), W::EncryptionAES);

    // Out of range: no longer connected. Removing the configuration drops the connection.
    ASSERT_TRUE(OvtSim::RemoveWlanNetwork("Office"));
    EXPECT_EQ(adapter.GetCurrentConnection(), nullptr);
    // Losing the network must not have deleted the configuration: removing one that is not saved
    // throws kNotFound, so this call gets through only if the record is still there.
    adapter.RemoveConfiguration(Bytes("Office"));
    EXPECT_TRUE(adapter.GetAllConfigurations().empty());
}

TEST_F(WlanTest, ManyConfigurationsAndAnSsidWithAnyBytes)
{
    const std::string cafe("Caf\xc3\xa9\0x", 7);
    // Saves 45 configurations with different SSIDs, so none replaces another. With the one saved
    // after the loop, 46 must come back from a single call.
    for (int i = 0; i < 45; i++) {
        W::Configuration c;
        c.SetSSID(Bytes("net-" + std::to_string(i)));
        c.SetEncryption(W::EncryptionWEP);
        // 26 hex digits of 4 bits each make 104 bits, the length expected below. The key goes into
        // slot 2 and SetWEPKeyIndex then selects that slot; the two calls are separate settings.
        c.SetWEPKey(2, L"0123456789abcdef0123456789");
        c.SetWEPKeyIndex(2);
        adapter.SaveConfiguration(c);
    }
    // No encryption is set on this one, so it does not count as WEP: 46 records, 45 of them WEP.
    W::Configuration c;
    c.SetSSID(Bytes(cafe));
    adapter.SaveConfiguration(c);
    const auto all = adapter.GetAllConfigurations();
    ASSERT_EQ(all.size(), 46u);
    size_t wep = 0;
    for (const auto& a : all)
        if (a.GetEncryption() == W::EncryptionWEP) {
            wep++;
            EXPECT_EQ(a.GetWEPKeyIndex(), 2);
            EXPECT_EQ(a.GetWEPKeyLength(2), W::WEPKeyLength104);
            // Slot 1 was never given a key, so a key stored in the wrong slot would show here.
            EXPECT_EQ(a.GetWEPKeyLength(1), W::WEPKeyLengthNone);
        }
    EXPECT_EQ(wep, 45u);
    adapter.Connect(Bytes(cafe));
    std::unique_ptr<W::ConnectionState> state(adapter.GetCurrentConnection());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetSSID(), Bytes(cafe));
    // The network is still in range, so the null connection below can come only from the removal
    // of its configuration.
    adapter.RemoveAllConfigurations();
    EXPECT_TRUE(adapter.GetAllConfigurations().empty());
    EXPECT_EQ(adapter.GetCurrentConnection(), nullptr);
}

TEST_F(WlanTest, AdapterSettings)
{
    EXPECT_EQ(adapter.Name(), L"OVTWLAN1");
    EXPECT_FALSE(adapter.GetConnectToAllNetworksEnabled());
    // An open network needs no configuration once connecting to all is on.
    EXPECT_EQ(ThrownStatus([&] { adapter.Connect(Bytes(std::string("Caf\xc3\xa9\0x", 7))); }), OvtSdkStatus::kNotFound);
    adapter.SetConnectToAllNetworksEnabled(true);
    EXPECT_TRUE(adapter.GetConnectToAllNetworksEnabled());
    adapter.Connect(Bytes(std::string("Caf\xc3\xa9\0x", 7)));
    // The power, bit rate and radio mode are changed while connected. The state fetched afterwards
    // must report a data rate of 11, the bit rate just set, without connecting again.
    adapter.SetTransmitPower(40);
    adapter.SetBitRate(W::BitRate11Mbps);
    adapter.SetRadioMode(W::RadioMode80211g);
    EXPECT_EQ(adapter.GetTransmitPower(), 40);
    EXPECT_EQ(adapter.GetBitRate(), W::BitRate11Mbps);
    EXPECT_EQ(adapter.GetRadioMode(), W::RadioMode80211g);
    std::unique_ptr<W::ConnectionState> state(adapter.GetCurrentConnection());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetDataRate(), 11);
}

// Each refused call must throw its own status and leave the earlier contents alone. The lambdas
// share one configuration by reference, so the checks after the loop cover all the refusals
// together.
TEST_F(WlanTest, FailuresComeAsTheirStatusAndLeaveTheRecord)
{
    W::Configuration c;
    c.SetSSID(Bytes("Keep"));
    c.SetPSK(L"good passphrase");
    // The lambdas run only in the loop below, in table order. Lengths sit one past a limit: an
    // SSID may have 32 bytes and a WPA passphrase 8 to 63 characters, so 33, 7 and 64 are refused.
    // Nowhere is neither in range nor saved and gives kNotInRange, so range is judged before the
    // configuration; Office is in range but unsaved and gives kNotFound.
    const struct {
        const char* what;
        std::function<void()> op;
        unsigned long status;
    } cases[] = {
        {"authentication out of range", [&] { c.SetAuthentication(static_cast<W::Authentication>(9)); }, OvtSdkStatus::kInvalidParameter},
        {"encryption out of range", [&] { c.SetEncryption(static_cast<W::Encryption>(-1)); }, OvtSdkStatus::kInvalidParameter},
        {"EAP out of range", [&] { c.SetEAP(static_cast<W::EAP>(3)); }, OvtSdkStatus::kInvalidParameter},
        {"infrastructure out of range", [&] { c.SetInfrastructure(static_cast<W::Infrastructure>(2)); }, OvtSdkStatus::kInvalidParameter},
        {"WEP index 0", [&] { c.SetWEPKeyIndex(0); }, OvtSdkStatus::kInvalidParameter},
        {"WEP key length of index 5", [&] { c.GetWEPKeyLength(5); }, OvtSdkStatus::kInvalidParameter},
        {"WEP key of 7 characters", [&] { c.SetWEPKey(1, L"1234567"); }, OvtSdkStatus::kInvalidParameter},
        {"WEP key of 27 hex digits", [&] { c.SetWEPKey(1, std::wstring(27, L'a')); }, OvtSdkStatus::kInvalidParameter},
        {"PSK of 7 characters", [&] { c.SetPSK(L"short12"); }, OvtSdkStatus::kInvalidParameter},
        {"PSK of 64 characters", [&] { c.SetPSK(std::wstring(64, L'p')); }, OvtSdkStatus::kInvalidParameter},
        {"empty SSID", [&] { c.SetSSID({}); }, OvtSdkStatus::kInvalidParameter},
        {"SSID of 33 bytes", [&] { c.SetSSID(std::vector<char>(33, 's')); }, OvtSdkStatus::kInvalidParameter},
        {"user name of 121 bytes", [&] { c.SetUserName(std::vector<char>(121, 'u')); }, OvtSdkStatus::kInvalidParameter},
        {"password of 121 bytes", [&] { c.SetUserPassword(std::vector<char>(121, 'p')); }, OvtSdkStatus::kInvalidParameter},
        {"transmit power 0", [&] { adapter.SetTransmitPower(0); }, OvtSdkStatus::kValueNotAllowed},
        {"bit rate out of range", [&] { adapter.SetBitRate(static_cast<W::BitRate>(6)); }, OvtSdkStatus::kValueNotAllowed},
        {"radio mode out of range", [&] { adapter.SetRadioMode(static_cast<W::RadioMode>(4)); }, OvtSdkStatus::kValueNotAllowed},
        {"connect to a network out of range", [&] { adapter.Connect(Bytes("Nowhere")); }, OvtSdkStatus::kNotInRange},
        {"connect without a configuration", [&] { adapter.Connect(Bytes("Office")); }, OvtSdkStatus::kNotFound},
        {"remove an unsaved configuration", [&] { adapter.RemoveConfiguration(Bytes("Office")); }, OvtSdkStatus::kNotFound},
        {"connect to an empty SSID", [&] { adapter.Connect({}); }, OvtSdkStatus::kInvalidParameter},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ThrownStatus(k.op), k.status) << k.what;
    // Nothing refused reached the record.
    EXPECT_EQ(c.GetSSID(), Bytes("Keep"));
    // Authentication, key index and key length must still have the values of a new configuration,
    // since no accepted call changed them.
    EXPECT_EQ(c.GetAuthentication(), W::AuthenticationOpen);
    EXPECT_EQ(c.GetWEPKeyIndex(), 1);
    EXPECT_EQ(c.GetWEPKeyLength(1), W::WEPKeyLengthNone);
    EXPECT_TRUE(c.GetUserName().empty());
}

TEST_F(WlanTest, SpoiltStateLinesAreSkipped)
{
    // Three kinds of damage: a network whose value cannot be read, a network with a readable value
    // under a bad key, and a configuration whose value is no full record.
    ASSERT_TRUE(OvtSim::SetValue("wlan", "Network.4142", L"not,a,network"));
    ASSERT_TRUE(OvtSim::SetValue("wlan", "Network.zz", L"00:11:22:33:44:55,1,0,0,-50,2412"));
    ASSERT_TRUE(OvtSim::SetValue("wlan", "Config.4142", L"00ff"));
    // The two are those from SetUp: a spoilt line is neither listed nor allowed to hide the good
    // ones, and it makes no call throw.
    EXPECT_EQ(adapter.GetAvailableNetworks().size(), 2u);
    EXPECT_TRUE(adapter.GetAllConfigurations().empty());
}
