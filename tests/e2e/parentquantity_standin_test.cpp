// The children of one parent order held to the parent's quantity together, on the order
// screens against the real stand-in with the demo's seed tables:
// - purchase receipt 2406150001 (S005, into WH01) took in 10 of G010 黑色 29 (goods 10, colour
//   2, size 7) at 40; those 10 lie in WH01 and no return names the receipt yet;
// - sale order 2406100001 (C001) wants 8 of G003 白色 M (goods 3, colour 1, size 2) at 88, of
//   which its audited delivery 2406120001 sent 4; 11 of them lie in WH01.
// A child is audited only while it and the parent's other audited children of its module
// together stay within the parent's quantity of each item. Only audited children count: a
// saved child takes nothing until its audit, and gives its quantity back when unaudited.
// A refused audit writes nothing: no stock, no partner amount, no finished quantity.
#include "foundation/datasetfunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/saving/orderbusinesschecks.h"
#include "server/interfacehints.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString PurchaseReturn = QStringLiteral("frmPurchaseReturnOrder");
const QString SaleDelivery = QStringLiteral("frmSaleOrder");

// One parent order's row and the children a test makes of it.
struct TParentRow {
    const char *what;
    QString module;      // the children's module
    QString parentNo;
    bool supplierSide;   // the partner is a supplier (else a customer)
    int partnerNo;
    int goods, colour, size;
    QString goodsCode, colourName, sizeName;
    int price;
    int stockBefore;     // in WH01
    int openBefore;      // what the parent has left before the test's children
    int partnerSign;     // what an audited child does to the partner's open amount, per unit of value
};

// The purchase return sends goods back to the supplier: his open amount drops by the return's
// value. The delivery sends goods to the customer: his open amount grows by it.
const TParentRow ReceiptRow{"returns of receipt 2406150001",
                            PurchaseReturn,
                            QStringLiteral("2406150001"),
                            true,
                            5,
                            10, 2, 7,
                            QStringLiteral("G010"), QStringLiteral("黑色"), QStringLiteral("29"),
                            40,
                            10,
                            10,
                            -1};
const TParentRow SaleOrderRow{"deliveries of sale order 2406100001",
                              SaleDelivery,
                              QStringLiteral("2406100001"),
                              false,
                              1,
                              3, 1, 2,
                              QStringLiteral("G003"), QStringLiteral("白色"), QStringLiteral("M"),
                              88,
                              11,
                              4,
                              1};

