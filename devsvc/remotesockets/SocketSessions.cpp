// A socket's session on the remote-port channel: the dispatch thread's side that
// files the peer's messages into the socket, the messages sent out, and its end.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <cstring>
#include <mutex>

namespace OrvelVantrik::RemoteSockets::detail {
namespace {

RemoteSocket* BySession(uint8_t session)
{
    Module& m = M();
    // The lock covers only the search. The record stays valid for the callback afterwards because
    // FreeRecord first unlinks it, then waits in EndSession before deleting it.
    std::lock_guard lock(m.listMutex);
    for (RemoteSocket* s : m.table)
        if (s->session.load() == session)
            return s;
    return nullptr;
}

void Deliver(RemoteSocket* s, uint8_t* message, size_t length)
{
    const uint8_t type = length ? message[0] : 0;
    if (type == 10 && length >= 3)
        SetError(s, message[1], message[2], true);
    // These types are also copied to the control queue, where a waiting call such as
    // OptionExchange looks for its reply. If the queue has no room, the socket gets an error
    // instead.
    if (type == 18 || type == 19 || type == 22 || type == 23) {
        int st = 0;
        if (uint8_t* c = s->control.Reserve(length, &st)) {
            std::memcpy(c, message, length);
            s->control.Commit(length);
        } else {
            SetError(s, type, kErrNoBufs);
        }
    }
    // Commits the entry reserved earlier by SocketCallback: the message plus its four leading
    // bytes.
    s->rx.Commit(length + 4);
    SetEvent(M().dataEvent);
}

}  // namespace

uint8_t* SocketCallback(uint8_t session, uint8_t param1, uint8_t, uint16_t length, uint8_t* buffer)
{
    RemoteSocket* s = BySession(session);
    if (!s)
        return nullptr;
    // A message takes two calls. The first has a length but no buffer and gets space in the
    // receive ring; the second passes the filled buffer, which is then delivered.
    if (buffer) {
        Deliver(s, buffer, length);
        return nullptr;
    }
    int st = 0;
    if (length > 0) {
        uint8_t* entry = s->rx.Reserve(size_t(length) + 4, &st);
        if (!entry) {
            SetError(s, 5, kErrNoBufs);
            SetEvent(M().dataEvent);
            return nullptr;
        }
        std::memset(entry, 0, 4);
        return entry + 4;
    }
    if (param1 == 65) {  // the peer closed the session
        // From here Send fails for this socket. FreeRecord falls back on openedSession to wait for
        // the dispatch thread.
        s->session.store(kNoSession);
        if (uint8_t* entry = s->rx.Reserve(8, &st)) {
            std::memset(entry, 0, 8);
            // The close is filed as a made-up type 10 message with code 5 and index 2, so it
            // follows earlier data in the ring and is reported as 10054.
            entry[4] = 10;
            entry[5] = 5;
            entry[6] = 2;
            Deliver(s, entry + 4, 4);
        } else {
            SetError(s, 5, kErrReset);
            SetEvent(M().dataEvent);
        }
    }
    return nullptr;
}

uint32_t Send(RemoteSocket* s, const uint8_t* data, size_t size)
{
    // Loaded once, so the check and the send use the same number even if the dispatch thread
    // clears it meanwhile.
    const int session = s->session.load();
    if (session == kNoSession)
        return ovtsdk::rman::kFailed;
    uint16_t value = 0;
    return ovtsdk::rman::rmanSendData(static_cast<uint8_t>(session), kKindSockets, static_cast<uint16_t>(size), data,
                                      &value);
}

// Ends a session and waits until the dispatch thread no longer works for it.
void EndSession(int session, bool tellDriver)
{
    if (session == kNoSession)
        return;
    if (tellDriver)
        ovtsdk::rman::DeleteFromSessionIdList(static_cast<uint8_t>(session));
    // The caller must not hold listMutex here: the callback being waited for takes it in
    // BySession.
    while (ovtsdk::rman::DispatchingSession() == session)
        Sleep(1);
}

}  // namespace OrvelVantrik::RemoteSockets::detail
