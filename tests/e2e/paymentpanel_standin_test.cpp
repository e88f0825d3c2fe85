// A payment to a supplier of the demo account set, end to end against the real stand-in:
// the supplier with audited purchase orders of 1,000 and 500 and an audited payment of 600.
// A new payment order is started for it the way other screens start one; the panel shows
// the goods, the other payment and 900 unpaid; a payment of 900 settles it, one of 800 leaves
// a difference of 100; a goods order opens from the panel.
#include "metadata/core/moduleclass.h"
#include "orders/editing/clientpaymentorder.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>

namespace {

class PaymentPanelE2E : public TOrderScreenFixture {
protected:
    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // The demo supplier whose audited purchase orders are exactly 1,000 and 500 and whose
    // audited payments are exactly one of 600; empty when the account set has none.
    QString DemoSupplier() const
    {
        const QStringList goods = QueryColumnOnDatabaseFile(
            databaseFile(), QStringLiteral("select SupplierNo from PurchaseOrder where AuditFlag = 1 group by SupplierNo "
                                           "having count(*) = 2 and min(TotalAmount) = 500 and max(TotalAmount) = 1000"));
        const QStringList paid = QueryColumnOnDatabaseFile(
            databaseFile(), QStringLiteral("select SupplierNo from PayToSupplierOrder where AuditFlag = 1 "
                                           "group by SupplierNo having count(*) = 1 and sum(SumAmount) = 600"));
        for (const QString &supplier : goods)
            if (paid.contains(supplier))
                return supplier;
        return QString();
    }
    static QString Caption(const TfrmBaseOrder &s, const char *suffix)
    {
        const auto *label = s.findChild<TLabel *>(QStringLiteral("PaymentComponentNameHead_") + QString::fromLatin1(suffix));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    static const TLabel *Label(const TfrmBaseOrder &s, const char *suffix)
    {
        return s.findChild<TLabel *>(QStringLiteral("PaymentComponentNameHead_") + QString::fromLatin1(suffix));
    }
    static QStringList Column(TClientDataSet &rows, const char *field)
    {
        QStringList values;
        const int f = rows.FieldDefs().IndexOf(QString::fromLatin1(field));
        for (int pos = 0; f >= 0 && pos < rows.ViewCount(); ++pos)
            values << rows.TextAt(pos, f);
        return values;
    }
};

} // namespace

TEST_F(PaymentPanelE2E, ANewPaymentToTheSupplierComparesWithNineHundredUnpaid)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString supplier = DemoSupplier();
    if (supplier.isEmpty())
        GTEST_SKIP() << "the demo account set has no supplier with audited purchase orders of 1000 and 500 "
                        "and one audited payment of 600";
    TAllOrderCommandsBuilt allBuilt;
    const TModuleClass &payment = module(QStringLiteral("frmPayToSupplierOrder"));
    ASSERT_TRUE(AddPaymentOrderForPartner(ctx(), payment, supplier.toLongLong()));
    auto *s = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(payment.ModuleCode));
    ASSERT_NE(s, nullptr);
    TClientDataSet &master = *s->dtsMain;
    // A new order: the row being inserted.
    ASSERT_TRUE(master.Active() && (master.State() == TDataSetState::Insert || !master.IsEmpty()));
    EXPECT_TRUE(master.FieldByName(QStringLiteral("OrderNo")).IsNull());
    ASSERT_EQ(master.FieldByName(QStringLiteral("SupplierNo")).AsString(), supplier);
    // The partner's field rule refreshes the panel; asked again here, it reads the same.
    RefreshPaymentPanel(*s, *s->MP, master);

    EXPECT_EQ(Caption(*s, "LabelValueGoodsAmount"), QStringLiteral("商品金额 (1500)"));
    EXPECT_EQ(Caption(*s, "LabelValueOtherPaymentAmount"), QStringLiteral("已支付金额 (600)"));
    EXPECT_FALSE(Label(*s, "LabelCaption_OtherPayment_Plus")->isHidden());
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), TCurrency::fromInt(900));

    const auto pay = [&](int amount) {
        master.FieldByName(s->MP->SumAccountPaymentAmountField).SetAsCurrency(TCurrency::fromInt(amount));
        RefreshPaymentDifference(*s, *s->MP, master);
    };
    pay(900);
    EXPECT_EQ(Caption(*s, "LabelValueThisOrderPaymentAmount"), QStringLiteral("本单据支付金额 (900)"));
    EXPECT_TRUE(Label(*s, "LabelValueDiffAmount")->isHidden());
    EXPECT_EQ(Caption(*s, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("="));
    EXPECT_EQ(Label(*s, "LabelCaption_GoodsAmount_EqualTo")->palette().color(QPalette::WindowText),
              ToQColor(TColors::Green));
    pay(800);
    EXPECT_EQ(Caption(*s, "LabelValueDiffAmount"), QStringLiteral("差额 (100)"));
    EXPECT_FALSE(Label(*s, "LabelValueDiffAmount")->isHidden());
    EXPECT_EQ(Caption(*s, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("≠"));
    EXPECT_EQ(Label(*s, "LabelCaption_GoodsAmount_EqualTo")->palette().color(QPalette::WindowText),
              ToQColor(TColors::Red));

    // The newest goods order opens in its own screen from the panel.
    auto *goods = s->findChild<TDBGridEh *>(QStringLiteral("PaymentComponentNameHead_DBGrid1_GoodsDetail"));
    ASSERT_TRUE(goods && goods->dataSet() && !goods->dataSet()->IsEmpty());
    const QString newest = goods->dataSet()->FieldByName(QStringLiteral("OrderNo")).AsString();
    TClientPaymentOrderClass::DBGridGoodOnDblClick(goods);
    auto *purchase = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(QStringLiteral("frmPurchaseOrder")));
    ASSERT_NE(purchase, nullptr);
    EXPECT_TRUE(RunUntil([&] {
        return purchase->dtsMain && purchase->dtsMain->Active() && !purchase->dtsMain->IsEmpty() &&
               purchase->dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString() == newest;
    }));
}

