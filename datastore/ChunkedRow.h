// A row of small values that grows without moving what it holds: chunks of
// 2 MB (on large pages), the first growing up to that size as a vector does,
// so a short row stays small.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "datastore/LargePages.h"
#include "platform/base/LargePages.h"

template <class T>
class ChunkedRow {
public:
    static constexpr size_t kChunk = kLargePageBytes / sizeof(T);
    static_assert(kChunk * sizeof(T) == kLargePageBytes, "a chunk is one large page");
    static constexpr size_t kFirstReserve = kChunk / 32;  // 64 kB
    static constexpr size_t kBackStep = kChunk / 32;      // 64 kB of values

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }

    void push_back(const T& value) {
        if (size_ == chunks_.size() * kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(chunks_.size() > 1 ? kChunk : kFirstReserve);
        }
        auto& chunk = chunks_.back();
        if (chunk.size() % kBackStep == 0 && chunk.capacity() > chunk.size()) {
            // The next step of fresh room is backed in one call, not page by page.
            const size_t room = std::min(kBackStep, chunk.capacity() - chunk.size());
            PrefaultForWriting(chunk.data() + chunk.size(), room * sizeof(T));
        }
        chunk.push_back(value);
        ++size_;
    }
    // Room for about n values before the first grows: a reader that knows roughly
    // how many are coming fills one block instead of copying a growing one.
    void Reserve(size_t n) {
        if (!chunks_.empty() || n == 0) return;
        chunks_.emplace_back();
        chunks_.back().reserve(n < kChunk ? n : kChunk);
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }
    // Keeps the first n values.
    void Truncate(size_t n) {
        if (n >= size_) return;
        chunks_.resize((n + kChunk - 1) / kChunk);
        if (!chunks_.empty()) chunks_.back().resize(n - (chunks_.size() - 1) * kChunk);
        size_ = n;
    }

private:
    std::vector<std::vector<T, LargePageAllocator<T>>> chunks_;
    size_t size_ = 0;
};
