// The credit check of a sale order on the real stand-in: the customer's amounts and days come
// from the base-data cache brought up to date from the server at the check, and the days are
// counted on the computer's clock. The demo's customer module names no field in the role of
// the amount a customer owes, so the demo's customers always pass; the test gives the role to
// the customer table's "UnFinishAmount" column, as an account set that uses credit would.
#include "foundation/datefunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "orders/customercredit.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString DemoSaleOrderNo = QStringLiteral("2406120001"); // customer 1

class CustomerCreditE2E : public TOrderEditingFixture {
protected:
    void TearDown() override
    {
        DateServices().computerNow = savedNow;
        TOrderEditingFixture::TearDown();
    }
    // Customer 1's credit on the server, stamped later than anything the cache holds so
    // that the next refresh brings it.
    void CustomerCredit(const QString &unfinished, const QString &credit, int days, const QString &unpaid)
    {
        Exec(QStringLiteral("update Customer set UnFinishAmount=%1, CreditAmount=%2, CreditDays=%3, "
                            "UnPaidOrderDate=%4, EditDate='%5' where CustomerNo=1;")
                 .arg(unfinished, credit)
                 .arg(days)
                 .arg(unpaid.isEmpty() ? QStringLiteral("null") : u'\'' + unpaid + u'\'')
                 .arg(QStringLiteral("2030-01-01 00:00:%1").arg(++stamp, 2, 10, QChar(u'0'))));
    }
    std::function<TDateTime()> savedNow = DateServices().computerNow;
    int stamp = 0;
};

} // namespace

TEST_F(CustomerCreditE2E, TheSaleOrdersCustomerIsCheckedAgainstTheServersCredit)
{
    TModuleClass &sale = module(SaleOrder);
    TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    TModuleFieldClass *customerField =
        ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
    ASSERT_NE(customerField, nullptr);
    ASSERT_FALSE(sale.OrderTotalAmountField.isEmpty());
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    screen->SwitchPageAndOpenOrderNo(DemoSaleOrderNo);
    ASSERT_EQ(Master(*screen, sale.CustomerNoField), QStringLiteral("1"));
    const QString code = Master(*screen, customerField->FieldName);
    const TDateTime now = EncodeDateTime(2026, 3, 15, 10, 0);
    DateServices().computerNow = [now] { return now; };

    // The demo's customers name their open amount, so the check applies to them; a customer
    // module naming none owes nothing, whatever the server holds.
    ASSERT_EQ(customers.UnFinishAmountField, QStringLiteral("UnFinishAmount"));
    CustomerCredit(QStringLiteral("4000"), QStringLiteral("5000"), 30, QStringLiteral("2026-02-01"));
    SetMaster(*screen, sale.OrderTotalAmountField, QStringLiteral("1000.01"));
    QString error;
    customers.UnFinishAmountField.clear();
    EXPECT_TRUE(CheckCustomerCredit(ctx(), sale.ModuleNo, *screen->dtsMain, error));

    customers.UnFinishAmountField = QStringLiteral("UnFinishAmount");
    const QString head = customerField->FieldCaption + QStringLiteral("【") + code + QStringLiteral("】：\r\n");
    const QString amountError = head + QStringLiteral("【商品金额】：1000.01\r\n【未完成金额】：4000\r\n"
                                                      "1000.01 + 4000 = 5000.01 > 信用额度【5000】。");
    const QString daysError = head + QStringLiteral("最早未付款单据日期【31 天】 > 信用天数【30 天】。");
    const struct {
        const char *name;
        const char *unfinished, *credit;
        int days;
        const char *unpaid;
        const char *total;
        const QString *error;
    } cases[] = {
        {"owes nothing", "0", "5000", 30, "2020-01-01", "999999", nullptr},
        {"credit reached exactly", "4000", "5000", 0, "", "1000", nullptr},
        {"credit passed by a cent", "4000", "5000", 0, "", "1000.01", &amountError},
        {"no credit amount, 30 days", "4000", "0", 30, "2026-02-13", "999999", nullptr},
        {"no credit amount, 31 days", "4000", "0", 30, "2026-02-12", "999999", &daysError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CustomerCredit(QString::fromLatin1(c.unfinished), QString::fromLatin1(c.credit), c.days,
                       QString::fromLatin1(c.unpaid));
        SetMaster(*screen, sale.OrderTotalAmountField, QString::fromLatin1(c.total));
        error = QStringLiteral("left over");
        EXPECT_EQ(CheckCustomerCredit(ctx(), sale.ModuleNo, *screen->dtsMain, error), c.error == nullptr);
        EXPECT_EQ(error, c.error ? *c.error : QString());
    }
}
