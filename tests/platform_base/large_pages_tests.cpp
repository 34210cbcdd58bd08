/*
 * Checks where LargePageArena places objects by comparing raw addresses. One test fills two pages
 * and starts a third with equal objects; the other mixes small requests with one bigger than a
 * page. Bytes written into the blocks are read back, to show that neighbours do not overlap.
 */
#include "platform/base/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// 2 << 20 is 2,097,152 bytes.
constexpr size_t kPage = size_t(2) << 20;

uintptr_t Address(void* p) { return reinterpret_cast<uintptr_t>(p); }

// Objects fill one large page after another, each page whole and nothing beyond it.
TEST(LargePageArena, FillsWholeLargePagesInTurn)
{
    LargePageArena arena;
    constexpr size_t kSize = 112, kAlign = 16;
    // Rounds down to 18,724 objects, which leaves 64 bytes at the page end, too few for another
    // object.
    const size_t perPage = kPage / kSize;
    std::vector<char*> objects;
    for (size_t i = 0; i < 2 * perPage + 5; ++i) {
        auto* p = static_cast<char*>(arena.allocate(kSize, kAlign));
        ASSERT_EQ(Address(p) % kAlign, 0u);
        // Filling the whole object lets the later check of its last byte notice an overlap with
        // the next one.
        std::memset(p, int(i & 0xFF), kSize);
        objects.push_back(p);
    }
    for (size_t page = 0; page < 3; ++page) {
        const uintptr_t first = Address(objects[page * perPage]);
        EXPECT_EQ(first % kPage, 0u) << "page " << page;
        for (size_t i = page * perPage; i < std::min(objects.size(), (page + 1) * perPage); ++i) {
            EXPECT_EQ(Address(objects[i]), first + (i - page * perPage) * kSize);
            EXPECT_EQ(objects[i][kSize - 1], char(i & 0xFF));
        }
    }
}

// A large request gets a block of its own; the current page goes on filling, and
// alignments are kept.
TEST(LargePageArena, LargeRequestsStandApart)
{
    LargePageArena arena;
    auto* a = static_cast<char*>(arena.allocate(24, 8));
    auto* big = static_cast<char*>(arena.allocate(3 * kPage + 7, 64));
    auto* b = static_cast<char*>(arena.allocate(1, 1));
    auto* c = static_cast<char*>(arena.allocate(64, 64));
    EXPECT_EQ(Address(big) % kPage, 0u);
    std::memset(big, 0x5A, 3 * kPage + 7);
    // The big block in between must not move the fill position: b directly follows the 24 bytes of
    // a.
    EXPECT_EQ(Address(b), Address(a) + 24);
    EXPECT_EQ(Address(c) % 64, 0u);
    EXPECT_GT(Address(c), Address(b));
    EXPECT_LT(Address(c) + 64, Address(a) + kPage);
    EXPECT_EQ(big[3 * kPage + 6], 0x5A);
}

}  // namespace
