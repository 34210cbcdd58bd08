// Making, connecting, binding, listening on, accepting and closing sockets, and
// their local and peer addresses.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <cstring>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

namespace detail {

// Port and address go in as given, without a byte swap, so callers pass them in network order. out
// must have room for a whole sockaddr_in, which the public functions check as 16 bytes.
void FillAddress(sockaddr* out, uint16_t port, uint32_t addr)
{
    sockaddr_in a{};
    a.sin_family = kAfInet;
    a.sin_port = port;
    a.sin_addr.s_addr = addr;
    std::memcpy(out, &a, sizeof a);
}

}  // namespace detail

namespace {

// Sets up the record that the next accept() will hand out and tells the peer its channel over the
// listener's session. On failure after the record is made, the record is freed and the listener
// becomes kDead, so accept() refuses it from then on.
bool PrepareChild(RemoteSocket* listener)
{
    RemoteSocket* c = NewRecord(0);
    if (!c)
        return false;
    uint16_t value = 0;
    uint32_t r;
    // Result 16 is retried every 10 ms with no limit on the number of tries; any other result ends
    // the loop.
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
        // TakeError stands first in the condition so that it runs even when Send has failed.
        ok = TakeError(listener) == kErrNone && ok;
    }
    if (!ok) {
        FreeRecord(c);
        listener->state = kDead;
        return false;
    }
    c->state = kCreated;
    listener->child = c;
    return true;
}

}  // namespace

