#include <gtest/gtest.h>

#include <cstdint>

#include "datastore/ChunkedRow.h"
#include "datastore/LargePages.h"

// Values stay where they were put across the chunks' seams, through cutting
// back into an earlier chunk, growing again and copying the row.
TEST(ChunkedRowTest, KeepsValuesAcrossChunksThroughTruncateAndCopy) {
    using Row = ChunkedRow<uint64_t>;
    Row row;
    const size_t n = 2 * Row::kChunk + 5;
    for (size_t i = 0; i < n; ++i) row.push_back(i * 3);
    ASSERT_EQ(row.size(), n);
    EXPECT_EQ(row[Row::kChunk - 1], (Row::kChunk - 1) * 3);
    EXPECT_EQ(row[Row::kChunk], Row::kChunk * 3);
    EXPECT_EQ(row[n - 1], (n - 1) * 3);

    for (size_t keep : {n, Row::kChunk + 1, Row::kChunk, size_t(3)}) {
        row.Truncate(keep);
        ASSERT_EQ(row.size(), keep);
        EXPECT_EQ(row[keep - 1], (keep - 1) * 3) << keep;
    }
    for (size_t i = 3; i < Row::kChunk + 2; ++i) row.push_back(i * 3);
    const Row copy = row;
    row[Row::kChunk] = 7;
    ASSERT_EQ(copy.size(), Row::kChunk + 2);
    EXPECT_EQ(copy[Row::kChunk], Row::kChunk * 3);
    EXPECT_EQ(copy[Row::kChunk + 1], (Row::kChunk + 1) * 3);
    row.Truncate(0);
    EXPECT_TRUE(row.empty());
    row.push_back(9);
    EXPECT_EQ(row[0], 9u);
}

// A block given back is taken again by a request it fits without wasting more
// than half of it, and by no other.
TEST(LargePageBlocksTest, ABlockGivenBackIsTakenAgainOnlyBySizesItSuits) {
    constexpr size_t kBytes = 300001;  // a size no other table of this program asks for
    void* block = TakeLargePageBlock(kBytes);
    static_cast<char*>(block)[kBytes - 1] = 1;
    FreeLargePageBlock(block, kBytes);
    void* again = TakeLargePageBlock(kBytes - 20000);
    EXPECT_EQ(again, block);
    FreeLargePageBlock(again, kBytes);
    void* small = TakeLargePageBlock(kBytes / 2 - 1);
    EXPECT_NE(small, block);
    void* large = TakeLargePageBlock(kBytes + 1);
    EXPECT_NE(large, block);
    FreeLargePageBlock(small, kBytes / 2 - 1);
    FreeLargePageBlock(large, kBytes + 1);
}
