// The base-data list screen's construction over the demo account set on the real stand-in,
// on a 1366-px screen: the operating bar by module kind, mode and rights (buttons, captions
// with their function keys, widths, split menus), the keys, the left panel's width, a module
// without key fields, select mode, the recent-selection file, the colour-size button, the
// label list over an outer data set, the settings kept at close and the registration.
#include "tests/basedata/basedatalisttesting.h"
#include "tests/support/sqlitefile.h"

#include "foundation/datasetfunctions.h"
#include "foundation/widgets/formhotkeys.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetlistener.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/exceltemplatewriter.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/color.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <optional>
#include <vector>

namespace {

using BaseDataListForm = TBaseDataListFixture<1366>;

// The program's later screens as the bar asks for them: each present and doing nothing.
void SetAllSeams()
{
    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.ShowGoodsComponentTree = [](TAppContext &, int) {};
    seams.ShowMaterialComponentTree = [](TAppContext &, const TModuleClass &, int) {};
    seams.StartOrderForCustomer = [](TAppContext &, const TModuleClass &, TClientDataSet &) {};
    seams.ShowColorSizeQuantityOfRecord = [](TfrmBaseData &, const QString &) {};
}

QStringList ActionTexts(const QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (const QAction *a : menu->actions())
            texts << a->text();
    return texts;
}

} // namespace

// The bar of each module kind with every later screen present: which buttons show, their
// captions with the function keys in creation order, their widths at w = 1366 div 10 capped
// at 104, and the split menus.
TEST_F(BaseDataListForm, TheBarByModuleKindWithTheLaterScreensPresent)
{
    WithLaterScreens();
    Start();
    SetAllSeams();
    ctx().State.ManufacturingEnabled = true;
    ASSERT_TRUE(ctx().Metadata.Switches.GoodsColorOrSizeEnabled);
    const QString salePlan = module(QStringLiteral("frmSalePlanOrder")).ModuleName;
    const QString opening = module(QStringLiteral("frmInitializeAccountAmountOrder")).ModuleName;
    const QStringList common{QStringLiteral("btnAdd=新增 (F2)"), QStringLiteral("btnEdit=修改 (F3)"),
                             QStringLiteral("btnDelete=删除 (F4)"), QStringLiteral("btnImport=导入 (F5)"),
                             QStringLiteral("btnExport=导出 (F6)"), QStringLiteral("btnPrint=打印")};
    const QString exit = QStringLiteral("btnExit=退出 (Esc)");
    struct Case {
        const char *code;
        QStringList bar;
        bool bin;
    } cases[] = {
        // Goods with manufacturing: the structure button takes F7; the colour-size button
        // (F8) is hidden while the list has no colour/size quantity.
        {"frmGoods", common + QStringList{QStringLiteral("btnStructure=结构图 (F7)"), exit}, true},
        // Customers have no structure button: the sale-plan button takes F7.
        {"frmCustomer",
         common + QStringList{QStringLiteral("btnAddSalePlanOrder=新增【") + salePlan + QStringLiteral("】 (F7)"), exit},
         true},
        // Accounts: the opening-balance button after the exit button.
        {"frmAccount", common + QStringList{exit, QStringLiteral("btnfrmInitializeAccountAmountOrder=") + opening}, true},
        // SKUs cannot be imported; their key has several fields, so no recycle bin.
        {"frmGoodsSKU",
         QStringList{QStringLiteral("btnAdd=新增 (F2)"), QStringLiteral("btnEdit=修改 (F3)"),
                     QStringLiteral("btnDelete=删除 (F4)"), QStringLiteral("btnExport=导出 (F6)"),
                     QStringLiteral("btnPrint=打印"), exit},
         false},
        // A system module in development mode: only what the module allows (edit), export
        // and print; no recycle bin.
        {"frmModule",
         QStringList{QStringLiteral("btnEdit=修改 (F3)"), QStringLiteral("btnExport=导出 (F6)"),
                     QStringLiteral("btnPrint=打印"), exit},
         false},
    };
    for (const Case &c : cases) {
        const QString code = QLatin1String(c.code);
        SCOPED_TRACE(c.code);
        TfrmBaseData *list = Show(code);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(BarButtons(list), c.bar);
        EXPECT_EQ(list->UseRecycleBin, c.bin);
        EXPECT_EQ(list->EditModuleCode, code + QStringLiteral("Edit"));
        EXPECT_EQ(list->EditInModuleCode, code == u"frmGoodsSKU" ? QStringLiteral("frmGoods") : QString());
        EXPECT_EQ(list->pnlBaseDataOperatingButton->height(), 38);
        // Widths: w = 104 on this screen; print w + 32; the sale-plan button w + 24; the
        // opening-balance button w * 3 / 2; buttons laid from 0 without gaps up to print.
        int left = 0;
        for (TButton *b : {list->btnAdd, list->btnEdit, list->btnDelete, list->btnImport, list->btnExport}) {
            EXPECT_EQ(b->geometry(), QRect(left, 0, 104, 36)) << b->text().toStdString();
            EXPECT_EQ(b->font().pointSize(), 9);
            left += 104;
        }
        EXPECT_EQ(list->btnPrint->geometry(), QRect(left, 0, 136, 36));
        if (list->btnAddSalePlanOrder) {
            EXPECT_EQ(list->btnAddSalePlanOrder->geometry(), QRect(left + 136, 0, 128, 36));
            EXPECT_EQ(HelpContext(list->btnAddSalePlanOrder), module(QStringLiteral("frmSalePlanOrder")).ModuleNo);
        }
        if (list->btnStructure)
            EXPECT_EQ(list->btnStructure->geometry(), QRect(left + 136, 0, 104, 36));
        if (list->btnfrmInitializeAccountAmountOrder) {
            EXPECT_EQ(list->btnfrmInitializeAccountAmountOrder->width(), 156);
            EXPECT_EQ(HelpKeyword(list->btnfrmInitializeAccountAmountOrder),
                      QStringLiteral("frmInitializeAccountAmountOrder"));
        }
        if (list->btnColorSizeGroup) {
            EXPECT_EQ(list->btnColorSizeGroup->text(),
                      QStringLiteral("颜色尺码表 (F%1)").arg(list->btnStructure || list->btnAddSalePlanOrder ? 8 : 7));
            EXPECT_EQ(list->btnColorSizeGroup->width(), 128);
        }
        // The split menus: the bin carries the module number; the import template item.
        const QStringList bin = ActionTexts(list->btnDelete->dropDownMenu());
        EXPECT_EQ(bin, c.bin ? QStringList{QStringLiteral("回收站")} : QStringList());
        if (c.bin)
            EXPECT_EQ(HelpContext(list->btnDelete->dropDownMenu()->actions().first()), module(code).ModuleNo);
        EXPECT_EQ(ActionTexts(list->btnImport->dropDownMenu()), QStringList{QStringLiteral("【导入】模板")});
        // The "×" of select mode waits hidden at the right end.
        EXPECT_TRUE(list->btnHideOperatingControl->isHidden());
        EXPECT_EQ(list->btnHideOperatingControl->text(), QStringLiteral("×"));
        EXPECT_TRUE(list->dbgDetail->multiSelect());
    }
}

