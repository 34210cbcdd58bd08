// The simulated security driver "SEC1:" and the standard-shell switch
// ("security" group: Level, Password, StandardShell, ServiceRunning,
// DialogsAvailable, and how often each dialog was opened). Windows registered
// with the driver hear every level change as their message, also one made by
// another program (each change counts up LevelChanges).
#include "ChangeWatch.h"
#include "Host.h"
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// IoControl serves the driver's control codes: it registers windows, changes the level after
// checking the password, reads it, and counts dialog requests. A level change is stored together
// with the LevelChanges counter and then posted to this program's registered windows; in other
// programs a watch on that counter calls TellWindows. The driver's mutex guards the windows, the
// open ids, the kernel functions and the ready event. Where both are needed, it is taken before
// the state mutex, never the other way round.
constexpr const char* kGroup = "security";
constexpr uint32_t kRegister = 0x8001200B;
constexpr uint32_t kDeregister = 0x8001200F;
constexpr uint32_t kSetLevel1 = 0x80012013;
constexpr uint32_t kSetLevel4 = 0x80012017;
constexpr uint32_t kSetLevel2 = 0x8001201B;
constexpr uint32_t kGetLevel = 0x8001201F;
constexpr uint32_t kChangeDialog = 0x80012023;
constexpr uint32_t kConfigDialog = 0x80012027;
constexpr int64_t kIdBase = int64_t(3) << 40;

struct Driver {
    std::mutex mutex;
    // Window and message together are the key, so one window may be registered with several
    // messages and must name the same one to deregister.
    std::vector<std::pair<uint32_t, uint32_t>> windows;  // window, message
    int64_t next = kIdBase;
    std::vector<int64_t> open;
    // Zero until the event is made, which takes both a running service and the kernel functions.
    uintptr_t readyEvent = 0;
    OvtSimKernel kernel{};
};
Driver& D()
{
    static auto* d = new Driver;
    return *d;
}

simstate::Values Load() { return simstate::LoadGroup(kGroup); }
bool Store(const std::string& name, const std::wstring& value) { return OvtSim::SetValue(kGroup, name, value); }

// Runs on the thread that changed the level or on the watch's thread. The list is copied so that
// the posting is done without the lock.
void TellWindows()
{
    std::vector<std::pair<uint32_t, uint32_t>> windows;
    {
        std::lock_guard lock(D().mutex);
        windows = D().windows;
    }
    for (const auto& [hwnd, msg] : windows)
        simhost::Post(hwnd, msg, 0, 0);
}

bool Running() { return simstate::GetInt(Load(), "ServiceRunning", 1) != 0; }

// Stores the level and tells the windows of this program; the other programs'
// watches see LevelChanges rise.
bool ChangeLevel(int level)
{
    // The new level is not compared with the old one, so setting the same level again is a change
    // too and the windows are told.
    const auto store = [&](simstate::Values& v, long long) {
        v["Level"] = std::to_wstring(level);
        return true;
    };
    // Any outcome other than Changed means the level was not stored, so no window hears of it.
    if (simwatch::Change(kGroup, "LevelChanges", store) != simwatch::Outcome::Changed)
        return false;
    TellWindows();
    return true;
}

// Under the driver mutex.
void MakeReadyLocked(Driver& d)
{
    // Does nothing if the event exists or there are no kernel functions yet. Service and kernel
    // can therefore come in either order, and whichever comes second makes the event. A failed
    // creation leaves 0, so the next call tries again.
    if (!d.readyEvent && d.kernel.createEvent) {
        d.readyEvent = d.kernel.createEvent(L"VrkSecurity-Ready", 1);
        if (d.readyEvent)
            d.kernel.setEvent(d.readyEvent);
    }
}

}  // namespace

void simsecurity::KernelChanged(const OvtSimKernel* kernel)
{
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    // The event must be closed through the old functions before they are cleared.
    if (!kernel) {
        if (d.readyEvent && d.kernel.closeHandle)
            d.kernel.closeHandle(d.readyEvent);
        d.readyEvent = 0;
        d.kernel = OvtSimKernel{};
        return;
    }
    d.kernel = *kernel;
    // Reads the stored state with the driver mutex held. Code that holds the state mutex must not
    // take the driver mutex, or the two could wait for each other.
    if (Running())
        MakeReadyLocked(d);
}

