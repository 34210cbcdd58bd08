// Socket options: the blocking mode, the options the library answers itself and
// those it asks of the peer.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <algorithm>
#include <cstring>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

int ioctl(SOCKET h, long cmd, unsigned long* arg)
{
    RemoteSocket* s = Socket(h);
    if (!s)
        return -1;
    if (cmd != kFionbio || !arg)
        return Err(kErrInval);
    // Any nonzero argument selects non-blocking mode.
    s->blocking = *arg == 0;
    return 0;
}

namespace {

bool RemoteOption(int name)
{
    return name == kSoDebug || name == kSoKeepAlive || name == kSoDontRoute || name == kSoBroadcast ||
           name == kSoOobInline || name == kSoSndBuf || name == kSoRcvBuf;
}

// Sends an option request and waits (bounded) for its reply; the value or -1.
int OptionExchange(RemoteSocket* s, uint8_t type, int name, uint32_t value, uint32_t* out)
{
    // Request layout: type, a zero byte, the option name, then the value in bytes 4 to 7, high
    // byte first. Setting 8192 sends 00 00 20 00 there; a query (type 21) leaves them zero.
    uint8_t msg[12] = {type, 0};
    Put16(msg + 2, static_cast<uint16_t>(name));
    if (type == 20) {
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
            // The reply still lies in the queue's own memory, so it is decoded before Pop releases
            // it.
            const bool valid = ovtsdk::rsock::DecodePeerMessage(reply, length, &pm);
            s->control.Pop();
            // The first control message found is taken as the answer. One of another type is
            // consumed as well and fails the exchange.
            if (!valid || pm.type != 22)
                return Err(kErrFailure);
            *out = pm.addr;
            return 0;
        }
        // Checked after the queue, so a reply that has already arrived wins over an error.
        // TakeError clears the error and may mark the socket dead; the caller sees kErrFailure
        // instead of the specific code.
        if (ErrorPending(s)) {
            TakeError(s);
            return Err(kErrFailure);
        }
        const uint64_t now = PlatformClock::NowMs();
        if (now >= deadline)
            return Err(kErrFailure);
        bool r = false, w = false;
        Pump(s, false, &r, &w);  // keeps the receive ring moving past the reply
        // The event belongs to the module, not to one socket, so a wake may concern another socket
        // and the loop looks again. The wait never runs past the deadline, nor longer than one
        // poll slice.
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
        // Reading this option consumes the error: a pending index 3 yields 10061 once and the next
        // call yields 0. The read can also turn the socket dead, through TakeError.
        const int e = TakeError(s);
        v = e ? CodeOf(e) : 0;
    } else if (name == kSoType) {
        v = s->kind == 0 ? kSockStream : kSockDgram;
    } else if (RemoteOption(name)) {
        // Only options that need the peer are refused on a dead socket; the three above are still
        // answered.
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
    // The length must be exactly 4 here, whereas getsockopt accepts a larger buffer and reports 4
    // back.
    if (level != kSolSocket || !val || len != 4 || s->state == kDead)
        return Err(kErrInval);
    if (!RemoteOption(name))
        return Err(kErrNoProtoOpt);
    int32_t v;
    std::memcpy(&v, val, 4);
    uint32_t ignored = 0;
    return OptionExchange(s, 20, name, static_cast<uint32_t>(v), &ignored) != 0 ? -1 : 0;
}

}  // namespace OrvelVantrik::RemoteSockets