// Without the later screens the bar offers only what this program can do: nothing that
// would open a missing edit screen, no sale-plan button, no opening balances; the goods'
// structure button shows the component tree, which exists.
TEST_F(BaseDataListForm, WithoutTheLaterScreensTheirButtonsStayAway)
{
    Start();
    ctx().State.ManufacturingEnabled = true;
    const QStringList bar{QStringLiteral("btnDelete=删除 (F4)"), QStringLiteral("btnExport=导出 (F6)"),
                          QStringLiteral("btnPrint=打印"), QStringLiteral("btnExit=退出 (Esc)")};
    for (const char *code : {"frmGoods", "frmCustomer", "frmAccount"}) {
        SCOPED_TRACE(code);
        TfrmBaseData *list = Show(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->HasEditScreen());
        const bool goods = QLatin1String(code) == QLatin1String("frmGoods");
        QStringList expected = bar;
        if (goods)
            expected.insert(3, QStringLiteral("btnStructure=结构图 (F7)"));
        EXPECT_EQ(BarButtons(list), expected);
        EXPECT_EQ(list->btnStructure != nullptr, goods);
        EXPECT_EQ(list->btnAddSalePlanOrder, nullptr);
        EXPECT_EQ(list->btnfrmInitializeAccountAmountOrder, nullptr);
        // The colour-size button would open a matrix that does not exist yet.
        ASSERT_NE(list->btnColorSizeGroup, nullptr);
        EXPECT_TRUE(list->btnColorSizeGroup->isHidden());
    }
    // The SKU list deletes by opening the goods' edit screen: without it, no delete either.
    TfrmBaseData *skus = Show(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(skus, nullptr);
    EXPECT_FALSE(skus->HasEditScreen());
    EXPECT_EQ(BarButtons(skus), (QStringList{QStringLiteral("btnExport=导出 (F6)"), QStringLiteral("btnPrint=打印"),
                                             QStringLiteral("btnExit=退出 (Esc)")}));
}

// System modules outside development mode and an employee without rights: the rights
// hide and disable the buttons whatever the module allows.
TEST_F(BaseDataListForm, DevelopmentModeAndRightsDecideTheButtons)
{
    WithLaterScreens();
    Start();
    const QString exit = QStringLiteral("btnExit=退出 (Esc)");
    const QStringList customerBar{QStringLiteral("btnAdd=新增 (F2)"),  QStringLiteral("btnEdit=修改 (F3)"),
                                  QStringLiteral("btnDelete=删除 (F4)"), QStringLiteral("btnImport=导入 (F5)"),
                                  QStringLiteral("btnExport=导出 (F6)"), QStringLiteral("btnPrint=打印"),
                                  exit};
    struct Case {
        const char *code;
        bool development;
        bool systemEmployee;
        QStringList bar;
        bool enabled;
    } cases[] = {
        {"frmModule", false, true, {exit}, true},
        {"frmModuleField", false, true, {exit}, true},
        {"frmCustomer", false, true, customerBar, true},
        {"frmCustomer", true, false, {exit}, false},
        {"frmModule", true, false, {exit}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.code)).arg(c.development).arg(c.systemEmployee).toStdString());
        SetInDevelopmentMode(c.development);
        ctx().State.CurrentEmployeeIsSystem = c.systemEmployee;
        TfrmBaseData *list = Show(QLatin1String(c.code));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(BarButtons(list), c.bar);
        for (TButton *b : {list->btnAdd, list->btnEdit, list->btnDelete, list->btnImport, list->btnExport, list->btnPrint})
            EXPECT_EQ(b->isEnabled(), c.enabled) << b->text().toStdString();
        EXPECT_TRUE(list->btnExit->isEnabled());
    }
    ctx().State.CurrentEmployeeIsSystem = true;
}

