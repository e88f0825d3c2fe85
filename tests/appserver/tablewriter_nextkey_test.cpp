// The next number of a table's single key: one above the largest key read as a whole number,
// counting the keys in the deletion log of that table (any letter case of its name), whatever
// form the keys are stored in (whole numbers, fractions, texts that begin with digits).
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/accountsets/tablewriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

struct TNextKeyCase {
    const char *name;
    const char *rows;    // inserted into the table's key column, as SQL values
    const char *removed; // logged as removed from the table, as "table name, key" SQL values
    qint64 expected;
};

class TableWriterNextKey : public ::testing::TestWithParam<TNextKeyCase> {};

TEST_P(TableWriterNextKey, IsOneAboveTheLargestWholeNumberOfTheTableAndItsRemovals)
{
    const TNextKeyCase &c = GetParam();
    QTemporaryDir dir;
    TSqliteDatabase db(dir.filePath(QStringLiteral("keys.db")));
    db.Exec(QStringLiteral("create table \"Goods\" (\"GoodsNo\" int, \"GoodsName\" varchar(50), primary key (\"GoodsNo\"));"
                           "create table %1 (LogNo integer primary key, TableName text not null, Key1, Key2,"
                           " EditDate text not null)")
                .arg(TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable())));
    if (*c.rows)
        db.Exec(QStringLiteral("insert into \"Goods\" (\"GoodsNo\") values %1").arg(QLatin1String(c.rows)));
    if (*c.removed)
        db.Exec(QStringLiteral("insert into %1 (TableName, Key1, EditDate) select column1, column2, '20261216 10:00:00'"
                               " from (values %2)")
                    .arg(TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable()), QLatin1String(c.removed)));
    TSchemaTable table;
    table.Name = QStringLiteral("Goods");
    table.Columns = {{QStringLiteral("GoodsNo"), QStringLiteral("int")},
                     {QStringLiteral("GoodsName"), QStringLiteral("varchar(50)")}};
    table.KeyColumns = QStringList{QStringLiteral("GoodsNo")};
    table.Business = true;
    EXPECT_EQ(TTableWriter(db, table, QStringLiteral("20261216 10:00:00")).NextKey(), c.expected);
}

// Worked by hand: the largest whole number among the keys (a fraction counts by its whole
// part, a text by the digits it begins with, other texts as 0, nothing as 0), plus one.
INSTANTIATE_TEST_SUITE_P(
    Keys, TableWriterNextKey,
    ::testing::Values(TNextKeyCase{"empty", "", "", 1},                                  // 0 + 1
                      TNextKeyCase{"numbers", "(3), (10), (7)", "", 11},                 // 10 + 1
                      TNextKeyCase{"removedAbove", "(3), (10)", "('goods', 15)", 16},    // 15 + 1, name case ignored
                      TNextKeyCase{"removedOtherTable", "(3), (10)", "('Colors', 99)", 11},
                      TNextKeyCase{"textKeyAbove", "(3), (10), ('40x')", "", 41},        // '40x' reads as 40
                      TNextKeyCase{"textKeyBelow", "(3), (10), ('abc'), ('5y')", "", 11}, // 'abc' 0, '5y' 5
                      TNextKeyCase{"fraction", "(3), (10.9)", "", 11},                   // 10.9 reads as 10
                      TNextKeyCase{"digitsAsText", "(3), ('12')", "", 13},               // stored as the number 12
                      TNextKeyCase{"negativeOnly", "(-5), (-2)", "", 1},                 // never below 0 + 1
                      TNextKeyCase{"manyNumbers",
                                   "(1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12), (13), (14),"
                                   " (15), (16), (17), (18), (19), (20), (2000), (21)",
                                   "('Goods', 1999)", 2001}), // 2000 + 1
    [](const ::testing::TestParamInfo<TNextKeyCase> &info) { return std::string(info.param.name); });

} // namespace
