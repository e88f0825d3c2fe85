// The spreadsheet tool panel over the program's own running spreadsheet: workbooks opened
// from files, the workbook and sheet pickers, the grid holding the rows of the chosen sheet
// as they were read, the common input step of a command, and result sheets written back
// into the user's file only when a command completes.
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "reports/exceltoolhost.h"
#include "reports/exceltoolwrapper.h"
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelfiles.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/shelltesting.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using TRows = std::vector<QStringList>; // row 1 holds the titles
struct TSheetSpec {
    QString name;
    TRows rows;
};

// Builds the workbook in memory with the sheets in the given order and writes it as an xlsx file;
// rows[r][c] lands in the 1-based cell (r + 1, c + 1), so Entries' second row fills row 2, columns
// 1 and 2, and activeSheet sets which sheet is marked active.
void WriteBook(const QString &fileName, const std::vector<TSheetSpec> &sheets, int activeSheet = 0)
{
    TWorkbook book;
    for (const TSheetSpec &spec : sheets) {
        TWorksheet &sheet = book.AddSheet(spec.name);
        for (size_t r = 0; r < spec.rows.size(); ++r)
            for (int c = 0; c < spec.rows[r].size(); ++c)
                sheet.SetText(int(r) + 1, c + 1, spec.rows[r][c]);
    }
    book.ActiveSheet = activeSheet;
    WriteXlsxFile(book, fileName);
}

// Gives the file's bytes, or an empty array when it cannot be opened; the command test compares
// these before and after to prove a refused command left the file unchanged byte for byte.
QByteArray FileBytes(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each record's values joined by "|", in dataset order.
QStringList RecordsOf(TClientDataSet &ds)
{
    QStringList out;
    // Rewinds first so the result does not depend on where the cursor was; the loop leaves the
    // dataset at its end.
    ds.First();
    while (!ds.Eof()) {
        QStringList values;
        for (int i = 0; i < ds.FieldCount(); ++i)
            values << ds.Fields(i).AsString();
        out << values.join(u'|');
        ds.Next();
    }
    return out;
}

// The grid's dataset takes its field names from the sheet's title row, so this shows which titles
// were read.
QStringList FieldNamesOf(TClientDataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i).FieldName();
    return out;
}

