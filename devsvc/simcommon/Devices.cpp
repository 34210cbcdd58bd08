// Devices of the simulated handheld: a present device is a file in
// "\Windows\OvtDevice\Active" named like the device without its colon ("COM3"),
// holding its interface class (empty: serial port). A watcher turns files that
// come and go into announcements through the host the device library installed.
#include "OvtSdkSimulator.h"
#include "Capture.h"
#include "ChangeWatch.h"
#include "Host.h"
#include "Mailbox.h"
#include "RemotePort.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Registry.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Keeps the simulated devices as files and links them to the device library. PlugDevice and
// UnplugDevice only change the folder; the watch thread sees the change and calls the installed
// host's deviceChanged. Driver requests are routed by name on open and by id afterwards, first to
// simrpd, simsec and simcapture, then to the table of plain ports kept here. ovtsim_SetHost has to
// come before ovtsim_StartDeviceWatch if the devices already present are to be announced, because
// an announcement without a host is dropped.
constexpr const wchar_t* kSerialClass = L"{CC5195AC-BA49-48A0-BE17-DF6D1B0173DD}";

// "COM3" / "\$device\COM12:" / "COM3:" -> prefix and index; false for anything else.
bool SplitDevice(std::wstring name, std::wstring* prefix, int* index)
{
    const std::wstring bus = L"\\$device\\";
    if (name.compare(0, bus.size(), bus) == 0)
        name.erase(0, bus.size());
    if (!name.empty() && name.back() == L':')
        name.pop_back();
    // Three letters and one to three digits: "COM3" has 4 characters, "COM254" has 6. The bus
    // prefix and the colon are already gone here.
    if (name.size() < 4 || name.size() > 6)
        return false;
    for (size_t i = 0; i < 3; i++)
        if (!(name[i] >= L'A' && name[i] <= L'Z'))
            return false;
    int n = 0;
    for (size_t i = 3; i < name.size(); i++) {
        if (name[i] < L'0' || name[i] > L'9')
            return false;
        n = n * 10 + (name[i] - L'0');
    }
    if (n > 254)
        return false;
    if (prefix)
        *prefix = name.substr(0, 3);
    if (index)
        *index = n;
    return true;
}

// Rebuilds the name from its parsed parts, so "COM03" becomes "COM3". Callers that list or watch
// the folder compare the result with the file's own name and so accept just this one spelling.
// Empty when SplitDevice refuses the name.
std::wstring FileNameOf(const std::wstring& device)
{
    std::wstring prefix;
    int index = 0;
    return SplitDevice(device, &prefix, &index) ? prefix + std::to_wstring(index) : std::wstring();
}

bool IsSerialPrefix(const std::wstring& p) { return p == L"COM" || p == L"GPD" || p == L"BSP"; }

// The host's callbacks run under the shared lock and ovtsim_SetHost takes it exclusively, so a
// host is not replaced while a call into it is still running.
struct Host {
    std::shared_mutex mutex;
    OvtSimHost host{};
    bool installed = false;
};
Host& TheHost()
{
    static auto* h = new Host;  // outlives exit
    return *h;
}

void Announce(const std::wstring& device, const std::wstring& interfaceClass, bool attached)
{
    Host& h = TheHost();
    // Held during the callback as well, so deviceChanged must not call ovtsim_SetHost on this
    // thread: it would wait for its own shared lock.
    std::shared_lock lock(h.mutex);
    if (h.installed && h.host.deviceChanged)
        h.host.deviceChanged(device.c_str(), interfaceClass.empty() ? kSerialClass : interfaceClass.c_str(),
                             attached ? 1 : 0);
}

std::wstring ClassOf(const std::wstring& fileName)
{
    std::string text;
    if (!ReadWholeFile(std::wstring(simstate::kActiveFolder) + L"\\" + fileName, text, 256))
        return {};
    // Trailing line ends and spaces are dropped, so a class written by a text editor still
    // matches. A file holding nothing else gives an empty class, which Announce reports as a
    // serial port.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return Utf8ToWide(text);
}

