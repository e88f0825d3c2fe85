// The demo's shelf-life goods in orders, as a user meets it on the order screens against the
// real stand-in: its SKU typed into a new purchase receipt or sales delivery asks for the
// production date, the row shows the production and expiry dates 365 days apart; a receipt
// row whose production date was emptied again stops the save with the request for a date,
// while a delivery row without one is saved after a warning; with its date the delivery is
// audited and takes the bottles out of the stock.
//
// From the demo's seed: G015 衣物护理喷雾, SKU "G015-01-F", 365 days of shelf life; 120 bottles
// made on 2024-05-20 lie in WH01 (other receipt 2406030001). The stand-in's clock stands at
// 2024-06-20 10:00.
#include "basedata/productiondateform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/radiogroup.h"
#include "tests/orders/detailinputtesting.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const QString Sku = QStringLiteral("G015-01-F");

class ShelfLifeOrdersE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmInputProductionDate *>(w);
            if (!form)
                return false;
            asked << form->lblShelfLifeDays->text();
            form->dtpProductionDate->setDate(productionDate);
            PressKey(form->dtpProductionDate, Qt::Key_Return);
            return true;
        });
    }
    // A new order of the module with its partner and warehouse WH01, the SKU typed into the
    // code box with its production date.
    TfrmBaseOrder *NewOrderOfTheSku(const QString &code, const QString &partnerField, const QDate &made)
    {
        TfrmBaseOrder *s = Show(code);
        if (!s)
            return nullptr;
        s->btnAddClick();
        EXPECT_TRUE(s->OrderIsInEditing());
        Put(*s, partnerField, QStringLiteral("3"));
        Put(*s, s->MP->WarehouseNoField, QStringLiteral("1"));
        if (!s->MP->NeedScanFlagField.isEmpty())
            Put(*s, s->MP->NeedScanFlagField, QStringLiteral("false")); // no scanning before the audit
        productionDate = made;
        s->rdoCodeType->setItemIndex(0);
        s->edtQuantity->setText(QStringLiteral("2"));
        s->edtDetailItem->setFocus();
        s->edtDetailItem->setText(Sku);
        PressKey(s->edtDetailItem, Qt::Key_Return);
        return s;
    }
    static void Put(TfrmBaseOrder &s, const QString &field, const QString &value)
    {
        EditIfBrowsing(*s.dtsMain);
        s.dtsMain->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsMain);
    }
    // The row's production date set as the user sets it in the grid (an empty text empties it).
    static void SetProductionDate(TfrmBaseOrder &s, const QString &text)
    {
        s.dtsDetail->First();
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(QStringLiteral("ProductionDate")).SetAsString(text);
        PostIfEditing(*s.dtsDetail);
    }
    static QString Dates(const TfrmBaseOrder &s)
    {
        s.dtsDetail->First();
        return CellText(*s.dtsDetail, "SKU") + u' ' + DateText(s, "ProductionDate") + u' ' +
               DateText(s, "ExpirationDate");
    }
    static QString DateText(const TfrmBaseOrder &s, const char *field)
    {
        const TField *f = s.dtsDetail->FindField(QLatin1String(field));
        return !f ? QStringLiteral("<no field>") : f->IsNull() ? QStringLiteral("-") : DateToYMDText(f->AsDateTime());
    }
    // Whether the detail grid shows the field's column.
    static bool Shown(const TfrmBaseOrder &s, const QString &field)
    {
        const int c = s.dbgOrderDetail ? s.dbgOrderDetail->findColumn(field) : -1;
        return c >= 0 && s.dbgOrderDetail->columns().at(c).visible;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return titles;
    }
    QString StoredDates(const QString &detailTable, const QString &orderNo)
    {
        return Query(QStringLiteral("select ProductionDate || ' ' || ExpirationDate from %1 where OrderNo=%2")
                         .arg(detailTable, orderNo));
    }
    QString SkuCaption(const TModuleClass &m)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 2, m.DetailUseKeyField);
        return f ? f->FieldCaption : QString();
    }

    QStringList asked;
    QDate productionDate;
};

} // namespace

