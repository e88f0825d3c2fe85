// What the stand-in's audit books besides stock, over the demo account set: the balance of
// every money account a payment, receipt or transfer names, with the partner's open amount
// beside it, and the last sale date of the goods of a sale. An unaudit puts every figure back.
//
// The demo's figures before (worked by hand from its audited orders, see
// appserver/seed/gen/balances.py): cash (account 1) 11,000.00, bank (2) 275,274.51, Alipay (3)
// 2,700.00, WeChat (4) 2,000.00; C001 owes -2,096.00 (no unpaid date), S003 is owed 1,890.00,
// S005 900.00. G003 was last sold on 2024-06-12 (delivery 2406120001), G001 and G005 on
// 2024-06-15 (retail sale 2406150001), G002 never.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace {

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

constexpr int Admin = 1;
constexpr qint64 SupplierPayment = 2406180001; // audited: 600.00 to S005 from the bank
constexpr qint64 FebruaryReceipt = 2402100001; // audited: 3,500.00 from C001 into the bank
constexpr qint64 AlipayTransfer = 2406170001;  // unaudited: bank -> Alipay 50,000.00, steps pending
constexpr qint64 RecentSale = 2406160001;      // unaudited: C001, 2024-06-16, G003 x 30
constexpr qint64 CoveredSale = 2406110001;     // unaudited: C002, 2024-06-11, G005 and G001
constexpr qint64 AdminsSale = 2406180001;      // unaudited: C002, 2024-06-18, G002 1/2 x 2
constexpr qint64 SaleReturn = 2406190001;      // unaudited: C001, 2024-06-19, G001 x 1 back

class OrderBalances : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    TSqliteDatabase &db() { return methods->Store().Database(code); }

    // Audits or unaudits; answers the hint number and fills the changed fields.
    qint32 audit(const char *module, qint64 orderNo, bool isAudit,
                 std::map<std::pair<int, QString>, TCurrency> *changes = nullptr)
    {
        qint32 useModule = 0;
        QString key, field;
        TRpcPacket changed;
        const qint32 hint = methods->InterfaceAuditOrder(version, code, no(module), orderNo, Admin, isAudit,
                                                         useModule, key, field, changed);
        if (changes) {
            changes->clear();
            const std::optional<QByteArray> bytes = DecompressVariantData(changed);
            EXPECT_TRUE(bytes.has_value());
            TClientDataSet rows;
            if (bytes)
                rows.SetData(*bytes);
            for (rows.First(); bytes && !rows.Eof(); rows.Next())
                (*changes)[{rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger(),
                            rows.FieldByName(QStringLiteral("FieldName")).AsString()}] =
                    rows.FieldByName(QStringLiteral("Value")).AsCurrency();
        }
        return hint;
    }
    QString value(const QString &sql, std::initializer_list<QVariant> args = {})
    {
        TSqliteStatement st = db().Prepare(sql);
        int i = 1;
        for (const QVariant &v : args)
            st.Bind(i++, v);
        if (!st.Step())
            return QStringLiteral("<no row>");
        return st.IsNull(0) ? QStringLiteral("NULL") : st.Text(0);
    }
    // A stored amount as money; "NULL" stays apart from 0.
    QString amount(const char *table, const char *key, int keyValue, const char *column)
    {
        const QString text =
            value(QStringLiteral("select %1 from %2 where %3 = ?")
                      .arg(QLatin1StringView(column), QLatin1StringView(table), QLatin1StringView(key)),
                  {keyValue});
        const std::optional<TCurrency> v = TCurrency::fromString(text);
        return v ? v->toString() : text;
    }
    QString account(int no) { return amount("Account", "AccountNo", no, "AccountAmount"); }
    QString supplier(int no) { return amount("Supplier", "SupplierNo", no, "UnFinishAmount"); }
    QString customer(int no) { return amount("Customer", "CustomerNo", no, "UnFinishAmount"); }
    QString unpaidSince(int customerNo)
    {
        return value(QStringLiteral("select UnPaidOrderDate from Customer where CustomerNo = ?"), {customerNo});
    }
    QString lastSale(int goodsNo)
    {
        return value(QStringLiteral("select LastSaleDate from Goods where GoodsNo = ?"), {goodsNo});
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

} // namespace

