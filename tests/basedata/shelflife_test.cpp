// Shelf life over the demo account set on the real stand-in: the order-save check of
// production dates (a stock-in order refuses the first shelf-life row without one; a
// stock-out order warns once, in one hint box listing every such row; other orders say
// nothing), on detail rows built here for the demo's order modules; and the stock list's
// warehouse report, which the list offers only once the report module has a screen of its
// own, opened with or without the report screen's presets.
#include "basedata/shelflife.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/modulefieldclass.h"
#include "shell/mainwindow/moduleform.h"
#include "tests/basedata/basedatalisttesting.h"

#include "foundation/widgets/messagedialog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTextEdit>

namespace {

class ShelfLifeStandIn : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            hints << d->txtTitle->toPlainText() + QStringLiteral(" | ") +
                         (d->txtDetail ? d->txtDetail->toPlainText() : QString());
            d->reject();
            return true;
        });
    }
    void TearDown() override
    {
        WarehouseReportSeams() = TWarehouseReportSeams();
        TBaseDataListFixture<1366>::TearDown();
    }

    // Detail rows of the order module: the goods text, whether shelf life is on, its days
    // and the production date ("" for none).
    struct TLine {
        const char *goods;
        bool enabled;
        int days;
        const char *production;
    };
    void Fill(const TModuleClass &order, TClientDataSet &detail, std::initializer_list<TLine> lines)
    {
        goodsField = GetDetailKeyModuleField(ctx().Metadata, order);
        ASSERT_NE(goodsField, nullptr) << order.ModuleCode.toStdString();
        detail.Close();
        detail.FieldDefs().Clear();
        detail.FieldDefs().Add(goodsField->FieldName, TFieldType::WideString, 60);
        detail.FieldDefs().Add(QStringLiteral("ShelfLifeEnabled"), TFieldType::Boolean);
        detail.FieldDefs().Add(QStringLiteral("ShelfLifeDays"), TFieldType::Integer);
        detail.FieldDefs().Add(QStringLiteral("ProductionDate"), TFieldType::Date);
        detail.CreateDataSet();
        for (const TLine &l : lines) {
            detail.Append();
            detail.Fields(0).SetAsString(QString::fromUtf8(l.goods));
            detail.Fields(1).SetAsBoolean(l.enabled);
            detail.Fields(2).SetAsInteger(l.days);
            if (*l.production)
                detail.Fields(3).SetAsString(QLatin1String(l.production));
            detail.Post();
        }
        detail.First();
    }
    QString Caption() const { return env->context.Metadata.TranslateText(goodsField->FieldCaption); }

    TModuleFieldClass *goodsField = nullptr;
    QStringList hints;
};

} // namespace

