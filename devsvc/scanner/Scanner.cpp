// The barcode scanner over the scanner driver "SCS0:". The driver tells scans,
// clicks, trigger presses and failures to a hidden window on a thread of its own;
// receivers hear them there, under the receiver mutex. Registration and
// deregistration are serialised by a lifecycle lock that deliveries never take,
// so closing the window never waits on a delivery that waits on it.
#include <OrvelVantrik/Scanner.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/LibraryState.h"
#include "devsvc/events/ListenerList.h"
#include "devsvc/scanner/Records.h"
#include "platform/core/Messages.h"
#include "platform/core/Sync.h"
#include "platform/device/HiddenWindowThread.h"
#include "platform/device/StreamDriver.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace OrvelVantrik::Scanner {

// Copying carries nothing over. Receivers are registered by address, so a copy is not registered
// until its own address is.
ScannedDataReceiver::ScannedDataReceiver() = default;
ScannedDataReceiver::ScannedDataReceiver(ScannedDataReceiver const&) {}
ScannedDataReceiver& ScannedDataReceiver::operator=(ScannedDataReceiver const&) { return *this; }
// Empty defaults, so a receiver overrides just the events it wants to hear.
void ScannedDataReceiver::TriggerEventCallback(TriggerState const&) {}
void ScannedDataReceiver::SingleClickEventCallback() {}
void ScannedDataReceiver::DoubleClickEventCallback(std::wstring const&) {}
void ScannedDataReceiver::ScanFailedEventCallback(ScanFailedError const&) {}

