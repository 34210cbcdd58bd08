/*
 * Carries variable-size entries from one writer thread to one reader thread, and checks and
 * unpacks the bytes the peer sends. The writer calls Reserve, fills the space and then calls
 * Commit, which is what makes the entry visible; the reader calls Peek, uses the bytes in place
 * and then calls Pop, which gives the space back. The two threads share just the buffer and the
 * two positions, and equal positions mean an empty ring. The decoders work on plain byte ranges
 * and keep no state.
 */
#include "devsvc/remotesockets/Protocol.h"

#include <cstring>

namespace ovtsdk::rsock {

// Rounds down to a multiple of 4, so 1030 becomes 1028 and positions stay word-aligned. The buffer
// size reads capacity_, which is declared first and so is already set.
MessageRing::MessageRing(size_t capacity) : capacity_(capacity & ~size_t(3)), buf_(new uint8_t[capacity_]()) {}

uint32_t MessageRing::Word(size_t pos) const
{
    uint32_t v;
    std::memcpy(&v, buf_.get() + pos, 4);
    return v;
}

void MessageRing::PutWord(size_t pos, uint32_t v) { std::memcpy(buf_.get() + pos, &v, 4); }

uint8_t* MessageRing::Reserve(size_t n, int* status)
{
    // The upper limit keeps n + 11 below from overflowing a 32-bit size_t: 0xFFFFFFF4 + 11 is
    // 0xFFFFFFFF.
    if (n < 1 || n > 0xFFFFFFF4u || n > capacity_) {
        *status = kRingBadSize;
        return nullptr;
    }
    // Two header words plus the data, rounded up to 4: 5 bytes take 8 + 5 = 13, so 16.
    const size_t size = (n + 8 + 3) & ~size_t(3);
    const size_t w = write_.load(std::memory_order_relaxed);
    // Acquire pairs with the release in Pop, so the reader has finished with the space before it
    // is written again.
    const size_t r = read_.load(std::memory_order_acquire);
    size_t at;
    if (w < r) {
        // The 4 spare bytes keep the write position from catching up with the read position, which
        // would make a full ring look empty.
        if (r - w < size + 4) {
            *status = kRingFull;
            return nullptr;
        }
        // Here too 4 bytes are left over, so a wrap mark still fits at the end. With capacity 64
        // and w at 40, a 16-byte entry needs 20 of the 24 bytes left and moves w to 56; the next
        // one has 8 left and must wrap.
        at = w;
    } else if (capacity_ - w >= size + 4) {
        at = w;
    } else {
        // Wrap: the entry starts at 0 and must stay clear of the reader.
        if (r < size + 4) {
            *status = kRingFull;
            return nullptr;
        }
        // The reader does not look here until Commit moves the write position, so an abandoned
        // reservation leaves nothing visible.
        PutWord(w, kWrapMark);
        at = 0;
    }
    PutWord(at, static_cast<uint32_t>(size));
    reservedAt_ = at;
    reservedSize_ = size;
    *status = kRingOk;
    return buf_.get() + at + 8;
}

int MessageRing::Commit(size_t length)
{
    // length may be less than was reserved, but the entry keeps its full reserved size. Without a
    // reservation, or on a second Commit, the call is refused.
    if (reservedSize_ == 0 || length > reservedSize_ - 8)
        return kRingBadSize;
    PutWord(reservedAt_ + 4, static_cast<uint32_t>(length));
    const size_t next = reservedAt_ + reservedSize_;
    reservedSize_ = 0;
    // Release makes the headers and data written above visible to the reader along with the new
    // position.
    write_.store(next, std::memory_order_release);
    return kRingOk;
}

size_t MessageRing::EntryAt(size_t pos) const
{
    // Fewer than 8 bytes cannot hold an entry's two header words, so the next entry is at the
    // start, just as it is after a wrap mark.
    if (capacity_ - pos < 8 || Word(pos) == kWrapMark)
        return 0;
    return pos;
}

// Does not move the read position. The data pointer leads into the ring, so it must not be used
// after Pop.
int MessageRing::Peek(uint8_t** data, size_t* length) const
{
    const size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire))
        return kRingEmpty;
    const size_t at = EntryAt(r);
    *length = Word(at + 4);
    *data = buf_.get() + at + 8;
    return kRingOk;
}

