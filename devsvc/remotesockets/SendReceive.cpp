// Sending and receiving stream data and datagrams, blocking or not.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <algorithm>
#include <cstring>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

// Moves stream data and datagrams between the caller's buffers and a socket's messages. Sending
// waits for readiness, builds one message in the socket's send buffer and hands it to Send,
// retrying while there is no room. Receiving pumps the socket, then reads entries from its rx
// ring, which the dispatch thread fills. A consumed message of type 7 or 12 clears windowSent, so
// that a later pump with the window option can act on it. Pending errors are taken before data is
// touched and again when a wait yields nothing.
int send(SOCKET h, const char* buf, int len, int flags)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    // An empty datagram is allowed, but an empty stream send is refused; on the receiving side a
    // stream message of length zero means end of stream.
    if (!buf || s->state == kDead || (s->kind == 0 && len == 0) || len < 0)
        return Err(kErrInval);
    if (!s->hasPeer)
        return Err(kErrNotConn);
    // A datagram is never cut: the peer would get a corrupt one.
    if (s->kind == 1 && static_cast<size_t>(len) > kDataMax)
        return Err(kErrMsgSize);
    // A stream send may be partial: for 3000 bytes it sends 1024 and returns 1024, and the caller
    // must send the rest.
    const size_t n = std::min<size_t>(static_cast<size_t>(len), kDataMax);
    for (;;) {
        if (!WaitReady(s, false, s->blocking ? INFINITE : 0))
            return Err(kErrWouldBlock);
        if (const int e = TakeError(s))
            return Err(e);
        uint8_t* m = s->sendBuffer;
        size_t size;
        // A stream message has a 4-byte header, a datagram 12 bytes with the peer's port and
        // address copied exactly as sockaddr_in stores them. The largest, 1024 + 12 = 1036 bytes,
        // fits the 1152-byte send buffer.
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
        // Result 2 means try again later. A blocking socket sleeps at most one slice, then starts
        // over with the readiness and error checks.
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
    // With a peer set, the address passed in is ignored.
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
    // send reads its destination from s->peer and insists on hasPeer, so both are set just for
    // this call. They are put back whatever send returns, leaving the socket unconnected again.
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
    // The result is ignored, so true does not promise data. Callers must still look in the ring
    // and, if it is empty, take the pending error.
    WaitReady(s, true, INFINITE);
    return true;
}

// Fills buf from as many queued messages as fit, stopping early at an empty ring, end of stream, a
// peek or a type 7 message. An entry is a 4-byte count of bytes already read, then the message: a
// 4-byte header with the unread length at offset 2, then the data.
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
        // Bytes already copied are returned first; the bad entry stays at the head, so the next
        // call reports the failure.
        if (!valid || (msg.type != 6 && msg.type != 7))
            return copied > 0 ? copied : Err(kErrFailure);
        uint32_t done;
        std::memcpy(&done, entry, 4);
        uint8_t* message = entry + 4;
        const size_t remaining = Get16(message + 2);
        if (remaining == 0)
            break;  // end of stream (stays, so every later read sees it too)
        // The 8 is the count plus the message header. Comparing done first keeps the second
        // subtraction from wrapping. An entry of 1008 bytes with 600 read and 400 left just
        // passes.
        if (done > length - 8 || remaining > length - 8 - done)
            return copied > 0 ? copied : Err(kErrFailure);
        const size_t room = static_cast<size_t>(len - copied);
        const uint8_t* from = message + 4 + done;
        if (remaining <= room) {
            std::memcpy(buf + copied, from, remaining);
            copied += static_cast<int>(remaining);
            // A peek leaves the entry at the head, so looping on would copy the same bytes again.
            if (flags & kMsgPeek)
                return copied;
            const bool wantsWindow = msg.type == 7;
            s->rx.Pop();
            if (wantsWindow) {
                // Must be cleared before the pump, which would otherwise still see the window as
                // sent.
                s->windowSent = false;
                bool r = false, w = false;
                Pump(s, true, &r, &w);
                return copied;
            }
            continue;
        }
        std::memcpy(buf + copied, from, room);
        copied += static_cast<int>(room);
        if (!(flags & kMsgPeek)) {
            // Keeps the rest for the next read: 600 bytes taken from a 1000-byte message leave a
            // length of 400 and a count of 600, and the next copy starts there.
            Put16(message + 2, static_cast<uint16_t>(remaining - room));
            done += static_cast<uint32_t>(room);
            std::memcpy(entry, &done, 4);
        }
        return copied;
    }
    if (copied > 0)
        return copied;
    uint8_t* entry = nullptr;
    size_t length = 0;
    // Nothing was copied, yet an entry remains: the zero-length one that ended the loop.
    if (s->rx.Peek(&entry, &length) == 0)
        return 0;  // end of stream
    // Nothing arrived: the wait ended on an error.
    if (const int e = TakeError(s))
        return Err(e);
    return Err(kErrFailure);
}

// Delivers one datagram per call, skipping entries that are not for the caller until one fits, an
// error is pending or a non-blocking socket runs dry.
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
            if (const int e = TakeError(s))
                return Err(e);
            continue;
        }
        if (!valid || (msg.type != 11 && msg.type != 12))
            return Err(kErrFailure);
        // A connected socket drops datagrams from other senders. A dropped type 12 still clears
        // windowSent, and the pump in the next WaitReadable follows it up.
        if (s->hasPeer && (msg.port != s->peer.sin_port || msg.addr != s->peer.sin_addr.s_addr)) {
            if (msg.type == 12)
                s->windowSent = false;
            s->rx.Pop();
            continue;
        }
        // The part that does not fit is lost when the entry is popped: a 1000-byte datagram read
        // into 200 bytes returns 200, and the other 800 are gone.
        const size_t n = std::min<size_t>(msg.length, static_cast<size_t>(len));
        std::memcpy(buf, msg.data, n);
        // With less than 16 bytes of room, the address and its length are left untouched.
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
    // Refusing len <= 0 here lets the receive helpers cast it to size_t.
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
    if (s->kind == 0) {
        const int r = recv(h, buf, len, flags);
        // Stream data can only come from the connected peer, so its stored address is reported,
        // also at end of stream.
        if (r >= 0 && from && fromlen && *fromlen >= 16) {
            std::memcpy(from, &s->peer, 16);
            *fromlen = 16;
        }
        return r;
    }
    // No peer is required here, so an unconnected datagram socket receives from any sender.
    return RecvDatagram(s, buf, len, flags, from, fromlen);
}

}  // namespace OrvelVantrik::RemoteSockets
