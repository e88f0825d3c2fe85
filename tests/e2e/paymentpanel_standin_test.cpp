// A payment to a supplier of the demo account set, end to end against the real stand-in:
// the supplier with audited purchase orders of 1,000 and 500 and an audited payment of 600.
// A new payment order is started for it the way other screens start one; the panel shows
// the goods, the other payment and 900 unpaid; a payment of 900 settles it, one of 800 leaves
// a difference of 100; a goods order opens from the panel.
#include "metadata/core/moduleclass.h"
#include "orders/clientpaymentorder.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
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
