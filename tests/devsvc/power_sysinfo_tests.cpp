// Power management and system information against the simulated device's state.
#include "DeviceFixture.h"

#include <OrvelVantrik/PowerManagement.h>
#include <OrvelVantrik/SystemInformation.h>

#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>

namespace PM = OrvelVantrik::PowerManagement;
namespace SI = OrvelVantrik::System::SystemInformation;

namespace {

// Casts each wide character to one byte, so the text survives only if it is ASCII, as the source
// names and identifiers used here are.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// One refused call: the label for the trace, the call itself, and the status its exception must
// carry.
struct Failure {
    const char* what;
    std::function<void()> call;
    unsigned long status;
};

// Runs the call and expects an OvtSdkError. A call that returns, or throws another standard
// exception, is recorded as a non-fatal failure, so the remaining rows of the caller's table still
// run.
void ExpectStatus(const Failure& f)
{
    SCOPED_TRACE(f.what);
    try {
        f.call();
        ADD_FAILURE() << "no exception";
    } catch (const OvtSdkError& e) {
        EXPECT_EQ(e.Status(), f.status);
        // The status has to show up in the message text too, not only through Status().
        EXPECT_NE(std::string(e.what()).find("Device status 0x"), std::string::npos) << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
    }
}

}  // namespace

class PowerTest : public DeviceTest {};

TEST_F(PowerTest, TimeoutsThresholdsAndKeysLiveInTheDeviceState)
{
    // Vectors compare element by element, so this fixes the order as well: battery first, then AC
    // power.
    EXPECT_EQ(PM::EnumeratePowerSources(), (std::vector<std::wstring>{PM::MainBattery, PM::ACPower}));
    // Ties the library functions for one timeout to the key that holds it in the device state, so
    // one loop body can check all three timeouts.
    struct Setter {
        std::function<void(const std::wstring&, int)> set;
        std::function<int(const std::wstring&)> get;
        std::function<std::vector<int>(const std::wstring&)> valid;
        const char* key;
    };
    const Setter setters[] = {
        {PM::SetSuspendTimeout, PM::GetSuspendTimeout, PM::GetValidSuspendTimeouts, "Suspend Timeout"},
        {PM::SetSystemIdleTimeout, PM::GetSystemIdleTimeout, PM::GetValidSystemIdleTimeouts, "System Idle Timeout"},
        {PM::SetUserIdleTimeout, PM::GetUserIdleTimeout, PM::GetValidUserIdleTimeouts, "User Idle Timeout"},
    };
    // Three timeouts on two sources give six combinations. Each is checked through the getter and
    // then directly in the device state.
    for (const Setter& s : setters)
        for (const std::wstring& source : {std::wstring(PM::MainBattery), std::wstring(PM::ACPower)}) {
            SCOPED_TRACE(std::string(s.key) + " / " + Narrow(source));
            const auto valid = s.valid(source);
            // Fatal on purpose: valid[1] is read next and would be out of range in a shorter list.
            ASSERT_GE(valid.size(), 2u);
            // The value has to come from the list of valid ones, since a setter may refuse others:
            // the next test gets kValueNotAllowed for a user idle timeout of 7.
            s.set(source, valid[1]);
            EXPECT_EQ(s.get(source), valid[1]);
            // The state key is source, dot, timeout name, for example "Main Battery.Suspend
            // Timeout", and the number is stored as decimal text.
            EXPECT_EQ(OvtSim::GetValue("power", Narrow(source) + "." + s.key), std::to_wstring(valid[1]));
        }
    // A person changes the device behind the library's back: the library reads it.
    ASSERT_TRUE(OvtSim::SetValue("power", "Main Battery.Suspend Timeout", L"1800"));
    EXPECT_EQ(PM::GetSuspendTimeout(PM::MainBattery), 1800);

    PM::SetBatterySuspendThreshold(12);
    EXPECT_EQ(PM::GetBatterySuspendThreshold(), 12u);
    PM::SetWakeupKey(7, true);
    EXPECT_TRUE(PM::GetWakeupKey(7));
    // Switching the key off again shows that false is stored, not just the reading of a key that
    // was never set.
    PM::SetWakeupKey(7, false);
    EXPECT_FALSE(PM::GetWakeupKey(7));
    PM::SetResetKeyEnable(3, true);
    EXPECT_TRUE(PM::GetResetKeyEnable(3));
    // Key 4 was never touched, so enabling key 3 must not spill over to its neighbour.
    EXPECT_FALSE(PM::GetResetKeyEnable(4));
    PM::SetPowerOnKeyguard(2);
    EXPECT_EQ(PM::GetPowerOnKeyguard(), 2);
    EXPECT_TRUE(PM::Suspend());
    EXPECT_TRUE(PM::Suspend());
    EXPECT_TRUE(PM::WarmBoot());
    // The device counts requests: two Suspend calls and one WarmBoot call above must leave 2 and
    // 1.
    EXPECT_EQ(OvtSim::GetValue("power", "SuspendRequests"), L"2");
    EXPECT_EQ(OvtSim::GetValue("power", "WarmBootRequests"), L"1");
}

