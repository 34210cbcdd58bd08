// The simulated remote-port driver "RPD1:" and the peer at its far end. The
// driver carries numbered sessions; the peer reads the remote-socket requests on
// them and carries them out with real sockets on this machine's loopback (any
// other address is refused), reporting back through the shared memory
// "RmanApiSharedMemory" and the events "RmanApiCallback" (a message is there) and
// "RmanApiCallbackComplete" (the client has taken it), one message at a time.
//
// Threads: the delivery thread hands queued messages to the client; the I/O
// thread polls the real sockets. Requests arrive on the client's thread through
// IoControl. All three share one mutex.
#include "RemotePort.h"

#include "Host.h"

#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/Registry.h"
#include "platform/base/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Control codes that IoControl dispatches on; a code outside this set is answered with error 50.
constexpr uint32_t kIoAddSession = 0x80092003;
constexpr uint32_t kIoDeleteSession = 0x80092007;
constexpr uint32_t kIoSendData = 0x80092013;
constexpr uint32_t kIoTxSpace = 0x8009202B;
constexpr uint32_t kIoSessionChannel = 0x8009202F;
constexpr uint32_t kIoLinkStatus = 0x80092033;

// The view holds three header bytes (session, p1, p2), 4097 data bytes from offset 3 and a
// two-byte length at offset 4100, so 3 + 4097 + 2 = 4102. DeliveryLoop writes at these offsets.
constexpr size_t kViewSize = 4102;
constexpr size_t kDataMax = 1024;
constexpr size_t kPendingLimit = 256 * 1024;  // bytes waiting for a slow receiver
// A channel number is the session id plus this base: session 3 is 0x103. kIoSessionChannel hands
// it out and the accept preparation request turns it back into an id.
constexpr uint16_t kChannelBase = 0x100;
// Sent as p1 with no data. DeliveryLoop recognises it and frees the session once the client has
// taken the notice.
constexpr uint8_t kPeerClosed = 65;
// Instance ids count up from 2^40, so Owns can tell them by range alone. The value just below is
// the id of a query open.
constexpr int64_t kIdBase = int64_t(1) << 40;

// Result words written into the output buffer. They are separate from IoControl's return value,
// which reports only a bad handle, bad buffer sizes or an unknown code.
constexpr uint32_t kResultOk = 0;
constexpr uint32_t kResultFailed = 1;
constexpr uint32_t kResultNoRoom = 2;

// The installed callback table. Open copies it under a shared lock, so a running instance works
// from its own copy and does not take this mutex again.
struct Kernel {
    std::shared_mutex mutex;
    OvtSimKernel k{};
    bool installed = false;
};
// Allocated once and never deleted, so it stays usable while static objects are being destroyed at
// exit.
Kernel& TheKernel()
{
    static auto* k = new Kernel;
    return *k;
}

// One armed fault for the whole process. It has its own mutex because tests set it from outside
// while Enqueue reads it under an instance mutex.
struct Fault {
    std::mutex mutex;
    OvtSim::RemotePeerFault fault = OvtSim::RemotePeerFault::None;
    int type = -1;
};
Fault& TheFault()
{
    static auto* f = new Fault;
    return *f;
}

// Takes the armed fault when it is for this message type.
OvtSim::RemotePeerFault TakeFault(uint8_t type)
{
    Fault& f = TheFault();
    std::lock_guard lock(f.mutex);
    if (f.fault == OvtSim::RemotePeerFault::None)
        return f.fault;
    // A fault armed for type 6 also matches 7, since ReadStream sends stream data as 7 instead of
    // 6 when the read uses up the window. Arming type 7 matches 7 alone.
    const bool stream = f.type == 6 && (type == 6 || type == 7);
    if (f.type != type && !stream)
        return OvtSim::RemotePeerFault::None;
    const auto taken = f.fault;
    // A fault fires once: it is disarmed here, and the next message of that type goes out
    // normally.
    f.fault = OvtSim::RemotePeerFault::None;
    return taken;
}

bool IsLoopback(uint32_t netAddr) { return (ntohl(netAddr) >> 24) == 127; }

// Translates a socket errno into the index carried in the third byte of an error message. Anything
// not listed becomes 7.
uint8_t ErrorIndex(int err)
{
    switch (err) {
    case ECONNRESET:
    case EPIPE: return 2;
    case ECONNREFUSED: return 3;
    case ETIMEDOUT: return 4;
    case EHOSTUNREACH: return 5;
    case ENETUNREACH: return 6;
    case EADDRINUSE: return 21;
    case EADDRNOTAVAIL: return 22;
    case ECONNABORTED: return 25;
    case ENOBUFS:
    case ENOMEM: return 26;
    case EINVAL: return 35;
    default: return 7;
    }
}

// One of the 16 slots. The slot (open) and its socket (fd) have separate lifetimes: a close
// request drops the socket but keeps the session, which may then create another.
struct Session {
    bool open = false;
    bool peerClosing = false;  // a peer-close notice is queued; freed once delivered
    int fd = -1;
    bool dgram = false;
    bool connecting = false;
    bool ready = false;  // stream: connected or accepted
    bool listening = false;
    // The far side has finished sending. Polling for input must stop then, because a socket at end
    // of stream stays readable and would spin the I/O thread; output can still be sent.
    bool eof = false;
    bool dropAfterData = false;
    // Set by request 5 and reduced by the reads. At 0 the socket is not polled for input, so
    // unread data stays in the kernel.
    uint32_t credit = 0;  // receive window left
    std::string out;      // stream bytes the socket has not taken yet
    // Holds one session id, or -1 when no accept is prepared. Accept uses it up, so each
    // connection needs its own preparation request.
    int child = -1;       // listening: the session prepared for the next connection
};

