// Returns held to the order they return from, on the order screen against the real stand-in:
// a sales return and a purchase return each name their parent order (a delivery, a receipt) in
// their header, so auditing one that takes back more of an item than that order holds is
// refused with the comparison's text before the server is asked, the row in question
// selected and the stock untouched; once the quantity is within the parent's, the audit goes
// through and the stock moves by it.
//
// From the demo's seed: delivery 2406120001 sent 10 of G001 white M (colour 1, size 2) from
// WH01, where 53 of them lie; sales return 2406190001 (unaudited) names that delivery and takes
// back 1 of the same item. Receipt 2406060001 took in 20 of G004 white M into WH01, where 18
// lie after the audited purchase return 2406080001 sent 2 back: 18 of the 20 are left to return.
#include "foundation/datasetfunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleReturn = QStringLiteral("frmSaleReturnOrder");
const QString PurchaseReturn = QStringLiteral("frmPurchaseReturnOrder");

class ReturnParentE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
    }
    // The hint boxes' texts, with their line breaks as the program writes them (CR LF).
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
    QString DetailCaption(const TModuleClass &m, const QString &fieldName)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 2, fieldName);
        return f ? f->FieldCaption : QString();
    }
    int Stock(int goods, int colour, int size)
    {
        return Query(QStringLiteral("select cast(Quantity as integer) from Inventory where WarehouseNo=1 and "
                                    "GoodsNo=%1 and ColorNo=%2 and SizeNo=%3")
                         .arg(goods)
                         .arg(colour)
                         .arg(size))
            .toInt();
    }
    QString AuditFlag(const TModuleClass &m, const QString &orderNo)
    {
        return Query(QStringLiteral("select %1 from %2 where OrderNo=%3").arg(m.AuditFlagField, m.TableName, orderNo));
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
    // The one row's quantity changed and the order saved through the Save button.
    void SaveQuantity(TfrmBaseOrder &s, const QString &quantity)
    {
        if (!s.OrderIsInEditing())
            s.btnEditClick();
        ASSERT_TRUE(s.OrderIsInEditing());
        s.dtsDetail->First();
        PutRow(s, s.MP->QuantityField, quantity);
        s.btnSaveClick();
        ASSERT_FALSE(s.OrderIsInEditing()) << Hints().join(u'\n').toStdString();
    }
};

} // namespace

// For each return module: the header's field that names the parent order carries the role;
// too much taken back is refused with the comparison's line, a quantity within the parent's is
// audited and moves the stock.
TEST_F(ReturnParentE2E, AReturnAboveItsParentIsRefusedAndOneWithinItIsAudited)
{
    struct Case {
        QString module;
        QString orderNo;    // empty: a new return of the item, made here
        QString parentNo;
        int goods, colour, size;
        QString goodsCode, colourName, sizeName;
        int stockBefore, tooMany, parentLeft, withinParent, stockAfter;
    };
    const Case cases[] = {
        // Taking back 10 of the delivery's 10 brings the 53 in stock to 63.
        {SaleReturn, QStringLiteral("2406190001"), QStringLiteral("2406120001"), 1, 1, 2, QStringLiteral("G001"),
         QStringLiteral("白色"), QStringLiteral("M"), 53, 999, 10, 10, 63},
        // 21 is more than the 18 the earlier return left of the receipt's 20; sending back 5
        // leaves 13 of the 18 in stock.
        {PurchaseReturn, QString(), QStringLiteral("2406060001"), 4, 1, 2, QStringLiteral("G004"),
         QStringLiteral("白色"), QStringLiteral("M"), 18, 21, 18, 5, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        driver.Messages.clear();
        TModuleClass &m = module(c.module);
        EXPECT_EQ(m.ParentOrderNoField, QStringLiteral("ParentOrderNo"));
        const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(m.ParentModuleNo);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(Stock(c.goods, c.colour, c.size), c.stockBefore);

        TfrmBaseOrder *s = Show(c.module);
        ASSERT_NE(s, nullptr);
        QString orderNo = c.orderNo;
        if (orderNo.isEmpty()) {
            s->btnAddClick();
            ASSERT_TRUE(s->OrderIsInEditing());
            Put(*s, m.SupplierNoField.isEmpty() ? QStringLiteral("SupplierNo") : m.SupplierNoField,
                QStringLiteral("3"));
            s->dtsDetail->Append();
            for (const auto &[field, value] : {std::pair{QStringLiteral("GoodsNo"), c.goods},
                                               std::pair{QStringLiteral("ColorNo"), c.colour},
                                               std::pair{QStringLiteral("SizeNo"), c.size}}) {
                EditIfBrowsing(*s->dtsDetail);
                s->dtsDetail->FieldByName(field).SetAsInteger(value);
            }
            PutRow(*s, s->MP->PriceField, QStringLiteral("55"));
        } else {
            s->SwitchPageAndOpenOrderNo(orderNo);
            ASSERT_EQ(Master(*s, QStringLiteral("OrderNo")), orderNo);
            s->btnEditClick();
        }
        // The user names the parent order and the warehouse the goods go back to or from.
        Put(*s, QStringLiteral("ParentOrderNo"), c.parentNo);
        Put(*s, m.WarehouseNoField, QStringLiteral("1"));
        SaveQuantity(*s, QString::number(c.tooMany));
        orderNo = Master(*s, QStringLiteral("OrderNo"));
        ASSERT_EQ(Master(*s, QStringLiteral("ParentOrderNo")), c.parentNo);

        driver.Messages.clear();
        s->btnAuditClick();
        const QString quantity = DetailCaption(m, m.QuantityField);
        EXPECT_EQ(Hints(), QStringList{Caption(m, QStringLiteral("GoodsNo")) + QStringLiteral("【") + c.goodsCode +
                                       QStringLiteral("】，") + Caption(m, QStringLiteral("ColorNo")) +
                                       QStringLiteral("【") + c.colourName + QStringLiteral("】，") +
                                       Caption(m, QStringLiteral("SizeNo")) + QStringLiteral("【") + c.sizeName +
                                       QStringLiteral("】：【") + quantity + QStringLiteral("】( ") +
                                       QString::number(c.tooMany) + QStringLiteral(") > ") + parent->ModuleName +
                                       QStringLiteral("【") + quantity + QStringLiteral("】( ") +
                                       QString::number(c.parentLeft) + QStringLiteral(")")});
        EXPECT_EQ(AuditFlag(m, orderNo), QStringLiteral("0"));
        EXPECT_EQ(Stock(c.goods, c.colour, c.size), c.stockBefore);
        EXPECT_EQ(s->dtsDetail->FieldByName(QStringLiteral("GoodsNo")).AsInteger(), c.goods);

        SaveQuantity(*s, QString::number(c.withinParent));
        driver.Messages.clear();
        s->btnAuditClick();
        EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();
        EXPECT_EQ(AuditFlag(m, orderNo), QStringLiteral("1"));
        EXPECT_EQ(Stock(c.goods, c.colour, c.size), c.stockAfter);
    }
}
