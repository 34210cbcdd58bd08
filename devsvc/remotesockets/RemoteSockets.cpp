// Remote sockets over the remote-port channel: each socket is one session; the
// dispatch thread only files the peer's messages into the socket's rings, sets
// errors and signals; everything else runs on the caller's thread.
#include <OrvelVantrik/RemoteSockets.h>

#include "devsvc/common/DeviceHost.h"
#include "devsvc/remotesockets/Protocol.h"
#include "devsvc/remotesockets/RemotePortChannel.h"
#include "platform/base/Registry.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace OrvelVantrik::RemoteSockets {
namespace {

using ovtsdk::rsock::Get16;
using ovtsdk::rsock::MessageRing;
using ovtsdk::rsock::PeerMessage;
using ovtsdk::rsock::Put16;

// Internal error indexes.
enum : int {
    // These are positions in kErrorTable, not the codes a caller sees. kErrWouldBlock = 8, for
    // instance, reaches the caller as 10035, so a new entry has to match the table's order.
    kErrNone = 0,
    kErrReset = 2,
    kErrWouldBlock = 8,
    kErrInProgress = 9,
    kErrNotSock = 11,
    kErrDestAddrReq = 12,
    kErrMsgSize = 13,
    kErrProtoType = 14,
    kErrNoProtoOpt = 15,
    kErrSockTNoSupport = 17,
    kErrAfNoSupport = 20,
    kErrConnAborted = 25,
    kErrNoBufs = 26,
    kErrIsConn = 27,
    kErrNotConn = 28,
    kErrInval = 35,
    kErrMFile = 37,
    kErrNotInitialised = 40,
    kErrTimedOut = 4,
    kErrFailure = 7,
};

constexpr int kErrorTable[42] = {0,     10107, 10054, 10061, 10060, 10065, 10051, 10107, 10035, 10036, 10037,
                                 10038, 10039, 10040, 10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048,
                                 10049, 10050, 10052, 10053, 10055, 10056, 10057, 10058, 10059, 10062, 10063,
                                 10064, 10066, 10022, 10014, 10024, 10107, 10004, 10093, 10091};

// The index may come straight from a peer message (see Deliver), so it is bounds-checked here;
// anything outside 0 to 41 becomes 10107.
int CodeOf(int index) { return index >= 0 && index <= 41 ? kErrorTable[index] : 10107; }

// A stream socket runs kCreating, kCreated, kConnecting, kReady, or through kBinding and kBound to
// kListening. A datagram socket skips kCreated and goes from kCreating to kReady. In kDead, close
// still works, but sending, receiving and connecting are refused.
enum State : int { kNew = 1, kCreating, kCreated, kConnecting, kReady, kDead, kBinding, kBound, kListening };

// A socket handle is its index in Module::slots, so valid handles run from 0 to 14. A listener's
// waiting child takes up a slot of its own.
constexpr int kSlots = 15;
constexpr int kNoSession = ovtsdk::rman::kNoSession;
constexpr uint8_t kKindSockets = 82;
constexpr size_t kRxRing = 128 * 1024;  // a full window of the smallest messages, with wrap waste
constexpr size_t kControlRing = 128;
// The largest payload of one message. With the longer, 12-byte header this makes 1036 bytes, which
// fits sendBuffer; raising it means enlarging that buffer too.
constexpr size_t kDataMax = 1024;
constexpr uint16_t kWindow = 3072;
constexpr DWORD kLookupWaitMs = 30000;
constexpr DWORD kOptionWaitMs = 30000;
constexpr DWORD kPollSliceMs = 100;  // room at the peer is not signalled; look again this often

// The dispatch thread touches the two rings, the error fields and session. The other fields, state
// among them, are plain values because they are read and changed on the caller's side alone; keep
// new work in the callback within that split.
struct RemoteSocket {
    int state = kNew;
    bool blocking = true;
    // True once the peer has been told the receive window. It is cleared when a type 7 or 12
    // message shows up, so that a later Pump announces the window again.
    bool windowSent = false;
    std::mutex errorMutex;  // the dispatch thread sets errors
    bool errorPending = false;
    // The message type the error belongs to. TakeError looks at it as well as the index: 0 and 3
    // kill the socket, 5 makes the window announcement due again.
    uint8_t peerCode = 0;
    uint8_t errorIndex = 0;
    // Atomic because the dispatch thread clears it when the peer closes the session, possibly
    // while a caller is about to send.
    std::atomic<int> session{kNoSession};
    // The session the record was opened with: kept when the peer closes it, since the
    // dispatch thread may still be in that session's last callback.
    int openedSession = kNoSession;
    int handle = -1;
    int kind = 0;  // 0 stream, 1 datagram
    // On a listener, the record prepared for the next connection. The listener owns it until
    // accept hands it out.
    RemoteSocket* child = nullptr;
    bool hasPeer = false;
    uint16_t localPort = 0;
    uint32_t localAddr = 0xFFFFFFFFu;
    sockaddr_in peer{};
    // Each entry is a 4-byte count of bytes already read, followed by the peer's message. The
    // count lets RecvStream take one message in several reads.
    MessageRing rx{kRxRing};
    uint8_t sendBuffer[1152];
    // Holds copies of option replies, so OptionExchange can find its answer without reading past
    // data still queued in rx.
    MessageRing control{kControlRing};
};

struct Module {
    bool started = false;
    // Guards table, which the dispatch thread searches. The slots array is not covered, as the
    // callbacks don't use it.
    std::mutex listMutex;
    std::vector<RemoteSocket*> table;  // RemoteSocketTable, in creation order
    RemoteSocket* slots[kSlots] = {};
    HANDLE lookupEvent = 0;
    // One event shared by all sockets. It resets itself after waking a waiter, so a wake-up may be
    // meant for another socket; waiters therefore check their own condition again and wait in
    // short slices.
    HANDLE dataEvent = 0;
    uint8_t lookupBuffer[250] = {};
    // Set to -1 while a lookup is under way, then 0 for a reply, 7 for one too long for the
    // buffer, or 17 when the peer closed the session.
    std::atomic<int> lookupResult{0};
    std::atomic<size_t> lookupLength{0};
};

Module& M()
{
    static Module m;
    return m;
}

// Returns false so that a bool function can set the error and leave in one statement; Err does the
// same for functions that return -1.
bool Fail(int index)
{
    SetLastError(static_cast<DWORD>(CodeOf(index)));
    return false;
}
int Err(int index)
{
    Fail(index);
    return -1;
}

// The registry is read on the first call and the answer kept, so changing the value later has no
// effect in a running process.
bool Enabled()
{
    static const bool on = [] {
        ovtsdk::EnsureDeviceHost();
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\OrvelVantrik", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD value = 0, type = 0, size = sizeof value;
        const LONG r = RegQueryValueExW(key, L"RemoteSocketsEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // A missing value, another type or a number other than 1 all count as disabled.
        return r == ERROR_SUCCESS && type == REG_DWORD && value == 1;
    }();
    return on;
}

// Disabled sockets are reported by an exception, not by an error code. startup is the exception to
// this: it returns -1.
void RequireEnabled()
{
    if (!Enabled())
        throw std::runtime_error("Not Supported");
}

// Gives null for a handle out of range and for a slot that is empty, so a closed handle is unknown
// until its slot is used again.
RemoteSocket* Find(SOCKET s)
{
    if (s < 0 || s >= kSlots)
        return nullptr;
    return M().slots[s];
}

// ---- errors ----

void SetError(RemoteSocket* s, uint8_t peerCode, uint8_t index, bool fromPeer = false)
{
    std::lock_guard lock(s->errorMutex);
    // An error report from the peer doesn't replace one still waiting to be read, while an error
    // found on this side does.
    if (fromPeer && s->errorPending)
        return;
    s->errorPending = true;
    s->peerCode = peerCode;
    s->errorIndex = index;
}

bool ErrorPending(RemoteSocket* s)
{
    std::lock_guard lock(s->errorMutex);
    return s->errorPending;
}

// Clears the pending error and gives its index (kErrNone without one).
int TakeError(RemoteSocket* s)
{
    uint8_t code, index;
    {
        std::lock_guard lock(s->errorMutex);
        if (!s->errorPending)
            return kErrNone;
        s->errorPending = false;
        code = s->peerCode;
        index = s->errorIndex;
    }
    // These indexes leave the socket usable, unless the peer code is 0 or 3. For example, index 8
    // with code 5 keeps the state, index 8 with code 3 makes it kDead, and index 2 makes it kDead
    // with any code.
    const bool survives = (index >= 3 && index <= 6) || (index >= 8 && index <= 10) || index == 27 || index == 28;
    if (!survives || code == 0 || code == 3)
        s->state = kDead;
    // Code 5 is the type of the window message, so that announcement can't be relied on and must
    // be sent again.
    if (code == 5)
        s->windowSent = false;
    return index;
}

// ---- the dispatch thread's side ----

RemoteSocket* BySession(uint8_t session)
{
    Module& m = M();
    // The pointer is used after this lock is released. That works because FreeRecord takes the
    // record off the table and then waits in EndSession for the running callback to finish before
    // it deletes.
    std::lock_guard lock(m.listMutex);
    for (RemoteSocket* s : m.table)
        if (s->session.load() == session)
            return s;
    return nullptr;
}

// The message lies inside a reserved rx entry, 4 bytes after its start. The error and the control
// copy are dealt with first and the entry is committed last, so a caller that sees the entry also
// finds what it brought.
void Deliver(RemoteSocket* s, uint8_t* message, size_t length)
{
    const uint8_t type = length ? message[0] : 0;
    // Byte 1 is the peer code and byte 2 the error index. The error takes effect here, ahead of
    // any data still queued; the entry itself is later just dropped.
    if (type == 10 && length >= 3)
        SetError(s, message[1], message[2], true);
    // Option replies are copied to the control ring and also stay in rx, where Pump discards them.
    if (type == 18 || type == 19 || type == 22 || type == 23) {
        int st = 0;
        if (uint8_t* c = s->control.Reserve(length, &st)) {
            std::memcpy(c, message, length);
            s->control.Commit(length);
        } else {
            // The message type becomes the peer code. kErrNoBufs is not among the indexes a socket
            // survives, so taking this error ends it.
            SetError(s, type, kErrNoBufs);
        }
    }
    // Committed even when the control copy failed: the entry was reserved and has to be completed.
    // The extra 4 bytes are the read count in front.
    s->rx.Commit(length + 4);
    SetEvent(M().dataEvent);
}

// Runs twice for a message with a payload: first to reserve space in rx, then to deliver it. A
// message without a payload comes once, and of those only the closing one matters.
uint8_t* SocketCallback(uint8_t session, uint8_t param1, uint8_t, uint16_t length, uint8_t* buffer)
{
    RemoteSocket* s = BySession(session);
    // No record yet, or one already taken off the table. Returning null makes the channel skip the
    // payload.
    if (!s)
        return nullptr;
    if (buffer) {
        Deliver(s, buffer, length);
        return nullptr;
    }
    int st = 0;
    if (length > 0) {
        uint8_t* entry = s->rx.Reserve(size_t(length) + 4, &st);
        if (!entry) {
            // With the ring full the message is lost, so the stream would have a gap. The error is
            // one that makes TakeError set kDead.
            SetError(s, 5, kErrNoBufs);
            SetEvent(M().dataEvent);
            return nullptr;
        }
        // The read count starts at zero; without this, RecvStream would begin at an offset left
        // over from an earlier entry.
        std::memset(entry, 0, 4);
        return entry + 4;
    }
    if (param1 == 65) {  // the peer closed the session
        // Cleared first, so Send fails from now on and FreeRecord knows the driver needn't be told
        // to delete the session.
        s->session.store(kNoSession);
        // The close is turned into a message as if the peer had sent it: type 10, code 5, index 2,
        // which callers see as 10054. Four bytes of count and four of message make the 8 reserved.
        if (uint8_t* entry = s->rx.Reserve(8, &st)) {
            std::memset(entry, 0, 8);
            entry[4] = 10;
            entry[5] = 5;
            entry[6] = 2;
            Deliver(s, entry + 4, 4);
        } else {
            SetError(s, 5, kErrReset);
            SetEvent(M().dataEvent);
        }
    }
    return nullptr;
}

// Unlike SocketCallback this needs no record: the reply goes into the module's own lookupBuffer,
// and the outcome into lookupResult with lookupEvent to wake Lookup.
uint8_t* LookupCallback(uint8_t, uint8_t param1, uint8_t, uint16_t length, uint8_t* buffer)
{
    Module& m = M();
    if (buffer) {
        // The length is stored before the result and the event, so Lookup finds it valid once it
        // wakes.
        m.lookupLength.store(length);
        m.lookupResult.store(0);
        SetEvent(m.lookupEvent);
        return nullptr;
    }
    if (length == 0) {
        if (param1 == 65) {
            m.lookupResult.store(17);
            SetEvent(m.lookupEvent);
        }
        return nullptr;
    }
    // A reply of 250 bytes or more is refused with result 7, which ends the wait at once instead
    // of letting it time out.
    if (length > 249) {
        m.lookupResult.store(7);
        SetEvent(m.lookupEvent);
        return nullptr;
    }
    return m.lookupBuffer;
}

// ---- sessions and records ----

uint32_t Send(RemoteSocket* s, const uint8_t* data, size_t size)
{
    // Read once into a local, since the dispatch thread may clear the field between the test and
    // the send.
    const int session = s->session.load();
    if (session == kNoSession)
        return ovtsdk::rman::kFailed;
    uint16_t value = 0;
    return ovtsdk::rman::rmanSendData(static_cast<uint8_t>(session), kKindSockets, static_cast<uint16_t>(size), data,
                                      &value);
}

// Ends a session and waits until the dispatch thread no longer works for it.
void EndSession(int session, bool tellDriver)
{
    if (session == kNoSession)
        return;
    // Skipped when the peer has already closed the session.
    if (tellDriver)
        ovtsdk::rman::DeleteFromSessionIdList(static_cast<uint8_t>(session));
    // The callback may still be using the record, so the caller must not free it before this loop
    // ends. For the same reason, calling this from the session's own callback would wait forever.
    while (ovtsdk::rman::DispatchingSession() == session)
        Sleep(1);
}

// A new record with a slot and a session; null with the error set.
RemoteSocket* NewRecord(int kind)
{
    Module& m = M();
    uint8_t session = 0;
    // The session is open before its record exists. Until the record enters the table below,
    // BySession finds nothing and incoming payloads are skipped.
    if (ovtsdk::rman::AddToSessionIdList(0, 0, 5, 0, &SocketCallback, &session) != 0) {
        Fail(kErrMFile);
        return nullptr;
    }
    // Every new socket, and every child a listener prepares, takes at least this half second.
    Sleep(500);
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; i++)
        if (!m.slots[i])
            slot = i;
    RemoteSocket* s = slot >= 0 ? new (std::nothrow) RemoteSocket : nullptr;
    if (!s) {
        // The session is already open, so it has to be given back when no slot or memory is left.
        EndSession(session, true);
        Fail(kErrNoBufs);
        return nullptr;
    }
    s->kind = kind;
    s->handle = slot;
    s->session.store(session);
    s->openedSession = session;
    m.slots[slot] = s;
    // From here on the dispatch thread can find the record, so its session and other fields must
    // be set before this point.
    std::lock_guard lock(m.listMutex);
    m.table.push_back(s);
    return s;
}

// The order matters: take the session, remove the record from the table, wait for the callback,
// then delete. Deleting any earlier could leave the dispatch thread writing to freed rings.
void FreeRecord(RemoteSocket* s)
{
    Module& m = M();
    // The exchange settles who ended the session. A number here means this side must tell the
    // driver; kNoSession means the peer closed it first.
    const int session = s->session.exchange(kNoSession);
    {
        std::lock_guard lock(m.listMutex);
        m.table.erase(std::remove(m.table.begin(), m.table.end(), s), m.table.end());
    }
    EndSession(session, true);
    // The peer closed the session, yet its last callback may still be running, so wait on the
    // number kept from opening.
    if (session == kNoSession)
        EndSession(s->openedSession, false);
    if (s->handle >= 0 && s->handle < kSlots && m.slots[s->handle] == s)
        m.slots[s->handle] = nullptr;
    delete s;
}

// ---- the event pump ----

bool TxRoom() { return ovtsdk::rman::rmanQueryTxSpace(kDataMax + 12) == 0; }

void SendWindow(RemoteSocket* s)
{
    uint8_t msg[4] = {5, 4, 0, 0};
    Put16(msg + 2, kWindow);
    // After a failed send the flag stays false, and the next Pump that may announce the window
    // tries again.
    if (Send(s, msg, sizeof msg) == 0)
        s->windowSent = true;
}

// Works through the front of rx on the caller's thread: replies change the socket's state and are
// removed, while data and connection requests stay for recv and accept. Calling it again with data
// in front gives the same readable answer. With windowOption it also announces the receive window
// once the ring is empty.
void Pump(RemoteSocket* s, bool windowOption, bool* readable, bool* writable)
{
    *readable = *writable = false;
    for (;;) {
        // An error counts as both readable and writable so that a wait in either direction ends.
        // The caller then has to collect it with TakeError.
        if (ErrorPending(s)) {
            *readable = *writable = true;
            return;
        }
        uint8_t* entry = nullptr;
        size_t length = 0;
        const int st = s->rx.Peek(&entry, &length);
        if (st == ovtsdk::rsock::kRingEmpty) {
            *writable = s->state == kReady && TxRoom();
            // The window is announced after the queued messages have been read, not while data is
            // still waiting.
            if (windowOption && !s->windowSent && s->state == kReady)
                SendWindow(s);
            return;
        }
        // A usable entry has the 4-byte count and at least the type byte. After a bad one the loop
        // goes round again and leaves through the error check at its top.
        if (st != 0 || length < 5) {
            s->rx.Pop();
            SetError(s, 0, kErrFailure);
            continue;
        }
        PeerMessage msg;
        const bool valid = ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg);
        switch (msg.type) {
        case 1:
            // The reply counts only while the socket is still kCreating. If connect or bind has
            // moved the state on in the meantime, a late reply must not set it back.
            if (s->state == kCreating)
                s->state = s->kind == 1 ? kReady : kCreated;
            s->rx.Pop();
            continue;
        case 10:
        case 18:
        case 19:
        case 22:
        case 23:
            // Deliver has already acted on these, so the copy in rx is just removed.
            s->rx.Pop();
            continue;
        case 4:
        case 28:
            if (!valid) {
                // The codes are the types of the requests that failed: connect sends type 3 and
                // bind type 24.
                SetError(s, msg.type == 4 ? 3 : 24, kErrFailure);
            } else {
                if (msg.type == 4)
                    s->state = kReady;
                else if (s->kind == 1)
                    s->state = kReady;
                else if (s->state == kBinding)
                    s->state = kBound;
                s->localPort = msg.port;
                s->localAddr = msg.addr;
            }
            s->rx.Pop();
            continue;
        case 7:
        case 12:
        case 6:
        case 11:
            if (!valid)
                break;
            // Types 7 and 12 use up the announced window, so a new announcement becomes due. The
            // data stays in the ring, and writable is still worked out so that unread data doesn't
            // hold up sending.
            if (msg.type == 7 || msg.type == 12)
                s->windowSent = false;
            *writable = s->state == kReady && TxRoom();
            *readable = true;
            return;
        // A connection request is left in the ring too; accept reads the port and address from it.
        case 27:
            if (!valid)
                break;
            *readable = true;
            return;
        default:
            break;
        }
        // Unknown types and data that failed to decode end up here. The entry is removed so it
        // can't block the ring, and code 0 makes the error fatal to the socket.
        s->rx.Pop();
        SetError(s, 0, kErrFailure);
        *readable = *writable = true;
        return;
    }
}

