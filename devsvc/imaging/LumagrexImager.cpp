// LumagrexImager: every setting is one request on the imager driver; captures go
// to files at once or on short-lived worker threads; trigger presses arrive as
// message 0xFEED at a hidden "TrigEvnt%08x" window on a thread of its own.
// Threads never outlive the device: the destructor ends the trigger window and
// waits for outstanding captures before it closes the driver.
#include "devsvc/imaging/LumagrexImager.h"

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/WireText.h"
#include "devsvc/imaging/Records.h"
#include "platform/core/Handles.h"
#include "platform/device/HiddenWindowThread.h"
#include "platform/device/StreamDriver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace OrvelVantrik::Scanner {

// Declared ahead of its definition because TriggerLink holds a pointer to it.
class LumagrexImager;

namespace {

// Sent with no data and no answer expected, like the scanning on and off codes and
// kTriggerDisable.
constexpr DWORD kDefaults = 0x8005200F;
// Both capture codes take a file name record and answer with one. This one serves the direct
// CaptureImage, the next one the captures that end in a saved event.
constexpr DWORD kCapture = 0x80052007;
constexpr DWORD kCaptureToFile = 0x80052003;
constexpr DWORD kScanningOn = 0x0019288B;
constexpr DWORD kScanningOff = 0x00192887;
constexpr DWORD kScanningGet = 0x00192893;
constexpr DWORD kHSizeSet = 0x80052037, kHSizeGet = 0x8005202B, kHSizeMax = 0x8005202F, kHSizeMin = 0x80052033;
constexpr DWORD kVSizeSet = 0x80052047, kVSizeGet = 0x8005203B, kVSizeMax = 0x8005203F, kVSizeMin = 0x80052043;
constexpr DWORD kAutoExposureSet = 0x8005206B, kAutoExposureGet = 0x80052067;
constexpr DWORD kContrastSet = 0x80052017, kContrastGet = 0x80052013;
constexpr DWORD kBrightnessSet = 0x8005201F, kBrightnessGet = 0x8005201B;
constexpr DWORD kExposureSet = 0x80052027, kExposureGet = 0x80052023;
constexpr DWORD kSubSamplingSet = 0x80052053, kSubSamplingGet = 0x8005204B, kSubSamplingMax = 0x8005204F;
constexpr DWORD kMaxFileSize = 0x8005200B;
constexpr DWORD kFileTypeSet = 0x8005207B, kFileTypeGet = 0x80052077;
constexpr DWORD kLedsSet = 0x80052073, kLedsGet = 0x8005206F;
// Takes three 32-bit words: the window and the trigger message twice.
constexpr DWORD kTriggerRegister = 0x80052057;
constexpr DWORD kTriggerDisable = 0x8005205B;
// The number is both given to the driver at registration and tested in the window's handler, so
// the two uses must stay the same.
constexpr UINT kTriggerMessage = 0xFEED;

// The order is part of the driver protocol: a type's place, counted from 1, is the number sent and
// read back. Bitmap is 1 and JPEG is 2, so a new type can only go where the driver numbers it.
const std::vector<std::wstring>& FileTypes()
{
    static const auto* types = new std::vector<std::wstring>{L"Bitmap", L"JPEG"};  // outlives the library's unload
    return *types;
}

// Writes each character as two bytes, low byte first, whatever the size of wchar_t; bits above the
// lowest 16 are dropped. The extra pair stays zero and ends the name: L"ab" becomes 61 00 62 00 00
// 00.
std::vector<uint8_t> NameRecord(const std::wstring& name)
{
    std::vector<uint8_t> in((name.size() + 1) * 2, 0);
    for (size_t i = 0; i < name.size(); i++) {
        in[2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        in[2 * i + 1] = static_cast<uint8_t>((name[i] >> 8) & 0xFF);
    }
    return in;
}

// The trigger window's tie to its device: cut by the destructor, so a window
// still closing never reaches a device that is gone.
struct TriggerLink {
    // Recursive because a listener runs with it held and may delete the device on that same
    // thread, where the destructor locks it again.
    std::recursive_mutex mutex;
    LumagrexImager* device = nullptr;
};

// Lets the destructor recognise that it is running inside one of this device's own captures.
thread_local const void* t_captureFor = nullptr;  // the device a capture thread works for

}  // namespace

class LumagrexImager final : public ImageCaptureDeviceBase {
public:
    // Opens nothing. Construct does that, so that a failure can be told as a status and the
    // half-built device is still destroyed in full.
    explicit LumagrexImager(std::wstring const& model) : ImageCaptureDeviceBase(model) {}

