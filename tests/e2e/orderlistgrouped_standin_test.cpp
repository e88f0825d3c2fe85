// The sale-order screen's list of one row per order (its 显示【明细表】 box unticked) against
// the real stand-in with the demo's seed tables: each of the six sales deliveries of June
// 2024 once, its detail rows' quantities and amounts added up, and a detail column shown only
// where all its detail rows hold one value (the goods' name, the colour's name, the price).
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "tests/orders/ordereditingtesting.h"

#include <QCheckBox>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

class OrderListGroupedE2E : public TOrderEditingFixture {};

} // namespace

TEST_F(OrderListGroupedE2E, OneRowPerOrderAddsUpItsDetailRowsAndShowsWhatTheyShare)
{
    TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->ckbOrderListShowDetail, nullptr);
    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    ASSERT_TRUE(s->dtsOrderList->Active());
    // "-" for no value: a NULL, or the empty name the list's reference fill gives a NULL key.
    const auto text = [&](const char *field) {
        const TField *f = s->dtsOrderList->FindField(QLatin1StringView(field));
        return !f || f->IsNull() || f->AsString().isEmpty() ? QStringLiteral("-") : f->AsString();
    };
    QStringList listed;
    for (s->dtsOrderList->First(); !s->dtsOrderList->Eof(); s->dtsOrderList->Next())
        listed << QStringList{text("OrderNo"), text("Quantity"), text("Amount"), text("GoodsName"), text("ColorName"),
                              text("Price")}
                      .join(u' ');
    listed.sort();
    // From the seed's detail rows: 2406120001 holds 6 rows of 10 of goods 1 at 45 (white and
    // black) and 2 rows of 4 of goods 3 at 88: 68 and 6 × 450 + 2 × 352 = 3,404; 2406110001
    // goods 5 (black, 7 at 118) and goods 1 (white, 8 at 45): 15 and 1,186; 2406110002 goods 1
    // and 3, both white: 14 and 90 + 1,056 = 1,146; 2406160001 three rows of 10 of goods 3 in
    // light blue at 88: 30 and 2,640.
    const QStringList expected{
        QStringLiteral("2406110001 15 1186 - - -"),
        QStringLiteral("2406110002 14 1146 - 白色 -"),
        QStringLiteral("2406120001 68 3404 - - -"),
        QStringLiteral("2406160001 30 2640 牛津纺长袖衬衫 浅蓝 88"),
        QStringLiteral("2406180001 2 96 纯棉V领T恤 白色 48"),
        QStringLiteral("2406180002 3 144 纯棉V领T恤 黑色 48"),
    };
    EXPECT_EQ(listed.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}