// One message for the client. DeliveryLoop copies session, p1 and p2 into the first three bytes of
// the view and data after them.
struct Msg {
    uint8_t session = 0;
    uint8_t p1 = 0, p2 = 0;
    std::vector<uint8_t> data;
    // Makes DeliveryLoop report a length of 5000, more than the view can hold, while the data
    // itself is copied normally.
    bool badLength = false;
};

// State of one open driver. The mutex guards the sessions, the queue, stop, the posted fields and
// pendingOut. Shutdown deletes the instance only after joining both threads, which hold a plain
// pointer to it.
struct Instance {
    int64_t id = 0;
    std::mutex mutex;
    std::condition_variable cv;
    Session s[16];
    std::deque<Msg> queue;
    OvtSimKernel k{};
    uintptr_t callbackEvent = 0, completeEvent = 0, mapping = 0;
    uint8_t* view = nullptr;
    std::thread delivery, io;
    int wakeFd = -1;
    bool stop = false;
    // True from the moment a message is put in the view until the delivery thread has woken from
    // its wait. Together with postedSession it lets a session delete withdraw a message still
    // lying there.
    bool posted = false;
    int postedSession = -1;
    // Sum of the out sizes over the 16 sessions, so one slow receiver uses up room for the others
    // too. Whatever changes an out string must change this by the same amount.
    size_t pendingOut = 0;
};

// The mutex is taken before an instance mutex, never after it. IoControl holds it for the whole
// call, so Close cannot delete the instance underneath it.
struct Driver {
    std::mutex mutex;  // open and close
    Instance* open = nullptr;
    int64_t next = kIdBase;
};
Driver& TheDriver()
{
    static auto* d = new Driver;
    return *d;
}

// Makes the I/O thread rebuild its poll set. A poll already running watches the old set, so a new
// socket, window or output backlog would go unnoticed until some other event.
void Wake(Instance& in)
{
    const uint64_t one = 1;
    if (::write(in.wakeFd, &one, sizeof one) < 0) {
        // Only an overflowing counter fails, and the I/O thread drains it.
    }
}

// Drops the socket and unsent output but leaves the slot open. Repeating it is harmless: the fd is
// then -1 and out is empty, so nothing more is subtracted from pendingOut.
void CloseFd(Instance& in, Session& s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    in.pendingOut -= s.out.size();
    s.out.clear();
    s.connecting = s.ready = s.listening = false;
}

// Under the instance mutex.
void Enqueue(Instance& in, uint8_t session, std::vector<uint8_t> data)
{
    Msg m;
    m.session = session;
    if (!data.empty()) {
        switch (TakeFault(data[0])) {
        case OvtSim::RemotePeerFault::Garbage:
            data.assign({0xEE, 0x5A, 0xA5, 0x00, 0xFF, 0x13});
            break;
        case OvtSim::RemotePeerFault::Short:
            // A 26-byte message is cut to 6 bytes; one of 6 bytes or fewer is cut to its type byte
            // alone.
            data.resize(data.size() > 6 ? 6 : 1);
            break;
        case OvtSim::RemotePeerFault::Long:
            // Pads a shorter message to 300 bytes, and cuts a longer one, such as a full 1028-byte
            // stream message, down to 300.
            data.resize(300, 0x41);
            break;
        case OvtSim::RemotePeerFault::BadLength:
            m.badLength = true;
            break;
        case OvtSim::RemotePeerFault::Silent:
            // Returns before queueing, so the client waits for a message that does not come.
            return;
        case OvtSim::RemotePeerFault::DropMidMessage:
            // Only marks the session. ReadStream acts on the mark after queueing its data, so that
            // message arrives in full and the peer-close notice follows it.
            in.s[session].dropAfterData = true;
            break;
        default:
            break;
        }
    }
    m.data = std::move(data);
    in.queue.push_back(std::move(m));
    in.cv.notify_all();
}

// An error travels to the client as an ordinary message of type 10, separate from the driver
// result of the request that caused it.
void EnqueueError(Instance& in, uint8_t session, uint8_t code, uint8_t index)
{
    Enqueue(in, session, {10, code, index});
}

// Closes the socket at once but keeps the slot open until the notice is delivered, so AddSession
// cannot hand the id out again first. The notice goes straight into the queue, past the fault
// handling in Enqueue.
void PeerClose(Instance& in, uint8_t session)
{
    Session& s = in.s[session];
    CloseFd(in, s);
    s.peerClosing = true;
    Msg m;
    m.session = session;
    m.p1 = kPeerClosed;
    in.queue.push_back(std::move(m));
    in.cv.notify_all();
}

std::vector<uint8_t> AddressMessage(uint8_t type, const sockaddr_in& a)
{
    std::vector<uint8_t> m(8, 0);
    m[0] = type;
    std::memcpy(&m[2], &a.sin_port, 2);
    std::memcpy(&m[4], &a.sin_addr.s_addr, 4);
    return m;
}

