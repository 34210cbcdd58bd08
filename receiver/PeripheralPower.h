// The handheld's peripheral power lines (receiver, network module and their
// serial lines) and the "PCO1:" switch.
#pragma once

#include "receiver/OemPowerService.h"

#include <cstdint>
#include <map>

class CPeripheralPower {
public:
    explicit CPeripheralPower(IOemPowerService& service) : service_(service) {}

    // 0 success, 1 failure or not supported, 2 out of range or refused, 3 refused.
    int SetPower(uint32_t line, bool on);
    // Lines 7 to 16 only. 0 success, 1 failure or not supported, 2 refused.
    int SetLineOption(uint32_t line, uint32_t value);
    // 0 when "PCO1:" is in the requested state afterwards, 1 on failure.
    int SetPcoPower(bool on);

    enum class Platform { kNone = 0, kPowerService = 1, kRovalinkPro = 2 };
    Platform DetectedPlatform();

    static constexpr uint32_t kLineCount = 17;
    static uint32_t LineIdentifier(uint32_t line);

private:
    void Initialise();

    IOemPowerService& service_;
    bool initialised_ = false;
    Platform platform_ = Platform::kNone;
    int controllerKind0_ = -1, controllerKind1_ = -1;
    std::map<uint32_t, bool> remembered_;
    bool pcoOn_ = false;
};

// The program's one set of lines, on the service installed for the process
// (the simulated driver without a power service unless one is installed).
void InstallOemPowerService(IOemPowerService* service);
int SetPeripheralPower(uint32_t line, bool on);
int SetPeripheralLineOption(uint32_t line, uint32_t value);
int SetPcoPower(bool on);
