// Peripherals: docking and tether changes told on the library's event thread,
// power and settings by peripheral type, Bluetooth pairing, and the failures.
#include "DeviceFixture.h"

#include <OrvelVantrik/Peripherals.h>

#include <stdexcept>

namespace P = OrvelVantrik::System::Peripherals;

namespace {

// Writes each event as "name: text" into a recorder it does not own, so the recorder must outlive
// the registration. A null recorder is tolerable only while no docking or tether event can arrive.
struct Listener : P::PeripheralsEventListener {
    Recorder* recorder;
    explicit Listener(Recorder* r) : recorder(r) {}
    void PeripheralsEventCallback(P::PeripheralsEventObject const& e) override
    {
        // The text comes from a different method on each event type, so the type is found by cast.
        // An event that is neither kind leaves no entry.
        if (auto* d = dynamic_cast<P::DockingStationEvent const*>(&e))
            recorder->Add(e.PeripheralsEventName() + L": " + d->DockEventToString());
        else if (auto* t = dynamic_cast<P::TetherPortEvent const*>(&e))
            recorder->Add(e.PeripheralsEventName() + L": " + t->TetherEventToString());
    }
};

// Turns the outcome of a call into a string, so a missing exception shows up as a readable
// mismatch. Anything thrown that does not derive from std::exception passes straight through.
std::string What(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace

class PeripheralsTest : public DeviceTest {};

TEST_F(PeripheralsTest, DockAndTetherChangesAreToldOnTheEventThread)
{
    // Both start detached before anyone listens, so the attachments below are real changes.
    ASSERT_TRUE(OvtSim::SetDockingStation(false));
    ASSERT_TRUE(OvtSim::SetTetherPort(false));
    EXPECT_FALSE(P::InDockingStation());
    Recorder rec;
    Listener a(&rec);
    P::RegisterPeripheralsListener(&a);
    P::RegisterPeripheralsListener(&a);  // twice: still told once per change
    ASSERT_TRUE(OvtSim::SetDockingStation(true, L"Vehicle Dock"));
    // Each change is waited for before the next is made, which fixes the order that the comparison
    // by position below depends on.
    ASSERT_TRUE(rec.WaitFor(1));
    ASSERT_TRUE(OvtSim::SetTetherPort(true, L"GNSS Antenna Cable"));
    ASSERT_TRUE(rec.WaitFor(2));
    ASSERT_TRUE(OvtSim::SetDockingStation(false));
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"Docking Station: Vehicle Dock attached",
                                                       L"Tether Port Device: GNSS Antenna Cable attached",
                                                       L"Docking Station: Docking Station detached"}));
    for (auto id : rec.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(P::TetherPortConnected());
    EXPECT_EQ(P::TetherPortDeviceType(), L"GNSS Antenna Cable");
    // Removed before the tether is detached, so that change can reach only the second listener and
    // the first recorder stays at three.
    P::DeregisterPeripheralsListener(&a);

    // A quick re-registration gets a thread of its own that hears the next change.
    Recorder rec2;
    Listener b(&rec2);
    P::RegisterPeripheralsListener(&b);
    ASSERT_TRUE(OvtSim::SetTetherPort(false));
    ASSERT_TRUE(rec2.WaitFor(1));
    EXPECT_EQ(rec2.Events()[0], L"Tether Port Device: Tether port device detached");
    P::DeregisterPeripheralsListener(&b);
    EXPECT_EQ(rec.Events().size(), 3u);  // the removed listener heard nothing more
}

TEST_F(PeripheralsTest, ADeviceWithoutTetherPortWatchesTheDockOnly)
{
    // The third argument takes the port itself away. Asking about the connection then throws,
    // where a port with nothing attached would answer false.
    ASSERT_TRUE(OvtSim::SetTetherPort(false, L"", false));
    EXPECT_THROW(P::TetherPortConnected(), std::runtime_error);
    Recorder rec;
    Listener a(&rec);
    P::RegisterPeripheralsListener(&a);
    ASSERT_TRUE(OvtSim::SetDockingStation(true));
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(rec.Events()[0], L"Docking Station: Desk Dock attached");
    P::DeregisterPeripheralsListener(&a);
}

