/*
 * Talks to the port driver for up to 16 sessions and hands incoming messages to their callbacks.
 * Outgoing calls pass through Request, which issues one device control call and separates a failed
 * call from a result reported by the driver. Incoming messages arrive in shared memory: the driver
 * signals an event, the dispatch thread copies the payload where the session's callback asks, and
 * a second event tells the driver it is done. rmanInit must succeed before the other calls reach
 * the driver, and rmanDeinit stops the thread before it releases what the thread uses.
 */
#include "devsvc/remotesockets/RemotePortChannel.h"

#include "devsvc/common/DeviceHost.h"
#include "platform/core/Clock.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/device/FileMapping.h"
#include "platform/device/StreamDriver.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace ovtsdk::rman {
namespace {

constexpr DWORD kIoAddSession = 0x80092003;
constexpr DWORD kIoDeleteSession = 0x80092007;
constexpr DWORD kIoSendData = 0x80092013;
constexpr DWORD kIoTxSpace = 0x8009202B;
constexpr DWORD kIoSessionChannel = 0x8009202F;
constexpr DWORD kIoLinkStatus = 0x80092033;

// Layout of the shared memory: the session id at byte 0, two parameter bytes, up to 4097 payload
// bytes from 3 to 4099, then the 16-bit length at 4100, which makes 4102 in all.
constexpr size_t kViewSize = 4102;
constexpr size_t kPayloadOffset = 3;
constexpr size_t kPayloadMax = 4097;
constexpr size_t kLengthOffset = 4100;

struct Channel {
    std::mutex openClose;  // rmanInit / rmanDeinit
    // Atomic because requests read it without taking the lock; INVALID_HANDLE_VALUE means closed.
    std::atomic<HANDLE> driver{INVALID_HANDLE_VALUE};
    HANDLE callbackEvent = 0;
    HANDLE completeEvent = 0;
    HANDLE stopEvent = 0;
    HANDLE mapping = 0;
    uint8_t* view = nullptr;
    HANDLE thread = 0;
    std::atomic<bool> threadReady{false};
    std::atomic<bool> initialised{false};
    // Decides whether the dispatch thread takes a message for that id. A deleted session leaves
    // its old callback pointer behind, so this flag is what counts.
    std::atomic<bool> inUse[16];
    std::atomic<SessionCallback> callbacks[16];
    // The session whose message is being handled, or kNoSession between messages.
    std::atomic<int> dispatching{kNoSession};
};

Channel& TheChannel()
{
    static auto* c = new Channel;  // the dispatch thread may outlive static destruction order
    return *c;
}

void Debug(const char* text)
{
    std::wstring w(text, text + std::strlen(text));
    OutputDebugStringW(w.c_str());
}

// Ids from 16 up are reported and refused before they can index the array.
bool InSessionIdList(Channel& c, unsigned id)
{
    if (id >= 16) {
        char line[64];
        std::snprintf(line, sizeof line, "InSessionIdList: invalid id = %u\n", id);
        Debug(line);
        return false;
    }
    return c.inUse[id].load();
}

// Passes messages on until the stop event is set or the wait fails. Callbacks run on this thread,
// so a slow one holds up the messages of all sessions.
DWORD APIHandlerThread(void* param)
{
    Channel& c = *static_cast<Channel*>(param);
    c.threadReady.store(true);
    const HANDLE events[2] = {c.callbackEvent, c.stopEvent};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (r == WAIT_FAILED) {
            Debug("RMANAPI; failed to wait on event.\r\n");
            break;
        }
        if (r == WAIT_OBJECT_0 + 1)
            break;
        if (r != WAIT_OBJECT_0)
            continue;
        const unsigned id = c.view[0];
        // Published before inUse is read. A thread that clears inUse and then asks
        // DispatchingSession() therefore either sees this session busy, or this thread sees the
        // flag cleared and leaves the message alone.
        c.dispatching.store(id < 16 ? static_cast<int>(id) : kNoSession);
        if (!InSessionIdList(c, id)) {
            // Not ours: another client of the driver takes it.
            c.dispatching.store(kNoSession);
            // Neither event is touched for another client's message; the thread gives up its time
            // slice before it waits again.
            Sleep(0);
            continue;
        }
        // Reset before completion is signalled, so that it cannot wipe out the signal for a
        // message the driver sends afterwards.
        ResetEvent(c.callbackEvent);
        uint16_t length;
        std::memcpy(&length, c.view + kLengthOffset, 2);
        // The 16-bit length can be as high as 65535, which would run past the payload area. A
        // skipped message is still completed below.
        if (length > kPayloadMax) {
            char line[96];
            std::snprintf(line, sizeof line, "APIHandlerThread: message length %u too long, skipped.\r\n", length);
            Debug(line);
        } else if (SessionCallback cb = c.callbacks[id].load()) {
            const uint8_t p1 = c.view[1], p2 = c.view[2];
            // The first call offers the length and gets a buffer or null; the second reports that
            // the bytes are in place. The buffer must hold at least length bytes.
            if (uint8_t* buffer = cb(static_cast<uint8_t>(id), p1, p2, length, nullptr)) {
                std::memcpy(buffer, c.view + kPayloadOffset, length);
                cb(static_cast<uint8_t>(id), p1, p2, length, buffer);
            }
        }
        c.dispatching.store(kNoSession);
        // Signalled even when the message was skipped or refused, since the driver is told through
        // this event that the shared memory has been dealt with.
        SetEvent(c.completeEvent);
    }
    return 0;
}