// Each step's figures are the figures before it moved by the order's amount, and each step is
// taken back by the next: the books end as they began.
TEST_F(OrderBalances, PaymentsReceiptsAndTransfersMoveTheAccountsAndThePartnersAndBack)
{
    // The transfer's approval steps are decided, so that it may be audited.
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ?"),
             {no("frmTransferAccountOrder"), AlipayTransfer});
    // A new payment of 340.00 to S003 in cash, saved and not audited.
    db().Run(QStringLiteral("insert into PayToSupplierOrder (OrderNo, OrderDate, SupplierNo, AuditFlag, SumAmount) "
                            "values (2406210001, '2024-06-21', 3, 0, '340')"));
    db().Run(QStringLiteral("insert into PayToSupplierOrderDetail (OrderNo, SerialNo, AccountNo, Amount) "
                            "values (2406210001, 1, 1, '340')"));
    const struct {
        const char *what;
        const char *module;
        qint64 orderNo;
        bool isAudit;
        const char *cash, *bank, *alipay, *s003, *s005, *c001, *c001Since;
    } steps[] = {
        {"as seeded", nullptr, 0, false, "11000", "275274.51", "2700", "1890", "900", "-2096", "NULL"},
        // 600.00 back in the bank, owed again to S005: 900 + 600.
        {"S005's payment taken back", "frmPayToSupplierOrder", SupplierPayment, false, "11000", "275874.51",
         "2700", "1890", "1500", "-2096", "NULL"},
        {"and audited again", "frmPayToSupplierOrder", SupplierPayment, true, "11000", "275274.51", "2700", "1890",
         "900", "-2096", "NULL"},
        // 340.00 out of the cash, S003 owed 1,890 - 340.
        {"the payment of 340 to S003", "frmPayToSupplierOrder", 2406210001, true, "10660", "275274.51", "2700",
         "1550", "900", "-2096", "NULL"},
        // 50,000.00 from the bank to Alipay.
        {"the transfer of 50,000", "frmTransferAccountOrder", AlipayTransfer, true, "10660", "225274.51", "52700",
         "1550", "900", "-2096", "NULL"},
        // C001's February receipt of 3,500.00 taken back: he owes 3,404 - 2,000 = 1,404.00
        // since his delivery of 2024-06-12, which the 2,000.00 left do not cover.
        {"C001's receipt taken back", "frmCustomerPayOrder", FebruaryReceipt, false, "10660", "221774.51", "52700",
         "1550", "900", "1404", "2024-06-12"},
        {"and audited again", "frmCustomerPayOrder", FebruaryReceipt, true, "10660", "225274.51", "52700", "1550",
         "900", "-2096", "NULL"},
        {"the transfer taken back", "frmTransferAccountOrder", AlipayTransfer, false, "10660", "275274.51", "2700",
         "1550", "900", "-2096", "NULL"},
        {"the payment of 340 taken back", "frmPayToSupplierOrder", 2406210001, false, "11000", "275274.51", "2700",
         "1890", "900", "-2096", "NULL"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.module)
            ASSERT_EQ(audit(s.module, s.orderNo, s.isAudit), 0);
        EXPECT_EQ(account(1), QLatin1String(s.cash));
        EXPECT_EQ(account(2), QLatin1String(s.bank));
        EXPECT_EQ(account(3), QLatin1String(s.alipay));
        EXPECT_EQ(account(4), QStringLiteral("2000"));
        EXPECT_EQ(supplier(3), QLatin1String(s.s003));
        EXPECT_EQ(supplier(5), QLatin1String(s.s005));
        EXPECT_EQ(customer(1), QLatin1String(s.c001));
        EXPECT_EQ(unpaidSince(1), QLatin1String(s.c001Since));
    }
}

// The changed-field rows tell the account's balance with the partner's amount; a transfer
// moves as much into one account as out of the other, so its rows sum to no change.
TEST_F(OrderBalances, TheChangedFieldsTellTheAccountsBalance)
{
    std::map<std::pair<int, QString>, TCurrency> changes;
    ASSERT_EQ(audit("frmPayToSupplierOrder", SupplierPayment, false, &changes), 0);
    EXPECT_EQ(changes, (std::map<std::pair<int, QString>, TCurrency>{
                           {{no("frmAccount"), QStringLiteral("AccountAmount")}, Money("600")},
                           {{no("frmSupplier"), QStringLiteral("UnFinishAmount")}, Money("600")}}));
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ?"),
             {no("frmTransferAccountOrder"), AlipayTransfer});
    ASSERT_EQ(audit("frmTransferAccountOrder", AlipayTransfer, true, &changes), 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(account(2), QStringLiteral("225874.51")); // 275,274.51 + 600 - 50,000
    EXPECT_EQ(account(3), QStringLiteral("52700"));     // 2,700 + 50,000
}

