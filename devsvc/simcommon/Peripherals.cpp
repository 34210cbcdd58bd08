// Peripherals of the simulated handheld ("peripherals" group): the docking
// station, the tether port, the peripheral types with their settings, and the
// paired Bluetooth serial-profile devices ("Paired.<address>").
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/Text.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kGroup = "peripherals";
// Used when the state has no "Types" value.
constexpr const wchar_t* kDefaultTypes = L"GPS,Bluetooth,WLAN,WWAN,Camera,Barcode";

// Changes made in this process wake the event at once; others are seen when its
// wait times out.
struct ChangeSignal {
    std::mutex mutex;
    std::condition_variable cv;
    // A counter and not a flag, so that several event handles can each compare it with what they
    // saw last, and one waiter does not use up the change for another.
    uint64_t generation = 0;
};
ChangeSignal& Signal()
{
    static auto* s = new ChangeSignal;
    return *s;
}
void Changed()
{
    ChangeSignal& s = Signal();
    std::lock_guard lock(s.mutex);
    s.generation++;
    s.cv.notify_all();
}

simstate::Values Load() { return simstate::LoadGroup(kGroup); }
// Stores without waking the event; the functions that change the dock or the tether call Changed
// themselves.
bool Store(const std::string& name, const std::wstring& value) { return OvtSim::SetValue(kGroup, name, value); }

struct PeripheralType {
    std::string name;  // UTF-8
};

// One record per type name, kept for the process's life (handles never dangle).
PeripheralType* Intern(const std::string& name)
{
    // The record is held by pointer and not removed, so the same name gives the same handle on
    // each call, and adding other names does not move it.
    static std::mutex mutex;
    static auto* table = new std::map<std::string, std::unique_ptr<PeripheralType>>;
    std::lock_guard lock(mutex);
    auto& slot = (*table)[name];
    if (!slot)
        slot.reset(new PeripheralType{name});
    return slot.get();
}

// Brings an address to 12 upper-case hex digits, so that pairing and unpairing build the same key:
// "00:1a:2b:3c:4d:5e" becomes "001A2B3C4D5E". Colons are skipped wherever they stand. Null,
// another character or another length gives an empty string, which callers treat as invalid.
std::string NormalAddress(const wchar_t* address)
{
    if (!address)
        return {};
    std::string out;
    for (const wchar_t* p = address; *p; p++) {
        if (*p == L':')
            continue;
        // The upper limit keeps the narrowing to char below exact, whatever the locale counts as a
        // digit.
        if (!std::iswxdigit(static_cast<wint_t>(*p)) || *p > 127)
            return {};
        out += static_cast<char>(std::towupper(static_cast<wint_t>(*p)));
    }
    return out.size() == 12 ? out : std::string();
}

// 'read' gives 'value' its direction: filled when nonzero, stored when zero. Setting 3 of kind
// "Bool" for GPS is kept as "GPS.Bool3", and a setting not stored yet reads as 0.
unsigned long Setting(void* handle, int read, const std::string& kind, int setting, int* value)
{
    if (!handle || !value || setting < 0 || setting > 255)
        return OvtSdkStatus::kInvalidArgument;
    const auto* type = static_cast<PeripheralType*>(handle);
    const std::string name = type->name + "." + kind + std::to_string(setting);
    if (read) {
        *value = static_cast<int>(simstate::GetInt(Load(), name, 0));
        return 0;
    }
    return Store(name, std::to_wstring(*value)) ? 0 : OvtSdkStatus::kStorageFailed;
}

}  // namespace

bool inDockingStationCommon() { return simstate::GetInt(Load(), "Dock", 0) != 0; }

bool tetherPortConnectedCommon()
{
    // Both answers come from one loaded copy, so the port's existence and its state belong
    // together. A device without the port throws, which callers can tell apart from a port with
    // nothing connected.
    const auto v = Load();
    if (simstate::GetInt(v, "HasTetherPort", 1) == 0)
        throw std::runtime_error("This device has no tether port.");
    return simstate::GetInt(v, "Tether", 0) != 0;
}

std::wstring dockingStationDeviceTypeCommon() { return simstate::Get(Load(), "DockType", L"Desk Dock"); }

std::wstring tetherPortDeviceTypeCommon()
{
    const auto v = Load();
    if (simstate::GetInt(v, "HasTetherPort", 1) == 0)
        throw std::runtime_error("This device has no tether port.");
    return simstate::Get(v, "TetherType", L"Tether Cable");
}

extern "C" void* Peripheral_GetType(const wchar_t* name)
{
    if (!name || !*name)
        return nullptr;
    // The added comma ends the last entry like the others, so the loop needs no special case for
    // it. For "GPS,Bluetooth," the entries are found at 0 to 3 and 4 to 13.
    const std::wstring types = simstate::Get(Load(), "Types", kDefaultTypes) + L",";
    const std::wstring wanted(name);
    size_t start = 0;
    for (size_t comma; (comma = types.find(L',', start)) != std::wstring::npos; start = comma + 1)
        if (types.compare(start, comma - start, wanted) == 0)
            return Intern(WideToUtf8(wanted));
    return nullptr;
}