// F2 adds, F3 edits, F4 deletes, F5 imports, F6 exports, F7 the next button, print has no
// key; a hidden button's key does nothing; Esc closes the screen.
TEST_F(BaseDataListForm, TheFunctionKeysPressTheirButtonsAndEscCloses)
{
    WithLaterScreens();
    Start();
    SetAllSeams();
    TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
    ASSERT_NE(list, nullptr);
    // The import and export commands the keys run ask for a file: cancelled here.
    SetExcelFileDialog([](bool, const QString &, const QString &) { return QString(); });
    struct TRestoreDialog {
        ~TRestoreDialog() { SetExcelFileDialog({}); }
    } restoreDialog;
    QStringList pressed;
    for (TButton *b : {list->btnAdd, list->btnEdit, list->btnDelete, list->btnImport, list->btnExport, list->btnPrint,
                       list->btnAddSalePlanOrder})
        QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed << b->text(); });
    const struct {
        int key;
        QString button;
    } keys[] = {{Qt::Key_F2, QStringLiteral("新增 (F2)")}, {Qt::Key_F3, QStringLiteral("修改 (F3)")},
                {Qt::Key_F4, QStringLiteral("删除 (F4)")}, {Qt::Key_F5, QStringLiteral("导入 (F5)")},
                {Qt::Key_F6, QStringLiteral("导出 (F6)")}, {Qt::Key_F7, list->btnAddSalePlanOrder->text()}};
    for (const auto &k : keys) {
        pressed.clear();
        EXPECT_TRUE(HandleFormHotKey(list, k.key, Qt::NoModifier));
        EXPECT_EQ(pressed, QStringList{k.button});
    }
    // The colour-size button (F8) is hidden: its key presses nothing.
    pressed.clear();
    EXPECT_FALSE(HandleFormHotKey(list, Qt::Key_F8, Qt::NoModifier));
    EXPECT_TRUE(pressed.isEmpty());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(HandleFormHotKey(list, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(list->isVisible());
    // The exit button closes it as well.
    ShowAndSettle(list);
    list->btnExit->click();
    EXPECT_FALSE(list->isVisible());
}

// The left panel's width: the stored "TypePanelWidth" when above 0, else 240; shown only
// with a category module; stored again at close while shown.
TEST_F(BaseDataListForm, TheLeftPanelWidthComesFromTheSettingAndIsStoredAtClose)
{
    const struct {
        QString stored;
        int width;
    } cases[] = {{QString(), 240}, {QStringLiteral("0"), 240}, {QStringLiteral("-5"), 240},
                 {QStringLiteral("abc"), 240}, {QStringLiteral("12px"), 240}, {QStringLiteral("300"), 300},
                 {QStringLiteral(" 180 "), 180}};
    for (const auto &c : cases)
        EXPECT_EQ(TypePanelWidthFromSetting(c.stored), c.width) << c.stored.toStdString();

    Start();
    const int goods = module(QStringLiteral("frmGoods")).ModuleNo;
    for (const auto &c : {cases[0], cases[2], cases[3], cases[5]}) {
        SCOPED_TRACE(c.stored.toStdString());
        WriteModuleRecentValue(goods, TypePanelWidthKey, c.stored);
        TfrmBaseData *list = Show(QStringLiteral("frmGoods"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->pnlLeft->width(), c.width);
        EXPECT_FALSE(list->pnlLeft->isHidden());
        EXPECT_NE(list->TypeMP, nullptr);
        EXPECT_NE(list->TreeViewType, nullptr);
        // The grid starts where the panel ends.
        EXPECT_EQ(list->dbgDetail->x(), c.width);
    }
    // Closing stores the panel's width and the last chosen key.
    TfrmBaseData *list = Show(QStringLiteral("frmGoods"));
    list->pnlLeft->resize(280, list->pnlLeft->height());
    list->LastSelected_KeyFieldValue = QStringLiteral("7");
    delete list;
    EXPECT_EQ(ReadModuleRecentValue(goods, TypePanelWidthKey), QStringLiteral("280"));
    EXPECT_EQ(ReadModuleFieldRecentValue(goods, 1, LastSelectedKeyFieldValueKey), QStringLiteral("7"));
    // A module without a category module keeps the panel hidden and stores nothing.
    const int colors = module(QStringLiteral("frmColor")).ModuleNo;
    WriteModuleRecentValue(colors, TypePanelWidthKey, QStringLiteral("99"));
    TfrmBaseData *plain = Show(QStringLiteral("frmColor"));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->pnlLeft->isHidden());
    EXPECT_EQ(plain->TypeMP, nullptr);
    EXPECT_EQ(plain->dbgDetail->x(), 0);
    delete plain;
    EXPECT_EQ(ReadModuleRecentValue(colors, TypePanelWidthKey), QStringLiteral("99"));
}

// A module without key fields: the system error, and nothing below the operating bar.
TEST_F(BaseDataListForm, AModuleWithoutKeyFieldsSaysSoAndStaysUnbuilt)
{
    Start();
    module(QStringLiteral("frmColor")).PrimaryKeyField.clear();
    const int periodic = ctx().PeriodicProcedures.Count();
    TfrmBaseData *list = Show(QStringLiteral("frmColor"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(driver.Messages[0].title.startsWith(QStringLiteral("未设置关键字段。")))
        << driver.Messages[0].title.toStdString();
    driver.Messages.clear();
    EXPECT_NE(list->pnlBaseDataOperatingButton, nullptr);
    EXPECT_EQ(list->pnlMain, nullptr);
    EXPECT_EQ(list->pnlSearch, nullptr);
    EXPECT_EQ(list->dbgDetail, nullptr);
    EXPECT_EQ(ctx().PeriodicProcedures.Count(), periodic);
    // Showing it again does not fail.
    list->hide();
    ShowAndSettle(list);
    EXPECT_TRUE(driver.Messages.empty());
}

// The screen's parts: search panel with the customer buttons and the hide-empty box, the
// grid over the listed rows, the periodic procedure from the first show to the close.
// The age of the list ("最后【刷新】：N 秒 以前") stands at the search panel's bottom right, where
// no search control reaches on a 1366-px screen, and shows its number from the search on.
TEST_F(BaseDataListForm, TheRefreshAgeIsCoveredByNoSearchControl)
{
    Start();
    for (const char *code : {"frmCustomer", "frmGoods", "frmSupplier", "frmEmployee"}) {
        SCOPED_TRACE(code);
        TfrmBaseData *list = Show(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->pnlSearch, nullptr);
        list->procSearch();
        EXPECT_EQ(list->pnlSearch->caption(), QStringLiteral("最后【刷新】：0 秒 以前"));
        // Where the panel draws its caption.
        const Qt::Alignment alignment = list->pnlSearch->captionAlignment();
        ASSERT_TRUE(alignment & Qt::AlignBottom);
        const QRect caption = QFontMetrics(list->pnlSearch->font())
                                  .boundingRect(list->pnlSearch->rect().adjusted(2, 1, -2, -1),
                                                int(alignment) | Qt::TextSingleLine, list->pnlSearch->caption());
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_LE(caption.right(), list->pnlSearch->width());
        for (const QWidget *w : list->pnlSearch->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                EXPECT_FALSE(w->geometry().intersects(caption)) << w->objectName().toStdString();
    }
}

TEST_F(BaseDataListForm, TheSearchRowTheGridAndThePeriodicProcedure)
{
    Start();
    const int periodic = ctx().PeriodicProcedures.Count();
    TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->btnSearch, nullptr);
    EXPECT_EQ(list->btnSearch->parentWidget(), list->pnlSearch);
    QStringList texts;
    for (TButton *b : list->pnlSearch->findChildren<TButton *>())
        texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("公共客户")));
    EXPECT_TRUE(texts.contains(QStringLiteral("我的私客")));
    ASSERT_NE(list->ckbHideEmptyInput, nullptr);
    EXPECT_EQ(list->ckbHideEmptyInput->parentWidget(), list->pnlSearch);
    // Customers are grouped by their type: the pie-chart button, square, without caption.
    const auto pieButton = [](TfrmBaseData *l) -> TButton * {
        for (TButton *b : l->pnlSearch->findChildren<TButton *>())
            if (b->imageIndex() == 576)
                return b;
        return nullptr;
    };
    TButton *pie = pieButton(list);
    ASSERT_NE(pie, nullptr);
    EXPECT_TRUE(pie->text().isEmpty());
    EXPECT_EQ(pie->size(), QSize(list->btnSearch->height(), list->btnSearch->height()));
    // Enter in a search control takes the focus to the grid.
    QLineEdit *edit = list->pnlSearch->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    list->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(RunUntil([&] { return edit->hasFocus(); }));
    PressKey(list, Qt::Key_Return);
    EXPECT_TRUE(list->dbgDetail->hasFocus());
    EXPECT_EQ(list->dbgDetail->dataSource(), list->dsDetail);
    EXPECT_EQ(list->dsDetail->dataSet(), list->dtsBaseData);
    // Search panel on top, grid below it, select bar hidden.
    EXPECT_EQ(list->pnlSearch->y(), 0);
    EXPECT_EQ(list->dbgDetail->y(), list->pnlSearch->height());
    EXPECT_TRUE(list->pnlBottom->isHidden());
    EXPECT_EQ(ctx().PeriodicProcedures.Count(), periodic + 1);
    EXPECT_EQ(ctx().PeriodicProcedures.At(ctx().PeriodicProcedures.Count() - 1).ObjectAddress,
              static_cast<const void *>(list));
    // Only one registration however often the screen is shown.
    list->hide();
    ShowAndSettle(list);
    EXPECT_EQ(ctx().PeriodicProcedures.Count(), periodic + 1);
    delete list;
    EXPECT_EQ(ctx().PeriodicProcedures.Count(), periodic);
    // Other modules have no customer buttons.
    TfrmBaseData *goods = Show(QStringLiteral("frmGoods"));
    for (TButton *b : goods->pnlSearch->findChildren<TButton *>())
        EXPECT_NE(b->text(), QStringLiteral("公共客户"));
    // The inventory list explains its colours.
    TfrmBaseData *inventory = Show(QStringLiteral("frmInventory"));
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(Hint(inventory->dbgDetail),
              QStringLiteral("红色字体: 【数量】 < 【库存数量下限】\r\n紫色字体: 【数量】 > 【库存数量上限】"));
    EXPECT_TRUE(Hint(goods->dbgDetail).isEmpty());
    // Colours group by nothing: no pie chart.
    TfrmBaseData *colors = Show(QStringLiteral("frmColor"));
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(pieButton(colors), nullptr);
}

// Select mode: the select bar, the caption, the operating bar by the stored setting, "更多"
// and "×" switching it and storing the choice; an empty module opens the bar at once.
TEST_F(BaseDataListForm, SelectModeShowsTheSelectBarAndTheStoredOperatingBar)
{
    // The demo's dated stock (one row of its shelf-life goods) is cleared first, so that the
    // dated-stock module below has no records.
    Start();
    ExecOnDatabaseFile(QDir(server->DataFolder())
                           .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode)),
                       QStringLiteral("delete from InventoryProductionDate"));
    const int customers = module(QStringLiteral("frmCustomer")).ModuleNo;
    WriteModuleRecentValue(customers, ShowOperatingControlWhileSelectingKey, QStringLiteral("0"));
    TfrmBaseData *list = ShowSelecting(QStringLiteral("frmCustomer"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("选择【") + module(QStringLiteral("frmCustomer")).ModuleName +
                                       QStringLiteral("】"));
    EXPECT_FALSE(list->pnlBottom->isHidden());
    EXPECT_FALSE(list->btnSelect->isHidden());
    EXPECT_EQ(list->btnSelect->text(), QStringLiteral("选择 (Enter)"));
    EXPECT_EQ(list->btnSelect->geometry(), QRect(128, 1, 104, 32));
    EXPECT_EQ(list->btnMoreOperate->text(), QStringLiteral("更多【操作】"));
    EXPECT_EQ(list->pnlBottom->height(), 34);
    EXPECT_EQ(list->pnlBottom->y() + list->pnlBottom->height(), list->pnlMain->height());
    const auto state = [&] {
        return QStringLiteral("bar %1 more %2 x %3 stored %4")
            .arg(!list->pnlBaseDataOperatingButton->isHidden())
            .arg(!list->btnMoreOperate->isHidden())
            .arg(!list->btnHideOperatingControl->isHidden())
            .arg(ReadModuleRecentValue(customers, ShowOperatingControlWhileSelectingKey));
    };
    EXPECT_EQ(state(), QStringLiteral("bar 0 more 1 x 0 stored 0"));
    list->btnMoreOperate->click();
    EXPECT_EQ(state(), QStringLiteral("bar 1 more 0 x 1 stored 1"));
    CallOnClick(list->btnHideOperatingControl);
    EXPECT_EQ(state(), QStringLiteral("bar 0 more 1 x 0 stored 0"));
    // The time of the last choice shows in select mode only.
    ASSERT_NE(list->ColumnSelectFiel_Test, nullptr);
    EXPECT_TRUE(list->ColumnSelectFiel_Test->visible);

    // A module without records opens the bar at once, so that one can be added. The demo
    // holds one production-date row, which the log-in's badges have brought into the cache:
    // it is removed on the stand-in, as a deletion would, so that the list's search finds none.
    ExecOnDatabaseFile(QDir(server->DataFolder())
                           .filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode)),
                       QStringLiteral("delete from InventoryProductionDate;"
                                      "insert into ServerDeletionLog (TableName, Key1, EditDate) values "
                                      "('InventoryProductionDate', 1, strftime('%Y-%m-%d %H:%M:%S', 'now', '+1 second'));"));
    const int empty = module(QStringLiteral("frmInventoryProductionDate")).ModuleNo;
    WriteModuleRecentValue(empty, ShowOperatingControlWhileSelectingKey, QStringLiteral("0"));
    TfrmBaseData *nothing = ShowSelecting(QStringLiteral("frmInventoryProductionDate"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_FALSE(nothing->pnlBaseDataOperatingButton->isHidden());
    EXPECT_TRUE(nothing->btnMoreOperate->isHidden());
    EXPECT_EQ(ReadModuleRecentValue(empty, ShowOperatingControlWhileSelectingKey), QStringLiteral("1"));

    // Outside select mode: no select bar, the module's own caption.
    TfrmBaseData *plain = Show(QStringLiteral("frmCustomer"));
    EXPECT_TRUE(plain->pnlBottom->isHidden());
    EXPECT_FALSE(plain->windowTitle().startsWith(QStringLiteral("选择")));
    ASSERT_NE(plain->ColumnSelectFiel_Test, nullptr);
    EXPECT_FALSE(plain->ColumnSelectFiel_Test->visible);
}

// The recent-selection file: key fields and "SelectDatetime"; a file with other columns is
// deleted without a word and the set made empty; an unreadable one gives an empty set; a
// module code that is no plain file name keeps no file.
TEST_F(BaseDataListForm, TheRecentSelectionFile)
{
    const struct {
        const char *code;
        QString file;
    } names[] = {{"frmGoods", QStringLiteral("/data/RecentSelectedTime/17/frmGoods.dataset")},
                 {"", QString()},
                 {"..", QString()},
                 {".", QString()},
                 {"a/b", QString()},
                 {"a\\b", QString()},
                 {"../frmGoods", QString()}};
    for (const auto &n : names)
        EXPECT_EQ(GetRecentSelectedTimeFileName(QStringLiteral("/data"), 17, QLatin1String(n.code)), n.file) << n.code;
    // Without an open account set the selections are kept for the run only.
    EXPECT_EQ(GetRecentSelectedTimeFileName(QStringLiteral("/data"), 0, QStringLiteral("frmGoods")), QString());

    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    QStringList expected = customers.PrimaryKeyField.split(u',');
    expected << QStringLiteral("SelectDatetime");
    const QString file =
        GetRecentSelectedTimeFileName(RecentLog().Folder(), ctx().Call.UserDatabaseCode, QStringLiteral("frmCustomer"));
    ASSERT_FALSE(file.isEmpty());
    QDir().mkpath(QFileInfo(file).path());
    const auto writeFile = [&](const QStringList &columns, int rows) {
        TClientDataSet ds;
        for (const QString &c : columns)
            ds.FieldDefs().Add(c, c == u"SelectDatetime" ? TFieldType::DateTime : TFieldType::Integer);
        ds.CreateDataSet();
        for (int r = 0; r < rows; ++r) {
            ds.Append();
            ds.Fields(0).SetAsInteger(r + 1);
            ds.Post();
        }
        QFile::remove(file);
        ds.SaveToFile(file);
    };
    const struct {
        const char *name;
        std::function<void()> prepare;
        bool fileAfter;
        int rows;
    } cases[] = {
        {"no file", [&] { QFile::remove(file); }, false, 0},
        {"right columns", [&] { writeFile(expected, 2); }, true, 2},
        {"other columns", [&] { writeFile({QStringLiteral("Other"), QStringLiteral("SelectDatetime")}, 1); }, false, 0},
        {"unreadable",
         [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not a data packet");
         },
         true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->dtsRecentSelect, nullptr);
        ASSERT_TRUE(list->dtsRecentSelect->Active());
        EXPECT_EQ(list->dtsRecentSelect->FieldNames(), expected);
        EXPECT_EQ(list->dtsRecentSelect->RecordCount(), c.rows);
        EXPECT_EQ(QFileInfo::exists(file), c.fileAfter);
        EXPECT_TRUE(driver.Messages.empty());
    }

    // A module whose code is no plain file name lists without a file of its own.
    auto odd = std::make_unique<TModuleClass>();
    odd->ModuleNo = 19999;
    odd->ModuleCode = QStringLiteral("frm/Odd");
    odd->ModuleName = QStringLiteral("Odd");
    odd->ModuleTypeCode = QStringLiteral("BaseData");
    odd->PrimaryKeyField = QStringLiteral("OddNo");
    ctx().Metadata.Modules.Append(std::move(odd));
    const QStringList before = QDir(QFileInfo(file).path()).entryList(QDir::Files);
    TfrmBaseData *list = Show(QStringLiteral("frm/Odd"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->dbgDetail, nullptr);
    ASSERT_TRUE(list->dtsRecentSelect->Active());
    EXPECT_EQ(list->dtsRecentSelect->FieldNames(), (QStringList{QStringLiteral("OddNo"), QStringLiteral("SelectDatetime")}));
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), before);
    // The server knows no such module, so its search says so; the file is what counts here.
    driver.Messages.clear();
}

