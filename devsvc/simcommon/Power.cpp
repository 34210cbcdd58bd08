// The simulated power manager: timeouts, thresholds and keys in "power.txt".
#include "OvtSdkCommon.h"
#include "State.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {

// Both names are compared exactly by CheckSource and form part of the stored keys, so changing one
// would orphan the values saved under it.
const std::wstring kMainBattery = L"Main Battery";
const std::wstring kAcPower = L"AC Power";
// Shared by all three timeouts and both sources. It holds each value DefaultTimeout can return, so
// a default can also be set explicitly.
const std::vector<int> kValidTimeouts = {0, 30, 60, 120, 300, 600, 1800, 3600};
// Valid keys run from 0 to 63.
constexpr int kKeyCount = 64;

// A name that matches neither idle timeout is treated as the suspend timeout, so a new kind of
// timeout needs its own case here. On battery the defaults are 60, 120 and 300; on AC power they
// are 300, 600 and 0.
int DefaultTimeout(const std::wstring& source, const std::string& which)
{
    const bool battery = source == kMainBattery;
    if (which == "User Idle Timeout")
        return battery ? 60 : 300;
    if (which == "System Idle Timeout")
        return battery ? 120 : 600;
    return battery ? 300 : 0;  // suspend: never on mains
}

// Reports a bad source by way of ovtsdkerrors_throwError and not by a result, so callers go on as
// if the source were valid. They call it before taking the state mutex.
void CheckSource(const std::wstring& source)
{
    if (source != kMainBattery && source != kAcPower)
        ovtsdkerrors_throwError(OvtSdkStatus::kUnknownPowerSource);
}

// Gives keys such as "Main Battery.Suspend Timeout", so each source keeps its own value for each
// timeout.
std::string TimeoutKey(const std::wstring& source, const std::string& which) { return WideToUtf8(source) + "." + which; }

int GetTimeout(const std::wstring& source, const std::string& which)
{
    CheckSource(source);
    std::lock_guard lock(simstate::StateMutex());
    const auto v = simstate::Load("power");
    // The default is worked out per source and passed as the fallback; it is not written to the
    // state by reading.
    return static_cast<int>(simstate::GetInt(v, TimeoutKey(source, which), DefaultTimeout(source, which)));
}

void SetTimeout(const std::wstring& source, const std::string& which, int value)
{
    CheckSource(source);
    // Only the listed values are taken, with no rounding: 60 is stored, 90 is refused.
    if (std::find(kValidTimeouts.begin(), kValidTimeouts.end(), value) == kValidTimeouts.end())
        ovtsdkerrors_throwError(OvtSdkStatus::kValueNotAllowed);
    // The whole group is loaded, changed and saved under one lock. Without it, two threads setting
    // different values could each save a copy that lacks the other's change.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load("power");
    v[TimeoutKey(source, which)] = std::to_wstring(value);
    if (!simstate::Save("power", v))
        ovtsdkerrors_throwError(OvtSdkStatus::kStorageFailed);
}

std::vector<int> ValidTimeouts(const std::wstring& source)
{
    CheckSource(source);
    return kValidTimeouts;
}

// The fallback belongs to the caller, so each setting's default stands in its getter.
long long ReadInt(const std::string& name, long long fallback)
{
    std::lock_guard lock(simstate::StateMutex());
    return simstate::GetInt(simstate::Load("power"), name, fallback);
}

bool WriteInt(const std::string& name, long long value)
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load("power");
    v[name] = std::to_wstring(value);
    return simstate::Save("power", v);
}

// Reads and writes under a single lock and is not built from ReadInt and WriteInt: between those
// two calls another request could also read 4, and both would store 5.
bool CountRequest(const std::string& name)
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load("power");
    v[name] = std::to_wstring(simstate::GetInt(v, name, 0) + 1);
    return simstate::Save("power", v);
}

}  // namespace

// The instance is created on the first call, which the language makes safe between threads, and is
// not deleted.
PowerManagementManager* PowerManagementManager::GetInstance()
{
    static PowerManagementManager* instance = new PowerManagementManager;  // the device's, for the whole process
    return instance;
}

unsigned long PowerManagementManager::GetBatterySuspendThreshold()
{
    return static_cast<unsigned long>(ReadInt("BatterySuspendThreshold", 5));
}

void PowerManagementManager::SetBatterySuspendThreshold(unsigned long percent)
{
    // 0 and 100 are both accepted. The type is unsigned, so a negative number passed in arrives as
    // a huge one and is refused here too.
    if (percent > 100)
        ovtsdkerrors_throwError(OvtSdkStatus::kValueNotAllowed);
    if (!WriteInt("BatterySuspendThreshold", static_cast<long long>(percent)))
        ovtsdkerrors_throwError(OvtSdkStatus::kStorageFailed);
}

