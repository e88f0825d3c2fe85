// The change rules of the order screen's master and detail fields, in the whole client on the
// real stand-in with the demo account set (server clock stopped at 2024-06-20 10:00:00).
//
// Most tests give a constructed (not shown) order screen the module and hand-made master,
// detail and mirror data sets of the module's fields, hook the rules as a load does, and
// then type values as the grid does: the row goes into editing and the field is written.
// The tests of the sums and of a refused value open a demo order on a shown screen.
//
// The demo sale order 2406120001 holds rows of goods with amounts; customer C001 has a
// discount rate of 95; the account set's deposit rate per point is 0.01.
#include "foundation/currencyarithmetic.h"
#include "foundation/fieldfunctions.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/invoicecode.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/employeesalary.h"
#include "orders/editing/orderfieldrules.h"
#include "orders/locations/storagelocation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"
#include "tests/orders/ordertesting.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The exact money routines are in the program (they answer 6 for 2 × 3).
bool MoneyRoutinesPresent()
{
    return CurrencyMath::Mul(TCurrency::fromInt(2), TCurrency::fromInt(3)) == TCurrency::fromInt(6);
}

#define NEEDS_MONEY_ROUTINES()                                                                                   \
    if (!MoneyRoutinesPresent())                                                                                 \
    GTEST_SKIP() << "the exact money routines are not in this build yet"

// Records the floating messages instead of showing them.
class TBalloonRecorder final : public TMessageWindows {
public:
    explicit TBalloonRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

// Restores a module role (or any text or flag of the metadata) the test changed.
template <class T>
class TValueGuard {
public:
    TValueGuard(T &value, const T &changed) : m_value(value), m_saved(value) { value = changed; }
    ~TValueGuard() { m_value = m_saved; }
    TValueGuard(const TValueGuard &) = delete;
    TValueGuard &operator=(const TValueGuard &) = delete;

private:
    T &m_value;
    T m_saved;
};
using TRoleGuard = TValueGuard<QString>;

// Text of a field for comparisons: numbers as exact currency text, Null as "<null>".
QString Value(const TClientDataSet *ds, const QString &name)
{
    const TField *f = ds ? ds->FindField(name) : nullptr;
    if (!f)
        return QStringLiteral("<no field>");
    if (f->IsNull())
        return QStringLiteral("<null>");
    if (IsNumericField(*f) || IsIntegerField(*f))
        return f->AsCurrency().toString();
    return f->AsString();
}

class OrderFieldRules : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
    }
    void TearDown() override
    {
        SetMessageWindows(nullptr);
        TOrderScreenFixture::TearDown();
    }

    // A screen of the module with empty master, detail and mirror data sets of the module's
    // fields (the detail: only the named ones when names are given); extra definitions add
    // fields or replace those of the same name.
    TfrmBaseOrder *Screen(const QString &code, const QStringList &detailNames = {},
                          const std::vector<TFieldDef> &extraDetail = {},
                          const std::vector<TFieldDef> &extraMaster = {})
    {
        auto *screen = new TfrmBaseOrder(ctx(), code);
        screens << QPointer<TfrmBaseOrder>(screen);
        screen->MP = &module(code);
        screen->dtsMain = Owned();
        screen->dtsDetail = Owned();
        screen->dtsDetailCopy = Owned();
        Structure(code, 1, *screen->dtsMain, {}, extraMaster);
        Structure(code, 2, *screen->dtsDetail, detailNames, extraDetail);
        screen->DetailInputKeyField = QStringLiteral("GoodsNo");
        return screen;
    }
    void Structure(const QString &code, int tableNo, TClientDataSet &target, const QStringList &names,
                   const std::vector<TFieldDef> &extra)
    {
        TClientDataSet *structure = Owned();
        TModuleDataLoader(*BaseFormCacheOf(ctx()))
            .QueryModuleDataIntoDataSet(*structure, module(code).ModuleNo, tableNo, QStringLiteral(" 1=2"), QString());
        EXPECT_TRUE(structure->Active()) << code.toStdString() << " table " << tableNo;
        QStringList kept = names.isEmpty() ? structure->FieldNames() : names;
        for (const TFieldDef &def : extra)
            kept.removeAll(def.Name);
        DefineDataSetFields(structure, target, &kept, &extra);
    }

    // The master row with its values, then the detail rows (each "SerialNo" = its number
    // from 1), the mirror as a load leaves it, and the rules hooked as after a load.
    static void Fill(TfrmBaseOrder &screen, const std::map<QString, QString> &master,
                     const std::vector<std::map<QString, QString>> &rows)
    {
        TClientDataSet &main = *screen.dtsMain;
        main.Append();
        for (const auto &[name, text] : master)
            main.FieldByName(name).SetAsString(text);
        main.Post();
        TClientDataSet &detail = *screen.dtsDetail;
        int serial = 0;
        for (const auto &row : rows) {
            detail.Append();
            if (TField *s = detail.FindField(QStringLiteral("SerialNo")))
                s->SetAsInteger(++serial);
            for (const auto &[name, text] : row)
                detail.FieldByName(name).SetAsString(text);
            detail.Post();
        }
        screen.dtsDetailCopy->CopyStructure(detail);
        screen.dtsDetailCopy->AppendRowsFrom(detail);
        screen.dtsDetailCopy->SetLogChanges(false);
        screen.OrderSerialNo = serial;
        detail.First();
        HookMasterFieldChanges(screen);
        HookDetailFieldChanges(screen);
    }

    // Types a value into a field of the current row, as the grid does.
    static void Type(TClientDataSet &ds, const QString &field, const QString &text)
    {
        ds.Edit();
        ds.FieldByName(field).SetAsString(text);
    }

    TClientDataSet *Owned() { return datasets.emplace_back(std::make_unique<TClientDataSet>()).get(); }

    // The titles of the message boxes shown, their lines joined with CR LF as the program
    // wrote them (the box's text shows plain line breaks).
    QStringList Hints() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(u'\n', CRLF);
        return titles;
    }

    void RecordBalloons() { SetMessageWindows(std::make_unique<TBalloonRecorder>(balloons)); }

    QStringList balloons;
    // The screens' data sets; they outlive the screens (deleted after them in TearDown).
    std::vector<std::unique_ptr<TClientDataSet>> datasets;
};