namespace {

// What the lists made by TListWithRows list when they search: nothing (the set stays as it
// is), an empty set with a quantity per colour and size, or three rows keyed 1, 2, 3 by the
// module's key fields. Each search is counted.
enum class TListedRows { None, ColorSize, Keyed };
TListedRows g_listedRows = TListedRows::None;
int g_searches = 0;

class TListWithRows final : public TfrmBaseData {
public:
    using TfrmBaseData::TfrmBaseData;
    void procSearch() override
    {
        ++g_searches;
        if (g_listedRows == TListedRows::None)
            return;
        dtsBaseData->Close();
        dtsBaseData->FieldDefs().Clear();
        if (g_listedRows == TListedRows::ColorSize) {
            dtsBaseData->FieldDefs().Add(QStringLiteral("ColorName"), TFieldType::WideString, 20);
            dtsBaseData->FieldDefs().Add(QStringLiteral("SizeName"), TFieldType::WideString, 20);
            dtsBaseData->FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Integer);
            dtsBaseData->CreateDataSet();
            return;
        }
        const QStringList keys = MP->PrimaryKeyField.split(u',');
        for (const QString &k : keys)
            dtsBaseData->FieldDefs().Add(k, TFieldType::Integer);
        dtsBaseData->CreateDataSet();
        for (int r = 1; r <= 3; ++r) {
            dtsBaseData->Append();
            for (const QString &k : keys)
                dtsBaseData->FieldByName(k).SetAsInteger(r);
            dtsBaseData->Post();
        }
        dtsBaseData->First();
    }
};