extern "C" unsigned long PeripheralBoolSetting(void* handle, int read, int setting, int* value)
{
    // The limit to 0 and 1 applies to writing only, as on a read *value still holds whatever the
    // caller left there. A null pointer is left for Setting to refuse.
    if (!read && value && *value != 0 && *value != 1)
        return OvtSdkStatus::kValueNotAllowed;
    return Setting(handle, read, "Bool", setting, value);
}

extern "C" unsigned long PeripheralSetting(void* handle, int read, int setting, int* value)
{
    return Setting(handle, read, "Setting", setting, value);
}

extern "C" unsigned long Peripheral_BluetoothNativePairSPP(const wchar_t* address, const wchar_t* passkey,
                                                           const wchar_t* name, int scanner)
{
    const std::string a = NormalAddress(address);
    if (a.empty() || !passkey || !name)
        return OvtSdkStatus::kInvalidArgument;
    // The passkey is checked for length only, at most 16 characters, and is not stored.
    const std::wstring pin(passkey);
    if (pin.size() > 16)
        return OvtSdkStatus::kValueNotAllowed;
    std::wstring entry(name);
    if (scanner)
        entry += L" (scanner)";
    // A line break is refused so that the entry stays one line of text.
    if (entry.find_first_of(L"\r\n") != std::wstring::npos)
        return OvtSdkStatus::kInvalidArgument;
    // The address is the key, so pairing a device again replaces its entry.
    return Store("Paired." + a, entry) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long Peripheral_BluetoothNativeUnpairSPP(const wchar_t* address)
{
    const std::string a = NormalAddress(address);
    if (a.empty())
        return OvtSdkStatus::kInvalidArgument;
    // Held from load to save, so that a change made by another thread in between is not
    // overwritten.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (!v.erase("Paired." + a))
        return OvtSdkStatus::kNotFound;
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

// A non-null 'name' must have room for 20 wide characters: the 19 of the text and its terminator,
// which std::end includes. The returned handle must be given back to DtpUnInitializeEventCommon.
extern "C" uintptr_t DtpInitializeEventCommon(wchar_t* name)
{
    if (name) {
        const wchar_t text[] = L"OvtDockTetherChange";
        std::copy(std::begin(text), std::end(text), name);
    }
    ChangeSignal& s = Signal();
    std::lock_guard lock(s.mutex);
    // The handle carries the generation last seen, so no change between waits is lost.
    return reinterpret_cast<uintptr_t>(new std::atomic<uint64_t>(s.generation));
}

// Returns 0 for a change, 1 for a timeout and -1 for a null handle.
extern "C" int DtpWaitForEventCommon(uintptr_t event, uint32_t timeoutMs)
{
    auto* seen = reinterpret_cast<std::atomic<uint64_t>*>(event);
    if (!seen)
        return -1;
    ChangeSignal& s = Signal();
    std::unique_lock lock(s.mutex);
    // The condition is tested before sleeping, so a change made between two waits returns at once.
    // If the handle saw 4 and the counter is now 6, one call returns 0 and notes 6; both changes
    // count as one wake-up.
    const bool changed = s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.generation != *seen; });
    *seen = s.generation;
    return changed ? 0 : 1;
}

// No wait on this handle may still be running, since DtpWaitForEventCommon reads and writes
// through it.
extern "C" void DtpUnInitializeEventCommon(uintptr_t event, wchar_t*)
{
    delete reinterpret_cast<std::atomic<uint64_t>*>(event);
}

namespace OvtSim {

bool SetDockingStation(bool attached, const std::wstring& deviceType)
{
    // The type is stored before the state, so a reader that finds the dock attached also finds its
    // new type. If the first store fails, the second is not tried.
    const bool ok = Store("DockType", deviceType) && Store("Dock", attached ? L"1" : L"0");
    Changed();
    return ok;
}

bool SetTetherPort(bool connected, const std::wstring& deviceType, bool hasTetherPort)
{
    const bool ok = Store("HasTetherPort", hasTetherPort ? L"1" : L"0") && Store("TetherType", deviceType) &&
                    Store("Tether", connected ? L"1" : L"0");
    // Raised after the values are stored, so a woken waiter reads the new ones.
    Changed();
    return ok;
}

std::vector<std::pair<std::wstring, std::wstring>> PairedBluetoothDevices()
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& [name, value] : Load())
        if (name.rfind("Paired.", 0) == 0)
            out.emplace_back(Utf8ToWide(name.substr(7)), value);
    return out;
}

}  // namespace OvtSim
