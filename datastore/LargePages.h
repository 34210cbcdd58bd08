// Memory for large tables that are filled once and read many times. The first
// touch of each 4 kB page of fresh memory costs a fault, which on a virtual
// machine costs more than filling the page; a block of whole 2 MB pages asks the
// kernel for large pages instead (it may still decline).
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

constexpr size_t kLargePageBytes = size_t(2) << 20;

// A block of that many bytes, freed with std::free or FreeLargePageBlock; large
// pages when the size is a whole number of them. Throws std::bad_alloc.
void* AllocateLargePageBlock(size_t bytes);

// A block that will be filled and dropped again soon, as a reader's tables are:
// from the blocks of 64 kB and more lately given back with FreeLargePageBlock
// when one of that size or up to twice it is kept, else as above. Memory the
// process already holds is written at cache speed, where fresh memory costs the
// kernel (and on a virtual machine the host) a page at a time.
void* TakeLargePageBlock(size_t bytes);
// Gives a block of TakeLargePageBlock or AllocateLargePageBlock back; up to 16
// blocks and 8 MB in all are kept for the next reader, the rest is freed.
void FreeLargePageBlock(void* block, size_t bytes);

// An allocator for containers whose storage grows to whole large pages.
template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(TakeLargePageBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeLargePageBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargePageAllocator<U>&) const { return true; }
};