void RegisterListWithRows(TAppContext &context)
{
    context.FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseData"),
        [](TAppContext &c, const QString &className) -> TModuleForm * { return new TListWithRows(c, className); },
        {QStringLiteral("TfrmBase")});
}

} // namespace

// The colour-size button shows only when the listed rows carry a colour/size quantity and
// its matrix exists; hidden, the buttons to its right move left by its width.
TEST_F(BaseDataListForm, TheColourSizeButtonHidesAndTheLaterButtonsMoveLeft)
{
    WithLaterScreens();
    RegisterListWithRows(ctx());
    Start();
    const struct {
        bool rows;
        bool matrix;
        bool shown;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("rows %1 matrix %2").arg(c.rows).arg(c.matrix).toStdString());
        g_listedRows = c.rows ? TListedRows::ColorSize : TListedRows::None;
        BaseDataListSeams().ShowColorSizeQuantityOfRecord =
            c.matrix ? [](TfrmBaseData &, const QString &) {} : std::function<void(TfrmBaseData &, const QString &)>();
        TfrmBaseData *list = Show(QStringLiteral("frmAccount"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->btnColorSizeGroup, nullptr);
        ASSERT_NE(list->btnfrmInitializeAccountAmountOrder, nullptr);
        const int afterExit = list->btnExit->x() + list->btnExit->width();
        EXPECT_EQ(list->btnColorSizeGroup->isHidden(), !c.shown);
        EXPECT_EQ(list->btnColorSizeGroup->x(), afterExit);
        EXPECT_EQ(list->btnColorSizeGroup->text(), QStringLiteral("颜色尺码表 (F7)"));
        EXPECT_EQ(list->btnfrmInitializeAccountAmountOrder->x(), afterExit + (c.shown ? 128 : 0));
        // What lies left of it stays.
        EXPECT_EQ(list->btnPrint->x(), 5 * 104);
    }
    g_listedRows = TListedRows::None;
}