// Waits (without limit for INFINITE) until the socket is readable or writable as
// asked. False on time-out.
bool WaitReady(RemoteSocket* s, bool wantRead, DWORD timeoutMs)
{
    // A time-out of 0 still pumps once and then gives up, which is how send tests a non-blocking
    // socket.
    const uint64_t deadline = timeoutMs == INFINITE ? 0 : PlatformClock::NowMs() + timeoutMs;
    for (;;) {
        bool r = false, w = false;
        // Waiting to read also announces the window, as the peer may have nothing it is allowed to
        // send until then. Waiting to write doesn't.
        Pump(s, wantRead, &r, &w);
        if (wantRead ? r : w)
            return true;
        DWORD slice = kPollSliceMs;
        if (timeoutMs != INFINITE) {
            const uint64_t now = PlatformClock::NowMs();
            if (now >= deadline)
                return false;
            // The last slice is cut to the time left: with 30 ms to go it waits 30, not 100.
            slice = static_cast<DWORD>(std::min<uint64_t>(deadline - now, kPollSliceMs));
        }
        WaitForSingleObject(M().dataEvent, slice);
    }
}

// Common checks: started, a known handle.
RemoteSocket* Socket(SOCKET h)
{
    RequireEnabled();
    if (!M().started) {
        Fail(kErrNotInitialised);
        return nullptr;
    }
    RemoteSocket* s = Find(h);
    if (!s)
        Fail(kErrNotSock);
    return s;
}

