/*
 * Runs non-blocking TCP sockets whose events reach their owner as queued notices. Collect offers a
 * thread's sockets for polling, Ready turns the poll results into notices, and
 * DispatchSocketNotice later finds the socket by id and runs its handler. Read, write and accept
 * notices are one-shot: sending one disarms it, and a later Receive, blocked Send or Accept arms
 * it again. Registries and notice queues are shared state under the core lock, which is released
 * before a handler runs. Create must come before Connect or Listen, and Accept needs a listening
 * socket and an unused one to fill.
 */
#include "platform/core/AsyncSocket.h"

#include "platform/core/CoreState.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Threads.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace core_detail;

namespace {

std::atomic<bool> g_failInit{false};
// Ids start at 1 because an m_id of 0 marks a socket without an entry. A closed socket's id is not
// handed to the next one, unlike its descriptor number, so a late notice cannot reach a new socket
// that got the same descriptor.
std::atomic<uint32_t> g_nextSocketId{1};

// What the poll loop knows of one open socket. The first three flags give its phase; a freshly
// created socket has none of them set and is not polled. The armed flags say which notices may
// still be sent, and closeReported keeps FD_CLOSE from being sent twice.
struct Entry {
    CAsyncSocket* socket = nullptr;
    int fd = -1;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    bool closeReported = false;
    bool readArmed = false;
    bool writeArmed = false;
    bool acceptArmed = false;
};

// A thread's sockets. Touched only under the core lock, by the owning thread.
class SocketRegistry : public SocketPump {
public:
    explicit SocketRegistry(ThreadState& owner) : m_owner(owner) {}

    std::map<uint32_t, Entry> entries;

    // Appends a pollfd for each socket that has something to wait for and records its id at the
    // same position in m_collected, so that Ready can pair results with sockets.
    void Collect(std::vector<pollfd>& fds) override
    {
        m_collected.clear();
        for (auto& [id, e] : entries) {
            short events = 0;
            if (e.listening && e.acceptArmed)
                events |= POLLIN;
            if (e.connecting)
                events |= POLLOUT;
            if (e.connected && e.readArmed && !e.closeReported)
                events |= POLLIN;
            if (e.connected && e.writeArmed)
                events |= POLLOUT;
            // Sockets with nothing armed must stay out of the poll set: poll reports POLLERR and
            // POLLHUP even when no events are requested, so a hung-up peer would make each wait
            // return at once.
            if (events) {
                fds.push_back(pollfd{e.fd, events, 0});
                m_collected.push_back(id);
            }
        }
    }

    // Expects fds to start at the first element the last Collect appended, since fds[i] is matched
    // with m_collected[i].
    void Ready(const pollfd* fds, size_t count) override
    {
        for (size_t i = 0; i < count && i < m_collected.size(); i++) {
            if (!fds[i].revents)
                continue;
            // Looks the id up again rather than keeping a pointer from Collect, so an entry erased
            // in between is skipped.
            auto it = entries.find(m_collected[i]);
            if (it != entries.end())
                Handle(it->first, it->second, fds[i].revents);
        }
    }

    bool Empty() const override { return entries.empty(); }

    // Queues a notice for the owning thread; the caller must hold the core lock. The handler does
    // not run here but when the thread dispatches the message.
    void Notify(uint32_t id, long event, int error)
    {
        MSG m;
        m.message = WM_PLATFORM_SOCKET;
        m.wParam = id;
        // Event in the low word, error in the high word: FD_CONNECT (0x10) with WSAECONNREFUSED
        // (10061, 0x274D) becomes 0x274D0010. DispatchSocketNotice unpacks it the same way, so
        // both parts must fit 16 bits.
        m.lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(event), static_cast<WORD>(error)));
        m.time = 0;
        m_owner.socketNotices.push_back(m);
        Wake(m_owner);
    }