// Reports the address the socket really has, which matters when the client left the port 0 and the
// system picked one.
void SendLocalAddress(Instance& in, uint8_t session, uint8_t type)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(in.s[session].fd, reinterpret_cast<sockaddr*>(&a), &len);
    Enqueue(in, session, AddressMessage(type, a));
}

// Returns a slot to its unused state. CloseFd must run before the reset, or the descriptor would
// leak and pendingOut would keep counting the lost output.
void FreeSession(Instance& in, int id)
{
    Session& s = in.s[id];
    CloseFd(in, s);
    // A listener must not keep a freed id as its prepared child: the id may be reused, and a
    // connection would land in an unrelated session.
    for (Session& other : in.s)
        if (other.child == id)
            other.child = -1;
    s = Session{};
    // What was queued for it must not reach a later session with the same id.
    for (auto it = in.queue.begin(); it != in.queue.end();)
        it = it->session == id ? in.queue.erase(it) : it + 1;
}

// ---- the delivery thread ----

void DeliveryLoop(Instance* inp)
{
    Instance& in = *inp;
    std::unique_lock lock(in.mutex);
    for (;;) {
        in.cv.wait(lock, [&] { return in.stop || !in.queue.empty(); });
        if (in.stop)
            break;
        Msg m = std::move(in.queue.front());
        in.queue.pop_front();
        if (!in.s[m.session].open)
            continue;  // never for a closed session
        in.view[0] = m.session;
        in.view[1] = m.p1;
        in.view[2] = m.p2;
        // The data area ends just before the length field at offset 4100, so longer data is
        // truncated to 4097 bytes to keep clear of it.
        const size_t n = m.data.size() > 4097 ? 4097 : m.data.size();
        if (n > 0)  // an empty message has no data to copy (and may have no buffer)
            std::memcpy(in.view + 3, m.data.data(), n);
        const uint16_t length = m.badLength ? 5000 : static_cast<uint16_t>(n);
        std::memcpy(in.view + 4100, &length, 2);
        in.posted = true;
        in.postedSession = m.session;
        // Signalled under the lock, so that a session closing meanwhile sees
        // whether the client has taken the message.
        in.k.setEvent(in.callbackEvent);
        // The wait runs without the mutex, because the client may send requests through IoControl
        // before it completes the message, and the I/O thread must keep running too.
        lock.unlock();
        in.k.waitEvent(in.completeEvent, 0xFFFFFFFFu);
        lock.lock();
        in.posted = false;
        in.postedSession = -1;
        // peerClosing is checked again because the client may have deleted the session and added a
        // new one under the same id during the wait. The new one has the flag clear and is left
        // alone.
        if (m.p1 == kPeerClosed && in.s[m.session].peerClosing)
            FreeSession(in, m.session);
    }
}

// ---- the I/O thread ----

// After a failed read or write: nothing yet, or the connection is gone.
void SocketFailed(Instance& in, uint8_t id)
{
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return;
    const int err = errno;
    CloseFd(in, in.s[id]);
    EnqueueError(in, id, 0, ErrorIndex(err));
}

// Reads at most the window or 1024 bytes, whichever is less. With a window of 1500 and enough data
// waiting, the first read sends 1024 bytes as type 6 and leaves 476; the second sends 476 as type
// 7, telling the client the window is used up.
void ReadStream(Instance& in, uint8_t id)
{
    Session& s = in.s[id];
    uint8_t buf[kDataMax];
    // The caller makes sure credit is above 0. A zero-length recv would return 0 and be mistaken
    // for the end of the stream.
    const size_t want = s.credit < kDataMax ? s.credit : kDataMax;
    const ssize_t n = ::recv(s.fd, buf, want, MSG_DONTWAIT);
    if (n < 0) {
        SocketFailed(in, id);
        return;
    }
    if (n == 0) {
        s.eof = true;
        // A data message of length 0 tells the client that the far side has finished sending.
        Enqueue(in, id, {6, 0, 0, 0});
        return;
    }
    s.credit -= static_cast<uint32_t>(n);
    std::vector<uint8_t> m(4 + n);
    m[0] = s.credit == 0 ? 7 : 6;
    m[2] = static_cast<uint8_t>(n >> 8);
    m[3] = static_cast<uint8_t>(n);
    std::memcpy(&m[4], buf, n);
    Enqueue(in, id, std::move(m));
    if (s.dropAfterData)
        PeerClose(in, id);  // the link dies in the middle of what the sender sent
}

// Forwards one datagram with its sender's address. Bytes beyond 1024 are lost, as recvfrom
// discards the rest of a datagram that does not fit.
void ReadDatagram(Instance& in, uint8_t id)
{
    Session& s = in.s[id];
    uint8_t buf[kDataMax];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(s.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0 || !IsLoopback(from.sin_addr.s_addr))
        return;
    // An empty datagram still costs 1, so a run of them cannot arrive without limit. A datagram
    // may exceed the window: 300 bytes against a credit of 100 is delivered whole, leaves 0 and
    // goes out as type 12.
    const uint32_t charge = n > 0 ? static_cast<uint32_t>(n) : 1;
    s.credit = s.credit > charge ? s.credit - charge : 0;
    std::vector<uint8_t> m(12 + n, 0);
    m[0] = s.credit == 0 ? 12 : 11;
    std::memcpy(&m[2], &from.sin_port, 2);
    std::memcpy(&m[4], &from.sin_addr.s_addr, 4);
    m[8] = static_cast<uint8_t>(n >> 8);
    m[9] = static_cast<uint8_t>(n);
    std::memcpy(&m[12], buf, n);
    Enqueue(in, id, std::move(m));
}

