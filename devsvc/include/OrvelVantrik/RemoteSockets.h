// Remote sockets: a Berkeley-style IPv4 socket interface whose sockets live on
// the remote peer reached through the handheld's remote-port driver ("RPD1:").
// Winsock conventions: a failing call returns -1 (or null) and sets the calling
// thread's last error to a Winsock code (WSAGetLastError). At most 15 sockets are
// open at a time; a handle is a slot number from 0 to 14.
//
// With the registry value HKLM "System\OrvelVantrik" "RemoteSocketsEnabled" not
// set to 1, startup() returns -1 and every other call throws std::runtime_error
// ("Not Supported").
//
// One application thread at a time uses the interface.
//
// The address types (sockaddr, sockaddr_in, in_addr, hostent, fd_set, timeval) are
// this library's own, laid out as Winsock's, not the host's: they carry the Winsock
// names inside this namespace. Constants whose Winsock names are C macros on POSIX
// hosts (SOL_SOCKET, FIONBIO, ...) are spelled k... here, so this header can stand
// beside <sys/socket.h>. From a POSIX sockaddr_in, copy the fields (both in network
// byte order): to.sin_family = kAfInet; to.sin_port = from.sin_port;
// to.sin_addr.s_addr = from.sin_addr.s_addr.
#pragma once

#include "OvtSdkApi.h"

#include <cstdint>

namespace OrvelVantrik::RemoteSockets {

using SOCKET = int;

struct in_addr {
    uint32_t s_addr;  // network byte order
};
struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
struct hostent {
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;
};
struct timeval {
    long tv_sec;
    long tv_usec;
};
inline constexpr unsigned kFdSetSize = 64;
struct fd_set {
    unsigned int fd_count;
    SOCKET fd_array[kFdSetSize];
};

inline constexpr int kAfInet = 2;
inline constexpr int kSockStream = 1;
inline constexpr int kSockDgram = 2;
inline constexpr int kIpProtoTcp = 6;
inline constexpr int kIpProtoUdp = 17;
inline constexpr int kSolSocket = 0xFFFF;
inline constexpr int kSoDebug = 0x0001;
inline constexpr int kSoAcceptConn = 0x0002;
inline constexpr int kSoReuseAddr = 0x0004;
inline constexpr int kSoKeepAlive = 0x0008;
inline constexpr int kSoDontRoute = 0x0010;
inline constexpr int kSoBroadcast = 0x0020;
inline constexpr int kSoOobInline = 0x0100;
inline constexpr int kSoSndBuf = 0x1001;
inline constexpr int kSoRcvBuf = 0x1002;
inline constexpr int kSoError = 0x1007;
inline constexpr int kSoType = 0x1008;
inline constexpr long kFionbio = static_cast<long>(0x8004667EL);
inline constexpr int kMsgPeek = 2;
inline constexpr uint32_t kInaddrAny = 0;
inline constexpr uint32_t kInaddrNone = 0xFFFFFFFFu;
inline constexpr SOCKET kInvalidSocket = -1;
inline constexpr int kSocketError = -1;

enum WinsockError : int {
    WSAEINTR = 10004,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAEINVALIDPROCTABLE = 10104,
    WSASYSCALLFAILURE = 10107,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

OVTSDK_API int startup();
OVTSDK_API void terminate();

OVTSDK_API SOCKET socket(int af, int type, int protocol);
OVTSDK_API int bind(SOCKET s, const sockaddr* addr, int len);
OVTSDK_API int listen(SOCKET s, int backlog);
OVTSDK_API SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
OVTSDK_API int connect(SOCKET s, const sockaddr* addr, int len);
OVTSDK_API int send(SOCKET s, const char* buf, int len, int flags);
OVTSDK_API int write(SOCKET s, const char* buf, int len);
OVTSDK_API int recv(SOCKET s, char* buf, int len, int flags);
OVTSDK_API int read(SOCKET s, char* buf, int len);
OVTSDK_API int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
OVTSDK_API int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
OVTSDK_API int close(SOCKET s);
// n is ignored. A zero timeout with nothing ready returns 0 and leaves the sets
// as they were; a non-zero timeout that runs out returns -1 with WSAETIMEDOUT.
OVTSDK_API int select(int n, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
OVTSDK_API int ioctl(SOCKET s, long cmd, unsigned long* arg);
OVTSDK_API int getsockopt(SOCKET s, int level, int name, char* val, int* len);
OVTSDK_API int setsockopt(SOCKET s, int level, int name, const char* val, int len);
OVTSDK_API int getsockname(SOCKET s, sockaddr* name, int namelen);
OVTSDK_API int getpeername(SOCKET s, sockaddr* name, int namelen);
OVTSDK_API int GetLinkStatus(int* status);

// The entry is shared and overwritten by the next lookup.
OVTSDK_API hostent* gethostbyname(const char* name);
OVTSDK_API hostent* gethostbyaddr(const char* addr, int len, int type);

OVTSDK_API uint32_t inet_addr(const char* text);
OVTSDK_API int inet_aton(const char* text, in_addr* addr);
// One static buffer shared by all callers.
OVTSDK_API char* inet_ntoa(in_addr addr);
// Byte-order swaps. Some C libraries define these names as function-like macros
// (glibc's <netinet/in.h> when optimising), and a macro takes a qualified call too:
// beside such a header call them parenthesised, (OrvelVantrik::RemoteSockets::htons)(v),
// which works in every build.
OVTSDK_API uint16_t(htons)(uint16_t v);
OVTSDK_API uint16_t(ntohs)(uint16_t v);
OVTSDK_API uint32_t(htonl)(uint32_t v);
OVTSDK_API uint32_t(ntohl)(uint32_t v);

// The calling thread's last Winsock error.
OVTSDK_API int WSAGetLastError();

// Socket-set helpers (Winsock's FD_ISSET, FD_SET, FD_ZERO, FD_CLR).
OVTSDK_API int __WSAFDIsSet(SOCKET s, fd_set* set);
inline void FdZero(fd_set* set) { set->fd_count = 0; }
inline void FdSet(SOCKET s, fd_set* set)
{
    for (unsigned i = 0; i < set->fd_count; i++)
        if (set->fd_array[i] == s)
            return;
    if (set->fd_count < kFdSetSize)
        set->fd_array[set->fd_count++] = s;
}
inline void FdClr(SOCKET s, fd_set* set)
{
    for (unsigned i = 0; i < set->fd_count; i++)
        if (set->fd_array[i] == s) {
            set->fd_array[i] = set->fd_array[--set->fd_count];
            return;
        }
}
inline bool FdIsSet(SOCKET s, fd_set* set) { return __WSAFDIsSet(s, set) != 0; }

}  // namespace OrvelVantrik::RemoteSockets
