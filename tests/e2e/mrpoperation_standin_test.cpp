// The MRP screen on the real stand-in, opened through the shell as a user opens it, over the
// help's worked example written into the demo account set (garment 衣服 of 布, 拉链 and 纽扣;
// orders A of 150 and B of 250, audited and unplanned):
//  - preview of A (F4): 176, 210 and 1090 in the result titled "MRP 运算 - 预览", no detail
//    button, nothing written; execute of A (F9): the same in "MRP 运算 - 结果" with the detail
//    button, one unaudited plan order with those rows, A planned; a second execute from the
//    same choice plans nothing more; preview of B then counts A's demand and A's plan: 258,
//    250 and 1504;
//  - the orders reach the server in the order of the chosen list (B before A gives "B,A");
//  - an empty choice shows the hint naming the manufacture-order module and opens no result;
//  - the screen's bottom bar (formula, five buttons around the middle) and its keys;
//  - closing the screen and opening the module again reloads both lists and empties the
//    chosen one;
//  - a first show whose load fails leaves no chooser, and the next show makes it; a run
//    whose answer is lost shows no rows.
#include "basedata/selectmultiitem.h"
#include "foundation/widgets/formhotkeys.h"
#include "orders/screen/baseorderform.h"
#include "orders/mrp/mrpoperation.h"
#include "orders/mrp/mrpoperationhelp.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/reportservices.h"
#include "tests/appserver/mrpworkedexample.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>

