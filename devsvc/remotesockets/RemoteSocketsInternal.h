// Shared by the remote sockets' sources; not for other layers. Each socket is one
// session on the remote-port channel: the dispatch thread only files the peer's
// messages into the socket's rings, sets errors and signals; everything else runs
// on the caller's thread.
#pragma once

#include <OrvelVantrik/RemoteSockets.h>

#include "devsvc/remotesockets/Protocol.h"
#include "devsvc/remotesockets/RemotePortChannel.h"
#include "platform/core/Handles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace OrvelVantrik::RemoteSockets::detail {

using ovtsdk::rsock::Get16;
using ovtsdk::rsock::MessageRing;
using ovtsdk::rsock::PeerMessage;
using ovtsdk::rsock::Put16;

// Internal error indexes.
enum : int {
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

enum State : int { kNew = 1, kCreating, kCreated, kConnecting, kReady, kDead, kBinding, kBound, kListening };

constexpr int kSlots = 15;
constexpr int kNoSession = ovtsdk::rman::kNoSession;
constexpr uint8_t kKindSockets = 82;
constexpr size_t kRxRing = 128 * 1024;  // a full window of the smallest messages, with wrap waste
constexpr size_t kControlRing = 128;
constexpr size_t kDataMax = 1024;
constexpr uint16_t kWindow = 3072;
constexpr DWORD kLookupWaitMs = 30000;
constexpr DWORD kOptionWaitMs = 30000;
constexpr DWORD kPollSliceMs = 100;  // room at the peer is not signalled; look again this often

struct RemoteSocket {
    int state = kNew;
    bool blocking = true;
    bool windowSent = false;
    std::mutex errorMutex;  // the dispatch thread sets errors
    bool errorPending = false;
    uint8_t peerCode = 0;
    uint8_t errorIndex = 0;
    std::atomic<int> session{kNoSession};
    // The session the record was opened with: kept when the peer closes it, since the
    // dispatch thread may still be in that session's last callback.
    int openedSession = kNoSession;
    int handle = -1;
    int kind = 0;  // 0 stream, 1 datagram
    RemoteSocket* child = nullptr;
    bool hasPeer = false;
    uint16_t localPort = 0;
    uint32_t localAddr = 0xFFFFFFFFu;
    sockaddr_in peer{};
    MessageRing rx{kRxRing};
    uint8_t sendBuffer[1152];
    MessageRing control{kControlRing};
};

struct Module {
    bool started = false;
    std::mutex listMutex;
    std::vector<RemoteSocket*> table;  // RemoteSocketTable, in creation order
    RemoteSocket* slots[kSlots] = {};
    HANDLE lookupEvent = 0;
    HANDLE dataEvent = 0;
    uint8_t lookupBuffer[250] = {};
    std::atomic<int> lookupResult{0};
    std::atomic<size_t> lookupLength{0};
    void Shutdown();  // at library unload: ends the module, as terminate() does
};

// ModuleLifetime.cpp
bool Enabled();
void RequireEnabled();

// SocketErrors.cpp
int CodeOf(int index);
bool Fail(int index);
int Err(int index);
void SetError(RemoteSocket* s, uint8_t peerCode, uint8_t index, bool fromPeer = false);
bool ErrorPending(RemoteSocket* s);
int TakeError(RemoteSocket* s);
int ReturnPending(RemoteSocket* s);

// SocketTable.cpp
Module& M();
RemoteSocket* Find(SOCKET s);
RemoteSocket* Socket(SOCKET h);
RemoteSocket* NewRecord(int kind);
void FreeRecord(RemoteSocket* s);

// SocketSessions.cpp
uint8_t* SocketCallback(uint8_t session, uint8_t param1, uint8_t, uint16_t length, uint8_t* buffer);
uint32_t Send(RemoteSocket* s, const uint8_t* data, size_t size);
void EndSession(int session, bool tellDriver);

// EventPump.cpp
void Pump(RemoteSocket* s, bool windowOption, bool* readable, bool* writable);
bool WaitReady(RemoteSocket* s, bool wantRead, DWORD timeoutMs);

// Connections.cpp
void FillAddress(sockaddr* out, uint16_t port, uint32_t addr);

}  // namespace OrvelVantrik::RemoteSockets::detail
