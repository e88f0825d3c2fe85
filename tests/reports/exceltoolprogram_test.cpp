// The spreadsheet tool programs: the real main window with the application type fixed as a
// tool program fixes it, over the type table the build ships. The start-up sets the tool up
// in the background panel and stops there: no server, no account set, no login.
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/panel.h"
#include "reports/exceltoolhost.h"
#include "reports/reportservices.h"
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelfiles.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/applicationtype.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"

#include <QAbstractItemView>
#include <QFile>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>

namespace {

// SetUp starts each test with no tool objects and no running spreadsheet instance, and collects
// plain messages. TearDown resets the fixed application type, start files, message handler and
// sheet-list callback, because they are process-wide and would carry into later tests.
class ExcelToolProgramTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
    }
    void TearDown() override
    {
        SetFixedApplicationTypeCode(QString());
        ExcelToolStartFiles().clear();
        SetPlainMessageHandler({});
        OnExcelToolSheetListRefreshed() = {};
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
    }
    // Every text given to the plain message handler; each test expects none.
    QStringList plainMessages;
};

// For each tool code the main window must start in tool mode, keep the server unconnected, end no
// session and open no dialog.
TEST_F(ExcelToolProgramTest, EachToolStartsWithoutServerAndShowsItsPanel)
{
    const struct {
        const char *code;
        const char16_t *name;
        QStringList buttons;
    } tools[] = {
        {"FinanceTool", u"财务工具", {QStringLiteral("生成【凭证(标准格式)列表】、【账簿】")}},
        {"WarehousePickingTool",
         u"仓库拣货工具",
         {QStringLiteral("生成【拣货路径】"), QStringLiteral("按出库数排序【货位】")}},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.code);
        plainMessages.clear();
        TShellTestContext env;
        // The type table as the build ships it, not the test folder's one-edition table.
        QFile::remove(DataFolders().SystemDataFolder + QStringLiteral("frmApplicationType.dataset"));
        // The shipped type table is read from the build output folder, named by an environment
        // variable.
        env.context.Settings.ShippedSystemDataFolder =
            qEnvironmentVariable("TESMORA_BINARY_DIR") + QStringLiteral("/app/SystemData/");
        InstallReportServices(env.context);
        // The code is fixed before TfrmMain is built, because the context's application type is
        // checked right after construction.
        SetFixedApplicationTypeCode(QLatin1String(tool.code));
        // A workbook named on the command line is open from the start.
        const QString book = env.folder.Base() + QStringLiteral("/凭证.xlsx");
        {
            // A real one-cell workbook on disk, closed by the end of this scope before the window
            // opens it.
            TWorkbook wb;
            TWorksheet &s = wb.AddSheet(QStringLiteral("Sheet1"));
            s.SetText(1, 1, QStringLiteral("日期"));
            WriteXlsxFile(wb, book);
        }
        ExcelToolStartFiles() = {book};

        // The driver records windows and messages shown modally; an empty Windows list means
        // start-up opened no dialog, such as a log-in.
        TModalDriver driver;
        auto main = std::make_unique<TfrmMain>(env.context);
        ASSERT_TRUE(main->Created());
        EXPECT_EQ(env.context.ApplicationType.ApplicationTypeCode, QLatin1String(tool.code));
        main->resize(1280, 720);
        main->StartUp();

        EXPECT_TRUE(main->ToolMode());
        EXPECT_FALSE(main->Started()); // the log-in sequence never ran
        EXPECT_EQ(main->windowTitle(), QString::fromUtf16(tool.name));
        EXPECT_FALSE(env.call.ServerConnection.Connected());
        EXPECT_EQ(env.terminations, 0);
        EXPECT_TRUE(driver.Windows.isEmpty()) << driver.Windows.join(u',').toStdString();
        EXPECT_TRUE(main->pnlTab->isHidden());
        // The tab strip is hidden and the work area shows the background panel that holds the
        // tool.
        EXPECT_EQ(main->WorkArea->currentWidget(), main->RzPanelBackground);
        ASSERT_TRUE(RunningExcelInstance());
        // Exactly the command-line workbook is open, under its file name.
        ASSERT_EQ(RunningExcelInstance()->WorkbookCount(), 1);
        EXPECT_EQ(RunningExcelInstance()->Workbook(0)->Name, QStringLiteral("凭证.xlsx"));

        // The tool's panel in the background panel, with the tool's buttons and the
        // workbook from the command line listed.
        auto *picker = main->RzPanelBackground->findChild<TComboBoxEh *>(QLatin1String(ExcelToolFileControlName));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentText(), QStringLiteral("凭证.xlsx"));
        QStringList captions;
        for (const TButton *b : main->RzPanelBackground->findChildren<TButton *>())
            captions << b->text();
        // Each expected caption must appear among the panel's buttons; other buttons may be there
        // too.
        for (const QString &caption : tool.buttons)
            EXPECT_TRUE(captions.contains(caption)) << caption.toStdString();
        EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
        // The window is destroyed before the start files and spreadsheet instance are cleared, so
        // the next iteration builds a fresh one.
        main.reset();
        ExcelToolStartFiles().clear();
        RunningExcelInstance().reset();
    }
}

