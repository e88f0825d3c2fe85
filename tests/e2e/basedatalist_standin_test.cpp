// The base-data list screen of the demo account set against the real stand-in over a real
// socket, after the whole start-up: every base-data module opens as the list screen with
// the rows the server holds; a system module's second search asks the server nothing; a
// record changed on the server shows after "搜索"; typing filters in memory. Pictures: the
// goods with the category tree, the SKUs, the customers, a mapping list with its first-key
// bands, a system list, a list in select mode, the pie charts.
#include "basedata/basedatalistform.h"
#include "basedata/piechartlist.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {

// The rows of a table of the account set's database file; -1 when it cannot be read.
qint64 Count(const QString &path, const QString &table)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *st = nullptr;
    qint64 n = -1;
    const QByteArray sql = (QStringLiteral("select count(*) from \"") + table + u'"').toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

class BaseDataListE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    TfrmBaseData *open(const QString &code)
    {
        TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(code);
        if (!module)
            return nullptr;
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(*module, QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
};

} // namespace

TEST_F(BaseDataListE2E, EveryBaseDataModuleOpensAsTheListScreenWithTheServersRows)
{
    StartMainWindow(true);
    // Modules that share a table (the material kinds) each list their part of it.
    QHash<QString, int> modulesOfTable;
    for (const auto &m : ctx().Metadata.Modules.Items())
        ++modulesOfTable[m->TableName];
    int opened = 0;
    int compared = 0;
    for (const auto &m : ctx().Metadata.Modules.Items()) {
        if (m->ModuleTypeCode != u"BaseData")
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        ASSERT_TRUE(ctx().Forms->HasScreen(m->ModuleCode));
        TfrmBaseData *list = open(m->ModuleCode);
        ASSERT_NE(list, nullptr);
        ++opened;
        if (m->PrimaryKeyField.isEmpty())
            continue; // says "未设置关键字段。" and stays unbuilt
        ASSERT_NE(list->dbgDetail, nullptr);
        ASSERT_TRUE(list->dtsBaseData->Active());
        // The screen lists every row of the module's own table when nothing narrows it.
        if (m->ModuleNo > 9999 && !m->TableName.isEmpty() && modulesOfTable.value(m->TableName) == 1) {
            const qint64 rows = Count(databaseFile(), m->TableName);
            if (rows >= 0) {
                EXPECT_EQ(list->dtsBaseData->RecordCount(), rows);
                ++compared;
            }
        }
        list->close();
    }
    EXPECT_GT(opened, 20);
    EXPECT_GT(compared, 20);
}