struct Watcher {
    std::mutex mutex;  // start and stop
    std::thread thread;
    int inotifyFd = -1;
    int stopFd = -1;
    std::map<std::wstring, std::wstring> classes;  // file name -> interface class, watcher thread only after start
};
Watcher& TheWatcher()
{
    static auto* w = new Watcher;
    return *w;
}

void WatchLoop(Watcher* w)
{
    simstate::RunInotifyLoop(w->inotifyFd, w->stopFd, [w](const char* name, uint32_t mask) {
        const std::wstring file = Utf8ToWide(name);
        std::wstring prefix;
        int index = 0;
        if (!SplitDevice(file, &prefix, &index) || FileNameOf(file) != file)
            return;  // temporary files of a safe write, stray names
        const std::wstring device = OvtSim::PortName(prefix, index);
        // A file created in place and one renamed into the folder both count as an arrival.
        if (mask & (IN_MOVED_TO | IN_CREATE)) {
            const std::wstring cls = ClassOf(file);
            w->classes[file] = cls;
            Announce(device, cls, true);
        } else if (mask & (IN_MOVED_FROM | IN_DELETE)) {
            // The file is already gone, so its class has to come from what was remembered on
            // arrival. If none was, the empty string makes Announce use the serial class.
            auto it = w->classes.find(file);
            const std::wstring cls = it == w->classes.end() ? std::wstring() : it->second;
            Announce(device, cls, false);
        }
    });
}

std::optional<std::string> ActiveHostFolder()
{
    simstate::EnsureRoot();
    // Parents come before children, so each folder exists by the time the next one is created
    // inside it.
    for (const wchar_t* folder : {L"\\Windows", simstate::kFolder, simstate::kActiveFolder})
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder);
    return ResolveHostPath(simstate::kActiveFolder);
}

// Open instances of the simulated drivers.
struct Drivers {
    std::mutex mutex;
    std::map<int64_t, std::wstring> open;
    // Starts at 1 because ovtsim_DriverOpen returns 0 for a failed open.
    int64_t next = 1;
};
Drivers& TheDrivers()
{
    static auto* d = new Drivers;
    return *d;
}

}  // namespace

// Returns 0 when no host is installed or the host has no postMessage, so callers need not check
// for a host first.
int simhost::Post(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    Host& h = TheHost();
    std::shared_lock lock(h.mutex);
    return h.installed && h.host.postMessage ? h.host.postMessage(hwnd, msg, wParam, lParam) : 0;
}

// Keeps the shared lock until the host's sendMessage returns; an ovtsim_SetHost on another thread
// waits that long.
intptr_t simhost::Send(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    Host& h = TheHost();
    std::shared_lock lock(h.mutex);
    return h.installed && h.host.sendMessage ? h.host.sendMessage(hwnd, msg, wParam, lParam) : 0;
}

// The table of callbacks is copied, so the caller's struct may go away afterwards, but the
// functions it points to must stay callable. Null uninstalls: the old table stays in place and the
// installed flag keeps it from being used.
extern "C" void ovtsim_SetHost(const OvtSimHost* host)
{
    Host& h = TheHost();
    std::unique_lock lock(h.mutex);
    h.installed = host != nullptr;
    if (host)
        h.host = *host;
}

