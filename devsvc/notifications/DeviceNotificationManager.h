// Device-interface notifications turned into listener calls, and the list of the
// devices present. Internal to the library; the serial ports own one.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/device/DeviceBus.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ovtsdk {

// The manager tells devices apart by name alone; interfaceClass is carried along but not compared.
struct DeviceRecord {
    std::wstring name;
    GUID interfaceClass;
};

// Called on the manager's worker thread, one message at a time, so a slow call holds up the
// messages behind it. Exceptions thrown here are swallowed.
class DeviceNotificationListener {
public:
    virtual void DeviceArrived(DeviceRecord const& device) = 0;
    virtual void DeviceRemoved(DeviceRecord const& device) = 0;
    virtual ~DeviceNotificationListener() = default;
};

class DeviceNotificationManager {
public:
    virtual ~DeviceNotificationManager() = default;
    // guid null: every interface. std::runtime_error when the bus refuses.
    virtual void StartListening(const GUID* guid, bool includeExisting) = 0;
    virtual void StopListening(const GUID* guid) = 0;
    virtual void StopAll() = 0;
    virtual void CopyDevices(std::vector<DeviceRecord>& out) = 0;
    virtual bool IsIgnored(std::wstring const& name) = 0;
    virtual void IgnoreDevice(std::wstring const& name) = 0;
    virtual void UnignoreDevice(std::wstring const& name) = 0;
};

class DeviceNotificationManagerImpl : public DeviceNotificationManager {
public:
    explicit DeviceNotificationManagerImpl(DeviceNotificationListener* listener);
    ~DeviceNotificationManagerImpl() override;
    void StartListening(const GUID* guid, bool includeExisting) override;
    void StopListening(const GUID* guid) override;
    void StopAll() override;
    void CopyDevices(std::vector<DeviceRecord>& out) override;
    bool IsIgnored(std::wstring const& name) override;
    void IgnoreDevice(std::wstring const& name) override;
    void UnignoreDevice(std::wstring const& name) override;
    // The worker's loop, entered from the thread function while the constructor waits; not meant
    // to be called by users of the manager.
    virtual void Run();

private:
    struct Request {
        std::unique_ptr<GUID> guid;  // null: every interface
        HANDLE notification = INVALID_HANDLE_VALUE;
    };
    void Release();

    // Not owned. May be null: the device list is then kept up without calls.
    DeviceNotificationListener* listener_;
    std::vector<std::wstring> ignored_;
    std::vector<DeviceRecord> devices_;
    // Guards ignored_, devices_ and requests_.
    HANDLE mutex_ = 0;
    std::vector<Request> requests_;
    // The worker reads this end; the system's notifications are posted to writeQueue_, the other
    // end of the same queue.
    HANDLE readQueue_ = 0;
    HANDLE writeQueue_ = 0;
    // Auto-reset; tells the constructor that Run has begun.
    HANDLE syncEvent_ = 0;
    HANDLE stopEvent_ = 0;
    HANDLE thread_ = 0;
    // Atomic because the destructor sets it while the worker reads it without the mutex.
    std::atomic<bool> stop_{false};
};

// Null only when allocation fails.
DeviceNotificationManager* CreateDeviceNotificationManager(DeviceNotificationListener* listener);

}  // namespace ovtsdk