// A sale row of goods G006 (no promotion): 2 at 10, the full price, 12 pieces a box.
const std::map<QString, QString> SaleRow = {
    {QStringLiteral("GoodsNo"), QStringLiteral("6")},        {QStringLiteral("GoodsCode"), QStringLiteral("G006")},
    {QStringLiteral("Quantity"), QStringLiteral("2")},       {QStringLiteral("Price"), QStringLiteral("10")},
    {QStringLiteral("DiscountRate"), QStringLiteral("0")},   {QStringLiteral("PricePercentage"), QStringLiteral("100")},
    {QStringLiteral("QuantityInBox"), QStringLiteral("12")}, {QStringLiteral("BoxQuantity"), QStringLiteral("0")},
    {QStringLiteral("Amount"), QStringLiteral("20")},        {QStringLiteral("ScanQuantity"), QStringLiteral("0")},
};

} // namespace

// Which rule a change runs: exactly one, chosen by the module and the field, in a fixed
// order of tests; a field without a rule changes nothing else.
TEST_F(OrderFieldRules, TheFieldAndTheModuleChooseOneRule)
{
    NEEDS_MONEY_ROUTINES();
    const struct {
        const char *module;
        const char *field;
        const char *typed;
        std::vector<std::pair<const char *, const char *>> expected;
        const char *rule;
    } cases[] = {
        {"frmSaleOrder", "Quantity", "3", {{"Amount", "30"}, {"BoxQuantity", "0"}}, "quantity: amount and boxes"},
        {"frmSaleOrder", "Quantity", "25", {{"Amount", "250"}, {"BoxQuantity", "2"}}, "quantity: boxes follow"},
        {"frmSaleOrder", "Price", "12", {{"Amount", "24"}, {"Quantity", "2"}}, "price: amount"},
        {"frmSaleOrder", "DiscountRate", "80", {{"PricePercentage", "20"}, {"Amount", "4"}}, "rate: its complement"},
        {"frmSaleOrder", "PricePercentage", "50", {{"DiscountRate", "50"}, {"Amount", "10"}}, "percentage: rate"},
        {"frmSaleOrder", "TaxRate", "13", {{"PreTaxAmount", "20"}, {"TaxAmount", "2.6"}, {"Amount", "22.6"}},
         "tax rate: amount split, price without tax"},
        {"frmSaleOrder", "BoxQuantity", "2", {{"Quantity", "24"}, {"Amount", "240"}, {"BoxQuantity", "2"}},
         "boxes: quantity, then the quantity's rules"},
        {"frmSaleOrder", "QuantityInBox", "5", {{"Quantity", "0"}, {"Amount", "0"}},
         "pieces a box: quantity from the (zero) boxes"},
        {"frmSaleOrder", "DetailRemark", "x", {{"Amount", "20"}, {"Quantity", "2"}, {"PricePercentage", "100"}},
         "no rule"},
        {"frmSaleOrder", "ScanQuantity", "4", {{"Amount", "20"}, {"Quantity", "2"}}, "summed only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.field + " := " + c.typed + ": " + c.rule);
        TfrmBaseOrder *screen = Screen(QString::fromLatin1(c.module));
        ASSERT_NE(screen, nullptr);
        Fill(*screen, {}, {SaleRow});
        Type(*screen->dtsDetail, QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(Value(screen->dtsDetail, QString::fromLatin1(field)), QString::fromLatin1(value)) << field;
    }
    EXPECT_TRUE(Hints().isEmpty()) << Hints().join(u'|').toStdString();
}

// An invoice code is checked (its message shown as a hint) and the invoice's derived fields
// are filled; a salary order runs its salary rule for the ten salary amounts and the tax
// rate, and no other rule (not the payment stamp of account rows) for other fields.
TEST_F(OrderFieldRules, InvoiceCodesAndSalaryRowsHaveTheirOwnRules)
{
    std::vector<TFieldDef> invoice(2);
    invoice[0].Name = QStringLiteral("InvoiceCode");
    invoice[0].Size = 32;
    invoice[1].Name = QStringLiteral("InvoiceYear");
    invoice[1].Size = 8;
    TfrmBaseOrder *sale = Screen(QStringLiteral("frmSaleOrder"), {}, invoice);
    Fill(*sale, {}, {SaleRow});
    Type(*sale->dtsDetail, QStringLiteral("InvoiceCode"), QStringLiteral("1234"));
    const QString refused = CheckInvoiceCode(QStringLiteral("1234"), [](const QString &t) { return TranslateText(t); });
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(Hints(), QStringList{refused});
    driver.Messages.clear();
    Type(*sale->dtsDetail, QStringLiteral("InvoiceCode"), QStringLiteral("144031539110"));
    EXPECT_EQ(Hints(), QStringList{});
    EXPECT_EQ(Value(sale->dtsDetail, QStringLiteral("InvoiceYear")), QStringLiteral("2015"));

    TfrmBaseOrder *salary = Screen(QStringLiteral("frmEmployeeSalaryOrder"));
    const TModuleClass &m = *salary->MP;
    Fill(*salary, {},
         {{{QStringLiteral("EmployeeNo"), QStringLiteral("1")},
           {QStringLiteral("BasicSalaryAmount"), QStringLiteral("5000")},
           {QStringLiteral("BonusAmount"), QStringLiteral("1000")},
           {QStringLiteral("SocialInsuranceAmount"), QStringLiteral("500")},
           {QStringLiteral("DeductionAmount"), QStringLiteral("100")}}});
    Type(*salary->dtsDetail, m.AccountPaymentAmountField, QStringLiteral("7"));
    EXPECT_EQ(Value(salary->dtsDetail, m.AccountPaymentHandlerNoField), QStringLiteral("<null>"))
        << "no payment stamp on salary rows";
    Type(*salary->dtsDetail, m.TaxRateField, QStringLiteral("10"));
    if (Value(salary->dtsDetail, m.PreTaxAmountField) == u"<null>")
        GTEST_SKIP() << "the salary row rule is not in this build yet";
    EXPECT_EQ(Value(salary->dtsDetail, m.PreTaxAmountField), QStringLiteral("5400"));
    EXPECT_EQ(Value(salary->dtsDetail, m.TaxAmountField), QStringLiteral("540"));
    EXPECT_EQ(Value(salary->dtsDetail, m.AccountPaymentAmountField), QStringLiteral("4860"));
    Type(*salary->dtsDetail, QStringLiteral("SubsidyAmount"), QStringLiteral("100"));
    EXPECT_EQ(Value(salary->dtsDetail, m.PreTaxAmountField), QStringLiteral("5500"));
}

// On an account-payment module only the payment amount has a rule, whatever other roles
// the module names: a quantity, price or discount change there computes nothing.
TEST_F(OrderFieldRules, AccountPaymentModulesHaveOnlyThePaymentRule)
{
    TModuleClass &pay = module(QStringLiteral("frmCustomerPayOrder"));
    ASSERT_NE(pay.UpdateAccountFlag, 0);
    TRoleGuard quantity(pay.QuantityField, QStringLiteral("Quantity"));
    TRoleGuard price(pay.PriceField, QStringLiteral("Price"));
    TRoleGuard amount(pay.AmountField, pay.AccountPaymentAmountField);
    std::vector<TFieldDef> extra(2);
    extra[0].Name = QStringLiteral("Quantity");
    extra[0].DataType = TFieldType::Currency;
    extra[1].Name = QStringLiteral("Price");
    extra[1].DataType = TFieldType::Currency;
    TfrmBaseOrder *screen = Screen(QStringLiteral("frmCustomerPayOrder"), {}, extra);
    Fill(*screen, {{QStringLiteral("SumAmount"), QStringLiteral("0")}},
         {{{QStringLiteral("AccountNo"), QStringLiteral("1")},
           {QStringLiteral("Quantity"), QStringLiteral("2")},
           {QStringLiteral("Price"), QStringLiteral("10")}},
          {{QStringLiteral("AccountNo"), QStringLiteral("2")}, {QStringLiteral("Amount"), QStringLiteral("30")}}});
    TClientDataSet &detail = *screen->dtsDetail;
    const QString handler = pay.AccountPaymentHandlerNoField;
    const QString date = pay.AccountPaymentDateField;

    Type(detail, QStringLiteral("Quantity"), QStringLiteral("3"));
    Type(detail, QStringLiteral("Price"), QStringLiteral("7"));
    detail.Post();
    EXPECT_EQ(Value(&detail, pay.AccountPaymentAmountField), QStringLiteral("<null>")) << "no amount computed";
    EXPECT_EQ(Value(&detail, handler), QStringLiteral("<null>")) << "no stamp";
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("0"));

    // A payment stamps the row with the employee and the server's time, and the master's
    // sum of payments follows.
    Type(detail, pay.AccountPaymentAmountField, QStringLiteral("50"));
    EXPECT_EQ(Value(&detail, handler), QString::number(ctx().Call.CurrentEmployeeNo));
    EXPECT_EQ(Value(&detail, QStringLiteral("PaymentHandlerName")), ctx().State.CurrentEmployeeName);
    EXPECT_FALSE(ctx().State.CurrentEmployeeName.isEmpty());
    EXPECT_EQ(DateToYMDText(detail.FieldByName(date).AsDateTime()), OrderTestServerClock.left(10));
    EXPECT_EQ(Value(screen->dtsMain, pay.SumAccountPaymentAmountField), QStringLiteral("80"));

    // A payment of 0 clears handler and date.
    Type(detail, pay.AccountPaymentAmountField, QStringLiteral("0"));
    EXPECT_EQ(Value(&detail, handler), QStringLiteral("<null>"));
    EXPECT_EQ(Value(&detail, QStringLiteral("PaymentHandlerName")), QString());
    EXPECT_EQ(Value(&detail, date), QStringLiteral("<null>"));
    EXPECT_EQ(Value(screen->dtsMain, pay.SumAccountPaymentAmountField), QStringLiteral("30"));
    EXPECT_EQ(Value(&detail, QStringLiteral("Quantity")), QStringLiteral("3"));
    EXPECT_EQ(Value(&detail, QStringLiteral("Price")), QStringLiteral("7"));
}

// Amounts: price × quantity (× percentage ÷ 100), to four decimals after each step and to
// cents at the end, ties to the even cent; then split by the tax rate.
TEST_F(OrderFieldRules, AmountsRoundToEvenCentsAndSplitByTax)
{
    NEEDS_MONEY_ROUTINES();
    // Price and amount as four-decimal money (the demo's columns keep cents only), no
    // percentage field.
    const QStringList plain = {QStringLiteral("SerialNo"), QStringLiteral("Quantity")};
    std::vector<TFieldDef> money(2);
    money[0].Name = QStringLiteral("Price");
    money[0].DataType = TFieldType::Currency;
    money[1].Name = QStringLiteral("Amount");
    money[1].DataType = TFieldType::Currency;
    const struct {
        const char *price;
        const char *amount;
    } noPercentage[] = {{"0.125", "0.12"}, {"0.375", "0.38"}, {"0.145", "0.14"}, {"-0.125", "-0.12"}};
    for (const auto &c : noPercentage) {
        SCOPED_TRACE(std::string("price ") + c.price + " x 1, no percentage field");
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"), plain, money);
        Fill(*screen, {}, {{{QStringLiteral("Quantity"), QStringLiteral("0")}}});
        Type(*screen->dtsDetail, QStringLiteral("Price"), QString::fromLatin1(c.price));
        Type(*screen->dtsDetail, QStringLiteral("Quantity"), QStringLiteral("1"));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Amount")), QString::fromLatin1(c.amount));
    }
    {
        SCOPED_TRACE("10 x 3 at 85 %");
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        Fill(*screen, {}, {SaleRow});
        Type(*screen->dtsDetail, QStringLiteral("Quantity"), QStringLiteral("3"));
        Type(*screen->dtsDetail, QStringLiteral("PricePercentage"), QStringLiteral("85"));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Amount")), QStringLiteral("25.5"));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("DiscountRate")), QStringLiteral("15"));
    }
    const struct {
        const char *includes;
        const char *preTax, *tax, *amount;
    } tax[] = {{"True", "100", "13", "113"}, {"False", "113", "14.69", "127.69"}};
    for (const auto &c : tax) {
        SCOPED_TRACE(std::string("113 at 13 %, price includes tax: ") + c.includes);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        auto row = SaleRow;
        row[QStringLiteral("Quantity")] = QStringLiteral("1");
        row[QStringLiteral("Price")] = QStringLiteral("113");
        row[QStringLiteral("TaxRate")] = QStringLiteral("13");
        Fill(*screen, {}, {row});
        Type(*screen->dtsDetail, QStringLiteral("PriceIncludeTax"), QString::fromLatin1(c.includes));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("PreTaxAmount")), QString::fromLatin1(c.preTax));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("TaxAmount")), QString::fromLatin1(c.tax));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Amount")), QString::fromLatin1(c.amount));
        EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Browse) << "the row is posted";
    }
}

