// The byte-level pieces of the remote sockets, kept apart from the socket engine
// so that the fuzz target can drive them: the message ring the dispatch thread
// fills and the caller's thread empties, the peer's messages, and the host-lookup
// reply. Everything here checks sizes before it reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovtsdk::rsock {

// Ring results.
inline constexpr int kRingOk = 0;
inline constexpr int kRingBadSize = 3;
inline constexpr int kRingEmpty = 4;
inline constexpr int kRingFull = 7;

// A circular buffer of variable-size entries with one writer thread and one
// reader thread. An entry is a 32-bit size word (the whole entry, rounded up to
// 4), a 32-bit length word (the bytes stored) and the data; an entry that does not
// fit before the end leaves a wrap mark and starts at the beginning. Positions are
// published with release and read with acquire.
class MessageRing {
public:
    explicit MessageRing(size_t capacity);
    // Writer: room for n bytes, or null with *status set. A later Reserve replaces
    // a reservation that was never committed.
    uint8_t* Reserve(size_t n, int* status);
    int Commit(size_t length);
    // Reader: the oldest entry.
    int Peek(uint8_t** data, size_t* length) const;
    int Pop();
    bool Empty() const;
    size_t Capacity() const { return capacity_; }

private:
    static constexpr uint32_t kWrapMark = 0xFFFFFFFFu;
    size_t EntryAt(size_t pos) const;
    uint32_t Word(size_t pos) const;
    void PutWord(size_t pos, uint32_t v);

    size_t capacity_;
    std::unique_ptr<uint8_t[]> buf_;
    std::atomic<size_t> write_{0};
    std::atomic<size_t> read_{0};
    size_t reservedAt_ = 0;
    size_t reservedSize_ = 0;
};

// A message from the peer, decoded with its fields bounds-checked.
struct PeerMessage {
    uint8_t type = 0;
    uint8_t b1 = 0, b2 = 0;
    uint16_t port = 0;  // network order as stored
    uint32_t addr = 0;  // network order as stored
    uint16_t length = 0;  // stream: remaining bytes; datagram: its length
    const uint8_t* data = nullptr;
    size_t dataLength = 0;  // bytes actually present after the header
};
// False when the message is too short for its type or claims more data than it holds.
bool DecodePeerMessage(const uint8_t* msg, size_t size, PeerMessage* out);

// A host-lookup reply.
struct HostReply {
    std::string name;
    std::vector<std::string> aliases;  // at most 4
    std::vector<uint32_t> addresses;   // at most 4, as stored (network order)
};
// 0, or the Winsock lookup code: 11002 for a reply too short, of the wrong type or
// whose name runs past its end; 11001..11004 for a status the peer reports.
int ParseHostReply(const uint8_t* reply, size_t size, uint8_t expectedType, HostReply* out);

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

}  // namespace ovtsdk::rsock
