// Winsock error codes, and the error a socket keeps until a call reports it.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

namespace OrvelVantrik::RemoteSockets {
namespace detail {
namespace {

// Indexed by the small error numbers used inside the library and in peer messages: 0 means no
// error, 2 is 10054 and 3 is 10061. The order is part of the protocol with the peer, so entries
// cannot be moved.
constexpr int kErrorTable[42] = {0,     10107, 10054, 10061, 10060, 10065, 10051, 10107, 10035, 10036, 10037,
                                 10038, 10039, 10040, 10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048,
                                 10049, 10050, 10052, 10053, 10055, 10056, 10057, 10058, 10059, 10062, 10063,
                                 10064, 10066, 10022, 10014, 10024, 10107, 10004, 10093, 10091};

}  // namespace

// The index may be a byte straight from a peer message, so a value past 41, such as 200, gives
// 10107 instead of reading beyond the table.
int CodeOf(int index) { return index >= 0 && index <= 41 ? kErrorTable[index] : 10107; }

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

void SetError(RemoteSocket* s, uint8_t peerCode, uint8_t index, bool fromPeer)
{
    std::lock_guard lock(s->errorMutex);
    // A peer error does not displace one still waiting to be reported, while an error raised
    // locally does.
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
    // These indexes, among them refused, timed out and would-block, leave the socket usable unless
    // the peer code is 0 or 3. Index 3 with code 5 keeps the state, but index 2 makes the socket
    // dead.
    const bool survives = (index >= 3 && index <= 6) || (index >= 8 && index <= 10) || index == 27 || index == 28;
    if (!survives || code == 0 || code == 3)
        s->state = kDead;
    if (code == 5)
        s->windowSent = false;
    return index;
}

int ReturnPending(RemoteSocket* s)
{
    const int e = TakeError(s);
    return e ? Err(e) : 0;
}

}  // namespace detail

// Reads the same per-thread value that Fail sets, so another system call in between can replace
// it.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }

}  // namespace OrvelVantrik::RemoteSockets