TEST_F(ShelfLifeStandIn, AStockInRefusesARowWithoutProductionDateAndAStockOutWarnsOnceOfAllSuchRows)
{
    Start();
    const std::initializer_list<TLine> lines = {
        {"G001-01-S", true, 30, "2024-03-01"}, // dated
        {"G002-01-S", false, 30, ""},          // no shelf life kept
        {"G003-01-S", true, 0, ""},            // no days of shelf life
        {"G004-01-S", true, 30, ""},
        {"G005-02-S", true, 365, ""},
    };
    TClientDataSet detail;
    QString error;

    const TModuleClass &stockIn = module(QStringLiteral("frmPurchaseOrder"));
    ASSERT_EQ(stockIn.UpdateInventoryFlag, 1);
    Fill(stockIn, detail, lines);
    EXPECT_FALSE(CheckOrderProductionDates(ctx(), stockIn, detail, error));
    EXPECT_EQ(error, Caption() + QStringLiteral(" 【G004-01-S】：\r\n请输入【生产日期】或者【到期日期】"));
    EXPECT_EQ(hints, QStringList());

    const TModuleClass &stockOut = module(QStringLiteral("frmSaleOrder"));
    ASSERT_EQ(stockOut.UpdateInventoryFlag, -1);
    Fill(stockOut, detail, lines);
    EXPECT_TRUE(CheckOrderProductionDates(ctx(), stockOut, detail, error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(hints, QStringList{QStringLiteral("部分SKU未填写生产日期。\n有可能会导致审核失败。 | ") + Caption() +
                                 QStringLiteral("【G004-01-S】\n") + Caption() + QStringLiteral("【G005-02-S】")});

    // Every row dated, an order that moves no stock, a detail without shelf-life fields: silence.
    hints.clear();
    Fill(stockOut, detail, {{"G001-01-S", true, 30, "2024-03-01"}});
    EXPECT_TRUE(CheckOrderProductionDates(ctx(), stockOut, detail, error));
    const TModuleClass &planned = module(QStringLiteral("frmPurchasePlanOrder"));
    ASSERT_EQ(planned.UpdateInventoryFlag, 0);
    Fill(planned, detail, lines);
    EXPECT_TRUE(CheckOrderProductionDates(ctx(), planned, detail, error));
    TClientDataSet plain;
    plain.FieldDefs().Add(QStringLiteral("ProductionDate"), TFieldType::Date);
    plain.CreateDataSet();
    plain.Append();
    plain.Post();
    EXPECT_TRUE(CheckOrderProductionDates(ctx(), stockIn, plain, error));
    EXPECT_EQ(hints, QStringList());
}

TEST_F(ShelfLifeStandIn, TheStockListOpensTheWarehouseReportOnlyOnceTheReportHasAScreen)
{
    Start();
    TfrmBaseData *list = Show(QStringLiteral("frmInventory"));
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->dtsBaseData->IsEmpty());
    TDBGridEh *grid = list->dbgDetail;
    const int column = grid->findColumn(QStringLiteral("Quantity"));
    ASSERT_GE(column, 0);
    grid->setCurrentIndex(grid->model()->index(0, grid->fieldIndexOfColumn(column)));
    ASSERT_EQ(list->GridSelectedFieldName(), QStringLiteral("Quantity"));
    const QString expected = QStringLiteral("%1 %2 %3 %4")
                                 .arg(list->dtsBaseData->FieldByName(QStringLiteral("WarehouseNo")).AsString(),
                                      list->dtsBaseData->FieldByName(QStringLiteral("WarehouseName")).AsString(),
                                      list->dtsBaseData->FieldByName(QStringLiteral("GoodsNo")).AsString(),
                                      list->dtsBaseData->FieldByName(QStringLiteral("GoodsName")).AsString());

    // The report screen is still a placeholder: the grid goes on to its next action, the
    // row's colour/size quantities, whose dialog is closed as soon as it shows.
    ASSERT_TRUE(BaseDataListSeams().OpenWarehouseReportForGoods);
    ASSERT_FALSE(ctx().Forms->HasScreen(QStringLiteral("frmReportWarehouse")));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(20);
    EXPECT_NE(list->RunDefaultGridAction(), TfrmBaseData::TGridAction::WarehouseReport);
    closer.stop();
    EXPECT_EQ(ctx().Forms->FindFormByName(QStringLiteral("frmReportWarehouse")), nullptr);

    // With a report screen the report opens; without the report screen's presets it opens
    // as it is.
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseReport"), PlaceholderScreenCreator(), {});
    ASSERT_TRUE(ctx().Forms->HasScreen(QStringLiteral("frmReportWarehouse")));
    EXPECT_EQ(list->RunDefaultGridAction(), TfrmBaseData::TGridAction::WarehouseReport);
    TModuleForm *report = ctx().Forms->FindFormByName(QStringLiteral("frmReportWarehouse"));
    ASSERT_NE(report, nullptr);

    QStringList calls;
    WarehouseReportSeams().PresetSearchControls = [&](TModuleForm &form, int warehouseNo, const QString &warehouseName,
                                                      int goodsNo, const QString &goodsName) {
        calls << form.objectName() + QStringLiteral(" preset %1 %2 %3 %4")
                                         .arg(warehouseNo)
                                         .arg(warehouseName)
                                         .arg(goodsNo)
                                         .arg(goodsName);
    };
    WarehouseReportSeams().SearchReport = [&](TModuleForm &form) { calls << form.objectName() + QStringLiteral(" search"); };
    EXPECT_EQ(list->RunDefaultGridAction(), TfrmBaseData::TGridAction::WarehouseReport);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("frmReportWarehouse preset ") + expected,
                                  QStringLiteral("frmReportWarehouse search")}));
    EXPECT_EQ(ctx().Forms->FindFormByName(QStringLiteral("frmReportWarehouse")), report) << "the open report is reused";
}
