/*
 * Switches the peripheral lines through the OEM service and reduces its result words to a few
 * codes for the callers. The first line call detects the platform, once; without the power
 * service, line calls fail with 1. The free functions at the end share one CPeripheralPower, built
 * on first use and guarded by gMutex.
 */
#include "receiver/PeripheralPower.h"

#include <memory>
#include <mutex>

namespace {
constexpr uint32_t kIdentifiers[CPeripheralPower::kLineCount] = {63, 64, 65, 66, 73, 75, 96, 67, 69,
                                                                 70, 71, 72, 74, 76, 90, 92, 94};
}

uint32_t CPeripheralPower::LineIdentifier(uint32_t line)
{
    return line < kLineCount ? kIdentifiers[line] : 0;
}

void CPeripheralPower::Initialise()
{
    if (initialised_) return;
    initialised_ = true;
    remembered_.clear();
    uint32_t count = 0, second = 0;
    // The power service is asked first; when it is present, the platform name is not looked at.
    if (service_.QueryEntryCount(count, second) && count != 0 && second != 0) {
        platform_ = Platform::kPowerService;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t kind = 0, valid = 0;
            if (!service_.QueryEntryKind(i, kind, valid) || !valid) continue;
            if (kind == 0) controllerKind0_ = int(i);
            if (kind == 1) controllerKind1_ = int(i);
        }
        return;
    }
    std::wstring name;
    uint32_t bytes = 0;
    const std::wstring rovalink = L"ROVALINK PRO";
    // Both the byte count and the text must match: 12 characters and the NUL make 26 bytes.
    if (service_.PlatformName(name, bytes) && bytes == (rovalink.size() + 1) * sizeof(char16_t) && name == rovalink)
        platform_ = Platform::kRovalinkPro;
}

CPeripheralPower::Platform CPeripheralPower::DetectedPlatform()
{
    Initialise();
    return platform_;
}

int CPeripheralPower::SetPower(uint32_t line, bool on)
{
    Initialise();
    if (platform_ != Platform::kPowerService) return 1;
    if (line >= kLineCount) return 2;
    const uint32_t id = LineIdentifier(line);
    auto known = remembered_.find(id);
    // Asking for the state already set does not reach the service: switching a line on twice gives
    // 0, then 3. Only successes are remembered, so a failed switch can be tried again.
    if (known != remembered_.end() && known->second == on) return on ? 3 : 2;
    switch (service_.SetLine(id, on)) {
    case 0: remembered_[id] = on; return 0;
    case 1:
    case 3:
    case 7: return 2;
    case 8: return 3;
    default: return 1;
    }
}

int CPeripheralPower::SetLineOption(uint32_t line, uint32_t value)
{
    Initialise();
    if (platform_ != Platform::kPowerService) return 1;
    if (line < 7 || line >= kLineCount) return 2;
    switch (service_.SetLineOption(LineIdentifier(line), value)) {
    case 0: return 0;
    case 1:
    case 3: return 2;
    default: return 1;
    }
}

int CPeripheralPower::SetPcoPower(bool on)
{
    uint32_t error = 0;
    int code = 0;
    if (!service_.OpenPco(error)) {
        code = 17;  // no such device: nothing to switch
    } else {
        if (pcoOn_ != on && !service_.SwitchPco(on, error)) {
            switch (error) {
            case 1: code = 15; break;
            case 50: code = 12; break;
            case 122: code = 3; break;
            case 170: code = 5; break;
            case 1003: code = 17; break;
            default: code = 1; break;
            }
        }
        service_.ClosePco();
    }
    // A missing device counts as switched, both when the open fails and on error 1003. Any other
    // error leaves pcoOn_ unchanged, so a later call tries again.
    if (code == 0 || code == 17) {
        pcoOn_ = on;
        return 0;
    }
    return 1;
}

namespace {
std::mutex gMutex;
IOemPowerService* gService = nullptr;
std::unique_ptr<CPeripheralPower> gLines;

// Call with gMutex held.
CPeripheralPower& Lines()
{
    static CSimulatedOemPower fallback;
    if (!gLines) gLines = std::make_unique<CPeripheralPower>(gService ? *gService : fallback);
    return *gLines;
}
}  // namespace

void InstallOemPowerService(IOemPowerService* service)
{
    std::lock_guard lock(gMutex);
    gService = service;
    // Drops the remembered states too, so the next line call detects the platform anew. The
    // service is not owned and must outlive its use here.
    gLines.reset();
}

int SetPeripheralPower(uint32_t line, bool on)
{
    std::lock_guard lock(gMutex);
    return Lines().SetPower(line, on);
}

int SetPeripheralLineOption(uint32_t line, uint32_t value)
{
    std::lock_guard lock(gMutex);
    return Lines().SetLineOption(line, value);
}

int SetPcoPower(bool on)
{
    std::lock_guard lock(gMutex);
    return Lines().SetPcoPower(on);
}
