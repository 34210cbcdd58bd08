// Remote sockets through the public header, against real TCP and UDP peers on
// this machine's loopback that the simulated remote-port driver reaches. Every
// wait is bounded: a select with a time-out, or a host socket with SO_RCVTIMEO.
#include "DeviceFixture.h"

#include <OrvelVantrik/RemoteSockets.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace RS = OrvelVantrik::RemoteSockets;

namespace {

// A host socket bound to a free loopback port; *port gets it (host order).
int BoundHostSocket(int type, uint16_t* port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    // The braces leave the port at zero, which makes bind pick a free one. getsockname then tells
    // which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    // The caller owns the descriptor and has to close it.
    return fd;
}

// A loopback TCP server on a free port. Echo mode sends back what it gets; a
// "burst" server sends a fixed reply to every connection and closes it.
class HostServer {
public:
    // An empty burst selects echo mode. With closeAfterBurst false, the connection stays open
    // after the burst and echoes from then on.
    explicit HostServer(std::string burst = {}, bool closeAfterBurst = true)
        : burst_(std::move(burst)), closeAfterBurst_(closeAfterBurst)
    {
        listenFd_ = BoundHostSocket(SOCK_STREAM, &port_);
        ::listen(listenFd_, 128);
        // An event descriptor lets the destructor wake the thread out of a poll that has no
        // time-out.
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        // Started last, because Run uses both descriptors straight away. The port is also final by
        // now, so Port() needs no lock.
        thread_ = std::thread([this] { Run(); });
    }
    // Wakes the thread, joins it, and only then closes the descriptors. Closing earlier would pull
    // them from under a running poll, and clients_ has no lock, so it may be read here only after
    // the join.
    ~HostServer()
    {
        const uint64_t one = 1;
        if (::write(stopFd_, &one, sizeof one) < 0) {
        }
        thread_.join();
        for (int fd : clients_)
            ::close(fd);
        ::close(listenFd_);
        ::close(stopFd_);
    }
    uint16_t Port() const { return port_; }
    // The server thread counts while the test thread reads, hence the atomic.
    int Accepted() const { return accepted_.load(); }

private:
    // One thread serves everything through poll: the stop signal, new connections and the echo for
    // each client. It returns only on the stop signal.
    void Run()
    {
        for (;;) {
            // Rebuilt every round from clients_. Slot 0 is the stop event, slot 1 the listener,
            // and clients start at slot 2.
            std::vector<pollfd> fds = {{stopFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
            for (int fd : clients_)
                fds.push_back({fd, POLLIN, 0});
            // A failed poll, such as one interrupted by a signal, is simply tried again.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // Checked before anything else, so stopping wins over pending connections and data.
            if (fds[0].revents)
                return;
            if (fds[1].revents) {
                const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    accepted_++;
                    if (!burst_.empty()) {
                        ::send(c, burst_.data(), burst_.size(), MSG_NOSIGNAL);
                        if (closeAfterBurst_) {
                            ::close(c);
                            // Goes back to poll and skips the clients for this round. Nothing is
                            // lost, since poll reports unread data again. The closed descriptor
                            // never enters clients_.
                            continue;
                        }
                    }
                    // The new client is not in fds yet, so it is first served in the next round.
                    clients_.push_back(c);
                }
            }
            // Walks the copy in fds, not clients_, so erasing a client below does not disturb the
            // loop.
            for (size_t i = 2; i < fds.size(); i++) {
                if (!fds[i].revents)
                    continue;
                char buf[4096];
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                // Zero means that the peer closed, a negative value an error. Either way the
                // client is dropped.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients_.erase(std::find(clients_.begin(), clients_.end(), fds[i].fd));
                    continue;
                }
                // A send may take only part of the data, so it goes on from the offset reached
                // until all n bytes are out or a send fails.
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = ::send(fds[i].fd, buf + off, n - off, MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    off += w;
                }
            }
        }
    }
    std::string burst_;
    bool closeAfterBurst_;
    int listenFd_ = -1, stopFd_ = -1;
    uint16_t port_ = 0;
    // Used by the server thread alone until the destructor has joined it.
    std::vector<int> clients_;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// Builds an address in the library's own type. The address text can be replaced, so it need not be
// loopback: the unreachable case passes another one.
RS::sockaddr_in Loopback(uint16_t port, const char* address = "127.0.0.1")
{
    RS::sockaddr_in a{};
    a.sin_family = RS::kAfInet;
    // The parentheses keep a macro of the same name from the system headers from expanding here,
    // so the library's function is called.
    a.sin_port = (RS::htons)(port);
    a.sin_addr.s_addr = RS::inet_addr(address);
    return a;
}

// The library's calls take the generic address type, as in the classic socket interface.
const RS::sockaddr* Sa(const RS::sockaddr_in& a) { return reinterpret_cast<const RS::sockaddr*>(&a); }

// Waits (bounded) until s is readable; false on time-out.
bool Readable(RS::SOCKET s, long seconds = 20)
{
    RS::fd_set r;
    RS::FdZero(&r);
    RS::FdSet(s, &r);
    RS::timeval tv{seconds, 0};
    // A time-out makes select return -1, so only 1 counts as ready. Data is not the only reason: a
    // waiting connection on a listener, the end of the stream or a reset also make a socket
    // readable.
    return RS::select(0, &r, nullptr, nullptr, &tv) == 1 && RS::FdIsSet(s, &r);
}

// Reads exactly n bytes (bounded by select); what arrived.
std::string ReadExactly(RS::SOCKET s, size_t n)
{
    std::string got;
    char buf[2048];
    while (got.size() < n && Readable(s)) {
        // Asks for a full buffer, not just for what is missing, so the result could exceed n if
        // more had arrived. The callers ask for all that the peer sends.
        const int r = RS::recv(s, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        got.append(buf, static_cast<size_t>(r));
    }
    // Shorter than n after a time-out, the end of the stream or an error. Callers compare the
    // text, so that shows up as a mismatch.
    return got;
}

// Negative if either creating or connecting the socket fails. Callers test for >= 0 and can then
// read WSAGetLastError.
RS::SOCKET Connected(uint16_t port)
{
    const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockStream, 0);
    if (s < 0)
        return s;
    const auto a = Loopback(port);
    return RS::connect(s, Sa(a), sizeof a) == 0 ? s : -1;
}

class RemoteSocketsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Has to come before startup, because the library reads this switch only once per process.
        ASSERT_TRUE(OvtSim::SetRemoteSocketsEnabled(true));
        ASSERT_EQ(RS::startup(), 0);
    }
    void TearDown() override
    {
        // Some tests leave a fault armed. It is cleared first so that it touches neither terminate
        // nor the next test.
        OvtSim::SetRemotePeerFault(OvtSim::RemotePeerFault::None, -1);
        RS::terminate();
        DeviceTest::TearDown();
    }
};

}  // namespace