private:
    void Handle(uint32_t id, Entry& e, short revents)
    {
        if (e.listening) {
            if (revents & (POLLIN | POLLERR | POLLHUP)) {
                // Poll keeps reporting a waiting connection until it is accepted. Disarming limits
                // this to one notice until Accept arms it again.
                e.acceptArmed = false;
                Notify(id, FD_ACCEPT, 0);
            }
            return;
        }
        if (e.connecting) {
            int err = 0;
            socklen_t len = sizeof err;
            // A finished connection attempt shows up as writable whether it worked or not;
            // SO_ERROR tells which.
            if (getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
            e.connecting = false;
            if (err == 0) {
                e.connected = true;
                // From here incoming data is watched. The FD_WRITE sent below tells the owner it
                // can start sending, without a Send having to block first.
                e.readArmed = true;
                Notify(id, FD_CONNECT, 0);
                Notify(id, FD_WRITE, 0);
            } else {
                Notify(id, FD_CONNECT, WsaErrorFromErrno(err));
            }
            return;
        }
        if (!e.connected)
            return;
        if (e.readArmed && !e.closeReported && (revents & (POLLIN | POLLERR | POLLHUP))) {
            char probe;
            // Poll alone can't tell data from a close, so one byte is peeked. MSG_PEEK leaves it
            // in place for Receive.
            ssize_t n = recv(e.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0) {
                // Stays off until Receive is called. If the peer sends 10 bytes and closes, and
                // Receive takes 4, the next poll gives another FD_READ; once all 10 are read, the
                // peek returns 0 and FD_CLOSE follows. An owner that ignores FD_READ therefore
                // doesn't learn of the close.
                e.readArmed = false;
                Notify(id, FD_READ, 0);
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                // Everything before the close was read already: the peer is gone.
                e.closeReported = true;
                Notify(id, FD_CLOSE, n == 0 ? 0 : WsaErrorFromErrno(errno));
            }
        }
        if (e.writeArmed && (revents & POLLOUT)) {
            e.writeArmed = false;
            Notify(id, FD_WRITE, 0);
        }
    }

    ThreadState& m_owner;
    std::vector<uint32_t> m_collected;
};

// Under the lock: the registry of a socket's thread, or null.
SocketRegistry* RegistryOf(DWORD threadId)
{
    auto t = FindThread(threadId);
    // The cast relies on Register, which stores a SocketRegistry in this slot.
    return t ? static_cast<SocketRegistry*>(t->sockets.get()) : nullptr;
}

// Call with the core lock held, and use the pointer only while holding it: Close erases the entry.
// Null when the thread, its registry or the id is gone.
Entry* EntryOf(uint32_t id, DWORD threadId)
{
    SocketRegistry* r = RegistryOf(threadId);
    if (!r)
        return nullptr;
    auto it = r->entries.find(id);
    return it == r->entries.end() ? nullptr : &it->second;
}

std::wstring AddressText(const sockaddr_in& a)
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

// Gives an empty string for null, empty or non-ASCII input, which ResolveIPv4 reports as an
// unknown host.
std::string Narrow(LPCWSTR s)
{
    std::string out;
    for (; s && *s; ++s) {
        if (*s > 0x7F)
            return {};  // host names and addresses are ASCII
        out.push_back(static_cast<char>(*s));
    }
    return out;
}

} // namespace

// A friend of CAsyncSocket, through which code here reaches its private state and protected
// handlers.
struct SocketCore {
    static uint32_t Id(const CAsyncSocket& s) { return s.m_id; }
    static DWORD Thread(const CAsyncSocket& s) { return s.m_threadId; }
    static void Deliver(CAsyncSocket& s, long event, int error)
    {
        // Held notices are stored before the event mask is applied; they pass through here again
        // after release and are filtered then.
        if (s.m_held) {
            s.m_heldNotices.emplace_back(event, error);
            return;
        }
        if (!(s.m_events & event))
            return;
        // The socket is not touched once its handler has returned, so a handler may close it.
        switch (event) {
        case FD_READ: s.OnReceive(error); break;
        case FD_WRITE: s.OnSend(error); break;
        case FD_ACCEPT: s.OnAccept(error); break;
        case FD_CONNECT: s.OnConnect(error); break;
        case FD_CLOSE: s.OnClose(error); break;
        default: break;
        }
    }
};

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

// Several errno values share one result: a connection in progress counts as WSAEWOULDBLOCK, and a
// broken pipe as a reset. Unlisted values become WSAEINVAL.
int WsaErrorFromErrno(int err)
{
    switch (err) {
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case ENOTSOCK: case EBADF: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

BOOL AfxSocketInit() { return g_failInit ? FALSE : TRUE; }

namespace SocketTestHooks {
void ForceSocketInitFailure(bool fail) { g_failInit = fail; }
}

bool ResolveIPv4(LPCWSTR host, uint32_t* address)
{
    std::string name = Narrow(host);
    in_addr a{};
    // Dotted addresses are converted on the spot, without a thread and without handling messages.
    if (!name.empty() && inet_pton(AF_INET, name.c_str(), &a) == 1) {
        *address = a.s_addr;
        return true;
    }
    if (name.empty()) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    struct Lookup {
        std::atomic<bool> done{false};
        bool found = false;
        uint32_t address = 0;
    };
    // Shared ownership lets the detached thread finish its lookup and write its result even if
    // this function has already returned.
    auto lookup = std::make_shared<Lookup>();
    DWORD caller = GetCurrentThreadId();
    std::thread([lookup, name, caller] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &res) == 0 && res) {
            lookup->address = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
            lookup->found = true;
            freeaddrinfo(res);
        }
        // Set after the result fields, so that whoever sees done also sees them, and before the
        // message, so that the woken loop finds its condition true.
        lookup->done = true;
        PostThreadMessageW(caller, WM_NULL, 0, 0);  // wakes the waiting loop
    }).detach();
    // Handles messages while it waits, so handlers can run and change the caller's socket before
    // this returns.
    RunModalLoop([&] { return lookup->done.load(); });
    // found may be read only after done is seen; without done the helper may still be writing it.
    if (!lookup->done || !lookup->found) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    *address = lookup->address;
    return true;
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() { CAsyncSocket::Close(); }

