// A goods promotion on the order screen, against the real stand-in with the demo account set
// (server clock 2024-06-20 10:00): a clerk starts a sales delivery (销售出库单), chooses the
// customer and types 3 pieces of G002-01-M into the code box.
//
// By hand from the seed: G002 纯棉V领T恤 sells at 48.00 and has its own promotion, kind 10,
// 2 % off from 3 pieces, 2024-06-01 to 2024-06-30. Rates are percent off and the larger of
// the customer's and the promotion's wins (amount = price × quantity × (100 − rate) / 100):
//   C001 (5 % off): 5 > 2, the customer's rate: 3 × 48.00 × 0.95 = 136.80;
//   C004 (0 % off): the promotion's 2: 3 × 48.00 × 0.98 = 141.12, and the rate's cell shows
//   the promotion's picture, which the row of C001 does not.
// A retail sale of G001 (its own kind-20 promotion: 59.00 instead of 79.00 until 2024-06-20)
// shows the picture on the price cell.
// The promotion settings are in the kinds the pricing knows: 夏季T恤特价 a special price
// (kind 20) of 59.00, 牛仔裤满3件9折 a discount rate (kind 10) of 10 % off, 90 % of the price.
#include "foundation/fieldfunctions.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/ordercellpaint.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The shared picture of a promotion.
constexpr int PromotionImage = 964;

class PromotionPricingE2E : public TOrderEditingFixture {
protected:
    // A new order of the module being entered, its customer chosen as a picker chooses it;
    // null when the screen does not get there.
    TfrmBaseOrder *NewOrder(const QString &code, int customerNo)
    {
        const TModuleClass &m = module(code);
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, table))
                f->RequiredFlag = false;
        TfrmBaseOrder *s = Show(code);
        if (!s)
            return nullptr;
        s->btnAddClick();
        if (!s->OrderIsInEditing())
            return nullptr;
        return ChoosePartner(*s, customerNo) ? s : nullptr;
    }
    // Types the code with a quantity into the code box and presses Enter.
    static void Type(TfrmBaseOrder &s, const QString &code, const QString &quantity)
    {
        s.rdoCodeType->setItemIndex(0);
        s.edtQuantity->setText(quantity);
        s.edtDetailItem->setFocus();
        s.edtDetailItem->setText(code);
        PressKey(s.edtDetailItem, Qt::Key_Return);
    }
    // "rate percentage price quantity amount" of the current detail row.
    static QString Figures(const TfrmBaseOrder &s)
    {
        QStringList out;
        for (const QString &f : {s.MP->DiscountRateField, QStringLiteral("PricePercentage"), s.MP->PriceField,
                                 s.MP->QuantityField, s.MP->AmountField}) {
            const TField *field = s.dtsDetail->FindField(f);
            out << (!field ? QStringLiteral("<no field>")
                           : field->IsNull() ? QStringLiteral("<null>") : field->AsCurrency().toString());
        }
        return out.join(u' ');
    }
    // The picture the detail grid paints on the current row's cell of a field (-1: none).
    static int Picture(TfrmBaseOrder &s, const QString &field)
    {
        TDBGridEh *grid = s.dbgOrderDetail;
        const int column = grid ? grid->findColumn(field) : -1;
        EXPECT_GE(column, 0) << field.toStdString();
        if (column < 0)
            return -2;
        TGridCellPaint paint;
        DrawOrderDetailCell(s, grid, TGridCellPaintArgs{column, s.dtsDetail->CurrentViewPos(), QRect(0, 0, 80, 20)},
                            paint);
        return paint.rightImage;
    }
};

} // namespace

// C001's 5 % is above the promotion's 2 %: the row keeps the customer's rate, no picture.
TEST_F(PromotionPricingE2E, ThreePiecesOfG002ForC001TakeTheCustomersLargerRate)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"), 1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Master(*s, QStringLiteral("CustomerDiscountRate")), QStringLiteral("5"));
    Type(*s, QStringLiteral("G002-01-M"), QStringLiteral("3"));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 1) << SeenMessages();
    s->dtsDetail->First();
    EXPECT_EQ(Figures(*s), QStringLiteral("5 95 48 3 136.8"));
    EXPECT_EQ(Picture(*s, s->MP->DiscountRateField), -1);
    EXPECT_EQ(Picture(*s, s->MP->PriceField), -1);
}

// C004 has no rate of his own: the promotion's 2 % prices the row, and its rate cell says so.
TEST_F(PromotionPricingE2E, ThreePiecesOfG002ForC004TakeThePromotionsRateAndShowIt)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmSaleOrder"), 4);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Master(*s, QStringLiteral("CustomerDiscountRate")), QStringLiteral("0"));
    Type(*s, QStringLiteral("G002-01-M"), QStringLiteral("3"));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 1) << SeenMessages();
    s->dtsDetail->First();
    EXPECT_EQ(Figures(*s), QStringLiteral("2 98 48 3 141.12"));
    EXPECT_EQ(Picture(*s, s->MP->DiscountRateField), PromotionImage);
    // The price is the server's, not a promotion's.
    EXPECT_EQ(Picture(*s, s->MP->PriceField), -1);
    // Two pieces are below the promotion's start quantity: the rate falls back to 0.
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(s->MP->QuantityField).SetAsCurrency(TCurrency::fromInt(2));
    PostIfEditing(*s->dtsDetail);
    EXPECT_EQ(Figures(*s), QStringLiteral("0 100 48 2 96"));
    EXPECT_EQ(Picture(*s, s->MP->DiscountRateField), -1);
}

TEST_F(PromotionPricingE2E, TheRetailSpecialPriceShowsOnThePriceCell)
{
    TfrmBaseOrder *s = NewOrder(QStringLiteral("frmRetailOrder"), 7);
    ASSERT_NE(s, nullptr);
    Type(*s, QStringLiteral("G001-01-M"), QStringLiteral("1"));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 1) << SeenMessages();
    s->dtsDetail->First();
    ASSERT_EQ(s->dtsDetail->FieldByName(s->MP->PriceField).AsCurrency(), TCurrency::fromInt(59));
    EXPECT_EQ(Picture(*s, s->MP->PriceField), PromotionImage);
    // A price typed over it is the clerk's own.
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(s->MP->PriceField).SetAsCurrency(TCurrency::fromInt(70));
    PostIfEditing(*s->dtsDetail);
    EXPECT_EQ(Picture(*s, s->MP->PriceField), -1);
}

TEST_F(PromotionPricingE2E, ThePromotionSettingsAreInTheKindsThePricingKnows)
{
    TClientDataSet rows;
    TModuleDataLoader(*BaseFormCacheOf(ctx()))
        .QueryModuleDataWithResult(rows, module(QStringLiteral("frmGoodsPromotionSetting")).ModuleNo, 1, QString(),
                                   QString(), QString(), QString());
    ASSERT_TRUE(rows.Active());
    QStringList seen;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList row{rows.FieldByName(QStringLiteral("GoodsPromotionSettingName")).AsString(),
                        rows.FieldByName(QStringLiteral("PromotionTypeNo")).AsString()};
        for (const char *f : {"PromotionPrice", "PromotionDiscountRate", "PricePercentage"}) {
            const TField &field = rows.FieldByName(QLatin1String(f));
            row << (field.IsNull() ? QStringLiteral("-") : field.AsCurrency().toString());
        }
        seen << row.join(u' ');
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("夏季T恤特价 20 59 - -"), QStringLiteral("牛仔裤满3件9折 10 - 10 90")}));
}
