// Image capture devices: the imager found on the device, created by its model
// name, its settings, images captured to files (at once, or on a worker thread
// with a saved event), and trigger presses told as events. Listeners are called
// on the library's imager threads while the device's listener list is locked.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"
#include "OrvelVantrik/Scanner.h"

#include <string>
#include <vector>

namespace OrvelVantrik::Scanner {

class ImageCaptureDevice;

class OVTSDK_API ImageCaptureEvent {
public:
    explicit ImageCaptureEvent(ImageCaptureDevice* source);
    ImageCaptureEvent(ImageCaptureEvent const& other);
    ImageCaptureEvent& operator=(ImageCaptureEvent const& other);
    virtual ~ImageCaptureEvent();
    ImageCaptureDevice* GetEventSource() const;

private:
    ImageCaptureDevice* source_;
};

// Keeps its own copy of the state, so a copy of the event stays valid.
class OVTSDK_API ImageCaptureTriggerEvent : public ImageCaptureEvent {
public:
    ImageCaptureTriggerEvent(ImageCaptureDevice* source, TriggerState const& state);
    ImageCaptureTriggerEvent(ImageCaptureTriggerEvent const& other);
    ImageCaptureTriggerEvent& operator=(ImageCaptureTriggerEvent const& other);
    ~ImageCaptureTriggerEvent() override;
    TriggerState const& GetTriggerState() const;

private:
    TriggerState state_;
};

class OVTSDK_API ImageCaptureSavedEvent : public ImageCaptureEvent {
public:
    ImageCaptureSavedEvent(ImageCaptureDevice* source, std::wstring const& fileName);
    ImageCaptureSavedEvent(ImageCaptureSavedEvent const& other);
    ImageCaptureSavedEvent& operator=(ImageCaptureSavedEvent const& other);
    ~ImageCaptureSavedEvent() override;
    std::wstring GetImageFileName() const;

private:
    std::wstring fileName_;
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
// Tell the events apart by their type (dynamic_cast). The library never deletes a listener.
class OVTSDK_API ImageCaptureListener {
public:
    ImageCaptureListener();
    ImageCaptureListener(ImageCaptureListener const& other);
    ImageCaptureListener& operator=(ImageCaptureListener const& other);  // copies nothing
    virtual void ImageCaptureEventCallback(ImageCaptureEvent const& event) = 0;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Made only by CreateImageCaptureDevice; the caller deletes it.
class OVTSDK_API ImageCaptureDevice {
public:
    ImageCaptureDevice();
    ImageCaptureDevice(ImageCaptureDevice const& other);
    ImageCaptureDevice& operator=(ImageCaptureDevice const& other);  // copies nothing
    virtual ~ImageCaptureDevice();

    // Friendly names of the imagers on the device (at most one).
    static std::vector<std::wstring> EnumerateImageCaptureDevices();
    // std::invalid_argument "The specified imager is not supported on this device."
    static ImageCaptureDevice* CreateImageCaptureDevice(std::wstring const& model);

    virtual void AddListener(ImageCaptureListener* listener) = 0;
    virtual void RemoveListener(ImageCaptureListener* listener) = 0;
    virtual std::wstring GetDeviceName() = 0;
    virtual void DefaultSettings() = 0;
    virtual void StartImageCapture(std::wstring const& fileName) = 0;
    virtual std::wstring CaptureImage(std::wstring const& fileName) = 0;
    virtual void SetTriggerCaptureState(TriggerCaptureState const& state) = 0;
    virtual TriggerCaptureState GetTriggerCaptureState() = 0;
    virtual void SetScanningState(int const& state) = 0;
    virtual bool GetScanningState() = 0;
    virtual void SetHorizontalImageSize(int size) = 0;
    virtual int GetHorizontalImageSize() = 0;
    virtual int GetMaximumHorizontalImageSize() = 0;
    virtual int GetMinimumHorizontalImageSize() = 0;
    virtual void SetVerticalImageSize(int size) = 0;
    virtual int GetVerticalImageSize() = 0;
    virtual int GetMaximumVerticalImageSize() = 0;
    virtual int GetMinimumVerticalImageSize() = 0;
    virtual void SetAutoExposure(bool on) = 0;
    virtual bool GetAutoExposure() = 0;
    virtual void SetContrast(unsigned value) = 0;
    virtual int GetContrast() = 0;
    virtual void SetBrightness(unsigned value) = 0;
    virtual int GetBrightness() = 0;
    virtual void SetExposureTime(unsigned value) = 0;
    virtual int GetExposureTime() = 0;
    virtual void SetSubSamplingFactor(int factor) = 0;
    virtual int GetSubSamplingFactor() = 0;
    virtual int GetMaximumSubSamplingFactor() = 0;
    virtual int GetMaximumFileSize() = 0;
    virtual std::vector<std::wstring> EnumerateImageFileTypes() = 0;
    virtual void SetImageFileType(std::wstring const& type) = 0;
    virtual std::wstring GetImageFileType() = 0;
    virtual void SetIlluminationLeds(bool on) = 0;
    virtual bool GetIlluminationLeds() = 0;
    virtual bool GetPowerState() = 0;
    virtual void SetPowerState(bool on) = 0;
};

// The name and the guarded listener list every imager has.
class OVTSDK_API ImageCaptureDeviceBase : public ImageCaptureDevice {
public:
    explicit ImageCaptureDeviceBase(std::wstring const& name);
    ~ImageCaptureDeviceBase() override;
    ImageCaptureDeviceBase(ImageCaptureDeviceBase const&) = delete;
    ImageCaptureDeviceBase& operator=(ImageCaptureDeviceBase const&) = delete;

    // std::invalid_argument "This listener is already registered." / "... is not registered."
    void AddListener(ImageCaptureListener* listener) override;
    void RemoveListener(ImageCaptureListener* listener) override;
    std::wstring GetDeviceName() override;

protected:
    // Calls every listener in registration order; one that throws does not stop the others.
    void FireImageCaptureEvent(ImageCaptureEvent const& event);

private:
    struct Listeners;
    Listeners* listeners_;
    std::wstring name_;
};

}  // namespace OrvelVantrik::Scanner