namespace {

const QString MrpCode = QStringLiteral("frmMrpOperation");
const QString ResultCode = QStringLiteral("frmMrpOperationResult");

class MrpOperationE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
        RegisterMrpScreens(*env->context.FormFactory);
        // Written before the client loads its caches, so the materials carry their names.
        example = WriteMrpWorkedExample(DatabaseFile());
        ASSERT_GT(example.OrderA, 0);
        ASSERT_NO_FATAL_FAILURE(Start());
    }

    QString DatabaseFile() const
    {
        const QStringList files =
            QDir(server->DataFolder()).entryList({QStringLiteral("accountset-*.sqlite")}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : QDir(server->DataFolder()).filePath(files.first());
    }
    QString Query(const QString &sql) { return QueryOnDatabaseFile(DatabaseFile(), sql); }
    QString ExampleMaterials() const
    {
        return QStringLiteral("(%1,%2,%3)").arg(example.ClothNo).arg(example.ZipperNo).arg(example.ButtonNo);
    }
    // The stored plan rows of the example's materials: "material=quantity/audited" by material.
    QString StoredPlanRows()
    {
        return Query(QStringLiteral("select group_concat(r, ',') from (select d.MaterialNo || '=' ||"
                                    " cast(round(d.Quantity) as integer) || '/' || ifnull(m.AuditFlag, 0) as r"
                                    " from PurchaseMaterialPlanOrderDetail d join PurchaseMaterialPlanOrder m"
                                    " on m.OrderNo=d.OrderNo where d.MaterialNo in %1 order by d.MaterialNo)")
                         .arg(ExampleMaterials()));
    }
    QString StoredPlanOrderCount()
    {
        return Query(QStringLiteral("select count(distinct OrderNo) from PurchaseMaterialPlanOrderDetail"
                                    " where MaterialNo in %1")
                         .arg(ExampleMaterials()));
    }
    QString Planned(qint64 orderNo)
    {
        return Query(QStringLiteral("select ifnull(MrpPlannedFlag, 0) from GoodsManufactureOrder where OrderNo=%1")
                         .arg(orderNo));
    }

    // Opens the module through the shell and waits until the screen's after-show step ran.
    TfrmMrpOperation *OpenMrp(bool chooserExpected = true)
    {
        EXPECT_TRUE(ctx().Forms->OpenModuleByCode(MrpCode, QString()));
        auto *screen = qobject_cast<TfrmMrpOperation *>(ctx().Forms->FindFormByName(MrpCode));
        if (!screen)
            return nullptr;
        bool settled = false;
        QTimer::singleShot(3 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled && (screen->ChooserIsCreated() || !chooserExpected); }));
        return screen;
    }
    TfrmBaseReport *Result() { return qobject_cast<TfrmBaseReport *>(ctx().Forms->FindFormByName(ResultCode)); }

    static QList<qint64> OrderNos(TClientDataSet &rows)
    {
        QList<qint64> out;
        if (!rows.Active())
            return out;
        const TField *orderNo = rows.FindField(QStringLiteral("OrderNo"));
        for (rows.First(); !rows.Eof(); rows.Next())
            out << orderNo->AsString().toLongLong();
        return out;
    }
    static TButton *ButtonCaptioned(QWidget &screen, const QString &caption)
    {
        for (TButton *b : screen.findChildren<TButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    // The user's choice: the order's row in the source grid, then the chooser's add button.
    void Choose(TfrmMrpOperation &screen, qint64 orderNo)
    {
        TClientDataSet &source = *screen.dtsNotSelected;
        ASSERT_TRUE(source.Locate(QStringLiteral("OrderNo"), QVariant(orderNo))) << orderNo;
        TButton *add = ButtonCaptioned(screen, QStringLiteral("添加"));
        ASSERT_NE(add, nullptr);
        add->click();
    }
    // A key pressed while the screen's source grid has the focus, as the keyboard sends it
    // (to the focused control; the main window's key preview hands it to the screen).
    static void Press(TfrmMrpOperation &screen, int key)
    {
        QWidget *grid = screen.pnlMain->findChild<TDBGridEh *>();
        ASSERT_NE(grid, nullptr);
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(screen.isAncestorOf(target));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    struct TResultRow {
        QString orderNoList;
        QString materialCode;
        qint64 demand = 0, planned = 0, onOrder = 0, plan = 0;
    };
    // The result's rows by material number.
    static QMap<qint64, TResultRow> ResultRows(TfrmBaseReport &result)
    {
        QMap<qint64, TResultRow> out;
        TRecordSet &rows = *result.dtsReport;
        if (!rows.Active())
            return out;
        const auto whole = [&rows](const char *name) {
            return rows.FieldByName(QLatin1String(name)).AsCurrency().raw / TCurrency::Scale;
        };
        for (rows.First(); !rows.Eof(); rows.Next())
            out[rows.FieldByName(QStringLiteral("MaterialNo")).AsString().toLongLong()] = {
                rows.FieldByName(QStringLiteral("OrderNoList")).AsString(),
                rows.FieldByName(QStringLiteral("MaterialCode")).AsString(), whole("ManuOrderMaterialQuantity"),
                whole("PlannedOrderMaterialQuantity"), whole("WillToQuantity"), whole("PurchasePlanQuantity")};
        return out;
    }
    // "cloth/zipper/button" of one column of the result.
    QString PerMaterial(TfrmBaseReport &result, qint64 TResultRow::*column)
    {
        const QMap<qint64, TResultRow> rows = ResultRows(result);
        QStringList parts;
        for (const qint64 material : {example.ClothNo, example.ZipperNo, example.ButtonNo})
            parts << (rows.contains(material) ? QString::number(rows[material].*column) : QStringLiteral("-"));
        return parts.join(u'/');
    }

    TMrpWorkedExample example;
};

} // namespace

TEST_F(MrpOperationE2E, TheWorkedExamplePreviewedAndExecutedThroughTheScreen)
{
    TfrmMrpOperation *screen = OpenMrp();
    ASSERT_NE(screen, nullptr);
    const QList<qint64> unplanned = OrderNos(*screen->dtsNotSelected);
    EXPECT_TRUE(unplanned.contains(example.OrderA));
    EXPECT_TRUE(unplanned.contains(example.OrderB));
    EXPECT_TRUE(OrderNos(*screen->dtsSelected).isEmpty());
    const QString plansBefore = StoredPlanOrderCount();
    ASSERT_EQ(plansBefore, QStringLiteral("0"));

    // Preview of A.
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderA));
    EXPECT_EQ(OrderNos(*screen->dtsSelected), QList<qint64>{example.OrderA});
    SaveScreenshot(main.get(), QStringLiteral("mrp_operation"));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    TfrmBaseReport *result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->windowTitle(), QStringLiteral("MRP 运算 - 预览"));
    // The caption is seen on the result's tab.
    QTabBar *tabs = main->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("MRP 运算 - 预览"));
    EXPECT_TRUE(result->btnDetail->isHidden());
    EXPECT_TRUE(result->btnSearch->isHidden());
    EXPECT_EQ(PerMaterial(*result, &TResultRow::plan), QStringLiteral("176/210/1090"));
    EXPECT_EQ(PerMaterial(*result, &TResultRow::demand), QStringLiteral("150/150/900"));
    EXPECT_EQ(ResultRows(*result).value(example.ClothNo).orderNoList, QString::number(example.OrderA));
    // The materials' reference columns are filled.
    EXPECT_EQ(ResultRows(*result).value(example.ButtonNo).materialCode, QStringLiteral("MRP-M03"));
    // A preview writes nothing.
    EXPECT_EQ(StoredPlanOrderCount(), QStringLiteral("0"));
    EXPECT_EQ(Planned(example.OrderA), QStringLiteral("0"));

    // Back on the screen (its tab, shown again): the lists come anew, the choice is empty.
    ASSERT_EQ(OpenMrp(), screen);
    EXPECT_TRUE(OrderNos(*screen->dtsSelected).isEmpty());
    EXPECT_TRUE(OrderNos(*screen->dtsNotSelected).contains(example.OrderA));

    // Execute of A.
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderA));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F9));
    ASSERT_EQ(Result(), result);
    EXPECT_EQ(result->windowTitle(), QStringLiteral("MRP 运算 - 结果"));
    EXPECT_FALSE(result->btnDetail->isHidden());
    EXPECT_EQ(PerMaterial(*result, &TResultRow::plan), QStringLiteral("176/210/1090"));
    SaveScreenshot(main.get(), QStringLiteral("mrp_result"));
    EXPECT_EQ(StoredPlanOrderCount(), QStringLiteral("1"));
    EXPECT_EQ(StoredPlanRows(), QStringLiteral("%1=176/0,%2=210/0,%3=1090/0")
                                    .arg(example.ClothNo)
                                    .arg(example.ZipperNo)
                                    .arg(example.ButtonNo));
    EXPECT_EQ(Planned(example.OrderA), QStringLiteral("1"));

    // A row's detail opens the purchase plan the run put it into.
    const QString planNo = Query(QStringLiteral("select distinct OrderNo from PurchaseMaterialPlanOrderDetail"
                                                " where MaterialNo in %1")
                                     .arg(ExampleMaterials()));
    ASSERT_FALSE(planNo.isEmpty());
    result->btnDetail->click();
    TfrmBaseOrder *plan = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        plan = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(QStringLiteral("frmPurchaseMaterialPlanOrder")));
        return plan && plan->isVisible() && plan->dtsMain && plan->dtsMain->Active() && !plan->dtsMain->IsEmpty();
    }));
    EXPECT_EQ(plan->dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString(), planNo);

    // The planned order is still chosen: executing once more plans nothing more.
    EXPECT_EQ(OrderNos(*screen->dtsSelected), QList<qint64>{example.OrderA});
    screen->btnOK->click();
    for (const TResultRow &row : ResultRows(*result))
        EXPECT_EQ(row.plan, 0);
    EXPECT_EQ(StoredPlanOrderCount(), QStringLiteral("1"));

    // B after A: A's demand is still needed and A's plan is on order.
    ASSERT_EQ(OpenMrp(), screen);
    EXPECT_FALSE(OrderNos(*screen->dtsNotSelected).contains(example.OrderA));
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderB));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    EXPECT_EQ(result->windowTitle(), QStringLiteral("MRP 运算 - 预览"));
    EXPECT_TRUE(result->btnDetail->isHidden());
    EXPECT_EQ(PerMaterial(*result, &TResultRow::demand), QStringLiteral("250/250/1500"));
    EXPECT_EQ(PerMaterial(*result, &TResultRow::planned), QStringLiteral("150/150/900"));
    EXPECT_EQ(PerMaterial(*result, &TResultRow::onOrder), QStringLiteral("176/210/1090"));
    EXPECT_EQ(PerMaterial(*result, &TResultRow::plan), QStringLiteral("258/250/1504"));
    EXPECT_EQ(StoredPlanOrderCount(), QStringLiteral("1"));
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(MrpOperationE2E, OrdersReachTheServerInTheOrderOfTheChosenList)
{
    const struct {
        bool bFirst;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        const qint64 first = c.bFirst ? example.OrderB : example.OrderA;
        const qint64 second = c.bFirst ? example.OrderA : example.OrderB;
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(first).arg(second).toStdString());
        TfrmMrpOperation *screen = OpenMrp();
        ASSERT_NE(screen, nullptr);
        ASSERT_NO_FATAL_FAILURE(Choose(*screen, first));
        ASSERT_NO_FATAL_FAILURE(Choose(*screen, second));
        EXPECT_EQ(OrderNos(*screen->dtsSelected), (QList<qint64>{first, second}));
        ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
        TfrmBaseReport *result = Result();
        ASSERT_NE(result, nullptr);
        const QMap<qint64, TResultRow> rows = ResultRows(*result);
        ASSERT_FALSE(rows.isEmpty());
        for (const TResultRow &row : rows)
            EXPECT_EQ(row.orderNoList, QStringLiteral("%1,%2").arg(first).arg(second));
        // 400 garments together.
        EXPECT_EQ(PerMaterial(*result, &TResultRow::demand), QStringLiteral("400/400/2400"));
    }
    EXPECT_TRUE(driver.Messages.empty());
}

