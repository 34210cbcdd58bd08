// Touch screen and display properties over the common library; the screen
// rotation through the display-settings call, and the orientation window thread
// that tells listeners of WM_SETTINGCHANGE(0x3002).
#include <OrvelVantrik/Display.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"
#include "platform/core/Messages.h"
#include "platform/device/HiddenWindowThread.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace OrvelVantrik::DisplayInformation {

namespace {
void TouchStatus(int32_t* installed, int32_t* enabled)
{
    ovtsdkerrors_throwError(system_TouchscreenStatus(installed, enabled));
}
}  // namespace

bool GetTouchScreenInstalled()
{
    int32_t installed = 0, enabled = 0;
    TouchStatus(&installed, &enabled);
    return installed != 0;
}

bool GetTouchScreenEnabled()
{
    int32_t installed = 0, enabled = 0;
    TouchStatus(&installed, &enabled);
    return installed != 0 && enabled != 0;
}

bool TouchScreen() { return GetTouchScreenEnabled(); }

void SetTouchScreenEnabled(bool enabled) { ovtsdkerrors_throwError(system_EnableTouchscreen(enabled ? 1 : 0)); }

std::vector<Utility::Property> GetDisplayProperties()
{
    std::vector<Utility::Property> out;
    for (const auto& [name, value] : DisplayManager::GetDisplayProperties())
        out.push_back({name, value});
    return out;
}

}  // namespace OrvelVantrik::DisplayInformation

namespace OrvelVantrik::Orientation {

namespace {

// The device's display-mode record (192 bytes, UTF-16 names).
struct DEVMODEW {
    char16_t dmDeviceName[32];
    uint16_t dmSpecVersion;
    uint16_t dmDriverVersion;
    uint16_t dmSize;
    uint16_t dmDriverExtra;
    uint32_t dmFields;
    int16_t dmPrinterFields[13];
    char16_t dmFormName[32];
    uint16_t dmLogPixels;
    uint32_t dmBitsPerPel;
    uint32_t dmPelsWidth;
    uint32_t dmPelsHeight;
    uint32_t dmDisplayFlags;
    uint32_t dmDisplayFrequency;
    uint32_t dmDisplayOrientation;
};
static_assert(sizeof(DEVMODEW) == 192 && offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmFields) == 72 &&
              offsetof(DEVMODEW, dmDisplayOrientation) == 188);

constexpr uint32_t CDS_TEST = 0x00000002;
constexpr uint32_t DM_DISPLAYORIENTATION = 0x00800000;
constexpr uint32_t DM_DISPLAYQUERYORIENTATION = 0x01000000;
constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0;
constexpr uint32_t kDmdo[] = {1, 0, 4, 2};  // by RangeType: DMDO_90, DMDO_0, DMDO_270, DMDO_180
constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// The system's display-settings call, on the simulated display.
int32_t ChangeDisplaySettingsEx(const wchar_t*, DEVMODEW* mode, HWND, uint32_t flags, void*)
{
    ovtsdk::EnsureDeviceHost();
    return ovtsim_ChangeDisplaySettings(mode, flags);
}

DEVMODEW Mode(uint32_t fields)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = fields;
    return mode;
}

class Listeners {
public:
    // At library unload: the watch and the window thread end; later calls fail.
    void Shutdown()
    {
        {
            std::lock_guard watch(watch_);
            if (watching_)
                ovtsim_WatchDisplay(0);
            watching_ = false;
        }
        {
            std::lock_guard lock(start_);
            shut_ = true;
            if (window_)
                window_->Stop();
        }
        list_.Shutdown();
    }

    // The window thread, started once; a failed start is tried again next time.
    void Start()
    {
        ovtsdk::EnsureDeviceHost();
        std::lock_guard lock(start_);
        if (shut_)
            throw std::runtime_error("Failed to initialize orientation.");
        if (window_)
            return;
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to initialize orientation.");
        auto w = std::make_unique<HiddenWindowThread>();
        const bool ok = w->Start(L"OrientationWndProcClass", [this](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
            if (msg != WM_SETTINGCHANGE)
                return false;
            if (wParam == SETTINGCHANGE_RESET)
                list_.Deliver([](OrientationListener& l) { l.OrientationEventCallback(); }, [] { return true; });
            *result = 0;
            return true;
        });
        if (!ok)
            throw std::runtime_error("Failed to initialize orientation.");
        window_ = std::move(w);
    }