class ParentQuantityE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
        // The delete question is answered yes.
        driver.On([](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d || d->DialogType != DialogTypeAsk)
                return false;
            d->btnOKClick();
            return true;
        });
    }

    // The boxes' texts, with their line breaks as the program writes them (CR LF).
    QStringList Hints() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return titles;
    }
    QString Caption(const TModuleClass &m, const QString &keyFieldName)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 2, keyFieldName);
        return f ? f->FieldCaption : QString();
    }
    QString QuantityCaption(const TModuleClass &m)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 2, m.QuantityField);
        return f ? f->FieldCaption : QString();
    }
    // The comparison's line for the row's item: the child's quantity against what the parent
    // has left for it.
    QString AboveParentHint(const TParentRow &r, int quantity, int left)
    {
        const TModuleClass &m = module(r.module);
        const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(m.ParentModuleNo);
        const QString q = QuantityCaption(m);
        return Caption(m, QStringLiteral("GoodsNo")) + QStringLiteral("【") + r.goodsCode +
               QStringLiteral("】，") + Caption(m, QStringLiteral("ColorNo")) + QStringLiteral("【") + r.colourName +
               QStringLiteral("】，") + Caption(m, QStringLiteral("SizeNo")) + QStringLiteral("【") + r.sizeName +
               QStringLiteral("】：【") + q +
               QStringLiteral("】( ") + QString::number(quantity) + QStringLiteral(") > ") +
               (parent ? parent->ModuleName : QString()) + QStringLiteral("【") + q + QStringLiteral("】( ") +
               QString::number(left) + QStringLiteral(")");
    }

    int Stock(const TParentRow &r)
    {
        return Query(QStringLiteral("select cast(Quantity as integer) from Inventory where WarehouseNo=1 and "
                                    "GoodsNo=%1 and ColorNo=%2 and SizeNo=%3")
                         .arg(r.goods)
                         .arg(r.colour)
                         .arg(r.size))
            .toInt();
    }
    double PartnerOwes(const TParentRow &r)
    {
        const QString partner = r.supplierSide ? QStringLiteral("Supplier") : QStringLiteral("Customer");
        return Query(QStringLiteral("select ifnull(UnFinishAmount, 0) from %1 where %1No=%2")
                         .arg(partner)
                         .arg(r.partnerNo))
            .toDouble();
    }
    QString AuditFlag(const TParentRow &r, const QString &orderNo)
    {
        const TModuleClass &m = module(r.module);
        return Query(QStringLiteral("select %1 from %2 where OrderNo=%3").arg(m.AuditFlagField, m.TableName, orderNo));
    }
    // The sale order row's finished and open quantities, "finished/open"; empty for a receipt,
    // which keeps none.
    QString ParentRowProgress(const TParentRow &r)
    {
        if (r.module != SaleDelivery)
            return {};
        return Query(QStringLiteral("select cast(FinishQuantity as integer) || '/' || "
                                    "cast(UnFinishQuantity as integer) from SalePlanOrderDetail "
                                    "where OrderNo=%1 and GoodsNo=%2 and ColorNo=%3 and SizeNo=%4")
                         .arg(r.parentNo)
                         .arg(r.goods)
                         .arg(r.colour)
                         .arg(r.size));
    }

    static void Put(TfrmBaseOrder &s, const QString &field, const QString &value)
    {
        EditIfBrowsing(*s.dtsMain);
        s.dtsMain->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsMain);
    }
    static void PutRow(TfrmBaseOrder &s, const QString &field, const QString &value)
    {
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsDetail);
    }

    // Types the quantity into the current row, then a discount of 0 (the customer's own comes
    // with a typed quantity), so that the row's value is price × quantity.
    static void TypeQuantity(TfrmBaseOrder &s, const TParentRow &r, int quantity)
    {
        PutRow(s, s.MP->QuantityField, QString::number(quantity));
        PutRow(s, QStringLiteral("DiscountRate"), QStringLiteral("0"));
        EXPECT_EQ(s.dtsDetail->FieldByName(QStringLiteral("Amount")).AsCurrency(),
                  TCurrency::fromInt(qint64(quantity) * r.price));
    }

    // A new child of the parent with one row of the item, saved through the Save button (not
    // audited); its number.
    QString NewChild(TfrmBaseOrder &s, const TParentRow &r, int quantity)
    {
        const TModuleClass &m = *s.MP;
        driver.Messages.clear();
        s.btnAddClick();
        EXPECT_TRUE(s.OrderIsInEditing());
        Put(s, r.supplierSide ? m.SupplierNoField : m.CustomerNoField, QString::number(r.partnerNo));
        Put(s, m.ParentOrderNoField, r.parentNo);
        // Naming the parent fills the child with all the parent's rows; this child takes one
        // row of its own instead.
        while (s.dtsDetail->RecordCount() > 0) {
            s.dtsDetail->First();
            s.dtsDetail->Delete();
        }
        Put(s, m.WarehouseNoField, QStringLiteral("1"));
        // No discount on the order's sum (a new order copies the newest one's).
        if (!m.SumAmountDiscountRateField.isEmpty() && s.dtsMain->FindField(m.SumAmountDiscountRateField))
            Put(s, m.SumAmountDiscountRateField, QStringLiteral("0"));
        // No scan asked for: the goods go out as entered.
        if (TField *scan = m.NeedScanFlagField.isEmpty() ? nullptr : s.dtsMain->FindField(m.NeedScanFlagField)) {
            EditIfBrowsing(*s.dtsMain);
            scan->SetAsBoolean(false);
            PostIfEditing(*s.dtsMain);
        }
        s.dtsDetail->Append();
        for (const auto &[field, value] : {std::pair{QStringLiteral("GoodsNo"), r.goods},
                                           std::pair{QStringLiteral("ColorNo"), r.colour},
                                           std::pair{QStringLiteral("SizeNo"), r.size}}) {
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(field).SetAsInteger(value);
        }
        PutRow(s, m.PriceField, QString::number(r.price));
        TypeQuantity(s, r, quantity);
        s.btnSaveClick();
        EXPECT_FALSE(s.OrderIsInEditing()) << Hints().join(u'\n').toStdString();
        EXPECT_EQ(Master(s, m.ParentOrderNoField), r.parentNo);
        return Master(s, QStringLiteral("OrderNo"));
    }
    void Open(TfrmBaseOrder &s, const QString &orderNo)
    {
        s.SwitchPageAndOpenOrderNo(orderNo);
        EXPECT_EQ(Master(s, QStringLiteral("OrderNo")), orderNo);
    }
    // Audits the open order with the Audit button; the boxes it showed.
    QStringList Audit(TfrmBaseOrder &s, const QString &orderNo)
    {
        Open(s, orderNo);
        driver.Messages.clear();
        s.btnAuditClick();
        return Hints();
    }
    void Unaudit(TfrmBaseOrder &s, const QString &orderNo)
    {
        Open(s, orderNo);
        driver.Messages.clear();
        s.btnUnauditClick();
        EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();
    }
};

} // namespace

