// The vertices of one feature: one vertex is held inside the list itself, so
// a point costs no allocation of its own; more go to one block that grows as
// a vector's does. Vertices are plain values and move as bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <vector>

#include "datastore/StoredVertex.h"

// capacity_ alone tells where the vertices lie: 1 means in one_, more means in the block many_
// points to, which this list owns and frees. The two share storage in a union, so whoever changes
// capacity_ must switch the union member with it. Growing, shrinking and moving can all change the
// address data() returns, so pointers and iterators do not last across them.
class VertexList {
public:
    using value_type = StoredVertex;
    using iterator = StoredVertex*;
    using const_iterator = const StoredVertex*;

    VertexList() : one_() {}
    VertexList(std::initializer_list<StoredVertex> vertices) : VertexList()
    {
        reserve(vertices.size());
        for (const auto& v : vertices) push_back(v);
    }
    VertexList(const VertexList& other) : VertexList() { Assign(other); }
    VertexList(VertexList&& other) noexcept : VertexList() { Take(other); }
    VertexList& operator=(const VertexList& other)
    {
        if (this != &other) {
            // With the size at 0, a Grow inside Assign has no old vertices to carry over. Room
            // already held is reused.
            clear();
            Assign(other);
        }
        return *this;
    }
    VertexList& operator=(VertexList&& other) noexcept
    {
        if (this != &other) {
            // Take overwrites the pointer, so the block held so far has to be freed first.
            Release();
            Take(other);
        }
        return *this;
    }
    ~VertexList() { Release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    StoredVertex* data() { return OnHeap() ? many_ : &one_; }
    const StoredVertex* data() const { return OnHeap() ? many_ : &one_; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    StoredVertex& operator[](size_t i) { return data()[i]; }
    const StoredVertex& operator[](size_t i) const { return data()[i]; }
    StoredVertex& at(size_t i)
    {
        if (i >= size_) throw std::out_of_range("vertex index");
        return data()[i];
    }
    const StoredVertex& at(size_t i) const
    {
        if (i >= size_) throw std::out_of_range("vertex index");
        return data()[i];
    }
    // Like back and pop_back, needs at least one vertex; there is no check.
    StoredVertex& front() { return data()[0]; }
    const StoredVertex& front() const { return data()[0]; }
    StoredVertex& back() { return data()[size_ - 1]; }
    const StoredVertex& back() const { return data()[size_ - 1]; }

    void push_back(const StoredVertex& v)
    {
        if (size_ == capacity_) {
            const StoredVertex copy = v;  // v may live in this list
            // Doubling starts from the inline slot, so capacities run 1, 2, 4, 8 unless reserve or
            // resize set another.
            Grow(capacity_ * 2);
            data()[size_++] = copy;
            return;
        }
        data()[size_++] = v;
    }
    StoredVertex& emplace_back() { return push_back(StoredVertex()), back(); }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void reserve(size_t n)
    {
        // Grows to exactly n, not to the next doubling.
        if (n > capacity_) Grow(n);
    }
    void resize(size_t n)
    {
        reserve(n);
        // Only added places get default vertices. For a smaller n the loop does not run and the
        // room is kept.
        for (size_t i = size_; i < n; ++i) data()[i] = StoredVertex();
        size_ = static_cast<uint32_t>(n);
    }
    // Gives back room beyond the vertices held.
    void shrink_to_fit()
    {
        if (!OnHeap() || size_ == capacity_) return;
        if (size_ <= 1) {
            // The pointer is saved before one_ is written, because that write lands on the same
            // bytes.
            StoredVertex* block = many_;
            if (size_ == 1) one_ = block[0];
            std::free(block);
            capacity_ = 1;
            return;
        }
        // When realloc fails the old block is still valid, so the list simply keeps its larger
        // room.
        if (void* smaller = std::realloc(many_, size_ * sizeof(StoredVertex))) {
            many_ = static_cast<StoredVertex*>(smaller);
            capacity_ = size_;
        }
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        StoredVertex* d = data();
        const size_t from = static_cast<size_t>(first - d), to = static_cast<size_t>(last - d);
        // Closes the gap by moving the tail down. Erasing [1, 3) from five vertices moves the two
        // from index 3 to index 1 and leaves three.
        std::memmove(d + from, d + to, (size_ - to) * sizeof(StoredVertex));
        size_ -= static_cast<uint32_t>(to - from);
        return d + from;
    }
    iterator insert(const_iterator at, const StoredVertex& v)
    {
        const size_t i = static_cast<size_t>(at - data());
        // Copied first, since v may be a vertex of this list that Grow frees or the shift below
        // moves.
        const StoredVertex copy = v;
        if (size_ == capacity_) Grow(capacity_ * 2);
        StoredVertex* d = data();
        std::memmove(d + i + 1, d + i, (size_ - i) * sizeof(StoredVertex));
        d[i] = copy;
        ++size_;
        return d + i;
    }

    // The vertices as whole solutions (see StoredVertex::ToRecord).
    std::vector<SolutionRecord> Records() const { return std::vector<SolutionRecord>(begin(), end()); }

    bool operator==(const VertexList& other) const
    {
        if (size_ != other.size_) return false;
        // Compares field values, not bytes, so a vertex holding a NaN is unequal even to its own
        // copy.
        for (size_t i = 0; i < size_; ++i)
            if (!(data()[i] == other.data()[i])) return false;
        return true;
    }

private:
    bool OnHeap() const { return capacity_ > 1; }
    void Grow(size_t n)
    {
        if (n <= 1) return;
        auto* block = static_cast<StoredVertex*>(std::malloc(n * sizeof(StoredVertex)));
        if (!block) throw std::bad_alloc();
        // The copy must come before many_ is set: while the list is inline, that assignment
        // overwrites the vertex in one_.
        if (size_) std::memcpy(block, data(), size_ * sizeof(StoredVertex));
        if (OnHeap()) std::free(many_);
        many_ = block;
        capacity_ = static_cast<uint32_t>(n);
    }
    void Assign(const VertexList& other)
    {
        reserve(other.size_);
        if (other.size_) std::memcpy(data(), other.data(), other.size_ * sizeof(StoredVertex));
        size_ = other.size_;
    }
    void Take(VertexList& other)
    {
        // Copies size, capacity and union in one go, whichever member is in use. Resetting the
        // source to an empty inline list then leaves the block with a single owner.
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
        other.size_ = 0;
        other.capacity_ = 1;
    }
    void Release()
    {
        if (OnHeap()) std::free(many_);
        size_ = 0;
        capacity_ = 1;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = 1;
    union {
        StoredVertex one_;
        StoredVertex* many_;
    };
};
