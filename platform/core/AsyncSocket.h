// Asynchronous TCP sockets in the style the program's network code expects:
// non-blocking calls, and notifications (OnConnect, OnReceive, OnSend, OnAccept,
// OnClose) delivered through the owning thread's message loop, the same loop that
// runs its windows and timers. A socket is used only from the thread that made it.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <sys/socket.h>

using SOCKET = intptr_t;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;
inline constexpr long FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

// Socket errors share the thread's last error, as on the device.
int WSAGetLastError();
void WSASetLastError(int error);
// The nearest socket error for a POSIX errno value.
int WsaErrorFromErrno(int err);

// Starts the socket layer. Fails only when a test asked it to.
BOOL AfxSocketInit();
namespace SocketTestHooks {
void ForceSocketInitFailure(bool fail);
}

// Resolves a host name or dotted IPv4 text to an IPv4 address (network byte order).
// A name is looked up on a helper thread while the caller keeps handling its
// messages. False with WSAHOST_NOT_FOUND when there is no such host.
bool ResolveIPv4(LPCWSTR host, uint32_t* address);

class CAsyncSocket {
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // A TCP socket bound to 'port' (0: any) on 'address' (null: all), with
    // SO_REUSEADDR so that a restarted server gets its port back at once.
    BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = FD_ALL_EVENTS, LPCWSTR address = nullptr);
    // Starts connecting. TRUE when connected at once; otherwise FALSE with
    // WSAEWOULDBLOCK and OnConnect(error) follows. Host names are resolved first.
    BOOL Connect(LPCWSTR host, UINT port);
    // Listening twice is harmless: the second call succeeds and changes nothing.
    BOOL Listen(int backlog = 5);
    BOOL Accept(CAsyncSocket& connected);
    // Bytes sent, or SOCKET_ERROR (WSAEWOULDBLOCK: OnSend tells when to retry).
    // A send to a closed peer fails; it never raises a signal.
    virtual int Send(const void* buffer, int length, int flags = 0);
    // Bytes read, 0 when the peer closed, or SOCKET_ERROR (WSAEWOULDBLOCK).
    virtual int Receive(void* buffer, int length, int flags = 0);
    virtual void Close();

    BOOL GetPeerName(std::wstring& address, UINT& port) const;
    BOOL GetSockName(std::wstring& address, UINT& port) const;
    static int GetLastError() { return WSAGetLastError(); }
    bool IsListening() const { return m_listening; }

    // While held, notifications wait; releasing delivers them (for calls that
    // pump messages while this socket is inside an operation).
    void HoldNotifications(bool hold);

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    virtual void OnReceive(int errorCode);
    virtual void OnSend(int errorCode);
    virtual void OnAccept(int errorCode);
    virtual void OnConnect(int errorCode);
    virtual void OnClose(int errorCode);

private:
    friend struct SocketCore;
    bool Register(int fd, bool connected, bool connecting);
    uint32_t m_id = 0;
    DWORD m_threadId = 0;
    long m_events = FD_ALL_EVENTS;
    bool m_listening = false;
    bool m_held = false;
    std::vector<std::pair<long, int>> m_heldNotices;
};
