// The event pump: on the caller's thread, takes the peer's messages off a socket's
// ring, moves its state on and tells whether it is readable or writable.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <algorithm>

namespace OrvelVantrik::RemoteSockets::detail {
namespace {

// Asks for room for kDataMax bytes plus 12 more, so a socket reported writable has space for a
// full-sized message. Any non-zero result, including a closed driver, counts as no room.
bool TxRoom() { return ovtsdk::rman::rmanQueryTxSpace(kDataMax + 12) == 0; }

void SendWindow(RemoteSocket* s)
{
    uint8_t msg[4] = {5, 4, 0, 0};
    Put16(msg + 2, kWindow);
    // The flag is set just on success, so a failed send is tried again by a later Pump with
    // windowOption set.
    if (Send(s, msg, sizeof msg) == 0)
        s->windowSent = true;
}

}  // namespace

// Handles control messages in a loop until the ring is empty, an error is pending, or data or a
// new connection is at the head. Those last two stay in the ring for the caller to read and pop.
void Pump(RemoteSocket* s, bool windowOption, bool* readable, bool* writable)
{
    *readable = *writable = false;
    for (;;) {
        // A pending error reports both directions ready, so a waiter of either kind wakes and can
        // collect it.
        if (ErrorPending(s)) {
            *readable = *writable = true;
            return;
        }
        uint8_t* entry = nullptr;
        size_t length = 0;
        const int st = s->rx.Peek(&entry, &length);
        if (st == ovtsdk::rsock::kRingEmpty) {
            *writable = s->state == kReady && TxRoom();
            if (windowOption && !s->windowSent && s->state == kReady)
                SendWindow(s);
            return;
        }
        // A bad entry is popped before the loop goes on; left in place, it would be met again by
        // later calls.
        if (st != 0 || length < 5) {
            s->rx.Pop();
            SetError(s, 0, kErrFailure);
            continue;
        }
        PeerMessage msg;
        const bool valid = ovtsdk::rsock::DecodePeerMessage(entry + 4, length - 4, &msg);
        switch (msg.type) {
        case 1:
            if (s->state == kCreating)
                s->state = s->kind == 1 ? kReady : kCreated;
            s->rx.Pop();
            continue;
        case 10:
        case 18:
        case 19:
        case 22:
        case 23:
            s->rx.Pop();
            continue;
        case 4:
        case 28:
            if (!valid) {
                // The error is filed under the request that the message answers: 4 answers
                // connect's 3, and 28 answers bind's 24.
                SetError(s, msg.type == 4 ? 3 : 24, kErrFailure);
            } else {
                if (msg.type == 4)
                    s->state = kReady;
                else if (s->kind == 1)
                    s->state = kReady;
                else if (s->state == kBinding)
                    s->state = kBound;
                s->localPort = msg.port;
                s->localAddr = msg.addr;
            }
            s->rx.Pop();
            continue;
        case 7:
        case 12:
        case 6:
        case 11:
            if (!valid)
                break;
            // Data has arrived, so the window message may be sent again once the ring is empty and
            // a caller asks for it.
            if (msg.type == 7 || msg.type == 12)
                s->windowSent = false;
            *writable = s->state == kReady && TxRoom();
            *readable = true;
            return;
        case 27:
            if (!valid)
                break;
            *readable = true;
            return;
        default:
            break;
        }
        // Reached by unknown types and by data or connection messages that failed to decode.
        s->rx.Pop();
        SetError(s, 0, kErrFailure);
        *readable = *writable = true;
        return;
    }
}

// Waits (without limit for INFINITE) until the socket is readable or writable as
// asked. False on time-out.
bool WaitReady(RemoteSocket* s, bool wantRead, DWORD timeoutMs)
{
    // The 0 for INFINITE is a filler; the deadline is read just for finite time-outs.
    const uint64_t deadline = timeoutMs == INFINITE ? 0 : PlatformClock::NowMs() + timeoutMs;
    for (;;) {
        bool r = false, w = false;
        Pump(s, wantRead, &r, &w);
        // Tested before the clock, so a time-out of 0 still pumps once.
        if (wantRead ? r : w)
            return true;
        DWORD slice = kPollSliceMs;
        if (timeoutMs != INFINITE) {
            const uint64_t now = PlatformClock::NowMs();
            if (now >= deadline)
                return false;
            slice = static_cast<DWORD>(std::min<uint64_t>(deadline - now, kPollSliceMs));
        }
        // All sockets share this auto-reset event, so another waiting thread may use up the signal
        // meant for this socket. Waiting in slices makes the loop look at the ring again
        // regardless.
        WaitForSingleObject(M().dataEvent, slice);
    }
}

}  // namespace OrvelVantrik::RemoteSockets::detail