// Makes the calling thread the socket's owner, creating that thread's registry on first use, and
// takes over fd. It takes the core lock itself.
bool CAsyncSocket::Register(int fd, bool connected, bool connecting)
{
    ThreadState& me = Current();
    CoreLock lock(CoreMutex());
    if (!me.sockets)
        me.sockets = std::make_unique<SocketRegistry>(me);
    auto* r = static_cast<SocketRegistry*>(me.sockets.get());
    m_id = g_nextSocketId++;
    m_threadId = me.id;
    m_hSocket = fd;
    Entry e;
    e.socket = this;
    e.fd = fd;
    e.connected = connected;
    e.connecting = connecting;
    // An accepted socket is connected already, so its data is watched at once. One from Create
    // waits until its connection succeeds.
    e.readArmed = connected;
    r->entries[m_id] = e;
    return true;
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, LPCWSTR address)
{
    if (m_hSocket != INVALID_SOCKET || type != SOCK_STREAM) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && *address) {
        uint32_t ip;
        if (!ResolveIPv4(address, &ip)) {
            // Replaces the host-not-found error left by ResolveIPv4, as the failure concerns a
            // local address here.
            WSASetLastError(WSAEADDRNOTAVAIL);
            return FALSE;
        }
        // Already in network byte order, so it needs no htonl.
        a.sin_addr.s_addr = ip;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FALSE;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Saved first because close may change errno.
        int err = errno;
        close(fd);
        WSASetLastError(WsaErrorFromErrno(err));
        return FALSE;
    }
    m_events = events;
    m_listening = false;
    return Register(fd, false, false) ? TRUE : FALSE;
}

BOOL CAsyncSocket::Connect(LPCWSTR host, UINT port)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    uint32_t ip;
    if (!ResolveIPv4(host, &ip))
        return FALSE;
    if (m_hSocket == INVALID_SOCKET) {  // closed by a handler while the name was looked up
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = ip;
    int rc = connect(static_cast<int>(m_hSocket), reinterpret_cast<sockaddr*>(&a), sizeof a);
    int err = rc == 0 ? 0 : errno;
    // EINPROGRESS is the normal answer of a non-blocking connect. Other errors are returned here
    // directly, and no OnConnect follows.
    if (rc != 0 && err != EINPROGRESS) {
        WSASetLastError(WsaErrorFromErrno(err));
        return FALSE;
    }
    {
        CoreLock lock(CoreMutex());
        if (Entry* e = EntryOf(m_id, m_threadId)) {
            // Even an immediate connection is reported through OnConnect.
            e->connecting = true;
            if (auto t = FindThread(m_threadId))
                Wake(*t);
        }
    }
    if (rc == 0)
        return TRUE;
    WSASetLastError(WSAEWOULDBLOCK);
    return FALSE;
}

