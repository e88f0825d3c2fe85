// The two tool programs as the user drives them: the panel built by the set-up, the input
// sheet chosen (by default, for the finance tool), the buttons clicked, the results read
// back from the workbook file by openpyxl, and a refused command leaving the file as it was.
#include "reports/exceltoolfinance.h"
#include "reports/exceltoolpicking.h"

#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "reports/exceltoolhost.h"
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelfiles.h"
#include "tests/reports/exceltooltesting.h"
#include "tests/shell/shelltesting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

// Fixture that drives a tool as the user would. SetUp clears the tool objects, the running Excel
// instance and the sheet-list callback left by earlier tests. It then installs handlers that
// record plain messages and message boxes, and builds a window whose child panel the tool fills.
// TearDown clears the same global state so the next test starts empty.
struct ExcelToolUseTest : TWithApp, ::testing::Test {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<QWidget> window;
    QWidget *panel = nullptr;
    std::unique_ptr<TModalDriver> driver;
    QStringList boxes; // the titles of the message boxes shown, each closed at once
    // Texts passed to the plain message handler installed in SetUp.
    QStringList plainMessages;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The workbook lives in the temporary directory, which is removed with the fixture.
        file = dir.filePath(QStringLiteral("账目.xlsx"));
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
        OnExcelToolSheetListRefreshed() = {};
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
        driver = std::make_unique<TModalDriver>();
        // Only message dialogs are taken: the title is recorded and the dialog rejected, so a
        // click never blocks on a box. Returning false leaves any other modal widget to the
        // driver.
        driver->On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            boxes << d->txtTitle->toPlainText();
            d->reject();
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(1400, 800);
        // The window owns the panel as its Qt parent, so window.reset() in TearDown deletes it and
        // the raw pointer then dangles.
        panel = new QWidget(window.get());
        panel->setGeometry(0, 0, 1400, 800);
        // Set up before any Init call in the tests, which build their controls inside this window.
        CreateExcelObjects(window.get());
    }
    void TearDown() override
    {
        // The handler and callback capture this fixture, so they are cleared before its members go
        // away.
        SetPlainMessageHandler({});
        OnExcelToolSheetListRefreshed() = {};
        FreeExcelToolObjects();
        window.reset();
        RunningExcelInstance().reset();
        driver.reset();
    }

    // Looks the control up by object name; null when the tool made none.
    TComboBoxEh *Picker(const char *name) const { return window->findChild<TComboBoxEh *>(QLatin1String(name)); }
    // First button whose caption matches exactly; null when none does.
    TButton *Button(const QString &caption) const
    {
        for (TButton *b : window->findChildren<TButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    bool HasLabel(const QString &text) const
    {
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->text() == text)
                return true;
        return false;
    }
    // Clicks the button; the title of the error box it raised, empty when none.
    QString Click(const QString &caption)
    {
        TButton *button = Button(caption);
        EXPECT_NE(button, nullptr) << caption.toStdString();
        // A non-empty marker, so a missing button is never read as a clean click.
        if (!button)
            return QStringLiteral("(no button)");
        // Boxes shown during the click are closed by the driver before click() returns, so
        // anything past the old size came from this click. Two boxes "A" and "B" give "A\nB".
        const qsizetype before = boxes.size();
        button->click();
        return boxes.size() > before ? boxes.mid(before).join(u'\n') : QString();
    }
};

// Must equal the finance button's caption character for character, as Button compares with ==.
const QString FinanceButton = QStringLiteral("生成【凭证(标准格式)列表】、【账簿】");
// The input columns the finance tool reads from the chosen sheet.
const QStringList EntryTitles = {"编号", "日期", "结算单位", "摘要", "总科目", "明细科目", "借方金额", "贷方金额"};

