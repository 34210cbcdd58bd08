/*
 * Takes a snapshot of a device class through a short-lived message queue opened at both ends. The
 * bus writes into one end, and the other is drained through DecodeAnnouncement into the result.
 * Handles are released on each return path, so no subscription outlasts the call.
 */
#include "devsvc/common/Discovery.h"

#include "devsvc/common/DeviceHost.h"
#include "devsvc/common/WireText.h"
#include "platform/device/MsgQueue.h"

#include <atomic>
#include <cstring>

namespace ovtsdk {

std::optional<std::vector<Announcement>> ReadAnnouncements(const GUID& devClass, DWORD maxMessage, DWORD maxMessages,
                                                           size_t most)
{
    EnsureDeviceHost();
    static std::atomic<unsigned> counter{0};
    // A queue has a read end and a write end; the name is this call's own.
    const std::wstring name = L"OvtDiscovery" + std::to_wstring(counter.fetch_add(1));
    MSGQUEUEOPTIONS options;
    options.dwSize = 20;
    options.dwFlags = 0;
    options.dwMaxMessages = maxMessages;
    options.cbMaxMessage = maxMessage;
    options.bReadAccess = TRUE;
    const HANDLE reader = CreateMsgQueue(name.c_str(), &options);
    if (!reader)
        return std::nullopt;
    // The same name with only the access flipped gives the second end of the same queue, so the
    // size limits must stay as they were.
    options.bReadAccess = FALSE;
    const HANDLE writer = CreateMsgQueue(name.c_str(), &options);
    if (!writer) {
        CloseMsgQueue(reader);
        return std::nullopt;
    }
    const HANDLE notification = RequestDeviceNotifications(&devClass, writer, TRUE);
    if (notification == INVALID_HANDLE_VALUE || notification == 0) {
        CloseMsgQueue(writer);
        CloseMsgQueue(reader);
        return std::nullopt;
    }
    std::vector<Announcement> out;
    std::vector<uint8_t> buffer(maxMessage);
    // Unreadable records count towards 'most' too, so bad input cannot prolong the loop. With
    // 'most' 0 the result is an empty list, not nullopt.
    while (out.size() < most) {
        DWORD read = 0, flags = 0;
        // The zero timeout makes an empty queue fail the read at once, which is the normal way
        // out.
        if (!ReadMsgQueue(reader, buffer.data(), maxMessage, &read, 0, &flags))
            break;
        if (auto a = DecodeAnnouncement(buffer.data(), read))
            out.push_back(std::move(*a));
        else
            out.push_back(Announcement{});  // unreadable: taken, and matches no class
    }
    // The request goes first, because the bus holds the writer handle until then.
    StopDeviceNotifications(notification);
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
    return out;
}

}  // namespace ovtsdk
