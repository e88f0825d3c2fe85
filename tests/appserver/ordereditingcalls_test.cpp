// The stand-in's answers to the calls a new or edited order makes, over the demo account set:
// the largest order number of a module, another order of the same business month, the
// employees' salary amounts, a new order's need-scan default and the last manufacture order
// of a product, each for an ordinary case, a case with nothing to find and a refused one; and
// the module reads of order editing (a "top 1 " field list for copied values, IsNull
// conditions, the partner's orders and payments, a parent's warehouse, whole modules).
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class OrderEditingCalls : public ::testing::Test {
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
        const TModuleClass *m =
            methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    TSqliteDatabase &db() { return methods->Store().Database(code); }

    static void Load(const TRpcPacket &packet, TClientDataSet &rows)
    {
        const std::optional<QByteArray> bytes = DecompressVariantData(packet);
        ASSERT_TRUE(bytes.has_value());
        rows.SetData(*bytes);
    }
    // Rows of table 1 of a module as QueryModuleDataWithResult asks for them.
    void Query(const char *moduleCode, const QString &where, const QString &fieldList, const QString &orderBy,
               TClientDataSet &rows)
    {
        Load(methods->InterfaceGetModuleSqlFieldData(version, code, no(moduleCode), 1, where, {}, fieldList,
                                                     orderBy),
             rows);
    }
    static QString Text(TClientDataSet &rows, const char *field)
    {
        return rows.FieldByName(QLatin1StringView(field)).AsString();
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

} // namespace

// ---- 46: the largest order number ---------------------------------------------------------

TEST_F(OrderEditingCalls, LargestOrderNumberOfTheModuleOrNone)
{
    const struct {
        const char *module;
        qint64 largest;
    } cases[] = {
        {"frmSaleOrder", 2406180002},
        {"frmPurchaseOrder", 2406170001},
        {"frmEmployeeSalaryOrder", 2406100001},
        // Transfers in share the table of transfers out.
        {"frmAllocateInOrder", 2406050001},
        {"frmGoodsOutsourcingManufactureOrder", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(methods->ServerGetMaxOrderNo(version, code, no(c.module)), c.largest);
    }
    db().Run(
        QStringLiteral("insert into GoodsOutsourcingManufactureOrder (OrderNo, OrderDate) values (?, ?)"),
        {qint64(2406200007), QStringLiteral("2024-06-20")});
    EXPECT_EQ(methods->ServerGetMaxOrderNo(version, code, no("frmGoodsOutsourcingManufactureOrder")),
              2406200007);
}

TEST_F(OrderEditingCalls, LargestOrderNumberRefusedForModulesWithoutOrders)
{
    EXPECT_THROW(methods->ServerGetMaxOrderNo(version, code, no("frmGoods")), EServerError);
    EXPECT_THROW(methods->ServerGetMaxOrderNo(version, code, no("frmReportSaleOrder")), EServerError);
    EXPECT_ANY_THROW(methods->ServerGetMaxOrderNo(version, code, 99999));
}

// ---- 49: another order of the same business year and month ---------------------------------

TEST_F(OrderEditingCalls, AnotherOrderOfTheSameMonthIsTheSmallestOtherNumber)
{
    // A second payroll of May 2024 beside the demo's 2406100001.
    db().Run(
        QStringLiteral("insert into EmployeeSalaryOrder (OrderNo, OrderDate, BusinessYear, BusinessMonth) "
                       "values (2406200001, '2024-06-20', 2024, 5)"));
    const struct {
        const char *module;
        int year, month;
        qint64 orderNo, another;
        const char *why;
    } cases[] = {
        {"frmEmployeeSalaryOrder", 2024, 5, 0, 2406100001, "a new order: the smallest of the month"},
        {"frmEmployeeSalaryOrder", 2024, 5, 2406100001, 2406200001, "the order itself is never the other"},
        {"frmEmployeeSalaryOrder", 2024, 5, 2406200001, 2406100001, "the other one"},
        {"frmEmployeeSalaryOrder", 2024, 6, 0, 0, "no payroll of June"},
        {"frmEmployeeSalaryOrder", 2023, 5, 0, 0, "nor of May of another year"},
        {"frmFixedExpenseOrder", 2024, 6, 0, 2406050001, "fixed expenses of June"},
        {"frmFixedExpenseOrder", 2024, 6, 2406050001, 0, "the only one of its month"},
        {"frmFixedIncomeOrder", 2024, 6, 0, 2406050001, "fixed income of June"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        qint64 another = -1;
        EXPECT_EQ(methods->ServerGetAnotherOrderOfThisYearMonth(version, code, no(c.module), c.year, c.month,
                                                                c.orderNo, another),
                  0);
        EXPECT_EQ(another, c.another);
    }
}

TEST_F(OrderEditingCalls, AnotherOrderOfTheMonthRefusedWithoutBusinessMonths)
{
    qint64 another = 0;
    for (const char *module : {"frmSaleOrder", "frmGoods"}) {
        SCOPED_TRACE(module);
        EXPECT_THROW(
            methods->ServerGetAnotherOrderOfThisYearMonth(version, code, no(module), 2024, 6, 0, another),
            EServerError);
    }
}

// ---- 56: the employees' salary amounts -------------------------------------------------------

TEST_F(OrderEditingCalls, SalaryAmountsOfEveryEmployeeStillEmployed)
{
    TClientDataSet rows;
    Load(methods->GetEmployeeSalaryAmount(version, code, 2024, 6), rows);
    // The key and the payroll amounts the employee table keeps; nothing else of the employee.
    EXPECT_EQ(rows.FieldNames(), (QStringList{"EmployeeNo", "BasicSalaryAmount", "SocialInsuranceAmount",
                                              "PublicAccumulationFundAmount", "SubsidyAmount"}));
    QStringList employees;
    for (rows.First(); !rows.Eof(); rows.Next())
        employees << Text(rows, "EmployeeNo");
    // 0009 is stopped: no row, so the payroll empties his amounts.
    EXPECT_EQ(employees, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));

    // Wang Jianguo earns 15000, social insurance 10.5 %, housing fund 12 %, allowance 300.
    ASSERT_TRUE(rows.Locate(QStringLiteral("EmployeeNo"), 2, {}));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("BasicSalaryAmount")).AsCurrency(), Money("15000"));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("SocialInsuranceAmount")).AsCurrency(), Money("1575"));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("PublicAccumulationFundAmount")).AsCurrency(), Money("1800"));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("SubsidyAmount")).AsCurrency(), Money("300"));
    // The administrator has no salary data: his amounts travel empty, not as 0.
    ASSERT_TRUE(rows.Locate(QStringLiteral("EmployeeNo"), 1, {}));
    for (const char *amount :
         {"BasicSalaryAmount", "SocialInsuranceAmount", "PublicAccumulationFundAmount", "SubsidyAmount"})
        EXPECT_TRUE(rows.FieldByName(QLatin1StringView(amount)).IsNull()) << amount;

    // An employee who leaves drops out; every valid month answers the same standing amounts.
    db().Run(QStringLiteral("update Employee set StopFlag = 1 where EmployeeNo = 8"));
    TClientDataSet may;
    Load(methods->GetEmployeeSalaryAmount(version, code, 2024, 5), may);
    EXPECT_EQ(may.RecordCount(), 7);
    EXPECT_FALSE(may.Locate(QStringLiteral("EmployeeNo"), 8, {}));
}