BOOL CAsyncSocket::Listen(int backlog)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    if (m_listening)
        return TRUE;
    if (listen(static_cast<int>(m_hSocket), backlog) != 0) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FALSE;
    }
    // Kept in the object as well as in the entry, so Accept and IsListening can test it without
    // the lock.
    m_listening = true;
    CoreLock lock(CoreMutex());
    if (Entry* e = EntryOf(m_id, m_threadId)) {
        e->listening = true;
        e->acceptArmed = true;
    }
    return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected)
{
    if (m_hSocket == INVALID_SOCKET || !m_listening || connected.m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    // On Linux an accepted descriptor doesn't inherit the listener's non-blocking mode, so the
    // flags are given again.
    int fd = accept4(static_cast<int>(m_hSocket), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    int err = errno;
    {
        CoreLock lock(CoreMutex());
        // Armed again even when accept failed; otherwise one WSAEWOULDBLOCK would end the
        // FD_ACCEPT notices. With more connections waiting, the next poll sends another, so one
        // Accept per notice is enough.
        if (Entry* e = EntryOf(m_id, m_threadId))
            e->acceptArmed = true;
    }
    if (fd < 0) {
        WSASetLastError(WsaErrorFromErrno(err));
        return FALSE;
    }
    // The new socket takes the listener's event mask, and Register gives it to the calling thread.
    connected.m_events = m_events;
    connected.m_listening = false;
    return connected.Register(fd, true, false) ? TRUE : FALSE;
}

int CAsyncSocket::Send(const void* buffer, int length, int flags)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (length < 0 || (!buffer && length > 0)) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    ssize_t n = send(static_cast<int>(m_hSocket), buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int>(n);
    int err = errno;
    // Only a send that would block arms FD_WRITE. If 600 of 1000 bytes are taken, the call returns
    // 600 and arms nothing; the caller must send the other 400, and gets OnSend only if that call
    // blocks.
    if (err == EAGAIN || err == EWOULDBLOCK) {
        CoreLock lock(CoreMutex());
        if (Entry* e = EntryOf(m_id, m_threadId))
            e->writeArmed = true;
    }
    WSASetLastError(WsaErrorFromErrno(err));
    return SOCKET_ERROR;
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (length < 0 || (!buffer && length > 0)) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    ssize_t n = recv(static_cast<int>(m_hSocket), buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT);
    int err = errno;
    {
        // Reading re-enables the read notification, as a receive does on the device.
        CoreLock lock(CoreMutex());
        // Done on errors and on 0 too. After a return of 0 the next poll finds the end of the
        // stream and reports FD_CLOSE, if it has not done so yet.
        if (Entry* e = EntryOf(m_id, m_threadId))
            e->readArmed = true;
    }
    if (n >= 0)
        return static_cast<int>(n);
    WSASetLastError(WsaErrorFromErrno(err));
    return SOCKET_ERROR;
}

// Safe to repeat, since the second call returns at once. Notices still queued under the old id
// find no entry and are dropped.
void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    {
        CoreLock lock(CoreMutex());
        // The entry goes before the descriptor is closed, because the system may give the same
        // number to another file at once.
        if (SocketRegistry* r = RegistryOf(m_threadId))
            r->entries.erase(m_id);
    }
    close(static_cast<int>(m_hSocket));
    m_hSocket = INVALID_SOCKET;
    m_listening = false;
    m_heldNotices.clear();
    m_id = 0;
}

BOOL CAsyncSocket::GetPeerName(std::wstring& address, UINT& port) const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // On failure address and port keep their old values.
    if (m_hSocket == INVALID_SOCKET || getpeername(static_cast<int>(m_hSocket), reinterpret_cast<sockaddr*>(&a), &len)) {
        WSASetLastError(m_hSocket == INVALID_SOCKET ? WSAENOTSOCK : WsaErrorFromErrno(errno));
        return FALSE;
    }
    address = AddressText(a);
    port = ntohs(a.sin_port);
    return TRUE;
}

BOOL CAsyncSocket::GetSockName(std::wstring& address, UINT& port) const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (m_hSocket == INVALID_SOCKET || getsockname(static_cast<int>(m_hSocket), reinterpret_cast<sockaddr*>(&a), &len)) {
        WSASetLastError(m_hSocket == INVALID_SOCKET ? WSAENOTSOCK : WsaErrorFromErrno(errno));
        return FALSE;
    }
    address = AddressText(a);
    port = ntohs(a.sin_port);
    return TRUE;
}

void CAsyncSocket::HoldNotifications(bool hold)
{
    if (m_held == hold)
        return;
    m_held = hold;
    if (hold || m_heldNotices.empty())
        return;
    // Released notices go back through the queue in their old order, so handlers run from the
    // message loop and not inside this call. Close empties the list, so a socket closed while held
    // releases nothing.
    auto notices = std::move(m_heldNotices);
    m_heldNotices.clear();
    CoreLock lock(CoreMutex());
    if (SocketRegistry* r = RegistryOf(m_threadId))
        for (auto& [event, error] : notices)
            r->Notify(m_id, event, error);
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

namespace core_detail {

// Searches the calling thread's registry, so it has to run on the thread that owns the socket.
LRESULT DispatchSocketNotice(WPARAM socketId, LPARAM notice)
{
    ThreadState& me = Current();
    CAsyncSocket* s = nullptr;
    {
        // The lock covers just the lookup. Handlers may call Send, Receive or Close, which take it
        // themselves, and may run for long.
        CoreLock lock(CoreMutex());
        auto* r = static_cast<SocketRegistry*>(me.sockets.get());
        if (r) {
            auto it = r->entries.find(static_cast<uint32_t>(socketId));
            if (it != r->entries.end())
                s = it->second.socket;
        }
    }
    if (s)  // a socket closed since the notice was queued gets nothing
        SocketCore::Deliver(*s, LOWORD(static_cast<uintptr_t>(notice)), HIWORD(static_cast<uintptr_t>(notice)));
    return 0;
}

} // namespace core_detail
