// The simulated system manager: identity in "system.txt", memory figures from the
// host, the permanent data area in "PermanentData.bin".
#include "OvtSdkCommon.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

namespace {

// Answers identity questions from the "system" group with a fixed or derived fallback, and reports
// memory from the host's sysinfo and statvfs figures. The exported permanent data functions work
// on one small binary file plus a lock flag kept in the "system" group. They hold
// simstate::StateMutex for the whole operation, because ReadPermanent and Locked rely on the
// caller for it. SystemValue takes the same mutex itself, so the getters built on it must not be
// called with it held.
constexpr uint32_t kPermanentCapacity = 2048;
constexpr const wchar_t* kPermanentFile = L"\\Windows\\OvtDevice\\PermanentData.bin";

// Sizes are handed out as int, so larger figures stop at INT_MAX: 8 GiB of RAM answers 2147483647
// instead of wrapping.
int Clamp(unsigned long long bytes) { return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes); }

// Without a stored identifier the device answers one made from the host's machine
// id, so every run on one host shows the same; nothing is written for it.
std::wstring DerivedIdentifier()
{
    std::string seed = "pelagor";
    std::ifstream in("/etc/machine-id");
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        // An empty machine-id file counts like a missing one and leaves the fixed seed in place.
        if (!s.str().empty())
            seed = s.str();
    }
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The bytes are taken as unsigned char so that values from 0x80 up are not sign-extended
    // before the XOR; the multiplication is meant to wrap at 64 bits.
    for (unsigned char c : seed)
        h = (h ^ c) * 1099511628211ull;
    // The remainder has at most eleven digits and is padded with zeros, so the identifier keeps
    // one length: 42 gives OVT-00000000042-M4K2.
    return FormatW(L"OVT-%011llu-M4K2", static_cast<unsigned long long>(h % 100000000000ull));
}

std::wstring SystemValue(const std::string& name, const std::wstring& fallback)
{
    std::lock_guard lock(simstate::StateMutex());
    return simstate::Get(simstate::Load("system"), name, fallback);
}

}  // namespace

SystemManager* SystemManager::GetInstance()
{
    static SystemManager* instance = new SystemManager;  // the device's, for the whole process
    return instance;
}

int SystemManager::GetFreeProgramMemorySize()
{
    struct sysinfo si;
    // sysinfo counts in units of mem_unit bytes; widening before the multiplication keeps the
    // product from wrapping where the field is 32 bits wide.
    return sysinfo(&si) == 0 ? Clamp(static_cast<unsigned long long>(si.freeram) * si.mem_unit) : 0;
}