// Works on a half-opened channel, because it skips what is not open and marks the rest closed. The
// dispatch thread must not be running, as it reads the view and waits on these events.
void CloseAll(Channel& c)
{
    if (c.view)
        UnmapViewOfFile(c.view);
    c.view = nullptr;
    for (HANDLE* h : {&c.mapping, &c.stopEvent, &c.completeEvent, &c.callbackEvent})
        if (*h) {
            CloseHandle(*h);
            *h = 0;
        }
    const HANDLE d = c.driver.exchange(INVALID_HANDLE_VALUE);
    if (d != INVALID_HANDLE_VALUE)
        CloseHandle(d);
}

// Returns kClosed without an open driver, and kFailed when the call fails or answers with fewer
// bytes than outSize. A 0 says just that an answer came; the driver's own result is inside it, and
// callers read it with ResultAt.
uint32_t Request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize)
{
    const HANDLE d = TheChannel().driver.load();
    if (d == INVALID_HANDLE_VALUE)
        return kClosed;
    DWORD returned = 0;
    if (!DeviceIoControl(d, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) ||
        returned < outSize)
        return kFailed;
    return 0;
}

uint32_t ResultAt(const uint8_t* out, size_t off)
{
    uint32_t r;
    std::memcpy(&r, out + off, 4);
    return r;
}

}  // namespace

// Calling it again while open returns true and changes nothing. Failures before the thread starts
// go through CloseAll, so a later call can begin afresh.
bool rmanInit()
{
    Channel& c = TheChannel();
    std::lock_guard lock(c.openClose);
    if (c.initialised.load())
        return true;
    EnsureDeviceHost();
    // Clears what an earlier run left behind before the dispatch thread can look at it.
    for (int i = 0; i < 16; i++) {
        c.inUse[i].store(false);
        c.callbacks[i].store(nullptr);
    }
    const HANDLE d = CreateFileW(L"RPD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    if (d == INVALID_HANDLE_VALUE) {
        Debug("rmanInit: failed to open RPD.\r\n");
        return false;
    }
    c.driver.store(d);
    c.callbackEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"RmanApiCallback");
    if (!c.callbackEvent) {
        Debug("APIHandlerThread: failed to open events.\r\n");
        CloseAll(c);
        return false;
    }
    c.completeEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"RmanApiCallbackComplete");
    if (!c.completeEvent) {
        Debug("APIHandlerThread: failed to open events #2.\r\n");
        CloseAll(c);
        return false;
    }
    c.stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!c.stopEvent) {
        CloseAll(c);
        return false;
    }
    // The driver made the mapping; one that did not exist yet is not the driver's.
    c.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kViewSize, L"RmanApiSharedMemory");
    // The last error must be read straight after the mapping is made, before another call can
    // replace it.
    const bool existed = c.mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed)
        c.view = static_cast<uint8_t*>(MapViewOfFile(c.mapping, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, kViewSize));
    if (!c.view) {
        Debug("rmanInit: failed to map shared memory.\r\n");
        CloseAll(c);
        return false;
    }
    // Cleared before the thread is created, so the loop below waits for this thread and is not
    // satisfied by an earlier run.
    c.threadReady.store(false);
    c.thread = CreateThread(nullptr, 0, APIHandlerThread, &c, 0, nullptr);
    if (!c.thread) {
        CloseAll(c);
        return false;
    }
    SetThreadPriority(c.thread, 150);
    while (!c.threadReady.load())
        Sleep(10);
    c.initialised.store(true);
    return true;
}