// For calls whose wait ends on success and on error alike: it takes the error if there is one, and
// otherwise returns 0.
int ReturnPending(RemoteSocket* s)
{
    const int e = TakeError(s);
    return e ? Err(e) : 0;
}

// Port and address are copied as they are, without swapping bytes. The caller must have checked
// that out has room for 16 bytes.
void FillAddress(sockaddr* out, uint16_t port, uint32_t addr)
{
    sockaddr_in a{};
    a.sin_family = kAfInet;
    a.sin_port = port;
    a.sin_addr.s_addr = addr;
    std::memcpy(out, &a, sizeof a);
}

// Opens the session for the next connection ahead of time and tells the peer its channel in a type
// 26 message on the listener's session. If this fails the listener becomes kDead, because it could
// take no further connection.
bool PrepareChild(RemoteSocket* listener)
{
    RemoteSocket* c = NewRecord(0);
    if (!c)
        return false;
    uint16_t value = 0;
    uint32_t r;
    // A result of 16 is tried again every 10 ms, without a time limit; any other result ends the
    // loop.
    do {
        r = ovtsdk::rman::rmanGetSessionChannel(static_cast<uint8_t>(c->session.load()), &value);
        if (r == 16)
            Sleep(10);
    } while (r == 16);
    bool ok = r == 0;
    if (ok) {
        uint8_t msg[4] = {26, 0, 0, 0};
        Put16(msg + 2, value);
        ok = Send(listener, msg, sizeof msg) == 0;
        // TakeError stands first so that the listener's error is cleared even when the send has
        // failed.
        ok = TakeError(listener) == kErrNone && ok;
    }
    if (!ok) {
        FreeRecord(c);
        listener->state = kDead;
        return false;
    }
    // No create request is sent for a child, so no reply will move it out of kNew; its state is
    // set directly.
    c->state = kCreated;
    listener->child = c;
    return true;
}