TEST_F(PowerTest, RefusalsComeAsDeviceStatuses)
{
    // Covers unknown sources, values outside the permitted range or list, and key numbers outside
    // the table, for getters as well as setters.
    const Failure failures[] = {
        {"timeout of an unknown source", [] { PM::SetSuspendTimeout(PM::UnknownPowerSource, 60); },
         OvtSdkStatus::kUnknownPowerSource},
        {"reading an unknown source", [] { PM::GetUserIdleTimeout(L"Solar"); }, OvtSdkStatus::kUnknownPowerSource},
        {"timeout not in the valid list", [] { PM::SetUserIdleTimeout(PM::MainBattery, 7); }, OvtSdkStatus::kValueNotAllowed},
        {"threshold above 100", [] { PM::SetBatterySuspendThreshold(101); }, OvtSdkStatus::kValueNotAllowed},
        {"keyguard out of range", [] { PM::SetPowerOnKeyguard(9); }, OvtSdkStatus::kValueNotAllowed},
        {"reset key out of range", [] { PM::GetResetKeyEnable(999); }, OvtSdkStatus::kUnknownKey},
        {"setting a reset key out of range", [] { PM::SetResetKeyEnable(-1, true); }, OvtSdkStatus::kUnknownKey},
        {"wake-up key out of range", [] { PM::SetWakeupKey(64, true); }, OvtSdkStatus::kUnknownKey},
    };
    for (const Failure& f : failures)
        ExpectStatus(f);
    EXPECT_EQ(PM::GetPowerOnKeyguard(), 0);  // nothing refused was stored
}

class SystemInfoTest : public DeviceTest {};