// A tool window as the user sees it: a workbook from the command line, its input sheet
// chosen, the rows in the grid; then the tool's first command writes its result into the
// file. The pictures are kept for people to look at.
TEST_F(ExcelToolProgramTest, EachToolWorksOnTheChosenSheetAndWritesIntoTheFile)
{
    // Each tool's input sheet name, rows with the header first, screenshot name and the result
    // sheets its first command must write.
    const struct {
        const char *code;
        const char *picture;
        QString sheet;
        std::vector<QStringList> rows;
        QStringList results;
    } tools[] = {
        {"FinanceTool",
         "finance-tool",
         QStringLiteral("记账凭证"),
         {{QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("结算单位"), QStringLiteral("期间"),
           QStringLiteral("摘要"), QStringLiteral("总科目"), QStringLiteral("明细科目"), QStringLiteral("借方金额"),
           QStringLiteral("贷方金额")},
          {QStringLiteral("1"), QStringLiteral("2024-03-01"), QStringLiteral("华东纸业"), QStringLiteral("3"),
           QStringLiteral("购入纸张"), QStringLiteral("原材料"), QStringLiteral("纸张"), QStringLiteral("1200"),
           QString()},
          {QStringLiteral("1"), QStringLiteral("2024-03-01"), QStringLiteral("华东纸业"), QStringLiteral("3"),
           QStringLiteral("购入纸张"), QStringLiteral("应付账款"), QStringLiteral("华东纸业"), QString(),
           QStringLiteral("1200")},
          {QStringLiteral("2"), QStringLiteral("2024-03-05"), QStringLiteral("新华书店"), QStringLiteral("3"),
           QStringLiteral("销售图书"), QStringLiteral("银行存款"), QStringLiteral("工商银行"), QStringLiteral("860.5"),
           QString()},
          {QStringLiteral("2"), QStringLiteral("2024-03-05"), QStringLiteral("新华书店"), QStringLiteral("3"),
           QStringLiteral("销售图书"), QStringLiteral("主营业务收入"), QStringLiteral("图书"), QString(),
           QStringLiteral("860.5")}},
         {QStringLiteral("凭证(标准格式)列表"), QStringLiteral("账簿")}},
        {"WarehousePickingTool",
         "picking-tool",
         QStringLiteral("出库单"),
         {{QStringLiteral("公司货位"), QStringLiteral("物料编号"), QStringLiteral("物料名称"), QStringLiteral("应发数量"),
           QStringLiteral("货位"), QStringLiteral("出货量")},
          {QStringLiteral("B-02"), QStringLiteral("G1"), QStringLiteral("复印纸"), QStringLiteral("3"),
           QStringLiteral("B-02"), QStringLiteral("3")},
          {QStringLiteral("A-01"), QStringLiteral("G2"), QStringLiteral("订书机"), QStringLiteral("2"),
           QStringLiteral("A-01"), QStringLiteral("5")},
          {QStringLiteral("A-01"), QStringLiteral("G2"), QStringLiteral("订书机"), QStringLiteral("5"),
           QStringLiteral("C-03"), QStringLiteral("1")}},
         {QStringLiteral("拣货路径")}},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.code);
        TShellTestContext env;
        QFile::remove(DataFolders().SystemDataFolder + QStringLiteral("frmApplicationType.dataset"));
        env.context.Settings.ShippedSystemDataFolder =
            qEnvironmentVariable("TESMORA_BINARY_DIR") + QStringLiteral("/app/SystemData/");
        InstallReportServices(env.context);
        SetFixedApplicationTypeCode(QLatin1String(tool.code));
        const QString book = env.folder.Base() + QStringLiteral("/三月.xlsx");
        {
            TWorkbook wb;
            // A notes sheet comes first, so the input sheet has to be chosen rather than being the
            // default.
            wb.AddSheet(QStringLiteral("说明")).SetText(1, 1, QStringLiteral("本月数据"));
            TWorksheet &s = wb.AddSheet(tool.sheet);
            for (size_t r = 0; r < tool.rows.size(); ++r)
                for (int c = 0; c < tool.rows[r].size(); ++c)
                    if (!tool.rows[r][c].isEmpty())
                        s.SetText(int(r) + 1, c + 1, tool.rows[r][c]);
            WriteXlsxFile(wb, book);
        }
        ExcelToolStartFiles() = {book};

        TModalDriver driver;
        auto main = std::make_unique<TfrmMain>(env.context);
        ASSERT_TRUE(main->Created());
        main->resize(1280, 720);
        main->StartUp();
        ASSERT_TRUE(main->ToolMode());
        auto *sheets = main->findChild<TComboBoxEh *>(QLatin1String(ExcelToolWorksheetControlName));
        ASSERT_NE(sheets, nullptr);
        const int index = sheets->findText(tool.sheet);
        ASSERT_GE(index, 0);
        // Choosing the sheet loads its rows into the tool's grid.
        sheets->setCurrentIndex(index);
        TClientDataSet *rows = ExcelToolDataSet(main.get());
        ASSERT_NE(rows, nullptr);
        // The header row is not a record: five finance rows give 4 records, four picking rows give
        // 3.
        EXPECT_EQ(rows->RecordCount(), int(tool.rows.size()) - 1);
        SaveScreenshot(main.get(), QLatin1String(tool.picture));

        // The tool's first button runs its command on those rows, into the same file.
        TButton *command = nullptr;
        // The leftmost button by x position is taken as the tool's first command.
        for (TButton *b : main->RzPanelBackground->findChildren<TButton *>())
            if (!command || b->x() < command->x())
                command = b;
        ASSERT_NE(command, nullptr);
        command->click();
        EXPECT_TRUE(driver.Messages.empty()) << driver.Messages.front().title.toStdString();
        // The file is read back from disk: the result sheets must be there and the input sheet
        // must be kept.
        const QStringList written = ReadXlsxFile(book).SheetNames();
        for (const QString &name : tool.results)
            EXPECT_TRUE(written.contains(name)) << name.toStdString() << " in " << written.join(u',').toStdString();
        EXPECT_TRUE(written.contains(tool.sheet));
        EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
        main.reset();
        ExcelToolStartFiles().clear();
        RunningExcelInstance().reset();
        // Cleared here as in TearDown, so the next tool's window does not inherit the callback.
        OnExcelToolSheetListRefreshed() = {};
    }
}