// A return lessens what the partner is owed or owes, each goods order counting in its own
// direction. Supplier S003: purchase receipt 2406060001 of 11,000.00 (200 pieces) less the
// return 2406080001 of 110.00 (2 pieces) is 10,890.00; paid 5,000.00 and 4,000.00, 1,890.00
// unpaid. Customer C001, once his sale return 2406190001 of 45.00 (1 piece) is audited:
// delivery 2406120001 of 3,404.00 (68 pieces) less 45.00 is 3,359.00; paid 2,000.00 and
// 3,500.00, so 2,141.00 is paid beyond it.
TEST_F(PaymentPanelE2E, ReturnsLessenTheGoodsAmountOfSupplierAndCustomer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TAllOrderCommandsBuilt allBuilt;
    const struct {
        const char *who;
        const char *paymentModule;
        qint64 partner;
        const char *returnModule; // audited on the server first; nullptr: none
        qint64 returnOrder;
        QStringList orders, quantities, amounts;
        const char *goods, *other, *unpaid;
    } cases[] = {
        {"supplier S003",
         "frmPayToSupplierOrder",
         3,
         nullptr,
         0,
         {QStringLiteral("2406060001"), QStringLiteral("2406080001")},
         {QStringLiteral("200"), QStringLiteral("-2")},
         {QStringLiteral("11000"), QStringLiteral("-110")},
         "商品金额 (10890)",
         "已支付金额 (9000)",
         "1890"},
        {"customer C001",
         "frmCustomerPayOrder",
         1,
         "frmSaleReturnOrder",
         2406190001,
         {QStringLiteral("2406120001"), QStringLiteral("2406190001")},
         {QStringLiteral("68"), QStringLiteral("-1")},
         {QStringLiteral("3404"), QStringLiteral("-45")},
         "商品金额 (3359)",
         "已支付金额 (5500)",
         "-2141"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        if (c.returnModule) {
            qint32 useModule = 0;
            QString key, field;
            TPacketVariant changed;
            ASSERT_EQ(CallInterfaceAuditOrder(ctx().Call,
                                              module(QString::fromLatin1(c.returnModule)).ModuleNo,
                                              c.returnOrder, 1, true, useModule, key, field, changed),
                      0);
        }
        const TModuleClass &payment = module(QString::fromLatin1(c.paymentModule));
        ASSERT_TRUE(AddPaymentOrderForPartner(ctx(), payment, c.partner));
        auto *s = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(payment.ModuleCode));
        ASSERT_NE(s, nullptr);
        TClientDataSet &master = *s->dtsMain;
        RefreshPaymentPanel(*s, *s->MP, master);

        auto *grid =
            s->findChild<TDBGridEh *>(QStringLiteral("PaymentComponentNameHead_DBGrid1_GoodsDetail"));
        ASSERT_TRUE(grid && grid->dataSet());
        TClientDataSet &goods = *grid->dataSet();
        EXPECT_EQ(Column(goods, "OrderNo"), c.orders);
        EXPECT_EQ(Column(goods, "Quantity"), c.quantities);
        EXPECT_EQ(Column(goods, "Amount"), c.amounts);
        EXPECT_EQ(Caption(*s, "LabelValueGoodsAmount"), QString::fromUtf8(c.goods));
        EXPECT_EQ(Caption(*s, "LabelValueOtherPaymentAmount"), QString::fromUtf8(c.other));
        EXPECT_EQ(GetPaymentUnpaidAmount(*s), *TCurrency::fromString(QString::fromLatin1(c.unpaid)));

        // Paying what is unpaid leaves no difference.
        master.FieldByName(s->MP->SumAccountPaymentAmountField)
            .SetAsCurrency(*TCurrency::fromString(QString::fromLatin1(c.unpaid)));
        RefreshPaymentDifference(*s, *s->MP, master);
        EXPECT_TRUE(Label(*s, "LabelValueDiffAmount")->isHidden());
        EXPECT_EQ(Caption(*s, "LabelCaption_GoodsAmount_EqualTo"), QStringLiteral("="));
        master.Cancel();
    }
}
