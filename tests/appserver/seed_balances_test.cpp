// The demo's stored balances against its audited orders: what every customer and supplier
// owes or is owed, each customer's oldest unpaid date, every money account's balance and
// every goods' last sale date are counted here again from the seed's audited orders, by the
// rules an audit books them by, and must equal what the seed stores; an audit after the
// first start adds to these figures, so a figure the orders do not give stays wrong for
// good. The rules, read from each order module's flags in the module table:
//
//   customer  owes the total (TotalAmount, else the sum of the rows) of every audited order
//             of a module that keeps what customers owe (UpdateCustomerUnFinishAmountFlag), in
//             the direction opposite its stock (goods going out add, goods coming back take
//             off) or, moving no stock, opposite its money (a receipt takes off); his oldest
//             unpaid date, while he owes more than 0, is that of his oldest audited order of a
//             module that keeps the date, in date and number order, that his payments and
//             returns (settling the oldest first) leave open
//   supplier  is owed the totals in the direction of the stock (or of the money)
//   account   holds each audited payment row's amount in its module's money direction; a
//             row naming an account to move to gives that account what it takes
//   goods     were last sold on the latest date of an audited order that sends goods out of
//             stock for a customer's money (UpdateInventoryFlag < 0 with
//             UpdateCustomerConsumptionAmountFlag) and holds them
//
// Every customer, supplier and account stores its figure, 0 when nothing is owed or held.
// The same holds for the partner company's overlay, which keeps the demo's orders.
#include "tests/appserver/seedrows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

using namespace SeedRows;