TEST_F(RemoteSocketsTest, EchoOverEverySlotWithSelect)
{
    HostServer server;
    std::vector<RS::SOCKET> sockets;
    // Fifteen sockets fill every slot. Each needs its own connection, as the accept count at the
    // end confirms.
    for (int i = 0; i < 15; i++) {
        const RS::SOCKET s = Connected(server.Port());
        ASSERT_GE(s, 0) << "socket " << i << " error " << RS::WSAGetLastError();
        sockets.push_back(s);
    }
    // The sixteenth has no slot.
    EXPECT_EQ(RS::socket(RS::kAfInet, RS::kSockStream, 0), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAENOBUFS);

    // Keyed by socket, so an echo delivered to the wrong socket shows up as a mismatch.
    std::map<RS::SOCKET, std::string> sent, got;
    for (RS::SOCKET s : sockets) {
        // Length and text both depend on the socket number. A socket numbered 12 would get 22
        // characters of text and 1,200 of filler, 1,222 in all, of which send accepts 1,024.
        sent[s] = "message from socket " + std::to_string(s) + std::string(static_cast<size_t>(100 * s), 'x');
        ASSERT_EQ(RS::send(s, sent[s].data(), static_cast<int>(sent[s].size()), 0), static_cast<int>(std::min<size_t>(sent[s].size(), 1024)));
        // Only the accepted part comes back, so the expectation is cut to the same length.
        sent[s].resize(std::min<size_t>(sent[s].size(), 1024));
    }
    // Select over all of them until every echo is back.
    for (int round = 0; round < 200; round++) {
        // Built anew each round, because select reduces the set to the sockets that are ready.
        // Only those still waiting for part of their echo go in.
        RS::fd_set readable;
        RS::FdZero(&readable);
        for (RS::SOCKET s : sockets)
            if (got[s].size() < sent[s].size())
                RS::FdSet(s, &readable);
        // An empty set means that every echo is complete. It must not reach select, which would
        // have nothing to wait for.
        if (readable.fd_count == 0)
            break;
        RS::timeval tv{20, 0};
        const int n = RS::select(0, &readable, nullptr, nullptr, &tv);
        ASSERT_GT(n, 0) << RS::WSAGetLastError();
        // After select, fd_array holds just the ready sockets, so each recv here has something to
        // return.
        for (unsigned i = 0; i < readable.fd_count; i++) {
            char buf[2048];
            const int r = RS::recv(readable.fd_array[i], buf, sizeof buf, 0);
            ASSERT_GT(r, 0);
            got[readable.fd_array[i]].append(buf, static_cast<size_t>(r));
        }
    }
    for (RS::SOCKET s : sockets)
        EXPECT_EQ(got[s], sent[s]) << "socket " << s;
    // All writable at once.
    RS::fd_set writable;
    RS::FdZero(&writable);
    for (RS::SOCKET s : sockets)
        RS::FdSet(s, &writable);
    RS::timeval tv{5, 0};
    // select returns the number of ready sockets, so all fifteen have to be writable together.
    EXPECT_EQ(RS::select(0, nullptr, &writable, nullptr, &tv), 15);
    for (RS::SOCKET s : sockets)
        EXPECT_EQ(RS::close(s), 0);
    // The refused sixteenth socket never reached the server.
    EXPECT_EQ(server.Accepted(), 15);
}

