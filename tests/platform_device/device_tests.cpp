// The device pieces of the platform: message queues, the device bus, stream
// drivers, named shared memory and hidden window threads.
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"
#include "platform/device/DeviceBus.h"
#include "platform/device/FileMapping.h"
#include "platform/device/HiddenWindowThread.h"
#include "platform/device/MsgQueue.h"
#include "platform/device/StreamDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

// Checks the device side of the platform through its handle API: message queues, bus
// announcements, stream drivers, shared memory and a window with its own thread. A queue has a
// write end and a read end, opened under one name with options that differ in the access flag. The
// bus test subscribes a write end and reads the announcements from the read end, turning each
// record into a short string for comparison. The stream driver test registers a driver under a
// prefix and reaches it through ordinary file calls.
MSGQUEUEOPTIONS Options(bool read, DWORD maxMessages = 4, DWORD maxBytes = 16)
{
    MSGQUEUEOPTIONS o;
    o.dwMaxMessages = maxMessages;
    o.cbMaxMessage = maxBytes;
    o.bReadAccess = read ? TRUE : FALSE;
    return o;
}

// Turns an announcement into "+name" for an arrival or "-name" for a removal. The name follows the
// fixed header, and its length field counts bytes, not characters.
std::wstring NameOf(const BYTE* record, DWORD bytes)
{
    DEVDETAIL head;
    // Copied out rather than read in place, since a byte buffer need not be aligned for the
    // structure.
    std::memcpy(static_cast<void*>(&head), record, kDevDetailHeaderBytes);
    std::wstring name(static_cast<size_t>(head.cbName) / sizeof(wchar_t), L'\0');
    EXPECT_LE(kDevDetailHeaderBytes + head.cbName, bytes);
    std::memcpy(name.data(), record + kDevDetailHeaderBytes, name.size() * sizeof(wchar_t));
    // Cuts at the first null character, so a terminator counted in the length does not spoil the
    // comparison.
    name.resize(std::wcslen(name.c_str()));
    return (head.fAttached ? L"+" : L"-") + name;
}

}  // namespace

TEST(DeviceMsgQueue, NamedEndsCarryMessagesAndReportTheirLimits)
{
    // Both ends use the default limits of 4 messages and 16 bytes each, which the cases below run
    // into.
    const MSGQUEUEOPTIONS w = Options(false), r = Options(true);
    const HANDLE writer = CreateMsgQueue(L"TestQueueA", &w);
    ASSERT_NE(writer, 0u);
    const HANDLE reader = CreateMsgQueue(L"TestQueueA", &r);
    ASSERT_NE(reader, 0u);
    // Opening the second end of an existing queue succeeds and still sets this error, so callers
    // must judge failure by the handle.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_TIMEOUT);  // empty: not signalled

    BYTE buf[32];
    DWORD read = 0, flags = 0;
    struct Case {
        const char* what;
        bool ok;
        DWORD error;
        std::function<BOOL()> call;
    };
    // The cases depend on their order: the four good writes fill the queue, which makes the fifth
    // time out and gives the undersized read a message to refuse. The 17-byte write is one byte
    // over the limit.
    const Case cases[] = {
        {"read from empty, no wait", false, ERROR_TIMEOUT, [&] { return ReadMsgQueue(reader, buf, 32, &read, 0, &flags); }},
        {"message above the limit", false, ERROR_INSUFFICIENT_BUFFER, [&] { return WriteMsgQueue(writer, buf, 17, 0, 0); }},
        {"write on a read end", false, ERROR_INVALID_PARAMETER, [&] { return WriteMsgQueue(reader, buf, 1, 0, 0); }},
        {"first", true, 0, [&] { return WriteMsgQueue(writer, "one", 3, 0, 0); }},
        {"second", true, 0, [&] { return WriteMsgQueue(writer, "two!", 4, 0, 0); }},
        {"third", true, 0, [&] { return WriteMsgQueue(writer, "3", 1, 0, 0); }},
        {"fourth", true, 0, [&] { return WriteMsgQueue(writer, "4", 1, 0, 0); }},
        {"full queue, no wait", false, ERROR_TIMEOUT, [&] { return WriteMsgQueue(writer, "5", 1, 0, 0); }},
        {"buffer too small keeps it queued", false, ERROR_INSUFFICIENT_BUFFER,
         [&] { return ReadMsgQueue(reader, buf, 2, &read, 0, &flags); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(c.call() != FALSE, c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_OBJECT_0);
    MSGQUEUEINFO info;
    ASSERT_TRUE(GetMsgQueueInfo(reader, &info));
    // Still four: neither the refused writes nor the failed read changed the queue.
    EXPECT_EQ(info.dwCurrentMessages, 4u);
    EXPECT_EQ(info.wNumReaders, 1);
    EXPECT_EQ(info.wNumWriters, 1);
    ASSERT_TRUE(ReadMsgQueue(reader, buf, 32, &read, 0, &flags));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), read), "one");

    // A writer blocked on a full queue goes on once the reader makes room.
    std::thread late([&] { EXPECT_TRUE(WriteMsgQueue(writer, "late", 4, INFINITE, 0)); });
    // Takes "two!", so the loop below starts at "3".
    ASSERT_TRUE(ReadMsgQueue(reader, buf, 32, &read, INFINITE, &flags));
    late.join();
    for (const char* expect : {"3", "4", "late"}) {
        ASSERT_TRUE(ReadMsgQueue(reader, buf, 32, &read, INFINITE, &flags));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), read), expect);
    }
    // Every writer gone: the reader learns it instead of waiting for ever.
    CloseMsgQueue(writer);
    // The infinite wait returns at once because no writer is left and the queue is empty.
    EXPECT_FALSE(ReadMsgQueue(reader, buf, 32, &read, INFINITE, &flags));
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    CloseMsgQueue(reader);
}

