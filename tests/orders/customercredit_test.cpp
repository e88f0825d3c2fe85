// The customer's credit before a sale order is saved (amount owed plus this order against
// the credit amount; the oldest unpaid order against the credit days, on the computer's
// clock), and when a customer contact is due: the list's colouring and the map's badge
// count by one rule.
#include "basedata/contactrules.h"
#include "orders/saving/customercredit.h"
#include "orders/screen/orderservices.h"
#include "shell/map/recordcounters.h"
#include "tests/orders/businesschecktesting.h"

namespace {

class CustomerCredit : public TBusinessCheckFixture {
protected:
    void SetUp() override
    {
        TBusinessCheckFixture::SetUp();
        defineFields(master, {{"OrderNo", TFieldType::Largeint},
                              {"CustomerNo", TFieldType::Integer},
                              {"CustomerCode", TFieldType::WideString},
                              {"TotalAmount", TFieldType::Currency}});
        SetClock(2026, 3, 15, 10, 0);
    }
    // One customer (number 7, code "C007") with what it owes, its credit and its oldest
    // unpaid order's date (a text as the server keeps it; an invalid variant for none).
    void Customer(const QVariant &unfinished, const QVariant &credit, const QVariant &days, const QVariant &unpaid)
    {
        TClientDataSet &t = data->Table(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo"),
                                        {{"CustomerNo", TFieldType::Integer},
                                         {"CustomerCode", TFieldType::WideString},
                                         {"UnFinishAmount", TFieldType::Currency},
                                         {"CreditAmount", TFieldType::Currency},
                                         {"CreditDays", TFieldType::Integer},
                                         {"UnPaidOrderDate", TFieldType::WideString}});
        appendRows(t, {{1, QStringLiteral("C001"), 0, 0, 0, QVariant()}});
        appendRows(t, {{7, QStringLiteral("C007"), unfinished, credit, days, unpaid}});
        t.First(); // the check has to find the customer, not find it current
    }
    void Order(int customerNo, const char *total)
    {
        if (!master.IsEmpty())
            master.Delete();
        appendRows(master, {{qlonglong(0), customerNo, QStringLiteral("C%1").arg(customerNo, 3, 10, QChar(u'0')),
                             QVariant::fromValue(*TCurrency::fromString(QString::fromLatin1(total)))}});
    }