int SystemManager::GetFreeStorageMemorySize()
{
    simstate::EnsureRoot();
    struct statvfs vs;
    if (statvfs(DeviceRoot().c_str(), &vs) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    return Clamp(static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize);
}

int SystemManager::GetTotalPhysicalRAMSize()
{
    struct sysinfo si;
    return sysinfo(&si) == 0 ? Clamp(static_cast<unsigned long long>(si.totalram) * si.mem_unit) : 0;
}

void SystemManager::GetMachineUniqueIdentifier(std::wstring& out)
{
    out = SystemValue("MachineUniqueIdentifier", L"");
    // An identifier stored as empty text is treated like an absent one.
    if (out.empty())
        out = DerivedIdentifier();
}

void SystemManager::GetMachineType(std::wstring& out) { out = SystemValue("MachineType", L"M4K2"); }
void SystemManager::GetMachineModel(std::wstring& out) { out = SystemValue("MachineModel", L"M4K2 simulated handheld"); }
void SystemManager::GetUserSuppliedMachineName(std::wstring& out) { out = SystemValue("UserSuppliedMachineName", L"Unknown"); }
void SystemManager::GetUserSuppliedMachineDescription(std::wstring& out)
{
    out = SystemValue("UserSuppliedMachineDescription", L"Unknown");
}

void SystemManager::GetSystemInformation(std::vector<std::pair<std::wstring, std::wstring>>& out)
{
    out.clear();
    std::wstring s;
    GetMachineType(s);
    out.emplace_back(L"Machine Type", s);
    GetMachineModel(s);
    out.emplace_back(L"Machine Model", s);
    GetMachineUniqueIdentifier(s);
    out.emplace_back(L"Unique Identifier", s);
    GetUserSuppliedMachineName(s);
    out.emplace_back(L"Machine Name", s);
    out.emplace_back(L"Total RAM", std::to_wstring(GetTotalPhysicalRAMSize()));
    out.emplace_back(L"Free Program Memory", std::to_wstring(GetFreeProgramMemorySize()));
    out.emplace_back(L"Free Storage Memory", std::to_wstring(GetFreeStorageMemorySize()));
    // Locked only here: the getters above take this non-recursive mutex through SystemValue, so
    // holding it from the start would deadlock.
    std::lock_guard lock(simstate::StateMutex());
    const auto power = simstate::Load("power");
    out.emplace_back(L"Battery Level", std::to_wstring(simstate::GetInt(power, "BatteryPercent", 100)));
    out.emplace_back(L"AC Power", simstate::GetInt(power, "ACLineStatus", 0) ? L"Online" : L"Offline");
}

namespace {

bool ReadPermanent(std::string& bytes)
{
    simstate::EnsureRoot();
    bytes.clear();
    if (GetFileAttributesW(kPermanentFile) == INVALID_FILE_ATTRIBUTES)
        return true;  // never written: empty
    // One byte more than the capacity is asked for, so a file of 2049 bytes fails the size check
    // instead of passing as a full area.
    return ReadWholeFile(kPermanentFile, bytes, kPermanentCapacity + 1) && bytes.size() <= kPermanentCapacity;
}

bool Locked()
{
    return simstate::GetInt(simstate::Load("system"), "PermanentDataLocked", 0) != 0;
}

}  // namespace

extern "C" unsigned long system_GetPermanentDataStatus(int32_t* capacity, uint32_t* size, uint8_t* locked)
{
    if (!capacity || !size || !locked)
        return OvtSdkStatus::kInvalidArgument;
    std::lock_guard lock(simstate::StateMutex());
    std::string bytes;
    if (!ReadPermanent(bytes))
        return OvtSdkStatus::kStorageFailed;
    *capacity = static_cast<int32_t>(kPermanentCapacity);
    *size = static_cast<uint32_t>(bytes.size());
    *locked = Locked() ? 1 : 0;
    return 0;
}

extern "C" unsigned long system_ReadPermanentData(char* buffer, uint32_t size)
{
    if (!buffer && size > 0)
        return OvtSdkStatus::kInvalidArgument;
    std::lock_guard lock(simstate::StateMutex());
    std::string bytes;
    if (!ReadPermanent(bytes))
        return OvtSdkStatus::kStorageFailed;
    // The stored length is not handed back here; a caller learns it from
    // system_GetPermanentDataStatus. A larger buffer is accepted and its tail left untouched.
    if (size < bytes.size())
        return OvtSdkStatus::kBufferTooSmall;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}

extern "C" unsigned long system_WritePermanentData(const char* data, uint32_t size)
{
    if (!data && size > 0)
        return OvtSdkStatus::kInvalidArgument;
    if (size > kPermanentCapacity)
        return OvtSdkStatus::kTooLarge;
    std::lock_guard lock(simstate::StateMutex());
    if (Locked())
        return OvtSdkStatus::kLocked;
    // The outer folder comes first, since CreateDirectoryW makes one level at a time.
    for (const wchar_t* folder : {L"\\Windows", simstate::kFolder})
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder);
    return SafeWriteFile(kPermanentFile, std::string_view(size ? data : "", size)).ok ? 0 : OvtSdkStatus::kStorageFailed;
}

// Sets the flag that makes system_WritePermanentData answer kLocked; reading still works. Locking
// twice succeeds, and no function here clears the flag.
extern "C" unsigned long system_LockPermanentData()
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load("system");
    v["PermanentDataLocked"] = L"1";
    return simstate::Save("system", v) ? 0 : OvtSdkStatus::kStorageFailed;
}