    void Register(OrientationListener* l)
    {
        // Stored, a null listener would be called with the next rotation.
        if (!l)
            throw std::runtime_error("Invalid parameter");
        {
            const auto lock = Lock();
            list_.AddLocked(l);
            count_ = list_.SizeLocked();
        }
        FollowListeners();
    }

    void Deregister(OrientationListener* l)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        {
            const auto lock = Lock();
            if (!list_.RemoveLocked(l))
                throw std::runtime_error("Attempting to deregister an unregistered listener");
            count_ = list_.SizeLocked();
        }
        list_.AwaitCallbacks(l);
        FollowListeners();
    }

    static Listeners& Instance()
    {
        ovtsdk::EnsureDeviceHost();  // follows the device root as it may change
        return ovtsdk::LibraryState<Listeners>();
    }

private:
    // Rotations made by other programs are watched for while anyone listens. Never
    // under the list's mutex: a callback holds it, and the watch thread is joined here.
    void FollowListeners()
    {
        std::lock_guard watch(watch_);
        const bool wanted = count_.load() > 0;
        if (wanted != watching_)
            ovtsim_WatchDisplay(wanted ? 1 : 0);
        watching_ = wanted;
    }

    ovtsdk::Win32MutexLock Lock() { return list_.LockOrThrow(std::runtime_error("Failed to obtain mutex")); }

    std::mutex start_;
    ovtsdk::ListenerList<OrientationListener> list_;
    std::unique_ptr<HiddenWindowThread> window_;
    std::atomic<size_t> count_{0};  // listeners registered
    std::mutex watch_;              // the watch, started and ended in turn
    bool watching_ = false;         // the device watched for other programs' rotations
    bool shut_ = false;             // under start_: the library has unloaded
};

}  // namespace

bool OrientationChangeSupported()
{
    DEVMODEW mode = Mode(DM_DISPLAYQUERYORIENTATION);
    return ChangeDisplaySettingsEx(nullptr, &mode, 0, CDS_TEST, nullptr) == DISP_CHANGE_SUCCESSFUL &&
           mode.dmDisplayOrientation != 0;
}

bool Supported() { return OrientationChangeSupported(); }

RangeType Get()
{
    DEVMODEW mode = Mode(DM_DISPLAYORIENTATION);
    if (ChangeDisplaySettingsEx(nullptr, &mode, 0, CDS_TEST, nullptr) != DISP_CHANGE_SUCCESSFUL)
        throw std::runtime_error("Could not determine the current screen orientation");
    for (int range = 0; range < 4; range++)
        if (kDmdo[range] == mode.dmDisplayOrientation)
            return static_cast<RangeType>(range);
    throw std::runtime_error("Unknown screen orientation reported.");
}

bool Set(RangeType range)
{
    if (!OrientationChangeSupported())
        throw std::runtime_error("This device does not support orientation changes.");
    if (Get() == range)
        return false;
    if (range < 0 || range > 3)
        throw std::runtime_error("Invalid orientation value.");
    DEVMODEW mode = Mode(DM_DISPLAYORIENTATION);
    mode.dmDisplayOrientation = kDmdo[range];
    if (ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr) != DISP_CHANGE_SUCCESSFUL)
        throw std::runtime_error("The screen orientation could not be changed.");
    return true;
}

OrientationListener::OrientationListener() = default;
OrientationListener::OrientationListener(OrientationListener const&) {}
OrientationListener& OrientationListener::operator=(OrientationListener const&) { return *this; }
OrientationListener::~OrientationListener() = default;

OrientationEvents::OrientationEvents() { Listeners::Instance().Start(); }
OrientationEvents::OrientationEvents(OrientationEvents const&) {}
OrientationEvents& OrientationEvents::operator=(OrientationEvents const&) { return *this; }
OrientationEvents::~OrientationEvents() = default;

void OrientationEvents::RegisterOrientationListener(OrientationListener* listener)
{
    Listeners::Instance().Register(listener);
}

void OrientationEvents::DeregisterOrientationListener(OrientationListener* listener)
{
    Listeners::Instance().Deregister(listener);
}

}  // namespace OrvelVantrik::Orientation
