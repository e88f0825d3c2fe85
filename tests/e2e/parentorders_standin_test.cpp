// Orders with parents on the order screens against the real stand-in, with the demo's seed
// tables (the stand-in's clock at 2024-06-20, so the lists open on June 2024):
// - 销售出库单 and 销售退货单 share the report 销售出库报表, which holds the rows of both; each
//   screen's list shows its own module's orders: the six sales deliveries of 11 to 18 June
//   (2406120001 delivers sale order 2406100001, the others have no parent), and the one sale
//   return 2406190001, which takes goods back from delivery 2406120001;
// - the choice of a new delivery's parent sale order through the report of unfinished sale
//   orders.
#include "basedata/basedatapicker.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/reportservices.h"
#include "shell/search/fieldcontrolroutines.h"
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


namespace {
class ParentChooserE2E : public ParentOrdersE2E {
protected:
    void SetUp() override
    {
        ParentOrdersE2E::SetUp();
        if (HasFatalFailure())
            return;
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
    }
};
} // namespace

// The chooser of the parent sale order is the report 未完成的销售订单 in select mode: one row per
// unfinished row of an audited, unfinished sale order, with the row's columns. Of 2406100001
// (C001) rows 7 and 8 are open: G003 白色 M and L, 8 ordered and 4 delivered each; its six
// G001 rows are finished. Choosing one of its rows takes the order's open rows into the new
// delivery.
TEST_F(ParentChooserE2E, TheChooserListsTheOpenRowsOfTheParentWithTheirColumns)
{
    const TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TfrmBaseOrder *s = Show(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    const QStringList rowColumns{QStringLiteral("SKU"),      QStringLiteral("GoodsName"),
                                 QStringLiteral("ColorName"), QStringLiteral("SizeName"),
                                 QStringLiteral("Quantity"),  QStringLiteral("UnFinishQuantity")};
    QStringList rows, hidden;
    bool chosen = false;
    driver.On([&](QWidget *window) {
        auto *report = window->findChild<TfrmBaseReport *>();
        if (!report)
            return false;
        if (!report->dtsReport->Active() || report->btnSearch->text().indexOf(u'\r') < 0 || chosen)
            return true;
        chosen = true;
        for (const QString &field : rowColumns) {
            const int c = report->dbgReport->findColumn(field);
            if (c < 0 || !report->dbgReport->columns().at(c).visible)
                hidden << field;
        }
        for (report->dtsReport->First(); !report->dtsReport->Eof(); report->dtsReport->Next()) {
            QStringList values{report->dtsReport->FieldByName(QStringLiteral("OrderNo")).AsString()};
            for (const QString &field : rowColumns)
                if (const TField *f = report->dtsReport->FindField(field))
                    values << f->AsString();
            rows << values.join(u' ');
        }
        report->dtsReport->Last();
        report->btnSelect->click();
        return true;
    });
    const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, m.ParentOrderNoField);
    ASSERT_NE(field, nullptr);
    auto *edit = qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(s, *field));
    ASSERT_NE(edit, nullptr);
    s->ProcFieldRefToParentOrderNo(edit);

    ASSERT_TRUE(chosen);
    EXPECT_EQ(hidden, QStringList());
    rows.sort();
    EXPECT_EQ(rows.join(u'\n').toStdString(), "2406100001 G003-01-L 牛津纺长袖衬衫 白色 L 8 4\n"
                                              "2406100001 G003-01-M 牛津纺长袖衬衫 白色 M 8 4");
    EXPECT_EQ(Master(*s, m.ParentOrderNoField), QStringLiteral("2406100001"));
    QStringList loaded;
    s->dtsDetail->CheckBrowseMode();
    for (s->dtsDetail->First(); !s->dtsDetail->Eof(); s->dtsDetail->Next())
        loaded << s->dtsDetail->FieldByName(QStringLiteral("SKU")).AsString() + u' ' +
                      s->dtsDetail->FieldByName(m.QuantityField).AsString();
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("G003-01-M 4"), QStringLiteral("G003-01-L 4")}));
}
