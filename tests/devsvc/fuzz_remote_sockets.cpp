// The remote sockets' handling of what the peer sends: its messages, host-lookup
// replies, and the message ring they are filed in (checked against a plain queue).
#include "devsvc/remotesockets/Protocol.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include "tests/FuzzBounds.h"

using namespace ovtsdk::rsock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    data++;
    size--;
    if (mode == 0) {
        PeerMessage m;
        if (DecodePeerMessage(data, size, &m) && m.data) {
            // Whatever it decoded lies inside the message.
            if (m.data < data || m.data + m.dataLength > data + size || m.length > m.dataLength)
                std::abort();
        }
        return 0;
    }
    if (mode == 1) {
        HostReply r;
        for (uint8_t type : {uint8_t(14), uint8_t(16)})
            if (ParseHostReply(data, size, type, &r) == 0 && (r.aliases.size() > 4 || r.addresses.size() > 4))
                std::abort();
        return 0;
    }
    // Ring: each byte is an operation; the ring must give back exactly what was put in.
    MessageRing ring(64 + (size % 7) * 4);
    std::deque<std::string> model;
    for (size_t i = 0; i < size; i++) {
        const uint8_t op = data[i];
        if (op & 1) {
            const size_t n = (op >> 1) % 40;
            int st = 0;
            uint8_t* p = ring.Reserve(n, &st);
            if (!p)
                continue;
            std::string payload(n, static_cast<char>(i));
            std::memcpy(p, payload.data(), n);
            if (ring.Commit(n) != kRingOk)
                std::abort();
            model.push_back(payload);
        } else {
            uint8_t* p = nullptr;
            size_t len = 0;
            const int st = ring.Peek(&p, &len);
            if ((st == kRingEmpty) != model.empty())
                std::abort();
            if (st != kRingOk)
                continue;
            if (len != model.front().size() || std::memcmp(p, model.front().data(), len) != 0)
                std::abort();
            ring.Pop();
            model.pop_front();
        }
    }
    return 0;
}