// Attaches a new connection to the prepared child session, which becomes ready at once. The notice
// with the peer's address goes out on the listener's session, not the child's.
void Accept(Instance& in, uint8_t id)
{
    Session& s = in.s[id];
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(s.fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // The child may have gone between the poll and this point, so it is checked again, and a
    // connection with nowhere to go is closed.
    if (!IsLoopback(peer.sin_addr.s_addr) || s.child < 0 || !in.s[s.child].open) {
        ::close(fd);
        return;
    }
    Session& c = in.s[s.child];
    c.fd = fd;
    c.ready = true;
    // With no child the listener drops out of the poll set, and further connections wait in the
    // system's backlog until the next preparation request.
    s.child = -1;
    Enqueue(in, id, AddressMessage(27, peer));
}

// Sends as much as the socket takes. When it would block, SocketFailed does nothing, the rest
// stays in out, and IoLoop asks for POLLOUT.
void Flush(Instance& in, uint8_t id)
{
    Session& s = in.s[id];
    while (!s.out.empty()) {
        const ssize_t n = ::send(s.fd, s.out.data(), s.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            SocketFailed(in, id);
            return;
        }
        s.out.erase(0, static_cast<size_t>(n));
        in.pendingOut -= static_cast<size_t>(n);
    }
}

// Each round builds a poll set from the session states, polls without the mutex, then handles what
// became ready. Entry 0 is the wake descriptor, so owners[0] is just a filler that keeps both
// vectors aligned.
void IoLoop(Instance* inp)
{
    Instance& in = *inp;
    std::vector<pollfd> fds;
    std::vector<int> owners;
    std::unique_lock lock(in.mutex);
    while (!in.stop) {
        fds.assign(1, pollfd{in.wakeFd, POLLIN, 0});
        owners.assign(1, -1);
        for (int i = 0; i < 16; i++) {
            const Session& s = in.s[i];
            if (!s.open || s.fd < 0)
                continue;
            short ev = 0;
            if (s.connecting || !s.out.empty())
                ev |= POLLOUT;
            if ((s.listening && s.child >= 0) || ((s.ready || s.dgram) && !s.eof && s.credit > 0))
                ev |= POLLIN;
            // A socket with nothing to wait for is left out entirely. poll reports errors and
            // hang-ups even when no events are asked for, and would return at once again and
            // again.
            if (!ev)
                continue;
            fds.push_back(pollfd{s.fd, ev, 0});
            owners.push_back(i);
        }
        lock.unlock();
        ::poll(fds.data(), fds.size(), -1);
        lock.lock();
        if (fds[0].revents) {
            uint64_t v;
            if (::read(in.wakeFd, &v, sizeof v) < 0) {
                // Nothing to drain.
            }
        }
        for (size_t j = 1; j < fds.size() && !in.stop; j++) {
            const uint8_t id = static_cast<uint8_t>(owners[j]);
            Session& s = in.s[id];
            // The mutex was free during the poll, so the client may have closed the session or its
            // socket; the result counts only if the slot still holds the same descriptor.
            if (!fds[j].revents || !s.open || s.fd != fds[j].fd)
                continue;  // closed or replaced meanwhile
            if (s.connecting) {
                int err = 0;
                socklen_t len = sizeof err;
                // A finished non-blocking connect leaves its outcome in SO_ERROR: 0 means
                // connected, otherwise it is the errno of the failure.
                getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err == 0 && !(fds[j].revents & (POLLOUT | POLLERR | POLLHUP)))
                    continue;
                s.connecting = false;
                if (err) {
                    CloseFd(in, s);
                    EnqueueError(in, id, 0, ErrorIndex(err));
                } else {
                    s.ready = true;
                    SendLocalAddress(in, id, 4);
                }
                continue;
            }
            if (!s.out.empty() && (fds[j].revents & (POLLOUT | POLLERR | POLLHUP)))
                Flush(in, id);
            // Flush may have closed the socket after an error, hence the second look at fd.
            if (s.fd < 0 || !(fds[j].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            if (s.listening)
                Accept(in, id);
            else if (s.dgram)
                ReadDatagram(in, id);
            else if (s.ready && !s.eof && s.credit > 0)
                ReadStream(in, id);
        }
    }
}

// ---- requests from the client ----

std::vector<std::pair<std::string, std::string>> HostTable()
{
    std::lock_guard lock(simstate::StateMutex());
    const auto v = simstate::Load("hosts");
    std::vector<std::pair<std::string, std::string>> out;
    bool localhost = false;
    for (const auto& [name, value] : v) {
        out.emplace_back(name, WideToUtf8(value));
        localhost = localhost || name == "localhost";
    }
    if (!localhost)
        out.emplace_back("localhost", "127.0.0.1");
    return out;
}

// Builds a 12-byte header followed by the name and address, with offsets counted from byte 12. For
// "localhost" the address offset is 9 + 1 = 10 and the message is 12 + 10 + 4 = 26 bytes. A failed
// lookup sends the header alone.
std::vector<uint8_t> HostReplyMessage(uint8_t type, uint8_t status, const std::string& name, uint32_t address)
{
    std::vector<uint8_t> m(12, 0);
    m[0] = type;
    m[1] = status;
    if (status != 0)
        return m;
    // name at 0, no aliases (they would follow the name), one address after it.
    const size_t addrOff = name.size() + 1;
    m[4] = static_cast<uint8_t>(addrOff >> 8);
    m[5] = static_cast<uint8_t>(addrOff);
    m[8] = static_cast<uint8_t>(addrOff >> 8);
    m[9] = static_cast<uint8_t>(addrOff);
    m[11] = 1;
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&address);
    m.insert(m.end(), a, a + 4);
    return m;
}

// Answers request 13 (by name) with type 14 and 15 (by address) with type 16. Status 3 means a
// malformed request, 1 means no match; the first matching entry wins, and entries whose text is
// not an IPv4 address are passed over.
void Lookup(Instance& in, uint8_t id, const uint8_t* req, size_t n)
{
    const uint8_t replyType = static_cast<uint8_t>(req[0] + 1);
    if (n < 12) {
        Enqueue(in, id, HostReplyMessage(replyType, 3, {}, 0));
        return;
    }
    const auto table = HostTable();
    if (req[0] == 13) {
        // The name must end inside the request; without this check, building the string would read
        // past the buffer.
        const void* end = std::memchr(req + 12, 0, n - 12);
        if (!end) {
            Enqueue(in, id, HostReplyMessage(replyType, 3, {}, 0));
            return;
        }
        const std::string name(reinterpret_cast<const char*>(req + 12));
        for (const auto& [host, text] : table) {
            in_addr a{};
            if (strcasecmp(host.c_str(), name.c_str()) == 0 && inet_pton(AF_INET, text.c_str(), &a) == 1) {
                Enqueue(in, id, HostReplyMessage(replyType, 0, host, a.s_addr));
                return;
            }
        }
        Enqueue(in, id, HostReplyMessage(replyType, 1, {}, 0));
        return;
    }
    if (n < 16) {
        Enqueue(in, id, HostReplyMessage(replyType, 3, {}, 0));
        return;
    }
    uint32_t want;
    std::memcpy(&want, req + 12, 4);
    for (const auto& [host, text] : table) {
        in_addr a{};
        if (inet_pton(AF_INET, text.c_str(), &a) == 1 && a.s_addr == want) {
            Enqueue(in, id, HostReplyMessage(replyType, 0, host, want));
            return;
        }
    }
    Enqueue(in, id, HostReplyMessage(replyType, 1, {}, 0));
}

// Requests use their own option numbers, which differ from the platform's. Passed through
// unchanged, 0x0008 (keep-alive here) would mean the receive buffer size on common Linux targets.
bool MapOption(uint16_t name, int* option)
{
    switch (name) {
    case 0x0001: *option = SO_DEBUG; return true;
    case 0x0008: *option = SO_KEEPALIVE; return true;
    case 0x0010: *option = SO_DONTROUTE; return true;
    case 0x0020: *option = SO_BROADCAST; return true;
    case 0x0100: *option = SO_OOBINLINE; return true;
    case 0x1001: *option = SO_SNDBUF; return true;
    case 0x1002: *option = SO_RCVBUF; return true;
    default: return false;
    }
}

// Type 22 reports success and 23 failure. The option name is echoed in the number the client used,
// and the value is big-endian.
void OptionReply(Instance& in, uint8_t id, bool ok, uint16_t name, uint32_t value)
{
    std::vector<uint8_t> m(12, 0);
    m[0] = ok ? 22 : 23;
    m[2] = static_cast<uint8_t>(name >> 8);
    m[3] = static_cast<uint8_t>(name);
    m[4] = static_cast<uint8_t>(value >> 24);
    m[5] = static_cast<uint8_t>(value >> 16);
    m[6] = static_cast<uint8_t>(value >> 8);
    m[7] = static_cast<uint8_t>(value);
    Enqueue(in, id, std::move(m));
}

// A port and an address as the requests carry them (network order).
sockaddr_in AddressAt(const uint8_t* p)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    std::memcpy(&a.sin_port, p, 2);
    std::memcpy(&a.sin_addr.s_addr, p + 2, 4);
    return a;
}

