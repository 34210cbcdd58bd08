// Wireless WAN data and SMS against the simulated modem: readiness, PIN,
// registration, packet service, signal, contexts, the SMS store, indications on
// the modem's thread, and each refusal as its request status and result code.
#include "DeviceFixture.h"

#include <OrvelVantrik/WWAN.h>

#include <cwchar>
#include <functional>

namespace WW = OrvelVantrik::WWAN;
using WAN = WW::WirelessWAN;

namespace {

// Fills a fixed-size field of a request. Clearing it first removes the rest of a longer earlier
// text, and copying at most N - 1 characters keeps the last one zero, so the field is always
// terminated. Longer text is cut without notice: a field of 4 given "12345" holds "123".
template <size_t N>
void Put(wchar_t (&field)[N], const std::wstring& text)
{
    std::wmemset(field, 0, N);
    std::wmemcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Turns each indication into one line of text holding the value that matters, such as "signal 7",
// so that a test can wait for exactly that line. The calls come on another thread than the test's.
// The recorder is borrowed and must outlive the listener's use.
struct Indications : WW::IndicationsListener {
    Recorder* recorder;
    explicit Indications(Recorder* r) : recorder(r) {}
    void OnNewSmsMessage(SMS_LOCATION const& l) override { recorder->Add(L"sms " + std::to_wstring(l.index)); }
    void OnSignalState(_WWAN_SIGNAL_STATE const& s) override { recorder->Add(L"signal " + std::to_wstring(s.rssi)); }
    void OnRegisterState(_WWAN_REGISTRATION const& r) override { recorder->Add(L"register " + std::to_wstring(r.registerState)); }
    void OnStatusWanLineDown() override { recorder->Add(L"line down"); }
    void OnStatusWanLineUp() override { recorder->Add(L"line up"); }
    void OnStatusClosingIndicated() override { recorder->Add(L"closing"); }
};

// Starts the library on a fresh device for each test. Initialize comes after the base SetUp
// because it needs the simulated device in place, and TearDown undoes the steps in reverse.
class WwanTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_EQ(WAN::Initialize(), WwanRequestSuccess);
    }
    void TearDown() override
    {
        // The listener is cleared before Shutdown because Shutdown sends "closing" to one that is
        // still set. Both results are ignored: some tests have already shut the library down
        // themselves.
        WAN::SetIndicationsListener(nullptr);
        WAN::Shutdown();
        DeviceTest::TearDown();
    }
    // Handed to most requests. A call returns its status directly and leaves the modem's more
    // exact reason in resultCode, where the next request can overwrite it.
    WWanRequestParameters p{};
};

}  // namespace

TEST_F(WwanTest, ModemStateAndRequests)
{
    _WWAN_DEVICE_CAPS* caps = nullptr;
    ASSERT_EQ(WAN::GetDeviceCaps(&caps), WwanRequestSuccess);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->cellularClass, 1u);
    EXPECT_STREQ(caps->deviceId, L"356938035643809");
    _WWAN_READY_STATE ready{};
    ASSERT_EQ(WAN::GetReadyState(p, ready), WwanRequestSuccess);
    EXPECT_EQ(ready.readyState, 1u);
    std::wstring sim;
    ASSERT_EQ(WAN::GetSIMID(p, sim), WwanRequestSuccess);
    EXPECT_EQ(sim, L"8949020000012345678");

    _WWAN_REGISTRATION reg{};
    ASSERT_EQ(WAN::GetRegisterState(p, reg), WwanRequestSuccess);
    EXPECT_EQ(reg.registerState, 3u);
    EXPECT_STREQ(reg.providerName, L"Orvel Mobile");
    // A visiting provider chosen by hand: roaming on it.
    ASSERT_TRUE(OvtSim::SetWwanValue("Provider.26202", L"Other Net,0"));
    // The last number marks the provider as barred. It still appears in the list, so the count is
    // 3: Orvel Mobile and the two added here. Being listed does not mean that registering is
    // allowed.
    ASSERT_TRUE(OvtSim::SetWwanValue("Provider.26203", L"Barred Net,1"));
    _WWAN_PROVIDER_LIST list{};
    ASSERT_EQ(WAN::GetAvailableNetworks(p, list), WwanRequestSuccess);
    EXPECT_EQ(list.count, 3u);
    _WWAN_REGISTRATION manual{};
    // Mode 1 registers by hand on the provider named in providerId. The state then goes from 3, on
    // the modem's own provider, to 4.
    manual.registerMode = 1;
    Put(manual.providerId, L"26202");
    ASSERT_EQ(WAN::SetRegisterState(p, manual), WwanRequestSuccess);
    ASSERT_EQ(WAN::GetRegisterState(p, reg), WwanRequestSuccess);
    EXPECT_EQ(reg.registerState, 4u);
    EXPECT_STREQ(reg.providerName, L"Other Net");

    _WWAN_PACKET_SERVICE packet{};
    ASSERT_EQ(WAN::GetPacketService(p, packet), WwanRequestSuccess);
    EXPECT_EQ(packet.packetState, 2u);
    _WWAN_SIGNAL_STATE suggestion{};
    suggestion.rssiInterval = 30;
    suggestion.rssiThreshold = 2;
    EXPECT_EQ(WAN::SetSignalSuggestion(p, suggestion), WwanRequestSuccess);
    EXPECT_EQ(OvtSim::GetValue("wwan", "RssiInterval"), L"30");
    // count says how many entries of the array are in use. The stored line shows the access string
    // followed by the fields left at zero or empty, which is why the list is zeroed first; the
    // context's id becomes part of the key.
    _WWAN_CONTEXT_LIST contexts{};
    contexts.count = 1;
    contexts.contexts[0].contextId = 1;
    Put(contexts.contexts[0].accessString, L"internet.orvel");
    EXPECT_EQ(WAN::SetProvisionedContexts(p, contexts), WwanRequestSuccess);
    EXPECT_EQ(OvtSim::GetValue("wwan", "Context.1"), L"internet.orvel,0,,");
    unsigned long flags = 0;
    EXPECT_EQ(WAN::SetCurrentAccessFlags(1), WwanRequestSuccess);
    EXPECT_EQ(WAN::GetCurrentAccessFlags(flags), WwanRequestSuccess);
    EXPECT_EQ(flags, 1u);
}