// A purchase receipt (stock in): the production date is asked and shown with its expiry; a row
// whose date was emptied stops the save with the request; with the date it is stored.
TEST_F(ShelfLifeOrdersE2E, AReceiptRowNeedsItsProductionDate)
{
    const TModuleClass &receipt = module(QStringLiteral("frmPurchaseOrder"));
    TfrmBaseOrder *s = NewOrderOfTheSku(receipt.ModuleCode, receipt.SupplierNoField, QDate(2024, 6, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(asked, QStringList{"365"});
    EXPECT_EQ(Dates(*s), Sku + QStringLiteral(" 2024-06-01 2025-06-01"));
    for (const char *field : {"ShelfLifeDays", "ProductionDate", "ExpirationDate"})
        EXPECT_TRUE(Shown(*s, QLatin1String(field))) << field;

    SetProductionDate(*s, QString());
    EXPECT_EQ(DateText(*s, "ProductionDate"), QStringLiteral("-"));
    driver.Messages.clear();
    s->btnSaveClick();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Titles(), QStringList{SkuCaption(receipt) + QStringLiteral(" 【") + Sku +
                                    QStringLiteral("】：\r\n请输入【生产日期】或者【到期日期】")});

    SetProductionDate(*s, QStringLiteral("2024-06-01"));
    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(StoredDates(receipt.DetailTableName, Master(*s, QStringLiteral("OrderNo"))),
              QStringLiteral("2024-06-01 2025-06-01"));
}

// A sales delivery (stock out): a row without a production date is saved after the warning
// that names it; with the batch's date the delivery is audited and the stock gives 2 bottles.
TEST_F(ShelfLifeOrdersE2E, ADeliveryRowWithoutItsDateIsWarnedAndWithItAudited)
{
    const TModuleClass &delivery = module(QStringLiteral("frmSaleOrder"));
    const QString stock = QStringLiteral("select cast(Quantity as integer) from Inventory where WarehouseNo=1 and "
                                         "GoodsNo=15 and ColorNo=1 and SizeNo=13");
    ASSERT_EQ(Query(stock), QStringLiteral("120"));
    TfrmBaseOrder *s = NewOrderOfTheSku(delivery.ModuleCode, delivery.CustomerNoField, QDate(2024, 5, 20));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Dates(*s), Sku + QStringLiteral(" 2024-05-20 2025-05-20"));

    SetProductionDate(*s, QString());
    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Titles().join(u'\n').toStdString();
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(Titles().front(), QStringLiteral("部分SKU未填写生产日期。\r\n有可能会导致审核失败。"));
    EXPECT_EQ(driver.Messages.front().detail, SkuCaption(delivery) + QStringLiteral("【") + Sku + QStringLiteral("】"));
    const QString orderNo = Master(*s, QStringLiteral("OrderNo"));
    EXPECT_EQ(StoredDates(delivery.DetailTableName, orderNo), QString());

    s->btnEditClick();
    SetProductionDate(*s, QStringLiteral("2024-05-20"));
    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Titles().join(u'\n').toStdString();
    s->btnAuditClick();
    EXPECT_TRUE(driver.Messages.empty()) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(Query(QStringLiteral("select %1 from %2 where OrderNo=%3")
                        .arg(delivery.AuditFlagField, delivery.TableName, orderNo)),
              QStringLiteral("1"));
    EXPECT_EQ(Query(stock), QStringLiteral("118"));
}

// A delivery of bottles made on 2023-05-01: with 365 days of shelf life they expired on
// 2024-04-30, 51 days before the stand-in's 2024-06-20. The row has its production date, so
// the save passes without a word; the audit is refused with the expired count and the row's
// expiry, and no bottle leaves the stock.
TEST_F(ShelfLifeOrdersE2E, AnExpiredDeliveryRowIsSavedButNotAudited)
{
    const TModuleClass &delivery = module(QStringLiteral("frmSaleOrder"));
    ASSERT_TRUE(delivery.WarnGoodsShelfLifeExpirationBeforeAudit);
    const QString stock = QStringLiteral("select cast(Quantity as integer) from Inventory where WarehouseNo=1 and "
                                         "GoodsNo=15 and ColorNo=1 and SizeNo=13");
    ASSERT_EQ(Query(stock), QStringLiteral("120"));
    TfrmBaseOrder *s = NewOrderOfTheSku(delivery.ModuleCode, delivery.CustomerNoField, QDate(2023, 5, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(asked, QStringList{"365"});
    EXPECT_EQ(Dates(*s), Sku + QStringLiteral(" 2023-05-01 2024-04-30"));

    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Titles().join(u'\n').toStdString();
    EXPECT_TRUE(driver.Messages.empty()) << Titles().join(u'\n').toStdString();
    const QString orderNo = Master(*s, QStringLiteral("OrderNo"));
    EXPECT_EQ(StoredDates(delivery.DetailTableName, orderNo), QStringLiteral("2023-05-01 2024-04-30"));

    s->btnAuditClick();
    const QString caption = SkuCaption(delivery);
    EXPECT_EQ(Titles().join(u'\n'), QStringLiteral("1 ") + caption + QStringLiteral(" 【保质期（天）】已到期。\r\n\r\n") +
                                        caption + QStringLiteral(" 【") + Sku + QStringLiteral("】：到期日期: 2024-04-30"));
    EXPECT_EQ(Query(QStringLiteral("select %1 from %2 where OrderNo=%3")
                        .arg(delivery.AuditFlagField, delivery.TableName, orderNo)),
              QStringLiteral("0"));
    EXPECT_EQ(Query(stock), QStringLiteral("120"));
}
