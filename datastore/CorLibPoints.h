// The coordinate library's lists of points, kept compactly: the texts of each
// point once, in a pool the lists of one library share, and each list a row of
// small slots. A CorLibPoint is made only when a point is asked for, so a
// library of a million points takes about twice its file's size in memory
// rather than thirty times, and reading it allocates nothing per point.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/ChunkedRow.h"
#include "datastore/CorLibPoint.h"
#include "datastore/LargePages.h"

// The points' texts and their kind and source, one record each, appended only.
// Texts are kept losslessly as a variable-length code of their characters, in
// which ASCII is its own bytes.
class CorLibTextPool {
public:
    CorLibTextPool() = default;
    CorLibTextPool(const CorLibTextPool&) = delete;
    CorLibTextPool& operator=(const CorLibTextPool&) = delete;

    // The texts of a point (name, north or latitude, east or longitude, height,
    // code) already in the pool's code, as the reader finds them in a file.
    uint32_t AddCoded(int32_t kind, int32_t source, const std::string_view fields[5]);
    uint32_t Add(const CorLibPoint& point);
    // Sizes the first block for about that many bytes of records (a reader
    // knows the file's size), so a small library is one block and a large one
    // starts on whole large pages.
    void Reserve(size_t bytes);
    void Read(uint32_t record, CorLibPoint& point) const;
    int32_t SourceOf(uint32_t record) const;
    std::wstring NameOf(uint32_t record) const;

    static void Encode(std::wstring_view text, std::string& out);
    static std::wstring Decode(std::string_view code);

private:
    // Records live in blocks of up to 2 MB that never move, so growing never
    // copies what was read; a record is named by its block and its place in it.
    static constexpr int kOffsetBits = 19;  // places of 4 bytes in a block
    static constexpr size_t kBlockBytes = size_t(4) << kOffsetBits;
    static_assert(kBlockBytes == kLargePageBytes, "a full block is one large page");
    // A block and the size it was taken with, given back when the pool goes.
    struct Free {
        size_t bytes;
        void operator()(char* block) const { FreeLargePageBlock(block, bytes); }
    };
    using Block = std::unique_ptr<char[], Free>;
    char* Room(size_t bytes, uint32_t& record);
    const char* At(uint32_t record) const;

    std::vector<Block> blocks_;
    size_t blockSize_ = size_t(64) << 10;  // of the last block
    size_t used_ = 0;                       // bytes used in the last block
    size_t lastBytes_ = 0;                  // the last block's whole size
    size_t backed_ = 0;                     // bytes of the last block backed by memory
    static constexpr size_t kBackStep = size_t(64) << 10;
};

class CorLibPointList {
public:
    CorLibPointList() : pool_(std::make_shared<CorLibTextPool>()) {}
    explicit CorLibPointList(std::shared_ptr<CorLibTextPool> pool) : pool_(std::move(pool)) {}

    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const CorLibPoint operator[](size_t i) const;
    const CorLibPoint front() const { return (*this)[0]; }
    const CorLibPoint back() const { return (*this)[size() - 1]; }
    void push_back(const CorLibPoint& point);
    // Replaces the point at i, all of it.
    void Set(size_t i, const CorLibPoint& point);
    void clear() { slots_.clear(); }
    void Truncate(size_t n) { slots_.Truncate(n); }
    void Reserve(size_t n) { slots_.Reserve(n); }

    // What a point holds, without making it.
    int32_t IndexAt(size_t i) const { return slots_[i].index; }
    int32_t DeletedAt(size_t i) const { return slots_[i].deleted; }
    int32_t SourceAt(size_t i) const { return pool_->SourceOf(slots_[i].record); }
    std::wstring NameAt(size_t i) const { return pool_->NameOf(slots_[i].record); }
    // Appends the point at i of a list of the same pool, its shown index set.
    void PushCopyOf(const CorLibPointList& other, size_t i, int32_t shownIndex);
    void PushCopyOf(const CorLibPointList& other, size_t i) { PushCopyOf(other, i, other.slots_[i].shownIndex); }
    // A point the reader found, its texts coded already.
    void PushCoded(uint32_t record, int32_t index, int32_t shownIndex) { slots_.push_back({record, 0, index, shownIndex}); }
    const std::shared_ptr<CorLibTextPool>& Pool() const { return pool_; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CorLibPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const CorLibPoint;
        const_iterator(const CorLibPointList* list, size_t i) : list_(list), i_(i) {}
        const CorLibPoint operator*() const { return (*list_)[i_]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++i_; return old; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_ && list_ == o.list_; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const CorLibPointList* list_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Slot {
        uint32_t record;
        int32_t deleted;
        int32_t index;
        int32_t shownIndex;
    };
    std::shared_ptr<CorLibTextPool> pool_;
    ChunkedRow<Slot> slots_;
};