// A second child that with the first one takes more than the parent's row holds is refused with
// the comparison's line (its quantity against what the first one left) and moves nothing; the
// same child cut down to exactly what is left is audited.
TEST_F(ParentQuantityE2E, ChildrenTogetherAboveTheParentRowAreRefusedAndExactlyTheRowIsAudited)
{
    const struct {
        TParentRow row;
        int first;        // the child audited first
        int tooMany;      // the next one: with the first, more than the row holds
        int exactly;      // what the first one left: the next one cut down to it
        QString progress; // the sale order row's finished/open quantities at the end
    } cases[] = {
        // A return of 8 after one of 3 against a receipt of 10: 11 of 10; 7 is what is left.
        {ReceiptRow, 3, 8, 7, QString()},
        // A third delivery of 4 after 4 and 1 against a row of 8: 9 of 8; 3 is what is left.
        {SaleOrderRow, 1, 4, 3, QStringLiteral("8/0")},
    };
    for (const auto &c : cases) {
        const TParentRow &r = c.row;
        SCOPED_TRACE(r.what);
        ASSERT_EQ(Stock(r), r.stockBefore);
        const double owedBefore = PartnerOwes(r);
        TfrmBaseOrder *s = Show(r.module);
        ASSERT_NE(s, nullptr);

        const QString first = NewChild(*s, r, c.first);
        EXPECT_EQ(Audit(*s, first), QStringList());
        ASSERT_EQ(AuditFlag(r, first), QStringLiteral("1"));
        const int stockAfterFirst = r.stockBefore - c.first;
        ASSERT_EQ(Stock(r), stockAfterFirst);
        const double owedAfterFirst = owedBefore + r.partnerSign * c.first * r.price;
        ASSERT_DOUBLE_EQ(PartnerOwes(r), owedAfterFirst);
        const QString progressBefore = ParentRowProgress(r);

        const QString next = NewChild(*s, r, c.tooMany);
        EXPECT_EQ(Audit(*s, next), QStringList{AboveParentHint(r, c.tooMany, r.openBefore - c.first)});
        EXPECT_EQ(AuditFlag(r, next), QStringLiteral("0"));
        EXPECT_EQ(Stock(r), stockAfterFirst);
        EXPECT_DOUBLE_EQ(PartnerOwes(r), owedAfterFirst);
        EXPECT_EQ(ParentRowProgress(r), progressBefore);
        EXPECT_EQ(s->dtsDetail->FieldByName(QStringLiteral("GoodsNo")).AsInteger(), r.goods);

        // Cut down to exactly what is left.
        s->btnEditClick();
        ASSERT_TRUE(s->OrderIsInEditing());
        s->dtsDetail->First();
        TypeQuantity(*s, r, c.exactly);
        s->btnSaveClick();
        ASSERT_FALSE(s->OrderIsInEditing()) << Hints().join(u'\n').toStdString();
        EXPECT_EQ(Audit(*s, next), QStringList());
        EXPECT_EQ(AuditFlag(r, next), QStringLiteral("1"));
        EXPECT_EQ(Stock(r), stockAfterFirst - c.exactly);
        EXPECT_DOUBLE_EQ(PartnerOwes(r), owedAfterFirst + r.partnerSign * c.exactly * r.price);
        EXPECT_EQ(ParentRowProgress(r), c.progress);
    }
}

