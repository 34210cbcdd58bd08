// Growable byte queue in front of the receiver decoder.
// Front removal only advances an offset; the unread bytes are moved down when
// the dead space at the front outgrows them, so any input stream costs linear
// time overall (a wrong baud rate's garbage is removed one byte at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CByteFifo {
public:
    void Append(const uint8_t* bytes, size_t n);
    size_t Size() const { return data_.size() - head_; }
    bool Peek(size_t index, uint8_t& out) const;
    // Pointer to the unread bytes (Size() of them); valid until the next Append.
    const uint8_t* Data() const { return data_.data() + head_; }
    // Clamped to Size(); a request larger than the capacity removes nothing.
    size_t Remove(size_t n);
    size_t Read(uint8_t* destination, size_t n);
    size_t Capacity() const { return data_.capacity(); }
    void Clear();

private:
    void Compact();

    std::vector<uint8_t> data_;
    size_t head_ = 0;
};