TEST(DeviceBus, AnnouncementsReachSubscribersInOrderWithoutLoss)
{
    const MSGQUEUEOPTIONS w = Options(false, 20, 160), r = Options(true, 20, 160);
    const HANDLE writer = CreateMsgQueue(L"TestBus", &w);
    const HANDLE reader = CreateMsgQueue(L"TestBus", &r);
    // Every field and byte differs, so the text round trip at the end would show up swapped parts.
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    ASSERT_TRUE(AdvertiseInterface(&kSerialPortInterfaceClass, L"COM1:", TRUE));
    ASSERT_TRUE(AdvertiseInterface(&other, L"DSK1:", TRUE));
    // The last argument asks for interfaces that are already present, so COM1:, announced earlier,
    // becomes the first record. DSK1: belongs to another class and is left out.
    const HANDLE sub = RequestDeviceNotifications(&kSerialPortInterfaceClass, writer, TRUE);
    ASSERT_NE(sub, INVALID_HANDLE_VALUE);
    // Far more than the queue holds: the rest waits and moves in as we read.
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(AdvertiseInterface(&kSerialPortInterfaceClass, (L"COM" + std::to_wstring(2 + i % 2) + L":").c_str(), i % 4 < 2));
    ASSERT_TRUE(AdvertiseInterface(&other, L"DSK1:", FALSE));  // another class: not ours
    BYTE buf[160];
    DWORD read = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, buf, sizeof buf, &read, 0, &flags));
    EXPECT_EQ(NameOf(buf, read), L"+COM1:");
    for (int i = 0; i < 50; i++) {
        // With a time-out of 0, a read fails if the queue is empty at that moment, so the waiting
        // announcements must have moved in by then. In all 51 records pass through a queue of 20.
        ASSERT_TRUE(ReadMsgQueue(reader, buf, sizeof buf, &read, 0, &flags)) << i;
        // The pattern repeats every four steps: COM2 arrives, COM3 arrives, COM2 goes, COM3 goes.
        // Each announcement is therefore a real change of state.
        EXPECT_EQ(NameOf(buf, read), (i % 4 < 2 ? L"+COM" : L"-COM") + std::to_wstring(2 + i % 2) + L":");
    }
    EXPECT_FALSE(ReadMsgQueue(reader, buf, sizeof buf, &read, 0, &flags));
    ASSERT_TRUE(StopDeviceNotifications(sub));
    ASSERT_TRUE(AdvertiseInterface(&kSerialPortInterfaceClass, L"COM9:", TRUE));
    EXPECT_FALSE(ReadMsgQueue(reader, buf, sizeof buf, &read, 0, &flags));
    // A subscription can be stopped once; its handle is no longer valid afterwards.
    EXPECT_FALSE(StopDeviceNotifications(sub));
    GUID parsed;
    ASSERT_TRUE(GuidFromString(GuidToString(other), &parsed));
    EXPECT_EQ(parsed, other);
    EXPECT_FALSE(GuidFromString(L"{not-a-guid}", &parsed));
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}

