// Shell security over the security driver "SEC1:", opened lazily once the
// platform signals "VrkSecurity-Ready"; level changes arrive as message 0xCCCC at
// a hidden window on a thread of its own.
#include <OrvelVantrik/Security.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Handles.h"
#include "platform/core/Messages.h"
#include "platform/core/Sync.h"
#include "platform/device/HiddenWindowThread.h"
#include "platform/device/StreamDriver.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace OrvelVantrik::System::Security {

// Calls that read or set the level or open a dialog first make sure one shared driver handle is
// open, then send a single I/O control request and turn a failure into an exception. Listeners are
// kept by address in a list whose lock also guards the notice window. The first registration
// starts that window and gives its handle to the driver; the last deregistration has the driver
// drop it and then ends the window. A notice reaching the window becomes a level change event,
// delivered to the listeners on the window's own thread.
SecurityEvent::SecurityEvent() = default;
SecurityEvent::SecurityEvent(SecurityEvent const&) = default;
SecurityEvent& SecurityEvent::operator=(SecurityEvent const&) = default;
SecurityEvent::~SecurityEvent() = default;

ShellSecurityLevelChangeEvent::ShellSecurityLevelChangeEvent() = default;
ShellSecurityLevelChangeEvent::~ShellSecurityLevelChangeEvent() = default;
std::wstring ShellSecurityLevelChangeEvent::EventDescription() const
{
    return L"The Orvel Vantrik shell security level was changed.";
}

SecurityListener::SecurityListener() = default;
// Copying carries nothing over, and a copy is not registered: registration goes by the listener's
// address.
SecurityListener::SecurityListener(SecurityListener const&) {}
SecurityListener& SecurityListener::operator=(SecurityListener const&) { return *this; }
SecurityListener::~SecurityListener() = default;

namespace {

constexpr DWORD kRegister = 0x8001200B;
constexpr DWORD kDeregister = 0x8001200F;
// The level codes do not run in level order, so a code cannot be computed from a level;
// SetShellSecurityLevel picks it case by case.
constexpr DWORD kSetLevel1 = 0x80012013;
constexpr DWORD kSetLevel4 = 0x80012017;
constexpr DWORD kSetLevel2 = 0x8001201B;
constexpr DWORD kGetLevel = 0x8001201F;
constexpr DWORD kChangeDialog = 0x80012023;
constexpr DWORD kConfigDialog = 0x80012027;
// WindowRequest passes this number to the driver and the window's handler tests for it, so both
// must use the same constant.
constexpr UINT kNoticeMessage = 0xCCCC;

// The mutex covers opening only. Once device is valid it is not assigned again, which is why
// Request can read it without the lock.
struct Driver {
    std::mutex mutex;
    HANDLE device = INVALID_HANDLE_VALUE;
    HANDLE ready = 0;
};
Driver& D()
{
    // Allocated and not destroyed, so the mutex and handles outlast static destruction at program
    // exit.
    static auto* d = new Driver;
    return *d;
}

// 0, 1 (no event or the open failed) or 5 (the service is not ready).
int OpenDriver()
{
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    if (d.device != INVALID_HANDLE_VALUE)
        return 0;
    ovtsdk::EnsureDeviceHost();
    if (!d.ready) {
        // Manual reset, so testing the event does not consume the signal. If the named event
        // already exists, this opens it. The handle is kept after a "not ready" answer, and the
        // next call only tests it again.
        d.ready = CreateEventW(nullptr, TRUE, FALSE, L"VrkSecurity-Ready");
        if (!d.ready)
            return 1;
    }
    // A zero time-out tests the event without blocking the caller.
    if (WaitForSingleObject(d.ready, 0) != WAIT_OBJECT_0)
        return 5;
    d.device = CreateFileW(L"SEC1:", 0, 0, nullptr, OPEN_EXISTING, 0, 0);
    // A failed open leaves device at INVALID_HANDLE_VALUE, so the next call tries again.
    if (d.device == INVALID_HANDLE_VALUE) {
        OutputDebugStringW(L"Security service Open failed.");
        return 1;
    }
    return 0;
}

void RequireDriver()
{
    // Codes 1 and 5 end in the same exception. Neither is remembered, so a later call can succeed
    // once the service is ready.
    if (OpenDriver() != 0)
        throw std::runtime_error("The Security API is not available on this device.");
}

// Needs an earlier successful RequireDriver. A reply shorter than outSize counts as failure: with
// a four-byte level, two returned bytes give false. Without an output buffer the size test is 0 >=
// 0, and the driver's result alone decides.
bool Request(DWORD code, const void* in, DWORD inSize, void* out = nullptr, DWORD outSize = 0)
{
    DWORD returned = 0;
    return DeviceIoControl(D().device, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) &&
           returned >= outSize;
}

bool WindowRequest(DWORD code, HWND hwnd)
{
    // The record is eight bytes, the window first and the message number second.
    uint32_t record[2] = {static_cast<uint32_t>(hwnd), kNoticeMessage};
    return Request(code, record, sizeof record);
}

// After the library's unload the family's lock is closed: the service is gone for
// this program.
ovtsdk::Win32MutexLock Lock(ovtsdk::ListenerList<SecurityListener>& list)
{
    return list.LockOrThrow(std::runtime_error("The Security API is not available on this device."));
}

// window_ is touched only under the list's lock, but threads are joined outside it: a callback on
// the window's thread may register or deregister, which needs that same lock.
class Listeners {
public:
    // At library unload: the notice window ends and no listener is kept.
    void Shutdown()
    {
        std::unique_ptr<HiddenWindowThread> window;
        {
            const auto lock = list_.Lock();
            window = std::move(window_);
        }
        if (window)
            window->Stop();
        list_.Shutdown();
    }