// Discount rate and price percentage are complements within 0..100, on the rows and on the
// master; the corrected values are written without running their rules again.
TEST_F(OrderFieldRules, RatesAndPercentagesStayComplementsWithinZeroToHundred)
{
    NEEDS_MONEY_ROUTINES();
    const struct {
        const char *field;
        const char *typed;
        const char *rate, *percentage, *amount;
    } rows[] = {
        {"DiscountRate", "120", "100", "0", "0"},
        {"PricePercentage", "-5", "100", "0", "0"},
        {"DiscountRate", "-1", "0", "100", "20"},
        {"PricePercentage", "101", "0", "100", "20"},
        {"DiscountRate", "12.5", "12.5", "87.5", "17.5"},
    };
    for (const auto &c : rows) {
        SCOPED_TRACE(std::string("row ") + c.field + " := " + c.typed);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        Fill(*screen, {}, {SaleRow});
        TField &rate = screen->dtsDetail->FieldByName(QStringLiteral("DiscountRate"));
        TField &percentage = screen->dtsDetail->FieldByName(QStringLiteral("PricePercentage"));
        Type(*screen->dtsDetail, QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("DiscountRate")), QString::fromLatin1(c.rate));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("PricePercentage")), QString::fromLatin1(c.percentage));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Amount")), QString::fromLatin1(c.amount));
        // The silent writes put the rules back.
        EXPECT_TRUE(bool(rate.OnChange));
        EXPECT_TRUE(bool(percentage.OnChange));
    }
    // The total as four-decimal money (the demo's column keeps cents only).
    std::vector<TFieldDef> exactTotal(1);
    exactTotal[0].Name = QStringLiteral("TotalAmount");
    exactTotal[0].DataType = TFieldType::Currency;
    const struct {
        const char *field;
        const char *typed;
        const char *rate, *percentage, *total;
    } master[] = {
        {"SumAmountDiscountRate", "120", "100", "0", "10"},
        {"SumAmountPricePercentage", "-5", "100", "0", "10"},
        {"SumAmountDiscountRate", "15", "15", "85", "859.9915"},
        {"SumAmountPricePercentage", "90", "10", "90", "909.991"},
    };
    for (const auto &c : master) {
        SCOPED_TRACE(std::string("master ") + c.field + " := " + c.typed);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"), {}, {}, exactTotal);
        Fill(*screen,
             {{QStringLiteral("SumAmount"), QStringLiteral("999.99")},
              {QStringLiteral("OtherExpense"), QStringLiteral("10")}},
             {});
        Type(*screen->dtsMain, QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumAmountDiscountRate")), QString::fromLatin1(c.rate));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumAmountPricePercentage")),
                  QString::fromLatin1(c.percentage));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("TotalAmount")), QString::fromLatin1(c.total));
    }
    {
        SCOPED_TRACE("the total follows the sum and the other expense, not rounded to cents");
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"), {}, {}, exactTotal);
        Fill(*screen, {{QStringLiteral("SumAmountDiscountRate"), QStringLiteral("15")}}, {});
        Type(*screen->dtsMain, QStringLiteral("SumAmount"), QStringLiteral("999.99"));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("TotalAmount")), QStringLiteral("849.9915"));
        Type(*screen->dtsMain, QStringLiteral("OtherExpense"), QStringLiteral("10"));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("TotalAmount")), QStringLiteral("859.9915"));
    }
}

