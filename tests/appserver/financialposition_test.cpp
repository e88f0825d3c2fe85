// The stand-in's balance-sheet lines: the balances of audited orders dated before the
// beginning and before the end of a period, over a small ledger written into a fresh
// account set (money per payment row with transfers netting out, what customers owe, what
// is owed to suppliers), the lines the demo answers from the server's settings, the period
// refused when it begins after it ends, and the report's structure with no rows.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace {

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

double Day(int year, int month, int day)
{
    return TDateTimeValue::fromDateTime(year, month, day);
}

struct TLine {
    bool asset = false;
    TCurrency beginning, ending;
};

class FinancialPositionMethod : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
    }

    qint64 Demo()
    {
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        EXPECT_TRUE(demo.has_value());
        return demo ? demo->code : 0;
    }
    qint64 NewLedger()
    {
        EXPECT_EQ(methods->ServerCreateUserDatabase(version, "Ledger", "pw", "公司", "tel", "web", true, true, true),
                  QString());
        const auto set = methods->Registry().FindByName(QStringLiteral("Ledger"));
        EXPECT_TRUE(set.has_value());
        return set ? set->code : 0;
    }

    // The reply's lines by code, in reply order in `codes`.
    std::map<QString, TLine> Lines(qint64 code, double begin, double end, QStringList *codes = nullptr)
    {
        const TRpcPacket packet = methods->InterfaceGetStatementOfFinancialPosition(version, code, begin, end);
        const std::optional<QByteArray> bytes = DecompressVariantData(packet);
        EXPECT_TRUE(bytes.has_value());
        std::map<QString, TLine> lines;
        if (!bytes)
            return lines;
        TClientDataSet rows;
        rows.SetData(*bytes);
        EXPECT_EQ(rows.FieldByName("Code").DataType(), TFieldType::WideString);
        EXPECT_EQ(rows.FieldByName("IsAsset").DataType(), TFieldType::Boolean);
        EXPECT_EQ(rows.FieldByName("BeginningAmount").DataType(), TFieldType::Currency);
        EXPECT_EQ(rows.FieldByName("EndingAmount").DataType(), TFieldType::Currency);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString c = rows.FieldByName("Code").AsString();
            if (codes)
                *codes << c;
            lines[c] = {rows.FieldByName("IsAsset").AsBoolean(), rows.FieldByName("BeginningAmount").AsCurrency(),
                        rows.FieldByName("EndingAmount").AsCurrency()};
        }
        return lines;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
};

} // namespace