// The text given here both selects the default in DefaultTimeout and forms the stored key, so
// getter and setter must use the same spelling.
int PowerManagementManager::GetSuspendTimeout(const std::wstring& s) { return GetTimeout(s, "Suspend Timeout"); }
int PowerManagementManager::GetSystemIdleTimeout(const std::wstring& s) { return GetTimeout(s, "System Idle Timeout"); }
int PowerManagementManager::GetUserIdleTimeout(const std::wstring& s) { return GetTimeout(s, "User Idle Timeout"); }
void PowerManagementManager::SetSuspendTimeout(const std::wstring& s, int v) { SetTimeout(s, "Suspend Timeout", v); }
void PowerManagementManager::SetSystemIdleTimeout(const std::wstring& s, int v) { SetTimeout(s, "System Idle Timeout", v); }
void PowerManagementManager::SetUserIdleTimeout(const std::wstring& s, int v) { SetTimeout(s, "User Idle Timeout", v); }
// Each of the three returns its own copy of the one list, after checking the source.
std::vector<int> PowerManagementManager::GetValidSuspendTimeouts(const std::wstring& s) { return ValidTimeouts(s); }
std::vector<int> PowerManagementManager::GetValidSystemIdleTimeouts(const std::wstring& s) { return ValidTimeouts(s); }
std::vector<int> PowerManagementManager::GetValidUserIdleTimeouts(const std::wstring& s) { return ValidTimeouts(s); }

std::vector<std::wstring> PowerManagementManager::EnumeratePowerSources() { return {kMainBattery, kAcPower}; }

// The simulated device cannot sleep or restart: each request is counted in the
// state ("SuspendRequests" ...) so that a test or a person can see it arrived.
bool PowerManagementManager::Suspend() { return CountRequest("SuspendRequests"); }
// As with the other two requests, the result says whether the count was saved.
bool PowerManagementManager::ColdBoot() { return CountRequest("ColdBootRequests"); }
bool PowerManagementManager::WarmBoot() { return CountRequest("WarmBootRequests"); }

bool PowerManagementManager::GetWakeupKey(int key)
{
    // Checked before the key number becomes part of a stored name, so no entries arise outside 0
    // to 63.
    if (key < 0 || key >= kKeyCount)
        ovtsdkerrors_throwError(OvtSdkStatus::kUnknownKey);
    return ReadInt("WakeupKey." + std::to_string(key), key == 1 ? 1 : 0) != 0;  // key 1: the power key
}

void PowerManagementManager::SetWakeupKey(int key, bool enabled)
{
    if (key < 0 || key >= kKeyCount)
        ovtsdkerrors_throwError(OvtSdkStatus::kUnknownKey);
    if (!WriteInt("WakeupKey." + std::to_string(key), enabled ? 1 : 0))
        ovtsdkerrors_throwError(OvtSdkStatus::kStorageFailed);
}

// The value comes back through the reference, and the result is 0 even when nothing is stored, in
// which case the value is 0.
unsigned long PowerManagementManager::GetPowerOnKeyguard(int& value)
{
    value = static_cast<int>(ReadInt("PowerOnKeyguard", 0));
    return 0;
}

// Reports problems through its result, unlike the setters above that go through
// ovtsdkerrors_throwError. Accepts 0, 1 and 2.
unsigned long PowerManagementManager::SetPowerOnKeyguard(int value)
{
    if (value < 0 || value > 2)
        return OvtSdkStatus::kValueNotAllowed;
    return WriteInt("PowerOnKeyguard", value) ? 0 : OvtSdkStatus::kStorageFailed;
}

// 'op' 1 reads into *value and 0 writes from it. A key without a stored entry reads as 0.
extern "C" unsigned long power_ResetKeyEnable(int op, int key, unsigned char* value)
{
    if (!value || (op != 0 && op != 1))
        return OvtSdkStatus::kInvalidArgument;
    if (key < 0 || key >= kKeyCount)
        return OvtSdkStatus::kUnknownKey;
    const std::string name = "ResetKey." + std::to_string(key);
    if (op == 1) {
        *value = ReadInt(name, 0) != 0 ? 1 : 0;
        return 0;
    }
    // Any nonzero byte is stored as 1, so a later read gives back 1 and not the original byte.
    return WriteInt(name, *value ? 1 : 0) ? 0 : OvtSdkStatus::kStorageFailed;
}
