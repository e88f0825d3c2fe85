// Salary orders: a row's pre-tax amount, tax and net pay from its ten amounts and its tax
// rate; the employees' amounts copied into the detail rows (an employee without amounts gets
// Null, not 0, in the amount fields, fields without amounts keep their values, and the
// detail's current row, scroll handler and views come back on every way out); and the same
// against the stand-in's amounts of a business month.
#include "orders/editing/employeesalary.h"

#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/planningcalls.h"
#include "tests/foundation/testdatasets.h"
#include "tests/orders/ordertesting.h"

#include <gtest/gtest.h>

namespace {

TCurrency C(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

QVariant Money(const char *text)
{
    return QVariant::fromValue(C(text).toDouble());
}

// The roles of a salary module, as the salary order names them.
TModuleClass SalaryModule()
{
    TModuleClass m;
    m.ModuleNo = 18;
    m.ModuleCode = QStringLiteral("frmEmployeeSalaryOrder");
    m.PreTaxAmountField = QStringLiteral("PreTaxAmount");
    m.TaxRateField = QStringLiteral("TaxRate");
    m.TaxAmountField = QStringLiteral("TaxAmount");
    m.AccountPaymentAmountField = QStringLiteral("Amount");
    return m;
}

// A salary detail: the employee, the ten amounts, the tax rate, the three results and a
// remark the server never sends.
void DefineSalaryDetail(TClientDataSet &detail)
{
    detail.FieldDefs().Clear();
    detail.FieldDefs().Add(QStringLiteral("EmployeeNo"), TFieldType::Integer, 0);
    for (const QString &name : SalaryAmountFieldList())
        detail.FieldDefs().Add(name, TFieldType::Currency, 0);
    for (const char *name : {"TaxRate", "PreTaxAmount", "TaxAmount", "Amount"})
        detail.FieldDefs().Add(QString::fromLatin1(name), TFieldType::Currency, 0);
    detail.FieldDefs().Add(QStringLiteral("Remark"), TFieldType::String, 40);
    detail.CreateDataSet();
}

TCurrency Value(const TClientDataSet &ds, const char *field)
{
    return ds.FieldByName(QString::fromLatin1(field)).AsCurrency();
}

TEST(EmployeeSalary, TheTenAmountFieldsInTheirOrder)
{
    const QStringList expected{
        QStringLiteral("BasicSalaryAmount"),     QStringLiteral("SaleWageAmount"),
        QStringLiteral("PieceWageAmount"),       QStringLiteral("HourlyWageAmount"),
        QStringLiteral("SocialInsuranceAmount"), QStringLiteral("PublicAccumulationFundAmount"),
        QStringLiteral("SubsidyAmount"),         QStringLiteral("BonusAmount"),
        QStringLiteral("OtherAmount"),           QStringLiteral("DeductionAmount"),
    };
    EXPECT_EQ(SalaryAmountFieldList(), expected);
}

TEST(EmployeeSalary, RowResultsFollowItsAmountsAndRate)
{
    const TModuleClass module = SalaryModule();
    const struct {
        const char *name;
        std::vector<std::pair<const char *, const char *>> values; // field, amount (nullptr: Null)
        const char *preTax, *tax, *net;
    } cases[] = {
        {"worked case",
         {{"BasicSalaryAmount", "5000"}, {"SaleWageAmount", "1000"}, {"SocialInsuranceAmount", "500"},
          {"DeductionAmount", "100"}, {"TaxRate", "10"}},
         "5400", "540", "4860"},
        {"tax tie at four decimals", {{"BasicSalaryAmount", "1000.05"}, {"TaxRate", "0.5"}}, "1000.05", "5.0002",
         "995.0498"},
        {"a rate of 0: net equals pre-tax", {{"BasicSalaryAmount", "5000"}, {"BonusAmount", "300"}, {"TaxRate", "0"}},
         "5300", "0", "5300"},
        {"no rate at all", {{"BasicSalaryAmount", "5000"}, {"TaxRate", nullptr}}, "5000", "0", "5000"},
        {"every term with its sign",
         {{"BasicSalaryAmount", "1"}, {"SaleWageAmount", "2"}, {"PieceWageAmount", "4"}, {"HourlyWageAmount", "8"},
          {"SocialInsuranceAmount", "16"}, {"PublicAccumulationFundAmount", "32"}, {"SubsidyAmount", "64"},
          {"BonusAmount", "128"}, {"OtherAmount", "256"}, {"DeductionAmount", "512"}, {"TaxRate", "10"}},
         "-97", "-9.7", "-87.3"},
        {"empty terms count as 0", {{"HourlyWageAmount", "800"}, {"DeductionAmount", nullptr}, {"TaxRate", "3"}},
         "800", "24", "776"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet detail;
        DefineSalaryDetail(detail);
        detail.Append();
        for (const auto &[field, amount] : c.values) {
            TField &f = detail.FieldByName(QString::fromLatin1(field));
            if (amount)
                f.SetAsCurrency(C(amount));
            else
                f.Clear();
        }
        TEmployeeSalaryClass::SumEmployeeSalaryAmount(module, detail.FieldByName(QStringLiteral("BasicSalaryAmount")));
        EXPECT_EQ(Value(detail, "PreTaxAmount"), C(c.preTax));
        EXPECT_EQ(Value(detail, "TaxAmount"), C(c.tax));
        EXPECT_EQ(Value(detail, "Amount"), C(c.net));
    }
}

TEST(EmployeeSalary, RowResultsSkipFieldsTheDetailLacks)
{
    TModuleClass module = SalaryModule();
    module.TaxAmountField.clear();
    TClientDataSet detail;
    defineFields(detail, {{"BasicSalaryAmount", TFieldType::Currency}, {"TaxRate", TFieldType::Currency},
                          {"PreTaxAmount", TFieldType::Currency}});
    detail.Append();
    detail.FieldByName(QStringLiteral("BasicSalaryAmount")).SetAsCurrency(C("100"));
    detail.FieldByName(QStringLiteral("TaxRate")).SetAsCurrency(C("10"));
    detail.Post();
    // Called on a browsing row: the row is put into edit to take the results.
    TEmployeeSalaryClass::SumEmployeeSalaryAmount(module, detail.FieldByName(QStringLiteral("TaxRate")));
    EXPECT_EQ(Value(detail, "PreTaxAmount"), C("100"));
}

// Copying amounts into the detail rows, on amounts made by hand.
class EmployeeSalaryCopy : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        DefineSalaryDetail(detail);
        // Employees 1 and 3 have amounts; 2 has none. Every amount starts at 7.
        for (int employee : {1, 2, 3}) {
            detail.Append();
            detail.FieldByName(QStringLiteral("EmployeeNo")).SetAsInteger(employee);
            for (const QString &name : SalaryAmountFieldList())
                detail.FieldByName(name).SetAsCurrency(C("7"));
            detail.FieldByName(QStringLiteral("Remark")).SetAsString(QStringLiteral("kept"));
            detail.Post();
        }
        defineFields(amounts, {{"EmployeeNo", TFieldType::Integer},
                               {"BasicSalaryAmount", TFieldType::Currency},
                               {"SocialInsuranceAmount", TFieldType::Currency},
                               {"SubsidyAmount", TFieldType::Currency}});
        appendRows(amounts, {{3, Money("3000"), Money("300"), QVariant()}, {1, Money("5000"), Money("500"), Money("50")}});
    }

    bool IsNull(int row, const char *field)
    {
        detail.SetRecNo(row);
        return detail.FieldByName(QString::fromLatin1(field)).IsNull();
    }
    TCurrency At(int row, const char *field)
    {
        detail.SetRecNo(row);
        return Value(detail, field);
    }
    QString TextAt(int row, const char *field)
    {
        detail.SetRecNo(row);
        return detail.FieldByName(QString::fromLatin1(field)).AsString();
    }

    TShellTestContext env;
    TModuleClass module = SalaryModule();
    TClientDataSet detail;
    TClientDataSet amounts;
};

TEST_F(EmployeeSalaryCopy, FoundEmployeesGetTheirAmountsAbsentOnesNull)
{
    ApplyEmployeeSalaryAmounts(env.context, module, 2, amounts, detail);

    EXPECT_EQ(At(1, "BasicSalaryAmount"), C("5000"));
    EXPECT_EQ(At(1, "SocialInsuranceAmount"), C("500"));
    EXPECT_EQ(At(1, "SubsidyAmount"), C("50"));
    EXPECT_EQ(At(3, "BasicSalaryAmount"), C("3000"));
    EXPECT_EQ(At(3, "SocialInsuranceAmount"), C("300"));
    EXPECT_TRUE(IsNull(3, "SubsidyAmount")); // the server's Null is copied as Null
    // Employee 2 is not among the amounts: Null, not 0, in every field the amounts carry.
    for (const char *field : {"BasicSalaryAmount", "SocialInsuranceAmount", "SubsidyAmount"}) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(IsNull(2, field));
    }
    // Fields the amounts do not carry keep their values on every row.
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        for (const char *field : {"SaleWageAmount", "PieceWageAmount", "HourlyWageAmount", "BonusAmount",
                                  "PublicAccumulationFundAmount", "OtherAmount", "DeductionAmount"})
            EXPECT_EQ(At(row, field), C("7")) << field;
        EXPECT_EQ(TextAt(row, "Remark"), QStringLiteral("kept"));
        detail.SetRecNo(row);
        EXPECT_EQ(detail.State(), TDataSetState::Browse);
    }
}