namespace {

constexpr DWORD kRegister = 0x01042903;
constexpr DWORD kDeregister = 0x01042907;
constexpr DWORD kDisable = 0x0104290B;
constexpr DWORD kEnable = 0x0104290F;
constexpr DWORD kEnabled = 0x01042913;
constexpr DWORD kScan = 0x01042917;
constexpr DWORD kCount = 0x0104291B;
constexpr DWORD kName = 0x0104291F;
constexpr DWORD kGetSetting = 0x01042923;
constexpr DWORD kSetSetting = 0x01042927;
constexpr DWORD kReload = 0x0104292B;
// A failed setting index is skipped; this many in a row mean the count cannot be
// true (no scanner has thousands of settings), and the enumeration ends there.
constexpr uint32_t kMaxFailedSettingsInARow = 1024;

constexpr UINT kScanFailed = 0x2404;
constexpr UINT kTriggerUp = 0x2405;
constexpr UINT kTriggerDown = 0x2406;
constexpr UINT kSingleClick = 0x2407;
constexpr UINT kDoubleClick = 0x2408;
constexpr DWORD kErrorBusy = 170;

// These switches are set from API calls and read on the window's thread for each message, hence
// atomic; a change applies from the next message on. Capture starts at 0, so trigger messages are
// dropped until a caller sets another state.
std::atomic<TriggerCaptureState> g_triggerCapture{0};
// Tells Register and Deregister that they were called from inside a receiver's callback, where
// waiting for the window's thread would mean waiting for themselves.
thread_local bool t_inCallback = false;  // on the scanner window's thread, in its procedure
std::atomic<bool> g_singleClicks{false};
std::atomic<bool> g_doubleClicks{true};
std::atomic<bool> g_doubleAsBarcode{true};

// The mutex covers the opening. Once open, the handle no longer changes, which is why the request
// functions read it without the lock after RequireScs has succeeded.
struct Driver {
    std::mutex mutex;
    HANDLE handle = INVALID_HANDLE_VALUE;
};
Driver& D()
{
    static auto* d = new Driver;  // the handle is never closed
    return *d;
}

// A failed open is tried again on the next call.
bool OpenScs()
{
    Driver& d = D();
    // Held across the whole open, so two first callers cannot each open a handle; the second finds
    // it already there.
    std::lock_guard lock(d.mutex);
    if (d.handle != INVALID_HANDLE_VALUE)
        return true;
    ovtsdk::EnsureDeviceHost();
    d.handle = CreateFileW(L"SCS0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    return d.handle != INVALID_HANDLE_VALUE;
}

void RequireScs(const char* text)
{
    if (!OpenScs())
        throw std::runtime_error(text);
}

// Succeeds only when the driver answered exactly outSize bytes.
bool Request(DWORD code, const void* in, DWORD inSize, void* out = nullptr, DWORD outSize = 0)
{
    // Starts at 0 and must equal outSize, so a request without output fails if the driver reports
    // bytes. A 4-byte count answered with 2 bytes is likewise a failure, not a half-filled value.
    DWORD returned = 0;
    return DeviceIoControl(D().handle, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) &&
           returned == outSize;
}

// The receiver mutex; after the library's unload it is closed and the wait fails.
ovtsdk::Win32MutexLock Lock(ovtsdk::ListenerList<ScannedDataReceiver>& list)
{
    return list.LockOrThrow(std::runtime_error("Failed to obtain mutex"));
}

// Keeps the receiver list and the window that feeds it. lifecycle_ guards window_ and is taken
// before the list's mutex; the list's mutex guards the receivers. A thread inside a callback skips
// lifecycle_ and so must leave window_ alone.
class Receivers {
public:
    // At library unload: the window thread ends and no receiver is kept.
    void Shutdown()
    {
        {
            // The window is stopped before the list is shut down, so its thread has ended by the
            // time the receivers go.
            std::lock_guard life(lifecycle_);
            if (window_)
                window_->Stop();
            window_.reset();
        }
        list_.Shutdown();
    }

    void Register(ScannedDataReceiver* r)
    {
        // The driver is opened before the pointer is checked, so with no driver a null receiver
        // also reports "Failed to open SCS".
        RequireScs("Failed to open SCS");
        if (!r)
            throw std::runtime_error("Invalid parameter");
        // Deregister holds this lock while it joins the window's thread. A callback on that thread
        // that waited for it here would leave both stuck.
        std::unique_lock life(lifecycle_, std::defer_lock);
        if (!t_inCallback)
            life.lock();  // a callback's window is running: it only joins the list
        if (!list_.EnsureMutex())
            throw std::runtime_error("Failed to create mutex.");
        {
            // Held in this block only: the window is started below without the list's mutex, so a
            // message arriving early can already be delivered to the new receiver.
            const auto lock = Lock(list_);
            if (!list_.AddLocked(r))
                throw std::runtime_error("Duplicate scanner message receiver.");
        }
        // The order matters: in a callback lifecycle_ is not held, and the first test keeps
        // window_ from being read.
        if (t_inCallback || window_)
            return;
        auto w = std::make_unique<HiddenWindowThread>();
        // Start gets the class name, the message handler and a step that gives the new window's
        // handle to the driver. If that fails, the receiver added above is taken out again and
        // window_ stays null.
        const bool ok = w->Start(
            L"ScannerWndProcClass",
            [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
                // Set around the whole procedure, so every receiver called from it sees the flag,
                // whichever message brought it there.
                t_inCallback = true;
                const bool handled = Procedure(msg, wParam, lParam, result);
                t_inCallback = false;
                return handled;
            },
            [](HWND hwnd) {
                const uint32_t record[2] = {static_cast<uint32_t>(hwnd), 1};
                return Request(kRegister, record, sizeof record);
            });
        // The list is locked here with the form that is tested by Owns() instead of throwing, so a
        // mutex that cannot be had does not replace the error thrown below.
        if (!ok) {
            // Nothing would ever reach this receiver: it is not kept, and the next
            // registration starts a window again.
            if (const auto lock = list_.Lock(); lock.Owns())
                list_.RemoveLocked(r);
            throw std::runtime_error("Failed to create scanner message thread.");
        }
        // Stored only after a successful start, so a non-null window_ means a window that the
        // driver has been told about.
        window_ = std::move(w);
    }

    void Deregister(ScannedDataReceiver* r)
    {
        if (ovtsdk::InForkedChild())
            return;  // the parent's listeners and threads are not this process's
        if (!r)
            throw std::runtime_error("Invalid parameter");
        RequireScs("Failed to open SCS");
        std::unique_lock life(lifecycle_, std::defer_lock);
        if (!t_inCallback)
            life.lock();
        // The mutex is first made by Register, so its absence means that nothing has been
        // registered yet.
        if (!list_.Mutex())
            throw std::runtime_error("Register the handler first.");
        bool empty = false;
        {
            const auto lock = Lock(list_);
            if (!list_.RemoveLocked(r))
                throw std::runtime_error("Receiver not registered.");
            // Read under the same lock as the removal, so the answer fits the list this call left
            // behind. Outside callers still hold lifecycle_, which keeps another outside
            // registration from joining before the window is closed.
            empty = list_.EmptyLocked();
        }
        // The list's mutex is already released here, so deliveries can go on. lifecycle_ is still
        // held, which does no harm because deliveries do not take it.
        list_.AwaitCallbacks(r);
        // From a callback the window stays (it cannot close itself under its
        // caller); the next registration uses it again. So it does where a callback
        // there waits, through others perhaps, on this thread.
        if (!empty || !window_ || t_inCallback)
            return;
        // Stays in scope until the function returns, and so covers the Stop() below. When it
        // cannot be made, the window is left running with an empty list.
        const ovtsdk::CallbackWait joining(window_->ThreadId());
        if (!joining.Made())
            return;
        const uint32_t hwnd = static_cast<uint32_t>(window_->Window());
        // The driver is told to let go of the handle while the window still exists. The result is
        // not checked, as the window is closed either way.
        Request(kDeregister, &hwnd, sizeof hwnd);
        window_->Stop();
        window_.reset();
    }

    static Receivers& Instance() { return ovtsdk::LibraryState<Receivers>(); }

private:
    template <class F>
    void Deliver(F f)
    {
        list_.Deliver(f, [] { return true; });
    }

    // Returns false for messages it does not handle, leaving *result untouched. An event
    // suppressed by a switch still breaks out of the switch and counts as handled with TRUE; it
    // just reaches no receiver.
    bool Procedure(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        switch (msg) {
        case WM_COPYDATA: {
            const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!cd)
                return false;
            // The sender's buffer is valid only while this message is processed, so the bytes are
            // decoded into a string of our own before delivery.
            ScannedData data;
            // Only the low byte is the symbology: a dwData of 0x011C gives 0x1C, which is 28, "QR
            // Code".
            data.SymbologyId = static_cast<uint32_t>(cd->dwData & 0xFF);
            data.SymbologyName = ovtsdk::scanner::SymbologyName(data.SymbologyId);
            data.Data = ovtsdk::scanner::DecodeScanData(cd->lpData, cd->cbData);
            Deliver([&](ScannedDataReceiver& r) { r.ScannedDataEventCallback(data); });
            break;
        }
        case kScanFailed: {
            const ScanFailedError error = static_cast<ScanFailedError>(wParam);
            Deliver([&](ScannedDataReceiver& r) { r.ScanFailedEventCallback(error); });
            break;
        }
        case kTriggerUp:
        case kTriggerDown: {
            // Checked for each message, so setting the state back to 0 silences the trigger
            // without touching the window or the driver.
            if (g_triggerCapture.load() == 0)
                break;
            const TriggerState state = msg == kTriggerUp ? 0 : 1;
            Deliver([&](ScannedDataReceiver& r) { r.TriggerEventCallback(state); });
            break;
        }
        case kSingleClick:
            if (g_singleClicks.load())
                Deliver([](ScannedDataReceiver& r) { r.SingleClickEventCallback(); });
            break;
        case kDoubleClick: {
            if (!g_doubleClicks.load())
                break;
            // The low 16 bits of wParam are the one character of the text: 0x10041 gives "A".
            const std::wstring text(1, static_cast<wchar_t>(wParam & 0xFFFF));
            if (g_doubleAsBarcode.load()) {
                // Only Data is filled in; the symbology fields keep whatever a new ScannedData
                // starts with. A receiver gets either this call or DoubleClickEventCallback for
                // one double click, not both.
                ScannedData data;
                data.Data = text;
                Deliver([&](ScannedDataReceiver& r) { r.ScannedDataEventCallback(data); });
            } else {
                Deliver([&](ScannedDataReceiver& r) { r.DoubleClickEventCallback(text); });
            }
            break;
        }
        default:
            return false;
        }
        *result = TRUE;
        return true;
    }

    std::mutex lifecycle_;
    ovtsdk::ListenerList<ScannedDataReceiver> list_;
    std::unique_ptr<HiddenWindowThread> window_;
};

}  // namespace