TEST_F(RemoteSocketsTest, LargeTransferKeepsOrderAcrossWindows)
{
    HostServer server;
    const RS::SOCKET s = Connected(server.Port());
    ASSERT_GE(s, 0) << RS::WSAGetLastError();
    std::string data(40000, '\0');
    // The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1793, stored as 1. A lost or swapped block therefore changes the data.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(i * 7 + i / 251);
    std::string got;
    size_t off = 0;
    char buf[700];  // smaller than a segment: partial reads of entries
    while (got.size() < data.size()) {
        // Sends one piece per round and reads in between. Sending everything first could stall
        // both ends, because the echo server stops reading while its own send is blocked.
        if (off < data.size()) {
            const int n = RS::send(s, data.data() + off, static_cast<int>(data.size() - off), 0);
            ASSERT_GT(n, 0) << RS::WSAGetLastError();
            // send may take less than offered, at most 1,024 bytes, so 40,000 bytes need at least
            // 40 rounds.
            off += static_cast<size_t>(n);
        }
        RS::fd_set r;
        RS::FdZero(&r);
        RS::FdSet(s, &r);
        // While there is more to send, select only looks and returns at once. After the last piece
        // it may wait 20 seconds for the rest of the echo.
        RS::timeval tv{off < data.size() ? 0L : 20L, 0};
        const int ready = RS::select(0, &r, nullptr, nullptr, &tv);
        if (ready == 1) {
            const int n = RS::recv(s, buf, sizeof buf, 0);
            ASSERT_GT(n, 0);
            got.append(buf, static_cast<size_t>(n));
        } else {
            // Nothing to read is fine while data is still going out. Once all is sent, it means
            // that the echo stopped.
            ASSERT_TRUE(off < data.size()) << "echo stalled at " << got.size();
        }
    }
    // Compared as a bool so that a mismatch does not print both 40,000-byte strings.
    EXPECT_TRUE(got == data);
}

