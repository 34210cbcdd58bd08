// Power management: each function forwards to the common library's power manager.
#include "OrvelVantrik/PowerManagement.h"

#include "OvtSdkCommon.h"

namespace OrvelVantrik::PowerManagement {
namespace {
// Looks the instance up again on each call, so no pointer to it is kept between calls. The
// dereference relies on GetInstance() returning a non-null pointer.
PowerManagementManager& Pm() { return *PowerManagementManager::GetInstance(); }
}  // namespace

unsigned long GetBatterySuspendThreshold() { return Pm().GetBatterySuspendThreshold(); }
void SetBatterySuspendThreshold(unsigned long percent) { Pm().SetBatterySuspendThreshold(percent); }
int GetSuspendTimeout(std::wstring const& s) { return Pm().GetSuspendTimeout(s); }
int GetSystemIdleTimeout(std::wstring const& s) { return Pm().GetSystemIdleTimeout(s); }
int GetUserIdleTimeout(std::wstring const& s) { return Pm().GetUserIdleTimeout(s); }
void SetSuspendTimeout(std::wstring const& s, int t) { Pm().SetSuspendTimeout(s, t); }
void SetSystemIdleTimeout(std::wstring const& s, int t) { Pm().SetSystemIdleTimeout(s, t); }
void SetUserIdleTimeout(std::wstring const& s, int t) { Pm().SetUserIdleTimeout(s, t); }
std::vector<int> GetValidSuspendTimeouts(std::wstring const& s) { return Pm().GetValidSuspendTimeouts(s); }
std::vector<int> GetValidSystemIdleTimeouts(std::wstring const& s) { return Pm().GetValidSystemIdleTimeouts(s); }
std::vector<int> GetValidUserIdleTimeouts(std::wstring const& s) { return Pm().GetValidUserIdleTimeouts(s); }
std::vector<std::wstring> EnumeratePowerSources() { return Pm().EnumeratePowerSources(); }
bool Suspend() { return Pm().Suspend(); }
bool ColdBoot() { return Pm().ColdBoot(); }
bool WarmBoot() { return Pm().WarmBoot(); }
bool GetWakeupKey(int key) { return Pm().GetWakeupKey(key); }
void SetWakeupKey(int key, bool enabled) { Pm().SetWakeupKey(key, enabled); }

int GetPowerOnKeyguard()
{
    int value = 0;
    // The library returns an error code and delivers the setting through its reference parameter.
    // The code goes to ovtsdkerrors_throwError before value is returned, so a caller gets the
    // setting only if that check comes back normally.
    ovtsdkerrors_throwError(Pm().GetPowerOnKeyguard(value));
    return value;
}

void SetPowerOnKeyguard(int value) { ovtsdkerrors_throwError(Pm().SetPowerOnKeyguard(value)); }

bool GetResetKeyEnable(int key)
{
    unsigned char value = 0;
    // The first argument chooses the direction: 1 reads the key's setting into the byte, and 0 in
    // SetResetKeyEnable writes it from there.
    ovtsdkerrors_throwError(power_ResetKeyEnable(1, key, &value));
    // Turns the library's byte into a bool, so 2 or 255 counts as enabled just as 1 does.
    return value != 0;
}

void SetResetKeyEnable(int key, bool enable)
{
    // The call takes the address of a byte, so the flag is first turned into exactly 0 or 1 in a
    // local.
    unsigned char value = enable ? 1 : 0;
    ovtsdkerrors_throwError(power_ResetKeyEnable(0, key, &value));
}

}  // namespace OrvelVantrik::PowerManagement