    TClientDataSet master;
};

const QString AmountError = QStringLiteral("客户【C007】：\r\n"
                                           "【商品金额】：1000.01\r\n"
                                           "【未完成金额】：4000\r\n"
                                           "1000.01 + 4000 = 5000.01 > 信用额度【5000】。");
const QString NothingOwedError = QStringLiteral("客户【C007】：\r\n"
                                                "【商品金额】：999999\r\n"
                                                "【未完成金额】：0\r\n"
                                                "999999 + 0 = 999999 > 信用额度【100】。");
const QString AdvanceError = QStringLiteral("客户【C007】：\r\n"
                                            "【商品金额】：150.01\r\n"
                                            "【未完成金额】：-50\r\n"
                                            "150.01 + -50 = 100.01 > 信用额度【100】。");
const QString DaysError = QStringLiteral("客户【C007】：\r\n最早未付款日期【31 天】 > 信用天数【30 天】。");

TEST_F(CustomerCredit, AmountAndDaysRules)
{
    // Today is 2026-03-15 on the computer's clock: 2026-02-13 is 30 days ago, 02-12 is 31.
    const struct {
        const char *name;
        QVariant unfinished, credit, days, unpaid;
        const char *total;
        const QString *error; // null: passes
    } cases[] = {
        // Owing nothing, or less, is no exemption from the amount; nothing owed is nothing
        // overdue, whatever date was left behind.
        {"owes nothing: the total against the credit", 0, 100, 1, QStringLiteral("2020-01-01"), "999999",
         &NothingOwedError},
        {"owes less than nothing: the advance counts", -50, 100, 1, QStringLiteral("2020-01-01"), "150.01",
         &AdvanceError},
        {"owes less than nothing, within the credit with the advance", -50, 100, 1, QStringLiteral("2020-01-01"),
         "150", nullptr},
        {"credit reached exactly", 4000, 5000, 0, QVariant(), "1000", nullptr},
        {"credit passed by a cent", 4000, 5000, 0, QVariant(), "1000.01", &AmountError},
        {"credit read as a whole number", 4000, QVariant::fromValue(*TCurrency::fromString(u"5000.4")), 0, QVariant(),
         "1000.01", &AmountError},
        {"amount refused before the days are looked at", 4000, 5000, 30, QStringLiteral("2026-02-12"), "1000.01",
         &AmountError},
        {"no credit amount: on to the days", 4000, 0, 30, QStringLiteral("2026-02-12"), "999999", &DaysError},
        {"30 days of 30", 4000, 0, 30, QStringLiteral("2026-02-13"), "10", nullptr},
        {"31 days of 30", 4000, 5000, 30, QStringLiteral("2026-02-12"), "10", &DaysError},
        {"31 days of 30, the date with its time", 4000, 5000, 30, QStringLiteral("2026-02-12 18:30:00"), "10",
         &DaysError},
        {"no credit days", 4000, 0, 0, QStringLiteral("2020-01-01"), "10", nullptr},
        {"unreadable unpaid date", 4000, 0, 30, QStringLiteral("not a date"), "10", nullptr},
        {"no unpaid date", 4000, 0, 30, QVariant(), "10", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Customer(c.unfinished, c.credit, c.days, c.unpaid);
        Order(7, c.total);
        QString error = QStringLiteral("left over");
        const bool passes = CheckCustomerCredit(ctx(), SaleOrderNo, master, error);
        EXPECT_EQ(passes, c.error == nullptr);
        EXPECT_EQ(error, c.error ? *c.error : QString());
    }
}

TEST_F(CustomerCredit, DaysCountOnTheComputersClock)
{
    Customer(4000, 0, 30, QStringLiteral("2026-02-13"));
    Order(7, "10");
    QString error;
    EXPECT_TRUE(CheckCustomerCredit(ctx(), SaleOrderNo, master, error));
    SetClock(2026, 3, 16, 0, 1); // a day later the same order is one day over
    EXPECT_FALSE(CheckCustomerCredit(ctx(), SaleOrderNo, master, error));
    EXPECT_EQ(error, DaysError);
}

TEST_F(CustomerCredit, ReadsTheRefreshedCustomerAndPassesOneItDoesNotHold)
{
    Customer(4000, 5000, 0, QVariant());
    Order(7, "1000.01");
    QString error;
    EXPECT_FALSE(CheckCustomerCredit(ctx(), SaleOrderNo, master, error));
    EXPECT_EQ(data->Refreshes.value(QStringLiteral("frmCustomer")), 1); // brought up to date first

    Order(99, "1000000"); // not in the cache
    EXPECT_TRUE(CheckCustomerCredit(ctx(), SaleOrderNo, master, error));
    EXPECT_TRUE(error.isEmpty());

    // A customer module without the role of what is owed has nothing to limit.
    customer->UnFinishAmountField.clear();
    Order(7, "1000000");
    EXPECT_TRUE(CheckCustomerCredit(ctx(), SaleOrderNo, master, error));
}

// ---- due contacts

class DueContacts : public TBusinessCheckFixture {};

TEST_F(DueContacts, ListAndBadgeShareOneRule)
{
    SetClock(2026, 3, 15, 10, 0);
    const TDateTime now = DateServices().ComputerNow();
    const TDateTime yesterday = EncodeDateTime(2026, 3, 14, 10, 0);
    const TDateTime inAMinute = EncodeDateTime(2026, 3, 15, 10, 1);
    TClientDataSet &t = data->Table(QStringLiteral("frmCustomerContact"), QStringLiteral("CustomerContactNo"),
                                    {{"CustomerContactNo", TFieldType::Integer},
                                     {"NextContactDatetime", TFieldType::DateTime},
                                     {"NextContactFinishFlag", TFieldType::Boolean}});
    const struct {
        const char *name;
        QVariant next, finished;
        bool due;
    } cases[] = {
        {"in the past, not finished", yesterday, false, true},
        {"in the past, flag not set", yesterday, QVariant(), true},
        {"in the past, finished", yesterday, true, false},
        {"at this very instant", now, false, false},
        {"a minute ahead", inAMinute, false, false},
        {"none planned", QVariant(), false, false},
    };
    int serial = 0;
    int expected = 0;
    for (const auto &c : cases) {
        appendRows(t, {{++serial, c.next, c.finished}});
        expected += c.due ? 1 : 0;
    }
    for (int pos = 0; pos < t.ViewCount(); ++pos) {
        SCOPED_TRACE(cases[pos].name);
        EXPECT_EQ(IsNextContactNotDue(TDataRow(t, pos), now), !cases[pos].due);
    }
    EXPECT_EQ(CountDueCustomerContacts(ctx(), ContactNo), expected);
    EXPECT_EQ(data->Refreshes.value(QStringLiteral("frmCustomerContact")), 1); // brought up to date first

    // The order services register the count as the map's counter of the contact module.
    InstallOrderServices(ctx());
    InitModuleRecordCountFunctions(ctx());
    EXPECT_EQ(GetModuleRecordCount(ctx(), ContactNo), expected);
    EXPECT_EQ(data->Refreshes.value(QStringLiteral("frmCustomerContact")), 2);
    ClearRecordCountFunctions();
}

} // namespace
