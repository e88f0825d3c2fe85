// The demo's order rows against the order screen's amount rule: the discount rate is percent
// off and the price percentage the part of the price paid (they add up to 100); the amount is
// price × quantity × percentage / 100, rounded to four decimals after each step and to cents
// at the end (ties to the even digit), split into pre-tax amount and tax by the row's tax rate
// where the table keeps both. A stored row that breaks it shows one figure and turns into
// another as soon as an edit recomputes it. The generator's own check
// (appserver/seed/gen/amountcheck.py) refuses such rows before it writes the seed; it runs
// here too, on the stored seed and on a copy with one row spoilt.
#include "appserver/seed/seedset.h"
#include "platform/dataset/fieldtype.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString SourceDir()
{
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(SourceDir()));
    return seed;
}

using Wide = __int128;

// n ÷ d rounded to the nearest whole number, ties to the even one (d > 0).
int64_t HalfEven(Wide n, Wide d)
{
    Wide q = n / d, r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        q += 1;
    return int64_t(q);
}

constexpr int64_t Scale = TCurrency::Scale;

// Values × 10^4 as the order screen holds them.
int64_t Times(int64_t a, int64_t b) { return HalfEven(Wide(a) * b, Scale); }
int64_t PercentOf(int64_t a, int64_t percent) { return HalfEven(Wide(a) * percent, Wide(100) * Scale); }
int64_t Over(int64_t a, int64_t b) { return HalfEven(Wide(a) * Scale, b); }
int64_t Cents(int64_t a) { return HalfEven(a, 100) * 100; }

QString Text(int64_t raw) { return TCurrency::fromRaw(raw).toString(); }

struct TRow {
    const TSeedTable &table;
    size_t index;
    std::optional<int64_t> number(const char *column) const
    {
        const int c = table.ColumnIndex(QLatin1String(column));
        if (c < 0 || !table.Rows[index][c])
            return std::nullopt;
        const std::optional<TCurrency> v = TCurrency::fromString(*table.Rows[index][c]);
        return v ? std::optional<int64_t>(v->raw) : std::nullopt;
    }
    bool has(const char *column) const { return table.ColumnIndex(QLatin1String(column)) >= 0; }
};

// What is wrong with one stored row, one text per fault.
QStringList Faults(const TRow &row)
{
    QStringList faults;
    const auto rate = row.number("DiscountRate");
    const auto percentage = row.number("PricePercentage");
    const int64_t hundred = 100 * Scale;
    for (const auto &[name, v] : {std::pair{"DiscountRate", rate}, std::pair{"PricePercentage", percentage}})
        if (v && (*v < 0 || *v > hundred))
            faults << QStringLiteral("%1 %2 outside 0..100").arg(QLatin1String(name), Text(*v));
    if (row.has("DiscountRate") && row.has("PricePercentage") && (rate || percentage) &&
        (!rate || !percentage || *rate + *percentage != hundred))
        faults << QStringLiteral("rate %1 and percentage %2 do not add up to 100")
                      .arg(rate ? Text(*rate) : QStringLiteral("NULL"),
                           percentage ? Text(*percentage) : QStringLiteral("NULL"));
    const auto price = row.number("Price");
    const auto quantity = row.number("Quantity");
    if (!price || !quantity)
        return faults;
    int64_t a = Times(*price, *quantity);
    if (row.has("PricePercentage"))
        a = PercentOf(a, percentage.value_or(0)); // an empty percentage reads as 0
    a = Cents(a);
    std::vector<std::pair<const char *, int64_t>> expected{{"Amount", a}};
    if (row.has("PreTaxAmount") && row.has("TaxRate") && row.has("TaxAmount")) {
        const int64_t r = HalfEven(Wide(row.number("TaxRate").value_or(0)), 100); // rate ÷ 100
        const bool includes = row.number("PriceIncludeTax").value_or(0) != 0;
        if (includes) {
            const int64_t pre = Cents(Over(a, Scale + r));
            expected = {{"Amount", a}, {"PreTaxAmount", pre}, {"TaxAmount", Cents(a - pre)}};
        } else {
            const int64_t tax = Cents(Times(a, r));
            expected = {{"PreTaxAmount", a}, {"TaxAmount", tax}, {"Amount", Cents(a + tax)}};
        }
    }
    for (const auto &[column, want] : expected) {
        const auto stored = row.number(column);
        if (stored != want)
            faults << QStringLiteral("%1 %2, by the rule %3")
                          .arg(QLatin1String(column), stored ? Text(*stored) : QStringLiteral("NULL"), Text(want));
    }
    return faults;
}