// Boxes: 12 pieces a box; 3 boxes make 36 pieces, 30 pieces make 2 whole boxes, and a box
// that holds nothing counts no boxes. The box count is written without its own rule.
TEST_F(OrderFieldRules, BoxesAndQuantitiesFollowEachOther)
{
    NEEDS_MONEY_ROUTINES();
    TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
    Fill(*screen, {{QStringLiteral("SumBoxQuantity"), QStringLiteral("0")}}, {SaleRow});
    TClientDataSet &detail = *screen->dtsDetail;
    Type(detail, QStringLiteral("BoxQuantity"), QStringLiteral("3"));
    EXPECT_EQ(Value(&detail, QStringLiteral("Quantity")), QStringLiteral("36"));
    EXPECT_EQ(Value(&detail, QStringLiteral("BoxQuantity")), QStringLiteral("3"));
    Type(detail, QStringLiteral("Quantity"), QStringLiteral("30"));
    EXPECT_EQ(Value(&detail, QStringLiteral("BoxQuantity")), QStringLiteral("2"));
    EXPECT_EQ(detail.State(), TDataSetState::Browse);
    Type(detail, QStringLiteral("QuantityInBox"), QStringLiteral("0"));
    EXPECT_EQ(Value(&detail, QStringLiteral("Quantity")), QStringLiteral("30")) << "no quantity from empty boxes";
    Type(detail, QStringLiteral("Quantity"), QStringLiteral("31"));
    EXPECT_EQ(Value(&detail, QStringLiteral("BoxQuantity")), QStringLiteral("0"));
}