uint32_t NetToHost32(uint32_t v) { return __builtin_bswap32(v); }

// Backs the hostent that Lookup returns, which is full of pointers into these strings and vectors.
struct HostStore {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<uint32_t> addresses;
    std::vector<char*> aliasPtrs, addrPtrs;
    hostent entry{};
};

// Uses a session of its own for a single request: open it, send, wait for LookupCallback, close
// it, then parse the reply. The result stays valid until the next lookup.
hostent* Lookup(const uint8_t* request, size_t size, uint8_t replyType)
{
    Module& m = M();
    uint8_t session = 0;
    if (ovtsdk::rman::AddToSessionIdList(0, 0, 5, 0, &LookupCallback, &session) != 0) {
        SetLastError(11002);
        return nullptr;
    }
    Sleep(500);
    // Clears a signal left from an earlier lookup that timed out. This has to come before the
    // send, or the new reply's own signal could be lost.
    ResetEvent(m.lookupEvent);
    m.lookupResult.store(-1);
    uint16_t value = 0;
    // Stays 1 when the send fails or the wait times out, and that leads to 11002 below.
    int result = 1;
    if (ovtsdk::rman::rmanSendData(session, kKindSockets, static_cast<uint16_t>(size), request, &value) == 0 &&
        WaitForSingleObject(m.lookupEvent, kLookupWaitMs) == WAIT_OBJECT_0)
        result = m.lookupResult.load();
    // Done before parsing: once it returns, the dispatch thread no longer writes to lookupBuffer
    // for this session. Result 17 means the peer has already closed it.
    EndSession(session, result != 17);
    if (result != 0) {
        SetLastError(11002);
        return nullptr;
    }
    ovtsdk::rsock::HostReply reply;
    const int st = ovtsdk::rsock::ParseHostReply(m.lookupBuffer, m.lookupLength.load(), replyType, &reply);
    if (st != 0) {
        SetLastError(static_cast<DWORD>(st));
        return nullptr;
    }
    static HostStore store;
    store.name = reply.name;
    store.aliases = reply.aliases;
    store.addresses = reply.addresses;
    store.aliasPtrs.clear();
    // The pointers are taken from the stored copies, not from reply, which is gone when this
    // function returns. Both lists end with a null pointer, as hostent requires.
    for (auto& a : store.aliases)
        store.aliasPtrs.push_back(a.data());
    store.aliasPtrs.push_back(nullptr);
    store.addrPtrs.clear();
    for (auto& a : store.addresses)
        store.addrPtrs.push_back(reinterpret_cast<char*>(&a));
    store.addrPtrs.push_back(nullptr);
    store.entry.h_name = store.name.data();
    store.entry.h_aliases = store.aliasPtrs.data();
    store.entry.h_addrtype = kAfInet;
    store.entry.h_length = 4;
    store.entry.h_addr_list = store.addrPtrs.data();
    return &store.entry;
}

// Ends the module at library unload, so that no thread of it outlives the library.
struct UnloadGuard {
    ~UnloadGuard()
    {
        // The check also keeps terminate from throwing in a destructor: started implies that
        // startup found the sockets enabled.
        if (M().started)
            terminate();
    }
};

}  // namespace

int startup()
{
    if (!Enabled())
        return -1;
    Module& m = M();
    // Calls are not counted. A second startup changes nothing, and a single terminate ends the
    // module.
    if (m.started)
        return 0;
    // Constructed after the module object, which M() has already created, so it is destroyed first
    // and terminate still finds a live module. Keep this below the call to M().
    static UnloadGuard guard;
    for (auto& slot : m.slots)
        slot = nullptr;
    m.lookupEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m.dataEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m.lookupEvent || !m.dataEvent || !ovtsdk::rman::rmanInit()) {
        // Closes whichever event was created, so that a failed start leaves nothing behind and can
        // be tried again.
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
    // Must run while started is still true and the channel is up, since close checks the one and
    // sends through the other.
    for (int i = 0; i < kSlots; i++)
        if (m.slots[i])
            close(i);
    // The channel goes before the events because its callbacks signal them.
    ovtsdk::rman::rmanDeinit();
    CloseHandle(m.lookupEvent);
    CloseHandle(m.dataEvent);
    m.lookupEvent = m.dataEvent = 0;
    m.started = false;
}