    void Register(SecurityListener& l)
    {
        // The driver and the mutex are secured before anything changes, so a failure here leaves
        // the list and the window as they were.
        RequireDriver();
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to register the window event handle.");
        std::unique_ptr<HiddenWindowThread> old;
        {
            const auto lock = Lock(list_);
            if (list_.ContainsLocked(&l))
                throw std::invalid_argument("The specified listener is already registered.");
            // The list can be empty while window_ is still set, when the last Deregister could
            // only ask the window to end. Such a window is replaced, not reused.
            if (list_.EmptyLocked() || !window_) {
                old = std::move(window_);  // one a callback stopped; joined below
                auto w = std::make_unique<HiddenWindowThread>();
                const bool ok = w->Start(
                    L"SecurityWndClass",
                    [this](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
                        if (msg != kNoticeMessage)
                            return false;
                        const ShellSecurityLevelChangeEvent ev;
                        list_.Deliver([&](SecurityListener& x) { x.SecurityEventCallback(ev); }, [] { return true; });
                        *result = 0;
                        return true;
                    },
                    [](HWND hwnd) { return WindowRequest(kRegister, hwnd); });
                // The listener is added only after this check, so a failed start leaves it
                // unregistered.
                if (!ok)
                    throw std::runtime_error("Failed to register the window event handle.");
                window_ = std::move(w);
            }
            list_.AddLocked(&l);
        }
        if (old)
            old->Stop();
    }

    void Deregister(SecurityListener& l)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        RequireDriver();
        // Register creates the mutex before it adds a listener, so without one nothing can have
        // been registered.
        if (!list_.Mutex())
            throw std::invalid_argument("The specified listener is not registered.");
        std::unique_ptr<HiddenWindowThread> stopped;
        // Stays empty when Deregister runs on the window's own thread, which cannot join itself.
        // The condition below tests OnOwnThread first, so it does not read an empty value.
        std::optional<ovtsdk::CallbackWait> joining;  // held until the window's thread is joined
        bool refused = false;
        {
            const auto lock = Lock(list_);
            if (!list_.RemoveLocked(&l))
                throw std::invalid_argument("The specified listener is not registered.");
            if (list_.EmptyLocked() && window_) {
                // Sent while the window still exists, so the handle in the request is valid.
                refused = !WindowRequest(kDeregister, window_->Window());
                // Closed and forgotten even when the driver refused, so that the next
                // registration never leaves two windows hearing every change.
                if (!window_->OnOwnThread())
                    joining.emplace(window_->ThreadId());
                // Asked only where a callback there waits, through others perhaps, on
                // this thread: the next registration or the unload joins it.
                if (window_->OnOwnThread() || !joining->Made())
                    window_->Ask();
                else
                    stopped = std::move(window_);
            }
        }
        // Waits with the lock released, because a running callback may need it to register or
        // deregister.
        list_.AwaitCallbacks(&l);
        if (stopped)
            stopped->Stop();
        // Thrown last, when the listener is already removed and the window is stopped or asked to
        // end. A second Deregister for it would report that it is not registered.
        if (refused)
            throw std::runtime_error("Failed to deregister the window event handle.");
    }

    static Listeners& Instance() { return ovtsdk::LibraryState<Listeners>(); }

private:
    ovtsdk::ListenerList<SecurityListener> list_;
    std::unique_ptr<HiddenWindowThread> window_;
};

}  // namespace

bool EnableStandardShell() { return Standardshell_Enable() == 0; }
bool DisableStandardShell() { return Standardshell_Disable() == 0; }

SecurityLevel GetShellSecurityLevel()
{
    RequireDriver();
    uint32_t level = 0;
    if (!Request(kGetLevel, nullptr, 0, &level, sizeof level))
        throw std::runtime_error("Failed to retrieve the current security level.");
    return static_cast<SecurityLevel>(level);
}

void SetShellSecurityLevel(SecurityLevel level, std::wstring const& password)
{
    RequireDriver();
    // A level outside the three listed gives code 0, which is rejected below without asking the
    // driver.
    const DWORD code = level == SecurityLevel1 ? kSetLevel1 : level == SecurityLevel2 ? kSetLevel2
                                                           : level == SecurityLevel4 ? kSetLevel4 : 0;
    std::vector<uint8_t> text;
    // The password goes out as two bytes per character, low byte first, with no terminator: "A"
    // becomes 0x41 0x00.
    for (wchar_t c : password) {
        text.push_back(static_cast<uint8_t>(c & 0xFF));
        text.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    if (code == 0 || !Request(code, text.data(), static_cast<DWORD>(text.size())))
        throw std::invalid_argument("Failed to change the security level. The password supplied was incorrect.");
}

void ShowShellSecurityConfigDialog()
{
    RequireDriver();
    if (!Request(kConfigDialog, nullptr, 0))
        throw std::runtime_error("Failed to open the Security Configuration dialog.");
}

void ShowShellSecurityChangeDialog()
{
    RequireDriver();
    if (!Request(kChangeDialog, nullptr, 0))
        throw std::runtime_error("Failed to open the Security Change Configuration dialog.");
}

// The list keeps the listener's address, so the object must stay alive until it is deregistered.
void RegisterNotificationListener(SecurityListener& listener) { Listeners::Instance().Register(listener); }
void DeregisterNotificationListener(SecurityListener& listener) { Listeners::Instance().Deregister(listener); }

}  // namespace OrvelVantrik::System::Security
