/*
 * Checks a small in-memory string table: rows are added with up to eight cell texts, found by
 * exact match in one column, joined per column and deleted by row number. RowCount tracks live
 * rows while Table holds the storage, which a deletion does not shrink, so a later Add reuses the
 * freed row. Field names are set separately and looked up case-sensitively.
 */
#include "foundation/simplememtable.h"

#include <gtest/gtest.h>

namespace {

TEST(SimpleMemTable, EmptyTable)
{
    TSimpleMemTableClass table;
    EXPECT_EQ(table.RowCount, 0);
    EXPECT_EQ(table.Join(0, QStringLiteral(",")), QString());
    // Out-of-range reads on an empty table give -1 or the empty text instead of failing; row 3 and
    // column 3 do not exist here.
    EXPECT_EQ(table.IndexOf(0, QString()), -1);
    EXPECT_EQ(table.Value(3, 3), QString());
}

TEST(SimpleMemTable, AddFindJoinDelete)
{
    TSimpleMemTableClass table;
    table.Add(QString(), QStringLiteral("x"));
    table.Add(QStringLiteral("a"), QStringLiteral("y"));
    // Passing eight cells widens ColumnCount to 8; the braces pass empty texts for columns 2 to 6,
    // so only column 7 holds "eighth".
    table.Add(QStringLiteral("b"), QStringLiteral("z"), {}, {}, {}, {}, {}, QStringLiteral("eighth"));
    EXPECT_EQ(table.RowCount, 3);
    EXPECT_EQ(table.ColumnCount, 8);
    EXPECT_EQ(table.Value(2, 7), QStringLiteral("eighth"));
    EXPECT_EQ(table.Join(0, QStringLiteral(",")), QStringLiteral("a,b")); // a leading empty cell vanishes
    // Column 8 is one past the last column, so the join yields the empty text.
    EXPECT_EQ(table.Join(8, QStringLiteral(",")), QString());
    EXPECT_EQ(table.IndexOf(1, QStringLiteral("z")), 2);
    EXPECT_EQ(table.IndexOf(0, QStringLiteral("A")), -1); // exact

    // Deleting row 0 shifts the later rows up, so "a" moves to row 0 and the row holding "eighth"
    // moves to row 1.
    table.Delete(0);
    EXPECT_EQ(table.RowCount, 2);
    EXPECT_EQ(table.Value(0, 0), QStringLiteral("a"));
    EXPECT_EQ(table.Value(1, 7), QStringLiteral("eighth"));
    EXPECT_GE(table.Table.size(), 3u); // the storage keeps its size
    table.Delete(5);                   // out of range: no effect
    EXPECT_EQ(table.RowCount, 2);

    // A row reused after a deletion gets fresh texts in all eight columns.
    table.Add(QStringLiteral("c"));
    EXPECT_EQ(table.Value(2, 7), QString());
    EXPECT_EQ(table.Join(0, QStringLiteral(",")), QStringLiteral("a,b,c"));

    TSimpleMemTableClass middle;
    middle.Add(QStringLiteral("a"));
    middle.Add(QString());
    middle.Add(QStringLiteral("b"));
    // An empty cell between non-empty ones keeps both delimiters, unlike the leading empty cell
    // above.
    EXPECT_EQ(middle.Join(0, QStringLiteral(",")), QStringLiteral("a,,b"));
}

TEST(SimpleMemTable, AddIfNotExistsComparesExactly)
{
    TSimpleMemTableClass table;
    table.AddIfNotExists(QStringLiteral("Goods"), QStringLiteral("1"));
    table.AddIfNotExists(QStringLiteral("Goods"), QStringLiteral("2"));
    EXPECT_EQ(table.RowCount, 1);
    EXPECT_EQ(table.Value(0, 1), QStringLiteral("1"));
    // The key differs from "Goods" only in case, so the exact comparison adds a second row.
    table.AddIfNotExists(QStringLiteral("goods"), QStringLiteral("3"));
    EXPECT_EQ(table.RowCount, 2);
}

TEST(SimpleMemTable, FieldNames)
{
    TSimpleMemTableClass table;
    table.InitField({QStringLiteral("Code"), QStringLiteral("Name")});
    EXPECT_EQ(table.GetFieldIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(table.GetFieldIndex(QStringLiteral("name")), -1);
    // TableSetLength sets the number of rows in Table and the width of each row, and FieldList
    // grows to that width of 3.
    table.TableSetLength(2, 3);
    EXPECT_EQ(table.Table.size(), 2u);
    EXPECT_EQ(table.Table[1].size(), 3);
    EXPECT_EQ(table.FieldList.size(), 3);
}

} // namespace
