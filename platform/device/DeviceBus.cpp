/*
 * Passes device arrivals and departures from announcers to subscribers' message queues. One mutex
 * guards both the subscriber list and the list of interfaces present now, and it stays held while
 * records are written, so subscribers get them in the order of the announcements. A subscription
 * is a kernel object behind a handle, and the bus refers to it weakly. The functions at the end
 * convert GUIDs to and from text.
 */
#include "platform/device/DeviceBus.h"

#include "platform/base/Format.h"
#include "platform/core/Handles.h"
#include "platform/device/MsgQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

class Subscription : public KernelObject {};

struct Entry {
    // Weak, so the bus does not keep a subscription alive. Once it has expired, the next
    // announcement or stop removes the entry.
    std::weak_ptr<Subscription> id;
    bool anyClass = true;
    GUID devClass;
    HANDLE queue = 0;
};

struct Bus {
    std::mutex mutex;
    std::vector<Entry> subscribers;
    std::vector<PresentInterface> present;
};

Bus& TheBus()
{
    static auto* bus = new Bus;  // outlives exit: drivers may announce while the process ends
    return *bus;
}

void Send(HANDLE queue, const GUID& devClass, const std::wstring& name, bool attached)
{
    std::vector<BYTE> record(kDevDetailHeaderBytes + (name.size() + 1) * sizeof(wchar_t));
    DEVDETAIL head;
    head.guidDevClass = devClass;
    head.fAttached = attached ? TRUE : FALSE;
    // Counts bytes with the terminator: "COM1:" is 6 characters, or 12 bytes where wchar_t has
    // two.
    head.cbName = static_cast<int>((name.size() + 1) * sizeof(wchar_t));
    // Copies the header only up to szName; the name follows from that offset.
    std::memcpy(record.data(), &head, kDevDetailHeaderBytes);
    std::memcpy(record.data() + kDevDetailHeaderBytes, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    device_detail::WriteMsgQueueOrKeep(queue, record.data(), static_cast<DWORD>(record.size()));
}

bool Matches(const Entry& e, const GUID& devClass) { return e.anyClass || e.devClass == devClass; }

} // namespace

HANDLE RequestDeviceNotifications(const GUID* devClass, HANDLE msgQueue, BOOL existing)
{
    MSGQUEUEINFO info;
    if (!GetMsgQueueInfo(msgQueue, &info) || info.wNumWriters == 0) {
        // The handle failed the write-end test, so nothing has been registered yet.
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    auto sub = std::make_shared<Subscription>();
    const HANDLE h = AddObjectHandle(sub);
    if (!h)
        return INVALID_HANDLE_VALUE;
    Entry e;
    e.id = sub;
    e.anyClass = devClass == nullptr;
    if (devClass)
        e.devClass = *devClass;
    e.queue = msgQueue;
    Bus& bus = TheBus();
    // Held over both the replay and the insertion, so an announcement from another thread is
    // neither missed between them nor delivered twice.
    std::lock_guard lock(bus.mutex);
    if (existing)
        for (const auto& p : bus.present)
            if (Matches(e, p.devClass))
                Send(msgQueue, p.devClass, p.name, true);
    bus.subscribers.push_back(e);
    return h;
}

BOOL StopDeviceNotifications(HANDLE notification)
{
    auto sub = LookupObjectAs<Subscription>(notification);
    if (!sub) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        Bus& bus = TheBus();
        std::lock_guard lock(bus.mutex);
        auto& s = bus.subscribers;
        // Removed under the lock before the handle is closed, so no announcement after this
        // reaches the queue through this subscription.
        s.erase(std::remove_if(s.begin(), s.end(),
                               [&](const Entry& e) { return e.id.expired() || e.id.lock() == sub; }),
                s.end());
    }
    return CloseHandle(notification);
}

BOOL AdvertiseInterface(const GUID* devClass, LPCWSTR name, BOOL add)
{
    if (!devClass || !name || !*name ||
        (std::wcslen(name) + 1) * sizeof(wchar_t) + kDevDetailHeaderBytes > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring n(name);
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto& p = bus.present;
    auto it = std::find_if(p.begin(), p.end(), [&](const PresentInterface& x) { return x.name == n && x.devClass == *devClass; });
    // The present list holds an interface once however often it is added, while the records below
    // go out on every call.
    if (add && it == p.end())
        p.push_back({*devClass, n});
    else if (!add && it != p.end())
        p.erase(it);
    auto& subs = bus.subscribers;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [](const Entry& e) { return e.id.expired(); }), subs.end());
    for (const auto& e : subs)
        if (Matches(e, *devClass))
            Send(e.queue, *devClass, n, add != FALSE);
    return TRUE;
}

std::vector<PresentInterface> PresentInterfaces()
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    return bus.present;
}

std::wstring GuidToString(const GUID& g)
{
    return FormatW(L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<DWORD>(g.Data1), g.Data2, g.Data3,
                   g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

bool GuidFromString(std::wstring_view text, GUID* out)
{
    // 38 characters with both braces shrink to the 36 between them; a lone brace fails the length
    // test below.
    if (text.size() == 38 && text.front() == L'{' && text.back() == L'}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != L'-' || text[13] != L'-' || text[18] != L'-' || text[23] != L'-')
        return false;
    uint8_t bytes[16];
    size_t b = 0;
    for (size_t i = 0; i < text.size() && b < 16;) {
        if (text[i] == L'-') {
            i++;
            continue;
        }
        auto hex = [](wchar_t c) -> int {
            if (c >= L'0' && c <= L'9') return c - L'0';
            if (c >= L'a' && c <= L'f') return c - L'a' + 10;
            if (c >= L'A' && c <= L'F') return c - L'A' + 10;
            return -1;
        };
        // A missing second digit gives -1, so the text is not read past its end and the pair is
        // refused.
        const int hi = hex(text[i]), lo = i + 1 < text.size() ? hex(text[i + 1]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        bytes[b++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // An extra dash leaves fewer than 16 bytes and fails here. With a null out the call only
    // checks the text.
    if (b != 16 || !out)
        return b == 16;
    // Assembled by shifts, first text byte highest, so CC5195AC becomes 0xCC5195AC whatever the
    // machine's byte order.
    out->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    out->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
}
