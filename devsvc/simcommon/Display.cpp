// The simulated display ("display" group): its rotation, the rotations it
// offers, the touch screen. Every rotation counts up RotationCount, so a watcher
// in each program can tell one made elsewhere from its own.
#include "ChangeWatch.h"
#include "Host.h"
#include "OvtSdkSimulator.h"
#include "State.h"

#include <cstring>

namespace {

// Answers display requests from values in the state group. Both ways to rotate,
// ovtsim_ChangeDisplaySettings and RotateDisplay, end in Rotate, which checks and stores the
// orientation through simwatch::Change and then posts the notice itself. For a rotation made by
// another process, the watch set by ovtsim_WatchDisplay posts the same notice. Orientations are
// coded 0, 1, 2 and 4 for 0, 90, 180 and 270 degrees, so the offered turns fit in a three-bit
// mask.
constexpr const char* kGroup = "display";
constexpr uint32_t kCdsTest = 0x00000002;
constexpr uint32_t kDmDisplayOrientation = 0x00800000;
constexpr uint32_t kDmDisplayQueryOrientation = 0x01000000;
constexpr int32_t kBadMode = -2;
constexpr int32_t kBadParam = -5;
constexpr int32_t kFailed = -1;
constexpr size_t kSizeAt = 68, kFieldsAt = 72, kOrientationAt = 188, kModeSize = 192;

void TellRotation() { simhost::Post(0xFFFF, 0x001A, 0x3002, 0); }

// Copies the bytes, so the caller's buffer needs no particular alignment.
uint32_t Get32(const uint8_t* p, size_t at)
{
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
void Put32(uint8_t* p, size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }

// 0 or a negative DISP_CHANGE code.
int32_t Rotate(uint32_t orientation)
{
    // Tells apart the two reasons for Declined: still 0 when the display already stands that way,
    // kBadMode when the turn is not offered.
    int32_t refused = 0;
    const auto turn = [&](simstate::Values& v, long long) {
        const uint32_t offered = static_cast<uint32_t>(simstate::GetInt(v, "Rotations", 7));
        // Zero is accepted whatever the mask says; anything else must be a single offered bit. For
        // 3, 3 & 2 is 2, so it is refused; with a mask of 5, orientation 2 is refused because 2 &
        // 5 is 0.
        if (orientation != 0 && (orientation & (orientation - 1) || !(orientation & offered & 7)))
            refused = kBadMode;
        else if (simstate::GetInt(v, "Orientation", 0) == orientation)
            return false;  // already so: nothing changes, nobody is told
        else
            v["Orientation"] = std::to_wstring(orientation);
        return refused == 0;
    };
    switch (simwatch::Change(kGroup, "RotationCount", turn)) {
    // The notice goes out after Change has returned and released its locks.
    case simwatch::Outcome::Changed: TellRotation(); return 0;
    case simwatch::Outcome::Declined: return refused;
    case simwatch::Outcome::NotSaved: break;
    }
    return kFailed;
}

}  // namespace

extern "C" int32_t ovtsim_ChangeDisplaySettings(void* mode, uint32_t flags)
{
    auto* m = static_cast<uint8_t*>(mode);
    if (!m || (Get32(m, kSizeAt) & 0xFFFF) != kModeSize)
        return kBadParam;
    const uint32_t fields = Get32(m, kFieldsAt);
    const auto v = simstate::LoadGroup(kGroup);
    if (flags & kCdsTest) {
        // A test call changes nothing on the display and only fills in the orientation field. If
        // both field bits are set, the query for the offered rotations wins.
        if (fields & kDmDisplayQueryOrientation)
            Put32(m, kOrientationAt, static_cast<uint32_t>(simstate::GetInt(v, "Rotations", 7)) & 7);
        else if (fields & kDmDisplayOrientation)
            Put32(m, kOrientationAt, static_cast<uint32_t>(simstate::GetInt(v, "Orientation", 0)));
        else
            return kBadParam;
        return 0;
    }
    if (!(fields & kDmDisplayOrientation))
        return kBadParam;
    return Rotate(Get32(m, kOrientationAt));
}

extern "C" void ovtsim_WatchDisplay(int on)
{
    // Each call with on set adds a hold, so it needs its own call with 0 before the watch ends.
    if (on)
        simwatch::Watch(kGroup, "RotationCount", [](const simstate::Values&, long long, long long) { TellRotation(); });
    else
        simwatch::Unwatch(kGroup, "RotationCount");
}

extern "C" unsigned long system_TouchscreenStatus(int32_t* installed, int32_t* enabled)
{
    if (!installed || !enabled)
        return OvtSdkStatus::kInvalidArgument;
    const auto v = simstate::LoadGroup(kGroup);
    *installed = simstate::GetInt(v, "TouchInstalled", 1) != 0;
    *enabled = simstate::GetInt(v, "TouchEnabled", 1) != 0;
    return 0;
}

extern "C" unsigned long system_EnableTouchscreen(int32_t enable)
{
    // The lock covers load and save, so a change made by another holder of it in between cannot be
    // overwritten.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (simstate::GetInt(v, "TouchInstalled", 1) == 0)
        return OvtSdkStatus::kNoDevice;
    v["TouchEnabled"] = enable ? L"1" : L"0";
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

std::vector<std::pair<std::wstring, std::wstring>> DisplayManager::GetDisplayProperties()
{
    const auto v = simstate::LoadGroup(kGroup);
    const long long orientation = simstate::GetInt(v, "Orientation", 0);
    // A quarter turn either way swaps the sides: 480 by 640 becomes 640 by 480.
    const bool turned = orientation == 1 || orientation == 4;
    const int degrees = orientation == 1 ? 90 : orientation == 2 ? 180 : orientation == 4 ? 270 : 0;
    return {
        {L"Width", turned ? L"640" : L"480"},
        {L"Height", turned ? L"480" : L"640"},
        {L"Bits Per Pixel", L"16"},
        {L"Rotation", std::to_wstring(degrees)},
        {L"Touch Screen", simstate::GetInt(v, "TouchInstalled", 1) == 0   ? L"None"
                          : simstate::GetInt(v, "TouchEnabled", 1) != 0 ? L"Enabled"
                                                                          : L"Disabled"},
    };
}

namespace OvtSim {

bool SetDisplayRotations(uint32_t mask)
{
    return mask <= 7 && SetValue(kGroup, "Rotations", std::to_wstring(mask));
}

bool RotateDisplay(int degrees)
{
    // 8 marks an angle that is not a quarter turn, such as 45 or 360, and is refused without
    // touching the state.
    const uint32_t orientation = degrees == 0 ? 0 : degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 4 : 8;
    return orientation != 8 && Rotate(orientation) == 0;
}

void BroadcastSettingChange(uint32_t wParam) { simhost::Post(0xFFFF, 0x001A, wParam, 0); }

}  // namespace OvtSim
