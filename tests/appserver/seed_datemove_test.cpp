// The run command's demo moved into the current month (--demo-month): over the real seed,
// every date and date-time of the business tables moves by the same whole months, a day past
// the end of a shorter month becomes its last day, the time of day stays, and the server's
// own edit stamps do not move.
#include "appserver/seed/seeddatemove.h"
#include "appserver/seed/seedset.h"

#include <gtest/gtest.h>

namespace {

TSeedSet Seed()
{
    return TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
}

// The value of a column in the row whose key column holds the key.
QString ValueOf(const TSeedSet &seed, const char *table, const char *keyColumn, const char *key, const char *column)
{
    const TSeedTable *t = seed.Table(QLatin1String(table));
    if (!t)
        return QStringLiteral("<no table>");
    const int k = t->ColumnIndex(QLatin1String(keyColumn));
    const int c = t->ColumnIndex(QLatin1String(column));
    for (const auto &row : t->Rows)
        if (k >= 0 && c >= 0 && row[k] && *row[k] == QLatin1String(key))
            return row[c].value_or(QStringLiteral("<null>"));
    return QStringLiteral("<no row>");
}

QStringList ColumnOf(const TSeedSet &seed, const char *table, const char *column)
{
    QStringList out;
    const TSeedTable *t = seed.Table(QLatin1String(table));
    const int c = t ? t->ColumnIndex(QLatin1String(column)) : -1;
    if (c >= 0)
        for (const auto &row : t->Rows)
            out << row[c].value_or(QString());
    return out;
}

} // namespace

TEST(SeedDateMove, TheNewestBusinessDayLandsInTheGivenMonthAndEveryDateMovesAlike)
{
    TSeedSet seed = Seed();
    // The demo's last business day: the stock check, the transfer and the QC orders of 20 June.
    ASSERT_EQ(NewestSeedBusinessDay(seed), QDate(2024, 6, 20));
    // June 2024 to February 2030: 5 years and 8 months.
    EXPECT_EQ(MoveSeedDatesToMonth(seed, QDate(2030, 2, 1)), 68);
    EXPECT_EQ(NewestSeedBusinessDay(seed), QDate(2030, 2, 20));

    const struct {
        const char *table, *keyColumn, *key, *column, *expected;
    } cases[] = {
        // An order date, and a date-time keeping its time of day.
        {"SaleOrder", "OrderNo", "2406110001", "OrderDate", "2030-02-11"},
        {"SaleOrder", "OrderNo", "2406110001", "CreateDate", "2030-02-11 09:12:00"},
        // 30 June has no day in February: the month's last day.
        {"EmployeeSchedule", "ScheduleDate", "2030-02-28", "ScheduleDate", "2030-02-28"},
        // The opening balances of 31 December 2023: 31 August 2029.
        {"InitializeAccountAmountOrder", "OrderDate", "2029-08-31", "OrderDate", "2029-08-31"},
        // Dates that are no order's: a birthday, a promotion's end, an expiry.
        {"Customer", "BirthDate", "1994-02-22", "BirthDate", "1994-02-22"},
        {"InventoryProductionDate", "ExpirationDate", "2031-01-20", "ExpirationDate", "2031-01-20"},
        // The edit stamps are the server's clock readings: they stay.
        {"SaleOrder", "OrderNo", "2406110001", "EditDate", "2024-06-11 09:30:00"},
        {"Goods", "GoodsNo", "1", "EditDate", "2024-06-20 18:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        EXPECT_EQ(ValueOf(seed, c.table, c.keyColumn, c.key, c.column), QLatin1String(c.expected));
    }
    // Every sale order of the demo (11 to 18 June) is one of February 2030.
    const QStringList sales = ColumnOf(seed, "SaleOrder", "OrderDate");
    ASSERT_EQ(sales.size(), 6);
    for (const QString &day : sales)
        EXPECT_TRUE(day.startsWith(QStringLiteral("2030-02-"))) << day.toStdString();
}

TEST(SeedDateMove, TheSeedsOwnMonthOrAnInvalidOneChangesNothing)
{
    const TSeedSet original = Seed();
    for (const QDate &month : {QDate(2024, 6, 1), QDate(2024, 6, 30), QDate()}) {
        SCOPED_TRACE(month.toString(Qt::ISODate).toStdString());
        TSeedSet seed = Seed();
        EXPECT_EQ(MoveSeedDatesToMonth(seed, month), 0);
        EXPECT_EQ(ColumnOf(seed, "SaleOrder", "OrderDate"), ColumnOf(original, "SaleOrder", "OrderDate"));
        EXPECT_EQ(ColumnOf(seed, "EmployeeSchedule", "ScheduleDate"),
                  ColumnOf(original, "EmployeeSchedule", "ScheduleDate"));
    }
}