namespace {

QString PartnerFolder()
{
    return QDir(SourceDir()).filePath(QStringLiteral("appserver/seed/partner"));
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

QString MoneyText(int64_t raw)
{
    return TCurrency::fromRaw(raw).toString();
}

struct TCounted {
    QMap<QString, int64_t> owes;      // customer no -> what he owes
    QMap<QString, QString> unpaid;    // customer no -> oldest unpaid date
    QMap<QString, int64_t> owed;      // supplier no -> what is owed to him
    QMap<QString, int64_t> held;      // account no -> balance
    QMap<QString, QString> lastSale;  // goods no -> date
};

// The figures the audited orders of the seed give, by the rules above.
TCounted Count(const TSeedSet &seed)
{
    TCounted c;
    struct TDated {
        QString day;
        qint64 orderNo;
        int64_t amount;
    };
    QHash<QString, std::vector<TDated>> dated;
    QHash<QString, int64_t> paid;
    for (const TRow &m : Rows(seed, QStringLiteral("Module"))) {
        if (m.Text(QStringLiteral("ModuleTypeCode")) != u"Order" || m.Text(QStringLiteral("TableName")).isEmpty())
            continue;
        const QString p = m.Text(QStringLiteral("PrefFieldName"));
        const int stock = Sign(m.Int(QStringLiteral("UpdateInventoryFlag")));
        const int money = Sign(m.Int(QStringLiteral("UpdateAccountFlag")));
        const int owes = stock != 0 ? -stock : -money;
        const int owed = stock != 0 ? stock : money;
        const bool customers = m.Flag(QStringLiteral("UpdateCustomerUnFinishAmountFlag"));
        const bool suppliers = m.Flag(QStringLiteral("UpdateSupplierUnFinishAmountFlag"));
        const bool dates = m.Flag(QStringLiteral("UpdateCustomerUnPaidOrderDateFlag"));
        const bool sale = stock < 0 && m.Flag(QStringLiteral("UpdateCustomerConsumptionAmountFlag"));
        QHash<QString, QString> audited; // order no -> day
        for (const TRow &h : Rows(seed, m.Text(QStringLiteral("TableName")))) {
            if (!h.Flag(p + QStringLiteral("AuditFlag")))
                continue;
            const QString orderNo = h.Text(QStringLiteral("OrderNo"));
            const QString day = h.Text(QStringLiteral("OrderDate")).left(10);
            audited.insert(orderNo, day);
            const int64_t amount = h[p + QStringLiteral("TotalAmount")]
                                       ? h.Currency(p + QStringLiteral("TotalAmount")).raw
                                       : h.Currency(QStringLiteral("Sum") + p + QStringLiteral("Amount")).raw;
            if (const TSeedValue customer = h[QStringLiteral("CustomerNo")]) {
                if (customers && owes != 0)
                    c.owes[*customer] += owes * amount;
                if (customers && owes < 0)
                    paid[*customer] += amount;
                else if (dates)
                    dated[*customer].push_back({day, orderNo.toLongLong(), amount});
            }
            if (const TSeedValue supplier = h[QStringLiteral("SupplierNo")]; supplier && suppliers)
                c.owed[*supplier] += owed * amount;
        }
        const QString detail = m.Text(QStringLiteral("DetailTableName"));
        if (detail.isEmpty())
            continue;
        for (const TRow &r : Rows(seed, detail)) {
            const auto day = audited.constFind(r.Text(QStringLiteral("OrderNo")));
            if (day == audited.cend())
                continue;
            if (money != 0) {
                const int64_t amount = money * r.Currency(p + QStringLiteral("Amount")).raw;
                if (const TSeedValue account = r[QStringLiteral("AccountNo")])
                    c.held[*account] += amount;
                if (const TSeedValue to = r[QStringLiteral("ToAccountNo")])
                    c.held[*to] -= amount;
            }
            if (sale) {
                QString &last = c.lastSale[r.Text(QStringLiteral("GoodsNo"))];
                last = std::max(last, *day);
            }
        }
    }
    for (auto it = dated.begin(); it != dated.end(); ++it) {
        if (c.owes.value(it.key()) <= 0)
            continue;
        std::vector<TDated> orders = it.value();
        std::sort(orders.begin(), orders.end(),
                  [](const TDated &a, const TDated &b) { return std::tie(a.day, a.orderNo) < std::tie(b.day, b.orderNo); });
        int64_t left = paid.value(it.key());
        for (const TDated &o : orders) {
            if (left < o.amount) {
                c.unpaid.insert(it.key(), o.day);
                break;
            }
            left -= o.amount;
        }
    }
    return c;
}

// Every stored figure that differs from the counted one: "<table> <key> <column>: stored
// <value>, counted <value>".
QStringList Faults(const TSeedSet &seed)
{
    const TCounted c = Count(seed);
    QStringList faults;
    auto money = [&](const char *table, const char *key, const char *column, const QMap<QString, int64_t> &counted) {
        for (const TRow &r : Rows(seed, QLatin1String(table))) {
            const QString no = r.Text(QLatin1String(key));
            const TSeedValue stored = r[QLatin1String(column)];
            const int64_t want = counted.value(no);
            if (!stored || TCurrency::fromString(*stored).value_or(TCurrency::fromRaw(-1)).raw != want)
                faults << QStringLiteral("%1 %2 %3: stored %4, counted %5")
                              .arg(QLatin1String(table), no, QLatin1String(column),
                                   stored ? *stored : QStringLiteral("NULL"), MoneyText(want));
        }
    };
    auto date = [&](const char *table, const char *key, const char *column, const QMap<QString, QString> &counted) {
        for (const TRow &r : Rows(seed, QLatin1String(table))) {
            const QString no = r.Text(QLatin1String(key));
            const QString stored = r.Text(QLatin1String(column)).left(10);
            const QString want = counted.value(no);
            if (stored != want)
                faults << QStringLiteral("%1 %2 %3: stored %4, counted %5")
                              .arg(QLatin1String(table), no, QLatin1String(column),
                                   stored.isEmpty() ? QStringLiteral("NULL") : stored,
                                   want.isEmpty() ? QStringLiteral("NULL") : want);
        }
    };
    money("Customer", "CustomerNo", "UnFinishAmount", c.owes);
    date("Customer", "CustomerNo", "UnPaidOrderDate", c.unpaid);
    money("Supplier", "SupplierNo", "UnFinishAmount", c.owed);
    money("Account", "AccountNo", "AccountAmount", c.held);
    date("Goods", "GoodsNo", "LastSaleDate", c.lastSale);
    return faults;
}

// The stored value of a column in the row whose key column holds the key.
QString Stored(const TSeedSet &seed, const char *table, const char *keyColumn, const char *key, const char *column)
{
    for (const TRow &r : Rows(seed, QLatin1String(table)))
        if (r.Text(QLatin1String(keyColumn)) == QLatin1String(key))
            return r[QLatin1String(column)].value_or(QStringLiteral("NULL"));
    return QStringLiteral("<no row>");
}

} // namespace

TEST(SeedBalances, EveryStoredBalanceAndDateIsWhatTheAuditedOrdersGive)
{
    EXPECT_EQ(Faults(Seed()), QStringList());
    // The partner company keeps the demo's orders under its own partner records.
    const TSeedSet partner = TSeedSet::Load(SeedDataFolder(SourceDir()), PartnerFolder());
    EXPECT_EQ(Faults(partner), QStringList());
}

// The figures worked by hand from the demo's orders (see appserver/seed/gen/balances.py):
//   C001  delivery 2406120001 3,404.00 (6 x 10 x 45 + 2 x 4 x 88) less his receipts of
//         3,500.00 (2024-02-10) and 2,000.00 (2024-06-13): -2,096.00, so no unpaid date;
//         C002 to C008 have no audited order that keeps what they owe: 0
//   S001  material receipt 2406070001: 600 x 18.5 + 3,000 x 0.15 + 30 x 6 = 11,730.00
//   S003  receipt 2406060001 200 x 55 = 11,000.00, less return 2406080001 2 x 55 = 110.00
//         and payments of 5,000.00 (2024-06-14) and 4,000.00 (2024-01-15): 1,890.00
//   S005  receipts 1,000.00 (10 x 40 + 15 x 40) and 500.00 (20 x 25) less 600.00: 900.00
//   cash    opening 5,000 + 8,000, less the January transfer of 2,000 to the bank: 11,000.00
//   bank    opening 200,000 + 150,000, + 2,000 (transfer) + 2,000 + 3,500 (receipts)
//           + 5,000 + 2,500 (fixed income) - 5,000 - 4,000 - 600 (payments) - 24,500
//           - 6,000 (fixed expenses) - 49,625.49 (May payroll, net): 275,274.51
//   Alipay  opening 3,000 less the internet fee of 300: 2,700.00
//   WeChat  opening 2,000.00
//   together 290,974.51, the balance sheet's money at the end of June
//   G003  last sold by delivery 2406120001 on 2024-06-12; G001 and G005 by the retail sale
//         2406150001 on 2024-06-15; G006 never sold
TEST(SeedBalances, TheDemoHoldsTheFiguresWorkedByHand)
{
    const struct {
        const char *table, *keyColumn, *key, *column, *value;
    } cases[] = {
        {"Customer", "CustomerCode", "C001", "UnFinishAmount", "-2096"},
        {"Customer", "CustomerCode", "C001", "UnPaidOrderDate", "NULL"},
        {"Customer", "CustomerCode", "C002", "UnFinishAmount", "0"},
        {"Customer", "CustomerCode", "C007", "UnFinishAmount", "0"},
        {"Supplier", "SupplierCode", "S001", "UnFinishAmount", "11730"},
        {"Supplier", "SupplierCode", "S002", "UnFinishAmount", "0"},
        {"Supplier", "SupplierCode", "S003", "UnFinishAmount", "1890"},
        {"Supplier", "SupplierCode", "S005", "UnFinishAmount", "900"},
        {"Account", "AccountCode", "01", "AccountAmount", "11000"},
        {"Account", "AccountCode", "02", "AccountAmount", "275274.51"},
        {"Account", "AccountCode", "03", "AccountAmount", "2700"},
        {"Account", "AccountCode", "04", "AccountAmount", "2000"},
        {"Goods", "GoodsCode", "G003", "LastSaleDate", "2024-06-12"},
        {"Goods", "GoodsCode", "G001", "LastSaleDate", "2024-06-15"},
        {"Goods", "GoodsCode", "G005", "LastSaleDate", "2024-06-15"},
        {"Goods", "GoodsCode", "G006", "LastSaleDate", "NULL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.key + " " + c.column);
        EXPECT_EQ(Stored(Seed(), c.table, c.keyColumn, c.key, c.column), QLatin1String(c.value));
    }
    int64_t money = 0;
    for (const TRow &r : Rows(Seed(), QStringLiteral("Account")))
        money += r.Currency(QStringLiteral("AccountAmount")).raw;
    EXPECT_EQ(MoneyText(money), QStringLiteral("290974.51"));
}

// The check has teeth: a copy of the seed with spoilt figures is refused figure by figure,
// an empty figure as well as a wrong one.
TEST(SeedBalances, ASpoiltFigureIsNamed)
{
    const struct {
        const char *table, *keyColumn, *key, *column;
        TSeedValue value;
        const char *fault;
    } cases[] = {
        {"Customer", "CustomerNo", "1", "UnFinishAmount", std::nullopt,
         "Customer 1 UnFinishAmount: stored NULL, counted -2096"},
        {"Customer", "CustomerNo", "2", "UnPaidOrderDate", QStringLiteral("2024-06-11"),
         "Customer 2 UnPaidOrderDate: stored 2024-06-11, counted NULL"},
        {"Supplier", "SupplierNo", "3", "UnFinishAmount", QStringLiteral("2290"),
         "Supplier 3 UnFinishAmount: stored 2290, counted 1890"},
        {"Account", "AccountNo", "2", "AccountAmount", std::nullopt,
         "Account 2 AccountAmount: stored NULL, counted 275274.51"},
        {"Goods", "GoodsNo", "3", "LastSaleDate", QStringLiteral("2024-06-16"),
         "Goods 3 LastSaleDate: stored 2024-06-16, counted 2024-06-12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        TSeedSet spoilt = Seed();
        TSeedTable *t = spoilt.EditableTable(QLatin1String(c.table));
        ASSERT_NE(t, nullptr);
        const int key = t->ColumnIndex(QLatin1String(c.keyColumn));
        const int column = t->ColumnIndex(QLatin1String(c.column));
        ASSERT_GE(key, 0);
        ASSERT_GE(column, 0);
        int changed = 0;
        for (auto &row : t->Rows)
            if (row[key] == QLatin1String(c.key)) {
                row[column] = c.value;
                ++changed;
            }
        ASSERT_EQ(changed, 1);
        EXPECT_EQ(Faults(spoilt), QStringList{QLatin1String(c.fault)});
    }
}

// An audited order the seed's figures do not follow is found too: with C002's delivery
// 2406110001 (1,186.00 of 2024-06-11) marked audited and nothing else changed, C002 is
// counted to owe 1,186.00 since 2024-06-11, and the goods it holds (G001, G005) keep their
// later retail sale of 2024-06-15.
TEST(SeedBalances, AnAuditedOrderTheFiguresDoNotFollowIsFound)
{
    TSeedSet spoilt = Seed();
    TSeedTable *orders = spoilt.EditableTable(QStringLiteral("SaleOrder"));
    ASSERT_NE(orders, nullptr);
    const int no = orders->ColumnIndex(QStringLiteral("OrderNo"));
    const int flag = orders->ColumnIndex(QStringLiteral("AuditFlag"));
    for (auto &row : orders->Rows)
        if (row[no] == u"2406110001")
            row[flag] = QStringLiteral("1");
    EXPECT_EQ(Faults(spoilt), (QStringList{QStringLiteral("Customer 2 UnFinishAmount: stored 0, counted 1186"),
                                           QStringLiteral("Customer 2 UnPaidOrderDate: stored NULL, counted 2024-06-11")}));
}

// The generator writes exactly the committed tables: a figure edited in a table file without
// the generator, or a generator change not run, shows here.
TEST(SeedBalances, TheGeneratorWritesTheCommittedTables)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = QDir(dir.path()).filePath(QStringLiteral("data"));
    QProcess p;
    p.start(python, {QDir(SourceDir()).filePath(QStringLiteral("appserver/seed/gen/generate.py")),
                     QStringLiteral("--out"), out});
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const auto &[written, committed] :
         {std::pair{out, SeedDataFolder(SourceDir())},
          std::pair{QDir(dir.path()).filePath(QStringLiteral("partner")), PartnerFolder()}}) {
        const QStringList files = QDir(written).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
        EXPECT_EQ(files, QDir(committed).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name));
        for (const QString &file : files) {
            QFile a(QDir(written).filePath(file)), b(QDir(committed).filePath(file));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly));
            ASSERT_TRUE(b.open(QIODevice::ReadOnly));
            EXPECT_TRUE(a.readAll() == b.readAll()) << file.toStdString() << " differs from what the generator writes";
        }
    }
}
