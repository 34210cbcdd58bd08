// Host-name and host-address lookups, answered by the peer over a session of
// their own.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include "platform/core/Clock.h"
#include "platform/core/Sync.h"

#include <cstring>
#include <string>
#include <vector>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

namespace {

// Runs on the dispatch thread. A message with data brings two calls: the first has no buffer and
// asks where to put the bytes, and the second comes after they have been copied there. Returning
// null from the first drops the message.
uint8_t* LookupCallback(uint8_t, uint8_t param1, uint8_t, uint16_t length, uint8_t* buffer)
{
    Module& m = M();
    if (buffer) {
        // Length and result are stored before the event is set, so the woken Lookup reads finished
        // values.
        m.lookupLength.store(length);
        m.lookupResult.store(0);
        SetEvent(m.lookupEvent);
        return nullptr;
    }
    if (length == 0) {
        if (param1 == 65) {
            // Lookup fails on this result and also passes false to EndSession, which it does for
            // no other result.
            m.lookupResult.store(17);
            SetEvent(m.lookupEvent);
        }
        return nullptr;
    }
    if (length > 249) {
        m.lookupResult.store(7);
        SetEvent(m.lookupEvent);
        return nullptr;
    }
    return m.lookupBuffer;
}

// Owns what the returned hostent points to. The pointer lists refer to the strings and addresses
// in this same object, so they must be rebuilt whenever those change.
struct HostStore {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<uint32_t> addresses;
    std::vector<char*> aliasPtrs, addrPtrs;
    hostent entry{};
};

hostent* Lookup(const uint8_t* request, size_t size, uint8_t replyType)
{
    Module& m = M();
    uint8_t session = 0;
    if (ovtsdk::rman::AddToSessionIdList(0, 0, 5, 0, &LookupCallback, &session) != 0) {
        SetLastError(11002);
        return nullptr;
    }
    Sleep(500);
    // Drops a signal set before this request, such as a late reply to an earlier lookup, which
    // would otherwise end the wait at once.
    ResetEvent(m.lookupEvent);
    m.lookupResult.store(-1);
    uint16_t value = 0;
    // Starts as a failure, so a failed send or a time-out needs no branch of its own.
    int result = 1;
    if (ovtsdk::rman::rmanSendData(session, kKindSockets, static_cast<uint16_t>(size), request, &value) == 0 &&
        WaitForSingleObject(m.lookupEvent, kLookupWaitMs) == WAIT_OBJECT_0)
        result = m.lookupResult.load();
    // Runs on success and failure alike, so the session does not outlive the lookup.
    EndSession(session, result != 17);
    if (result != 0) {
        SetLastError(11002);
        return nullptr;
    }
    ovtsdk::rsock::HostReply reply;
    const int st = ovtsdk::rsock::ParseHostReply(m.lookupBuffer, m.lookupLength.load(), replyType, &reply);
    if (st != 0) {
        SetLastError(static_cast<DWORD>(st));
        return nullptr;
    }
    // There is one store for all lookups, so the next successful one overwrites the entry an
    // earlier caller still holds.
    static HostStore& store = *new HostStore;  // the entry stays readable after the library's unload
    store.name = reply.name;
    store.aliases = reply.aliases;
    store.addresses = reply.addresses;
    store.aliasPtrs.clear();
    // The pointers are taken after the vector has its final contents; a later change to it could
    // move the strings and leave the pointers stale.
    for (auto& a : store.aliases)
        store.aliasPtrs.push_back(a.data());
    store.aliasPtrs.push_back(nullptr);
    store.addrPtrs.clear();
    for (auto& a : store.addresses)
        store.addrPtrs.push_back(reinterpret_cast<char*>(&a));
    // The null ends the list, so callers can walk it without a count.
    store.addrPtrs.push_back(nullptr);
    store.entry.h_name = store.name.data();
    store.entry.h_aliases = store.aliasPtrs.data();
    store.entry.h_addrtype = kAfInet;
    store.entry.h_length = 4;
    store.entry.h_addr_list = store.addrPtrs.data();
    return &store.entry;
}

}  // namespace

hostent* gethostbyname(const char* name)
{
    RequireEnabled();
    if (!name) {
        SetLastError(11001);
        return nullptr;
    }
    const size_t n = std::strlen(name);
    // The request holds 12 header bytes, the name and its zero. A name of 237 characters gives 12
    // + 237 + 1 = 250, which fills the array exactly.
    if (!M().started || n >= 238) {
        SetLastError(11003);
        return nullptr;
    }
    uint8_t request[250] = {13, 0};
    const uint16_t words[5] = {0, 0xFFFF, 0, 0xFFFF, 0};
    for (int i = 0; i < 5; i++)
        Put16(request + 2 + 2 * i, words[i]);
    std::memcpy(request + 12, name, n + 1);
    // For "host", n is 4 and 17 bytes are sent: 12 of header, 4 of name and the zero. The reply
    // must then be of type 14.
    return Lookup(request, n + 13, 14);
}

hostent* gethostbyaddr(const char* addr, int len, int type)
{
    RequireEnabled();
    if (!addr || len != 4 || type != kAfInet) {
        SetLastError(11004);
        return nullptr;
    }
    if (!M().started) {
        SetLastError(11003);
        return nullptr;
    }
    uint8_t request[16] = {15, 0};
    const uint16_t words[5] = {0xFFFF, 0xFFFF, 0, 0, 1};
    for (int i = 0; i < 5; i++)
        Put16(request + 2 + 2 * i, words[i]);
    // The address fills bytes 12 to 15 as the caller stored it, in network order, which completes
    // the 16-byte request.
    std::memcpy(request + 12, addr, 4);
    return Lookup(request, sizeof request, 16);
}

}  // namespace OrvelVantrik::RemoteSockets