SOCKET socket(int af, int type, int protocol)
{
    RequireEnabled();
    if (!M().started)
        return Err(kErrNotInitialised);
    if (af != kAfInet)
        return Err(kErrAfNoSupport);
    if (type != kSockStream && type != kSockDgram)
        return Err(kErrSockTNoSupport);
    // Protocol 0 accepts the default for the type; otherwise the protocol must match it, so a
    // stream with kIpProtoUdp is refused.
    if ((type == kSockStream && protocol != 0 && protocol != kIpProtoTcp) ||
        (type == kSockDgram && protocol != 0 && protocol != kIpProtoUdp))
        return Err(kErrProtoType);
    RemoteSocket* s = NewRecord(type == kSockDgram ? 1 : 0);
    if (!s)
        return -1;
    const uint8_t create[2] = {0, static_cast<uint8_t>(s->kind)};
    if (Send(s, create, sizeof create) != 0) {
        FreeRecord(s);
        return Err(kErrMFile);
    }
    // The socket stays in kCreating until Pump reads the peer's message 1, which makes a datagram
    // socket kReady and a stream socket kCreated. That answer waits in the ring until a call on
    // this socket pumps it.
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
    // A stream socket connects once, while a datagram socket may call again to change its peer.
    if (s->kind == 0 && s->hasPeer)
        return Err(s->state == kReady ? kErrIsConn : kErrInProgress);
    if (const int e = TakeError(s))
        return Err(e);
    std::memcpy(&s->peer, addr, sizeof s->peer);
    // Request 3 carries the port at byte 2 and the address at byte 4, both copied in the network
    // order the caller supplied.
    uint8_t msg[8] = {3, 0};
    std::memcpy(msg + 2, &s->peer.sin_port, 2);
    std::memcpy(msg + 4, &s->peer.sin_addr.s_addr, 4);
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    // A datagram socket keeps its state, since it has no handshake to wait for. A stream socket
    // becomes kReady when Pump reads message 4.
    if (s->kind == 0)
        s->state = kConnecting;
    s->hasPeer = true;
    bool r = false, w = false;
    Pump(s, false, &r, &w);
    // Pump reports writable once the socket is kReady with room to send, or when an error is
    // pending. A non-blocking caller leaves here with hasPeer already set, so a second connect()
    // on a stream gets kErrInProgress or kErrIsConn.
    if (!w) {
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
    // kReady rules out a stream, which is then connected, but not a datagram socket, which is
    // kReady as soon as it has been created.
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
    if (s->blocking) {
        // WaitReady would not do here: a stream socket goes from kBinding to kBound, and Pump
        // calls a socket writable just in kReady or on an error. The loop therefore also ends when
        // the state leaves kBinding.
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
    // kBinding is accepted too, so a non-blocking caller may listen before the answer to bind()
    // has been read.
    if (s->kind != 0 || (s->state != kBinding && s->state != kBound))
        return Err(kErrInval);
    if (const int e = TakeError(s))
        return Err(e);
    // The backlog travels as its low byte, so 256 is sent as 0.
    const uint8_t msg[2] = {25, static_cast<uint8_t>(backlog & 0xFF)};
    if (Send(s, msg, sizeof msg) != 0)
        return Err(kErrFailure);
    // If the answer to bind() arrives after this, Pump still stores the local port and address but
    // leaves the state at kListening, because it moves a stream to kBound just from kBinding.
    s->state = kListening;
    if (!PrepareChild(s))
        return Err(kErrFailure);
    return 0;
}

// Hands out the child record made in advance by PrepareChild, filled in from the peer's message 27
// at the head of the listener's ring. A new child is prepared before the old one is returned, so
// the listener is ready for the next connection.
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
    if (ErrorPending(s) || s->rx.Peek(&entry, &length) != 0)
        return Err(kErrFailure);
    PeerMessage msg;
    // The first 4 bytes of an entry come before the message itself, so 5 bytes is the least that
    // can hold a message type.
    if (length < 5 || !ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg) || msg.type != 27)
        return Err(kErrFailure);
    RemoteSocket* c = s->child;
    s->child = nullptr;
    // On failure the listener is already kDead, and the child taken from it has to be freed here
    // because nothing else points to it any more.
    if (!PrepareChild(s)) {
        FreeRecord(c);
        return Err(kErrFailure);
    }
    if (ErrorPending(c)) {
        FreeRecord(c);
        return Err(kErrConnAborted);
    }
    c->hasPeer = true;
    c->peer = sockaddr_in{};
    c->peer.sin_family = kAfInet;
    c->peer.sin_port = msg.port;
    c->peer.sin_addr.s_addr = msg.addr;
    // The accepted socket takes its local address and blocking mode from the listener. It goes
    // straight to kReady, with no connect() of its own.
    c->localPort = s->localPort;
    c->localAddr = s->localAddr;
    c->blocking = s->blocking;
    c->state = kReady;
    // Peek left the entry in the ring; it is released once the port and address have been copied
    // out of it.
    s->rx.Pop();
    if (addr) {
        FillAddress(addr, msg.port, msg.addr);
        *addrlen = 16;
    }
    return c->handle;
}

int close(SOCKET h)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    s->state = kDead;
    if (s->session.load() != kNoSession) {
        const uint8_t msg[2] = {2, 0};
        // Sent before FreeRecord, while the record still has its session. The result is ignored
        // because the socket is closed either way.
        Send(s, msg, sizeof msg);
    }
    // A listener also owns the child that no accept() has taken yet, so it is freed along with it.
    if (RemoteSocket* c = s->child) {
        s->child = nullptr;
        FreeRecord(c);
    }
    FreeRecord(s);
    return 0;
}

int getsockname(SOCKET h, sockaddr* name, int namelen)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (!name || namelen < 16)
        return Err(kErrInval);
    // These values come from messages 4 and 28 as Pump reads them, or from the listener for an
    // accepted socket. This call does not pump, so an answer still in the ring does not show.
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
    // connect() sets hasPeer once its request is sent, so the address can be read while a stream
    // is still connecting.
    if (!s->hasPeer)
        return Err(kErrNotConn);
    FillAddress(name, s->peer.sin_port, s->peer.sin_addr.s_addr);
    return 0;
}

}  // namespace OrvelVantrik::RemoteSockets