// Returns 1 when the watch runs, also if it was running before, and 0 when the folder or a
// descriptor cannot be had. Devices already present are announced on the calling thread before
// this returns.
extern "C" int ovtsim_StartDeviceWatch()
{
    Watcher& w = TheWatcher();
    std::lock_guard lock(w.mutex);
    if (w.thread.joinable())
        return 1;
    const auto folder = ActiveHostFolder();
    if (!folder)
        return 0;
    w.inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    w.stopFd = eventfd(0, EFD_CLOEXEC);
    // The folder is watched before it is listed below, so a file that arrives in between still
    // leaves an event. Such a file can be announced twice, once from the listing and once from the
    // event.
    if (w.inotifyFd < 0 || w.stopFd < 0 ||
        inotify_add_watch(w.inotifyFd, folder->c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        if (w.inotifyFd >= 0)
            close(w.inotifyFd);
        if (w.stopFd >= 0)
            close(w.stopFd);
        w.inotifyFd = w.stopFd = -1;
        return 0;
    }
    w.classes.clear();
    for (const FileEntry& e : FindFiles(simstate::kActiveFolder)) {
        std::wstring prefix;
        int index = 0;
        if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) || !SplitDevice(e.name, &prefix, &index) || FileNameOf(e.name) != e.name)
            continue;
        const std::wstring cls = ClassOf(e.name);
        w.classes[e.name] = cls;
        Announce(OvtSim::PortName(prefix, index), cls, true);
    }
    // Started last: from here on the classes map belongs to the watch thread, which reads and
    // changes it without a lock.
    w.thread = std::thread(WatchLoop, &w);
    return 1;
}

extern "C" void ovtsim_StopDeviceWatch()
{
    // Mailboxes and change watches are stopped even when the device watch was never started, since
    // the early return comes after them.
    simmail::StopAll();
    simwatch::StopAll();
    Watcher& w = TheWatcher();
    std::lock_guard lock(w.mutex);
    if (!w.thread.joinable())
        return;
    const uint64_t one = 1;
    if (write(w.stopFd, &one, sizeof one) < 0) {
        // An eventfd write only fails on overflow, which one write cannot reach.
    }
    // Joining under the lock works because WatchLoop does not take this mutex. A deviceChanged
    // callback on the watch thread must therefore not call the start or stop function. The
    // descriptors are closed only after the join, as the loop uses them until it ends.
    w.thread.join();
    close(w.inotifyFd);
    close(w.stopFd);
    w.inotifyFd = w.stopFd = -1;
}

extern "C" const wchar_t* ovtsim_DriverPrefixes() { return L"COM,GPD,BSP,RPD,SEC,SCS,IMG,RFD"; }