// An account the seed left empty counts from 0, as every other figure the audit adds to.
TEST_F(OrderBalances, AnEmptyBalanceCountsFromNothing)
{
    db().Run(QStringLiteral("update Account set AccountAmount = null where AccountNo = 2"));
    ASSERT_EQ(audit("frmPayToSupplierOrder", SupplierPayment, false), 0);
    EXPECT_EQ(account(2), QStringLiteral("600"));
}

// A sale moves its goods' last sale date on to its own date, never back; its unaudit puts
// back the latest date of the goods' sales still audited, and leaves a later date alone.
TEST_F(OrderBalances, ASaleMovesTheLastSaleDateAndItsUnauditPutsItBack)
{
    // WH01 holds no G002 in colour 1, size 2, but 20 in size 3 (the receipt from S005).
    db().Run(QStringLiteral("update SaleOrderDetail set SizeNo = 3 where OrderNo = ?"), {AdminsSale});
    const struct {
        const char *what;
        const char *module;
        qint64 orderNo;
        bool isAudit;
        const char *g001, *g002, *g003, *g005;
    } steps[] = {
        {"as seeded", nullptr, 0, false, "2024-06-15", "NULL", "2024-06-12", "2024-06-15"},
        {"a delivery of G003 on 2024-06-16", "frmSaleOrder", RecentSale, true, "2024-06-15", "NULL", "2024-06-16",
         "2024-06-15"},
        // Dated before the retail sale of G001 and G005: their dates stay.
        {"a delivery of 2024-06-11", "frmSaleOrder", CoveredSale, true, "2024-06-15", "NULL", "2024-06-16",
         "2024-06-15"},
        {"G002's first sale", "frmSaleOrder", AdminsSale, true, "2024-06-15", "2024-06-18", "2024-06-16",
         "2024-06-15"},
        // A return is no sale.
        {"a sale return of G001", "frmSaleReturnOrder", SaleReturn, true, "2024-06-15", "2024-06-18", "2024-06-16",
         "2024-06-15"},
        {"G003's delivery taken back: its delivery of 2024-06-12 is the latest", "frmSaleOrder", RecentSale, false,
         "2024-06-15", "2024-06-18", "2024-06-12", "2024-06-15"},
        {"G002's only sale taken back", "frmSaleOrder", AdminsSale, false, "2024-06-15", "NULL", "2024-06-12",
         "2024-06-15"},
        {"the delivery of 2024-06-11 taken back", "frmSaleOrder", CoveredSale, false, "2024-06-15", "NULL",
         "2024-06-12", "2024-06-15"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.module)
            ASSERT_EQ(audit(s.module, s.orderNo, s.isAudit), 0);
        EXPECT_EQ(lastSale(1), QLatin1String(s.g001));
        EXPECT_EQ(lastSale(2), QLatin1String(s.g002));
        EXPECT_EQ(lastSale(3), QLatin1String(s.g003));
        EXPECT_EQ(lastSale(5), QLatin1String(s.g005));
    }
}

TEST_F(OrderBalances, AnUnauditLeavesALaterDateOfAnotherSaleAlone)
{
    ASSERT_EQ(audit("frmSaleOrder", RecentSale, true), 0);
    ASSERT_EQ(lastSale(3), QStringLiteral("2024-06-16"));
    // A later sale recorded since (2024-06-30) gave G003 its date.
    db().Run(QStringLiteral("update Goods set LastSaleDate = '2024-06-30' where GoodsNo = 3"));
    ASSERT_EQ(audit("frmSaleOrder", RecentSale, false), 0);
    EXPECT_EQ(lastSale(3), QStringLiteral("2024-06-30"));
}

TEST_F(OrderBalances, AnAuditStampsTheGoodsWhoseDateMoved)
{
    methods->Clock().Stop(QDateTime(QDate(2024, 6, 21), QTime(8, 30, 15)));
    ASSERT_EQ(audit("frmSaleOrder", RecentSale, true), 0);
    const QString stamp = value(QStringLiteral("select EditDate from SaleOrder where OrderNo = ?"), {RecentSale});
    EXPECT_EQ(value(QStringLiteral("select EditDate from Goods where GoodsNo = 3")), stamp);
    EXPECT_EQ(value(QStringLiteral("select EditDate from Account where AccountNo = 1")),
              QStringLiteral("2024-06-20 18:00:00")); // no money moved
}