// A wrong PIN costs an attempt and the right one restores them: 3 at first, 2 after 1234, 3 again
// after 4711. The SMS configuration request serves as the probe, refused while the SIM is locked
// and answered once it is open.
TEST_F(WwanTest, PinLocksTheSimUntilEntered)
{
    ASSERT_TRUE(OvtSim::SetWwanValue("PinEnabled", L"1"));
    ASSERT_TRUE(OvtSim::SetWwanValue("Pin", L"4711"));
    _WWAN_PIN_STATE pin{};
    ASSERT_EQ(WAN::GetPinState(p, pin), WwanRequestSuccess);
    EXPECT_EQ(pin.pinType, 1u);
    EXPECT_EQ(pin.pinState, 1u);
    SMS_CONFIG config{};
    EXPECT_EQ(WAN::GetSmsConfiguration(p, config), WwanRequestSimLocked);
    _WWAN_SET_PIN enter{};
    Put(enter.pin, L"1234");
    // The status says only that the request failed; the reason, a wrong PIN, is in p.resultCode
    // and must be read before the next request uses p.
    EXPECT_EQ(WAN::SetPin(p, enter), WwanRequestFailure);
    EXPECT_EQ(p.resultCode, WwanResultPinIncorrect);
    ASSERT_EQ(WAN::GetPinState(p, pin), WwanRequestSuccess);
    EXPECT_EQ(pin.attemptsRemaining, 2u);
    Put(enter.pin, L"4711");
    ASSERT_EQ(WAN::SetPin(p, enter), WwanRequestSuccess);
    ASSERT_EQ(WAN::GetPinState(p, pin), WwanRequestSuccess);
    EXPECT_EQ(pin.pinState, 0u);
    EXPECT_EQ(pin.attemptsRemaining, 3u);
    EXPECT_EQ(WAN::GetSmsConfiguration(p, config), WwanRequestSuccess);
}