SOCKET socket(int af, int type, int protocol)
{
    RequireEnabled();
    if (!M().started)
        return Err(kErrNotInitialised);
    if (af != kAfInet)
        return Err(kErrAfNoSupport);
    if (type != kSockStream && type != kSockDgram)
        return Err(kErrSockTNoSupport);
    if ((type == kSockStream && protocol != 0 && protocol != kIpProtoTcp) ||
        (type == kSockDgram && protocol != 0 && protocol != kIpProtoUdp))
        return Err(kErrProtoType);
    RemoteSocket* s = NewRecord(type == kSockDgram ? 1 : 0);
    if (!s)
        return -1;
    const uint8_t create[2] = {0, static_cast<uint8_t>(s->kind)};
    // The record already holds a slot and a session, so it is released when the request can't be
    // sent.
    if (Send(s, create, sizeof create) != 0) {
        FreeRecord(s);
        return Err(kErrMFile);
    }
    // The reply can't be missed by setting this after the send: it waits in rx until a Pump on the
    // caller's side reads it. socket itself doesn't wait for it.
    s->state = kCreating;
    return s->handle;
}

int connect(SOCKET h, const sockaddr* addr, int len)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!addr)
        return Err(kErrDestAddrReq);
    if (len == 0)
        return Err(kErrInval);
    if (addr->sa_family != kAfInet)
        return Err(kErrAfNoSupport);
    if (s->state == kDead || s->state == kListening)
        return Err(kErrInval);
    // A stream connects once: a second call gets 10056 when ready and 10036 while still under way.
    // A datagram socket may be given a new peer.
    if (s->kind == 0 && s->hasPeer)
        return Err(s->state == kReady ? kErrIsConn : kErrInProgress);
    // An error left from earlier is reported here and cleared, so the call that finds it sends no
    // request.
    if (const int e = TakeError(s))
        return Err(e);
    std::memcpy(&s->peer, addr, sizeof s->peer);
    uint8_t msg[8] = {3, 0};
    std::memcpy(msg + 2, &s->peer.sin_port, 2);
    std::memcpy(msg + 4, &s->peer.sin_addr.s_addr, 4);
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    // A datagram socket keeps its state, as it can already send and just gains a fixed peer.
    if (s->kind == 0)
        s->state = kConnecting;
    s->hasPeer = true;
    bool r = false, w = false;
    Pump(s, false, &r, &w);
    if (!w) {
        // The request is on its way even though this returns 10035. A later select on writefds
        // shows when it has finished.
        if (!s->blocking)
            return Err(kErrWouldBlock);
        WaitReady(s, false, INFINITE);
    }
    return ReturnPending(s);
}

int bind(SOCKET h, const sockaddr* addr, int len)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!addr || len < 16)
        return Err(kErrInval);
    if (addr->sa_family != kAfInet)
        return Err(kErrAfNoSupport);
    if (s->state == kConnecting || s->state == kDead || s->state == kListening || (s->kind == 0 && s->state == kReady))
        return Err(kErrInval);
    if (const int e = TakeError(s))
        return Err(e);
    sockaddr_in a;
    std::memcpy(&a, addr, sizeof a);
    uint8_t msg[8] = {24, static_cast<uint8_t>(a.sin_family & 0xFF)};
    std::memcpy(msg + 2, &a.sin_port, 2);
    std::memcpy(msg + 4, &a.sin_addr.s_addr, 4);
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    s->state = kBinding;
    // WaitReady doesn't fit here: Pump calls a socket writable in kReady, but a stream ends a
    // successful bind in kBound. So the loop watches the state as well. A non-blocking bind
    // returns without waiting for the reply.
    if (s->blocking) {
        for (;;) {
            bool r = false, w = false;
            Pump(s, false, &r, &w);
            if (w || s->state != kBinding)
                break;
            WaitForSingleObject(M().dataEvent, kPollSliceMs);
        }
    }
    return ReturnPending(s);
}

int listen(SOCKET h, int backlog)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    // kBinding is accepted so that listen can follow a non-blocking bind whose reply hasn't come
    // yet.
    if (s->kind != 0 || (s->state != kBinding && s->state != kBound))
        return Err(kErrInval);
    if (const int e = TakeError(s))
        return Err(e);
    const uint8_t msg[2] = {25, static_cast<uint8_t>(backlog & 0xFF)};
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    s->state = kListening;
    if (!PrepareChild(s))
        return Err(kErrFailure);
    return 0;
}

SOCKET accept(SOCKET h, sockaddr* addr, int* addrlen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if ((addr && (!addrlen || *addrlen < 16)) || s->state != kListening)
        return Err(kErrInval);
    if (!s->child)
        return Err(kErrFailure);
    bool r = false, w = false;
    Pump(s, true, &r, &w);
    if (!r) {
        if (!s->blocking)
            return Err(kErrWouldBlock);
        WaitReady(s, true, INFINITE);
    }
    uint8_t* entry = nullptr;
    size_t length = 0;
    // The wait also ends on an error, so that is checked before the request is read. The request
    // is only looked at here and removed once the child is ready.
    if (ErrorPending(s) || s->rx.Peek(&entry, &length) != 0)
        return Err(kErrFailure);
    PeerMessage msg;
    if (length < 5 || !ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg) || msg.type != 27)
        return Err(kErrFailure);
    RemoteSocket* c = s->child;
    // Detached first because PrepareChild stores the next child in the same field. If that fails,
    // this child has no owner any more and is freed here.
    s->child = nullptr;
    if (!PrepareChild(s)) {
        FreeRecord(c);
        return Err(kErrFailure);
    }
    // The child's session has been open since it was prepared and may have failed or been closed
    // before this call.
    if (ErrorPending(c)) {
        FreeRecord(c);
        return Err(kErrConnAborted);
    }
    c->hasPeer = true;
    c->peer = sockaddr_in{};
    c->peer.sin_family = kAfInet;
    c->peer.sin_port = msg.port;
    c->peer.sin_addr.s_addr = msg.addr;
    // The child had no bind or connect reply of its own, so it takes its local address from the
    // listener.
    c->localPort = s->localPort;
    c->localAddr = s->localAddr;
    c->blocking = s->blocking;
    c->state = kReady;
    s->rx.Pop();
    if (addr) {
        FillAddress(addr, msg.port, msg.addr);
        *addrlen = 16;
    }
    return c->handle;
}