TEST_F(ExcelToolUseTest, TheFinanceToolChoosesItsInputSheetAndWritesBothResults)
{
    // Stale result sheets first, the input sheet last: the default choice skips the results.
    ASSERT_TRUE(MakeOpenpyxlWorkbook(file, {{VoucherSheetName, {{"旧内容"}}},
                                            {AccountBookSheetName, {{"旧内容"}}},
                                            {QStringLiteral("说明"), {{"八月"}}},
                                            {QStringLiteral("八月凭证"),
                                             {EntryTitles,
                                              {"1", "20220823", "甲公司", "收货款", "银行存款", "工行", "100.5", "0"},
                                              {"1", "20220823", "甲公司", "收货款", "银行存款", "建行", "100.5", "0"},
                                              {"2", "2022-08-24", "乙公司", "付费用", "管理费用", "", "0", "30"}}}},
                                     2));
    // Returns how many workbooks opened; one file gives 1.
    ASSERT_EQ(OpenExcelToolWorkbooks({file}), 1);
    InitExcelFinanceTool(window.get(), panel);
    EXPECT_FALSE(window->windowTitle().isEmpty());
    EXPECT_NE(Button(FinanceButton), nullptr);
    EXPECT_TRUE(HasLabel(QStringLiteral("凭证表")));

    TComboBoxEh *sheets = Picker(ExcelToolWorksheetControlName);
    ASSERT_NE(sheets, nullptr);
    // The first refresh ran before the default choice was set up.
    EXPECT_EQ(sheets->currentIndex(), -1);
    ASSERT_TRUE(RefreshWorksheetList(window.get()));
    // The default passes over the two result sheets and the active sheet "说明" and lands on the
    // entry sheet.
    EXPECT_EQ(sheets->currentText(), QStringLiteral("八月凭证"));
    TClientDataSet *grid = ExcelToolDataSet(window.get());
    ASSERT_NE(grid, nullptr);
    // One record per data row below the titles.
    EXPECT_EQ(grid->RecordCount(), 3);

    // An empty result means no error box was raised.
    EXPECT_EQ(Click(FinanceButton), QString());
    const QJsonObject d = DumpOpenpyxlWorkbook(file);
    // The stale results rewritten where they stood, never doubled.
    EXPECT_EQ(Strings(d[QStringLiteral("names")]),
              QStringList({VoucherSheetName, AccountBookSheetName, QStringLiteral("说明"), QStringLiteral("八月凭证")}));
    // Debits 100.5 + 100.5 + 0 = 201, written out in capital numerals.
    EXPECT_EQ(Cell(d, VoucherSheetName, "B9")["value"].toString(), QStringLiteral("合计：贰佰零壹元整"));
    // The input "20220823" comes out as a dashed date.
    EXPECT_EQ(Cell(d, VoucherSheetName, "F4")["value"].toString(), QStringLiteral("2022-08-23"));
    // The same 201 appears as a number in the account book.
    EXPECT_EQ(Cell(d, AccountBookSheetName, "I4")["value"].toDouble(), 201);
    // No cell at A10 is filled or bordered, so the account book ends above row 10.
    EXPECT_TRUE(Cell(d, AccountBookSheetName, "A10").isEmpty());

    // The grid shows the book's order with the dates rewritten.
    QStringList rows;
    for (grid->First(); !grid->Eof(); grid->Next())
        rows << grid->FieldByName(QStringLiteral("总科目")).AsString() + u'/' +
                    grid->FieldByName(QStringLiteral("日期")).AsString();
    // 管理费用 sorts before the two 银行存款 entries, and both date forms are rewritten to yyyy-MM-dd.
    EXPECT_EQ(rows, QStringList({"管理费用/2022-08-24", "银行存款/2022-08-23", "银行存款/2022-08-23"}));

    // A second click gives the same sheets.
    const QByteArray first = FileBytes(file);
    EXPECT_EQ(Click(FinanceButton), QString());
    const QJsonObject again = DumpOpenpyxlWorkbook(file);
    // Sheets are compared through the openpyxl dump, not the bytes: the bytes of the first run are
    // only checked to be non-empty.
    EXPECT_EQ(again[QStringLiteral("sheets")], d[QStringLiteral("sheets")]);
    EXPECT_EQ(Strings(again[QStringLiteral("names")]), Strings(d[QStringLiteral("names")]));
    EXPECT_FALSE(first.isEmpty());
}