namespace simsec {

bool IsName(const wchar_t* name) { return name && std::wcscmp(name, L"SEC1:") == 0; }

int64_t Open(uint32_t* error)
{
    if (!Running()) {
        *error = 2;  // ERROR_FILE_NOT_FOUND: the service is not there
        return 0;
    }
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    const int64_t id = d.next++;
    d.open.push_back(id);
    *error = 0;
    return id;
}

// Ids run from 3 * 2^40 up to, but not including, 6 * 2^40. The scanner driver's, which start at
// 40 * 2^40, fall outside.
bool Owns(int64_t id) { return id >= kIdBase && id < (kIdBase << 1); }

uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    // Set first, so that every failure reports zero bytes.
    if (returned)
        *returned = 0;
    {
        Driver& d = D();
        std::lock_guard lock(d.mutex);
        // Only ids from Open that are not yet closed are served. The lock ends with this block
        // because the cases below take it again and it is not recursive.
        if (std::find(d.open.begin(), d.open.end(), id) == d.open.end())
            return 6;  // ERROR_INVALID_HANDLE
    }
    const auto* bytes = static_cast<const uint8_t*>(in);
    switch (code) {
    case kRegister:
    case kDeregister: {
        if (inSize < 8 || !in)
            return 87;
        uint32_t hwnd, msg;
        std::memcpy(&hwnd, bytes, 4);
        std::memcpy(&msg, bytes + 4, 4);
        Driver& d = D();
        // Each window registered holds the watch of changes made by other programs;
        // taken and let go of outside the lock, which the watch thread takes to tell.
        bool added = false, removed = false;
        {
            std::lock_guard lock(d.mutex);
            auto it = std::find(d.windows.begin(), d.windows.end(), std::make_pair(hwnd, msg));
            if (code == kRegister) {
                if (simstate::GetInt(Load(), "RefuseWindows", 0))
                    return 5;  // ERROR_ACCESS_DENIED
                // A pair already registered succeeds without a second watch. Watches and list
                // entries thus stay equal in number, and each removal lets go of exactly one.
                if (it == d.windows.end()) {
                    d.windows.emplace_back(hwnd, msg);
                    added = true;
                }
            } else {
                if (it == d.windows.end() || simstate::GetInt(Load(), "RefuseWindows", 0))
                    return 5;
                d.windows.erase(it);
                removed = true;
            }
        }
        if (added)
            simwatch::Watch(kGroup, "LevelChanges", [](const simstate::Values&, long long, long long) { TellWindows(); });
        if (removed)
            simwatch::Unwatch(kGroup, "LevelChanges");
        return 0;
    }
    case kSetLevel1:
    case kSetLevel2:
    case kSetLevel4: {
        std::u16string password;
        // The whole input length counts as password, without looking for a terminator; an odd last
        // byte is ignored.
        for (uint32_t i = 0; in && i + 2 <= inSize; i += 2)
            password += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        std::wstring given(password.begin(), password.end());
        const auto v = Load();
        if (given != simstate::Get(v, "Password", L""))
            return 5;  // ERROR_ACCESS_DENIED
        // The levels are 1, 2 and 4; there is no code for 3.
        const int level = code == kSetLevel1 ? 1 : code == kSetLevel2 ? 2 : 4;
        return ChangeLevel(level) ? 0 : 29;  // ERROR_WRITE_FAULT
    }
    case kGetLevel: {
        if (!out || outSize < 4)
            return 87;
        const uint32_t level = static_cast<uint32_t>(simstate::GetInt(Load(), "Level", 1));
        std::memcpy(out, &level, 4);
        if (returned)
            *returned = 4;
        return 0;
    }
    case kChangeDialog:
    case kConfigDialog: {
        const auto v = Load();
        if (simstate::GetInt(v, "DialogsAvailable", 1) == 0)
            return 50;  // ERROR_NOT_SUPPORTED
        const std::string name = code == kChangeDialog ? "ChangeDialogOpened" : "ConfigDialogOpened";
        // No dialog is shown. The request is only counted, from 1 the first time, so that it can
        // be checked afterwards.
        return Store(name, std::to_wstring(simstate::GetInt(v, name, 0) + 1)) ? 0 : 29;
    }
    default:
        return 50;
    }
}

void Close(int64_t id)
{
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    d.open.erase(std::remove(d.open.begin(), d.open.end(), id), d.open.end());
}

}  // namespace simsec

extern "C" unsigned long Standardshell_Enable() { return Store("StandardShell", L"1") ? 0 : OvtSdkStatus::kStorageFailed; }
extern "C" unsigned long Standardshell_Disable() { return Store("StandardShell", L"0") ? 0 : OvtSdkStatus::kStorageFailed; }

namespace OvtSim {

bool SetSecurityServiceRunning(bool running)
{
    // Open reads this value each time, so a stop takes effect at the next open, while ids already
    // open go on being served.
    if (!Store("ServiceRunning", running ? L"1" : L"0"))
        return false;
    // Makes the event if the kernel functions came while the service was stopped.
    if (running) {
        Driver& d = D();
        std::lock_guard lock(d.mutex);
        MakeReadyLocked(d);
    }
    return true;
}

bool SetSecurityLevel(int level)
{
    // Sets the level directly, without the password that the control codes ask for; any number but
    // 1, 2 and 4 is refused.
    return (level == 1 || level == 2 || level == 4) && ChangeLevel(level);
}

}  // namespace OvtSim