// Only the display texts; the pickers' keys are compared separately through keyItems().
QStringList ItemsOf(const TComboBoxEh *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The message boxes a step showed: kind, title and detail.
struct TBox {
    // -1 marks a box whose kind was never filled; real kinds are compared with DialogTypeHint and
    // DialogTypeError.
    int kind = -1;
    QString title;
    QString detail;
};

// One expected input column: role goes into FieldName, title is the caption looked up among the
// sheet's titles, and required decides whether a missing title refuses the command.
std::unique_ptr<TModuleFieldClass> Column(const char *role, const char16_t *title, bool required)
{
    auto f = std::make_unique<TModuleFieldClass>();
    f->FieldName = QLatin1String(role);
    f->TableNo = 1;
    f->FieldCaption = QString::fromUtf16(title);
    f->RequiredFlag = required;
    return f;
}

class ExcelToolPanelTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host objects, the running spreadsheet instance and the sheet-list hook are kept
        // outside the fixture, so each test starts with none of them.
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
        OnExcelToolSheetListRefreshed() = {};
        // Plain messages are collected instead of shown, so tests can assert their exact text.
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
        driver = std::make_unique<TModalDriver>();
        // Every TfrmMessageDialog is recorded by type, title and detail (empty when the dialog has
        // no detail control) and rejected so the step that opened it can go on; any other widget
        // gets false and is left alone.
        driver->On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            boxes.push_back({d->DialogType, d->txtTitle->toPlainText(),
                             d->txtDetail ? d->txtDetail->toPlainText() : QString()});
            d->reject();
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(1400, 800);
        // The panel fills the 1400 by 800 window; the layout test measures against its size.
        panel = new QWidget(window.get());
        panel->setGeometry(0, 0, 1400, 800);
        CreateExcelObjects(window.get());
    }
    void TearDown() override
    {
        // Hooks are cleared first, then the wrappers are freed while their parent window still
        // exists, and only then is the window destroyed.
        SetPlainMessageHandler({});
        SetExcelFileDialog({});
        OnExcelToolSheetListRefreshed() = {};
        FreeExcelToolObjects();
        window.reset();
        RunningExcelInstance().reset();
        driver.reset();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // The caption feeds the input step's hint, as in "请选择【出库表】" when "出库表" is given; buttons pairs
    // each caption with the handler its click runs.
    void build(const QString &caption = QStringLiteral("凭证表"), const TRCaptionOnClickList &buttons = {})
    {
        CreateExcelToolPanel(window.get(), panel, caption, buttons);
    }
    TComboBoxEh *filePicker() const
    {
        // Controls are found by the object names the host publishes, not by position.
        return window->findChild<TComboBoxEh *>(QLatin1String(ExcelToolFileControlName));
    }
    TComboBoxEh *sheetPicker() const
    {
        return window->findChild<TComboBoxEh *>(QLatin1String(ExcelToolWorksheetControlName));
    }
    TDBGridEh *grid() const { return window->findChild<TDBGridEh *>(QLatin1String(ExcelToolGridName)); }
    // Dereferences the host's pointer unchecked, so build must have made the grid first.
    TClientDataSet &gridRows() const { return *ExcelToolDataSet(window.get()); }
    // Chooses the sheet as the user does: the picker's change runs the host's handler.
    void chooseSheet(const QString &name)
    {
        const int index = sheetPicker()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        if (sheetPicker()->currentIndex() == index)
            sheetPicker()->setCurrentIndex(-1);
        sheetPicker()->setCurrentIndex(index);
    }
    TButton *button(const QString &caption) const
    {
        // Buttons are matched by their text; nullptr when no caption matches.
        for (TButton *b : panel->findChildren<TButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    QWidget *panel = nullptr;
    std::unique_ptr<TModalDriver> driver;
    QStringList plainMessages;
    std::vector<TBox> boxes;
};

// A title row and two data rows: read into the grid they give two fields and two records.
const TRows Entries = {{QStringLiteral("日期"), QStringLiteral("摘要")},
                       {QStringLiteral("2024-01-02"), QStringLiteral("买纸")},
                       {QStringLiteral("2024-01-03"), QStringLiteral("卖书")}};

// In English the generic sheet caption is the language table's entry, not the Chinese
// display's mixed text.
TEST_F(ExcelToolPanelTest, TheGenericSheetCaptionSpeaksTheDisplayLanguage)
{
    // A two-column language table pairing each Chinese text with its English one, served through
    // the loader as serialized data.
    TClientDataSet rows;
    defineFields(rows, {{"Chinese", TFieldType::WideString}, {"English", TFieldType::WideString}});
    appendRows(rows, {{QStringLiteral("Excel Sheet 表格"), QStringLiteral("Excel sheet")},
                      {QStringLiteral("Excel文件"), QStringLiteral("Excel file")}});
    // The data is captured through a shared pointer, so every copy of the loader serves the same
    // bytes.
    SetLanguageDataLoader([data = std::make_shared<QByteArray>(rows.Data())](TClientDataSet &into) {
        into.SetData(*data);
        return true;
    });
    ASSERT_TRUE(LoadLanguageTable());
    // Flag 1 selects the English column for this test, and is set before build so the labels are
    // made in English.
    SetCurrentLanguageFlag(1);
    // An empty caption lets the panel fall back to the generic sheet caption.
    build(QString(), {{QStringLiteral("甲"), {}}});
    // The labels are read and the language restored before any check, so a failing expectation
    // cannot leave the English setting behind for later tests.
    QStringList labels;
    for (const TLabel *l : panel->findChildren<TLabel *>())
        labels << l->text();
    SetCurrentLanguageFlag(0);
    SetLanguageDataLoader({});
    LanguageTable().Clear();
    EXPECT_TRUE(labels.contains(QStringLiteral("Excel sheet"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Excel file")));
    EXPECT_EQ(ExcelToolSheetCaption(), QStringLiteral("Excel sheet"));
}

TEST_F(ExcelToolPanelTest, ThePanelIsLaidOutAsDesigned)
{
    build(QString(), {{QStringLiteral("甲"), {}}, {QStringLiteral("乙"), {}}});
    QStringList labels;
    for (const TLabel *l : panel->findChildren<TLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Excel文件")));
    // No caption from the tool: the generic one, kept for the input step's hint.
    EXPECT_TRUE(labels.contains(QStringLiteral("Excel Sheet 表格")));
    EXPECT_EQ(ExcelToolSheetCaption(), QStringLiteral("Excel Sheet 表格"));

    ASSERT_NE(filePicker(), nullptr);
    ASSERT_NE(sheetPicker(), nullptr);
    EXPECT_EQ(filePicker()->width(), 512);
    EXPECT_EQ(sheetPicker()->width(), 512);
    EXPECT_NE(filePicker()->editButton(), nullptr);
    EXPECT_NE(sheetPicker()->editButton(), nullptr);
    EXPECT_GT(sheetPicker()->y(), filePicker()->y());

    TButton *first = button(QStringLiteral("甲"));
    TButton *second = button(QStringLiteral("乙"));
    ASSERT_TRUE(first && second);
    // The first button starts 64 to the right of the sheet picker and each is 320 by 40 with an 8
    // gap, so with the picker at x = P the buttons start at P + 64 and P + 392.
    EXPECT_EQ(first->geometry(), QRect(sheetPicker()->x() + 64, first->y(), 320, 40));
    EXPECT_EQ(second->geometry(), QRect(first->x() + 320 + 8, first->y(), 320, 40));
    EXPECT_GT(first->y(), sheetPicker()->geometry().bottom());

    // The grid takes what is left under the buttons, also after the panel grows.
    ASSERT_NE(grid(), nullptr);
    EXPECT_GT(grid()->y(), first->geometry().bottom());
    // QRect's bottom is top + height - 1, so filling the 800-high panel gives a bottom of 799.
    EXPECT_EQ(grid()->geometry().bottom(), panel->height() - 1);
    // Shown and resized, the panel gets its resize event only once events are processed; after
    // that the grid must reach row 999 and the full 1400 width.
    window->show();
    panel->resize(1400, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->geometry().bottom(), 999);
    EXPECT_EQ(grid()->width(), 1400);
}

TEST_F(ExcelToolPanelTest, TwoOpenWorkbooksSelectTheFirstAndListItsSheets)
{
    WriteBook(path(QStringLiteral("a.xlsx")), {{QStringLiteral("说明"), {{QStringLiteral("x")}}},
                                               {QStringLiteral("凭证"), Entries}});
    WriteBook(path(QStringLiteral("b.xlsx")), {{QStringLiteral("Other"), {{QStringLiteral("t")}, {QStringLiteral("1")}}}});
    build();
    // The count returned is the number of workbooks opened.
    ASSERT_EQ(OpenExcelToolWorkbooks({path(QStringLiteral("a.xlsx")), path(QStringLiteral("b.xlsx"))}), 2);

    // Without a tool's choice no sheet is selected and the grid stays empty.
    ASSERT_TRUE(RefreshWorkbookList(window.get()));
    // The file picker lists bare file names with 1-based position keys; the sheet picker does the
    // same for the first workbook's sheets.
    EXPECT_EQ(ItemsOf(filePicker()), (QStringList{QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx")}));
    EXPECT_EQ(filePicker()->keyItems(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(filePicker()->currentText(), QStringLiteral("a.xlsx"));
    EXPECT_EQ(ItemsOf(sheetPicker()), (QStringList{QStringLiteral("说明"), QStringLiteral("凭证")}));
    EXPECT_EQ(sheetPicker()->keyItems(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(sheetPicker()->currentIndex(), -1);
    EXPECT_FALSE(gridRows().Active());

    // A tool's choice after each refresh of the sheet list: the chosen sheet's rows are read
    // into the grid at once, each column 72 wide.
    QStringList seen;
    // The hook receives the sheet picker after every sheet-list refresh; choosing "凭证" there is
    // what makes the grid read that sheet, and seen records the list offered on each call.
    OnExcelToolSheetListRefreshed() = [&](QWidget *picker) {
        auto *combo = static_cast<TComboBoxEh *>(picker);
        seen << ItemsOf(combo).join(u',');
        const int index = combo->findText(QStringLiteral("凭证"));
        if (index >= 0)
            combo->setCurrentIndex(index);
    };
    ASSERT_TRUE(RefreshWorkbookList(window.get()));
    // One refresh calls the hook once, with the first workbook's two sheets.
    EXPECT_EQ(seen, QStringList{QStringLiteral("说明,凭证")});
    EXPECT_EQ(sheetPicker()->currentText(), QStringLiteral("凭证"));
    EXPECT_EQ(FieldNamesOf(gridRows()), (QStringList{QStringLiteral("日期"), QStringLiteral("摘要")}));
    EXPECT_EQ(RecordsOf(gridRows()),
              (QStringList{QStringLiteral("2024-01-02|买纸"), QStringLiteral("2024-01-03|卖书")}));
    ASSERT_EQ(grid()->gridColumnCount(), 2);
    EXPECT_EQ(grid()->columnWidth(0), 72);
    EXPECT_EQ(grid()->columnWidth(1), 72);

    // The other workbook: its sheets are listed; with nothing chosen the grid keeps its rows.
    filePicker()->setCurrentIndex(1);
    EXPECT_EQ(seen.last(), QStringLiteral("Other"));
    EXPECT_EQ(ItemsOf(sheetPicker()), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(sheetPicker()->currentIndex(), -1);
    EXPECT_EQ(gridRows().RecordCount(), 2);
    // Between steps nothing stays connected.
    EXPECT_FALSE(ExcelToolApplication()->Connected());
    EXPECT_FALSE(ExcelToolWorkbook()->Connected());
    EXPECT_FALSE(ExcelToolWorksheet()->Connected());
    EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
}

TEST_F(ExcelToolPanelTest, WithNoWorkbookOpenTheUserIsAskedToOpenOne)
{
    build();
    const struct {
        const char *what;
        bool running;
    } cases[] = {{"no spreadsheet running", false}, {"running, nothing open", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plainMessages.clear();
        // Reset on each pass, so the first case really has no instance.
        RunningExcelInstance().reset();
        if (c.running)
            RunningExcelInstance() = std::make_shared<TExcelInstance>();
        // Both cases refuse the refresh, ask once for a file, and leave both pickers empty.
        EXPECT_FALSE(RefreshWorkbookList(window.get()));
        EXPECT_EQ(plainMessages, QStringList{QStringLiteral("请打开 Excel 文件")});
        EXPECT_EQ(filePicker()->count(), 0);
        EXPECT_EQ(sheetPicker()->count(), 0);
    }
}

TEST_F(ExcelToolPanelTest, TheOpenDialogOpensAWorkbookAndItsCancelChangesNothing)
{
    WriteBook(path(QStringLiteral("a.xlsx")), {{QStringLiteral("凭证"), Entries}});
    WriteBook(path(QStringLiteral("c.xlsm")), {{QStringLiteral("C1"), {{QStringLiteral("t")}}}});
    // Written by hand, since WriteBook writes only xlsx files.
    QFile old(path(QStringLiteral("old.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
    old.close();
    build();
    OpenExcelToolWorkbooks({path(QStringLiteral("a.xlsx"))});
    // The hook selects the first sheet on each refresh, so the grid holds the two rows of "凭证"
    // before the dialog is tried.
    OnExcelToolSheetListRefreshed() = [](QWidget *picker) { static_cast<TComboBoxEh *>(picker)->setCurrentIndex(0); };
    ASSERT_TRUE(RefreshWorkbookList(window.get()));
    ASSERT_EQ(gridRows().RecordCount(), 2);

    QString answer;
    QStringList filters;
    // save is false for an open dialog; the filter offered is recorded and answer returned, where
    // an empty answer is a cancel.
    SetExcelFileDialog([&](bool save, const QString &, const QString &filter) {
        EXPECT_FALSE(save);
        filters << filter;
        return answer;
    });
    // Cancelled: nothing opened, the pickers and the grid as they were, nothing said.
    EXPECT_FALSE(ClickToRefreshWorkbook(window.get()));
    EXPECT_EQ(RunningExcelInstance()->WorkbookCount(), 1);
    EXPECT_EQ(ItemsOf(filePicker()), QStringList{QStringLiteral("a.xlsx")});
    EXPECT_EQ(sheetPicker()->currentText(), QStringLiteral("凭证"));
    EXPECT_EQ(gridRows().RecordCount(), 2);
    EXPECT_TRUE(plainMessages.isEmpty());
    // The cancelled dialog was asked once and offered both the xlsx and xlsm patterns.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.xlsx")) && filters[0].contains(QStringLiteral("*.xlsm")));

    // The old binary format is refused by name; nothing is opened.
    answer = path(QStringLiteral("old.xls"));
    EXPECT_FALSE(ClickToRefreshWorkbook(window.get()));
    EXPECT_EQ(RunningExcelInstance()->WorkbookCount(), 1);
    ASSERT_EQ(plainMessages.size(), 1);
    // The message starts with the refused path, then CR LF, then the fixed text.
    EXPECT_TRUE(plainMessages[0].startsWith(answer + QStringLiteral("\r\n无法打开Excel文件！")))
        << plainMessages[0].toStdString();
    plainMessages.clear();

    // A chosen workbook is opened into the spreadsheet and the list refreshed. The button
    // is the picker's own edit button.
    answer = path(QStringLiteral("c.xlsm"));
    // Clicking the picker's edit button runs the same open-and-refresh step as
    // ClickToRefreshWorkbook.
    filePicker()->editButton()->click();
    EXPECT_EQ(RunningExcelInstance()->WorkbookCount(), 2);
    EXPECT_EQ(ItemsOf(filePicker()), (QStringList{QStringLiteral("a.xlsx"), QStringLiteral("c.xlsm")}));
    // Chosen again, the same file is not opened twice.
    EXPECT_TRUE(ClickToRefreshWorkbook(window.get()));
    EXPECT_EQ(RunningExcelInstance()->WorkbookCount(), 2);
    EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
}

TEST_F(ExcelToolPanelTest, TheInputStepRefusesWhatACommandCannotWorkOn)
{
    WriteBook(path(QStringLiteral("pick.xlsx")),
              {{QStringLiteral("出库"), {{QStringLiteral("物料编号"), QStringLiteral("物料名称")},
                                         {QStringLiteral("G1"), QStringLiteral("纸")}}}});
    // Three columns are required; of these only "物料编号" is a title of the sheet, so "公司货位" and
    // "应发数量" are missing, while "物料名称" is present and not required anyway.
    TExcelToolColumnList &columns = MakeExcelToolColumnList();
    columns.Add(Column("StorageLocationCode", u"公司货位", true));
    columns.Add(Column("GoodsCode", u"物料编号", true));
    columns.Add(Column("GoodsName", u"物料名称", false));
    columns.Add(Column("Quantity", u"应发数量", true));
    build(QStringLiteral("出库表"));
    OpenExcelToolWorkbooks({path(QStringLiteral("pick.xlsx"))});
    ASSERT_TRUE(RefreshWorkbookList(window.get()));

    QString fileName;
    TClientDataSet *rows = nullptr;
    // No sheet chosen yet.
    EXPECT_FALSE(GetExcelToolInput(nullptr, false, fileName, rows));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeHint);
    EXPECT_EQ(boxes[0].title, QStringLiteral("请选择【出库表】"));
    EXPECT_EQ(rows, nullptr);
    boxes.clear();

    chooseSheet(QStringLiteral("出库"));
    // The missing required titles are named; a title that is there, or is not required, is not.
    EXPECT_FALSE(GetExcelToolInput(nullptr, true, fileName, rows));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_TRUE(boxes[0].title.startsWith(QStringLiteral("找不到"))) << boxes[0].title.toStdString();
    EXPECT_TRUE(boxes[0].title.endsWith(QStringLiteral("【公司货位】,【应发数量】"))) << boxes[0].title.toStdString();
    EXPECT_FALSE(boxes[0].title.contains(QStringLiteral("物料")));
    EXPECT_FALSE(ExcelToolWorkbook()->Connected());
    boxes.clear();

    // Without the check the rows are handed over: the grid's own dataset and the file.
    ASSERT_TRUE(GetExcelToolInput(nullptr, false, fileName, rows));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rows, &gridRows());
    EXPECT_EQ(fileName, QFileInfo(path(QStringLiteral("pick.xlsx"))).absoluteFilePath());
    EXPECT_EQ(ExcelToolWorkbook()->ConnectedName(), QStringLiteral("pick.xlsx"));
    EXPECT_EQ(ExcelToolWorksheet()->ConnectedName(), QStringLiteral("出库"));
    DisconnectExcelTool();

    // The workbook's file gone since: the hint, naming the file.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("pick.xlsx"))));
    EXPECT_FALSE(GetExcelToolInput(nullptr, false, fileName, rows));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("请选择【出库表】"));
    EXPECT_TRUE(boxes[0].detail.contains(QStringLiteral("pick.xlsx"))) << boxes[0].detail.toStdString();
    EXPECT_EQ(rows, nullptr);
}

TEST_F(ExcelToolPanelTest, TheSheetListAndRowsAreReadFromTheFileWhenRefreshedOrChosen)
{
    const QString file = path(QStringLiteral("a.xlsx"));
    WriteBook(file, {{QStringLiteral("In"), {{QStringLiteral("v")}, {QStringLiteral("x1")}, {QStringLiteral("x2")}}}});
    OpenExcelToolWorkbooks({file});
    build();
    OnExcelToolSheetListRefreshed() = [](QWidget *picker) { static_cast<TComboBoxEh *>(picker)->setCurrentIndex(0); };
    ASSERT_TRUE(RefreshWorkbookList(window.get()));
    ASSERT_EQ(RecordsOf(gridRows()), (QStringList{QStringLiteral("x1"), QStringLiteral("x2")}));

    // The user saves other rows and a new sheet: a command still works on the rows read
    // when the sheet was chosen.
    WriteBook(file, {{QStringLiteral("In"), {{QStringLiteral("v")}, {QStringLiteral("y1")}, {QStringLiteral("y2")},
                                             {QStringLiteral("y3")}}},
                     {QStringLiteral("New"), {{QStringLiteral("n")}}}});
    QString fileName;
    TClientDataSet *rows = nullptr;
    ASSERT_TRUE(GetExcelToolInput(nullptr, false, fileName, rows));
    EXPECT_EQ(RecordsOf(*rows), (QStringList{QStringLiteral("x1"), QStringLiteral("x2")}));
    DisconnectExcelTool();

    // Picked again in the list (the same sheet), it is read as the file holds it now;
    // refreshed, the sheet list too.
    QCoreApplication::processEvents();
    // activated fires even when the index does not change, so picking the current sheet again
    // re-reads it: now three rows.
    emit sheetPicker()->activated(sheetPicker()->currentIndex());
    EXPECT_EQ(RecordsOf(gridRows()), (QStringList{QStringLiteral("y1"), QStringLiteral("y2"), QStringLiteral("y3")}));
    // The refresh re-reads the sheet names from the file, bringing in "New".
    ASSERT_TRUE(RefreshWorksheetList(window.get()));
    EXPECT_EQ(ItemsOf(sheetPicker()), (QStringList{QStringLiteral("In"), QStringLiteral("New")}));

    // A file that cannot be read any more: the user is told, the grid keeps its rows.
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    plainMessages.clear();
    ExcelToolWorksheetChanged(window.get());
    EXPECT_EQ(gridRows().RecordCount(), 3);
    ASSERT_EQ(plainMessages.size(), 1);
    EXPECT_TRUE(plainMessages[0].contains(QStringLiteral("无法打开Excel文件！")));
}

// A command that copies the input rows into a result sheet, as a tool does.
void CopyRowsCommand(QWidget *button, bool failBeforeCommit)
{
    QString fileName;
    TClientDataSet *rows = nullptr;
    // A refused input has already shown its box, so the command just returns.
    if (!GetExcelToolInput(button, false, fileName, rows))
        return;
    // Results are staged against the input file and written into it by Commit; the throw below
    // skips Commit, which the refusal test relies on to find the file unchanged.
    TExcelToolOutput output(fileName);
    TWorksheet &sheet = output.PrepareOutputSheet(QStringLiteral("结果"));
    int r = 1;
    // Field 0 of each input row goes to column 1, one row each, so x1 and x2 become cells (1,1)
    // and (2,1).
    for (rows->First(); !rows->Eof(); rows->Next())
        sheet.SetText(r++, 1, rows->Fields(0).AsString());
    // The panel turns this error into an error box titled with its message.
    if (failBeforeCommit)
        throw EAppError(QStringLiteral("计算失败"));
    output.Commit();
}

TEST_F(ExcelToolPanelTest, ACommandWritesItsResultIntoTheFileOrNothingAtAll)
{
    const QString file = path(QStringLiteral("book.xlsx"));
    WriteBook(file, {{QStringLiteral("In"), {{QStringLiteral("v")}, {QStringLiteral("x1")}, {QStringLiteral("x2")}}},
                     {QStringLiteral("Keep"), {{QStringLiteral("k")}}}});
    OpenExcelToolWorkbooks({file});
    bool fail = false;
    build(QString(), {{QStringLiteral("生成"), [&](QWidget *b) { CopyRowsCommand(b, fail); }}});
    OnExcelToolSheetListRefreshed() = [](QWidget *picker) { static_cast<TComboBoxEh *>(picker)->setCurrentIndex(0); };
    ASSERT_TRUE(RefreshWorkbookList(window.get()));
    TButton *run = button(QStringLiteral("生成"));
    ASSERT_NE(run, nullptr);

    // Refusals: an error raised by the command, a lock file of another program beside the
    // workbook. Each shows an error box and leaves the file as it was.
    const QByteArray before = FileBytes(file);
    const struct {
        const char *what;
        bool fail;
        const char *lockFile;
    } refusals[] = {
        {"the command fails", true, nullptr},
        {"LibreOffice has it open", false, ".~lock.book.xlsx#"},
        {"Excel has it open", false, "~$book.xlsx"},
    };
    // Each case sets the failure flag, may place a lock file beside the workbook, clicks and
    // expects one error box, an unchanged file and a disconnected workbook; the lock file is
    // removed so the next case does not see it.
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        fail = c.fail;
        QString lock;
        if (c.lockFile) {
            lock = path(QLatin1String(c.lockFile));
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone");
        }
        boxes.clear();
        run->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeError);
        if (c.fail)
            EXPECT_EQ(boxes[0].title, QStringLiteral("计算失败"));
        EXPECT_EQ(FileBytes(file), before);
        EXPECT_FALSE(ExcelToolWorkbook()->Connected());
        if (!lock.isEmpty())
            QFile::remove(lock);
    }

    // Done: the result sheet beside the user's sheets, which keep their rows; run twice,
    // it is rebuilt in place, never doubled.
    fail = false;
    // Sorting makes the check independent of where the result sheet is placed; a LastUsedRow of 2
    // on the second run shows the sheet was rebuilt, not appended to.
    for (int run_ = 0; run_ < 2; ++run_) {
        boxes.clear();
        run->click();
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].title.toStdString());
        const TWorkbook written = ReadXlsxFile(file);
        QStringList names = written.SheetNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("In"), QStringLiteral("Keep"), QStringLiteral("结果")}));
        const TWorksheet &result = written.Sheet(written.IndexOfSheet(QStringLiteral("结果")));
        EXPECT_EQ(result.Text(1, 1), QStringLiteral("x1"));
        EXPECT_EQ(result.Text(2, 1), QStringLiteral("x2"));
        EXPECT_EQ(result.LastUsedRow(), 2);
        EXPECT_EQ(written.Sheet(written.IndexOfSheet(QStringLiteral("Keep"))).Text(1, 1), QStringLiteral("k"));
    }
    // No connection is left after the commands, whether they were refused or done.
    EXPECT_FALSE(ExcelToolApplication()->Connected());
}

TEST_F(ExcelToolPanelTest, TheSheetWritingRoutinesMergeAcrossAndBorderTheEdges)
{
    TWorksheet sheet(QStringLiteral("s"));
    // Corners in any order give the same range.
    EXPECT_EQ(GetExcelRange(sheet, 3, 4, 1, 2), (TCellRange{1, 2, 3, 4}));

    // Merging is done per row: rows 2 and 3 are each merged across columns 1 to 3, giving two
    // ranges, and the cells are centered vertically.
    const TCellRange merged = GetMergedExcelRange(sheet, 2, 1, 3, 3);
    EXPECT_EQ(merged, (TCellRange{2, 1, 3, 3}));
    EXPECT_EQ(sheet.MergedRanges(), (std::vector<TCellRange>{{2, 1, 2, 3}, {3, 1, 3, 3}}));
    EXPECT_EQ(sheet.Style(3, 2).Vertical, TVerticalAlignment::Center);
    // One cell: nothing merged, nothing restyled.
    GetMergedExcelRange(sheet, 5, 5, 5, 5);
    EXPECT_EQ(sheet.MergedRanges().size(), 2u);
    // Bottom is the alignment an untouched cell keeps.
    EXPECT_EQ(sheet.Style(5, 5).Vertical, TVerticalAlignment::Bottom);

    // Only the outer side of each edge cell gets a thin border: corners get two sides, the middle
    // cell (8,3) none, and (6,2) just outside the range none.
    SetRangeOuterBorders(sheet, TCellRange{7, 2, 9, 4});
    const auto sides = [&](int row, int column) {
        const TCellStyle &s = sheet.Style(row, column);
        QString out;
        out += s.BorderLeft == TBorderWeight::Thin ? u'L' : u'-';
        out += s.BorderTop == TBorderWeight::Thin ? u'T' : u'-';
        out += s.BorderRight == TBorderWeight::Thin ? u'R' : u'-';
        out += s.BorderBottom == TBorderWeight::Thin ? u'B' : u'-';
        return out;
    };
    const struct {
        int row, column;
        const char *expected;
    } cells[] = {{7, 2, "LT--"}, {7, 3, "-T--"}, {7, 4, "-TR-"}, {8, 2, "L---"}, {8, 3, "----"},
                 {8, 4, "--R-"}, {9, 2, "L--B"}, {9, 3, "---B"}, {9, 4, "--RB"}, {6, 2, "----"}};
    for (const auto &c : cells)
        EXPECT_EQ(sides(c.row, c.column), QLatin1String(c.expected)) << c.row << "," << c.column;

    // A result sheet asked for twice in one command starts from empty again, still one sheet.
    TExcelToolOutput output(QStringLiteral("unused.xlsx"));
    output.PrepareOutputSheet(QStringLiteral("结果")).SetText(1, 1, QStringLiteral("old"));
    TWorksheet &again = output.PrepareOutputSheet(QStringLiteral("结果"));
    EXPECT_EQ(again.CellCount(), 0);
    EXPECT_EQ(output.Sheets().size(), 1u);
}

} // namespace