TEST_F(SystemInfoTest, IdentityComesFromTheDevice)
{
    // Without a stored identifier the device gives one made from the host, the same every time.
    const std::wstring derived = SI::MachineUniqueIdentifier();
    // regex_match needs the whole text to fit: the prefix, exactly eleven digits, then the model
    // suffix.
    EXPECT_TRUE(std::regex_match(Narrow(derived), std::regex("OVT-[0-9]{11}-M4K2"))) << Narrow(derived);
    EXPECT_EQ(SI::MachineUniqueIdentifier(), derived);

    ASSERT_TRUE(OvtSim::SetValue("system", "MachineUniqueIdentifier", L"AB-12345678901-XY-Z"));
    // A stored identifier replaces the derived one at once and comes back unchanged, even though
    // its form differs.
    EXPECT_EQ(SI::MachineUniqueIdentifier(), L"AB-12345678901-XY-Z");

    struct Row {
        const wchar_t* stored;
        const wchar_t* returned;
    };
    // Only the exact spelling "Unknown" is turned into an empty string. The lower-case row shows
    // that the comparison is case-sensitive.
    for (const Row& r : {Row{L"Unknown", L""}, Row{L"unknown", L"unknown"}, Row{L"Truck 7", L"Truck 7"}}) {
        ASSERT_TRUE(OvtSim::SetValue("system", "UserSuppliedMachineName", r.stored));
        ASSERT_TRUE(OvtSim::SetValue("system", "UserSuppliedMachineDescription", r.stored));
        EXPECT_EQ(SI::UserSuppliedMachineName(), r.returned);
        EXPECT_EQ(SI::UserSuppliedMachineDescription(), r.returned);
        // No type is stored here, so the result has to follow from the name or description written
        // just above.
        EXPECT_EQ(SI::UserSuppliedMachineType(), r.returned);
    }
    ASSERT_TRUE(OvtSim::SetValue("system", "MachineModel", L"M4K2 field unit"));
    EXPECT_EQ(SI::MachineModel(), L"M4K2 field unit");
    // The type stays the short form although the stored model is now a longer text.
    EXPECT_EQ(SI::MachineType(), L"M4K2");
    ASSERT_TRUE(OvtSim::SetValue("power", "BatteryPercent", L"37"));

    const auto props = SI::SystemInformation();
    std::vector<std::wstring> names;
    for (const auto& p : props)
        names.push_back(p.first);
    // The order is part of the contract, and the checks by index below rely on it: 2 is the
    // identifier, 7 the battery level.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Machine Type", L"Machine Model", L"Unique Identifier", L"Machine Name",
                                                 L"Total RAM", L"Free Program Memory", L"Free Storage Memory",
                                                 L"Battery Level", L"AC Power"}));
    EXPECT_EQ(props[2].second, L"AB-12345678901-XY-Z");
    EXPECT_EQ(props[7].second, L"37");
    EXPECT_GT(SI::TotalPhysicalRAMSize(), 0);
    EXPECT_GT(SI::FreeProgramMemorySize(), 0);
    EXPECT_GT(SI::FreeStorageMemorySize(), 0);
    EXPECT_LE(SI::FreeProgramMemorySize(), SI::TotalPhysicalRAMSize());
}

TEST_F(SystemInfoTest, PermanentDataSurvivesInTheDeviceRoot)
{
    auto status = SI::GetPermanentDataStatus();
    EXPECT_EQ(status.Size, 0u);
    EXPECT_EQ(status.Locked, 0);
    EXPECT_TRUE(SI::GetPermanentData().empty());

    // Embedded zeros and the bytes 0x7f and 0xff would expose any handling as terminated text. All
    // seven bytes must come back.
    const std::vector<char> bytes = {'S', 'N', 0, '\x7f', '\xff', 0, 'z'};
    SI::SetPermanentData(bytes);
    EXPECT_EQ(SI::GetPermanentData(), bytes);
    EXPECT_EQ(SI::GetPermanentDataStatus().Size, bytes.size());
    // Reads the file beneath the fixture's root without the library: it holds exactly the data,
    // with no header or padding.
    std::ifstream onDisk(root_ + "/Windows/OvtDevice/PermanentData.bin", std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(onDisk), {}), bytes);

    // Writing an empty vector clears the area.
    SI::SetPermanentData({});
    EXPECT_EQ(SI::GetPermanentDataStatus().Size, 0u);
    EXPECT_TRUE(SI::GetPermanentData().empty());

    const int capacity = SI::GetPermanentDataStatus().Capacity;
    ASSERT_GT(capacity, 0);
    // Filling the area to the last byte must succeed, which makes capacity + 1 in the table below
    // the smallest size that is refused.
    SI::SetPermanentData(std::vector<char>(static_cast<size_t>(capacity), 'x'));
    // The order matters: the second row locks the area and nothing here unlocks it, so the size
    // check has to run first to be refused for its size.
    const Failure failures[] = {
        {"more than the area holds", [&] { SI::SetPermanentData(std::vector<char>(capacity + 1, 'y')); },
         OvtSdkStatus::kTooLarge},
        {"writing after the lock", [] { SI::LockPermanentData(); SI::SetPermanentData({'a'}); }, OvtSdkStatus::kLocked},
    };
    for (const Failure& f : failures)
        ExpectStatus(f);
    EXPECT_EQ(SI::GetPermanentDataStatus().Locked, 1);
    // Neither refused write may have changed a byte: the area still holds only 'x'.
    EXPECT_EQ(SI::GetPermanentData(), std::vector<char>(static_cast<size_t>(capacity), 'x'));
}