int send(SOCKET h, const char* buf, int len, int flags)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!buf || s->state == kDead || (s->kind == 0 && len == 0) || len < 0)
        return Err(kErrInval);
    if (!s->hasPeer)
        return Err(kErrNotConn);
    // A datagram is never cut: the peer would get a corrupt one.
    if (s->kind == 1 && static_cast<size_t>(len) > kDataMax)
        return Err(kErrMsgSize);
    // A longer stream buffer is sent in part: with len = 3000 this sends 1024 and returns 1024,
    // and the caller must send the rest itself.
    const size_t n = std::min<size_t>(static_cast<size_t>(len), kDataMax);
    for (;;) {
        if (!WaitReady(s, false, s->blocking ? INFINITE : 0))
            return Err(kErrWouldBlock);
        // WaitReady also returns true for an error, so it has to be taken before anything is sent.
        if (const int e = TakeError(s))
            return Err(e);
        uint8_t* m = s->sendBuffer;
        size_t size;
        // A stream message has a 4-byte header with type, flags and length. A datagram has 12
        // bytes, because it also carries the destination's port and address.
        if (s->kind == 0) {
            m[0] = 8;
            m[1] = static_cast<uint8_t>(flags);
            Put16(m + 2, static_cast<uint16_t>(n));
            std::memcpy(m + 4, buf, n);
            size = n + 4;
        } else {
            m[0] = 9;
            m[1] = static_cast<uint8_t>(flags);
            std::memcpy(m + 2, &s->peer.sin_port, 2);
            std::memcpy(m + 4, &s->peer.sin_addr.s_addr, 4);
            Put16(m + 8, static_cast<uint16_t>(n));
            Put16(m + 10, 0);
            std::memcpy(m + 12, buf, n);
            size = n + 12;
        }
        const uint32_t r = Send(s, m, size);
        // A blocking socket waits and starts again on result 2, even though there was room a
        // moment ago; other failures are final.
        if (r == 2) {
            if (!s->blocking)
                return Err(kErrWouldBlock);
            WaitForSingleObject(M().dataEvent, kPollSliceMs);
            continue;
        }
        if (r != 0)
            return Err(kErrFailure);
        return static_cast<int>(n);
    }
}

int write(SOCKET s, const char* buf, int len) { return send(s, buf, len, 0); }

int sendto(SOCKET h, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!buf || s->state == kDead || s->state == kListening || len < 0)
        return Err(kErrInval);
    // A stream or a connected datagram socket ignores the address in to and uses its fixed peer.
    if (s->kind == 0 || s->hasPeer)
        return send(h, buf, len, flags);
    if (!to)
        return Err(kErrDestAddrReq);
    if (tolen == 0)
        return Err(kErrInval);
    if (to->sa_family != kAfInet)
        return Err(kErrAfNoSupport);
    if (static_cast<size_t>(len) > kDataMax)
        return Err(kErrMsgSize);
    // One datagram to that address, as send does for a connected socket.
    const sockaddr_in saved = s->peer;
    // send takes the destination from peer, so the address is put there for one call. Both fields
    // are then restored; otherwise the socket would stay connected and RecvDatagram would drop
    // other senders.
    std::memcpy(&s->peer, to, sizeof s->peer);
    s->hasPeer = true;
    const int r = send(h, buf, len, flags);
    s->hasPeer = false;
    s->peer = saved;
    return r;
}

namespace {

int RecvDatagram(RemoteSocket* s, char* buf, int len, int flags, sockaddr* from, int* fromlen);

// Waits until readable as recv does; false with the error set.
bool WaitReadable(RemoteSocket* s)
{
    bool r = false, w = false;
    Pump(s, true, &r, &w);
    if (r)
        return true;
    if (!s->blocking)
        return Fail(kErrWouldBlock);
    WaitReady(s, true, INFINITE);
    // True may also mean an error ended the wait, so callers still have to check for an empty
    // ring.
    return true;
}

// Waits for the first data only, then joins what is already queued until the buffer is full or the
// ring is empty. Bytes already copied are returned before a bad message is reported; that entry
// stays for the next call.
int RecvStream(RemoteSocket* s, char* buf, int len, int flags)
{
    if (const int e = TakeError(s))
        return Err(e);
    if (!WaitReadable(s))
        return -1;
    int copied = 0;
    while (copied < len) {
        uint8_t* entry = nullptr;
        size_t length = 0;
        if (s->rx.Peek(&entry, &length) != 0)
            break;
        PeerMessage msg;
        const bool valid = length >= 5 && ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg);
        if (valid && msg.type == 10) {
            s->rx.Pop();
            continue;
        }
        if (!valid || (msg.type != 6 && msg.type != 7))
            return copied > 0 ? copied : Err(kErrFailure);
        uint32_t done;
        std::memcpy(&done, entry, 4);
        uint8_t* message = entry + 4;
        // The length field in the message is the number of bytes still unread; RecvStream lowers
        // it as the count in front rises.
        const size_t remaining = Get16(message + 2);
        if (remaining == 0)
            break;  // end of stream (stays, so every later read sees it too)
        // The first test keeps the subtraction in the second from going below zero.
        if (done > length - 8 || remaining > length - 8 - done)
            return copied > 0 ? copied : Err(kErrFailure);
        const size_t room = static_cast<size_t>(len - copied);
        const uint8_t* from = message + 4 + done;
        if (remaining <= room) {
            std::memcpy(buf + copied, from, remaining);
            copied += static_cast<int>(remaining);
            // Peeking stops after one message, as the loop can't move on to the next without
            // removing this one.
            if (flags & kMsgPeek)
                return copied;
            const bool wantsWindow = msg.type == 7;
            s->rx.Pop();
            // A type 7 message used up the window, so Pump is run now to announce a new one, if
            // the ring is empty.
            if (wantsWindow) {
                s->windowSent = false;
                bool r = false, w = false;
                Pump(s, true, &r, &w);
                return copied;
            }
            continue;
        }
        std::memcpy(buf + copied, from, room);
        copied += static_cast<int>(room);
        // Reading 300 of 1000 bytes sets the count to 300 and the length to 700, so the next read
        // starts 300 bytes further on. A peek changes neither.
        if (!(flags & kMsgPeek)) {
            Put16(message + 2, static_cast<uint16_t>(remaining - room));
            done += static_cast<uint32_t>(room);
            std::memcpy(entry, &done, 4);
        }
        return copied;
    }
    if (copied > 0)
        return copied;
    // Nothing was copied, for one of two reasons: an entry still in the ring marks the end of the
    // stream, an empty ring means an error ended the wait.
    uint8_t* entry = nullptr;
    size_t length = 0;
    if (s->rx.Peek(&entry, &length) == 0)
        return 0;  // end of stream
    // Nothing arrived: the wait ended on an error.
    if (const int e = TakeError(s))
        return Err(e);
    return Err(kErrFailure);
}

int RecvDatagram(RemoteSocket* s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    if (const int e = TakeError(s))
        return Err(e);
    for (;;) {
        if (!WaitReadable(s))
            return -1;
        uint8_t* entry = nullptr;
        size_t length = 0;
        if (s->rx.Peek(&entry, &length) != 0) {
            if (const int e = TakeError(s))
                return Err(e);
            if (!s->blocking)
                return Err(kErrWouldBlock);
            continue;
        }
        PeerMessage msg;
        const bool valid = length >= 5 && ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg);
        if (valid && msg.type == 10) {
            s->rx.Pop();
            // Deliver records the error before it commits this entry, so it can be taken at once.
            if (const int e = TakeError(s))
                return Err(e);
            continue;
        }
        if (!valid || (msg.type != 11 && msg.type != 12))
            return Err(kErrFailure);
        // A connected datagram socket drops what other senders have sent. A dropped type 12 has
        // still used up the window, so the flag is cleared for it as well.
        if (s->hasPeer && (msg.port != s->peer.sin_port || msg.addr != s->peer.sin_addr.s_addr)) {
            if (msg.type == 12)
                s->windowSent = false;
            s->rx.Pop();
            continue;
        }
        // The rest of a datagram that doesn't fit is lost when the entry is removed: 800 bytes
        // read into 500 return 500.
        const size_t n = std::min<size_t>(msg.length, static_cast<size_t>(len));
        std::memcpy(buf, msg.data, n);
        if (from && fromlen && *fromlen >= 16) {
            FillAddress(from, msg.port, msg.addr);
            *fromlen = 16;
        }
        if (flags & kMsgPeek)
            return static_cast<int>(n);
        const bool wantsWindow = msg.type == 12;
        s->rx.Pop();
        if (wantsWindow) {
            s->windowSent = false;
            bool r = false, w = false;
            Pump(s, true, &r, &w);
        }
        return static_cast<int>(n);
    }
}

}  // namespace

