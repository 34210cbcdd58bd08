#include "receiver/ByteFifo.h"

#include <cstring>

namespace {
constexpr size_t kGranule = 1024;
}

void CByteFifo::Compact()
{
    if (head_ == 0) return;
    const size_t n = Size();
    if (n > 0) std::memmove(data_.data(), data_.data() + head_, n);
    data_.resize(n);
    head_ = 0;
}

void CByteFifo::Append(const uint8_t* bytes, size_t n)
{
    if (n == 0 || bytes == nullptr) return;
    // Reclaim the consumed front only when it is at least as large as what is
    // left: each byte is then moved at most a constant number of times.
    if (head_ > 0 && head_ >= Size()) Compact();
    const size_t need = data_.size() + n;
    if (need > data_.capacity()) {
        size_t cap = ((need + kGranule - 1) / kGranule) * kGranule;
        if (cap < data_.capacity() * 2) cap = data_.capacity() * 2;
        data_.reserve(cap);
    }
    data_.insert(data_.end(), bytes, bytes + n);
}

bool CByteFifo::Peek(size_t index, uint8_t& out) const
{
    if (index >= Size()) return false;
    out = data_[head_ + index];
    return true;
}

size_t CByteFifo::Remove(size_t n)
{
    if (n > data_.capacity()) return 0;
    if (n > Size()) n = Size();
    head_ += n;
    if (head_ == data_.size()) {
        data_.clear();
        head_ = 0;
    }
    return n;
}

size_t CByteFifo::Read(uint8_t* destination, size_t n)
{
    if (n > data_.capacity()) return 0;
    if (n > Size()) n = Size();
    if (n > 0) std::memcpy(destination, Data(), n);
    return Remove(n);
}

void CByteFifo::Clear()
{
    data_.clear();
    head_ = 0;
}
