/*
 * Device names are resolved to registered drivers here, and control codes are passed to the opened
 * devices. CreateFileW derives the prefix, finds the driver in a table guarded by a mutex, lets it
 * open the device and wraps the result in a kernel object behind a handle. DeviceIoControl goes
 * back from that handle to the device, and closing the last handle closes it.
 */
#include "platform/device/StreamDriver.h"

#include "platform/core/Handles.h"

#include <map>
#include <mutex>

namespace {

class DeviceObject : public KernelObject {
public:
    explicit DeviceObject(std::shared_ptr<StreamDevice> d) : device(std::move(d)) {}
    void AfterLastHandleClosed() override
    {
        if (device)
            device->Close();
    }
    std::shared_ptr<StreamDevice> device;
};

struct Drivers {
    std::mutex mutex;
    std::map<std::wstring, std::shared_ptr<StreamDriver>> byPrefix;
};

Drivers& TheDrivers()
{
    static auto* d = new Drivers;  // outlives exit
    return *d;
}

} // namespace

void RegisterStreamDriver(const std::wstring& prefix, std::shared_ptr<StreamDriver> driver)
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    if (driver)
        d.byPrefix[prefix] = std::move(driver);
    else
        d.byPrefix.erase(prefix);
}

std::wstring DevicePrefix(std::wstring_view name)
{
    // "\$device\COM12:" loses its bus part, then passes as three letters, digits and a colon,
    // giving "COM". "COM:" is too short. Case is kept, so "com3:" gives "com" and finds only a
    // driver registered in that spelling.
    constexpr std::wstring_view kBus = L"\\$device\\";
    if (name.substr(0, kBus.size()) == kBus)
        name.remove_prefix(kBus.size());
    if (name.size() < 5 || name.back() != L':')
        return {};
    for (size_t i = 0; i < 3; i++)
        if (!((name[i] >= L'A' && name[i] <= L'Z') || (name[i] >= L'a' && name[i] <= L'z')))
            return {};
    for (size_t i = 3; i + 1 < name.size(); i++)
        if (name[i] < L'0' || name[i] > L'9')
            return {};
    return std::wstring(name.substr(0, 3));
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void*, DWORD, DWORD, HANDLE)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring prefix = DevicePrefix(name);
    std::shared_ptr<StreamDriver> driver;
    if (!prefix.empty()) {
        Drivers& d = TheDrivers();
        // The lock covers only the lookup. The shared pointer keeps the driver alive through Open
        // even if it is replaced meanwhile, and Open may itself use the table.
        std::lock_guard lock(d.mutex);
        auto it = d.byPrefix.find(prefix);
        if (it != d.byPrefix.end())
            driver = it->second;
    }
    if (!driver) {
        SetLastError(prefix.empty() ? ERROR_NOT_SUPPORTED : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto device = driver->Open(name, access, share, &error);
    if (!device) {
        SetLastError(error ? error : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE h = AddObjectHandle(std::make_shared<DeviceObject>(std::move(device)));
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL DeviceIoControl(HANDLE h, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, void*)
{
    auto obj = LookupObjectAs<DeviceObject>(h);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD count = 0;
    const DWORD error = obj->device->IoControl(code, in, inSize, out, outSize, &count);
    // The count is stored on failure as well, and the last error is set even on success.
    if (returned)
        *returned = count;
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}