// Carries out one request; returns the driver result.
uint32_t Request(Instance& in, uint8_t id, const uint8_t* r, size_t n)
{
    Session& s = in.s[id];
    // A malformed request still returns kResultOk, because the driver did carry it; the client
    // learns of the failure from the error message. Only the stream data case returns something
    // else.
    auto bad = [&] {
        EnqueueError(in, id, 1, 35);
        return kResultOk;
    };
    if (n < 1)
        return bad();
    switch (r[0]) {
    case 0: {  // create
        if (n < 2 || s.fd >= 0)
            return bad();
        s.dgram = r[1] == 1;
        s.fd = ::socket(AF_INET, (s.dgram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.fd < 0) {
            EnqueueError(in, id, 0, 26);
            return kResultOk;
        }
        Enqueue(in, id, {1, 0});
        return kResultOk;
    }
    case 2:  // close
        // Output still waiting is dropped and no reply is sent. The session stays open for another
        // create.
        CloseFd(in, s);
        return kResultOk;
    case 3: {  // connect
        if (n < 8 || s.fd < 0)
            return bad();
        sockaddr_in a = AddressAt(r + 2);
        if (!IsLoopback(a.sin_addr.s_addr)) {
            EnqueueError(in, id, s.dgram ? 1 : 0, 6);  // only loopback is reachable
            return kResultOk;
        }
        if (::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            if (!s.dgram) {
                s.ready = true;
                SendLocalAddress(in, id, 4);
            }
        } else if (errno == EINPROGRESS && !s.dgram) {
            // The outcome comes later: IoLoop polls for writability and then sends either the
            // local address or the error.
            s.connecting = true;
            Wake(in);
        } else {
            EnqueueError(in, id, s.dgram ? 1 : 0, ErrorIndex(errno));
        }
        return kResultOk;
    }
    case 5:  // receive window
        if (n < 4)
            return bad();
        // The new window replaces the old one and is not added to it; bytes 0x10 0x00 give 4096.
        // No socket is required, so a child session can get its window before its connection
        // arrives.
        s.credit = static_cast<uint32_t>(r[2]) << 8 | r[3];
        Wake(in);
        return kResultOk;
    case 8: {  // stream data
        if (n < 4 || s.fd < 0)
            return bad();
        const size_t len = static_cast<size_t>(r[2]) << 8 | r[3];
        if (len > n - 4)
            return bad();
        if (!s.ready) {
            EnqueueError(in, id, 1, 28);
            return kResultOk;
        }
        // Refused as a whole with nothing buffered, so the client can send the same message again
        // later without duplicating bytes.
        if (in.pendingOut + len > kPendingLimit)
            return kResultNoRoom;
        // New data is appended before flushing, so it cannot overtake bytes that are still
        // waiting.
        s.out.append(reinterpret_cast<const char*>(r + 4), len);
        in.pendingOut += len;
        Flush(in, id);
        if (!s.out.empty())
            Wake(in);
        return kResultOk;
    }
    case 9: {  // datagram
        if (n < 12 || s.fd < 0 || !s.dgram)
            return bad();
        const size_t len = static_cast<size_t>(r[8]) << 8 | r[9];
        if (len > n - 12)
            return bad();
        sockaddr_in a = AddressAt(r + 2);
        if (!IsLoopback(a.sin_addr.s_addr)) {
            EnqueueError(in, id, 1, 6);
            return kResultOk;
        }
        if (::sendto(s.fd, r + 12, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0)
            EnqueueError(in, id, 1, ErrorIndex(errno));
        Wake(in);  // the socket is bound now and may receive
        return kResultOk;
    }
    case 20:
    case 21: {  // set / get option
        if (n < 12 || s.fd < 0)
            return bad();
        const uint16_t name = static_cast<uint16_t>(r[2] << 8 | r[3]);
        int option = 0;
        if (!MapOption(name, &option)) {
            OptionReply(in, id, false, name, 0);
            return kResultOk;
        }
        if (r[0] == 20) {
            const int value = static_cast<int>(static_cast<uint32_t>(r[4]) << 24 | static_cast<uint32_t>(r[5]) << 16 |
                                               static_cast<uint32_t>(r[6]) << 8 | r[7]);
            // Linux lets only privileged processes turn SO_DEBUG on, so it is reported as set
            // without touching the socket. Reading it likewise succeeds and gives 0.
            const bool ok = option == SO_DEBUG || setsockopt(s.fd, SOL_SOCKET, option, &value, sizeof value) == 0;
            OptionReply(in, id, ok, name, 0);
        } else {
            int value = 0;
            socklen_t len = sizeof value;
            const bool ok = option == SO_DEBUG || getsockopt(s.fd, SOL_SOCKET, option, &value, &len) == 0;
            OptionReply(in, id, ok, name, static_cast<uint32_t>(value));
        }
        return kResultOk;
    }
    case 24: {  // bind
        if (n < 8 || s.fd < 0)
            return bad();
        sockaddr_in a = AddressAt(r + 2);
        if (a.sin_addr.s_addr == 0)
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // "any" is the loopback here
        if (!IsLoopback(a.sin_addr.s_addr)) {
            EnqueueError(in, id, 1, 22);
            return kResultOk;
        }
        if (::bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            EnqueueError(in, id, 1, ErrorIndex(errno));
            return kResultOk;
        }
        SendLocalAddress(in, id, 28);
        Wake(in);
        return kResultOk;
    }
    case 25:  // listen
        if (n < 2 || s.fd < 0 || s.dgram)
            return bad();
        // The backlog comes from the request, with 0 raised to 1.
        if (::listen(s.fd, r[1] ? r[1] : 1) != 0) {
            EnqueueError(in, id, 0, ErrorIndex(errno));
            return kResultOk;
        }
        s.listening = true;
        Wake(in);
        return kResultOk;
    case 26: {  // accept preparation
        if (n < 4 || !s.listening)
            return bad();
        // Channel 0x103 gives session 3. Numbers below 0x100 turn negative and those from 0x110 up
        // give 16 or more; both are refused below, as is a child that already has a socket.
        const int child = (static_cast<int>(r[2]) << 8 | r[3]) - kChannelBase;
        if (child < 0 || child >= 16 || !in.s[child].open || in.s[child].fd >= 0 || child == id)
            return bad();
        s.child = child;
        Wake(in);
        return kResultOk;
    }
    case 13:
    case 15:
        Lookup(in, id, r, n);
        return kResultOk;
    default:
        return bad();
    }
}

// Writes in the machine's byte order, unlike the big-endian fields inside peer messages. memcpy
// keeps it valid at unaligned offsets.
void Put32(void* out, size_t off, uint32_t v) { std::memcpy(static_cast<uint8_t*>(out) + off, &v, 4); }

// Stops both threads, then releases what they used, then deletes the instance. Callers hold the
// driver mutex; the two loops do not take it, so joining them here cannot deadlock on it.
void Shutdown(Instance* in)
{
    {
        std::lock_guard lock(in->mutex);
        in->stop = true;
        in->cv.notify_all();
        Wake(*in);
        // The delivery thread may be waiting for a client that will never complete the message.
        // Signalling completion in its place lets the thread see stop and end.
        in->k.setEvent(in->completeEvent);
    }
    // Open calls this for a half-built instance too, before any thread was started; such threads
    // are not joinable.
    if (in->delivery.joinable())
        in->delivery.join();
    if (in->io.joinable())
        in->io.join();
    for (int i = 0; i < 16; i++)
        CloseFd(*in, in->s[i]);
    if (in->view)
        in->k.unmapView(in->view);
    for (uintptr_t h : {in->mapping, in->callbackEvent, in->completeEvent})
        if (h)
            in->k.closeHandle(h);
    if (in->wakeFd >= 0)
        ::close(in->wakeFd);
    delete in;
}

}  // namespace

// Installs or removes the callback table. On install the table is stored before KernelChanged is
// told; on removal the driver is shut down while its callbacks still work, and the table is marked
// absent last.
extern "C" void ovtsim_SetKernel(const OvtSimKernel* kernel)
{
    if (!kernel) {
        simsecurity::KernelChanged(nullptr);
        // The kernel goes away with the device library: the driver ends first.
        Driver& d = TheDriver();
        std::lock_guard lock(d.mutex);
        if (d.open) {
            Shutdown(d.open);
            d.open = nullptr;
        }
    }
    Kernel& k = TheKernel();
    std::unique_lock lock(k.mutex);
    k.installed = kernel != nullptr;
    if (kernel)
        k.k = *kernel;
    lock.unlock();
    if (kernel)
        simsecurity::KernelChanged(kernel);
}

namespace simrpd {

bool IsName(const wchar_t* name) { return name && std::wcscmp(name, L"RPD1:") == 0; }

// Creates the events, the view and both threads, and returns the new id, or 0 with the reason in
// error. The error pointer must not be null.
int64_t Open(uint32_t access, uint32_t* error)
{
    if (access == 0) {
        *error = 0;
        // This id passes Owns but belongs to no instance, so IoControl answers it with error 6 and
        // Close does nothing.
        return kIdBase - 1;  // a query open: the device exists
    }
    OvtSimKernel k;
    {
        Kernel& kern = TheKernel();
        std::shared_lock lock(kern.mutex);
        if (!kern.installed) {
            *error = 50;  // ERROR_NOT_SUPPORTED
            return 0;
        }
        k = kern.k;
    }
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    if (d.open) {
        *error = 32;  // ERROR_SHARING_VIOLATION: one client at a time
        return 0;
    }
    auto* in = new Instance;
    in->k = k;
    in->callbackEvent = k.createEvent(L"RmanApiCallback", 1);
    in->completeEvent = k.createEvent(L"RmanApiCallbackComplete", 0);
    in->view = static_cast<uint8_t*>(k.createMapping(L"RmanApiSharedMemory", kViewSize, &in->mapping));
    in->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!in->callbackEvent || !in->completeEvent || !in->view || in->wakeFd < 0) {
        Shutdown(in);
        *error = 8;  // ERROR_NOT_ENOUGH_MEMORY
        return 0;
    }
    // Both events must start unsignalled before the threads run. A leftover completion signal
    // would end the first wait early, and a second message could overwrite one not yet read.
    k.resetEvent(in->callbackEvent);
    k.resetEvent(in->completeEvent);
    in->id = d.next++;
    in->delivery = std::thread(DeliveryLoop, in);
    in->io = std::thread(IoLoop, in);
    d.open = in;
    *error = 0;
    return in->id;
}

// Checks the range only: 2^40 - 1 up to, but not including, 2^41. It does not say that the id is
// open.
bool Owns(int64_t id) { return id >= kIdBase - 1 && id < (kIdBase << 1); }

// A nonzero return means the call itself was not accepted, and returned stays 0. A request that
// was accepted but failed returns 0 and puts its result word in the output buffer.
uint32_t IoControl(int64_t id, uint32_t code, const void* inBuf, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    if (returned)
        *returned = 0;
    Driver& d = TheDriver();
    std::lock_guard dlock(d.mutex);
    Instance* inp = d.open;
    if (!inp || inp->id != id)
        return 6;  // ERROR_INVALID_HANDLE
    Instance& in = *inp;
    const auto* r = static_cast<const uint8_t*>(inBuf);
    std::lock_guard lock(in.mutex);
    auto reply = [&](uint32_t size) {
        if (returned)
            *returned = size;
        return 0u;
    };
    switch (code) {
    // Gives out the lowest free id: with 0 and 2 in use the next is 1. Byte 0 of the output is the
    // id and bytes 4 to 7 the result; when all 16 are taken the result is kResultFailed.
    case kIoAddSession: {
        if (inSize < 12 || outSize < 8)
            return 87;  // ERROR_INVALID_PARAMETER
        std::memset(out, 0, 8);
        int id16 = -1;
        for (int i = 0; i < 16 && id16 < 0; i++)
            if (!in.s[i].open)
                id16 = i;
        if (id16 < 0) {
            Put32(out, 4, kResultFailed);
            return reply(8);
        }
        in.s[id16] = Session{};
        in.s[id16].open = true;
        static_cast<uint8_t*>(out)[0] = static_cast<uint8_t>(id16);
        Put32(out, 4, kResultOk);
        return reply(8);
    }
    case kIoDeleteSession: {
        if (inSize < 1 || outSize < 4)
            return 87;
        const uint8_t sid = r[0];
        if (sid >= 16 || !in.s[sid].open) {
            Put32(out, 0, kResultFailed);
            return reply(4);
        }
        FreeSession(in, sid);
        // Withdraw a message for it that the client has not taken (it never will:
        // the session is no longer the client's).
        if (in.posted && in.postedSession == sid && in.k.waitEvent(in.callbackEvent, 0) == 0) {
            in.k.resetEvent(in.callbackEvent);
            in.k.setEvent(in.completeEvent);
        }
        Wake(in);
        Put32(out, 0, kResultOk);
        return reply(4);
    }
    case kIoSendData: {
        if (inSize < 4 || outSize < 8)
            return 87;
        std::memset(out, 0, 8);
        // The header is the session id, a byte that must be 82 and a length in machine byte order;
        // the request itself starts at byte 4. The length must fit both 4096 and the bytes
        // actually passed.
        const uint8_t sid = r[0];
        uint16_t len;
        std::memcpy(&len, r + 2, 2);
        if (sid >= 16 || !in.s[sid].open || in.s[sid].peerClosing || len > 4096 || len > inSize - 4 || r[1] != 82) {
            Put32(out, 4, kResultFailed);
            return reply(8);
        }
        Put32(out, 4, Request(in, sid, r + 4, len));
        return reply(8);
    }
    case kIoTxSpace:
        if (outSize < 4)
            return 87;
        // Asks whether one more full data message of 1024 + 12 bytes would fit, so there is room
        // up to 261108 pending bytes.
        Put32(out, 0, in.pendingOut + kDataMax + 12 <= kPendingLimit ? kResultOk : kResultNoRoom);
        return reply(4);
    case kIoSessionChannel: {
        if (inSize < 1 || outSize < 8)
            return 87;
        std::memset(out, 0, 8);
        const uint8_t sid = r[0];
        if (sid >= 16 || !in.s[sid].open) {
            Put32(out, 4, kResultFailed);
            return reply(8);
        }
        const uint16_t value = static_cast<uint16_t>(kChannelBase + sid);
        std::memcpy(out, &value, 2);
        Put32(out, 4, kResultOk);
        return reply(8);
    }
    case kIoLinkStatus: {
        if (outSize < 8)
            return 87;
        std::memset(out, 0, 8);
        long long status = 1;
        {
            // The state mutex is taken last, inside the driver and instance mutexes, as Lookup
            // does through HostTable. Code holding it must not call into this driver, or the two
            // orders could deadlock.
            std::lock_guard slock(simstate::StateMutex());
            status = simstate::GetInt(simstate::Load("remotesockets"), "LinkStatus", 1);
        }
        static_cast<uint8_t*>(out)[0] = static_cast<uint8_t>(status);
        Put32(out, 4, kResultOk);
        return reply(8);
    }
    default:
        return 50;  // ERROR_NOT_SUPPORTED
    }
}

// An id that is not the open instance, such as one already closed or a query open, is ignored.
void Close(int64_t id)
{
    Driver& d = TheDriver();
    std::lock_guard lock(d.mutex);
    if (d.open && d.open->id == id) {
        Shutdown(d.open);
        d.open = nullptr;
    }
}

}  // namespace simrpd

namespace OvtSim {

// Replaces a fault armed earlier, used or not. Passing RemotePeerFault::None disarms it.
void SetRemotePeerFault(RemotePeerFault fault, int messageType)
{
    Fault& f = TheFault();
    std::lock_guard lock(f.mutex);
    f.fault = fault;
    f.type = messageType;
}

bool SetRemoteSocketsEnabled(bool on)
{
    return SetRegistryDword(L"System\\OrvelVantrik", L"RemoteSocketsEnabled", on ? 1 : 0);
}

// HostTable loads the hosts table again for each lookup, so an open driver needs no restart to see
// a change. An address that is not valid IPv4 text is stored but never matches.
bool SetRemoteHost(const std::string& name, const std::wstring& address)
{
    return SetValue("hosts", name, address);
}

}  // namespace OvtSim