// Must not be called from a session callback: that runs on the dispatch thread, which would then
// wait for itself to end.
bool rmanDeinit()
{
    Channel& c = TheChannel();
    std::lock_guard lock(c.openClose);
    if (!c.initialised.load())
        return true;
    // Taken away first, so that new requests return kClosed while the thread is being stopped.
    const HANDLE d = c.driver.exchange(INVALID_HANDLE_VALUE);
    if (d != INVALID_HANDLE_VALUE)
        CloseHandle(d);
    SetEvent(c.stopEvent);
    // The thread reads the view and the events, so CloseAll has to wait until it has ended.
    WaitForSingleObject(c.thread, INFINITE);
    CloseHandle(c.thread);
    c.thread = 0;
    CloseAll(c);
    c.initialised.store(false);
    return true;
}

uint32_t AddToSessionIdList(uint16_t a, uint8_t b, uint8_t c, uint8_t d, SessionCallback callback, uint8_t* id)
{
    if (!id)
        return kNullOutput;
    uint8_t in[12] = {};
    std::memcpy(in, &a, 2);
    in[2] = b;
    in[3] = c;
    in[4] = d;
    // The request has a 32-bit field for the address, so a longer pointer is cut to its low half.
    // Dispatching uses the full pointer kept in callbacks.
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(callback));
    std::memcpy(in + 8, &address, 4);
    uint8_t out[8] = {};
    if (const uint32_t r = Request(kIoAddSession, in, sizeof in, out, sizeof out))
        return r;
    const uint32_t result = ResultAt(out, 4);
    if (result != 0)
        return result;
    *id = out[0];
    Channel& ch = TheChannel();
    if (out[0] < 16) {
        // Stored before inUse is set, so a dispatch thread that sees the flag also finds the
        // callback.
        ch.callbacks[out[0]].store(callback);
        ch.inUse[out[0]].store(true);
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "AddToSessionIdList: invalid id = %d\n", out[0]);
        Debug(line);
    }
    return 0;
}

// Does not wait for a callback that is already running; DispatchingSession() tells whether one is.
// With the driver closed it returns before it changes the list.
uint32_t DeleteFromSessionIdList(uint8_t id)
{
    Channel& ch = TheChannel();
    if (ch.driver.load() == INVALID_HANDLE_VALUE)
        return kClosed;
    // Not ours any more before the driver hears it, so that it can withdraw a
    // message for this session that the dispatch thread has not taken.
    if (id < 16) {
        ch.inUse[id].store(false);
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "DeleteFromSessionIdList: invalid id = %d\n", id);
        Debug(line);
    }
    uint8_t out[4] = {};
    if (const uint32_t r = Request(kIoDeleteSession, &id, 1, out, sizeof out))
        return r;
    return ResultAt(out, 0);
}

uint32_t rmanSendData(uint8_t id, uint8_t kind, uint16_t length, const uint8_t* data, uint16_t* value)
{
    if (!value)
        return kNullOutput;
    // One buffer per thread, so threads sending at the same time do not overwrite each other. It
    // holds 4 header bytes and 4096 of data, and the copy below is limited to match.
    static thread_local uint8_t in[4100];
    in[0] = id;
    in[1] = kind;
    std::memcpy(in + 2, &length, 2);
    const size_t n = length > 4096 ? 4096 : length;
    if (n && data)
        std::memcpy(in + 4, data, n);
    uint8_t out[8] = {};
    if (const uint32_t r = Request(kIoSendData, in, sizeof in, out, sizeof out))
        return r;
    // Filled in whenever the driver answers, even if the result returned next is an error.
    std::memcpy(value, out, 2);
    return ResultAt(out, 4);
}

// Passes on the driver's result, which the event pump takes as room to send when it is 0.
uint32_t rmanQueryTxSpace(uint16_t bytes)
{
    uint8_t out[4] = {};
    if (const uint32_t r = Request(kIoTxSpace, &bytes, 2, out, sizeof out))
        return r;
    return ResultAt(out, 0);
}

// The driver's result comes back unchanged, 16 included, which the caller preparing a listener's
// child treats as a reason to ask again.
uint32_t rmanGetSessionChannel(uint8_t id, uint16_t* value)
{
    if (!value)
        return kNullOutput;
    uint8_t out[8] = {};
    if (const uint32_t r = Request(kIoSessionChannel, &id, 1, out, sizeof out))
        return r;
    std::memcpy(value, out, 2);
    return ResultAt(out, 4);
}

uint32_t rmanGetLinkStatus(uint8_t* status)
{
    if (!status)
        return kNullOutput;
    uint8_t out[8] = {};
    // This request has no input, and the status is the first byte of the answer.
    if (const uint32_t r = Request(kIoLinkStatus, nullptr, 0, out, sizeof out))
        return r;
    *status = out[0];
    return ResultAt(out, 4);
}

// A snapshot that may be out of date on return, so a caller ending a session should clear its
// inUse flag first and then look here.
int DispatchingSession() { return TheChannel().dispatching.load(); }

}  // namespace ovtsdk::rman
