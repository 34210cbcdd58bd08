// select over the remote sockets, and the set membership test behind FdIsSet.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <algorithm>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

// Waits until a socket in the caller's sets is readable or writable, and tests set membership. It
// validates both sets first, then repeatedly pumps the listed sockets on the caller's thread,
// sleeping on the shared data event between passes. Ready sockets are gathered in local sets,
// because each pass rereads the caller's sets and they must stay intact until the wait ends.
int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    RequireEnabled();
    Module& m = M();
    if (!m.started)
        return Err(kErrNotInitialised);
    for (fd_set* set : {readfds, writefds})
        if (set) {
            if (set->fd_count > kFdSetSize)
                return Err(kErrInval);
            // Checked up front because the later passes use the result of Find without a null
            // test.
            for (unsigned i = 0; i < set->fd_count; i++)
                if (!Find(set->fd_array[i]))
                    return Err(kErrNotSock);
        }
    if (exceptfds)
        exceptfds->fd_count = 0;
    fd_set rs{}, ws{};
    auto build = [&] {
        rs.fd_count = ws.fd_count = 0;
        if (readfds)
            for (unsigned i = 0; i < readfds->fd_count; i++) {
                bool r = false, w = false;
                Pump(Find(readfds->fd_array[i]), false, &r, &w);
                if (r)
                    FdSet(readfds->fd_array[i], &rs);
            }
        if (writefds)
            for (unsigned i = 0; i < writefds->fd_count; i++) {
                bool r = false, w = false;
                Pump(Find(writefds->fd_array[i]), false, &r, &w);
                if (w)
                    FdSet(writefds->fd_array[i], &ws);
            }
        // A socket that is both readable and writable counts twice if it is in both sets.
        return rs.fd_count + ws.fd_count;
    };
    if (build() == 0) {
        if (readfds)
            for (unsigned i = 0; i < readfds->fd_count; i++) {
                RemoteSocket* s = Find(readfds->fd_array[i]);
                // Reached only when nothing was ready; this pump sets windowOption, which the
                // passes in build leave off.
                if (s->state == kReady || s->state == kListening) {
                    bool r = false, w = false;
                    Pump(s, true, &r, &w);
                }
            }
        if (timeout && timeout->tv_sec == 0 && timeout->tv_usec == 0)
            return 0;
        if (timeout && (timeout->tv_sec < 0 || timeout->tv_sec > 4290673 || timeout->tv_usec < 0))
            return Err(kErrInval);
        // One deadline for the whole wait: traffic on other sockets wakes us early.
        const bool limited = timeout != nullptr;
        // Negative values were refused above, since the unsigned casts would turn them into huge
        // waits. Microseconds are cut to whole milliseconds: 2 s and 1500 us give 2001 ms.
        const uint64_t deadline =
            limited ? PlatformClock::NowMs() + uint64_t(timeout->tv_sec) * 1000 + uint64_t(timeout->tv_usec) / 1000 : 0;
        while (build() == 0) {
            DWORD slice = kPollSliceMs;
            if (limited) {
                const uint64_t now = PlatformClock::NowMs();
                if (now >= deadline)
                    return Err(kErrTimedOut);
                // With 250 ms left the slice is 100; with 40 left it is 40, so the sleep does not
                // overrun the deadline.
                slice = static_cast<DWORD>(std::min<uint64_t>(deadline - now, kPollSliceMs));
            }
            // The result is not needed: signalled or timed out, build looks at the sockets again.
            WaitForSingleObject(m.dataEvent, slice);
        }
    }
    if (readfds)
        *readfds = rs;
    if (writefds)
        *writefds = ws;
    return static_cast<int>(rs.fd_count + ws.fd_count);
}

int __WSAFDIsSet(SOCKET s, fd_set* set)
{
    if (!set)
        return 0;
    // The second bound keeps a bad fd_count from reading past the array.
    for (unsigned i = 0; i < set->fd_count && i < kFdSetSize; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

}  // namespace OrvelVantrik::RemoteSockets