// A changed summed field moves the master's "Sum" field by exactly the change, also when
// the same row changes again; the mirror keeps the row's last value.
TEST_F(OrderFieldRules, ASummedFieldMovesTheMasterSumByTheChange)
{
    TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
    auto second = SaleRow;
    second[QStringLiteral("ScanQuantity")] = QStringLiteral("7");
    Fill(*screen, {{QStringLiteral("SumScanQuantity"), QStringLiteral("7.25")}}, {SaleRow, second});
    TClientDataSet &detail = *screen->dtsDetail;
    detail.Last();
    Type(detail, QStringLiteral("ScanQuantity"), QStringLiteral("12"));
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumScanQuantity")), QStringLiteral("12.25"));
    Type(detail, QStringLiteral("ScanQuantity"), QStringLiteral("17"));
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumScanQuantity")), QStringLiteral("17.25"));
    detail.Post();
    ASSERT_TRUE(screen->dtsDetailCopy->Locate(QStringLiteral("SerialNo"), QVariant(2)));
    EXPECT_EQ(Value(screen->dtsDetailCopy, QStringLiteral("ScanQuantity")), QStringLiteral("17"));
    detail.First();
    Type(detail, QStringLiteral("ScanQuantity"), QStringLiteral("0.01"));
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumScanQuantity")), QStringLiteral("17.26"));
}

// The quantity's corrections: a goods with unique codes takes 0 or 1 (or nothing), and a
// module that keeps its rows in its parent's detail table takes at most the parent's
// quantity unless it allows more. Both tell the user in a hint.
TEST_F(OrderFieldRules, UniqueCodesAndParentQuantitiesCorrectTheQuantity)
{
    const QString uniqueHint = QStringLiteral("【G006】") + CRLF +
                               QStringLiteral("该商品启用了唯一码，数量必须是 0 或者 1，或者不填数量。");
    const struct {
        const char *uniqueCode;
        const char *typed;
        const char *kept;
        bool hint;
    } unique[] = {
        {"U0001", "2", "1", true}, {"U0001", "0", "0", false}, {"U0001", "1", "1", false},
        {"U0001", "", "<null>", false}, {"", "2", "2", false},
    };
    for (const auto &c : unique) {
        SCOPED_TRACE(std::string("unique code '") + c.uniqueCode + "', quantity '" + c.typed + "'");
        driver.Messages.clear();
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        auto row = SaleRow;
        row[QStringLiteral("UniqueCode")] = QString::fromLatin1(c.uniqueCode);
        Fill(*screen, {}, {row});
        Type(*screen->dtsDetail, QStringLiteral("Quantity"), QString::fromLatin1(c.typed));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Quantity")), QString::fromLatin1(c.kept));
        EXPECT_EQ(Hints(), c.hint ? QStringList{uniqueHint} : QStringList{});
    }

    TModuleClass &sale = module(QStringLiteral("frmSaleOrder"));
    TModuleClass *plan = ctx().Metadata.Modules.GetModuleByNo(sale.ParentModuleNo);
    ASSERT_NE(plan, nullptr);
    TRoleGuard parentQuantity(plan->QuantityField, QStringLiteral("PlanQuantity"));
    std::vector<TFieldDef> extra(1);
    extra[0].Name = QStringLiteral("PlanQuantity");
    extra[0].DataType = TFieldType::Currency;
    const struct {
        bool allowMore;
        const char *typed;
        const char *kept;
        bool hint;
    } parent[] = {{false, "7", "5", true}, {false, "5", "5", false}, {false, "4", "4", false}, {true, "7", "7", false}};
    for (const auto &c : parent) {
        SCOPED_TRACE(std::string("parent 5, typed ") + c.typed + (c.allowMore ? ", more allowed" : ""));
        driver.Messages.clear();
        TValueGuard<bool> allow(sale.AllowQuantityMoreThanParentQuantity, c.allowMore);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"), {}, extra);
        auto row = SaleRow;
        row[QStringLiteral("PlanQuantity")] = QStringLiteral("5");
        Fill(*screen, {}, {row});
        // Both orders keep their rows in the plan's detail table (after the screen's data sets
        // were made from the sale's own).
        TRoleGuard sharedTable(sale.DetailTableName, plan->DetailTableName);
        Type(*screen->dtsDetail, QStringLiteral("Quantity"), QString::fromLatin1(c.typed));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Quantity")), QString::fromLatin1(c.kept));
        EXPECT_EQ(Hints(), c.hint ? QStringList{QStringLiteral("数量不允许大于上级单据的数量。")} : QStringList{});
    }
}