// The finance tool started with a workbook: the user's first choice in the sheet list, made
// with the mouse in the list's pop-up, reads that sheet's rows into the grid.
TEST_F(ExcelToolProgramTest, TheFirstSheetChosenInTheFinanceToolShowsItsRows)
{
    TShellTestContext env;
    QFile::remove(DataFolders().SystemDataFolder + QStringLiteral("frmApplicationType.dataset"));
    env.context.Settings.ShippedSystemDataFolder =
        qEnvironmentVariable("TESMORA_BINARY_DIR") + QStringLiteral("/app/SystemData/");
    InstallReportServices(env.context);
    SetFixedApplicationTypeCode(QStringLiteral("FinanceTool"));
    const QString book = env.folder.Base() + QStringLiteral("/四月.xlsx");
    {
        TWorkbook wb;
        TWorksheet &notes = wb.AddSheet(QStringLiteral("说明"));
        notes.SetText(1, 1, QStringLiteral("项目"));
        notes.SetText(2, 1, QStringLiteral("第一行"));
        notes.SetText(3, 1, QStringLiteral("第二行"));
        wb.AddSheet(QStringLiteral("其他")).SetText(1, 1, QStringLiteral("x"));
        WriteXlsxFile(wb, book);
    }
    ExcelToolStartFiles() = {book};
    TModalDriver driver;
    auto main = std::make_unique<TfrmMain>(env.context);
    ASSERT_TRUE(main->Created());
    main->resize(1280, 720);
    // Unlike the other tests the window is shown, since this test drives the sheet list's pop-up
    // with the mouse.
    main->show();
    main->StartUp();
    ASSERT_TRUE(main->ToolMode());
    auto *sheets = main->findChild<TComboBoxEh *>(QLatin1String(ExcelToolWorksheetControlName));
    ASSERT_NE(sheets, nullptr);
    // Two sheets in the book, both listed.
    ASSERT_EQ(sheets->count(), 2);
    TClientDataSet *rows = ExcelToolDataSet(main.get());
    ASSERT_NE(rows, nullptr);
    // What the list shows before any choice is what a choice of the first sheet must load.
    const int before = sheets->currentIndex();

    static_cast<QComboBox *>(sheets)->showPopup();
    QAbstractItemView *list = sheets->view();
    ASSERT_NE(list, nullptr);
    // The rectangle of the first item, 说明, in the pop-up's list; an invalid one would mean the
    // list was not laid out.
    const QRect item = list->visualRect(list->model()->index(0, sheets->modelColumn()));
    ASSERT_TRUE(item.isValid());
    const QPoint at = item.center();
    // A press and release at the item's centre, sent to the list's viewport like a real click;
    // processEvents then runs queued handling before the checks.
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QCoreApplication::sendEvent(list->viewport(), &release);
    QCoreApplication::processEvents();

    EXPECT_EQ(sheets->currentText(), QStringLiteral("说明")) << "shown before: " << before;
    EXPECT_TRUE(rows->Active());
    // 说明 has 项目 as its header in row 1 and two data rows, so the grid holds 2 records.
    EXPECT_EQ(rows->RecordCount(), 2);
    EXPECT_TRUE(driver.Messages.empty());
    EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
    main.reset();
}

// Only the three tool codes count as tools; the check is case-sensitive, so financetool is
// refused, and the client edition is no tool.
TEST_F(ExcelToolProgramTest, TheClientEditionIsNoTool)
{
    const struct {
        QString code;
        bool tool;
    } cases[] = {{QStringLiteral("FinanceTool"), true},
                 {QStringLiteral("WarehousePickingTool"), true},
                 {QStringLiteral("CarMaintenanceManagementTool"), true},
                 {QStringLiteral("EditionZeta"), false},
                 {QStringLiteral("financetool"), false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsExcelToolApplicationType(c.code), c.tool) << c.code.toStdString();
    // With no code fixed the current edition is EditionZeta; a fixed code replaces it, and
    // clearing it brings EditionZeta back.
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("EditionZeta"));
    SetFixedApplicationTypeCode(QStringLiteral("WarehousePickingTool"));
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("WarehousePickingTool"));
    SetFixedApplicationTypeCode(QString());
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("EditionZeta"));
}

} // namespace