// The label lists: the print button drops the template menu; with an outer data set the
// search is hidden and the rows are the outer rows with their label counts.
TEST_F(BaseDataListForm, TheLabelListTakesTheOuterRowsAndDropsTheTemplateMenu)
{
    // The copy alone: the target emptied, equal names copied, the count from the quantity.
    TClientDataSet source, target;
    source.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 20);
    source.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Float);
    source.FieldDefs().Add(QStringLiteral("Price"), TFieldType::Float);
    source.CreateDataSet();
    const struct {
        const char *sku;
        QVariant quantity;
        int count;
    } rows[] = {{"A-1", 3.0, 3}, {"A-2", 2.4, 2}, {"B-1", 12.6, 13}, {"B-2", QVariant(), 0}};
    for (const auto &r : rows) {
        source.Append();
        source.FieldByName(u"SKU").SetAsString(QLatin1String(r.sku));
        if (r.quantity.isValid())
            source.FieldByName(u"Quantity").SetAsFloat(r.quantity.toDouble());
        source.Post();
    }
    target.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 20);
    target.FieldDefs().Add(QStringLiteral("PrintingCount"), TFieldType::Integer);
    target.CreateDataSet();
    target.Append();
    target.FieldByName(u"SKU").SetAsString(QStringLiteral("old"));
    target.Post();
    CopyRowsForLabelPrinting(source, target);
    ASSERT_EQ(target.RecordCount(), 4);
    int i = 0;
    for (target.First(); !target.Eof(); target.Next(), ++i) {
        EXPECT_EQ(target.FieldByName(u"SKU").AsString(), QLatin1String(rows[i].sku));
        EXPECT_EQ(target.FieldByName(u"PrintingCount").AsInteger(), rows[i].count) << rows[i].sku;
    }

    Start();
    const QStringList templateMenu{QStringLiteral("设计【打印模板】"), QStringLiteral("重置【打印模板】"),
                                   QStringLiteral("打开【打印模板】路径")};
    TfrmBaseData *labels = Make(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(labels, nullptr);
    labels->UseOutterDataset = true;
    labels->OutterDataset = &source;
    ShowAndSettle(labels);
    EXPECT_TRUE(labels->btnSearch->isHidden());
    EXPECT_TRUE(labels->pnlSearch->isHidden());
    ASSERT_TRUE(labels->dtsBaseData->Active());
    EXPECT_EQ(labels->dtsBaseData->RecordCount(), 4);
    labels->dtsBaseData->First();
    EXPECT_EQ(labels->dtsBaseData->FieldByName(u"PrintingCount").AsInteger(), 3);
    EXPECT_EQ(ActionTexts(labels->btnPrint->dropDownMenu()), templateMenu);
    // Shown again: still one menu.
    QMenu *menu = labels->btnPrint->dropDownMenu();
    labels->hide();
    ShowAndSettle(labels);
    EXPECT_EQ(labels->btnPrint->dropDownMenu(), menu);

    for (const char *code : {"frmGoodsSKU", "frmGoodsUniqueCode", "frmCustomer"}) {
        SCOPED_TRACE(code);
        TfrmBaseData *list = Show(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->btnSearch->isHidden());
        EXPECT_FALSE(list->pnlSearch->isHidden());
        EXPECT_EQ(ActionTexts(list->btnPrint->dropDownMenu()),
                  QLatin1String(code) == u"frmCustomer" ? QStringList() : templateMenu);
    }
}