TEST_F(EmployeeSalaryCopy, EmployeeNumbersMatchAsText)
{
    // Amounts whose employee numbers come as text still find the employee.
    TClientDataSet textKeys;
    defineFields(textKeys, {{"EmployeeNo", TFieldType::String}, {"BasicSalaryAmount", TFieldType::Currency}});
    appendRows(textKeys, {{QStringLiteral("2"), Money("1234.5")}});
    ApplyEmployeeSalaryAmounts(env.context, module, 2, textKeys, detail);
    EXPECT_EQ(At(2, "BasicSalaryAmount"), C("1234.5"));
    EXPECT_TRUE(IsNull(1, "BasicSalaryAmount"));
    EXPECT_TRUE(IsNull(3, "BasicSalaryAmount"));
}

TEST_F(EmployeeSalaryCopy, NoAmountsChangeNothing)
{
    TClientDataSet none; // no answer: closed
    ApplyEmployeeSalaryAmounts(env.context, module, 2, none, detail);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(At(row, "BasicSalaryAmount"), C("7")) << row;
}

TEST_F(EmployeeSalaryCopy, CurrentRowHandlerAndViewsComeBack)
{
    detail.SetRecNo(2);
    TScrollCounter scrolls(detail);
    ApplyEmployeeSalaryAmounts(env.context, module, 2, amounts, detail);
    EXPECT_EQ(detail.RecNo(), 2);
    EXPECT_EQ(scrolls.count, 0); // the walk and the way back run without the handler
    EXPECT_FALSE(detail.ControlsDisabled());
    detail.Next();
    EXPECT_EQ(scrolls.count, 1); // installed again
}