bool ScannerSupported() { return true; }
bool InternalScannerPresent() { return scanDetect_IsInternalScannerPresent() != 0; }
bool ExternalScannerPresent() { return scanDetect_IsExternalScannerPresent() != 0; }

std::wstring InternalScannerType()
{
    // A null answer becomes an empty string, since building a std::wstring from a null pointer is
    // undefined.
    const wchar_t* t = scanDetect_GetInternalScannerType();
    return t ? t : L"";
}

std::wstring ExternalScannerType()
{
    const wchar_t* t = scanDetect_GetExternalScannerType();
    return t ? t : L"";
}

void SetTriggerCaptureState(TriggerCaptureState const& state) { g_triggerCapture = state; }
TriggerCaptureState GetTriggerCaptureState() { return g_triggerCapture.load(); }
void SetEnableSingleClickEvents(bool on) { g_singleClicks = on; }
bool GetEnableSingleClickEvents() { return g_singleClicks.load(); }
void SetEnableDoubleClickEvents(bool on) { g_doubleClicks = on; }
bool GetEnableDoubleClickEvents() { return g_doubleClicks.load(); }
void SetSendDoubleClicksAsBarcodes(bool on) { g_doubleAsBarcode = on; }
bool GetSendDoubleClicksAsBarcodes() { return g_doubleAsBarcode.load(); }

