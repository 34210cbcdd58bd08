// System information: forwards to the common library's system manager and its
// permanent-data functions.
#include "OrvelVantrik/SystemInformation.h"

#include "OvtSdkCommon.h"

namespace OrvelVantrik::System::SystemInformation {
namespace {
// Asks for the instance on each call, so no pointer to the manager is kept here.
SystemManager& Sm() { return *SystemManager::GetInstance(); }

// The match is exact and case-sensitive: "Unknown" becomes empty, "unknown" passes unchanged. Only
// the user-supplied name and description go through it; MachineType and MachineModel hand on what
// the manager gave.
std::wstring UnknownAsEmpty(std::wstring s) { return s == L"Unknown" ? std::wstring() : s; }
}  // namespace

int FreeProgramMemorySize() { return Sm().GetFreeProgramMemorySize(); }
int FreeStorageMemorySize() { return Sm().GetFreeStorageMemorySize(); }
int TotalPhysicalRAMSize() { return Sm().GetTotalPhysicalRAMSize(); }

std::wstring MachineUniqueIdentifier()
{
    // Starts empty, so a manager that leaves it untouched yields an empty string rather than an
    // exception.
    std::wstring id;
    Sm().GetMachineUniqueIdentifier(id);
    return id;
}

std::wstring MachineType()
{
    std::wstring s;
    Sm().GetMachineType(s);
    return s;
}

std::wstring MachineModel()
{
    std::wstring s;
    Sm().GetMachineModel(s);
    return s;
}

std::wstring UserSuppliedMachineName()
{
    std::wstring s;
    Sm().GetUserSuppliedMachineName(s);
    return UnknownAsEmpty(std::move(s));
}

std::wstring UserSuppliedMachineDescription()
{
    std::wstring s;
    Sm().GetUserSuppliedMachineDescription(s);
    return UnknownAsEmpty(std::move(s));
}

// The machine type the user supplies is the name the user supplies.
std::wstring UserSuppliedMachineType() { return UserSuppliedMachineName(); }

std::vector<Utility::Property> SystemInformation()
{
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    Sm().GetSystemInformation(pairs);
    std::vector<Utility::Property> out;
    out.reserve(pairs.size());
    // The reference is non-const so that the strings can be moved out; pairs is not read again
    // afterwards. The manager's order is kept.
    for (auto& p : pairs)
        out.push_back({std::move(p.first), std::move(p.second)});
    return out;
}

PermanentDataStatus GetPermanentDataStatus()
{
    // Zeroed first, so no field is indeterminate whatever the call fills in.
    PermanentDataStatus s{};
    ovtsdkerrors_throwError(system_GetPermanentDataStatus(&s.Capacity, &s.Size, &s.Locked));
    return s;
}

std::vector<char> GetPermanentData()
{
    // The buffer is sized by Size, the bytes in use, not by Capacity: with Capacity 128 and Size 5
    // the result has 5 bytes. With Size 0 the read is skipped and an empty vector returned.
    const PermanentDataStatus s = GetPermanentDataStatus();
    std::vector<char> data(s.Size, 0);
    if (s.Size > 0)
        ovtsdkerrors_throwError(system_ReadPermanentData(data.data(), s.Size));
    return data;
}

// data() of an empty vector may be null: the common library takes (null, 0) as an empty area.
void SetPermanentData(std::vector<char> const& data)
{
    ovtsdkerrors_throwError(system_WritePermanentData(data.data(), static_cast<uint32_t>(data.size())));
}

void LockPermanentData() { ovtsdkerrors_throwError(system_LockPermanentData()); }

}  // namespace OrvelVantrik::System::SystemInformation