int recv(SOCKET h, char* buf, int len, int flags)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!buf || len <= 0 || s->state == kDead)
        return Err(kErrInval);
    if (!s->hasPeer)
        return Err(kErrNotConn);
    if (s->kind == 1)
        return RecvDatagram(s, buf, len, flags, nullptr, nullptr);
    return RecvStream(s, buf, len, flags);
}

int read(SOCKET s, char* buf, int len) { return recv(s, buf, len, 0); }

int recvfrom(SOCKET h, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!buf || len <= 0 || s->state == kDead)
        return Err(kErrInval);
    // A stream has one sender, so the connected peer's address is given instead of one from the
    // message.
    if (s->kind == 0) {
        const int r = recv(h, buf, len, flags);
        if (r >= 0 && from && fromlen && *fromlen >= 16) {
            std::memcpy(from, &s->peer, 16);
            *fromlen = 16;
        }
        return r;
    }
    return RecvDatagram(s, buf, len, flags, from, fromlen);
}

int close(SOCKET h)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    s->state = kDead;
    // The peer is told while the session is still open. The result isn't needed, since the record
    // is freed either way.
    if (s->session.load() != kNoSession) {
        const uint8_t msg[2] = {2, 0};
        Send(s, msg, sizeof msg);
    }
    // The caller has not been given this handle, so the listener has to free it.
    if (RemoteSocket* c = s->child) {
        s->child = nullptr;
        FreeRecord(c);
    }
    FreeRecord(s);
    return 0;
}

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    RequireEnabled();
    Module& m = M();
    if (!m.started)
        return Err(kErrNotInitialised);
    for (fd_set* set : {readfds, writefds})
        if (set) {
            if (set->fd_count > kFdSetSize)
                return Err(kErrInval);
            // Every handle is checked before the first Pump; the code below relies on this when it
            // uses Find without testing for null.
            for (unsigned i = 0; i < set->fd_count; i++)
                if (!Find(set->fd_array[i]))
                    return Err(kErrNotSock);
        }
    if (exceptfds)
        exceptfds->fd_count = 0;
    // Results are gathered in copies because the caller's sets are the input for each new pass of
    // the loop.
    fd_set rs{}, ws{};
    auto build = [&] {
        rs.fd_count = ws.fd_count = 0;
        if (readfds)
            for (unsigned i = 0; i < readfds->fd_count; i++) {
                bool r = false, w = false;
                Pump(Find(readfds->fd_array[i]), false, &r, &w);
                if (r)
                    FdSet(readfds->fd_array[i], &rs);
            }
        if (writefds)
            for (unsigned i = 0; i < writefds->fd_count; i++) {
                bool r = false, w = false;
                Pump(Find(writefds->fd_array[i]), false, &r, &w);
                if (w)
                    FdSet(writefds->fd_array[i], &ws);
            }
        return rs.fd_count + ws.fd_count;
    };
    if (build() == 0) {
        // Nothing is ready, so sockets to be read announce their window, without which the peer
        // might not send. This comes before the zero time-out returns, so that plain polling opens
        // the window too.
        if (readfds)
            for (unsigned i = 0; i < readfds->fd_count; i++) {
                RemoteSocket* s = Find(readfds->fd_array[i]);
                if (s->state == kReady || s->state == kListening) {
                    bool r = false, w = false;
                    Pump(s, true, &r, &w);
                }
            }
        if (timeout && timeout->tv_sec == 0 && timeout->tv_usec == 0)
            return 0;
        if (timeout && (timeout->tv_sec < 0 || timeout->tv_sec > 4290673 || timeout->tv_usec < 0))
            return Err(kErrInval);
        // One deadline for the whole wait: traffic on other sockets wakes us early.
        const bool limited = timeout != nullptr;
        // Microseconds are rounded down to milliseconds: 2 s and 500500 us give 2500 ms.
        const uint64_t deadline =
            limited ? PlatformClock::NowMs() + uint64_t(timeout->tv_sec) * 1000 + uint64_t(timeout->tv_usec) / 1000 : 0;
        while (build() == 0) {
            DWORD slice = kPollSliceMs;
            if (limited) {
                const uint64_t now = PlatformClock::NowMs();
                if (now >= deadline)
                    return Err(kErrTimedOut);
                slice = static_cast<DWORD>(std::min<uint64_t>(deadline - now, kPollSliceMs));
            }
            WaitForSingleObject(m.dataEvent, slice);
        }
    }
    if (readfds)
        *readfds = rs;
    if (writefds)
        *writefds = ws;
    // A socket that is both readable and writable counts twice.
    return static_cast<int>(rs.fd_count + ws.fd_count);
}

int ioctl(SOCKET h, long cmd, unsigned long* arg)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (cmd != kFionbio || !arg)
        return Err(kErrInval);
    // Kept on this side alone; nothing is sent to the peer. A socket returned by accept takes over
    // the listener's setting.
    s->blocking = *arg == 0;
    return 0;
}

namespace {

// These options are passed on to the peer. The few others that getsockopt knows are answered from
// the record.
bool RemoteOption(int name)
{
    return name == kSoDebug || name == kSoKeepAlive || name == kSoDontRoute || name == kSoBroadcast ||
           name == kSoOobInline || name == kSoSndBuf || name == kSoRcvBuf;
}

// Sends an option request and waits (bounded) for its reply; the value or -1.
int OptionExchange(RemoteSocket* s, uint8_t type, int name, uint32_t value, uint32_t* out)
{
    uint8_t msg[12] = {type, 0};
    Put16(msg + 2, static_cast<uint16_t>(name));
    if (type == 20) {
        // The value goes out with its highest byte first: 8192 is sent as 0, 0, 32, 0.
        msg[4] = static_cast<uint8_t>(value >> 24);
        msg[5] = static_cast<uint8_t>(value >> 16);
        msg[6] = static_cast<uint8_t>(value >> 8);
        msg[7] = static_cast<uint8_t>(value);
    }
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    const uint64_t deadline = PlatformClock::NowMs() + kOptionWaitMs;
    for (;;) {
        uint8_t* reply = nullptr;
        size_t length = 0;
        if (s->control.Peek(&reply, &length) == 0) {
            PeerMessage pm;
            const bool valid = ovtsdk::rsock::DecodePeerMessage(reply, length, &pm);
            // Removed before it is judged, so that a wrong reply can't be taken for the answer to
            // the next request.
            s->control.Pop();
            if (!valid || pm.type != 22)
                return Err(kErrFailure);
            *out = pm.addr;
            return 0;
        }
        if (ErrorPending(s)) {
            TakeError(s);
            return Err(kErrFailure);
        }
        const uint64_t now = PlatformClock::NowMs();
        if (now >= deadline)
            return Err(kErrFailure);
        bool r = false, w = false;
        Pump(s, false, &r, &w);  // keeps the receive ring moving past the reply
        WaitForSingleObject(M().dataEvent, static_cast<DWORD>(std::min<uint64_t>(deadline - now, kPollSliceMs)));
    }
}

}  // namespace

