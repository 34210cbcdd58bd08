// The handheld's memory sizes and identity, and the permanent data area that
// survives cold boots.
#pragma once

#include "OrvelVantrik/Events.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::System::SystemInformation {

struct OVTSDK_API PermanentDataStatus {
    int32_t Capacity;   // the most bytes the area holds
    uint32_t Size;      // bytes stored now
    uint8_t Locked;     // 1 once locked: writes are refused
};

OVTSDK_API int FreeProgramMemorySize();
OVTSDK_API int FreeStorageMemorySize();
OVTSDK_API int TotalPhysicalRAMSize();
OVTSDK_API std::wstring MachineUniqueIdentifier();
OVTSDK_API std::wstring MachineType();
OVTSDK_API std::wstring MachineModel();
// "Unknown" comes back as the empty text.
OVTSDK_API std::wstring UserSuppliedMachineName();
OVTSDK_API std::wstring UserSuppliedMachineDescription();
OVTSDK_API std::wstring UserSuppliedMachineType();
OVTSDK_API std::vector<Utility::Property> SystemInformation();
OVTSDK_API PermanentDataStatus GetPermanentDataStatus();
OVTSDK_API std::vector<char> GetPermanentData();
OVTSDK_API void SetPermanentData(std::vector<char> const& data);
OVTSDK_API void LockPermanentData();

}  // namespace OrvelVantrik::System::SystemInformation