TEST_F(RemoteSocketsTest, ServerClosingMidMessageEndsTheStream)
{
    const std::string half(3000, 'h');
    // Sends the 3,000 bytes as soon as it accepts and closes the connection right away.
    HostServer server(half);
    const RS::SOCKET s = Connected(server.Port());
    ASSERT_GE(s, 0);
    // The close must not overtake the data: all of it is delivered before the end is reported.
    EXPECT_EQ(ReadExactly(s, half.size()), half);
    // The end of the stream counts as readable, so the recv that returns 0 does not have to wait.
    ASSERT_TRUE(Readable(s));
    char buf[16];
    EXPECT_EQ(RS::recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(RS::recv(s, buf, sizeof buf, 0), 0);  // and stays at the end
}

TEST_F(RemoteSocketsTest, PeerDroppingTheSessionMidMessageResetsTheSocket)
{
    // With false the server keeps the connection open after its burst, so the end seen below can
    // only come from the fault.
    HostServer server(std::string(5000, 'd'), false);
    // Armed before the connection is made, so that it is in place when the burst arrives.
    OvtSim::SetRemotePeerFault(OvtSim::RemotePeerFault::DropMidMessage, 6);
    const RS::SOCKET s = Connected(server.Port());
    ASSERT_GE(s, 0);
    size_t total = 0;
    int r = 0;
    char buf[8192];
    // Some data may arrive before the drop, in pieces of unknown size, so it reads until recv
    // fails, at most 20 times.
    for (int i = 0; i < 20; i++) {
        ASSERT_TRUE(Readable(s));
        r = RS::recv(s, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        total += static_cast<size_t>(r);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAECONNRESET);
    // Less than the full burst proves that the session ended in the middle of it.
    EXPECT_LT(total, 5000u);
    // The socket is dead now.
    EXPECT_EQ(RS::recv(s, buf, sizeof buf, 0), -1);
    // The reset is reported once. Later calls get WSAEINVAL instead.
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEINVAL);
}

TEST_F(RemoteSocketsTest, BrokenPeerRepliesToConnectGiveErrors)
{
    HostServer server;
    struct Case {
        OvtSim::RemotePeerFault fault;
        int soError;  // 0: the reply never counts, select times out
    };
    // Two outcomes: replies that arrive but make no sense fail the connect, while replies that
    // never count as complete leave it pending until select gives up.
    const Case cases[] = {
        {OvtSim::RemotePeerFault::Garbage, RS::WSASYSCALLFAILURE},
        {OvtSim::RemotePeerFault::Short, RS::WSASYSCALLFAILURE},
        {OvtSim::RemotePeerFault::BadLength, 0},
        {OvtSim::RemotePeerFault::Silent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockStream, 0);
        ASSERT_GE(s, 0);
        // Non-blocking, so connect returns at once and the outcome can be observed through select
        // and the socket's error option.
        unsigned long nonBlocking = 1;
        ASSERT_EQ(RS::ioctl(s, RS::kFionbio, &nonBlocking), 0);
        OvtSim::SetRemotePeerFault(c.fault, 4);
        const auto a = Loopback(server.Port());
        EXPECT_EQ(RS::connect(s, Sa(a), sizeof a), -1);
        // A race the test has to allow: if the broken reply arrives before connect returns, the
        // error comes directly and there is nothing left to select on.
        if (c.soError && RS::WSAGetLastError() != RS::WSAEWOULDBLOCK) {
            // The broken reply was already there when connect looked.
            EXPECT_EQ(RS::WSAGetLastError(), c.soError);
            EXPECT_EQ(RS::close(s), 0);
            continue;
        }
        EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEWOULDBLOCK);
        RS::fd_set w;
        RS::FdZero(&w);
        RS::FdSet(s, &w);
        // The two cases without a usable reply wait this full second each, so it is kept short.
        RS::timeval tv{1, 0};
        if (c.soError) {
            // A failed connect makes the socket writable too. Only the error option read next
            // tells failure from success.
            EXPECT_EQ(RS::select(0, nullptr, &w, nullptr, &tv), 1);
            int err = 0, len = 4;
            ASSERT_EQ(RS::getsockopt(s, RS::kSolSocket, RS::kSoError, reinterpret_cast<char*>(&err), &len), 0);
            EXPECT_EQ(err, c.soError);
        } else {
            // When a time-out other than zero runs out, select returns -1 with WSAETIMEDOUT, not
            // 0.
            EXPECT_EQ(RS::select(0, nullptr, &w, nullptr, &tv), -1);
            EXPECT_EQ(RS::WSAGetLastError(), RS::WSAETIMEDOUT);
        }
        EXPECT_EQ(RS::close(s), 0);
    }
}

TEST_F(RemoteSocketsTest, ConnectFailuresComeBackAsWinsockErrors)
{
    // A port nobody listens on.
    uint16_t closedPort = 0;
    ::close(BoundHostSocket(SOCK_STREAM, &closedPort));

    struct Case {
        const char* address;
        uint16_t port;
        int error;
    };
    // The first port was bound and closed again just above, so nothing listens there and loopback
    // refuses the connection.
    const Case cases[] = {
        {"127.0.0.1", closedPort, RS::WSAECONNREFUSED},
        {"192.0.2.1", 80, RS::WSAENETUNREACH},  // only loopback is ever reached
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockStream, 0);
        ASSERT_GE(s, 0);
        const auto to = Loopback(c.port, c.address);
        EXPECT_EQ(RS::connect(s, Sa(to), sizeof to), -1);
        EXPECT_EQ(RS::WSAGetLastError(), c.error);
        RS::close(s);
    }
}

