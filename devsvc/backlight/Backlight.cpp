// Backlight settings: a thin typed layer over the common library's three
// backlight calls, and the list of valid times.
#include <OrvelVantrik/Backlight.h>

#include "OvtSdkCommon.h"

#include <cstdint>
#include <limits>

namespace OrvelVantrik::Backlight {

namespace {

// Times in milliseconds, shared by the three list getters at the end. The last entry is the
// largest 32-bit value, which is also the largest SetSetting lets through.
const std::vector<long>& ValidTimes()
{
    static const std::vector<long> times = {0, 5000, 10000, 15000, 30000, 60000, 120000, 180000, 240000, 300000,
                                            2147483647};
    return times;
}

// Asks for backlight support before handing out a copy of the list, so a caller may change its
// vector without touching the shared one.
std::vector<long> CheckedValidTimes()
{
    if (backlight_Supported() == 0)
        ovtsdkerrors_throwError(OvtSdkStatus::kNotSupported);
    return ValidTimes();
}

}  // namespace

bool BacklightControlSupported() { return backlight_Supported() == 1; }

// Support is checked here, once per object. The free functions below build a new object for each
// call, so each of them makes this check before it reads or writes a setting.
BacklightControl::BacklightControl()
{
    if (backlight_Supported() == 0)
        ovtsdkerrors_throwError(OvtSdkStatus::kNotSupported);
}

// Nothing is copied: the accessors here work only from the id they are given and the library's own
// values.
BacklightControl& BacklightControl::operator=(BacklightControl const&) { return *this; }

long BacklightControl::GetSetting(int id) const
{
    int32_t v = 0;
    // The first argument picks the direction: 1 reads into v, 0 in SetSetting writes from it. The
    // boolean pair follows the same pattern.
    ovtsdkerrors_throwError(backlight_Setting(1, id, &v));
    return v;
}

void BacklightControl::SetSetting(int id, long value) const
{
    // The device keeps 32-bit values; a wider one cannot be meant.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ovtsdkerrors_throwError(OvtSdkStatus::kValueNotAllowed);
    int32_t v = static_cast<int32_t>(value);
    ovtsdkerrors_throwError(backlight_Setting(0, id, &v));
}

bool BacklightControl::GetBoolSetting(int id) const
{
    int32_t v = 0;
    ovtsdkerrors_throwError(backlight_BoolSetting(1, id, &v));
    // Only exactly 1 counts as on; another value reads as false.
    return v == 1;
}

void BacklightControl::SetBoolSetting(int id, bool value) const
{
    int32_t v = value ? 1 : 0;
    ovtsdkerrors_throwError(backlight_BoolSetting(0, id, &v));
}

// The ids pair each getter with its setter and must stay the same in both. Ids 0 and 2 go through
// the boolean call, 4 and up through the numeric one.
bool GetDisplayBacklightAlwaysOnForAcPower() { return BacklightControl().GetBoolSetting(0); }
void SetDisplayBacklightAlwaysOnForAcPower(bool on) { BacklightControl().SetBoolSetting(0, on); }
bool GetKeyboardBacklightAlwaysOnForAcPower() { return BacklightControl().GetBoolSetting(2); }
void SetKeyboardBacklightAlwaysOnForAcPower(bool on) { BacklightControl().SetBoolSetting(2, on); }
// The narrowing to int loses nothing, as GetSetting fills its long from a 32-bit value.
int GetDisplayBacklightDimTime() { return static_cast<int>(BacklightControl().GetSetting(4)); }
void SetDisplayBacklightDimTime(int ms) { BacklightControl().SetSetting(4, ms); }
int GetDisplayBacklightIntensity() { return static_cast<int>(BacklightControl().GetSetting(8)); }
void SetDisplayBacklightIntensity(int intensity) { BacklightControl().SetSetting(8, intensity); }
int GetKeyboardBacklightIntensity() { return static_cast<int>(BacklightControl().GetSetting(10)); }
void SetKeyboardBacklightIntensity(int intensity) { BacklightControl().SetSetting(10, intensity); }
int GetDisplayBacklightOnTime() { return static_cast<int>(BacklightControl().GetSetting(12)); }
void SetDisplayBacklightOnTime(int ms) { BacklightControl().SetSetting(12, ms); }
int GetKeyboardBacklightOnTime() { return static_cast<int>(BacklightControl().GetSetting(14)); }
void SetKeyboardBacklightOnTime(int ms) { BacklightControl().SetSetting(14, ms); }
int GetDisplayBacklightThreshold() { return static_cast<int>(BacklightControl().GetSetting(16)); }
void SetDisplayBacklightThreshold(int threshold) { BacklightControl().SetSetting(16, threshold); }
int GetKeyboardBacklightThreshold() { return static_cast<int>(BacklightControl().GetSetting(18)); }
void SetKeyboardBacklightThreshold(int threshold) { BacklightControl().SetSetting(18, threshold); }

std::vector<long> GetValidDisplayBacklightDimTimes() { return CheckedValidTimes(); }
std::vector<long> GetValidDisplayBacklightOnTimes() { return CheckedValidTimes(); }
std::vector<long> GetValidKeyboardBacklightOnTimes() { return CheckedValidTimes(); }

}  // namespace OrvelVantrik::Backlight
