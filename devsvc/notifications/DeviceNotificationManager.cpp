/*
 * Runs one worker thread that turns device-interface messages from a queue into listener calls and
 * a list of the devices present. StartListening asks the system to post messages for an interface
 * GUID to the write end of the queue; Run reads them from the other end, drops ignored names,
 * updates the list and then calls the listener. One mutex guards the requests, the ignored names
 * and the device list, and it is not held during listener calls. The constructor returns only once
 * the worker is running, and the destructor ends the requests before it stops the worker and
 * closes the handles.
 */
#include "devsvc/notifications/DeviceNotificationManager.h"

#include "devsvc/events/ListenerList.h"
#include "platform/base/Format.h"
#include "platform/core/Threads.h"
#include "platform/device/MsgQueue.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace ovtsdk {
namespace {

// Sets both the queue's largest message and the size of Run's buffer, so a message the queue
// accepts always fits the buffer.
constexpr DWORD kMaxMessage = 160;

DWORD WorkerMain(void* self)
{
    static_cast<DeviceNotificationManagerImpl*>(self)->Run();
    return 0;
}

// Compares by value, with null standing for every interface: null equals only null, so a request
// for all interfaces never matches one for a particular GUID.
bool SameGuid(const GUID* a, const GUID* b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

}  // namespace

DeviceNotificationManagerImpl::DeviceNotificationManagerImpl(DeviceNotificationListener* listener)
    : listener_(listener)
{
    try {
        syncEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!syncEvent_)
            throw std::runtime_error("Failed to create thread synchronization semaphore.");
        mutex_ = CreateMutexW(nullptr, FALSE, nullptr);
        if (!mutex_)
            throw std::runtime_error("Failed to create vector mutex semaphore.");
        // The name ties the two ends to this object: with the low 32 bits of its address at
        // 0x0012ab40 it is DevIntf0012ab40. Both CreateMsgQueue calls must use the same name to
        // open one queue.
        const std::wstring name = FormatW(L"DevIntf%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        MSGQUEUEOPTIONS options;
        options.dwSize = 20;
        options.dwFlags = 0;
        options.dwMaxMessages = 20;
        options.cbMaxMessage = kMaxMessage;
        options.bReadAccess = FALSE;
        writeQueue_ = CreateMsgQueue(name.c_str(), &options);
        if (!writeQueue_)
            throw std::runtime_error("Failed to create write message queue.");
        options.bReadAccess = TRUE;
        readQueue_ = CreateMsgQueue(name.c_str(), &options);
        if (!readQueue_)
            throw std::runtime_error("Failed to create read message queue.");
        // Besides the queue, the worker waits on this so that it can be woken to stop.
        stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stopEvent_)
            throw std::runtime_error("Failed to create thread synchronization semaphore.");
        // Started last, because Run uses the queue, the events and the mutex at once.
        thread_ = CreateThread(nullptr, 0, &WorkerMain, this, 0, nullptr);
        if (!thread_)
            throw std::runtime_error("Failed to create notification thread.");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handles made so far are closed
        // here.
        Release();
        throw;
    }
    // Run signals this event as its first act. Until then the virtual call to Run may still be
    // pending, so the constructor must not return earlier.
    WaitForSingleObject(syncEvent_, INFINITE);
}

// Skips null handles and nulls those it closes, so it works after a partial construction. The
// queue ends need CloseMsgQueue, the other handles CloseHandle.
void DeviceNotificationManagerImpl::Release()
{
    for (HANDLE* h : {&readQueue_, &writeQueue_})
        if (*h) {
            CloseMsgQueue(*h);
            *h = 0;
        }
    for (HANDLE* h : {&mutex_, &syncEvent_, &stopEvent_, &thread_})
        if (*h) {
            CloseHandle(*h);
            *h = 0;
        }
}

DeviceNotificationManagerImpl::~DeviceNotificationManagerImpl()
{
    StopAll();
    // Set before the event, so that a worker woken by either handle already sees the flag.
    stop_ = true;
    SetEvent(stopEvent_);
    // The worker may be inside a listener call: the object goes only after it has ended.
    if (GetCurrentThreadId() != GetThreadId(thread_))
        WaitForSingleObject(thread_, INFINITE);
    Release();
}

void DeviceNotificationManagerImpl::StartListening(const GUID* guid, bool includeExisting)
{
    // Held from the search to the insertion, so two calls with the same GUID cannot both make a
    // request. A repeated GUID returns without a new request, even if includeExisting differs.
    Win32MutexGuard lock(mutex_);
    for (const auto& r : requests_)
        if (SameGuid(r.guid.get(), guid))
            return;
    const HANDLE h = RequestDeviceNotifications(guid, writeQueue_, includeExisting ? TRUE : FALSE);
    if (h == INVALID_HANDLE_VALUE || h == 0)
        throw std::runtime_error("Failed to start listening for interfaces with the specified GUID.");
    Request r;
    // The GUID is copied, so the caller's may go once the call returns.
    if (guid)
        r.guid = std::make_unique<GUID>(*guid);
    r.notification = h;
    requests_.push_back(std::move(r));
}