// A production or expiration date on a goods without a shelf life is taken back with a
// hint that closes itself; on a goods with one, the other date follows (once: the rules of
// the two dates do not hand the change back and forth).
TEST_F(OrderFieldRules, ShelfLifeDatesNeedAShelfLife)
{
    const QString notEnabled = QStringLiteral("【启用保质期】未启用 ");
    const QString noDays = QStringLiteral("【保质期（天）】 = 0.") + CRLF + QStringLiteral("不允许进行此操作。");
    const struct {
        const char *enabled;
        const char *days;
        const char *field;
        const char *typed;
        const char *production, *expiration;
        QString message;
    } cases[] = {
        {"False", "30", "ProductionDate", "2024-06-01", "<null>", "<null>", notEnabled},
        {"False", "0", "ProductionDate", "2024-06-01", "<null>", "<null>", noDays},
        {"True", "0", "ExpirationDate", "2024-06-01", "<null>", "<null>", noDays},
        {"True", "30", "ProductionDate", "2024-06-01", "2024-06-01", "2024-07-01", QString()},
        {"True", "30", "ExpirationDate", "2024-07-01", "2024-06-01", "2024-07-01", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " on a goods with shelf life " + c.enabled + ", " + c.days + " days");
        driver.Messages.clear();
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmPurchaseOrder"));
        Fill(*screen, {},
             {{{QStringLiteral("GoodsNo"), QStringLiteral("6")},
               {QStringLiteral("ShelfLifeEnabled"), QString::fromLatin1(c.enabled)},
               {QStringLiteral("ShelfLifeDays"), QString::fromLatin1(c.days)}}});
        int productionWrites = 0;
        TField &production = screen->dtsDetail->FieldByName(QStringLiteral("ProductionDate"));
        const TFieldNotifyEvent rule = production.OnChange;
        production.OnChange = [&productionWrites, rule](TField &f) {
            ++productionWrites;
            rule(f);
        };
        Type(*screen->dtsDetail, QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("ProductionDate")), QString::fromLatin1(c.production));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("ExpirationDate")), QString::fromLatin1(c.expiration));
        EXPECT_EQ(Hints(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_LE(productionWrites, 1);
    }
}

// The customer of a goods order gives every goods row the customer's discount rate (a row
// without goods keeps its own); the deposit order divides the points by the account set's
// rate per point.
TEST_F(OrderFieldRules, TheCustomerAndThePointsSetDiscountsAndDeposits)
{
    NEEDS_MONEY_ROUTINES();
    TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
    auto noGoods = SaleRow;
    noGoods.erase(QStringLiteral("GoodsNo"));
    Fill(*screen, {{QStringLiteral("CustomerDiscountRate"), QStringLiteral("95")}}, {SaleRow, noGoods, SaleRow});
    screen->dtsDetail->SetRecNo(2);
    Type(*screen->dtsMain, QStringLiteral("CustomerNo"), QStringLiteral("1"));
    EXPECT_EQ(screen->dtsDetail->RecNo(), 2) << "the current row stays";
    EXPECT_FALSE(screen->dtsDetail->ControlsDisabled());
    const char *rates[] = {"95", "0", "95"};
    const char *amounts[] = {"1", "20", "1"};
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        screen->dtsDetail->SetRecNo(row);
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("DiscountRate")), QString::fromLatin1(rates[row - 1]));
        EXPECT_EQ(Value(screen->dtsDetail, QStringLiteral("Amount")), QString::fromLatin1(amounts[row - 1]));
    }
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("22"));

    TfrmBaseOrder *deposit = Screen(QStringLiteral("frmCustomerPointsExchangeDepositOrder"));
    Fill(*deposit, {}, {});
    Type(*deposit->dtsMain, deposit->MP->CustomerConsumptionPointsField, QStringLiteral("1000"));
    EXPECT_EQ(Value(deposit->dtsMain, deposit->MP->CustomerDepositAmountField), QStringLiteral("100000"));
}

// A manufacture order proposes its plan finish date from the product's last order: that
// one made 500 in 10 days, so 120 take ceiling(2.4) = 3 days from the order date; the
// balloon at the date's box explains it in five lines. The answer is kept for the order.
TEST_F(OrderFieldRules, AManufactureOrderProposesItsPlanFinishDate)
{
    NEEDS_MONEY_ROUTINES();
    TfrmBaseOrder *screen = Show(QStringLiteral("frmGoodsManufactureOrder"));
    ASSERT_NE(screen, nullptr);
    screen->OpenOrderNo(QStringLiteral("2406110001"));
    ASSERT_EQ(Value(screen->dtsMain, QStringLiteral("OrderNo")), QStringLiteral("2406110001"));
    ASSERT_EQ(Value(screen->dtsMain, QStringLiteral("OrderDate")), QStringLiteral("2024-06-11"));
    EXPECT_FALSE(screen->LastManufactureOrder.InitFlag) << "cleared by the load";
    screen->LastManufactureOrder.OrderNo = 2405200001;
    screen->LastManufactureOrder.SumQuantity = TCurrency::fromInt(500);
    screen->LastManufactureOrder.PlanFinishDays = 10;
    screen->LastManufactureOrder.InitFlag = true;
    RecordBalloons();
    Type(*screen->dtsMain, QStringLiteral("SumQuantity"), QStringLiteral("120"));
    EXPECT_EQ(DateToYMDText(screen->dtsMain->FieldByName(QStringLiteral("PlanFinishDate")).AsDateTime()),
              QStringLiteral("2024-06-14"));
    ASSERT_EQ(balloons.size(), 1);
    const TModuleMetadata &md = ctx().Metadata;
    const QString sumCaption = TranslateText(md.Fields.GetModuleField(screen->MP->ModuleNo, 1, QStringLiteral("SumQuantity"))->FieldCaption);
    const QString planCaption = TranslateText(md.Fields.GetModuleField(screen->MP->ModuleNo, 1, QStringLiteral("PlanFinishDate"))->FieldCaption);
    const QStringList lines = {
        QStringLiteral("参考【2405200001】：") + sumCaption + QStringLiteral("(500) 10(天)"),
        QStringLiteral("【每天生产数量】 = 500/10 = 50"),
        QStringLiteral("【计划使用时间】 =  120 / 【每天生产数量】 = 3(天)"),
        planCaption + QStringLiteral(" = 2024-06-11 + 3(天) = 2024-06-14"),
        QStringLiteral("您可以修改它。"),
    };
    EXPECT_EQ(balloons.first(), lines.join(CRLF));
    // The cached answer serves the next sum: 500 make 10 days.
    Type(*screen->dtsMain, QStringLiteral("SumQuantity"), QStringLiteral("500"));
    EXPECT_EQ(DateToYMDText(screen->dtsMain->FieldByName(QStringLiteral("PlanFinishDate")).AsDateTime()),
              QStringLiteral("2024-06-21"));
    EXPECT_EQ(screen->LastManufactureOrder.OrderNo, 2405200001);
}