// The result module opened by itself (from its map or a tab kept from the last session)
// queries nothing and offers neither a search nor a detail without an executed run.
TEST_F(MrpOperationE2E, TheResultOpenedByItselfOffersNoSearchAndNoDetail)
{
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(ResultCode, QString()));
    TfrmBaseReport *result = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (result = Result()) && result->isVisible(); }));
    EXPECT_TRUE(result->btnSearch->isHidden());
    EXPECT_TRUE(result->btnDetail->isHidden());
    EXPECT_EQ(result->dtsReport->RecordCount(), 0);
}

TEST_F(MrpOperationE2E, AnEmptyChoiceShowsTheHintAndOpensNoResult)
{
    TfrmMrpOperation *screen = OpenMrp();
    ASSERT_NE(screen, nullptr);
    const QString hint = QStringLiteral("请选择【") + module(QStringLiteral("frmGoodsManufactureOrder")).ModuleName +
                         QStringLiteral("】");
    for (const int key : {Qt::Key_F4, Qt::Key_F9}) {
        driver.Messages.clear();
        ASSERT_NO_FATAL_FAILURE(Press(*screen, key));
        ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
        ASSERT_EQ(driver.Messages.size(), 1u);
        EXPECT_EQ(driver.Messages[0].title, hint);
        EXPECT_EQ(Result(), nullptr);
    }
    EXPECT_EQ(StoredPlanOrderCount(), QStringLiteral("0"));
    EXPECT_EQ(Planned(example.OrderA), QStringLiteral("0"));
}