int TranslateToImagerSdkSymbology(BarcodeSymbology symbology)
{
    int result = 0;
    // The address of result is filled by the translation, whose return code goes to the error
    // helper before the value is handed back.
    ovtsdkerrors_throwError(Scanner_ZEVRAtoImagerBarcodeSymbology(symbology, &result));
    return result;
}

BarcodeSymbology TranslateFromImagerSdkSymbology(int imagerSymbology)
{
    int result = 0;
    ovtsdkerrors_throwError(Scanner_ImagerToZevraBarcodeSymbology(imagerSymbology, &result));
    return static_cast<BarcodeSymbology>(result);
}

void Scan()
{
    RequireScs("Failed to open SCS");
    DWORD returned = 0;
    // A busy driver is not reported as an error: the call returns just as it does after a started
    // scan. Unlike Request, this does not look at the returned byte count.
    if (!DeviceIoControl(D().handle, kScan, nullptr, 0, nullptr, 0, &returned, nullptr) &&
        GetLastError() != kErrorBusy)
        throw std::runtime_error("Failed to trigger scanner.");
}

bool ScannerEnabled()
{
    RequireScs("Failed to open SCS driver.\n");
    uint32_t value = 0;
    if (!Request(kEnabled, nullptr, 0, &value, sizeof value))
        throw std::runtime_error("Failed to do IOCTL");
    // Only the exact value 1 counts as enabled; any other answer reads as disabled.
    return value == 1;
}

void SetScannerEnabled(bool on)
{
    RequireScs("Failed to open SCS driver.\n");
    if (!Request(on ? kEnable : kDisable, nullptr, 0))
        throw std::runtime_error("Failed to do IOCTL");
}

