/*
 * Connects the common library to this platform layer. The first EnsureDeviceHost call builds one
 * Binding, which hands the library tables of functions for messages, kernel objects and time,
 * registers a stream driver for each device prefix and starts the device watch. From then on calls
 * run both ways: the library calls the Host, Kernel and Clock functions, while opened devices
 * forward to its driver calls. Each EnsureDeviceHost call also brings the device root into line.
 * Fork tracking keeps a child process from shutting down what belongs to its parent.
 */
#include "devsvc/common/DeviceHost.h"

#include "OvtSdkCommon.h"
#include "platform/base/DeviceFs.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Messages.h"
#include "platform/core/Sync.h"
#include "platform/device/DeviceBus.h"
#include "platform/device/FileMapping.h"
#include "platform/device/StreamDriver.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace ovtsdk {
namespace {

// Trivially destroyed: read safely at any exit. A child forked before this
// process used the library (a test's death-test child, say) starts afresh.
std::atomic<bool> g_used{false};
std::atomic<bool> g_forkedChild{false};
// Runs in the child after a fork. The mark is set only if the parent had already used the library,
// and it is never cleared.
const int g_atFork = pthread_atfork(nullptr, nullptr, [] {
    if (g_used.load(std::memory_order_relaxed))
        g_forkedChild.store(true, std::memory_order_relaxed);
});

// One open handle on the library's side, named by id_; Close passes that id back to the library.
class CommonDevice : public StreamDevice {
public:
    explicit CommonDevice(int64_t id) : id_(id) {}
    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override
    {
        uint32_t count = 0;
        const uint32_t error = ovtsim_DriverIoControl(id_, code, in, inSize, out, outSize, &count);
        *returned = count;
        return error;
    }
    void Close() override { ovtsim_DriverClose(id_); }

private:
    int64_t id_;
};

class CommonDriver : public StreamDriver {
public:
    std::shared_ptr<StreamDevice> Open(const std::wstring& name, DWORD access, DWORD share, DWORD* error) override
    {
        uint32_t e = 0;
        const int64_t id = ovtsim_DriverOpen(name.c_str(), access, share, &e);
        // Ids start at 1. A failure without an error code of its own is reported as file not
        // found, so the caller never sees a failed open with error 0.
        if (id <= 0) {
            *error = e ? e : ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return std::make_shared<CommonDevice>(id);
    }
};

int HostPost(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return PostMessageW(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

intptr_t HostSend(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return SendMessageW(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}
// HostSend passes lParam on without converting what it points to, so both structures must agree in
// size and in where the length and the pointer lie.
static_assert(sizeof(OvtSimCopyData) == sizeof(COPYDATASTRUCT) &&
              offsetof(OvtSimCopyData, cbData) == offsetof(COPYDATASTRUCT, cbData) &&
              offsetof(OvtSimCopyData, lpData) == offsetof(COPYDATASTRUCT, lpData));

void HostDeviceChanged(const wchar_t* name, const wchar_t* interfaceClass, int attached)
{
    // A null or empty class means a serial port. A class text that does not parse drops the notice
    // altogether, so it is not announced as a serial port by mistake.
    GUID g = kSerialPortInterfaceClass;
    if (interfaceClass && *interfaceClass && !GuidFromString(interfaceClass, &g))
        return;
    AdvertiseInterface(&g, name, attached ? TRUE : FALSE);
}

uintptr_t KernelCreateEvent(const wchar_t* name, int manualReset)
{
    // The event starts unsignalled; the third argument is the initial state.
    return CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, name);
}
int KernelSetEvent(uintptr_t e) { return SetEvent(static_cast<HANDLE>(e)); }
int KernelResetEvent(uintptr_t e) { return ResetEvent(static_cast<HANDLE>(e)); }
int KernelWait(uintptr_t e, uint32_t ms)
{
    const DWORD r = WaitForSingleObject(static_cast<HANDLE>(e), ms);
    // Folds the wait results into 0 for signalled, 1 for timed out and -1 for anything else.
    return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : -1;
}
void* KernelCreateMapping(const wchar_t* name, uint32_t size, uintptr_t* handle)
{
    // The invalid handle value asks for shared memory that no file on disk backs.
    const HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!m)
        return nullptr;
    void* view = MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!view) {
        // Without a view the mapping is closed here, so a null return leaves the caller nothing to
        // release. On success the caller has two things to give back: the view through KernelUnmap
        // and the handle through KernelClose.
        CloseHandle(m);
        return nullptr;
    }
    *handle = m;
    return view;
}
void KernelUnmap(void* view) { UnmapViewOfFile(view); }
void KernelClose(uintptr_t h) { CloseHandle(static_cast<HANDLE>(h)); }

uint64_t ClockNow() { return PlatformClock::NowMs(); }
// The manual clock starts from the present UTC time and not from zero.
void ClockManual() { PlatformClock::UseManualClock(PlatformClock::UtcNowMs()); }
void ClockReal() { PlatformClock::UseRealClock(); }
void ClockAdvance(uint64_t ms) { AdvanceClock(ms); }

// Lives from the first use to library unload; its end stops the device watcher,
// whose thread calls into this library.
struct Binding {
    Binding()
    {
        // The tables are static, so their addresses outlast this constructor and are still good in
        // the destructor.
        static const OvtSimHost host = {&HostPost, &HostDeviceChanged, &HostSend};
        ovtsim_SetHost(&host);
        static const OvtSimKernel kernel = {&KernelCreateEvent, &KernelSetEvent, &KernelResetEvent, &KernelWait,
                                            &KernelCreateMapping, &KernelUnmap, &KernelClose};
        ovtsim_SetKernel(&kernel);
        static const OvtSimClock clock = {&ClockNow, &ClockManual, &ClockReal, &ClockAdvance};
        ovtsim_SetClock(&clock);
        const std::wstring prefixes = ovtsim_DriverPrefixes();
        size_t start = 0;
        // Empty entries are skipped: "AB,,CD" registers AB at 0, finds nothing at 3 and registers
        // CD at 4. An empty text ends after one pass with nothing registered.
        while (start <= prefixes.size()) {
            size_t comma = prefixes.find(L',', start);
            if (comma == std::wstring::npos)
                comma = prefixes.size();
            if (comma > start)
                RegisterStreamDriver(prefixes.substr(start, comma - start), std::make_shared<CommonDriver>());
            start = comma + 1;
        }
        // Comes last, because the watch can call back as soon as it runs and needs the tables in
        // place.
        ovtsim_StartDeviceWatch();
    }
    ~Binding()
    {
        if (InForkedChild())
            return;  // the device watch's threads are the parent's
        // The watch is stopped before the tables are withdrawn, so its thread cannot call through
        // one that is gone.
        ovtsim_StopDeviceWatch();
        ovtsim_SetClock(nullptr);
        ovtsim_SetKernel(nullptr);
        ovtsim_SetHost(nullptr);
    }
};

}  // namespace

void EnsureDeviceHost()
{
    // Set before anything else, so a fork from here on marks the child.
    g_used.store(true, std::memory_order_relaxed);
    static auto* rootMutex = new std::mutex;  // also for a call after the library's unload
    {
        // Follow the common library's device root (it may be chosen after load).
        std::lock_guard lock(*rootMutex);
        const std::string root = ovtsim_DeviceRoot();
        if (root != DeviceRoot())
            SetDeviceRoot(root);
    }
    // Built once, on the first call, after the root is set; later calls only repeat the root check
    // above.
    static Binding binding;
}

bool InForkedChild()
{
    (void)g_atFork;
    return g_forkedChild.load(std::memory_order_relaxed);
}

}  // namespace ovtsdk
