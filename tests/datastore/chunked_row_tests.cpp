#include <gtest/gtest.h>

#include <cstdint>

#include "datastore/ChunkedRow.h"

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