// An unknown GUID is ignored. Null ends only the request made with null, and devices already
// listed stay in the list.
void DeviceNotificationManagerImpl::StopListening(const GUID* guid)
{
    Win32MutexGuard lock(mutex_);
    for (auto it = requests_.begin(); it != requests_.end(); ++it)
        if (SameGuid(it->guid.get(), guid)) {
            StopDeviceNotifications(it->notification);
            requests_.erase(it);
            return;
        }
}

void DeviceNotificationManagerImpl::StopAll()
{
    Win32MutexGuard lock(mutex_);
    for (auto& r : requests_)
        StopDeviceNotifications(r.notification);
    requests_.clear();
}

void DeviceNotificationManagerImpl::CopyDevices(std::vector<DeviceRecord>& out)
{
    Win32MutexGuard lock(mutex_);
    out = devices_;
}

bool DeviceNotificationManagerImpl::IsIgnored(std::wstring const& name)
{
    Win32MutexGuard lock(mutex_);
    return std::find(ignored_.begin(), ignored_.end(), name) != ignored_.end();
}

// The device leaves the list without a DeviceRemoved call. UnignoreDevice does not put it back:
// that takes a new arrival message.
void DeviceNotificationManagerImpl::IgnoreDevice(std::wstring const& name)
{
    Win32MutexGuard lock(mutex_);
    if (std::find(ignored_.begin(), ignored_.end(), name) == ignored_.end())
        ignored_.push_back(name);
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(), [&](const DeviceRecord& d) { return d.name == name; }),
                   devices_.end());
}

void DeviceNotificationManagerImpl::UnignoreDevice(std::wstring const& name)
{
    Win32MutexGuard lock(mutex_);
    ignored_.erase(std::remove(ignored_.begin(), ignored_.end(), name), ignored_.end());
}

void DeviceNotificationManagerImpl::Run()
{
    SetEvent(syncEvent_);
    alignas(DEVDETAIL) BYTE buffer[kMaxMessage];
    while (!stop_) {
        const HANDLE waits[2] = {readQueue_, stopEvent_};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        // When both handles are signalled the wait reports the lower index, the queue, so stop_ is
        // tested too; otherwise a full queue would delay the stop.
        if (w != WAIT_OBJECT_0 || stop_)
            break;
        DWORD read = 0, flags = 0;
        // A message shorter than the header is dropped, which also keeps the subtraction below
        // from wrapping.
        if (!ReadMsgQueue(readQueue_, buffer, sizeof buffer, &read, 0, &flags) || read < kDevDetailHeaderBytes)
            continue;
        DEVDETAIL head;
        std::memcpy(static_cast<void*>(&head), buffer, kDevDetailHeaderBytes);
        // The name's length comes from the message: bound it by what was read.
        size_t bytes = head.cbName > 0 ? static_cast<size_t>(head.cbName) : 0;
        bytes = std::min<size_t>(bytes, read - kDevDetailHeaderBytes);
        // If 24 bytes are claimed but 21 follow the header, bytes is 21, and with a two-byte
        // wchar_t the name gets 10 characters; the odd byte is dropped.
        std::wstring name(bytes / sizeof(wchar_t), L'\0');
        if (!name.empty())
            std::memcpy(name.data(), buffer + kDevDetailHeaderBytes, name.size() * sizeof(wchar_t));
        // Cuts the name at its first null. Terminators left in the string would make it differ
        // from the same name given to IgnoreDevice.
        name.resize(std::wcslen(name.c_str()));
        const DeviceRecord record{name, head.guidDevClass};
        const bool attached = head.fAttached != FALSE;
        {
            // The ignore test and the list update are one step, so an IgnoreDevice
            // made meanwhile cannot be undone by this message.
            Win32MutexGuard lock(mutex_);
            if (std::find(ignored_.begin(), ignored_.end(), name) != ignored_.end())
                continue;
            auto it = std::find_if(devices_.begin(), devices_.end(), [&](const DeviceRecord& d) { return d.name == name; });
            // The list holds a name once, but the listener is told of a repeated arrival or an
            // unmatched removal as well.
            if (attached && it == devices_.end())
                devices_.push_back(record);
            else if (!attached && it != devices_.end())
                devices_.erase(it);
        }
        if (!listener_)
            continue;
        try {
            if (attached)
                listener_->DeviceArrived(record);
            else
                listener_->DeviceRemoved(record);
        } catch (...) {
            // Nothing may leave the worker.
        }
    }
    SetEvent(syncEvent_);
}

DeviceNotificationManager* CreateDeviceNotificationManager(DeviceNotificationListener* listener)
{
    // nothrow covers only the allocation; a std::runtime_error from the constructor still reaches
    // the caller, who owns the returned object.
    return new (std::nothrow) DeviceNotificationManagerImpl(listener);
}

}  // namespace ovtsdk