TEST_F(MrpOperationE2E, TheBottomBarAndItsKeys)
{
    TfrmMrpOperation *screen = OpenMrp();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->lblFormula, nullptr);
    EXPECT_EQ(screen->lblFormula->text(),
              QStringLiteral("MRP 运算结果数 = (总需求数 - 总已入库数 + 总未完成数 + 领取原材料单多领取的部分 + "
                             "仓库内原材料报损单 + 库存数量下限) / (1 - 损坏率(%)) "));
    EXPECT_TRUE(screen->lblFormula->font().bold());
    EXPECT_EQ(screen->lblFormula->font().pointSize(), 15);
    EXPECT_EQ(screen->lblFormula->y(), 8);
    EXPECT_LE(std::abs(screen->lblFormula->x() * 2 + screen->lblFormula->width() - screen->pnlBottom->width()), 1);
    EXPECT_EQ(screen->pnlBottom->height(), screen->lblFormula->height() + 60);
    EXPECT_EQ(screen->pnlBottom->y() + screen->pnlBottom->height(), screen->height());

    const int m = screen->pnlBottom->width() / 2;
    const struct {
        TButton *button;
        QString caption;
        int left, width;
        bool bold;
    } bar[] = {
        {screen->btnHelp, QStringLiteral("帮助 (F1)"), m - 416, 96, false},
        {screen->btnRefresh, QStringLiteral("刷新 (F5)"), m - 288, 96, false},
        {screen->btnPreview, QStringLiteral("预览 (F4)"), m - 160, 96, false},
        {screen->btnOK, module(MrpCode).ModuleName + QStringLiteral(" (F9)"), m - 32, 120, true},
        {screen->btnExit, QStringLiteral("退出 (Esc)"), m + 120, 96, false},
    };
    for (const auto &b : bar) {
        ASSERT_NE(b.button, nullptr) << b.caption.toStdString();
        SCOPED_TRACE(b.caption.toStdString());
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->geometry(), QRect(b.left, screen->lblFormula->height() + 16, b.width, 36));
        EXPECT_EQ(b.button->font().bold(), b.bold);
    }

    // The chooser's columns: the manufacture order's fields, the order number captioned with
    // the module's name.
    TDBGridEh *source = screen->pnlMain->findChild<TDBGridEh *>();
    ASSERT_NE(source, nullptr);
    bool orderColumn = false;
    for (const TColumnEh &column : source->columns())
        if (column.fieldName == QStringLiteral("OrderNo"))
            orderColumn = column.title.contains(module(QStringLiteral("frmGoodsManufactureOrder")).ModuleName);
    EXPECT_TRUE(orderColumn);
    // A reference shows its name, not its key beside it: no "…序号" column, and the
    // employee's column shows a name.
    bool employeeName = false;
    for (const TColumnEh &column : source->columns()) {
        EXPECT_FALSE(column.visible && column.title.endsWith(QStringLiteral("序号"))) << column.title.toStdString();
        EXPECT_NE(column.fieldName, QStringLiteral("EmployeeNo"));
        employeeName = employeeName || column.fieldName == QStringLiteral("EmployeeName");
    }
    EXPECT_TRUE(employeeName);

    // Every key a caption names reaches that control: the chooser's add and delete buttons,
    // whose keys the bar's preview and refresh take, name none; its add-all and delete-all
    // keep theirs.
    QStringList chooserCaptions;
    for (const QAbstractButton *button : screen->pnlMain->findChildren<QAbstractButton *>())
        chooserCaptions << button->text();
    EXPECT_TRUE(chooserCaptions.contains(QStringLiteral("添加")));
    EXPECT_TRUE(chooserCaptions.contains(QStringLiteral("删除")));
    EXPECT_TRUE(chooserCaptions.contains(QStringLiteral("添加全部 (F2)")));
    EXPECT_TRUE(chooserCaptions.contains(QStringLiteral("删除全部 (F12)")));
    for (const QString &caption : std::as_const(chooserCaptions))
        EXPECT_FALSE(caption.endsWith(QStringLiteral("(F4)")) || caption.endsWith(QStringLiteral("(F5)")))
            << caption.toStdString();

    // F5 reloads: the choice is emptied and the order is back among those to choose.
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderB));
    EXPECT_FALSE(OrderNos(*screen->dtsNotSelected).contains(example.OrderB));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F5));
    EXPECT_TRUE(OrderNos(*screen->dtsSelected).isEmpty());
    EXPECT_TRUE(OrderNos(*screen->dtsNotSelected).contains(example.OrderB));

    // F1 opens the explanation in its tab.
    MrpHelpRandomSource() = [](int) { return 0; };
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F1));
    auto *help = qobject_cast<TfrmMrpOperationHelp *>(ctx().Forms->FindFormByName(QStringLiteral("frmMrpOperationHelp")));
    MrpHelpRandomSource() = nullptr;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(MrpOperationE2E, ReopeningTheModuleReloadsBothListsAndEmptiesTheChoice)
{
    TfrmMrpOperation *screen = OpenMrp();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderA));
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderB));

    // Esc closes the screen; its tab goes.
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_Escape));
    EXPECT_FALSE(screen->isVisible());
    EXPECT_LT(main->TabIndexOfForm(MrpCode), 0);

    // Meanwhile B is planned elsewhere and a new order arrives.
    const qint64 orderC = example.OrderB + 1;
    ExecOnDatabaseFile(DatabaseFile(),
                       QStringLiteral("update GoodsManufactureOrder set MrpPlannedFlag=1 where OrderNo=%1;"
                                      "create temp table o as select * from GoodsManufactureOrder where OrderNo=%2;"
                                      "update o set OrderNo=%3, MrpPlannedFlag=0;"
                                      "insert into GoodsManufactureOrder select * from o; drop table o;")
                           .arg(example.OrderB)
                           .arg(example.OrderA)
                           .arg(orderC));

    ASSERT_EQ(OpenMrp(), screen); // the same screen, reused
    EXPECT_GE(main->TabIndexOfForm(MrpCode), 0);
    EXPECT_TRUE(OrderNos(*screen->dtsSelected).isEmpty());
    const QList<qint64> unplanned = OrderNos(*screen->dtsNotSelected);
    EXPECT_TRUE(unplanned.contains(example.OrderA));
    EXPECT_FALSE(unplanned.contains(example.OrderB));
    EXPECT_TRUE(unplanned.contains(orderC));
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(MrpOperationE2E, AFailedFirstLoadLeavesTheChooserToTheNextShow)
{
    // Both attempts of the first load lose their answer.
    server->Command(QStringLiteral("drop-reply GetUnMrpGoodsManufactureOrder"));
    server->Command(QStringLiteral("drop-reply GetUnMrpGoodsManufactureOrder"));
    TfrmMrpOperation *screen = OpenMrp(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); })); // the connection box
    EXPECT_FALSE(screen->ChooserIsCreated());
    EXPECT_FALSE(screen->dtsNotSelected->Active());
    EXPECT_NE(screen->btnOK, nullptr);
    driver.Messages.clear();

    screen->btnExit->click();
    EXPECT_LT(main->TabIndexOfForm(MrpCode), 0);
    ASSERT_EQ(OpenMrp(), screen);
    EXPECT_TRUE(screen->ChooserIsCreated());
    EXPECT_TRUE(OrderNos(*screen->dtsNotSelected).contains(example.OrderA));
    // The chooser works: a chosen order is previewed.
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderA));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    ASSERT_NE(Result(), nullptr);
    EXPECT_EQ(PerMaterial(*Result(), &TResultRow::plan), QStringLiteral("176/210/1090"));
    EXPECT_TRUE(driver.Messages.empty());

    // A run whose answer is lost shows no rows, never the last run's.
    server->Command(QStringLiteral("drop-reply InterfaceMrpCalculate"));
    server->Command(QStringLiteral("drop-reply InterfaceMrpCalculate"));
    ASSERT_EQ(OpenMrp(), screen);
    ASSERT_NO_FATAL_FAILURE(Choose(*screen, example.OrderB));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); })); // the connection box
    EXPECT_EQ(PerMaterial(*Result(), &TResultRow::plan), QStringLiteral("-/-/-"));
    EXPECT_EQ(Result()->windowTitle(), QStringLiteral("MRP 运算 - 预览"));
    driver.Messages.clear();
}