TEST_F(RemoteSocketsTest, ListenAcceptAndEchoBack)
{
    const RS::SOCKET l = RS::socket(RS::kAfInet, RS::kSockStream, RS::kIpProtoTcp);
    ASSERT_GE(l, 0);
    // Port 0 leaves the choice of a free port to the other side. getsockname below has to report
    // the real one.
    const auto any = Loopback(0, "127.0.0.1");
    ASSERT_EQ(RS::bind(l, Sa(any), sizeof any), 0) << RS::WSAGetLastError();
    RS::sockaddr_in local{};
    ASSERT_EQ(RS::getsockname(l, reinterpret_cast<RS::sockaddr*>(&local), sizeof local), 0);
    ASSERT_NE(local.sin_port, 0);
    EXPECT_STREQ(RS::inet_ntoa(local.sin_addr), "127.0.0.1");
    ASSERT_EQ(RS::listen(l, 4), 0) << RS::WSAGetLastError();
    int accepting = 0, len = 4;
    ASSERT_EQ(RS::getsockopt(l, RS::kSolSocket, RS::kSoAcceptConn, reinterpret_cast<char*>(&accepting), &len), 0);
    // The option reads 1 only because listen succeeded just before.
    EXPECT_EQ(accepting, 1);

    // A plain host socket plays the remote client that connects to the library's listener.
    const int host = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Copied without conversion, since both structures keep the port in network byte order.
    to.sin_port = local.sin_port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(host, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    timeval tv{20, 0};
    setsockopt(host, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // A waiting connection makes the listener readable, so the accept that follows does not block.
    ASSERT_TRUE(Readable(l));
    RS::sockaddr_in peer{};
    int peerLen = sizeof peer;
    const RS::SOCKET c = RS::accept(l, reinterpret_cast<RS::sockaddr*>(&peer), &peerLen);
    ASSERT_GE(c, 0) << RS::WSAGetLastError();
    EXPECT_EQ(peerLen, 16);
    // The client's own port, as the host reports it, is the reference for both accept and
    // getpeername.
    sockaddr_in hostLocal{};
    socklen_t hl = sizeof hostLocal;
    getsockname(host, reinterpret_cast<sockaddr*>(&hostLocal), &hl);
    EXPECT_EQ(peer.sin_port, hostLocal.sin_port);
    RS::sockaddr_in named{};
    ASSERT_EQ(RS::getpeername(c, reinterpret_cast<RS::sockaddr*>(&named), sizeof named), 0);
    EXPECT_EQ(named.sin_port, hostLocal.sin_port);

    ASSERT_EQ(::send(host, "ping", 4, MSG_NOSIGNAL), 4);
    EXPECT_EQ(ReadExactly(c, 4), "ping");
    ASSERT_EQ(RS::send(c, "pong", 4, 0), 4);
    char buf[8] = {};
    // MSG_WAITALL collects all four bytes even if they arrive in pieces. The zeroed buffer of
    // eight then ends the text for the comparison.
    ASSERT_EQ(::recv(host, buf, 4, MSG_WAITALL), 4);
    EXPECT_STREQ(buf, "pong");
    ::close(host);
    EXPECT_EQ(RS::close(c), 0);
    EXPECT_EQ(RS::close(l), 0);
}

TEST_F(RemoteSocketsTest, DatagramsBothWays)
{
    uint16_t hostPort = 0;
    const int host = BoundHostSocket(SOCK_DGRAM, &hostPort);
    // Bounds the host's receive, so a lost datagram fails the test after 20 seconds instead of
    // hanging it.
    timeval tv{20, 0};
    setsockopt(host, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // Never bound explicitly, so the host learns where to answer from the source address of the
    // first datagram.
    const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockDgram, 0);
    ASSERT_GE(s, 0);
    const auto to = Loopback(hostPort);
    ASSERT_EQ(RS::sendto(s, "hello", 5, 0, Sa(to), sizeof to), 5) << RS::WSAGetLastError();
    char buf[64] = {};
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ASSERT_EQ(::recvfrom(host, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 5);
    EXPECT_STREQ(buf, "hello");
    ASSERT_EQ(::sendto(host, "world!", 6, 0, reinterpret_cast<sockaddr*>(&from), fromLen), 6);
    ASSERT_TRUE(Readable(s));
    RS::sockaddr_in src{};
    int srcLen = sizeof src;
    char in[4] = {};
    // Cut to the buffer: the rest of the datagram is lost.
    EXPECT_EQ(RS::recvfrom(s, in, sizeof in, 0, reinterpret_cast<RS::sockaddr*>(&src), &srcLen), 4);
    // The four bytes fill the buffer and leave no terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(in, 4), "worl");
    EXPECT_EQ(src.sin_port, htons(hostPort));
    EXPECT_EQ(srcLen, 16);
    // A datagram above 1,024 bytes is refused whole, never cut.
    std::string big(1500, 'b');
    // Unlike a stream send, which accepts the first 1,024 bytes and reports that count, this one
    // sends nothing and fails.
    EXPECT_EQ(RS::sendto(s, big.data(), static_cast<int>(big.size()), 0, Sa(to), sizeof to), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEMSGSIZE);
    int type = 0, tlen = 4;
    ASSERT_EQ(RS::getsockopt(s, RS::kSolSocket, RS::kSoType, reinterpret_cast<char*>(&type), &tlen), 0);
    EXPECT_EQ(type, RS::kSockDgram);
    RS::close(s);
    ::close(host);
}

TEST_F(RemoteSocketsTest, NameLookupsFromThePeersTable)
{
    // Adds a name to the table the lookups are answered from, so that both directions can be
    // checked with a known pair.
    ASSERT_TRUE(OvtSim::SetRemoteHost("basestation", L"127.0.0.7"));
    RS::hostent* h = RS::gethostbyname("localhost");
    ASSERT_NE(h, nullptr) << RS::WSAGetLastError();
    ASSERT_NE(h->h_addr_list[0], nullptr);
    RS::in_addr a;
    // The list holds untyped address bytes, so they are copied into a proper in_addr before use.
    std::memcpy(&a, h->h_addr_list[0], 4);
    EXPECT_STREQ(RS::inet_ntoa(a), "127.0.0.1");
    // A null pointer ends the address list, so there is exactly one address.
    EXPECT_EQ(h->h_addr_list[1], nullptr);
    EXPECT_EQ(h->h_addrtype, RS::kAfInet);

    h = RS::gethostbyname("basestation");
    ASSERT_NE(h, nullptr);
    std::memcpy(&a, h->h_addr_list[0], 4);
    EXPECT_STREQ(RS::inet_ntoa(a), "127.0.0.7");
    // Already in network byte order, which is how gethostbyaddr expects the raw bytes.
    const uint32_t seven = RS::inet_addr("127.0.0.7");
    h = RS::gethostbyaddr(reinterpret_cast<const char*>(&seven), 4, RS::kAfInet);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "basestation");

    EXPECT_EQ(RS::gethostbyname("nowhere"), nullptr);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAHOST_NOT_FOUND);
    EXPECT_EQ(RS::gethostbyname(nullptr), nullptr);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAHOST_NOT_FOUND);
    // Too long a name gets an error of its own, distinct from a name that is merely unknown.
    EXPECT_EQ(RS::gethostbyname(std::string(238, 'n').c_str()), nullptr);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSANO_RECOVERY);
    // The address is the same as in the successful lookup. Only the length of 3 instead of 4 makes
    // it fail.
    EXPECT_EQ(RS::gethostbyaddr(reinterpret_cast<const char*>(&seven), 3, RS::kAfInet), nullptr);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSANO_DATA);

    // A reply that arrives but cannot be used gives WSATRY_AGAIN, the same error as a reply that
    // never comes.
    for (auto fault : {OvtSim::RemotePeerFault::Garbage, OvtSim::RemotePeerFault::Short, OvtSim::RemotePeerFault::Long,
                       OvtSim::RemotePeerFault::BadLength}) {
        SCOPED_TRACE(static_cast<int>(fault));
        OvtSim::SetRemotePeerFault(fault, 14);
        if (fault == OvtSim::RemotePeerFault::BadLength)
            continue;  // the reply never arrives: the silent case below covers the wait
        EXPECT_EQ(RS::gethostbyname("localhost"), nullptr);
        EXPECT_EQ(RS::WSAGetLastError(), RS::WSATRY_AGAIN);
    }
    // Disarms the fault left by the last round, so the lookup that follows can show that the
    // broken replies did no lasting harm.
    OvtSim::SetRemotePeerFault(OvtSim::RemotePeerFault::None, -1);
    EXPECT_NE(RS::gethostbyname("localhost"), nullptr);
}