    // 0, 50 (no such imager), 5 (in use or absent).
    int Construct(std::wstring const& model)
    {
        FileTypes();
        const auto imagers = ovtsdk::imaging::DiscoverImagers();
        const ovtsdk::imaging::Imager* match = nullptr;
        // The model must equal the name the driver reports; being in the registry is not enough.
        // match points into imagers, which therefore has to stay alive until the open.
        for (const auto& i : imagers)
            if (i.friendlyName == model)
                match = &i;
        if (!match)
            return 50;
        // Share mode 0 makes the open exclusive: while one device holds the driver a second open
        // fails, and that becomes status 5.
        driver_ = CreateFileW(match->deviceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
        if (driver_ == INVALID_HANDLE_VALUE)
            return 5;
        // Starts each device with Bitmap, whatever type the driver was left with. This can throw
        // when the imager refuses the request; the driver is already open then, and the destructor
        // closes it.
        SetImageFileType(FileTypes()[0]);
        return 0;
    }

    ~LumagrexImager() override
    {
        if (ovtsdk::InForkedChild())
            return;  // its threads and driver are the parent's
        // Done while the driver is still open, since switching the trigger off is a request to it.
        try {
            if (window_)
                SetTriggerCaptureState(0);
        } catch (...) {
            // Nothing may leave a destructor.
        }
        EndWindow();
        // There is no link if the trigger was never started. Once the pointer is null, a message
        // still in the window's queue is answered with 0 and reaches no listener.
        if (link_) {
            std::lock_guard lock(link_->mutex);  // waits for a delivery on another thread
            link_->device = nullptr;
        }
        if (stopped_ && stopped_->OnOwnThread())
            stopped_.release();  // a listener deleting the device: its window ends after the call, and is left to end
        {
            std::unique_lock lock(capturesMutex_);
            // A listener may delete the device from within a capture, and that capture is itself
            // still counted. With two outstanding, one of them deleting, the wait ends at 1;
            // waiting for 0 would be waiting for itself.
            const int mine = t_captureFor == this ? 1 : 0;
            capturesDone_.wait(lock, [&] { return captures_ <= mine; });
        }
        // Last, because captures still use the handle until the wait above is over.
        ReleaseDriver();
    }

    // Resetting the handle makes a second call do nothing, so Scanner_PSD_EndInstance runs once
    // for a driver that was opened and not at all for one that was not.
    void ReleaseDriver()
    {
        if (driver_ != INVALID_HANDLE_VALUE) {
            CloseHandle(driver_);
            driver_ = INVALID_HANDLE_VALUE;
            Scanner_PSD_EndInstance();
        }
    }

    void DefaultSettings() override
    {
        if (!Request(kDefaults))
            throw std::runtime_error("The image capture device settings could not be defaulted.");
    }

    // Blocks until the driver has answered and sends no event. The returned name is the one the
    // driver reports, which may differ from the one asked for.
    std::wstring CaptureImage(std::wstring const& fileName) override
    {
        if (fileName.empty())
            throw std::invalid_argument("Invalid file name specified.");
        std::wstring saved;
        if (!CaptureTo(kCapture, fileName, &saved))
            throw std::runtime_error("Image capture failed: there was no valid image to save.");
        return saved;
    }

    // Returns before the image is taken. Success is told by an ImageCaptureSavedEvent; the -1 of a
    // failed capture is dropped, so a caller that needs to know about failure should use
    // CaptureImage.
    void StartImageCapture(std::wstring const& fileName) override
    {
        if (fileName.empty())
            throw std::invalid_argument("Invalid file name specified.");
        {
            // Counted before the thread exists, so a destructor running right after this call
            // already waits for it.
            std::lock_guard lock(capturesMutex_);
            captures_++;
        }
        try {
            // The name is copied into the thread, as the caller's string may be gone by the time
            // it runs.
            std::thread([this, name = fileName] {
                t_captureFor = this;
                CaptureImageToFile(name);
                // Count and notification both happen under the mutex, so a destructor on another
                // thread cannot wake and destroy the condition variable while notify_all is still
                // using it.
                std::lock_guard lock(capturesMutex_);
                captures_--;
                capturesDone_.notify_all();
            }).detach();
        } catch (...) {
            // No thread was started, so nothing else would take the count back and the destructor
            // would wait forever.
            std::lock_guard lock(capturesMutex_);
            captures_--;
            throw;
        }
    }

    // Listeners are called on the thread that runs this, which for StartImageCapture is the
    // worker. When the capture fails it returns -1 and no event is sent.
    int CaptureImageToFile(std::wstring const& fileName)
    {
        std::wstring saved;
        if (!CaptureTo(kCaptureToFile, fileName, &saved))
            return -1;
        FireImageCaptureEvent(ImageCaptureSavedEvent(this, saved));
        return 0;
    }

    void SetTriggerCaptureState(TriggerCaptureState const& value) override
    {
        // Setting the current value again sends nothing to the driver.
        if (value == triggerState_)
            return;
        // Stored before the start is tried: the clean-up further down calls this method with 0,
        // and with the old 0 still in place it would return at the test above without telling the
        // driver.
        triggerState_ = value;
        if (value == 0) {
            EndWindow();
            if (!Request(kTriggerDisable))
                throw std::runtime_error("Error disabling trigger captures.");
            return;
        }
        if (window_)
            return;  // already hearing the trigger: a new non-zero value is only kept
        EndWindow();  // one its own listener asked to stop
        // Filled by the registration callback, which holds it by reference, and read after Start
        // has returned. Still empty on failure, it means the registration was not what failed.
        std::string failure;
        auto window = std::make_unique<HiddenWindowThread>();
        char name[32];
        // The device's address makes the name differ between devices: 0x7f001234 gives
        // "TrigEvnt7f001234", 16 characters and the closing zero, which fits the 32. Of a longer
        // address only the low 32 bits are used.
        std::snprintf(name, sizeof name, "TrigEvnt%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        // Shared with the window's handler, so the mutex and the pointer outlive the device if the
        // window does.
        auto link = std::make_shared<TriggerLink>();
        link->device = this;
        const bool ok = window->Start(
            std::wstring(name, name + std::strlen(name)),
            [link](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
                if (msg != kTriggerMessage)
                    return false;
                // Held for the whole delivery, so a destructor on another thread cannot get past
                // the link until the listeners have returned.
                std::lock_guard lock(link->mutex);
                *result = link->device ? link->device->OnTriggerMessage(static_cast<TriggerState>(wParam)) : 0;
                return true;
            },
            [this, &failure](HWND hwnd) {
                // Registration needs the window's handle, so it is done from the callback that
                // receives it. Returning false makes the whole start fail.
                const uint32_t record[3] = {static_cast<uint32_t>(hwnd), kTriggerMessage, kTriggerMessage};
                if (Request(kTriggerRegister, record, sizeof record))
                    return true;
                failure = "Error registering for trigger presses (could not register with driver)";
                return false;
            });
        if (!ok) {
            if (failure.empty())
                failure = "Error registering for trigger presses (window could not be created)";
            try {
                // Puts the state back to 0 and sends the disable request, so a failed start does
                // not leave a non-zero state that GetTriggerCaptureState would report.
                SetTriggerCaptureState(0);
            } catch (...) {
                // The start's own failure is the one to tell.
            }
            throw std::runtime_error(failure);
        }
        // Kept only after the registration has succeeded, so a non-null window_ stands for a
        // window the driver knows about.
        window_ = std::move(window);
        link_ = std::move(link);
    }

    // Answers from the stored value; the driver is not asked.
    TriggerCaptureState GetTriggerCaptureState() override { return triggerState_; }

    // Called by the window's handler with the link's mutex held, so a slow listener holds up both
    // later trigger messages and the destructor.
    LRESULT OnTriggerMessage(TriggerState const& state)
    {
        FireImageCaptureEvent(ImageCaptureTriggerEvent(this, state));
        return 0;
    }

    void SetScanningState(int const& state) override
    {
        // Only exactly 1 switches scanning on; 0, 2 or -1 all switch it off.
        if (!Request(state == 1 ? kScanningOn : kScanningOff))
            throw std::runtime_error("Failed to change the scanning state on the imager.");
    }
    bool GetScanningState() override
    {
        return Get(kScanningGet, "Failed to get the scanning state on the imager.") != 0;
    }

    // The limits are not checked against the minimum and maximum getters here: SetSize refuses
    // values below 1 and leaves the rest to the driver.
    void SetHorizontalImageSize(int size) override { SetSize(kHSizeSet, size); }
    int GetHorizontalImageSize() override { return Get(kHSizeGet, "Could not get the horizontal size setting."); }
    int GetMaximumHorizontalImageSize() override
    {
        return Get(kHSizeMax, "Could not get the maximum horizontal image size setting.");
    }
    int GetMinimumHorizontalImageSize() override
    {
        return Get(kHSizeMin, "Could not get the minimum horizontal image size setting.");
    }
    void SetVerticalImageSize(int size) override { SetSize(kVSizeSet, size); }
    int GetVerticalImageSize() override { return Get(kVSizeGet, "Could not get the vertical size setting."); }
    int GetMaximumVerticalImageSize() override
    {
        return Get(kVSizeMax, "Could not get the maximum vertical image size setting.");
    }
    int GetMinimumVerticalImageSize() override
    {
        return Get(kVSizeMin, "Could not get the minimum vertical image size setting.");
    }

    void SetAutoExposure(bool on) override
    {
        // The driver takes flags as a whole 32-bit word, so the bool is widened and not sent as
        // one byte.
        const uint32_t v = on ? 1 : 0;
        if (!Request(kAutoExposureSet, &v, 4))
            throw std::runtime_error("Could not set the AutoExposure setting");
    }
    bool GetAutoExposure() override { return Get(kAutoExposureGet, "Could not get the AutoExposure setting.") != 0; }

    void SetContrast(unsigned value) override
    {
        SetPercent(kContrastSet, value, "Contrast values must be between [0-100].",
                   "Could not set the contrast. Value out of range.");
    }
    int GetContrast() override { return Get(kContrastGet, "Could not get the contrast setting."); }
    void SetBrightness(unsigned value) override
    {
        SetPercent(kBrightnessSet, value, "Brightness values must be between [0-100].",
                   "Could not set the brightness. Value out of range.");
    }
    int GetBrightness() override { return Get(kBrightnessGet, "Could not get the brightness setting."); }
    void SetExposureTime(unsigned value) override
    {
        SetPercent(kExposureSet, value, "Exposure time values must be between [0-100].",
                   "Could not set the exposure time. Value out of range.");
    }
    int GetExposureTime() override { return Get(kExposureGet, "Could not get the exposure time setting."); }

    void SetSubSamplingFactor(int factor) override
    {
        // Zero is allowed, unlike for the image sizes. The upper limit is the driver's, and its
        // refusal is reported as out_of_range too.
        if (factor < 0)
            throw std::out_of_range("The sub-sampling factor must be >= 0.");
        const int32_t v = factor;
        if (!Request(kSubSamplingSet, &v, 4))
            throw std::out_of_range("Could not set the sub-sampling factor. Value out of range.");
    }
    int GetSubSamplingFactor() override
    {
        return Get(kSubSamplingGet, "Could not get the sub-sampling factor setting.");
    }
    int GetMaximumSubSamplingFactor() override
    {
        return Get(kSubSamplingMax, "Could not get the maximum sampling factor setting.");
    }
    int GetMaximumFileSize() override { return Get(kMaxFileSize, "Could not get the maximum file size setting."); }

    std::vector<std::wstring> EnumerateImageFileTypes() override { return FileTypes(); }

    void SetImageFileType(std::wstring const& type) override
    {
        const auto& types = FileTypes();
        // Names must match exactly: L"jpeg" is refused before anything is sent.
        auto it = std::find(types.begin(), types.end(), type);
        if (it == types.end())
            throw std::invalid_argument("The specified image file format is not supported.");
        // Counted from 1: L"JPEG" is at index 1 and is sent as 2.
        const uint32_t position = static_cast<uint32_t>(it - types.begin()) + 1;
        if (!Request(kFileTypeSet, &position, 4))
            throw std::runtime_error(
                "Failed to set the image file type. The imager may not support this operation.");
    }
    std::wstring GetImageFileType() override
    {
        uint32_t position = static_cast<uint32_t>(
            Get(kFileTypeGet, "Failed to get the image file type. The imager may not support this operation."));
        // A number outside the list is read as Bitmap. The answer is treated as unsigned, so -1
        // becomes 4294967295 and is caught by the same test; 0 needs its own, since position - 1
        // would wrap.
        if (position == 0 || position > FileTypes().size())
            position = 1;
        return FileTypes()[position - 1];
    }

    void SetIlluminationLeds(bool on) override
    {
        const uint32_t v = on ? 1 : 0;
        if (!Request(kLedsSet, &v, 4))
            throw std::runtime_error(
                "Failed to set the state of the illumination LEDs. The imager may not support this operation.");
    }
    bool GetIlluminationLeds() override
    {
        return Get(kLedsGet,
                   "Failed to get the state of the illumination LEDs. The imager may not support this operation.") != 0;
    }

    // Power does not go through the driver handle: the call takes 1 to read into value and 0 to
    // write from it, and its status is handed to ovtsdkerrors_throwError.
    bool GetPowerState() override
    {
        uint8_t value = 0;
        ovtsdkerrors_throwError(Scanner_PSD_PowerState(1, &value));
        return value != 0;
    }
    void SetPowerState(bool on) override
    {
        uint8_t value = on ? 1 : 0;
        ovtsdkerrors_throwError(Scanner_PSD_PowerState(0, &value));
    }

private:
    // Succeeds only when the driver answered exactly outSize bytes.
    bool Request(DWORD code, const void* in = nullptr, DWORD inSize = 0, void* out = nullptr, DWORD outSize = 0)
    {
        DWORD returned = 0;
        return DeviceIoControl(driver_, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) &&
               returned == outSize;
    }

    // Reads one 32-bit value. An answer of 2 bytes fails like a refused request, so a partly
    // filled value is not returned.
    int Get(DWORD code, const char* failure)
    {
        int32_t value = 0;
        if (!Request(code, nullptr, 0, &value, 4))
            throw std::runtime_error(failure);
        return value;
    }

    void SetSize(DWORD code, int size)
    {
        const int32_t v = size;
        // A size below 1 is refused without a request. The driver's own refusal gives the same
        // exception, so the caller cannot tell the two apart.
        if (size < 1 || !Request(code, &v, 4))
            throw std::out_of_range(
                "The image size may not be zero or negative, or greater than the allowed maximum value.");
    }

    void SetPercent(DWORD code, unsigned value, const char* range, const char* failure)
    {
        // The value is unsigned, so a caller's -1 arrives as 4294967295 and is caught here. 0 and
        // 100 are both allowed.
        if (value > 100)
            throw std::out_of_range(range);
        const uint32_t v = value;
        if (!Request(code, &v, 4))
            throw std::out_of_range(failure);
    }

    // The driver's answer is a whole 522-byte record; the name in it is read up to
    // its first zero, at most 260 characters.
    bool CaptureTo(DWORD code, const std::wstring& fileName, std::wstring* saved)
    {
        const auto in = NameRecord(fileName);
        // 522 bytes are 260 two-byte characters and two bytes more. Cleared first, so nothing left
        // on the stack can be taken for part of the name.
        uint8_t answer[ovtsdk::imaging::kFileNameBytes] = {};
        DWORD returned = 0;
        if (!DeviceIoControl(driver_, code, const_cast<uint8_t*>(in.data()), static_cast<DWORD>(in.size()), answer,
                             sizeof answer, &returned, nullptr) ||
            returned != sizeof answer)
            return false;
        *saved = ovtsdk::DecodeWideText(answer, returned, ovtsdk::imaging::kFileNameMax);
        // An empty name counts as a failed capture even when the request itself succeeded.
        return !saved->empty();
    }

    // Closes the trigger window and waits for its thread, unless called on that
    // thread (a listener), which only asks; the next start or the destructor joins it.
    void EndWindow()
    {
        if (!window_)
            return;
        // A thread cannot join itself. Moving the window to stopped_ keeps the object alive for
        // the call still running in it and leaves window_ null, so a later start makes a new
        // window.
        if (window_->OnOwnThread()) {
            window_->Stop();
            stopped_ = std::move(window_);
            return;
        }
        window_->Stop();
        window_.reset();
        if (stopped_ && !stopped_->OnOwnThread())
            stopped_.reset();  // joins
    }

    // One handle for settings, captures and trigger requests, used from the caller's, worker and
    // window threads.
    HANDLE driver_ = INVALID_HANDLE_VALUE;
    // The last value asked for, or 0 after a failed start. Any non-zero value means the trigger is
    // wanted.
    TriggerCaptureState triggerState_ = 0;
    std::unique_ptr<HiddenWindowThread> window_;
    // A window that was stopped from its own thread and could not be joined there.
    std::unique_ptr<HiddenWindowThread> stopped_;
    std::shared_ptr<TriggerLink> link_;
    std::mutex capturesMutex_;
    std::condition_variable capturesDone_;
    // Captures started and not yet finished, guarded by capturesMutex_; CaptureImage is not
    // counted.
    int captures_ = 0;

};

}  // namespace OrvelVantrik::Scanner

namespace ovtsdk::imaging {

// Brings up the device host before the device exists, then turns Construct's status into an
// exception: 50 into invalid_argument, 5 and other non-zero values into runtime_error.
OrvelVantrik::Scanner::ImageCaptureDevice* CreateLumagrexImager(std::wstring const& model)
{
    using namespace OrvelVantrik::Scanner;
    ovtsdk::EnsureDeviceHost();
    auto device = std::make_unique<LumagrexImager>(model);
    // A throw from Construct deletes the device, which lets the driver go again.
    const int status = device->Construct(model);
    if (status == 50)
        throw std::invalid_argument("The specified imager is not supported by this device.");
    if (status == 5)
        throw std::runtime_error("The specified imager is already in use or is not available.");
    if (status != 0)
        throw std::runtime_error("The specified imager could not be opened.");
    // From here the caller owns the device; until this line each throw destroys it.
    return device.release();
}

}  // namespace ovtsdk::imaging