TEST_F(FinancialPositionMethod, BalancesOfAuditedOrdersBeforeEachDate)
{
    const qint64 code = NewLedger();
    TSqliteDatabase &db = methods->Store().Database(code);
    // Money: opening balance 1000 on account 1; a transfer of 300 to account 2 (no money
    // leaves the company); a receipt of 200 and a payment of 150 in February; an unaudited
    // receipt that counts nowhere.
    db.Exec("insert into InitializeAccountAmountOrder (OrderNo, OrderDate, AuditFlag, SumAmount) values "
            "(1, '2024-01-05', 1, 1000)");
    db.Exec("insert into InitializeAccountAmountOrderDetail (OrderNo, SerialNo, AccountNo, Amount) values "
            "(1, 1, 1, 1000)");
    db.Exec("insert into TransferAccountOrder (OrderNo, OrderDate, AuditFlag, SumAmount) values "
            "(2, '2024-01-10', 1, 300)");
    db.Exec("insert into TransferAccountOrderDetail (OrderNo, SerialNo, AccountNo, ToAccountNo, Amount) values "
            "(2, 1, 1, 2, 300)");
    db.Exec("insert into CustomerPayOrder (OrderNo, OrderDate, AuditFlag, CustomerNo, SumAmount) values "
            "(3, '2024-02-05', 1, 1, 200), (4, '2024-01-08', 0, 1, 999)");
    db.Exec("insert into CustomerPayOrderDetail (OrderNo, SerialNo, AccountNo, Amount) values "
            "(3, 1, 2, 200), (4, 1, 2, 999)");
    db.Exec("insert into PayToSupplierOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount) values "
            "(5, '2024-02-04', 1, 1, 150)");
    db.Exec("insert into PayToSupplierOrderDetail (OrderNo, SerialNo, AccountNo, Amount) values (5, 1, 2, 150)");
    // Customers: a delivery of 500 with 20 of other costs (its total counts), an unaudited
    // one, a return on the first day of the period (after its beginning, before its end).
    db.Exec("insert into SaleOrder (OrderNo, OrderDate, AuditFlag, CustomerNo, SumAmount, TotalAmount) values "
            "(6, '2024-01-12', 1, 1, 500, 520), (7, '2024-01-15', 0, 1, 900, 900)");
    db.Exec("insert into SaleReturnOrder (OrderNo, OrderDate, AuditFlag, CustomerNo, SumAmount, TotalAmount) "
            "values (8, '2024-02-01', 1, 1, 100, 100)");
    // Suppliers: goods and materials received, goods sent back.
    db.Exec("insert into PurchaseOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount, TotalAmount) values "
            "(9, '2024-01-20', 1, 1, 700, 700)");
    db.Exec("insert into PurchaseMaterialOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount, TotalAmount) "
            "values (10, '2024-01-21', 1, 1, 50, 50)");
    db.Exec("insert into PurchaseReturnOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount, TotalAmount) "
            "values (11, '2024-02-02', 1, 1, 70, 70)");
    // Their rows move the stock's value by the cost each kept at its audit, never by what it
    // was sold for: in with the receipts (their amounts) and the customer's return (the
    // cost its delivery took out), out with the delivery (10 of the 35 received at 20.00:
    // 200.00, sold for 500.00) and the goods sent back (their amount); the unaudited
    // delivery moves nothing.
    db.Exec("insert into PurchaseOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Amount, "
            "CostAmount) values (9, 1, 1, 1, 1, 35, 700, 700)");
    db.Exec("insert into PurchaseMaterialOrderDetail (OrderNo, SerialNo, MaterialNo, Quantity, Amount, CostAmount) "
            "values (10, 1, 1, 10, 50, 50)");
    db.Exec("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Amount, CostAmount) "
            "values (6, 1, 1, 1, 1, 10, 500, 200), (7, 1, 1, 1, 1, 18, 900, null)");
    db.Exec("insert into SaleReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Amount, "
            "CostAmount) values (8, 1, 1, 1, 1, 2, 100, 40)");
    db.Exec("insert into PurchaseReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Amount, "
            "CostAmount) values (11, 1, 1, 1, 1, 3.5, 70, 70)");

    QStringList codes;
    const auto lines = Lines(code, Day(2024, 2, 1), Day(2024, 3, 1), &codes);
    EXPECT_EQ(codes, QStringList({"AccountAmount", "ReceivableAmount", "InventoryAmount", "FixedAssetsOriginalAmount",
                                  "FixedAssetsDepreciationAmount", "PayableAmount", "PayableSalaryAmount"}));
    struct Case {
        const char *code;
        bool asset;
        const char *beginning, *ending;
    } cases[] = {
        {"AccountAmount", true, "1000", "1050"},   // 1000 + 0 (transfer); + 200 − 150
        {"ReceivableAmount", true, "520", "220"},  // 520; − 100 returned − 200 received
        {"PayableAmount", false, "750", "530"},    // 700 + 50; − 70 returned − 150 paid
        {"InventoryAmount", true, "550", "520"},   // 700 + 50 − 200; + 40 taken back − 70 sent back
        // An account set other than the demo keeps none of these.
        {"FixedAssetsOriginalAmount", true, "0", "0"},
        {"FixedAssetsDepreciationAmount", true, "0", "0"},
        {"PayableSalaryAmount", false, "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(lines.count(QString::fromLatin1(c.code)), 1u);
        const TLine &line = lines.at(QString::fromLatin1(c.code));
        EXPECT_EQ(line.asset, c.asset);
        EXPECT_EQ(line.beginning, Money(c.beginning));
        EXPECT_EQ(line.ending, Money(c.ending));
    }

    // A period of one day sees the same balance at both ends; the day before the first order
    // sees nothing.
    const auto early = Lines(code, Day(2024, 1, 1), Day(2024, 1, 5));
    EXPECT_EQ(early.at("AccountAmount").ending, TCurrency());
    EXPECT_EQ(Lines(code, Day(2024, 1, 6), Day(2024, 1, 6)).at("AccountAmount").ending, Money("1000"));
}

TEST_F(FinancialPositionMethod, TheDemoAnswersSalariesAndFixedAssetsFromTheSettings)
{
    const auto lines = Lines(Demo(), Day(2024, 1, 1), Day(2024, 2, 1));
    EXPECT_EQ(lines.at("PayableSalaryAmount").beginning, Money("52400"));
    EXPECT_EQ(lines.at("PayableSalaryAmount").ending, Money("52400"));
    EXPECT_EQ(lines.at("FixedAssetsOriginalAmount").ending, Money("380000"));
    // Depreciation lowers the assets: negative.
    EXPECT_EQ(lines.at("FixedAssetsDepreciationAmount").beginning, Money("-45600"));
    EXPECT_EQ(lines.at("FixedAssetsDepreciationAmount").ending, Money("-45600"));
}

TEST_F(FinancialPositionMethod, APeriodThatBeginsAfterItEndsIsRefused)
{
    EXPECT_THROW(methods->InterfaceGetStatementOfFinancialPosition(version, Demo(), Day(2024, 2, 2),
                                                                   Day(2024, 2, 1)),
                 EServerError);
}

TEST_F(FinancialPositionMethod, TheReportsStructureHasItsTwelveTypedColumnsAndNoRows)
{
    const TModuleClass *report = methods->Model().Metadata().Modules.GetModuleByCode(
        QStringLiteral("frmReportStatementOfFinancialPosition"));
    ASSERT_NE(report, nullptr);
    const TRpcPacket packet =
        methods->InterfaceGetModuleSqlData(version, Demo(), report->ModuleNo, 1, QStringLiteral("0=1"), QString());
    const std::optional<QByteArray> bytes = DecompressVariantData(packet);
    ASSERT_TRUE(bytes.has_value());
    TClientDataSet rows;
    rows.SetData(*bytes);
    EXPECT_EQ(rows.RecordCount(), 0);
    for (const char *side : {"Asset", "Debt"}) {
        const QString s = QString::fromLatin1(side);
        for (const char *text : {"Code", "Name"}) {
            const TField *f = rows.FindField(s + QLatin1String(text));
            ASSERT_NE(f, nullptr) << side << text;
            EXPECT_TRUE(f->DataType() == TFieldType::String || f->DataType() == TFieldType::WideString)
                << side << text;
        }
        const TField *rowNo = rows.FindField(s + QStringLiteral("RowNo"));
        ASSERT_NE(rowNo, nullptr) << side;
        EXPECT_EQ(rowNo->DataType(), TFieldType::Integer) << side;
        for (const char *amount : {"BeginningAmount", "Amount", "EndingAmount"}) {
            const TField *f = rows.FindField(s + QLatin1String(amount));
            ASSERT_NE(f, nullptr) << side << amount;
            const TFieldType t = f->DataType();
            EXPECT_TRUE(t == TFieldType::Currency || t == TFieldType::BCD || t == TFieldType::FMTBcd)
                << side << amount << " " << FieldTypeName(t).toStdString();
        }
    }
}