TEST_F(PeripheralsTest, PowerSettingsAndPairing)
{
    EXPECT_EQ(P::PowerState(L"GPS"), P::PowerOff);
    P::SetPowerState(L"GPS", P::PowerOn);
    EXPECT_EQ(P::PowerState(L"GPS"), P::PowerOn);
    EXPECT_EQ(P::PowerState(L"Bluetooth"), P::PowerOff);  // each type apart
    // Reading an unknown type gives a state of its own, while setting one throws, as
    // FailuresAsExceptions checks.
    EXPECT_EQ(P::PowerState(L"Flux capacitor"), P::PowerStateNotAvailable);

    // Addresses are accepted with or without colons and in either case. This one is listed as
    // 001122AABBCC, and that form also unpairs it below.
    P::Bluetooth::PairSerialProfileDevice(L"00:11:22:aa:bb:cc", L"Laser rangefinder", L"1234");
    P::Bluetooth::PairSerialProfileScanner(L"001122AABBCD", L"Ring scanner", L"0000");
    auto paired = OvtSim::PairedBluetoothDevices();
    // Sorted so the checks do not depend on the order of the list: the address ending in CC comes
    // before the one ending in CD.
    std::sort(paired.begin(), paired.end());
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0], (std::pair<std::wstring, std::wstring>{L"001122AABBCC", L"Laser rangefinder"}));
    EXPECT_EQ(paired[1], (std::pair<std::wstring, std::wstring>{L"001122AABBCD", L"Ring scanner (scanner)"}));
    P::Bluetooth::UnpairSerialProfileDevice(L"001122AABBCC");
    EXPECT_EQ(OvtSim::PairedBluetoothDevices().size(), 1u);
}

TEST_F(PeripheralsTest, FailuresAsExceptions)
{
    // The null recorder is never touched, because this listener is never registered.
    Listener l(nullptr);
    P::PeripheralObject none;
    const std::string statusPrefix = "Device status 0x";
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;  // exact, or the status prefix
    };
    const Case cases[] = {
        {"unknown type", [] { P::SetPowerState(L"Flux capacitor", P::PowerOn); }, "Unsupported hardware."},
        {"null register", [] { P::RegisterPeripheralsListener(nullptr); }, "NULL listener pointer."},
        {"null deregister", [] { P::DeregisterPeripheralsListener(nullptr); }, "NULL listener pointer."},
        {"never registered", [&] { P::DeregisterPeripheralsListener(&l); }, "Not initialized."},
        {"empty object", [&] { none.GetBoolSetting(1); }, statusPrefix},
        {"empty object power", [&] { none.SetPowerMode(2); }, statusPrefix},
        {"bad address", [] { P::Bluetooth::PairSerialProfileDevice(L"00:11", L"x", L"1"); }, statusPrefix},
        {"not paired", [] { P::Bluetooth::UnpairSerialProfileDevice(L"AABBCCDDEEFF"); }, statusPrefix},
    };
    for (const Case& c : cases) {
        const std::string got = What(c.call);
        // rfind from position 0 can match only at the very start, so 0 means the message begins
        // with the prefix. The digits after it are left unchecked.
        if (c.message == statusPrefix)
            EXPECT_EQ(got.rfind(statusPrefix, 0), 0u) << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.message) << c.what;
    }
    Recorder rec;
    Listener a(&rec);
    P::RegisterPeripheralsListener(&a);
    // With another listener registered the refusal reads differently from the "never registered"
    // case above, where there was none at all.
    EXPECT_EQ(What([&] { P::DeregisterPeripheralsListener(&l); }), "Listener not registered.");
    P::DeregisterPeripheralsListener(&a);
}
