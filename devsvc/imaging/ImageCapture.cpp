// The device-independent half of the imager family: events, listeners, the base
// with its guarded listener list, discovery and the model registry.
#include <OrvelVantrik/ImageCapture.h>

#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/Discovery.h"
#include "devsvc/common/WireText.h"
#include "devsvc/events/ListenerList.h"
#include "devsvc/imaging/LumagrexImager.h"
#include "devsvc/imaging/Records.h"
#include "platform/device/StreamDriver.h"

#include <stdexcept>

namespace OrvelVantrik::Scanner {

// The event keeps the bare device pointer and does not own it, and its copies carry the same
// pointer. A listener that stores an event must not use GetEventSource once the device is deleted.
ImageCaptureEvent::ImageCaptureEvent(ImageCaptureDevice* source) : source_(source) {}
ImageCaptureEvent::ImageCaptureEvent(ImageCaptureEvent const&) = default;
ImageCaptureEvent& ImageCaptureEvent::operator=(ImageCaptureEvent const&) = default;
ImageCaptureEvent::~ImageCaptureEvent() = default;
ImageCaptureDevice* ImageCaptureEvent::GetEventSource() const { return source_; }

ImageCaptureTriggerEvent::ImageCaptureTriggerEvent(ImageCaptureDevice* source, TriggerState const& state)
    : ImageCaptureEvent(source), state_(state)
{
}
ImageCaptureTriggerEvent::ImageCaptureTriggerEvent(ImageCaptureTriggerEvent const&) = default;
ImageCaptureTriggerEvent& ImageCaptureTriggerEvent::operator=(ImageCaptureTriggerEvent const&) = default;
ImageCaptureTriggerEvent::~ImageCaptureTriggerEvent() = default;
// The reference points into the event, so it is good only as long as the event is; copy the state
// to keep it longer.
TriggerState const& ImageCaptureTriggerEvent::GetTriggerState() const { return state_; }

ImageCaptureSavedEvent::ImageCaptureSavedEvent(ImageCaptureDevice* source, std::wstring const& fileName)
    : ImageCaptureEvent(source), fileName_(fileName)
{
}
ImageCaptureSavedEvent::ImageCaptureSavedEvent(ImageCaptureSavedEvent const&) = default;
ImageCaptureSavedEvent& ImageCaptureSavedEvent::operator=(ImageCaptureSavedEvent const&) = default;
ImageCaptureSavedEvent::~ImageCaptureSavedEvent() = default;
std::wstring ImageCaptureSavedEvent::GetImageFileName() const { return fileName_; }

ImageCaptureListener::ImageCaptureListener() = default;
// Nothing is taken over from the source. Registration goes by pointer, so a copy of a registered
// listener hears nothing until it is added itself.
ImageCaptureListener::ImageCaptureListener(ImageCaptureListener const&) {}
ImageCaptureListener& ImageCaptureListener::operator=(ImageCaptureListener const&) { return *this; }

ImageCaptureDevice::ImageCaptureDevice() = default;
// Copying and assigning carry no state across at this level; a derived class has to deal with its
// own members.
ImageCaptureDevice::ImageCaptureDevice(ImageCaptureDevice const&) {}
ImageCaptureDevice& ImageCaptureDevice::operator=(ImageCaptureDevice const&) { return *this; }
ImageCaptureDevice::~ImageCaptureDevice() = default;

// Defined here and held by pointer, so the public header needs to know nothing of ListenerList.
struct ImageCaptureDeviceBase::Listeners {
    ovtsdk::ListenerList<ImageCaptureListener> list;
};

ImageCaptureDeviceBase::ImageCaptureDeviceBase(std::wstring const& name) : listeners_(new Listeners), name_(name)
{
    // AddListener and RemoveListener lock this mutex without checking for it, so it has to exist
    // before the constructor ends.
    listeners_->list.EnsureMutex();
}

ImageCaptureDeviceBase::~ImageCaptureDeviceBase() { delete listeners_; }

// Null and duplicate listeners are both refused with invalid_argument, and the list stays as it
// was. The pointer is not owned: the caller keeps the listener alive until RemoveListener has
// returned.
void ImageCaptureDeviceBase::AddListener(ImageCaptureListener* listener)
{
    // Stored, a null listener would be called with the next event.
    if (!listener)
        throw std::invalid_argument("Invalid parameter");
    ovtsdk::Win32MutexGuard lock(listeners_->list.Mutex());
    if (!listeners_->list.AddLocked(listener))
        throw std::invalid_argument("This listener is already registered.");
}

// Removing a listener that is not in the list throws, so a second removal of the same one is an
// error and not a no-op. In a forked child the call returns at once and leaves the list alone.
void ImageCaptureDeviceBase::RemoveListener(ImageCaptureListener* listener)
{
    if (ovtsdk::InForkedChild())
        return;  // the parent's listeners and threads are not this process's
    {
        ovtsdk::Win32MutexGuard lock(listeners_->list.Mutex());
        if (!listeners_->list.RemoveLocked(listener))
            throw std::invalid_argument("This listener is not registered.");
    }
    // Runs after the inner scope has released the mutex, so the wait for callbacks does not hold
    // up other users of the list.
    listeners_->list.AwaitCallbacks(listener);
}

std::wstring ImageCaptureDeviceBase::GetDeviceName() { return name_; }

void ImageCaptureDeviceBase::FireImageCaptureEvent(ImageCaptureEvent const& event)
{
    // The event is passed on by reference, and LumagrexImager hands in temporaries. A listener
    // that wants the event after its callback returns must copy it.
    listeners_->list.Deliver([&](ImageCaptureListener& l) { l.ImageCaptureEventCallback(event); }, [] { return true; });
}

namespace {

using Factory = ImageCaptureDevice* (*)(std::wstring const&);

// A plain table: it is still there for a call from an application's static
// destructor that runs after the library's unload.
constexpr struct {
    const wchar_t* model;
    Factory create;
} kRegistry[] = {
    {L"Lumagrex SX4000 ST", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex SX4000 ULR", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex SX4000 UHD", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex SX5000 ST", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex SX5000 ULR", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex SX5000 UHD", &ovtsdk::imaging::CreateLumagrexImager},
    {L"Lumagrex IL6303", &ovtsdk::imaging::CreateLumagrexImager},
};

// The match is exact, including case and spaces. Null means only that the table has no such row;
// CreateImageCaptureDevice then tries the family name.
Factory Find(const std::wstring& model)
{
    for (const auto& entry : kRegistry)
        if (model == entry.model)
            return entry.create;
    return nullptr;
}

}  // namespace

// Gives the names the driver itself reports, not the table's. These are the strings the Lumagrex
// factory compares with, so a name from here can be passed to CreateImageCaptureDevice. Without an
// imager the list is empty.
std::vector<std::wstring> ImageCaptureDevice::EnumerateImageCaptureDevices()
{
    std::vector<std::wstring> names;
    for (const auto& imager : ovtsdk::imaging::DiscoverImagers())
        names.push_back(imager.friendlyName);
    return names;
}

// The caller owns the returned device and must delete it. Failure is told by an exception, not by
// null.
ImageCaptureDevice* ImageCaptureDevice::CreateImageCaptureDevice(std::wstring const& model)
{
    if (const Factory create = Find(model))
        return create(model);
    // Lets a Lumagrex model without a row of its own through: L"Lumagrex SX9000" borrows the
    // SX5000 ST factory but is passed on under its full name, which must still match the imager
    // found. The SX5000 ST row has to stay in the table, since the result of this Find is called
    // unchecked.
    if (model.compare(0, 8, L"Lumagrex") == 0 && model.size() >= 8)
        return Find(L"Lumagrex SX5000 ST")(model);
    throw std::invalid_argument("The specified imager is not supported on this device.");
}

}  // namespace OrvelVantrik::Scanner

namespace ovtsdk::imaging {

// Finds the announced device, then asks its driver for the friendly name. Each failure on the way
// gives an empty list and no exception, so callers see "no imager" and "imager not answering"
// alike.
std::vector<Imager> DiscoverImagers()
{
    std::vector<Imager> found;
    // Only the first announcement counts: the device has one imager.
    const auto read = ReadAnnouncements(kImagerClass, 64, 1, 1);
    if (!read || read->empty() || !((*read)[0].devClass == kImagerClass))
        return found;
    const std::wstring device = (*read)[0].name;
    // Opened with neither read nor write access, as the handle serves only for the name query.
    const HANDLE h = CreateFileW(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    uint8_t answer[kFriendlyNameBytes] = {};  // this call's own, cleared
    DWORD returned = 0;
    // The reported length is checked against the buffer because DecodeWideText is then told to
    // read that many bytes.
    const bool ok = DeviceIoControl(h, kFriendlyName, nullptr, 0, answer, sizeof answer, &returned, nullptr) &&
                    returned <= sizeof answer;
    // Closed on success and failure alike, before the caller can go on to open the same device
    // without sharing.
    CloseHandle(h);
    if (ok)
        found.push_back({DecodeWideText(answer, returned, kFriendlyNameBytes / 2), device});
    return found;
}

}  // namespace ovtsdk::imaging