// Unauditing a child gives its quantity back, so that another child may take it; the first one,
// saved but no longer audited, is then refused in its turn, and gets its audit once the other
// one is unaudited and deleted.
TEST_F(ParentQuantityE2E, AnUnauditedChildGivesItsQuantityBack)
{
    const struct {
        TParentRow row;
        int first;   // audited first, unaudited later
        int other;   // refused while the first one holds its quantity
    } cases[] = {
        {ReceiptRow, 3, 8},  // 3 + 8 of 10
        {SaleOrderRow, 1, 4}, // 1 + 4 of the 4 left of 8
    };
    for (const auto &c : cases) {
        const TParentRow &r = c.row;
        SCOPED_TRACE(r.what);
        ASSERT_EQ(Stock(r), r.stockBefore);
        const double owedBefore = PartnerOwes(r);
        TfrmBaseOrder *s = Show(r.module);
        ASSERT_NE(s, nullptr);
        const QString first = NewChild(*s, r, c.first);
        const QString other = NewChild(*s, r, c.other);
        ASSERT_EQ(Audit(*s, first), QStringList());
        ASSERT_EQ(Audit(*s, other), QStringList{AboveParentHint(r, c.other, r.openBefore - c.first)});

        // The first one unaudited: its quantity is back, and the other one takes it.
        Unaudit(*s, first);
        ASSERT_EQ(AuditFlag(r, first), QStringLiteral("0"));
        EXPECT_EQ(Stock(r), r.stockBefore);
        EXPECT_EQ(Audit(*s, other), QStringList());
        EXPECT_EQ(AuditFlag(r, other), QStringLiteral("1"));
        EXPECT_EQ(Stock(r), r.stockBefore - c.other);
        EXPECT_DOUBLE_EQ(PartnerOwes(r), owedBefore + r.partnerSign * c.other * r.price);

        // Now the first one, saved all along, is refused: the other one holds the row.
        EXPECT_EQ(Audit(*s, first), QStringList{AboveParentHint(r, c.first, r.openBefore - c.other)});
        EXPECT_EQ(AuditFlag(r, first), QStringLiteral("0"));
        EXPECT_EQ(Stock(r), r.stockBefore - c.other);

        // The other one unaudited and deleted: the first one is audited.
        Unaudit(*s, other);
        Open(*s, other);
        driver.Messages.clear();
        s->btnDelete->click();
        EXPECT_EQ(Hints(), QStringList());
        EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where OrderNo=%2").arg(s->MP->TableName, other)),
                  QStringLiteral("0"));
        EXPECT_EQ(Audit(*s, first), QStringList());
        EXPECT_EQ(AuditFlag(r, first), QStringLiteral("1"));
        EXPECT_EQ(Stock(r), r.stockBefore - c.first);
        EXPECT_DOUBLE_EQ(PartnerOwes(r), owedBefore + r.partnerSign * c.first * r.price);
    }
}

// A saved child takes nothing: a later child may take the whole row, after which the saved one
// is refused with nothing left for it.
TEST_F(ParentQuantityE2E, ASavedChildTakesNothingUntilItsAudit)
{
    const struct {
        TParentRow row;
        int saved;
    } cases[] = {
        {ReceiptRow, 9},
        {SaleOrderRow, 3},
    };
    for (const auto &c : cases) {
        const TParentRow &r = c.row;
        SCOPED_TRACE(r.what);
        TfrmBaseOrder *s = Show(r.module);
        ASSERT_NE(s, nullptr);
        const QString saved = NewChild(*s, r, c.saved);
        const QString whole = NewChild(*s, r, r.openBefore);
        EXPECT_EQ(Audit(*s, whole), QStringList());
        EXPECT_EQ(AuditFlag(r, whole), QStringLiteral("1"));
        EXPECT_EQ(Stock(r), r.stockBefore - r.openBefore);

        EXPECT_EQ(Audit(*s, saved), QStringList{AboveParentHint(r, c.saved, 0)});
        EXPECT_EQ(AuditFlag(r, saved), QStringLiteral("0"));
        EXPECT_EQ(Stock(r), r.stockBefore - r.openBefore);
    }
}

// The server holds to the same rule on its own: a child whose sibling was audited after the
// screen's check (another user, another screen) is refused by the audit itself with "not
// enough" naming the parent order, and nothing is written.
TEST_F(ParentQuantityE2E, TheServerRefusesAChildAboveWhatItsSiblingsLeft)
{
    const struct {
        TParentRow row;
        int first, tooMany;
    } cases[] = {
        {ReceiptRow, 3, 8},
        {SaleOrderRow, 1, 4},
    };
    for (const auto &c : cases) {
        const TParentRow &r = c.row;
        SCOPED_TRACE(r.what);
        TModuleClass &m = module(r.module);
        const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(m.ParentModuleNo);
        ASSERT_NE(parent, nullptr);
        TfrmBaseOrder *s = Show(r.module);
        ASSERT_NE(s, nullptr);
        const QString first = NewChild(*s, r, c.first);
        ASSERT_EQ(Audit(*s, first), QStringList());
        const double owed = PartnerOwes(r);
        const QString progress = ParentRowProgress(r);
        const QString next = NewChild(*s, r, c.tooMany);
        Open(*s, next);

        QString message;
        TPacketVariant changed;
        const qint32 result = AuditOrderOnServer(ctx(), m, *s->dtsMain, *s->dtsDetail, message, changed, true,
                                                 ctx().Call.CurrentEmployeeNo);
        EXPECT_EQ(result, GetInterfaceHintNo(ctx().Call, QStringLiteral("FieldIsNotEnough")));
        EXPECT_EQ(message, QStringLiteral("\r\n\r\n模块【") + parent->ModuleName + QStringLiteral("】\r\n【 ") +
                               r.parentNo + QStringLiteral(" 】\r\n\r\n") +
                               GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("FieldIsNotEnough")));
        EXPECT_EQ(AuditFlag(r, next), QStringLiteral("0"));
        EXPECT_EQ(Stock(r), r.stockBefore - c.first);
        EXPECT_DOUBLE_EQ(PartnerOwes(r), owed);
        EXPECT_EQ(ParentRowProgress(r), progress);
    }
}