TEST_F(WwanTest, SmsSentReceivedReadAndDeleted)
{
    Recorder rec;
    Indications listener(&rec);
    // Both steps are done before any message arrives: the listener says who is told, the state
    // switches the indications on.
    ASSERT_EQ(WAN::SetIndicationsListener(&listener), WwanRequestSuccess);
    ASSERT_EQ(WAN::SetIndicationsState(true), WwanRequestSuccess);

    SMS_SEND_REQUEST send{};
    Put(send.number, L"+4915112345678");
    Put(send.text, L"Point 17 staked, moving to 18 \u00b0");
    SMS_LOCATION sent{};
    // A sent message is stored too and takes index 1, so the one received next gets index 2 and is
    // announced as "sms 2".
    ASSERT_EQ(WAN::SendSms(p, send, sent), WwanRequestSuccess);
    EXPECT_EQ(sent.index, 1u);
    ASSERT_TRUE(OvtSim::ReceiveSms(L"+4930123456", L"Base station moved"));
    ASSERT_TRUE(rec.WaitForEvent(L"sms 2"));
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());

    // The first number is the kind of message to read, the second an index that matters only when
    // reading by index. Kind 2 asks for the unread ones, so the sent message is not among them.
    SMS_READ_REQUEST unread{2, 0};
    SMS_READ_RESULT result{};
    ASSERT_EQ(WAN::ReadSms(p, unread, result), WwanRequestSuccess);
    ASSERT_EQ(result.count, 1u);
    EXPECT_EQ(result.messages[0].index, 2u);
    EXPECT_STREQ(result.messages[0].number, L"+4930123456");
    EXPECT_STREQ(result.messages[0].text, L"Base station moved");
    // Reading marked it read.
    ASSERT_EQ(WAN::ReadSms(p, unread, result), WwanRequestSuccess);
    // Finding nothing is a success with a count of 0, not an error.
    EXPECT_EQ(result.count, 0u);
    // Sent messages are kind 4 when reading but kind 3 when deleting, as further down; the two
    // requests number their kinds differently.
    SMS_READ_REQUEST sentOnes{4, 0};
    ASSERT_EQ(WAN::ReadSms(p, sentOnes, result), WwanRequestSuccess);
    ASSERT_EQ(result.count, 1u);
    EXPECT_STREQ(result.messages[0].text, L"Point 17 staked, moving to 18 \u00b0");

    // Kind 0 deletes the single message at the given index. Only the received one goes, and the
    // sent one keeps its place in the store.
    SMS_LOCATION one{0, 2};
    ASSERT_EQ(WAN::DeleteSms(p, one), WwanRequestSuccess);
    EXPECT_EQ(OvtSim::StoredSms(), (std::vector<std::pair<std::wstring, std::wstring>>{
                                       {L"+4915112345678", L"Point 17 staked, moving to 18 \u00b0"}}));
    SMS_LOCATION allSent{3, 0};
    ASSERT_EQ(WAN::DeleteSms(p, allSent), WwanRequestSuccess);
    EXPECT_TRUE(OvtSim::StoredSms().empty());
}

// Each change is waited for before the next one is made, since indications arrive on another
// thread and a second change could otherwise overtake the first.
TEST_F(WwanTest, IndicationsFollowTheModemAndStopWithTheListener)
{
    Recorder rec;
    Indications listener(&rec);
    ASSERT_EQ(WAN::SetIndicationsListener(&listener), WwanRequestSuccess);
    ASSERT_EQ(WAN::SetIndicationsState(true), WwanRequestSuccess);
    ASSERT_TRUE(OvtSim::SetWwanValue("Rssi", L"7"));
    ASSERT_TRUE(rec.WaitForEvent(L"signal 7"));
    ASSERT_TRUE(OvtSim::SetWwanValue("RegisterState", L"2"));  // lost the network: searching
    ASSERT_TRUE(rec.WaitForEvent(L"register 2"));
    // One change of the registration brings two indications, the new state and the line going
    // down. Going back to 3 brings the line up again.
    ASSERT_TRUE(rec.WaitForEvent(L"line down"));
    ASSERT_TRUE(OvtSim::SetWwanValue("RegisterState", L"3"));
    ASSERT_TRUE(rec.WaitForEvent(L"line up"));

    // Replaced: the old listener hears nothing more, the new one does.
    Recorder rec2;
    Indications second(&rec2);
    // The new listener takes over directly, with no null in between, and indications stay switched
    // on, so SetIndicationsState is not called again.
    ASSERT_EQ(WAN::SetIndicationsListener(&second), WwanRequestSuccess);
    // Counted after the replacement, so whatever the old listener heard up to then is included.
    // Waiting for the new listener to get "signal 25" before comparing gives a wrong delivery to
    // the old one time to show.
    const size_t before = rec.Events().size();
    ASSERT_TRUE(OvtSim::SetWwanValue("Rssi", L"25"));
    ASSERT_TRUE(rec2.WaitForEvent(L"signal 25"));
    EXPECT_EQ(rec.Events().size(), before);
    // Shut down with the listener still set, because only then is there someone to hear "closing".
    ASSERT_EQ(WAN::Shutdown(), WwanRequestSuccess);
    ASSERT_TRUE(rec2.WaitForEvent(L"closing"));
}