TEST_F(RemoteSocketsTest, ALookupThePeerNeverAnswersEndsInTryAgain)
{
    OvtSim::SetRemotePeerFault(OvtSim::RemotePeerFault::Silent, 14);
    EXPECT_EQ(RS::gethostbyname("localhost"), nullptr);  // bounded at 30 s
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSATRY_AGAIN);
    // The fault is not cleared in between, so this success shows that it did not outlast the first
    // lookup.
    EXPECT_NE(RS::gethostbyname("localhost"), nullptr);
}

TEST_F(RemoteSocketsTest, ArgumentAndStateErrors)
{
    // One call that must return -1, with the error that WSAGetLastError has to give afterwards.
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    HostServer server;
    // Stays unbound and unconnected through the whole table, which several rows depend on. It is
    // connected only after the loop.
    const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockStream, 0);
    ASSERT_GE(s, 0);
    char buf[8];
    int v = 0, len = 4;
    const auto remote = Loopback(server.Port());
    // Sockets 9 and 99 both give WSAENOTSOCK, although only the second is out of range: a free
    // slot counts as no socket.
    const Case cases[] = {
        {"family", [] { return RS::socket(3, RS::kSockStream, 0); }, RS::WSAEAFNOSUPPORT},
        {"type", [] { return RS::socket(RS::kAfInet, 3, 0); }, RS::WSAESOCKTNOSUPPORT},
        {"protocol", [] { return RS::socket(RS::kAfInet, RS::kSockStream, RS::kIpProtoUdp); }, RS::WSAEPROTOTYPE},
        {"no socket", [&] { return RS::recv(9, buf, 8, 0); }, RS::WSAENOTSOCK},
        {"out of range", [&] { return RS::close(99); }, RS::WSAENOTSOCK},
        {"not connected", [&] { return RS::recv(s, buf, 8, 0); }, RS::WSAENOTCONN},
        {"send unconnected", [&] { return RS::send(s, buf, 8, 0); }, RS::WSAENOTCONN},
        {"null buffer", [&] { return RS::recv(s, nullptr, 8, 0); }, RS::WSAEINVAL},
        {"reuseaddr", [&] { return RS::getsockopt(s, RS::kSolSocket, RS::kSoReuseAddr, reinterpret_cast<char*>(&v), &len); }, RS::WSAENOPROTOOPT},
        {"level", [&] { return RS::getsockopt(s, 6, RS::kSoType, reinterpret_cast<char*>(&v), &len); }, RS::WSAEINVAL},
        {"ioctl", [&] { unsigned long a = 1; return RS::ioctl(s, 0x4004667F, &a); }, RS::WSAEINVAL},
        {"ioctl null", [&] { return RS::ioctl(s, RS::kFionbio, nullptr); }, RS::WSAEINVAL},
        {"listen unbound", [&] { return RS::listen(s, 1); }, RS::WSAEINVAL},
        {"accept not listening", [&] { return RS::accept(s, nullptr, nullptr); }, RS::WSAEINVAL},
        {"connect null", [&] { return RS::connect(s, nullptr, 16); }, RS::WSAEDESTADDRREQ},
        {"getsockname short", [&] { RS::sockaddr_in a; return RS::getsockname(s, reinterpret_cast<RS::sockaddr*>(&a), 15); }, RS::WSAEINVAL},
        {"link null", [] { return RS::GetLinkStatus(nullptr); }, RS::WSAEINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        // Read right after the failing call, before another library call can replace the error.
        EXPECT_EQ(RS::WSAGetLastError(), c.error);
    }
    // A stream send takes at most 1,024 bytes at a time.
    ASSERT_EQ(RS::connect(s, Sa(remote), sizeof remote), 0);
    std::string big(5000, 'z');
    // 5,000 bytes are offered and 1,024 taken. The caller would have to send the rest itself.
    EXPECT_EQ(RS::send(s, big.data(), static_cast<int>(big.size()), 0), 1024);
    EXPECT_EQ(RS::connect(s, Sa(remote), sizeof remote), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEISCONN);
    // Exactly the accepted bytes come back, so the count returned by send was true.
    EXPECT_EQ(ReadExactly(s, 1024), big.substr(0, 1024));
    // Starts at a value other than the expected one, so the 1 has to come from the call.
    int status = -1;
    EXPECT_EQ(RS::GetLinkStatus(&status), 0);
    EXPECT_EQ(status, 1);
}