int GetIntegerSetting(std::wstring name)
{
    // An empty name gives 0 without opening the driver, so this result alone does not show that
    // the driver works.
    if (name.empty())
        return 0;
    if (name.size() > ovtsdk::scanner::kSettingNameMax)
        throw std::invalid_argument("Setting name too long.");
    RequireScs("Failed to open SCS driver.\n");
    // Two bytes per character, low byte first, plus a zero terminator: "Ab" is sent as 41 00 62 00
    // 00 00, six bytes. The buffer fits the name, unlike the fixed record used for setting.
    std::vector<uint8_t> in((name.size() + 1) * 2, 0);
    for (size_t i = 0; i < name.size(); i++) {
        in[2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        in[2 * i + 1] = static_cast<uint8_t>((name[i] >> 8) & 0xFF);
    }
    int32_t value = 0;
    if (!Request(kGetSetting, in.data(), static_cast<DWORD>(in.size()), &value, sizeof value))
        throw std::runtime_error("IOCTL_SCS_GET_SETTING failed.\n");
    return value;
}

void SetIntegerSetting(std::wstring name, int value)
{
    // This limit also protects the record below: 259 characters fill 518 bytes, so bytes 518 and
    // 519 stay zero as the terminator and the name cannot reach the value at 520.
    if (name.size() > ovtsdk::scanner::kSettingNameMax)
        throw std::invalid_argument("Setting name too long.");
    RequireScs("Failed to open SCS driver.\n");
    // A 520-byte name field followed by the 4-byte value. Zeroing it ends the name and keeps stray
    // stack bytes from going to the driver.
    uint8_t record[524] = {};
    for (size_t i = 0; i < name.size(); i++) {
        record[2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        record[2 * i + 1] = static_cast<uint8_t>((name[i] >> 8) & 0xFF);
    }
    const int32_t v = value;
    std::memcpy(record + 520, &v, 4);
    if (!Request(kSetSetting, record, sizeof record))
        throw std::runtime_error("IOCTL_SCS_SET_SETTING failed.\n");
}

void ApplySettingChanges()
{
    RequireScs("Failed to open SCS driver.\n");
    if (!Request(kReload, nullptr, 0))
        throw std::runtime_error("IOCTRL_SCS_RELOAD_SETTINGS failed.\n");
}

std::vector<std::wstring> EnumerateScannerSettings()
{
    RequireScs("Failed to open SCS driver.\n");
    uint32_t count = 0;
    if (!Request(kCount, nullptr, 0, &count, sizeof count))
        throw std::runtime_error("Failed to retrieve scanner settings.\n");
    std::vector<std::wstring> names;
    // Counts consecutive failures only; a success sets it back to 0, so scattered gaps do not end
    // the loop. If indexes 0 to 1023 all fail, it stops at 1023 and returns an empty list, not an
    // error.
    uint32_t failedInARow = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t record[ovtsdk::scanner::kSettingNameBytes] = {};
        if (Request(kName, &i, sizeof i, record, sizeof record)) {
            // Skipped indexes leave no placeholder, so a position in the result is not a driver
            // index: if index 1 of 3 fails, names[1] belongs to index 2.
            names.push_back(ovtsdk::scanner::DecodeSettingName(record, sizeof record));
            failedInARow = 0;
        } else if (++failedInARow == kMaxFailedSettingsInARow) {
            break;  // a count no table holds: billions of requests would hang the caller
        }
    }
    return names;
}

// The pointer is kept, not a copy, so the receiver must stay alive until it has been deregistered.
void RegisterWithScanner(ScannedDataReceiver* receiver) { Receivers::Instance().Register(receiver); }
void DeregisterWithScanner(ScannedDataReceiver* receiver) { Receivers::Instance().Deregister(receiver); }

}  // namespace OrvelVantrik::Scanner