TEST_F(OrderEditingCalls, SalaryAmountsRefusedForNoMonth)
{
    for (const auto &[year, month] : {std::pair{2024, 0}, std::pair{2024, 13}, std::pair{0, 6}}) {
        SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
        EXPECT_THROW(methods->GetEmployeeSalaryAmount(version, code, year, month), EServerError);
    }
}

// ---- 69: the need-scan default ---------------------------------------------------------------

TEST_F(OrderEditingCalls, NeedScanDefaultIsTheModulesScanSetting)
{
    const struct {
        const char *module;
        bool scan;
    } cases[] = {
        {"frmSaleOrder", true},      {"frmPurchaseOrder", true}, {"frmAllocateOutOrder", true},
        {"frmSalePlanOrder", false}, {"frmRetailOrder", false},  {"frmEmployeeSalaryOrder", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(methods->ServerOrderModuleDefaultNeedScanFlag(version, code, no(c.module)), c.scan);
    }
    EXPECT_THROW(methods->ServerOrderModuleDefaultNeedScanFlag(version, code, no("frmCustomer")),
                 EServerError);
    EXPECT_ANY_THROW(methods->ServerOrderModuleDefaultNeedScanFlag(version, code, 99999));
}

// ---- 82: the last manufacture order of a product ---------------------------------------------

TEST_F(OrderEditingCalls, LastManufactureOrderOfAProduct)
{
    const qint32 manufacture = no("frmGoodsManufactureOrder");
    qint64 orderNo = -1;
    TCurrency quantity = Money("-1");
    qint32 days = -1;
    // The demo's manufacture order of G001: 200 pieces from 2024-06-11 to 2024-06-21.
    ASSERT_TRUE(methods->InterfaceGetLastManufactureOrder_PlanFinishDays(version, code, manufacture, 1,
                                                                         orderNo, quantity, days));
    EXPECT_EQ(orderNo, 2406110001);
    EXPECT_EQ(quantity, Money("200"));
    EXPECT_EQ(days, 10);

    // None for a product never made, and none in a module without orders.
    for (const auto &[module, product] :
         {std::pair{manufacture, 7}, std::pair{no("frmGoodsOutsourcingManufactureOrder"), 1}}) {
        orderNo = -1, quantity = Money("-1"), days = -1;
        EXPECT_FALSE(methods->InterfaceGetLastManufactureOrder_PlanFinishDays(version, code, module, product,
                                                                              orderNo, quantity, days));
        EXPECT_EQ(orderNo, 0);
        EXPECT_EQ(quantity, TCurrency{});
        EXPECT_EQ(days, 0);
    }
}

TEST_F(OrderEditingCalls, LastManufactureOrderIsTheNewestByDateThenByNumber)
{
    const qint32 manufacture = no("frmGoodsManufactureOrder");
    const auto add = [&](qint64 number, const char *date, const QVariant &finish, const char *sum) {
        db().Run(QStringLiteral(
                     "insert into GoodsManufactureOrder (OrderNo, OrderDate, ManufactureProductGoodsNo, "
                     "PlanFinishDate, SumQuantity) values (?, ?, 1, ?, ?)"),
                 {number, QString::fromLatin1(date), finish, QString::fromLatin1(sum)});
    };
    const auto last = [&](qint64 &orderNo, TCurrency &quantity, qint32 &days) {
        return methods->InterfaceGetLastManufactureOrder_PlanFinishDays(version, code, manufacture, 1,
                                                                        orderNo, quantity, days);
    };
    qint64 orderNo = 0;
    TCurrency quantity;
    qint32 days = 0;
    // A larger number dated earlier loses to the newer date.
    add(2406300001, "2024-06-05", QStringLiteral("2024-06-06"), "1");
    add(2406190001, "2024-06-19", QStringLiteral("2024-06-22"), "120");
    ASSERT_TRUE(last(orderNo, quantity, days));
    EXPECT_EQ(orderNo, 2406190001);
    EXPECT_EQ(quantity, Money("120"));
    EXPECT_EQ(days, 3);
    // Of one date the larger number; without a planned finish no days.
    add(2406190002, "2024-06-19", QVariant(), "500");
    ASSERT_TRUE(last(orderNo, quantity, days));
    EXPECT_EQ(orderNo, 2406190002);
    EXPECT_EQ(quantity, Money("500"));
    EXPECT_EQ(days, 0);
}

TEST_F(OrderEditingCalls, LastManufactureOrderRefusedOutsideManufactureAndItsMisspelledTwin)
{
    qint64 orderNo = 0;
    TCurrency quantity;
    qint32 days = 0;
    EXPECT_THROW(methods->InterfaceGetLastManufactureOrder_PlanFinishDays(version, code, no("frmSaleOrder"),
                                                                          1, orderNo, quantity, days),
                 EServerError);
    EXPECT_ANY_THROW(methods->InterfaceGerLastManufactureOrder_PlanFinishDays(
        version, code, no("frmGoodsManufactureOrder"), 1, orderNo, quantity, days));
}

// ---- the module reads of order editing -------------------------------------------------------

// A new sale order of the administrator copies from his newest order: by date, then by number.
TEST_F(OrderEditingCalls, TopOneFieldListReadsTheLastOrderForCopiedValues)
{
    TClientDataSet rows;
    Query("frmSaleOrder", QStringLiteral("a.CreatorNo=1"),
          QStringLiteral("top 1 a.OrderNo,a.CustomerNo,a.WarehouseNo,a.DepartmentNo,a.EmployeeNo"),
          QStringLiteral("a.OrderDate desc,a.OrderNo desc"), rows);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(Text(rows, "OrderNo"), QStringLiteral("2406180002"));
    EXPECT_EQ(Text(rows, "CustomerNo"), QStringLiteral("5"));
    EXPECT_EQ(Text(rows, "WarehouseNo"), QStringLiteral("2"));
    EXPECT_EQ(Text(rows, "DepartmentNo"), QStringLiteral("7"));
    EXPECT_EQ(Text(rows, "EmployeeNo"), QStringLiteral("8"));

    // Another employee has made no sale order: nothing to copy.
    TClientDataSet none;
    Query("frmSaleOrder", QStringLiteral("a.CreatorNo=2"), QStringLiteral("top 1 a.OrderNo,a.CustomerNo"),
          QStringLiteral("a.OrderDate desc,a.OrderNo desc"), none);
    EXPECT_EQ(none.RecordCount(), 0);
}

// The payment panel of supplier S005: goods received for 1,000 and 500, 600 paid before.
TEST_F(OrderEditingCalls, PartnerOrdersAndPaymentsWithIsNullConditions)
{
    const struct {
        const char *module;
        const char *where;
        const char *fields;
        const char *amountField;
        QStringList amounts;
    } cases[] = {
        {"frmPurchaseOrder",
         "a.AuditFlag=1 and SupplierNo=5",
         "OrderNo,OrderDate,SumQuantity,TotalAmount,Remark",
         "TotalAmount",
         {"1000", "500"}},
        {"frmPurchaseOrder",
         "IsNull(a.AuditFlag,0)=1 and IsNull(a.SupplierNo,0)=5",
         "OrderNo,OrderDate,SumQuantity,TotalAmount,Remark",
         "TotalAmount",
         {"1000", "500"}},
        {"frmPurchaseReturnOrder",
         "a.AuditFlag=1 and SupplierNo=5",
         "OrderNo,OrderDate,SumQuantity,TotalAmount,Remark",
         "TotalAmount",
         {}},
        {"frmPayToSupplierOrder",
         "a.AuditFlag=1 and SupplierNo=5",
         "OrderNo,OrderDate,SumAmount,Remark",
         "SumAmount",
         {"600"}},
        {"frmPayToSupplierOrder",
         "IsNull(a.AuditFlag,0)=0 and SupplierNo=5",
         "OrderNo,SumAmount",
         "SumAmount",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + ": " + c.where);
        TClientDataSet rows;
        Query(c.module, QString::fromLatin1(c.where), QString::fromLatin1(c.fields),
              QStringLiteral("a.OrderNo"), rows);
        QStringList amounts;
        for (rows.First(); !rows.Eof(); rows.Next())
            amounts << rows.FieldByName(QLatin1StringView(c.amountField)).AsCurrency().toString();
        EXPECT_EQ(amounts, c.amounts);
    }
}

// A return order without a warehouse takes its parent's.
TEST_F(OrderEditingCalls, ParentWarehouseOfAReturnOrder)
{
    TClientDataSet returned;
    Query("frmSaleReturnOrder", QStringLiteral("a.OrderNo=2406190001"),
          QStringLiteral("a.WarehouseNo,a.ParentOrderNo"), {}, returned);
    ASSERT_EQ(returned.RecordCount(), 1);
    EXPECT_TRUE(returned.FieldByName(QStringLiteral("WarehouseNo")).IsNull());
    const QString parent = Text(returned, "ParentOrderNo");
    EXPECT_EQ(parent, QStringLiteral("2406120001"));

    TClientDataSet rows;
    Query("frmSaleOrder", QStringLiteral("OrderNo=") + parent, QStringLiteral("WarehouseNo"), {}, rows);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(Text(rows, "WarehouseNo"), QStringLiteral("1"));
}

// A payroll's rows come from every employee record, the stopped one too; the deposit rate of
// points is a system parameter.
TEST_F(OrderEditingCalls, WholeModuleRowsAndTheDepositRate)
{
    TClientDataSet employees;
    Load(methods->InterfaceGetModuleSqlData(version, code, no("frmEmployee"), 1, {}, {}), employees);
    EXPECT_EQ(employees.RecordCount(), 9);
    EXPECT_TRUE(employees.Locate(QStringLiteral("EmployeeNo"), 9, {}));

    EXPECT_EQ(methods->InterfaceGetSystemParameter(version, code,
                                                   QStringLiteral("CustomerPointsExchangeDepositOrderRate")),
              QStringLiteral("0.01"));
}

// The client's bare names of the order table's own columns read that table; aliases, other
// names, functions and subqueries stay as written.
TEST(OrderEditingFragments, BareNamesOfTheOwnTableAreQualified)
{
    const auto own = [](QStringView name) {
        for (const char *column : {"OrderNo", "OrderDate", "Remark", "WarehouseNo", "AuditFlag", "Amount"})
            if (name.compare(QLatin1StringView(column), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const struct {
        const char *fragment;
        const char *qualified;
    } cases[] = {
        {"OrderNo,OrderDate,Remark", "a.OrderNo,a.OrderDate,a.Remark"},
        {"top 1 OrderNo, WarehouseNo", "top 1 a.OrderNo, a.WarehouseNo"},
        {"top 1 a.OrderNo,b.Remark", "top 1 a.OrderNo,b.Remark"},
        {"IsNull(AuditFlag,0)=1 and SupplierNo=5", "IsNull(a.AuditFlag,0)=1 and SupplierNo=5"},
        {"sum(Amount) Amount, Remark as Note", "sum(a.Amount) Amount, a.Remark as Note"},
        {"OrderDate desc, OrderNo desc", "a.OrderDate desc, a.OrderNo desc"},
        {"Remark like '%Remark%'", "a.Remark like '%Remark%'"},
        {"OrderNo in (select OrderNo from SaleOrderDetail)", "OrderNo in (select OrderNo from SaleOrderDetail)"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(TModuleQuery::QualifiedOwnColumns(QString::fromLatin1(c.fragment), QStringLiteral("a"), own),
                  QString::fromLatin1(c.qualified));
    }
}