// The screen is what the shell opens for every base-data module.
TEST_F(BaseDataListForm, BaseDataModulesOpenAsTheListScreen)
{
    Start();
    for (const char *code : {"frmCustomer", "frmGoods", "frmModule"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(ctx().Forms->HasScreen(QLatin1String(code)));
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(module(QLatin1String(code)), QString(), &form));
        auto *list = qobject_cast<TfrmBaseData *>(form);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ClassName(), QStringLiteral("TfrmBaseData"));
        EXPECT_EQ(list->MP, &module(QLatin1String(code)));
        EXPECT_EQ(list->ScreenKind(), TModuleScreenKind::BaseDataList);
    }
    // Edit screens are not built yet.
    EXPECT_FALSE(ctx().Forms->HasScreen(QStringLiteral("frmCustomerEdit")));
}

// Every showing empties the search controls and searches again when asked to (the first
// one loads the rows once: its construction has just searched); a record opened in the
// screen becomes the current row, now or at the next showing.
TEST_F(BaseDataListForm, EveryShowingSearchesWhenAskedAndFindsTheOpenedRecord)
{
    RegisterListWithRows(ctx());
    Start();
    g_listedRows = TListedRows::Keyed;
    const struct {
        bool searchAfterShow;
        int firstShow;
        int secondShow;
    } cases[] = {{true, 1, 1}, {false, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.searchAfterShow);
        TfrmBaseData *list = Make(QStringLiteral("frmCustomer"));
        ASSERT_NE(list, nullptr);
        list->SearchAfterShow = c.searchAfterShow;
        g_searches = 0;
        ShowAndSettle(list);
        EXPECT_EQ(g_searches, c.firstShow);
        // A typed search text is gone at the next showing.
        QLineEdit *edit = list->pnlSearch->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("abc"));
        list->IsSelected = true;
        list->hide();
        g_searches = 0;
        list->OpenRecord(QStringLiteral("3"));
        ShowAndSettle(list);
        EXPECT_EQ(g_searches, c.secondShow);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_FALSE(list->IsSelected);
        EXPECT_EQ(list->dtsBaseData->RecNo(), 3);
        // Opened while shown: located at once; an unknown key leaves the row.
        list->OpenRecord(QStringLiteral("2"));
        EXPECT_EQ(list->dtsBaseData->RecNo(), 2);
        list->OpenRecord(QStringLiteral("99"));
        EXPECT_EQ(list->dtsBaseData->RecNo(), 2);
    }
    g_listedRows = TListedRows::None;
}

// The grid by the module's fields and the mode: the label count is the one editable column
// unless its field is read-only; "CheckedFlag" is ticked only in multi-select and then the
// one editable column; finance fields are masked for employees who may not see them.
TEST_F(BaseDataListForm, TheGridColumnsFollowTheFieldsAndTheMode)
{
    Start();
    TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    const auto addField = [&](const QString &code, const QString &name, bool readOnly) {
        const int no = module(code).ModuleNo;
        TModuleFieldClass *f = fields.InsertModuleFieldAfter(no, 1, name, fields.GetLastModuleField(no, 1));
        f->ReadOnlyFlag = readOnly;
        f->VisibleFlag = true;
        return f;
    };
    // The demo SKUs carry a label count; a list without one gets it here.
    TModuleFieldClass *printing =
        fields.GetModuleField(module(QStringLiteral("frmGoodsSKU")).ModuleNo, 1, QStringLiteral("PrintingCount"));
    if (!printing)
        printing = addField(QStringLiteral("frmGoodsSKU"), QStringLiteral("PrintingCount"), false);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        printing->ReadOnlyFlag = readOnly;
        TfrmBaseData *list = Show(QStringLiteral("frmGoodsSKU"));
        ASSERT_NE(list, nullptr);
        const int column = list->dbgDetail->findColumn(QStringLiteral("PrintingCount"));
        ASSERT_GE(column, 0);
        EXPECT_EQ(list->dbgDetail->columns()[column].titleColor, ToQColor(TColors::WindowText));
        EXPECT_EQ(list->dbgDetail->columns()[column].readOnly, readOnly);
        EXPECT_EQ(list->dbgDetail->isReadOnly(), readOnly);
        if (!readOnly)
            for (int i = 0; i < list->dbgDetail->gridColumnCount(); ++i)
                EXPECT_EQ(list->dbgDetail->columns()[i].readOnly, i != column) << i;
    }

    addField(QStringLiteral("frmCustomer"), QStringLiteral("CheckedFlag"), false);
    const struct {
        bool select;
        bool multi;
        bool visible;
        bool editable;
    } modes[] = {{false, false, false, false}, {true, false, false, true}, {true, true, true, true}};
    for (const auto &m : modes) {
        SCOPED_TRACE(QStringLiteral("select %1 multi %2").arg(m.select).arg(m.multi).toStdString());
        TfrmBaseData *list = ShowSelecting(QStringLiteral("frmCustomer"), m.select, m.multi);
        ASSERT_NE(list, nullptr);
        const int column = list->dbgDetail->findColumn(QStringLiteral("CheckedFlag"));
        ASSERT_GE(column, 0);
        EXPECT_EQ(list->dbgDetail->columns()[column].visible, m.visible);
        EXPECT_EQ(!list->dbgDetail->isReadOnly(), m.editable);
        if (m.editable)
            for (int i = 0; i < list->dbgDetail->gridColumnCount(); ++i)
                EXPECT_EQ(list->dbgDetail->columns()[i].readOnly, i != column) << i;
    }

    TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    customers.MasterFinanceFieldList = QStringLiteral("CustomerName");
    for (const bool mayView : {true, false}) {
        SCOPED_TRACE(mayView);
        ctx().State.CanViewFinanceFields = mayView;
        TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
        ASSERT_NE(list, nullptr);
        const int column = list->dbgDetail->findColumn(QStringLiteral("CustomerName"));
        ASSERT_GE(column, 0);
        EXPECT_EQ(list->dbgDetail->columns()[column].displayFormat.isEmpty(), mayView);
    }
}

