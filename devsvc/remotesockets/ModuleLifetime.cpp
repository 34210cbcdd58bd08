// Whether remote sockets are switched on, their start and end, and the state of
// the link they run over.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "devsvc/common/DeviceHost.h"
#include "platform/base/Registry.h"
#include "platform/core/Sync.h"

#include <stdexcept>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

namespace detail {

bool Enabled()
{
    // Evaluated on the first call and kept for the life of the process, so a later registry change
    // has no effect until a restart.
    static const bool on = [] {
        ovtsdk::EnsureDeviceHost();
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\OrvelVantrik", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD value = 0, type = 0, size = sizeof value;
        const LONG r = RegQueryValueExW(key, L"RemoteSocketsEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // Just a DWORD equal to 1 switches the sockets on; a missing value, another type or the
        // number 2 leaves them off.
        return r == ERROR_SUCCESS && type == REG_DWORD && value == 1;
    }();
    return on;
}

void RequireEnabled()
{
    if (!Enabled())
        throw std::runtime_error("Not Supported");
}

}  // namespace detail

// Returns -1 when the feature is off, where most calls here throw. Starts are not counted: a
// second startup() returns 0, and one terminate() ends the module.
int startup()
{
    if (!Enabled())
        return -1;
    Module& m = M();
    if (m.started)
        return 0;
    for (auto& slot : m.slots)
        slot = nullptr;
    m.lookupEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m.dataEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The channel is opened last, so on any failure the two events are all there is to undo.
    if (!m.lookupEvent || !m.dataEvent || !ovtsdk::rman::rmanInit()) {
        for (HANDLE* h : {&m.lookupEvent, &m.dataEvent})
            if (*h) {
                CloseHandle(*h);
                *h = 0;
            }
        return -1;
    }
    m.started = true;
    return 0;
}

void terminate()
{
    RequireEnabled();
    Module& m = M();
    if (!m.started)
        return;
    // The slot index serves as the handle. Sockets are closed while the channel is still open, so
    // that their closing messages can go out.
    for (int i = 0; i < kSlots; i++)
        if (m.slots[i])
            close(i);
    // Waits for the dispatch thread to end, so the events are closed after the last callback that
    // could signal them.
    ovtsdk::rman::rmanDeinit();
    CloseHandle(m.lookupEvent);
    CloseHandle(m.dataEvent);
    m.lookupEvent = m.dataEvent = 0;
    m.started = false;
}

int GetLinkStatus(int* status)
{
    RequireEnabled();
    if (!status)
        return Err(kErrInval);
    if (!M().started)
        return Err(kErrNotInitialised);
    uint8_t link = 0;
    if (ovtsdk::rman::rmanGetLinkStatus(&link) != 0)
        return Err(1);
    *status = link;
    return 0;
}

}  // namespace OrvelVantrik::RemoteSockets
