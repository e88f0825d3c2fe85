// The run command's demo moved into the current month (--demo-month): over the real seed,
// every date and date-time of the business tables moves by the same whole months (and back by
// the same whole days when a month alone would date something after "now"), a day past the
// end of a shorter month becomes its last day, the time of day stays, the edit stamps move
// with the rest, and a record's own dates keep their order.
#include "appserver/seed/seeddatemove.h"
#include "appserver/seed/seedschema.h"
#include "appserver/seed/seedset.h"

#include <QDateTime>
#include <algorithm>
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
        // The edit stamps move with the dates of their records (last edited after made).
        {"SaleOrder", "OrderNo", "2406110001", "EditDate", "2030-02-11 09:30:00"},
        {"Goods", "GoodsNo", "1", "EditDate", "2030-02-20 18:00:00"},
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

namespace {

bool IsBusinessTable(const TSeedSet &seed, const TSeedTable &table)
{
    return seed.SchemaOf(table).Kind == TSeedTableKind::Business;
}

QDateTime Moment(const QString &value)
{
    if (value.size() >= 19)
        return QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate day = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

// On 16 February 2030 at 10:00 the demo moved 68 months would date the orders, audits,
// approvals and edits of 17 to 20 June 2024 on 17 to 20 February: those are dated now (a
// bare date: the 16th); what lay before stays where the months put it.
TEST(SeedDateMove, NothingThatHappenedLiesAfterNowAndEachRecordKeepsItsOrder)
{
    TSeedSet seed = Seed();
    const QDateTime now(QDate(2030, 2, 16), QTime(10, 0));
    const TSeedDateShift shift = MoveSeedDatesBefore(seed, now);
    EXPECT_EQ(shift.months, 68);
    EXPECT_GT(shift.heldAtNow, 0);
    EXPECT_EQ(NewestSeedBusinessDay(seed), QDate(2030, 2, 16));

    const struct {
        const char *table, *keyColumn, *key, *column, *expected;
    } cases[] = {
        // 11 June 2024: 11 February 2030, before today, as the months put it.
        {"SaleOrder", "OrderNo", "2406110001", "OrderDate", "2030-02-11"},
        {"SaleOrder", "OrderNo", "2406110001", "CreateDate", "2030-02-11 09:12:00"},
        {"SaleOrder", "OrderNo", "2406110001", "EditDate", "2030-02-11 09:30:00"},
        // 16 June 2024 is today: kept.
        {"SaleOrder", "OrderNo", "2406160001", "OrderDate", "2030-02-16"},
        // 18 June 2024 would be the 18th: today, made and edited now.
        {"SaleOrder", "OrderNo", "2406180001", "OrderDate", "2030-02-16"},
        {"SaleOrder", "OrderNo", "2406180001", "CreateDate", "2030-02-16 10:00:00"},
        {"SaleOrder", "OrderNo", "2406180001", "EditDate", "2030-02-16 10:00:00"},
        // The quality receipt of 20 June audited at 16:45: now.
        {"CheckInventoryOrder", "OrderNo", "2406200001", "OrderDate", "2030-02-16"},
        // The invoice of 9 June 2024 and its year.
        {"PurchaseOrderInvoiceDetail", "OrderNo", "2406090001", "InvoiceDate", "2030-02-09"},
        {"PurchaseOrderInvoiceDetail", "OrderNo", "2406090001", "InvoiceYear", "2030"},
        // The code's year digits (6th and 7th: 044002400111 is of 2024) follow the year.
        {"PurchaseOrderInvoiceDetail", "OrderNo", "2406090001", "InvoiceCode", "044003000111"},
        // A plan looks ahead: 5 July 2024 is 5 March 2030, after today; its order of 19 June
        // is one of today.
        {"PurchasePlanOrder", "OrderNo", "2406190001", "PlanFinishDate", "2030-03-05"},
        {"PurchasePlanOrder", "OrderNo", "2406190001", "OrderDate", "2030-02-16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        EXPECT_EQ(ValueOf(seed, c.table, c.keyColumn, c.key, c.column), QLatin1String(c.expected));
    }

    const QStringList ahead = {QStringLiteral("Plan"), QStringLiteral("Next"), QStringLiteral("Promotion"),
                               QStringLiteral("Schedule"), QStringLiteral("Expiration")};
    int checkedDates = 0, checkedPairs = 0;
    for (const TSeedTable &table : seed.Tables()) {
        if (!IsBusinessTable(seed, table))
            continue;
        const int create = table.ColumnIndex(QStringLiteral("CreateDate"));
        const int edit = table.ColumnIndex(QStringLiteral("EditDate"));
        const int order = table.ColumnIndex(QStringLiteral("OrderDate"));
        const int audit = table.ColumnIndex(QStringLiteral("AuditDate"));
        const int invoiceDate = table.ColumnIndex(QStringLiteral("InvoiceDate"));
        const int invoiceYear = table.ColumnIndex(QStringLiteral("InvoiceYear"));
        for (const auto &row : table.Rows) {
            const auto at = [&](int c) { return c >= 0 && row[c] ? Moment(*row[c]) : QDateTime(); };
            for (int c = 0; c < table.Columns.size(); ++c) {
                const QString &name = table.Columns[c];
                if (std::any_of(ahead.begin(), ahead.end(), [&](const QString &w) { return name.contains(w); }))
                    continue;
                const QDateTime value = at(c);
                if (!value.isValid() || !name.contains(QStringLiteral("Date")))
                    continue;
                ++checkedDates;
                EXPECT_LE(value, now) << table.Name.toStdString() << "." << name.toStdString();
            }
            const std::string where = table.Name.toStdString();
            if (at(create).isValid() && at(edit).isValid()) {
                ++checkedPairs;
                EXPECT_LE(at(create), at(edit)) << where << ": edited before it was made";
            }
            if (at(order).isValid() && at(audit).isValid()) {
                ++checkedPairs;
                EXPECT_LE(at(order).date(), at(audit).date()) << where << ": audited before its date";
            }
            if (at(create).isValid() && at(audit).isValid()) {
                ++checkedPairs;
                EXPECT_LE(at(create), at(audit)) << where << ": audited before it was made";
            }
            if (at(invoiceDate).isValid() && invoiceYear >= 0 && row[invoiceYear])
                EXPECT_EQ(row[invoiceYear]->toInt(), at(invoiceDate).date().year()) << where;
        }
    }
    EXPECT_GT(checkedDates, 100);
    EXPECT_GT(checkedPairs, 20);
}