namespace {

// Counts what a linked view is told about the rows.
struct TRowNews final : TDataSetListener {
    int changes = 0;
    void dataSetChanged(TClientDataSet &) override { ++changes; }
    void recordChanged(TClientDataSet &, int, int) override { ++changes; }
};

} // namespace

// Every show leaves no row ticked: a ticked row and a row whose tick was never set are
// cleared (and the current row stays); a list with nothing ticked is not touched at all, so
// no row is edited and the grid is not told to re-read.
TEST_F(BaseDataListForm, AShowClearsTickedFlagsAndLeavesAnUntickedListAlone)
{
    Start();
    const struct {
        const char *name;
        std::vector<std::optional<bool>> ticks;
        int written;
    } cases[] = {
        {"nothing ticked", {false, false, false, false}, 0},
        {"ticked and unset rows", {true, false, std::nullopt, true}, 3},
        {"every row ticked", {true, true, true, true}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmBaseData *list = Show(QStringLiteral("frmCustomer"));
        ASSERT_NE(list, nullptr);
        list->hide();
        list->SearchAfterShow = false; // the rows put in here are what the next show sees
        TClientDataSet &rows = *list->dtsBaseData;
        rows.Close();
        rows.FieldDefs().Clear();
        rows.FieldDefs().Add(QStringLiteral("CustomerNo"), TFieldType::Integer);
        rows.FieldDefs().Add(QStringLiteral("CheckedFlag"), TFieldType::Boolean);
        rows.CreateDataSet();
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            rows.Append();
            rows.FieldByName(u"CustomerNo").SetAsInteger(int(i) + 1);
            if (c.ticks[i])
                rows.FieldByName(u"CheckedFlag").SetAsBoolean(*c.ticks[i]);
            rows.Post();
        }
        rows.MergeChangeLog();
        rows.SetRecNo(2);
        int edits = 0;
        rows.BeforeEdit = [&edits](TClientDataSet &) { ++edits; };
        TRowNews news;
        rows.AddListener(&news);
        ShowAndSettle(list);
        rows.RemoveListener(&news);
        rows.BeforeEdit = nullptr;

        EXPECT_EQ(edits, c.written);
        EXPECT_EQ(news.changes > 0, c.written > 0);
        EXPECT_EQ(rows.RecNo(), 2);
        for (int pos = 0; pos < rows.ViewCount(); ++pos) {
            EXPECT_FALSE(rows.IsNullAt(pos, 1)) << pos;
            EXPECT_EQ(rows.ValueAt(pos, 1), QVariant(false)) << pos;
        }
    }
}

// Resetting the printing template of the label lists writes the label templates; every
// other list keeps the module's default template.
TEST_F(BaseDataListForm, TheLabelListsResetToTheLabelTemplates)
{
    Start();
    QTemporaryDir dir;
    // The workbook's parts, unpacked (the archive itself carries the time of writing).
    const auto bytes = [](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        TXlsxPackageReader package(f.readAll(), TXlsxReadLimits());
        QByteArray parts;
        for (const QString &name : package.EntryNames())
            parts += name.toUtf8() + '\n' + package.Read(name) + '\n';
        return parts;
    };
    const QString skuLabels = dir.filePath(QStringLiteral("sku.xlsx"));
    const QString codeLabels = dir.filePath(QStringLiteral("code.xlsx"));
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(skuLabels, GoodsSKULabelKind));
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(codeLabels, GoodsUniqueCodeLabelKind));
    ASSERT_NE(bytes(skuLabels), bytes(codeLabels));
    const struct {
        const char *code;
        QString same;
    } cases[] = {{"frmGoodsSKU", skuLabels}, {"frmGoodsUniqueCode", codeLabels}, {"frmCustomer", QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TfrmBaseData *list = Show(QLatin1String(c.code));
        ASSERT_NE(list, nullptr);
        const QString file = dir.filePath(QStringLiteral("sub/") + QLatin1String(c.code) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(list->ResetTemplate(file));
        if (!c.same.isEmpty()) {
            EXPECT_EQ(bytes(file), bytes(c.same));
        } else {
            EXPECT_NE(bytes(file), bytes(skuLabels));
            EXPECT_NE(bytes(file), bytes(codeLabels));
        }
    }
}

// The schedule calendar replaces the employee-schedule list after every showing, except
// when the list serves a picker; no other list calls it.
TEST_F(BaseDataListForm, TheScheduleCalendarTakesOverTheScheduleListOutsideSelectMode)
{
    Start();
    QStringList shown;
    BaseDataListSeams().ShowEmployeeSchedule = [&shown](TfrmBaseData &list) { shown << list.MP->ModuleCode; };
    const struct {
        const char *code;
        bool select;
        int calls;
    } cases[] = {{"frmEmployeeSchedule", false, 1}, {"frmEmployeeSchedule", true, 0}, {"frmEmployee", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.code)).arg(c.select).toStdString());
        shown.clear();
        ASSERT_NE(ShowSelecting(QLatin1String(c.code), c.select), nullptr);
        EXPECT_EQ(shown.size(), c.calls);
    }
}
