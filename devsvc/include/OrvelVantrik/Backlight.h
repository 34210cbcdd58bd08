// Display and keyboard backlight settings of the handheld: intensity, on-time,
// dim-time, ambient-light threshold and staying on while on external power.
// On a device without backlight control every call here throws the common
// library's "not supported" error.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <vector>

namespace OrvelVantrik::Backlight {

OVTSDK_API bool BacklightControlSupported();

// Settings by identifier: 0 and 2 are switches (display and keyboard backlight
// always on for AC power); 4 display dim time, 8 and 10 display and keyboard
// intensity, 12 and 14 their on times, 16 and 18 their thresholds.
class OVTSDK_API BacklightControl {
public:
    BacklightControl();
    BacklightControl& operator=(BacklightControl const& other);  // copies nothing
    long GetSetting(int id) const;
    void SetSetting(int id, long value) const;
    bool GetBoolSetting(int id) const;
    void SetBoolSetting(int id, bool value) const;
};

OVTSDK_API bool GetDisplayBacklightAlwaysOnForAcPower();
OVTSDK_API void SetDisplayBacklightAlwaysOnForAcPower(bool on);
OVTSDK_API bool GetKeyboardBacklightAlwaysOnForAcPower();
OVTSDK_API void SetKeyboardBacklightAlwaysOnForAcPower(bool on);
OVTSDK_API int GetDisplayBacklightDimTime();
OVTSDK_API void SetDisplayBacklightDimTime(int ms);
OVTSDK_API int GetDisplayBacklightIntensity();
OVTSDK_API void SetDisplayBacklightIntensity(int intensity);
OVTSDK_API int GetKeyboardBacklightIntensity();
OVTSDK_API void SetKeyboardBacklightIntensity(int intensity);
OVTSDK_API int GetDisplayBacklightOnTime();
OVTSDK_API void SetDisplayBacklightOnTime(int ms);
OVTSDK_API int GetKeyboardBacklightOnTime();
OVTSDK_API void SetKeyboardBacklightOnTime(int ms);
OVTSDK_API int GetDisplayBacklightThreshold();
OVTSDK_API void SetDisplayBacklightThreshold(int threshold);
OVTSDK_API int GetKeyboardBacklightThreshold();
OVTSDK_API void SetKeyboardBacklightThreshold(int threshold);

// The times the settings accept, in ms (2147483647: never).
OVTSDK_API std::vector<long> GetValidDisplayBacklightDimTimes();
OVTSDK_API std::vector<long> GetValidDisplayBacklightOnTimes();
OVTSDK_API std::vector<long> GetValidKeyboardBacklightOnTimes();

}  // namespace OrvelVantrik::Backlight