int MessageRing::Pop()
{
    const size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire))
        return kRingEmpty;
    const size_t at = EntryAt(r);
    // Moves past the whole entry by its size word. After a wrap, at is 0, so a 16-byte entry
    // leaves the position at 16.
    read_.store(at + Word(at), std::memory_order_release);
    return kRingOk;
}

bool MessageRing::Empty() const
{
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

bool DecodePeerMessage(const uint8_t* msg, size_t size, PeerMessage* out)
{
    *out = PeerMessage{};
    if (size < 1)
        return false;
    // Set before the length checks, so a caller can still tell which type of message failed to
    // decode.
    out->type = msg[0];
    switch (msg[0]) {
    case 1:
    case 18:
    case 19:
        return true;
    case 10:
        if (size < 3)
            return false;
        out->b1 = msg[1];
        out->b2 = msg[2];
        return true;
    case 4:
    case 27:
    case 28:
        if (size < 8)
            return false;
        std::memcpy(&out->port, msg + 2, 2);
        std::memcpy(&out->addr, msg + 4, 4);
        return true;
    case 6:
    case 7:
        if (size < 4)
            return false;
        out->length = Get16(msg + 2);
        out->data = msg + 4;
        out->dataLength = size - 4;
        // A 10-byte message has 6 bytes after its 4-byte header, so a claimed length of 7 is
        // refused. data points into msg and lives no longer than it does.
        return out->length <= out->dataLength;
    case 11:
    case 12:
        if (size < 12)
            return false;
        std::memcpy(&out->port, msg + 2, 2);
        std::memcpy(&out->addr, msg + 4, 4);
        out->length = Get16(msg + 8);
        out->data = msg + 12;
        out->dataLength = size - 12;
        return out->length <= out->dataLength;
    case 22:
    case 23:
        if (size < 12)
            return false;
        out->length = Get16(msg + 2);  // the option
        // Built from the highest byte down, so this value is in host order, unlike the addresses
        // copied above.
        out->addr = static_cast<uint32_t>(msg[4]) << 24 | static_cast<uint32_t>(msg[5]) << 16 |
                    static_cast<uint32_t>(msg[6]) << 8 | msg[7];  // the value, host order
        return true;
    default:
        return false;
    }
}

namespace {
// A zero-terminated text starting at off, wholly inside the reply.
bool TextAt(const uint8_t* reply, size_t size, size_t off, std::string* text, size_t* next)
{
    // Also keeps size - off below from wrapping round.
    if (off >= size)
        return false;
    const void* end = std::memchr(reply + off, 0, size - off);
    if (!end)
        return false;
    const size_t len = static_cast<const uint8_t*>(end) - (reply + off);
    text->assign(reinterpret_cast<const char*>(reply + off), len);
    *next = off + len + 1;
    return true;
}
}  // namespace

int ParseHostReply(const uint8_t* reply, size_t size, uint8_t expectedType, HostReply* out)
{
    *out = HostReply{};
    if (size < 12 || reply[0] != expectedType)
        return 11002;
    if (reply[1] != 0) {
        switch (reply[1]) {
        case 2: return 11002;
        case 3: return 11003;
        case 4: return 11004;
        // Covers status 1 and any other value without a case of its own.
        default: return 11001;
        }
    }
    // Offsets count from the end of the 12-byte header, so a stored 0 means byte 12.
    const size_t nameOff = 12 + size_t(Get16(reply + 2));
    const size_t aliasOff = 12 + size_t(Get16(reply + 4));
    const unsigned aliasCount = Get16(reply + 6);
    const size_t addrOff = 12 + size_t(Get16(reply + 8));
    const unsigned addrCount = Get16(reply + 10);
    size_t next = 0;
    if (!TextAt(reply, size, nameOff, &out->name, &next))
        return 11002;
    size_t at = aliasOff;
    for (unsigned i = 0; i < aliasCount && i < 4; i++) {
        std::string alias;
        // A damaged alias ends the list but not the reply: those already read are kept, whereas a
        // bad name fails the whole call.
        if (!TextAt(reply, size, at, &alias, &next))
            break;
        out->aliases.push_back(std::move(alias));
        at = next;
    }
    for (unsigned i = 0; i < addrCount && i < 4; i++) {
        const size_t off = addrOff + size_t(i) * 4;
        // The first test keeps the subtraction from wrapping when the offset lies past the end.
        if (off > size || size - off < 4)
            break;
        uint32_t a;
        std::memcpy(&a, reply + off, 4);
        out->addresses.push_back(a);
    }
    return 0;
}

}  // namespace ovtsdk::rsock
