// The socket table: the module's state, the slots a handle indexes, and the
// records made and freed together with their sessions.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "devsvc/common/LibraryState.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace OrvelVantrik::RemoteSockets::detail {

void Module::Shutdown()
{
    if (started)
        terminate();
}

Module& M() { return ovtsdk::LibraryState<Module>(); }

RemoteSocket* Find(SOCKET s)
{
    if (s < 0 || s >= kSlots)
        return nullptr;
    return M().slots[s];
}

// A new record with a slot and a session; null with the error set.
RemoteSocket* NewRecord(int kind)
{
    Module& m = M();
    uint8_t session = 0;
    if (ovtsdk::rman::AddToSessionIdList(0, 0, 5, 0, &SocketCallback, &session) != 0) {
        Fail(kErrMFile);
        return nullptr;
    }
    Sleep(500);
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; i++)
        if (!m.slots[i])
            slot = i;
    RemoteSocket* s = slot >= 0 ? new (std::nothrow) RemoteSocket : nullptr;
    if (!s) {
        EndSession(session, true);
        Fail(kErrNoBufs);
        return nullptr;
    }
    s->kind = kind;
    s->handle = slot;
    s->session.store(session);
    s->openedSession = session;
    m.slots[slot] = s;
    std::lock_guard lock(m.listMutex);
    m.table.push_back(s);
    return s;
}

void FreeRecord(RemoteSocket* s)
{
    Module& m = M();
    const int session = s->session.exchange(kNoSession);
    {
        std::lock_guard lock(m.listMutex);
        m.table.erase(std::remove(m.table.begin(), m.table.end(), s), m.table.end());
    }
    EndSession(session, true);
    if (session == kNoSession)
        EndSession(s->openedSession, false);
    if (s->handle >= 0 && s->handle < kSlots && m.slots[s->handle] == s)
        m.slots[s->handle] = nullptr;
    delete s;
}

// Common checks: started, a known handle.
RemoteSocket* Socket(SOCKET h)
{
    RequireEnabled();
    if (!M().started) {
        Fail(kErrNotInitialised);
        return nullptr;
    }
    RemoteSocket* s = Find(h);
    if (!s)
        Fail(kErrNotSock);
    return s;
}

}  // namespace OrvelVantrik::RemoteSockets::detail
