#pragma once

#include <cstdint>
#include <string_view>

// A hash of bytes given in any number of pieces, word by word; one that took the
// same bytes in other pieces is equal. A change within one 8-byte word always
// changes the value.
class ContentHash {
public:
    void Add(std::string_view bytes);
    uint64_t Value() const;
    uint64_t Length() const { return length_; }
    bool operator==(const ContentHash& other) const { return Value() == other.Value() && length_ == other.length_; }

private:
    void Mix(uint64_t word);

    uint64_t state_ = 0x9E3779B97F4A7C15ull;
    uint64_t length_ = 0;
    uint64_t carry_ = 0;  // the bytes of an unfinished word, first byte lowest
};