// A manufacture order is made of what passes the quality check and what fails it together:
// manufacture order 2406110001 is to make 50 of G001 白色 S (goods 1, colour 1, size 1); its
// audited quality-passed receipt 2406200001 brought in 48 of them, so its rejected receipt
// 2406200001 (unaudited, 2 of each size into WH03) may hold 2 and no more. With 4 in the first
// row it would make 48 + 4 = 52 of 50: the screen's check and the server's audit refuse it and
// nothing moves; back at 2 (48 + 2 = 50) it is audited and WH03 takes the 2.
TEST_F(ParentQuantityE2E, PassedAndRejectedReceiptsTogetherMakeTheManufactureOrdersQuantity)
{
    const QString rejectedNo = QStringLiteral("2406200001");
    const TParentRow row{"rejected receipt of manufacture order 2406110001",
                         QStringLiteral("frmGoodsManufactureOrderQCUnQualified"),
                         QStringLiteral("2406110001"),
                         false,
                         0,
                         1, 1, 1,
                         QStringLiteral("G001"), QStringLiteral("白色"), QStringLiteral("S"),
                         0,
                         0,
                         2,
                         0};
    TModuleClass &m = module(row.module);
    const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(m.ParentModuleNo);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->ModuleCode, QStringLiteral("frmGoodsManufactureOrder"));
    const auto rejectedStock = [&] {
        return Query(QStringLiteral("select ifnull(sum(cast(Quantity as integer)), 0) from Inventory where "
                                    "WarehouseNo=3 and GoodsNo=1 and ColorNo=1 and SizeNo=1"))
            .toInt();
    };
    const int stockBefore = rejectedStock();
    Exec(QStringLiteral("update GoodsManufactureOrderQCUnQualifiedDetail set Quantity=4 where OrderNo=%1 and "
                        "SerialNo=1; update GoodsManufactureOrderQCUnQualified set SumQuantity=10 where OrderNo=%1;")
             .arg(rejectedNo));
    TfrmBaseOrder *s = Show(row.module);
    ASSERT_NE(s, nullptr);

    // The screen: 4 against the 2 the passed receipt left.
    EXPECT_EQ(Audit(*s, rejectedNo), QStringList{AboveParentHint(row, 4, 2)});
    EXPECT_EQ(AuditFlag(row, rejectedNo), QStringLiteral("0"));
    EXPECT_EQ(rejectedStock(), stockBefore);

    // The server on its own, as for an audit the screen's check did not see coming.
    Open(*s, rejectedNo);
    QString message;
    TPacketVariant changed;
    EXPECT_EQ(AuditOrderOnServer(ctx(), m, *s->dtsMain, *s->dtsDetail, message, changed, true,
                                 ctx().Call.CurrentEmployeeNo),
              GetInterfaceHintNo(ctx().Call, QStringLiteral("FieldIsNotEnough")));
    EXPECT_EQ(message, QStringLiteral("\r\n\r\n模块【") + parent->ModuleName + QStringLiteral("】\r\n【 ") +
                           row.parentNo + QStringLiteral(" 】\r\n\r\n") +
                           GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("FieldIsNotEnough")));
    EXPECT_EQ(AuditFlag(row, rejectedNo), QStringLiteral("0"));
    EXPECT_EQ(rejectedStock(), stockBefore);

    // Exactly what is left: 48 + 2 = 50.
    Exec(QStringLiteral("update GoodsManufactureOrderQCUnQualifiedDetail set Quantity=2 where OrderNo=%1 and "
                        "SerialNo=1; update GoodsManufactureOrderQCUnQualified set SumQuantity=8 where OrderNo=%1;")
             .arg(rejectedNo));
    EXPECT_EQ(Audit(*s, rejectedNo), QStringList());
    EXPECT_EQ(AuditFlag(row, rejectedNo), QStringLiteral("1"));
    EXPECT_EQ(rejectedStock(), stockBefore + 2);
}
