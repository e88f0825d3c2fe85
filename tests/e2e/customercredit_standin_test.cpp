// The credit check of a sale order on the real stand-in: the customer's amounts and days come
// from the base-data cache brought up to date from the server at the check, and the days are
// counted on the computer's clock. The stand-in holds the credit amount again at the audit of
// a delivery, so that deliveries saved one by one cannot together pass it.
#include "foundation/datefunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "orders/saving/customercredit.h"
#include "orders/saving/orderbusinesschecks.h"
#include "server/interfacehints.h"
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
    // Owing nothing is no exemption: 999999 + 0 passes 5000 as much as any other sum.
    const QString nothingOwedError = head + QStringLiteral("【商品金额】：999999\r\n【未完成金额】：0\r\n"
                                                           "999999 + 0 = 999999 > 信用额度【5000】。");
    const struct {
        const char *name;
        const char *unfinished, *credit;
        int days;
        const char *unpaid;
        const char *total;
        const QString *error;
    } cases[] = {
        {"owes nothing", "0", "5000", 30, "2020-01-01", "999999", &nothingOwedError},
        {"owes nothing, within the credit, an old date left behind", "0", "5000", 30, "2020-01-01", "5000", nullptr},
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

namespace {

// Deliveries of customer 2 (C002 苏州美衣服饰商行, who owes nothing in the seed) made for the
// audits below: one row of G001 白色 S (goods 1, colour 1, size 1; WH01 holds 68) at 45.
class CreditAtAuditE2E : public CustomerCreditE2E {
protected:
    // A saved, unaudited delivery of `pieces` at 45 for customer 2 from WH01.
    void InsertDelivery(qint64 no, int pieces)
    {
        const int amount = pieces * 45;
        CopyOrderRow(QStringLiteral("SaleOrder"), 2406110001, no,
                     QStringLiteral("CustomerNo=2, AuditFlag=0, SumQuantity=%1, SumAmount=%2, TotalAmount=%2, "
                                    "SumPreTaxAmount=null, SumTaxAmount=null")
                         .arg(pieces)
                         .arg(amount));
        Exec(QStringLiteral("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
                            "DiscountRate, PricePercentage, PriceIncludeTax, TaxRate, Amount) values "
                            "(%1, 1, 1, 1, 1, %2, 45, 0, 100, 1, 13, %3)")
                 .arg(no)
                 .arg(pieces)
                 .arg(amount));
    }
    // Customer 2's credit amount, stamped after the seed (18:00) and before the stand-in's
    // clock (19:00): the cache takes it at its next refresh, and later audits' stamps after it.
    void Credit(int amount)
    {
        Exec(QStringLiteral("update Customer set CreditAmount=%1, CreditDays=0, EditDate='2024-06-20 18:30:00' "
                            "where CustomerNo=2")
                 .arg(amount));
    }
    QString Owed() { return Query(QStringLiteral("select printf('%g', UnFinishAmount) from Customer where CustomerNo=2")); }
    QString Audited(qint64 no) { return Query(QStringLiteral("select AuditFlag from SaleOrder where OrderNo=%1").arg(no)); }
    // The Audit button pressed on the delivery; the boxes it showed, lines broken as written.
    QStringList Audit(TfrmBaseOrder &s, qint64 no)
    {
        s.SwitchPageAndOpenOrderNo(QString::number(no));
        EXPECT_EQ(Master(s, QStringLiteral("OrderNo")), QString::number(no));
        driver.Messages.clear();
        s.btnAuditClick();
        QStringList texts;
        for (const TSeenMessage &m : driver.Messages)
            texts << QString(m.title).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return texts;
    }
    // The amount error the credit check gives for the delivery's customer, named as its field
    // shows him.
    QString AmountError(const TfrmBaseOrder &s, const QString &total, const QString &owed, const QString &sum,
                        int credit)
    {
        const TModuleClass &sale = module(SaleOrder);
        const TModuleFieldClass *customerField =
            ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
        if (!customerField)
            return QStringLiteral("<no customer field>");
        return customerField->FieldCaption + QStringLiteral("【") + Master(s, customerField->FieldName) +
               QStringLiteral("】：\r\n【商品金额】：%1\r\n【未完成金额】：%2\r\n%1 + %2 = %3 > 信用额度【%4】。")
                   .arg(total, owed, sum)
                   .arg(credit);
    }
};

} // namespace

// Two deliveries that each fit the credit when saved cannot both be audited past it. With a
// credit of 1,500 and nothing owed, deliveries of 20 × 45 = 900.00 each fit one by one
// (0 + 900 = 900 <= 1500); the first audited, C002 owes 900, and the second would make
// 900 + 900 = 1,800 > 1,500: the screen refuses it with the credit check's words, the stand-in
// refuses it on its own as well, and nothing is written. (Before, both were audited: 1,800
// owed against 1,500.)
TEST_F(CreditAtAuditE2E, TwoDeliveriesThatEachFitAreNotBothAuditedPastTheCredit)
{
    InsertDelivery(2406209101, 20);
    InsertDelivery(2406209102, 20);
    Credit(1500);
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    for (const qint64 no : {2406209101LL, 2406209102LL}) {
        s->SwitchPageAndOpenOrderNo(QString::number(no));
        QString error;
        EXPECT_TRUE(CheckCustomerCredit(ctx(), s->MP->ModuleNo, *s->dtsMain, error)) << error.toStdString();
    }

    EXPECT_EQ(Audit(*s, 2406209101), QStringList());
    ASSERT_EQ(Audited(2406209101), QStringLiteral("1"));
    ASSERT_EQ(Owed(), QStringLiteral("900"));

    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406209102"));
    const QString refusal = AmountError(*s, QStringLiteral("900"), QStringLiteral("900"), QStringLiteral("1800"), 1500);
    EXPECT_EQ(Audit(*s, 2406209102), QStringList{refusal});
    EXPECT_EQ(Audited(2406209102), QStringLiteral("0"));
    EXPECT_EQ(Owed(), QStringLiteral("900"));

    // The stand-in on its own, as for an audit whose screen saw the customer before the first.
    QString message;
    TPacketVariant changed;
    EXPECT_EQ(AuditOrderOnServer(ctx(), *s->MP, *s->dtsMain, *s->dtsDetail, message, changed, true,
                                 ctx().Call.CurrentEmployeeNo),
              GetInterfaceHintNo(ctx().Call, QStringLiteral("AuditHint_CreditAmountExceeded")));
    EXPECT_EQ(Audited(2406209102), QStringLiteral("0"));
    EXPECT_EQ(Owed(), QStringLiteral("900"));
    EXPECT_EQ(Query(QStringLiteral("select cast(Quantity as integer) from Inventory where WarehouseNo=1 and "
                                   "GoodsNo=1 and ColorNo=1 and SizeNo=1")),
              QStringLiteral("48")); // 68 less the first delivery's 20 only
}

// A customer who owes nothing, or less than nothing, still gets no more than the credit amount:
// C002 owes 0 with a credit of 1,500, and a delivery of 40 × 45 = 1,800 makes
// 1800 + 0 = 1,800 > 1,500: refused at the audit (before, anyone owing nothing passed any sum).
// Paid 500 ahead (owing -500), the same delivery makes 1800 + -500 = 1,300 and is audited.
TEST_F(CreditAtAuditE2E, OwingNothingIsNoExemption)
{
    InsertDelivery(2406209201, 40);
    Credit(1500);
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406209201"));
    EXPECT_EQ(Audit(*s, 2406209201),
              QStringList{AmountError(*s, QStringLiteral("1800"), QStringLiteral("0"), QStringLiteral("1800"), 1500)});
    EXPECT_EQ(Audited(2406209201), QStringLiteral("0"));
    EXPECT_EQ(Owed(), QStringLiteral("0"));

    Exec(QStringLiteral("update Customer set UnFinishAmount=-500, EditDate='2024-06-20 18:40:00' where CustomerNo=2"));
    EXPECT_EQ(Audit(*s, 2406209201), QStringList());
    EXPECT_EQ(Audited(2406209201), QStringLiteral("1"));
    EXPECT_EQ(Owed(), QStringLiteral("1300"));
}
