// Orders with parents on the order screens against the real stand-in, with the demo's seed
// tables (the stand-in's clock at 2024-06-20, so the lists open on June 2024):
// - 销售出库单 and 销售退货单 share the report 销售出库报表, which holds the rows of both; each
//   screen's list shows its own module's orders: the six sales deliveries of 11 to 18 June
//   (2406120001 delivers sale order 2406100001, the others have no parent), and the one sale
//   return 2406190001, which takes goods back from delivery 2406120001.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "tests/orders/ordereditingtesting.h"

#include <QCheckBox>
#include <QMap>
#include <gtest/gtest.h>

namespace {

class ParentOrdersE2E : public TOrderEditingFixture {
protected:
    // Each listed order number with its parent-order number ("-" for none), searched with the
    // list's own button, one row per order or one per detail row; "number>parent" a line.
    static std::string Listed(TfrmBaseOrder &s, bool perDetailRow)
    {
        QMap<QString, QString> listed;
        if (!s.ckbOrderListShowDetail || !s.dtsOrderList)
            return {};
        s.ckbOrderListShowDetail->setChecked(perDetailRow);
        s.btnSearchOrderListClick();
        if (!s.dtsOrderList->Active())
            return {};
        const TField *no = s.dtsOrderList->FindField(QStringLiteral("OrderNo"));
        const TField *parent = s.dtsOrderList->FindField(QStringLiteral("ParentOrderNo"));
        for (s.dtsOrderList->First(); no && !s.dtsOrderList->Eof(); s.dtsOrderList->Next())
            listed.insert(no->AsString(), !parent || parent->IsNull() ? QStringLiteral("-") : parent->AsString());
        return Lines(listed);
    }
    static std::string Lines(const QMap<QString, QString> &orders)
    {
        QStringList lines;
        for (auto it = orders.cbegin(); it != orders.cend(); ++it)
            lines << it.key() + u'>' + it.value();
        return lines.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(ParentOrdersE2E, EachOrderListShowsItsOwnModulesOrdersUnderItsParent)
{
    const QMap<QString, QString> deliveries{{QStringLiteral("2406110001"), QStringLiteral("-")},
                                            {QStringLiteral("2406110002"), QStringLiteral("-")},
                                            {QStringLiteral("2406120001"), QStringLiteral("2406100001")},
                                            {QStringLiteral("2406160001"), QStringLiteral("-")},
                                            {QStringLiteral("2406180001"), QStringLiteral("-")},
                                            {QStringLiteral("2406180002"), QStringLiteral("-")}};
    const QMap<QString, QString> returns{{QStringLiteral("2406190001"), QStringLiteral("2406120001")}};
    const struct {
        const char *module;
        const QMap<QString, QString> &orders;
    } cases[] = {{"frmSaleOrder", deliveries}, {"frmSaleReturnOrder", returns}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        TfrmBaseOrder *s = Show(QLatin1String(c.module));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->OrderListModule, s->MP) << "the two modules list their orders from their shared report";
        for (bool perDetailRow : {false, true}) {
            SCOPED_TRACE(perDetailRow ? "one row per detail row" : "one row per order");
            EXPECT_EQ(Listed(*s, perDetailRow), Lines(c.orders));
        }
    }
}

// A double-click on a listed order opens that order of the screen's own module.
TEST_F(ParentOrdersE2E, ADoubleClickedListRowOpensItsOrder)
{
    TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    ASSERT_TRUE(s->dtsOrderList->Active());
    QStringList opened;
    for (int row = 1; row <= s->dtsOrderList->RecordCount(); ++row) {
        s->dtsOrderList->SetRecNo(row);
        const QString listed = s->dtsOrderList->FieldByName(QStringLiteral("OrderNo")).AsString();
        s->dbgOrderListDblClick();
        opened << listed + u'>' + Master(*s, QStringLiteral("OrderNo"));
    }
    opened.sort();
    EXPECT_EQ(opened.join(u' ').toStdString(),
              "2406110001>2406110001 2406110002>2406110002 2406120001>2406120001 2406160001>2406160001 "
              "2406180001>2406180001 2406180002>2406180002");
}