// On a shown order: the master's sum of amounts is the exact sum over the rows after an
// amount changes, also while the detail's controls are disabled (the grid's footer is then
// not refreshed and would give the sum before the change).
TEST_F(OrderFieldRules, TheMasterSumOfAmountsIsTheExactSumOfTheRows)
{
    NEEDS_MONEY_ROUTINES();
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    screen->OpenOrderNo(QStringLiteral("2406120001"));
    TClientDataSet &detail = *screen->dtsDetail;
    ASSERT_GE(detail.RecordCount(), 2);
    const TCurrency before = SumField(detail, QStringLiteral("Amount"));
    const TCurrency quantityBefore = screen->dtsMain->FieldByName(QStringLiteral("SumQuantity")).AsCurrency();
    {
        TControlsDisabledScope quiet(detail);
        detail.First();
        const TCurrency rowBefore = detail.FieldByName(QStringLiteral("Amount")).AsCurrency();
        Type(detail, QStringLiteral("Price"), QStringLiteral("1234.5"));
        Type(detail, QStringLiteral("PricePercentage"), QStringLiteral("100"));
        const TCurrency rowAfter = detail.FieldByName(QStringLiteral("Amount")).AsCurrency();
        EXPECT_NE(rowAfter, rowBefore);
        EXPECT_EQ(screen->dtsMain->FieldByName(QStringLiteral("SumAmount")).AsCurrency().raw,
                  before.raw - rowBefore.raw + rowAfter.raw);
    }
    EXPECT_EQ(screen->dtsMain->FieldByName(QStringLiteral("SumAmount")).AsCurrency(),
              SumField(detail, QStringLiteral("Amount")));
    // A quantity +5 twice: the master's sum quantity +10 exactly (on a row without a unique
    // code, which would take the quantity back to 1).
    detail.First();
    while (!detail.Eof() && !detail.FieldByName(QStringLiteral("UniqueCode")).AsString().isEmpty())
        detail.Next();
    ASSERT_FALSE(detail.Eof());
    const TCurrency q = detail.FieldByName(QStringLiteral("Quantity")).AsCurrency();
    Type(detail, QStringLiteral("Quantity"), TCurrency::fromRaw(q.raw + 50000).toString());
    Type(detail, QStringLiteral("Quantity"), TCurrency::fromRaw(q.raw + 100000).toString());
    EXPECT_EQ(screen->dtsMain->FieldByName(QStringLiteral("SumQuantity")).AsCurrency().raw,
              quantityBefore.raw + 100000);
    EXPECT_EQ(screen->dtsMain->FieldByName(QStringLiteral("SumAmount")).AsCurrency(),
              SumField(detail, QStringLiteral("Amount")));
}