int getsockopt(SOCKET h, int level, int name, char* val, int* len)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (level != kSolSocket || !val || !len || *len < 4)
        return Err(kErrInval);
    int32_t v;
    if (name == kSoAcceptConn) {
        v = s->state == kListening ? 1 : 0;
    } else if (name == kSoError) {
        // Reading the error clears it, and it may also set the socket to kDead, as with any
        // TakeError.
        const int e = TakeError(s);
        v = e ? CodeOf(e) : 0;
    } else if (name == kSoType) {
        v = s->kind == 0 ? kSockStream : kSockDgram;
    } else if (RemoteOption(name)) {
        if (s->state == kDead)
            return Err(kErrInval);
        uint32_t value = 0;
        if (OptionExchange(s, 21, name, 0, &value) != 0)
            return -1;
        v = static_cast<int32_t>(value);
    } else {
        return Err(kErrNoProtoOpt);
    }
    std::memcpy(val, &v, 4);
    *len = 4;
    return 0;
}

int setsockopt(SOCKET h, int level, int name, const char* val, int len)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (level != kSolSocket || !val || len != 4 || s->state == kDead)
        return Err(kErrInval);
    if (!RemoteOption(name))
        return Err(kErrNoProtoOpt);
    int32_t v;
    std::memcpy(&v, val, 4);
    uint32_t ignored = 0;
    // The call waits for the peer's reply, so success means it was answered and not just sent.
    return OptionExchange(s, 20, name, static_cast<uint32_t>(v), &ignored) != 0 ? -1 : 0;
}

int getsockname(SOCKET h, sockaddr* name, int namelen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!name || namelen < 16)
        return Err(kErrInval);
    // Gives what the last processed reply set, without pumping the ring first.
    FillAddress(name, s->localPort, s->localAddr);
    return 0;
}

int getpeername(SOCKET h, sockaddr* name, int namelen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!name || namelen < 16 || (s->kind != 0 && s->kind != 1))
        return Err(kErrInval);
    if (!s->hasPeer)
        return Err(kErrNotConn);
    FillAddress(name, s->peer.sin_port, s->peer.sin_addr.s_addr);
    return 0;
}

int GetLinkStatus(int* status)
{
    RequireEnabled();
    if (!status)
        return Err(kErrInval);
    if (!M().started)
        return Err(kErrNotInitialised);
    uint8_t link = 0;
    // Index 1 is not in the enum; the table turns it into 10107.
    if (ovtsdk::rman::rmanGetLinkStatus(&link) != 0)
        return Err(1);
    *status = link;
    return 0;
}

hostent* gethostbyname(const char* name)
{
    RequireEnabled();
    if (!name) {
        SetLastError(11001);
        return nullptr;
    }
    const size_t n = std::strlen(name);
    // The longest name has 237 characters: 12 bytes of header, the name and its ending zero then
    // fill the 250-byte request exactly. The lookup codes are set directly, not through
    // kErrorTable.
    if (!M().started || n >= 238) {
        SetLastError(11003);
        return nullptr;
    }
    uint8_t request[250] = {13, 0};
    const uint16_t words[5] = {0, 0xFFFF, 0, 0xFFFF, 0};
    for (int i = 0; i < 5; i++)
        Put16(request + 2 + 2 * i, words[i]);
    std::memcpy(request + 12, name, n + 1);
    return Lookup(request, n + 13, 14);
}

hostent* gethostbyaddr(const char* addr, int len, int type)
{
    RequireEnabled();
    if (!addr || len != 4 || type != kAfInet) {
        SetLastError(11004);
        return nullptr;
    }
    if (!M().started) {
        SetLastError(11003);
        return nullptr;
    }
    uint8_t request[16] = {15, 0};
    const uint16_t words[5] = {0xFFFF, 0xFFFF, 0, 0, 1};
    for (int i = 0; i < 5; i++)
        Put16(request + 2 + 2 * i, words[i]);
    // The four address bytes are copied unswapped behind the 12-byte header, which fills the
    // 16-byte request.
    std::memcpy(request + 12, addr, 4);
    return Lookup(request, sizeof request, 16);
}

// Accepts exactly four decimal parts with one to three digits each and nothing after them. The
// result is written at the end, so addr stays unchanged on failure.
int inet_aton(const char* text, in_addr* addr)
{
    RequireEnabled();
    if (!text)
        return 0;
    uint8_t parts[4];
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        int digits = 0, value = 0;
        // Up to four digits are read so that the check below can refuse "1234"; the limit also
        // keeps value from overflowing on long input.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + (*p - '0');
            digits++;
            p++;
        }
        if (digits < 1 || digits > 3 || value > 255)
            return 0;
        parts[i] = static_cast<uint8_t>(value);
        if (i < 3) {
            if (*p != '.')
                return 0;
            p++;
        }
    }
    if (*p != '\0')
        return 0;
    if (addr)
        std::memcpy(&addr->s_addr, parts, 4);
    return 1;
}

uint32_t inet_addr(const char* text)
{
    RequireEnabled();
    in_addr a{};
    // The broadcast address is tested by name, but it gives the same result as text that can't be
    // read.
    if (!text || std::strcmp(text, "255.255.255.255") == 0 || !inet_aton(text, &a))
        return kInaddrNone;
    return a.s_addr;
}

char* inet_ntoa(in_addr addr)
{
    RequireEnabled();
    static char text[16];
    const auto* b = reinterpret_cast<const uint8_t*>(&addr.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// The parentheses around the name keep a macro of the same name from being expanded here. The
// bytes are swapped unconditionally, so 0x1234 becomes 0x3412 and ntohs can use the same code.
uint16_t(htons)(uint16_t v)
{
    RequireEnabled();
    return static_cast<uint16_t>(v << 8 | v >> 8);
}
uint16_t(ntohs)(uint16_t v) { return (htons)(v); }
uint32_t(htonl)(uint32_t v)
{
    RequireEnabled();
    return NetToHost32(v);
}
uint32_t(ntohl)(uint32_t v) { return (htonl)(v); }

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

int __WSAFDIsSet(SOCKET s, fd_set* set)
{
    if (!set)
        return 0;
    // The second limit keeps the search inside the array when fd_count is larger than the set can
    // hold.
    for (unsigned i = 0; i < set->fd_count && i < kFdSetSize; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

}  // namespace OrvelVantrik::RemoteSockets
