// Inactivity timeouts per power source, the battery suspend threshold, suspend
// and reboot, wake-up and reset keys, the power-on keyguard.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <string>
#include <vector>

namespace OrvelVantrik::PowerManagement {

// Power source names. The timeout functions take the source as a std::wstring const&, so passing
// one of these arrays builds a temporary string, and any other text compiles just as well.
inline constexpr wchar_t MainBattery[] = L"Main Battery";
inline constexpr wchar_t ACPower[] = L"AC Power";
inline constexpr wchar_t UnknownPowerSource[] = L"Unknown Power Source";
// These share the type of the source names above, so SuspendTimeout passed as a powerSource
// compiles unnoticed. The timeout itself is picked by calling its own getter or setter.
inline constexpr wchar_t UserIdleTimeout[] = L"User Idle Timeout";
inline constexpr wchar_t SystemIdleTimeout[] = L"System Idle Timeout";
inline constexpr wchar_t SuspendTimeout[] = L"Suspend Timeout";
inline constexpr wchar_t UnknownTimeout[] = L"Unknown Timeout";

OVTSDK_API unsigned long GetBatterySuspendThreshold();
OVTSDK_API void SetBatterySuspendThreshold(unsigned long percent);
OVTSDK_API int GetSuspendTimeout(std::wstring const& powerSource);
OVTSDK_API int GetSystemIdleTimeout(std::wstring const& powerSource);
OVTSDK_API int GetUserIdleTimeout(std::wstring const& powerSource);
OVTSDK_API void SetSuspendTimeout(std::wstring const& powerSource, int timeout);
OVTSDK_API void SetSystemIdleTimeout(std::wstring const& powerSource, int timeout);
OVTSDK_API void SetUserIdleTimeout(std::wstring const& powerSource, int timeout);
// The list belongs to the one source named, so pass the same powerSource when handing a value from
// it to SetSuspendTimeout.
OVTSDK_API std::vector<int> GetValidSuspendTimeouts(std::wstring const& powerSource);
OVTSDK_API std::vector<int> GetValidSystemIdleTimeouts(std::wstring const& powerSource);
OVTSDK_API std::vector<int> GetValidUserIdleTimeouts(std::wstring const& powerSource);
OVTSDK_API std::vector<std::wstring> EnumeratePowerSources();
OVTSDK_API bool Suspend();
OVTSDK_API bool ColdBoot();
OVTSDK_API bool WarmBoot();
OVTSDK_API bool GetWakeupKey(int key);
// An int and a bool convert to each other silently: SetWakeupKey(true, 5) compiles and means key
// 1, enabled.
OVTSDK_API void SetWakeupKey(int key, bool enabled);
OVTSDK_API int GetPowerOnKeyguard();
OVTSDK_API void SetPowerOnKeyguard(int value);
OVTSDK_API bool GetResetKeyEnable(int key);
OVTSDK_API void SetResetKeyEnable(int key, bool enable);

}  // namespace OrvelVantrik::PowerManagement