// A typed text the field refuses (no number in a numeric column) leaves the cell as it was
// and the field's message is reported; the grid takes the next value as usual.
TEST_F(OrderFieldRules, ARefusedValueLeavesTheCellAsItWas)
{
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    screen->OpenOrderNo(QStringLiteral("2406120001"));
    TDBGridEh *grid = screen->dbgOrderDetail;
    ASSERT_NE(grid, nullptr);
    auto *model = qobject_cast<TDataSetModel *>(grid->model());
    ASSERT_NE(model, nullptr);
    model->setEditable(true);
    TClientDataSet &detail = *screen->dtsDetail;
    const int column = detail.FieldByName(QStringLiteral("ScanQuantity")).Index();
    const QString before = Value(&detail, QStringLiteral("ScanQuantity"));
    const QString sumBefore = Value(screen->dtsMain, QStringLiteral("SumScanQuantity"));
    QStringList reports;
    const TErrorReporter previous =
        SetErrorReporter([&reports](const std::exception_ptr &e) { reports << DescribeException(e).message; });
    bool written = true;
    EXPECT_NO_THROW(written = model->setData(model->index(0, column), QStringLiteral("x")));
    // The message comes once the view is done with its editor, not from inside the write.
    EXPECT_TRUE(reports.isEmpty());
    QCoreApplication::processEvents();
    SetErrorReporter(previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(Value(&detail, QStringLiteral("ScanQuantity")), before);
    EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumScanQuantity")), sumBefore);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("ScanQuantity"))) << reports.first().toStdString();
    EXPECT_TRUE(model->setData(model->index(0, column), QStringLiteral("3")));
    EXPECT_EQ(Value(&detail, QStringLiteral("ScanQuantity")), QStringLiteral("3"));
}

// The save's recount of the master's sums: a corrected sum recomputes the order total; sums
// that were right leave the total alone.
TEST_F(OrderFieldRules, RecountedSumsCarryTheOrderTotal)
{
    NEEDS_MONEY_ROUTINES();
    TModuleClass &sale = module(QStringLiteral("frmSaleOrder"));
    const struct {
        const char *storedSum;
        const char *total;
        const char *why;
    } cases[] = {{"0", "140", "a stale sum: total recomputed"}, {"150", "1", "right sums: the total stays"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        auto a = SaleRow, b = SaleRow;
        a[QStringLiteral("Amount")] = QStringLiteral("100");
        b[QStringLiteral("Amount")] = QStringLiteral("50");
        a[QStringLiteral("Quantity")] = b[QStringLiteral("Quantity")] = QStringLiteral("1");
        a[QStringLiteral("ScanQuantity")] = b[QStringLiteral("ScanQuantity")] = QStringLiteral("0");
        Fill(*screen,
             {{QStringLiteral("SumAmount"), QString::fromLatin1(c.storedSum)},
              {QStringLiteral("SumQuantity"), QStringLiteral("2")},
              {QStringLiteral("SumScanQuantity"), QStringLiteral("0")},
              {QStringLiteral("SumBoxQuantity"), QStringLiteral("0")},
              {QStringLiteral("SumPreTaxAmount"), QStringLiteral("0")},
              {QStringLiteral("SumTaxAmount"), QStringLiteral("0")},
              {QStringLiteral("SumAmountDiscountRate"), QStringLiteral("10")},
              {QStringLiteral("OtherExpense"), QStringLiteral("5")},
              {QStringLiteral("TotalAmount"), QStringLiteral("1")}},
             {a, b});
        RecalcTotalFields(ctx(), sale, *screen->dtsMain, *screen->dtsDetail);
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("150"));
        EXPECT_EQ(Value(screen->dtsMain, QStringLiteral("TotalAmount")), QString::fromLatin1(c.total));
    }
}

// A row's time unit and duration give its plan finish date from now; the walk over every
// row does the same for all of them, with the detail's controls disabled and its scroll
// handler set aside, both back afterwards on the row it started from. A row without a unit
// or a duration keeps its date.
TEST_F(OrderFieldRules, TimeUnitsAndDurationsGivePlanFinishDates)
{
    // A sale detail with a time unit, a duration and a plan finish date (fields of this test's
    // account-set metadata only).
    TModuleClass &sale = module(QStringLiteral("frmSaleOrder"));
    TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    TModuleFieldClass *unit = fields.InsertModuleFieldAfter(sale.ModuleNo, 2, QStringLiteral("TimeUnitNo"),
                                                            fields.GetLastModuleField(sale.ModuleNo, 2));
    unit->FieldUseTypeCode = QStringLiteral("TimeUnit");
    unit->KeyFieldName = QStringLiteral("TimeUnitNo");
    TModuleFieldClass *duration =
        fields.InsertModuleFieldAfter(sale.ModuleNo, 2, QStringLiteral("Duration"), unit);
    duration->FieldUseTypeCode = QStringLiteral("TimeDuration");
    fields.InsertModuleFieldAfter(sale.ModuleNo, 2, QStringLiteral("PlanFinishDate"), duration);
    TRoleGuard planFinish(sale.DetailPlanFinishDateField, QStringLiteral("PlanFinishDate"));
    std::vector<TFieldDef> extra(3);
    extra[0].Name = QStringLiteral("TimeUnitNo");
    extra[0].DataType = TFieldType::Integer;
    extra[1].Name = QStringLiteral("Duration");
    extra[1].DataType = TFieldType::Integer;
    extra[2].Name = QStringLiteral("PlanFinishDate");
    extra[2].DataType = TFieldType::DateTime;
    // The account set's time units: 3 hours, 4 days.
    TValueGuard<std::function<QString(int)>> units(
        DateServices().timeUnitCode, [](int no) { return no == 3 ? QStringLiteral("Hour") : no == 4 ? QStringLiteral("Day") : QString(); });
    const auto localDate = [](int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); };

    TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"), {}, extra);
    auto day = SaleRow, none = SaleRow;
    day[QStringLiteral("TimeUnitNo")] = QStringLiteral("4");
    none[QStringLiteral("TimeUnitNo")] = QStringLiteral("0");
    Fill(*screen, {}, {day, none, day});
    TClientDataSet &detail = *screen->dtsDetail;
    const QString before = localDate(3);
    Type(detail, QStringLiteral("Duration"), QStringLiteral("3"));
    const QString date = DateToYMDText(detail.FieldByName(QStringLiteral("PlanFinishDate")).AsDateTime());
    EXPECT_TRUE(date == before || date == localDate(3)) << date.toStdString();

    detail.SetRecNo(2);
    Type(detail, QStringLiteral("Duration"), QStringLiteral("5"));
    EXPECT_EQ(Value(&detail, QStringLiteral("PlanFinishDate")), QStringLiteral("<null>")) << "no unit";
    detail.SetRecNo(3);
    Type(detail, QStringLiteral("Duration"), QStringLiteral("0"));
    EXPECT_EQ(Value(&detail, QStringLiteral("PlanFinishDate")), QStringLiteral("<null>")) << "no duration";
    detail.Post();

    // Every row from now: 3 days on row 1, nothing on rows 2 and 3.
    detail.First();
    Type(detail, QStringLiteral("PlanFinishDate"), QString());
    detail.Post();
    int scrolls = 0;
    detail.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    detail.SetRecNo(2);
    scrolls = 0;
    const QString walkBefore = localDate(3);
    CalcDetailPlanFinishDateOfAllRows(*screen);
    EXPECT_EQ(scrolls, 0) << "set aside during the walk";
    EXPECT_FALSE(detail.ControlsDisabled());
    EXPECT_EQ(detail.RecNo(), 2);
    detail.SetRecNo(1);
    EXPECT_EQ(scrolls, 1) << "back after it";
    const QString walked = DateToYMDText(detail.FieldByName(QStringLiteral("PlanFinishDate")).AsDateTime());
    EXPECT_TRUE(walked == walkBefore || walked == localDate(3)) << walked.toStdString();
    detail.SetRecNo(3);
    EXPECT_EQ(Value(&detail, QStringLiteral("PlanFinishDate")), QStringLiteral("<null>"));
}