extern "C" int64_t ovtsim_DriverOpen(const wchar_t* name, uint32_t access, uint32_t, uint32_t* error)
{
    uint32_t dummy = 0;
    if (!error)
        error = &dummy;
    // The special drivers are asked by name first; what they do not claim must be a COM, GPD or
    // BSP port with a file in the active folder.
    if (simrpd::IsName(name))
        return simrpd::Open(access, error);
    if (simsec::IsName(name))
        return simsec::Open(error);
    if (simcapture::IsName(name))
        return simcapture::Open(name, access, error);
    std::wstring prefix;
    int index = 0;
    if (!name || !SplitDevice(name, &prefix, &index) || !IsSerialPrefix(prefix)) {
        *error = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    simstate::EnsureRoot();
    if (GetFileAttributesW(std::wstring(simstate::kActiveFolder) + L"\\" + prefix + std::to_wstring(index)) ==
        INVALID_FILE_ATTRIBUTES) {
        *error = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    // A query open (access 0) only learns that the port exists; data transfer on a
    // simulated port is not offered (the program's receiver ports are host ttys).
    if (access != 0) {
        *error = ERROR_NOT_SUPPORTED;
        return 0;
    }
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    const int64_t id = d.next++;
    d.open[id] = name;
    *error = 0;
    return id;
}

extern "C" uint32_t ovtsim_DriverIoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out,
                                           uint32_t outSize, uint32_t* returned)
{
    if (simrpd::Owns(id))
        return simrpd::IoControl(id, code, in, inSize, out, outSize, returned);
    if (simsec::Owns(id))
        return simsec::IoControl(id, code, in, inSize, out, outSize, returned);
    if (simcapture::Owns(id))
        return simcapture::IoControl(id, code, in, inSize, out, outSize, returned);
    if (returned)
        *returned = 0;
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    // Plain ports answer no control codes. The two errors let a caller tell an open port from an
    // id that was never given out or is closed.
    return d.open.count(id) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE;
}

extern "C" void ovtsim_DriverClose(int64_t id)
{
    if (simrpd::Owns(id)) {
        simrpd::Close(id);
        return;
    }
    if (simsec::Owns(id)) {
        simsec::Close(id);
        return;
    }
    if (simcapture::Owns(id)) {
        simcapture::Close(id);
        return;
    }
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    // Erasing an unknown id does nothing, so closing twice is harmless here.
    d.open.erase(id);
}

namespace OvtSim {

// Indexes from 10 up need the bus prefix: 3 gives "COM3:", 12 gives "\$device\COM12:". SplitDevice
// reads both forms back.
std::wstring PortName(const std::wstring& prefix, int index)
{
    return (index >= 10 ? L"\\$device\\" : L"") + prefix + std::to_wstring(index) + L":";
}

// True means the file was written. The announcement follows later from the watch thread, if one is
// running.
bool PlugDevice(const std::wstring& deviceName, const std::wstring& interfaceClass)
{
    const std::wstring file = FileNameOf(deviceName);
    if (file.empty() || !ActiveHostFolder())
        return false;
    return SafeWriteFile(std::wstring(simstate::kActiveFolder) + L"\\" + file, WideToUtf8(interfaceClass)).ok;
}

bool UnplugDevice(const std::wstring& deviceName)
{
    const std::wstring file = FileNameOf(deviceName);
    if (file.empty())
        return false;
    simstate::EnsureRoot();
    const std::wstring path = std::wstring(simstate::kActiveFolder) + L"\\" + file;
    // A device that is not there counts as unplugged, so repeating the call succeeds.
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES || DeleteFileW(path);
}

std::vector<std::wstring> PresentDevices()
{
    simstate::EnsureRoot();
    std::vector<std::wstring> out;
    for (const FileEntry& e : FindFiles(simstate::kActiveFolder)) {
        std::wstring prefix;
        int index = 0;
        if (!(e.attributes & FILE_ATTRIBUTE_DIRECTORY) && SplitDevice(e.name, &prefix, &index) && FileNameOf(e.name) == e.name)
            out.push_back(PortName(prefix, index));
    }
    return out;
}

bool SetRegistryDword(const std::wstring& key, const std::wstring& name, uint32_t value)
{
    simstate::EnsureRoot();
    HKEY k = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool SetRegistryString(const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    simstate::EnsureRoot();
    HKEY k = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null, as REG_SZ data should: "COM" is
    // stored as 4 characters.
    const LONG r = RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

// Writes the registry values the port is described by, without plugging it in. Prefix and Index
// are required and the rest are written only when given. The first failure ends the work, and
// values written before it stay.
bool InstallPort(const PortSpec& port)
{
    if (!IsSerialPrefix(port.prefix) || port.index < 0 || port.index > 254)
        return false;
    // Without a key of its own the port is filed under its name, for example "COM7" below the
    // root.
    const std::wstring key = port.root + L"\\" + (port.key.empty() ? port.prefix + std::to_wstring(port.index) : port.key);
    bool ok = SetRegistryString(key, L"Prefix", port.prefix) && SetRegistryDword(key, L"Index", static_cast<uint32_t>(port.index));
    if (ok && port.location)
        ok = SetRegistryDword(key, L"Location", *port.location);
    if (ok && port.friendlyName)
        ok = SetRegistryString(key, L"SDKFriendlyName", *port.friendlyName);
    if (ok && port.sdkList)
        ok = SetRegistryDword(key, L"SDKList", *port.sdkList);
    return ok;
}

}  // namespace OvtSim