TEST_F(EmployeeSalaryCopy, CurrentRowHandlerAndViewsComeBackAfterAFailure)
{
    // Employee 3's amount is no number: copying it fails half way through the walk.
    TClientDataSet broken;
    defineFields(broken, {{"EmployeeNo", TFieldType::Integer}, {"BasicSalaryAmount", TFieldType::String}});
    appendRows(broken, {{1, QStringLiteral("100")}, {3, QStringLiteral("not a number")}});
    detail.SetRecNo(2);
    TScrollCounter scrolls(detail);
    EXPECT_ANY_THROW(ApplyEmployeeSalaryAmounts(env.context, module, 2, broken, detail));
    EXPECT_EQ(detail.RecNo(), 2);
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_FALSE(detail.ControlsDisabled());
    detail.Next();
    EXPECT_EQ(scrolls.count, 1);
    EXPECT_EQ(At(1, "BasicSalaryAmount"), C("100"));
}

// The amounts of a business month as the stand-in computes them.
class EmployeeSalaryStandIn : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
    }
};

TEST_F(EmployeeSalaryStandIn, DetailRowsGetTheServersAmountsOfTheMonth)
{
    TPacketVariant packet;
    CallGetEmployeeSalaryAmount(ctx().Call, 2024, 6, packet);
    TClientDataSet expected;
    expected.SetData(packet ? QByteArrayView(*packet) : QByteArrayView());
    if (!expected.Active() || expected.IsEmpty())
        GTEST_SKIP() << "the stand-in does not answer the employees' salary amounts yet";
    ASSERT_NE(expected.FindField(QStringLiteral("EmployeeNo")), nullptr);
    ASSERT_NE(expected.FindField(QStringLiteral("BasicSalaryAmount")), nullptr);
    expected.First();
    const int employee = expected.FieldByName(QStringLiteral("EmployeeNo")).AsInteger();

    TClientDataSet detail;
    DefineSalaryDetail(detail);
    for (int no : {employee, 999999}) {
        detail.Append();
        detail.FieldByName(QStringLiteral("EmployeeNo")).SetAsInteger(no);
        for (const QString &name : SalaryAmountFieldList())
            detail.FieldByName(name).SetAsCurrency(C("7"));
        detail.Post();
    }
    detail.First();
    LoadEmployeeSalaryAmounts(ctx(), module(QStringLiteral("frmEmployeeSalaryOrder")), 2, 2024, detail, 6);
    EXPECT_EQ(detail.RecNo(), 1);
    for (const QString &name : SalaryAmountFieldList()) {
        SCOPED_TRACE(name.toStdString());
        const TField *sent = expected.FindField(name);
        detail.SetRecNo(1);
        const TField &first = detail.FieldByName(name);
        if (!sent) {
            EXPECT_EQ(first.AsCurrency(), C("7")); // not sent: kept
            detail.SetRecNo(2);
            EXPECT_EQ(detail.FieldByName(name).AsCurrency(), C("7"));
            continue;
        }
        EXPECT_EQ(first.IsNull(), sent->IsNull());
        EXPECT_EQ(first.AsCurrency(), sent->AsCurrency());
        detail.SetRecNo(2);
        EXPECT_TRUE(detail.FieldByName(name).IsNull()); // no such employee: Null, not 0
    }
}

} // namespace
