#include "devsvc/common/DeviceHost.h"

#include "OvtSdkCommon.h"
#include "platform/base/DeviceFs.h"
#include "platform/core/MessageQueue.h"
#include "platform/device/DeviceBus.h"
#include "platform/device/StreamDriver.h"

#include <mutex>
#include <string>

namespace ovtsdk {
namespace {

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

void HostDeviceChanged(const wchar_t* name, const wchar_t* interfaceClass, int attached)
{
    GUID g = kSerialPortInterfaceClass;
    if (interfaceClass && *interfaceClass && !GuidFromString(interfaceClass, &g))
        return;
    AdvertiseInterface(&g, name, attached ? TRUE : FALSE);
}

// Lives from the first use to library unload; its end stops the device watcher,
// whose thread calls into this library.
struct Binding {
    Binding()
    {
        static const OvtSimHost host = {&HostPost, &HostDeviceChanged};
        ovtsim_SetHost(&host);
        const std::wstring prefixes = ovtsim_DriverPrefixes();
        size_t start = 0;
        while (start <= prefixes.size()) {
            size_t comma = prefixes.find(L',', start);
            if (comma == std::wstring::npos)
                comma = prefixes.size();
            if (comma > start)
                RegisterStreamDriver(prefixes.substr(start, comma - start), std::make_shared<CommonDriver>());
            start = comma + 1;
        }
        ovtsim_StartDeviceWatch();
    }
    ~Binding()
    {
        ovtsim_StopDeviceWatch();
        ovtsim_SetHost(nullptr);
    }
};

}  // namespace

void EnsureDeviceHost()
{
    static std::mutex rootMutex;
    {
        // Follow the common library's device root (it may be chosen after load).
        std::lock_guard lock(rootMutex);
        const std::string root = ovtsim_DeviceRoot();
        if (root != DeviceRoot())
            SetDeviceRoot(root);
    }
    static Binding binding;
}

}  // namespace ovtsdk
