// Backlight settings of the simulated handheld ("backlight" group: Supported,
// Setting<id> and Bool<id>).
#include "OvtSdkSimulator.h"
#include "State.h"

#include <algorithm>
#include <string>

namespace {

// Reads and writes the backlight values in the state group for two exported entry points that
// share one path: check the pointer and id, check that the group reports support, check the value
// when writing, then hand over to Access. Numeric ids and switch ids do not overlap, so an id that
// one entry point takes is refused by the other. Failures come back as OvtSdkStatus codes, success
// as 0.
constexpr const char* kGroup = "backlight";

bool IsTime(int id) { return id == 4 || id == 12 || id == 14; }
bool IsNumber(int id) { return IsTime(id) || id == 8 || id == 10 || id == 16 || id == 18; }
bool IsSwitch(int id) { return id == 0 || id == 2; }

int32_t Default(int id)
{
    switch (id) {
    case 4: return 15000;
    case 8:
    case 10: return 80;
    case 12:
    case 14: return 30000;
    default: return 50;  // thresholds
    }
}

bool Allowed(int id, int32_t value)
{
    // Times must equal a listed entry, so 15000 passes and 20000 is refused; the other numeric ids
    // take 0 to 100.
    if (IsTime(id)) {
        static const int32_t times[] = {0, 5000, 10000, 15000, 30000, 60000, 120000, 180000, 240000, 300000,
                                        2147483647};
        return std::find(std::begin(times), std::end(times), value) != std::end(times);
    }
    return value >= 0 && value <= 100;
}

unsigned long Access(int get, const std::string& name, int32_t* value, int32_t fallback)
{
    if (get) {
        *value = static_cast<int32_t>(simstate::GetInt(simstate::LoadGroup(kGroup), name, fallback));
        return 0;
    }
    return OvtSim::SetValue(kGroup, name, std::to_wstring(*value)) ? 0 : OvtSdkStatus::kStorageFailed;
}

}  // namespace

extern "C" int backlight_Supported()
{
    return simstate::GetInt(simstate::LoadGroup(kGroup), "Supported", 1) != 0 ? 1 : 0;
}

extern "C" unsigned long backlight_Setting(int get, int id, int32_t* value)
{
    if (!value || !IsNumber(id))
        return OvtSdkStatus::kInvalidArgument;
    if (!backlight_Supported())
        return OvtSdkStatus::kNotSupported;
    // Only writes are checked: a read overwrites *value, so whatever the caller left in it does
    // not matter.
    if (!get && !Allowed(id, *value))
        return OvtSdkStatus::kValueNotAllowed;
    return Access(get, "Setting" + std::to_string(id), value, Default(id));
}

extern "C" unsigned long backlight_BoolSetting(int get, int id, int32_t* value)
{
    if (!value || !IsSwitch(id))
        return OvtSdkStatus::kInvalidArgument;
    if (!backlight_Supported())
        return OvtSdkStatus::kNotSupported;
    if (!get && *value != 0 && *value != 1)
        return OvtSdkStatus::kValueNotAllowed;
    return Access(get, "Bool" + std::to_string(id), value, 0);
}