TEST_F(RemoteSocketsTest, SelectWithZeroTimeoutLeavesTheSets)
{
    // An echo server that is sent nothing stays silent, so the socket never becomes readable in
    // this test.
    HostServer server;
    const RS::SOCKET s = Connected(server.Port());
    ASSERT_GE(s, 0);
    RS::fd_set r;
    RS::FdZero(&r);
    RS::FdSet(s, &r);
    RS::fd_set e = r;
    RS::timeval zero{0, 0};
    // With a time-out of zero, nothing ready is a normal result: 0 instead of -1, and the read set
    // stays as it was.
    EXPECT_EQ(RS::select(0, &r, nullptr, &e, &zero), 0);
    EXPECT_EQ(r.fd_count, 1u);
    EXPECT_EQ(e.fd_count, 0u);  // always emptied
    // Too long a time-out is refused at once with WSAEINVAL, not waited for.
    RS::timeval tooLong{4290674, 0};
    EXPECT_EQ(RS::select(0, &r, nullptr, nullptr, &tooLong), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEINVAL);
    RS::timeval second{1, 0};
    // The same idle socket with a real time-out: now the wait ends in -1 and WSAETIMEDOUT.
    EXPECT_EQ(RS::select(0, &r, nullptr, nullptr, &second), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAETIMEDOUT);
}

