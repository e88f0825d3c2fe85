/*
 * Tests the array helpers in three groups: integer arrays with append, add-if-absent and
 * membership; string arrays joined and split on a comma; and two-dimensional currency grids with
 * sizing and a min/max scan. Each case checks an exact result array or raw currency value.
 */
#include "foundation/arraytype.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayType, IntegerArrays)
{
    TIntegerArray a;
    IntArrayAppend(a, 3);
    // AddUnique returns true when it appends, and false when the value is already present, which
    // leaves the array as {3, 5}.
    EXPECT_TRUE(IntArrayAddUnique(a, 5));
    EXPECT_FALSE(IntArrayAddUnique(a, 3));
    EXPECT_EQ(a, (TIntegerArray{3, 5}));
    EXPECT_TRUE(IntArrayContains(5, a));
    EXPECT_FALSE(IntArrayContains(4, a));
}

TEST(ArrayType, StrArrayJoinAndSplit)
{
    const struct {
        TStringArray items;
        QString joined;
    } joins[] = {
        {{QString(), QStringLiteral("a")}, QStringLiteral("a")},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a,,b")},
        {{QStringLiteral("a"), QString()}, QStringLiteral("a,")},
        {{}, QString()},
    };
    // A leading null item adds no separator, but a middle or trailing one does: {"a", null, "b"}
    // gives "a,,b". An empty list joins to a null string.
    for (const auto &c : joins)
        EXPECT_EQ(StrArrayJoin(c.items, QStringLiteral(",")), c.joined);

    const struct {
        QString text;
        TStringArray items;
    } splits[] = {
        {QStringLiteral("a,,b,"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral(","), {QString(), QString()}},
        {QString(), {}},
    };
    for (const auto &c : splits) {
        SCOPED_TRACE(c.text.toStdString());
        // The array starts as {"old"}, so each case shows that splitting replaces the contents
        // rather than appending to them.
        TStringArray items{QStringLiteral("old")};
        // The return value is true exactly when the split yields items, so a null text gives false
        // and an empty array.
        EXPECT_EQ(SplitToStrArray(c.text, QStringLiteral(","), items), !c.items.isEmpty());
        EXPECT_EQ(items, c.items);
    }
    TStringArray s;
    StrArrayAppend(s, QStringLiteral("x"));
    EXPECT_EQ(s, TStringArray{QStringLiteral("x")});
}

TEST(ArrayType, CurrencyArray2D)
{
    TCurrencyArray2D grid;
    CurrencyArray2DInit(grid, 2, 3);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[1].size(), 3u);
    // Freshly sized cells hold a raw value of zero.
    EXPECT_EQ(grid[1][2].raw, 0);

    grid[0][1] = TCurrency::fromRaw(-50000);
    grid[1][2] = TCurrency::fromRaw(75000);
    TCurrency min = TCurrency::fromRaw(999), max = TCurrency::fromRaw(999);
    CurrencyArray2DMinMax(grid, min, max);
    EXPECT_EQ(min.raw, -50000);
    EXPECT_EQ(max.raw, 75000);

    // All positive: the outputs start from the first element, not from zero or their old values.
    TCurrencyArray2D positive = {{TCurrency::fromRaw(30000)}, {}, {TCurrency::fromRaw(20000)}};
    CurrencyArray2DMinMax(positive, min, max);
    EXPECT_EQ(min.raw, 20000);
    EXPECT_EQ(max.raw, 30000);

    // A grid with only empty rows leaves min and max as they were, here 20000 and 30000 from the
    // previous scan.
    TCurrencyArray2D empty = {{}, {}};
    CurrencyArray2DMinMax(empty, min, max);
    EXPECT_EQ(min.raw, 20000); // unchanged
    EXPECT_EQ(max.raw, 30000);
}

} // namespace