bool IsPricedOrderDetail(const TSeedTable &t)
{
    for (const char *c : {"OrderNo", "SerialNo", "Price", "Quantity", "Amount"})
        if (t.ColumnIndex(QLatin1String(c)) < 0)
            return false;
    return true;
}

TEST(SeedAmounts, EveryStoredOrderRowKeepsItsFiguresWhenTheAmountRuleRecomputesThem)
{
    int tables = 0, rows = 0, withDiscount = 0;
    QStringList faults;
    for (const TSeedTable &t : Seed().Tables()) {
        if (!IsPricedOrderDetail(t))
            continue;
        ++tables;
        for (size_t i = 0; i < t.Rows.size(); ++i) {
            const TRow row{t, i};
            if (!row.number("Price"))
                continue;
            ++rows;
            if (row.number("DiscountRate"))
                ++withDiscount;
            for (const QString &f : Faults(row))
                faults << t.Name + u' ' + t.Rows[i][0].value_or(QString()) + u'/' +
                              t.Rows[i][1].value_or(QString()) + QStringLiteral(": ") + f;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The demo's priced rows: 145 of 12 tables carry a discount rate and a price percentage
    // (among them the receipt of the shelf-life goods' bottles).
    EXPECT_EQ(withDiscount, 145);
    EXPECT_GE(tables, 12);
    EXPECT_GE(rows, withDiscount);
}

// Two rows worked by hand: 销售出库单 2406110001 row 2 (8 × 45 = 360 of the order's 1186) and
// 采购订单 2406190001 row 1 (15 × 48 = 720, eight such rows making the order's 5760), both at
// their full price.
TEST(SeedAmounts, TheRowsOfTheIssuesOrdersHoldFullPriceFigures)
{
    const struct {
        const char *table, *order, *serial;
        QStringList values; // rate, percentage, price, quantity, amount
    } cases[] = {
        {"SaleOrderDetail", "2406110001", "2", {"0", "100", "45", "8", "360"}},
        {"PurchasePlanOrderDetail", "2406190001", "1", {"0", "100", "48", "15", "720"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const TSeedTable *t = Seed().Table(QLatin1String(c.table));
        ASSERT_NE(t, nullptr);
        QStringList found;
        for (const auto &r : t->Rows) {
            if (r[t->ColumnIndex(QStringLiteral("OrderNo"))] != QString::fromLatin1(c.order) ||
                r[t->ColumnIndex(QStringLiteral("SerialNo"))] != QString::fromLatin1(c.serial))
                continue;
            for (const char *col : {"DiscountRate", "PricePercentage", "Price", "Quantity", "Amount"})
                found << r[t->ColumnIndex(QLatin1String(col))].value_or(QStringLiteral("NULL"));
        }
        EXPECT_EQ(found, c.values);
    }
}

// The generator's check passes the stored seed and names the row of a copy whose rate and
// percentage no longer add up, and one whose amount is not price × quantity.
TEST(SeedAmounts, TheGeneratorsCheckRefusesARowThatBreaksTheRule)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    const QString script = QDir(SourceDir()).filePath(QStringLiteral("appserver/seed/gen/amountcheck.py"));
    const auto run = [&](const QString &folder, QString &output) {
        QProcess p;
        p.start(python, {script, folder});
        EXPECT_TRUE(p.waitForFinished(60000));
        output = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString output;
    EXPECT_EQ(run(SeedDataFolder(SourceDir()), output), 0) << output.toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(QDir(SeedDataFolder(SourceDir())).filePath(QStringLiteral("SaleOrderDetail.tsv")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
    const QStringList header = lines[0].split(u'\t');
    const qsizetype rate = header.indexOf(QStringLiteral("DiscountRate"));
    const qsizetype amount = header.indexOf(QStringLiteral("Amount"));
    ASSERT_GE(rate, 0);
    ASSERT_GE(amount, 0);
    int spoilt = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = lines[i].split(u'\t');
        if (cells.size() != header.size() || cells[0] != u"2406110001")
            continue;
        if (cells[1] == u"1")
            cells[rate] = QStringLiteral("100");
        else
            cells[amount] = QStringLiteral("359");
        lines[i] = cells.join(u'\t');
        ++spoilt;
    }
    ASSERT_EQ(spoilt, 2);
    QFile copy(dir.filePath(QStringLiteral("SaleOrderDetail.tsv")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(lines.join(u'\n').toUtf8());
    copy.close();
    EXPECT_EQ(run(dir.path(), output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("SaleOrderDetail 2406110001/1: discount rate 100 and price "
                                               "percentage 100 do not add up to 100")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("SaleOrderDetail 2406110001/2: Amount 359, by the rule 360")))
        << output.toStdString();
}

} // namespace