TEST_F(RemoteSocketsTest, OptionsTheSocketAnswersAndThePeerAnswers)
{
    HostServer server;
    const RS::SOCKET s = Connected(server.Port());
    ASSERT_GE(s, 0);
    int value = 1, len = 4;
    ASSERT_EQ(RS::setsockopt(s, RS::kSolSocket, RS::kSoKeepAlive, reinterpret_cast<char*>(&value), 4), 0)
        << RS::WSAGetLastError();
    // Cleared so that the 1 expected below must come from getsockopt and not from the earlier
    // assignment.
    value = 0;
    ASSERT_EQ(RS::getsockopt(s, RS::kSolSocket, RS::kSoKeepAlive, reinterpret_cast<char*>(&value), &len), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(RS::getsockopt(s, RS::kSolSocket, RS::kSoRcvBuf, reinterpret_cast<char*>(&value), &len), 0);
    EXPECT_GT(value, 0);
    // The same query succeeded just before. That it now fails on a truncated reply shows that the
    // peer supplies this option's value.
    OvtSim::SetRemotePeerFault(OvtSim::RemotePeerFault::Short, 22);
    EXPECT_EQ(RS::getsockopt(s, RS::kSolSocket, RS::kSoRcvBuf, reinterpret_cast<char*>(&value), &len), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSASYSCALLFAILURE);
    // The option value has to be four bytes long, so a length of 3 is refused.
    EXPECT_EQ(RS::setsockopt(s, RS::kSolSocket, RS::kSoKeepAlive, reinterpret_cast<char*>(&value), 3), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSAEINVAL);
}

TEST_F(RemoteSocketsTest, AddressTexts)
{
    struct Case {
        const char* text;
        uint32_t expected;  // as bytes 1.2.3.4 in memory
    };
    const uint32_t none = RS::kInaddrNone;
    // Rejected forms: too few parts, a trailing dot, a part above 255, a part with more than three
    // digits, and letters. The all-ones address is valid as text but also gives the error value.
    const Case cases[] = {
        {"127.0.0.1", RS::inet_addr("127.0.0.1")},
        {"1.2.3", none},
        {"1.2.3.4.", none},
        {"1.2.3.256", none},
        {"1.2.3.0004", none},
        {"255.255.255.255", none},
        {"a.b.c.d", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RS::inet_addr(c.text), c.expected) << c.text;
    EXPECT_EQ(RS::inet_addr(nullptr), none);
    RS::in_addr a{};
    // inet_aton reports success through its return value, 1, and the address through the pointer.
    EXPECT_EQ(RS::inet_aton("10.20.30.40", &a), 1);
    EXPECT_STREQ(RS::inet_ntoa(a), "10.20.30.40");
    // Parenthesised so that the library's own functions run, not macros. The bytes are reversed,
    // as on a little-endian machine: 0x1234 becomes 0x3412.
    EXPECT_EQ((RS::htons)(0x1234), 0x3412);
    EXPECT_EQ((RS::ntohl)(0x12345678u), 0x78563412u);
}

// The library reads the device's switch once per process, as it would load the
// service once, so the switched-off device gets a process of its own.
TEST_F(DeviceTest, RemoteSocketsSwitchedOffAreNotSupported)
{
    // In this style the child runs the test program afresh instead of continuing a forked copy, so
    // no switch value read earlier in this process carries over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each step that goes wrong leaves with its own code, 2 to 8, so the reported exit status
    // names the step. Only a run through all of them ends with 0.
    EXPECT_EXIT(
        {
            if (!OvtSim::SetRemoteSocketsEnabled(false))
                std::_Exit(2);
            if (RS::startup() != -1)
                std::_Exit(3);
            try {
                // startup reports the missing service by returning -1, but the other calls throw.
                RS::socket(RS::kAfInet, RS::kSockStream, 0);
                std::_Exit(4);
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()) != "Not Supported")
                    std::_Exit(5);
            }
            try {
                // Even a pure text conversion that needs no peer is refused while the service is
                // off.
                RS::inet_addr("127.0.0.1");
                std::_Exit(6);
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()) != "Not Supported")
                    std::_Exit(7);
            }
            try {
                // terminate has to throw as well. Here only the exception type counts, not its
                // text.
                RS::terminate();
                std::_Exit(8);
            } catch (const std::runtime_error&) {
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DeviceTest, RemoteSocketsBeforeStartup)
{
    // Uses the plain device fixture, since the socket fixture would already have called startup.
    // The switch is on, so the errors below come only from the missing startup.
    ASSERT_TRUE(OvtSim::SetRemoteSocketsEnabled(true));
    EXPECT_EQ(RS::socket(RS::kAfInet, RS::kSockStream, 0), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSANOTINITIALISED);
    int status = 0;
    // A valid pointer is passed, so the failure is due to the missing startup and not to the null
    // check.
    EXPECT_EQ(RS::GetLinkStatus(&status), -1);
    EXPECT_EQ(RS::WSAGetLastError(), RS::WSANOTINITIALISED);
    // The failed calls above must not keep a later startup from working.
    EXPECT_EQ(RS::startup(), 0);
    EXPECT_EQ(RS::startup(), 0);  // already started
    RS::terminate();
}
