// Row numbers kept by keys of several whole numbers: a key finds the row kept for exactly
// its numbers, in that order, however many keys were kept before it.
#include "metadata/cache/wholetuplerows.h"

#include <gtest/gtest.h>

namespace {

TEST(WholeTupleRows, AKeyFindsOnlyTheRowKeptForItsOwnNumbers)
{
    TWholeTupleRows rows;
    EXPECT_EQ(rows.Find({1, 10, 2}), nullptr); // nothing kept yet
    // An SKU's warehouse, goods, colour, size.
    rows.Add({1, 10, 2, 3}, 0);
    rows.Add({1, 10, 3, 2}, 4); // the same numbers in another order
    rows.Add({2, 10, 2, 3}, 7); // another warehouse
    rows.Add({1, -10, 2, 3}, 9);
    rows.Add({1, 10, 2, 3}, 5); // a key kept already keeps its first row
    struct TCase {
        std::vector<int64_t> key;
        int row; // -1: not found
    } cases[] = {
        {{1, 10, 2, 3}, 0}, {{1, 10, 3, 2}, 4},  {{2, 10, 2, 3}, 7}, {{1, -10, 2, 3}, 9},
        {{1, 10, 2, 4}, -1}, {{0, 0, 0, 0}, -1}, {{1, 10, 2}, -1},   {{1, 10, 2, 3, 0}, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.key));
        const uint32_t *found = rows.Find(c.key);
        if (c.row < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, uint32_t(c.row));
        }
    }
    // A key of another count is not kept.
    rows.Add({1, 10, 2}, 11);
    EXPECT_EQ(rows.Find({1, 10, 2}), nullptr);
    EXPECT_EQ(rows.Size(), 4u);
}

TEST(WholeTupleRows, EveryKeyStaysFoundAsTheTableGrows)
{
    // Goods 1..300 in colours 1..3 and sizes 1..3, with numbers that differ in one part only.
    TWholeTupleRows rows;
    uint32_t next = 0;
    for (int64_t goods = 1; goods <= 300; ++goods)
        for (int64_t colour = 1; colour <= 3; ++colour)
            for (int64_t size = 1; size <= 3; ++size)
                rows.Add({goods, colour, size}, next++);
    ASSERT_EQ(rows.Size(), 2700u);
    next = 0;
    for (int64_t goods = 1; goods <= 300; ++goods)
        for (int64_t colour = 1; colour <= 3; ++colour)
            for (int64_t size = 1; size <= 3; ++size) {
                const uint32_t *found = rows.Find({goods, colour, size});
                ASSERT_NE(found, nullptr) << goods << ',' << colour << ',' << size;
                EXPECT_EQ(*found, next++);
            }
    EXPECT_EQ(rows.Find({301, 1, 1}), nullptr);
    EXPECT_EQ(rows.Find({1, 4, 1}), nullptr);
}

} // namespace