TEST(DeviceStreamDriver, OpensByPrefixAndClosesWithTheLastHandle)
{
    // Echoes its input for control code 7 and counts its closings in the driver's counter, so the
    // driver has to outlive its devices.
    struct Device : StreamDevice {
        std::atomic<int>* closed;
        explicit Device(std::atomic<int>* c) : closed(c) {}
        DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override
        {
            // The output must hold the whole input, because the copy below uses the input size.
            if (code != 7 || outSize < inSize)
                return ERROR_INVALID_PARAMETER;
            std::memcpy(out, in, inSize);
            *returned = inSize;
            return ERROR_SUCCESS;
        }
        void Close() override { (*closed)++; }
    };
    struct Driver : StreamDriver {
        std::atomic<int> closed{0};
        std::shared_ptr<StreamDevice> Open(const std::wstring& name, DWORD, DWORD, DWORD* error) override
        {
            if (name != L"TST1:" && name != L"\\$device\\TST12:") {
                *error = 55;
                return nullptr;
            }
            return std::make_shared<Device>(&closed);
        }
    };
    auto driver = std::make_shared<Driver>();
    RegisterStreamDriver(L"TST", driver);
    // The prefix is what remains without the path, the number and the colon; an ordinary file path
    // has none.
    EXPECT_EQ(DevicePrefix(L"\\$device\\TST12:"), L"TST");
    EXPECT_EQ(DevicePrefix(L"\\Windows\\file.txt"), L"");

    struct Open {
        const wchar_t* name;
        DWORD error;  // 0: opens
    };
    // TST2: reaches the driver and fails with the driver's own error 55. XYZ1: looks like a device
    // but has no driver, and plain.txt is not a device name.
    for (const Open& o : {Open{L"TST1:", 0}, Open{L"\\$device\\TST12:", 0}, Open{L"TST2:", 55}, Open{L"XYZ1:", ERROR_FILE_NOT_FOUND},
                          Open{L"plain.txt", ERROR_NOT_SUPPORTED}}) {
        const HANDLE h = CreateFileW(o.name, 0, 0, nullptr, OPEN_EXISTING, 0, 0);
        if (o.error == 0) {
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            char out[8] = {};
            DWORD got = 0;
            EXPECT_TRUE(DeviceIoControl(h, 7, const_cast<char*>("ping"), 4, out, sizeof out, &got, nullptr));
            EXPECT_EQ(std::string(out, got), "ping");
            // The device rejects code 8, and the code it returns becomes the caller's last error.
            EXPECT_FALSE(DeviceIoControl(h, 8, nullptr, 0, nullptr, 0, &got, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            CloseHandle(h);
            EXPECT_FALSE(DeviceIoControl(h, 7, nullptr, 0, nullptr, 0, &got, nullptr));  // stale handle
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), o.error);
        }
    }
    // Two opens succeeded and each handle was closed once; the refused opens add nothing.
    EXPECT_EQ(driver->closed.load(), 2);
    // The registration outlasts the test unless replaced, so the driver is taken out here.
    RegisterStreamDriver(L"TST", nullptr);
}

TEST(DeviceFileMapping, NamedMemoryIsSharedAndOutlivesItsHandles)
{
    const HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, L"TestShared");
    ASSERT_NE(a, 0u);
    const HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, L"TestShared");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // This view starts at offset 8, so its first byte is va[8]; the other view's length of 0 maps
    // the whole 64 bytes.
    auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 8, 16));
    ASSERT_TRUE(va && vb);
    EXPECT_EQ(va[8], 0);
    std::strcpy(va + 8, "shared");
    EXPECT_STREQ(vb, "shared");
    // Offset 60 plus 8 bytes ends at 68, beyond the 64-byte mapping.
    EXPECT_EQ(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 60, 8), nullptr);  // past the end
    EXPECT_EQ(CreateFileMappingW(7, nullptr, PAGE_READWRITE, 0, 64, nullptr), 0u);  // files are not mapped here
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_STREQ(vb, "shared");  // a view keeps the memory
    EXPECT_TRUE(UnmapViewOfFile(va));
    EXPECT_TRUE(UnmapViewOfFile(vb));
    // The address stopped being a view with the call before.
    EXPECT_FALSE(UnmapViewOfFile(vb));
}

TEST(DeviceHiddenWindow, MessagesRunOnItsOwnThreadAndStopJoins)
{
    // Atomic because the handler writes them on the window's thread while the test reads them on
    // its own.
    std::atomic<DWORD> seenOn{0};
    std::atomic<int> seen{0};
    HANDLE got = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HiddenWindowThread w;
    ASSERT_TRUE(w.Start(L"probe", [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
        // Returning false leaves a message to the default handling; true means it was handled and
        // the result is set.
        if (msg != WM_USER + 1)
            return false;
        seenOn = GetCurrentThreadId();
        seen += static_cast<int>(wp);
        *r = 0;
        // Signalled last, so both values are stored by the time the test wakes.
        SetEvent(got);
        return true;
    }));
    ASSERT_NE(w.Window(), 0u);
    ASSERT_TRUE(PostMessageW(w.Window(), WM_USER + 1, 5, 0));
    ASSERT_EQ(WaitForSingleObject(got, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), 5);
    EXPECT_EQ(seenOn.load(), w.ThreadId());
    EXPECT_NE(seenOn.load(), GetCurrentThreadId());
    // Kept from before the stop, so the old handle can be checked once the window is gone.
    const HWND old = w.Window();
    w.Stop();
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(IsWindow(old));

    // A start whose set-up fails leaves no thread behind.
    HiddenWindowThread refused;
    // The third argument is the set-up step, and its false result makes Start fail.
    EXPECT_FALSE(refused.Start(L"refused", {}, [](HWND) { return false; }));
    EXPECT_FALSE(refused.Running());
    CloseHandle(got);
}