TEST_F(WwanTest, RefusalsComeAsStatusAndResultCode)
{
    ASSERT_TRUE(OvtSim::SetWwanValue("Provider.26203", L"Barred Net,1"));
    // Fills the store to its limit: 30 messages fit, at indexes 1 to 30, and the next one is
    // refused.
    for (uint32_t i = 0; i < 30; i++)
        ASSERT_TRUE(OvtSim::ReceiveSms(L"+4930123456", L"fill " + std::to_wstring(i)));
    EXPECT_FALSE(OvtSim::ReceiveSms(L"+4930123456", L"one too many"));

    SMS_SEND_REQUEST good{};
    Put(good.number, L"+4930123456");
    Put(good.text, L"hello");
    // The bad requests are copies of a good one with a single field spoilt, so a refusal can be
    // blamed on that field alone.
    SMS_SEND_REQUEST badNumber = good;
    Put(badNumber.number, L"12a");
    SMS_SEND_REQUEST unterminated = good;
    // Written directly because Put would always leave a terminating zero; here the text runs
    // through the whole field without one.
    std::wmemset(unterminated.text, L'x', 161);
    _WWAN_REGISTRATION barred{};
    barred.registerMode = 1;
    Put(barred.providerId, L"26203");
    _WWAN_REGISTRATION unknown = barred;
    Put(unknown.providerId, L"99999");
    // No PIN was enabled in this test, so entering one is refused whatever its digits are.
    _WWAN_SET_PIN notLocked{};
    Put(notLocked.pin, L"0000");
    _WWAN_CONTEXT_LIST tooMany{};
    tooMany.count = 5;
    _WWAN_SIGNAL_STATE wild{};
    wild.rssiThreshold = 40;

    // The order of the cases matters, since they run one after another on the same modem. Sending
    // must meet the full store before a message is deleted, the SIM case turns the radio back on
    // after the case that switched it off, and shutdown comes last because every request after it
    // would be refused. The deletion case deletes index 30 twice, and only the second result
    // counts.
    const struct {
        const char* what;
        std::function<WwanRequestStatus()> op;
        WwanRequestStatus status;
        uint32_t result;
    } cases[] = {
        {"send with the store full", [&] { SMS_LOCATION l{}; return WAN::SendSms(p, good, l); }, WwanRequestFailure, WwanResultStoreFull},
        {"send to a bad number", [&] { SMS_LOCATION l{}; return WAN::SendSms(p, badNumber, l); }, WwanRequestInvalidParameter, WwanResultInvalidNumber},
        {"text filling its field", [&] { SMS_LOCATION l{}; return WAN::SendSms(p, unterminated, l); }, WwanRequestInvalidParameter, WwanResultOk},
        {"read index 31", [&] { SMS_READ_REQUEST r{1, 31}; SMS_READ_RESULT out{}; return WAN::ReadSms(p, r, out); }, WwanRequestInvalidParameter, WwanResultOk},
        {"read an unknown kind", [&] { SMS_READ_REQUEST r{9, 0}; SMS_READ_RESULT out{}; return WAN::ReadSms(p, r, out); }, WwanRequestInvalidParameter, WwanResultOk},
        {"delete a missing message", [&] { SMS_LOCATION l{0, 30}; WAN::DeleteSms(p, l); return WAN::DeleteSms(p, l); }, WwanRequestNotFound, WwanResultMessageNotFound},
        {"register on a barred network", [&] { return WAN::SetRegisterState(p, barred); }, WwanRequestFailure, WwanResultNetworkNotAllowed},
        {"register on an unknown network", [&] { return WAN::SetRegisterState(p, unknown); }, WwanRequestFailure, WwanResultNetworkNotAllowed},
        {"enter a PIN the SIM does not ask for", [&] { return WAN::SetPin(p, notLocked); }, WwanRequestFailure, WwanResultNotAllowedNow},
        {"five contexts", [&] { return WAN::SetProvisionedContexts(p, tooMany); }, WwanRequestInvalidParameter, WwanResultOk},
        {"threshold above 31", [&] { return WAN::SetSignalSuggestion(p, wild); }, WwanRequestInvalidParameter, WwanResultOk},
        {"access flags above 3", [&] { return WAN::SetCurrentAccessFlags(9); }, WwanRequestInvalidParameter, WwanResultOk},
        {"radio off", [&] { OvtSim::SetWwanValue("Radio", L"0"); _WWAN_PACKET_SERVICE s{}; return WAN::GetPacketService(p, s); }, WwanRequestRadioOff, WwanResultOk},
        {"no SIM", [&] { OvtSim::SetWwanValue("Radio", L"1"); OvtSim::SetWwanValue("SimInserted", L"0"); std::wstring id; return WAN::GetSIMID(p, id); }, WwanRequestFailure, WwanResultSimNotInserted},
        {"after shutdown", [&] { WAN::Shutdown(); _WWAN_READY_STATE r{}; return WAN::GetReadyState(p, r); }, WwanRequestNotInitialized, WwanResultOk},
    };
    for (const auto& c : cases) {
        // Cleared so that a code left by the case before cannot pass for this one's.
        // SetCurrentAccessFlags never receives p, so its case sees exactly this 0, which is the
        // value of WwanResultOk.
        p.resultCode = 0;
        EXPECT_EQ(c.op(), c.status) << c.what;
        EXPECT_EQ(p.resultCode, c.result) << c.what;
    }
    // 30 received less one deleted is 29, so none of the refused sends left a message behind. The
    // count comes from the simulated device and can be read although the library is shut down.
    EXPECT_EQ(OvtSim::StoredSms().size(), 29u);  // only the one deleted on purpose went
}