TEST_F(ExcelToolUseTest, AVoucherSheetWithoutDatesIsRefusedAndTheFileKept)
{
    // The column headings lack 日期, so the finance tool must refuse this sheet.
    ASSERT_TRUE(MakeOpenpyxlWorkbook(file, {{QStringLiteral("凭证"),
                                             {{"编号", "摘要", "总科目", "借方金额", "贷方金额"}, {"1", "x", "A", "1", "0"}}}}));
    ASSERT_EQ(OpenExcelToolWorkbooks({file}), 1);
    InitExcelFinanceTool(window.get(), panel);
    ASSERT_TRUE(RefreshWorksheetList(window.get()));
    // The only sheet is chosen by default.
    ASSERT_EQ(Picker(ExcelToolWorksheetControlName)->currentText(), QStringLiteral("凭证"));
    const QByteArray before = FileBytes(file);
    const QString shown = Click(FinanceButton);
    // The error box title names the missing column.
    EXPECT_TRUE(shown.contains(QStringLiteral("【日期】"))) << shown.toStdString();
    // Byte-for-byte equality shows the refused command wrote nothing.
    EXPECT_EQ(FileBytes(file), before);
}

TEST_F(ExcelToolUseTest, ThePickingToolWritesTheRouteAndTheLocationList)
{
    ASSERT_TRUE(MakeOpenpyxlWorkbook(file, {{QStringLiteral("出库"),
                                             {{"公司货位", "物料编号", "物料名称", "应发数量", "货位", "出货量"},
                                              {"A01", "G1", "螺丝", "2", "B", "1"},
                                              {"A01", "G2", "垫片", "4", "A", "5"},
                                              {"A01", "G1", "螺丝", "3", "C", "3"},
                                              {"A00", "G1", "螺丝", "5", "", "9"}}}}));
    ASSERT_EQ(OpenExcelToolWorkbooks({file}), 1);
    InitWarehousePickingTool(window.get(), panel);
    EXPECT_TRUE(HasLabel(QStringLiteral("Excel Sheet 表格")));
    TComboBoxEh *sheets = Picker(ExcelToolWorksheetControlName);
    ASSERT_NE(sheets, nullptr);
    // Passing through -1 makes the move to 0 a real change, so the picker's change handler loads
    // the sheet.
    sheets->setCurrentIndex(-1);
    sheets->setCurrentIndex(0); // chosen as the user does: the picker's change reads it
    ASSERT_EQ(ExcelToolDataSet(window.get())->RecordCount(), 4);

    // Both commands must finish without an error box before the file is read back.
    EXPECT_EQ(Click(QStringLiteral("生成【拣货路径】")), QString());
    EXPECT_EQ(Click(QStringLiteral("按出库数排序【货位】")), QString());
    const QJsonObject d = DumpOpenpyxlWorkbook(file);
    QStringList route;
    for (int row = 2; row <= 5; ++row) {
        const QString n = QString::number(row);
        route << Cell(d, PickingRouteSheetName, "A" + n)["value"].toString() + u'|' +
                     Cell(d, PickingRouteSheetName, "B" + n)["value"].toString() + u'|' +
                     QString::number(Cell(d, PickingRouteSheetName, "D" + n)["value"].toDouble());
    }
    // A00 comes first, then the A01 lines in input order. Column D holds 应发数量 (5, 2, 4, 3).
    EXPECT_EQ(route, QStringList({"A00|G1|5", "A01|G1|2", "A01|G2|4", "A01|G1|3"}));
    QStringList pairs;
    for (int row = 2; row <= 4; ++row) {
        const QString n = QString::number(row);
        pairs << Cell(d, LocationListSheetName, "A" + n)["value"].toString() + u'-' +
                     Cell(d, LocationListSheetName, "B" + n)["value"].toString() + u'-' +
                     QString::number(Cell(d, LocationListSheetName, "C" + n)["value"].toDouble());
    }
    // Column A lists A, B, C in order. Columns B and C hold the locations by 出货量 from largest down
    // (A 5, C 3, B 1). The line with an empty 货位 and 9 is expected in neither.
    EXPECT_EQ(pairs, QStringList({"A-A-5", "B-C-3", "C-B-1"}));
}

} // namespace