// The goods list at 1366 px: its category tree's root counts every goods item of the demo
// (15, nearly all in sub-categories), and the "last refreshed" caption of the search panel
// stands clear of the search controls.
TEST_F(BaseDataListE2E, TheCategoryRootCountsEveryGoodsAndTheRefreshCaptionStaysClear)
{
    StartMainWindow(true);
    TfrmBaseData *list = open(QStringLiteral("frmGoods"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->TreeViewType, nullptr);
    ASSERT_GT(list->TreeViewType->topLevelItemCount(), 0);
    EXPECT_EQ(Count(databaseFile(), QStringLiteral("Goods")), 15);
    EXPECT_EQ(list->TreeViewType->topLevelItem(0)->text(0), QStringLiteral("全部【商品类别】(15)"));

    list->BaseDataProcedureOnTime();
    ASSERT_FALSE(list->pnlSearch->caption().isEmpty());
    const QFontMetrics metrics(list->pnlSearch->font());
    const QRect caption(list->pnlSearch->width() - metrics.horizontalAdvance(list->pnlSearch->caption()) - 4,
                        list->pnlSearch->height() - metrics.height() - 2,
                        metrics.horizontalAdvance(list->pnlSearch->caption()) + 4, metrics.height() + 2);
    for (const QWidget *w : list->pnlSearch->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            EXPECT_FALSE(w->geometry().intersects(caption)) << w->objectName().toStdString();
    list->close();
}

TEST_F(BaseDataListE2E, ASystemListLoadsOnceAndABusinessListSeesServerChangesOnSearch)
{
    StartMainWindow(true);
    TfrmBaseData *modules = open(QStringLiteral("frmOrderModule"));
    ASSERT_NE(modules, nullptr);
    const int systemRows = modules->dtsBaseData->RecordCount();
    EXPECT_GT(systemRows, 0);
    const qint64 before = server->ExecutedCalls();
    modules->btnSearch->click();
    EXPECT_EQ(server->ExecutedCalls(), before);
    EXPECT_EQ(modules->dtsBaseData->RecordCount(), systemRows);

    TfrmBaseData *customers = open(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    const TModuleClass &module = *customers->MP;
    ASSERT_TRUE(customers->dtsBaseData->Locate(module.PrimaryKeyField, QVariant(1)));
    ExecOnDatabaseFile(databaseFile(), QStringLiteral("update \"%1\" set \"%2\" = 'Changed on the server', \"%3\" = datetime('now', '+1 day') "
                                        "where \"%4\" = 1")
                             .arg(module.TableName, module.PrimaryNameField, module.EditDateField,
                                  module.PrimaryKeyField));
    customers->btnSearch->click();
    ASSERT_TRUE(customers->dtsBaseData->Locate(module.PrimaryKeyField, QVariant(1)));
    EXPECT_EQ(customers->dtsBaseData->FieldByName(module.PrimaryNameField).AsString(),
              QStringLiteral("Changed on the server"));
    // The search button's second line tells how long the search took.
    EXPECT_TRUE(customers->btnSearch->text().endsWith(u's'));
}

// Pictures for people to look at, each of the screen as the user sees it in its tab.
TEST_F(BaseDataListE2E, Pictures)
{
    StartMainWindow(true);
    const struct {
        const char *code;
        const char *picture;
    } lists[] = {
        {"frmGoods", "basedata_list_goods"},
        {"frmGoodsSKU", "basedata_list_skus"},
        {"frmCustomer", "basedata_list_customers"},
        {"frmCustomerGoodsMapping", "basedata_list_mapping"},
        {"frmOrderModule", "basedata_list_system"},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.code);
        TfrmBaseData *list = open(QLatin1String(l.code));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->dtsBaseData->RecordCount(), 0);
        if (QLatin1String(l.code) == u"frmGoods") {
            // A category picked in the tree narrows the list to it and its sub-categories.
            ASSERT_NE(list->TreeViewType, nullptr);
            ASSERT_TRUE(list->pnlLeft->isVisible());
            const int all = list->dtsBaseData->RecordCount();
            QTreeWidgetItem *root = list->TreeViewType->topLevelItem(0);
            ASSERT_NE(root, nullptr);
            ASSERT_GT(root->childCount(), 0);
            list->TreeViewType->setCurrentItem(root->child(0));
            emit list->TreeViewType->itemClicked(root->child(0), 0);
            RunUntil([&] { return list->dtsBaseData->RecordCount() < all; });
            EXPECT_LT(list->dtsBaseData->RecordCount(), all);
            EXPECT_GT(list->dtsBaseData->RecordCount(), 0);
        }
        if (QLatin1String(l.code) == u"frmCustomerGoodsMapping")
            EXPECT_FALSE(list->GroupIndexList.isEmpty());
        SaveScreenshot(main.get(), QLatin1String(l.picture));
    }

    // A customer list in select mode, as the picker shows it.
    TfrmBaseData *customers = open(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    customers->close();
    customers->CanSelect = true;
    customers->show();
    RunUntil([&] { return customers->btnSelect && customers->btnSelect->isVisible(); });
    ASSERT_TRUE(customers->btnSelect->isVisible());
    EXPECT_EQ(customers->windowTitle().left(3), QStringLiteral("选择【"));
    SaveScreenshot(customers, QStringLiteral("basedata_list_select"));
    customers->close();
    customers->CanSelect = false;

    // The pie charts of the goods by their grouping fields.
    TfrmBaseData *goods = open(QStringLiteral("frmGoods"));
    ASSERT_NE(goods, nullptr);
    // The pie button opens them (a modal window, pictured and closed while it shows).
    TButton *pieButton = nullptr;
    for (TButton *b : goods->pnlSearch->findChildren<TButton *>())
        if (b != goods->btnSearch && b->text().isEmpty() && b->isVisible())
            pieButton = b;
    ASSERT_NE(pieButton, nullptr);
    bool pictured = false;
    driver.On([&](QWidget *window) {
        auto *pies = qobject_cast<TfrmPieChartList *>(window);
        if (!pies)
            return false;
        SaveScreenshot(pies, QStringLiteral("basedata_list_pies"));
        pictured = true;
        pies->reject();
        return true;
    });
    QTimer::singleShot(0, pieButton, [pieButton] { pieButton->click(); });
    EXPECT_TRUE(RunUntil([&] { return pictured; }));
}
