// The sheet import and the workbook routines: the title rules of the import, typed reading
// through a record class, loading from files in every state the user's workbooks may be in,
// and the file routines around them.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelsheetimport.h"
#include "tests/foundation/testdatasets.h"
#include "tests/orders/importsheets.h"
#include "tests/support/heappeak.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Record class for the typed import, passed as TImportRow::staticMetaObject. The test at the
// typed-import case shows how its property types become field types. The title "qty" matches Qty
// regardless of case and becomes Integer. Stop becomes Boolean and Id becomes Largeint. Price, a
// double, and any title without a property stay String.
struct TImportRow {
    // Q_GADGET gives the struct a static meta-object without deriving from QObject. The moc
    // include at the end of the file compiles it into this test.
    Q_GADGET
    Q_PROPERTY(int Qty MEMBER Qty)
    Q_PROPERTY(bool Stop MEMBER Stop)
    Q_PROPERTY(qint64 Id MEMBER Id)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(double Price MEMBER Price)
public:
    // The typed-import test checks only the kinds of these properties; it never reads these
    // initial values.
    int Qty = 0;
    bool Stop = false;
    qint64 Id = 0;
    QString Name;
    double Price = 0;
};

// Each test gets its own temporary directory, a list of plain messages and a record of file-dialog
// calls. The global running instance is reset on both sides, so an instance started or kept by one
// test never reaches the next.
class ExcelImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path that saveSheet and the tests build lives in this directory, so a failed
        // creation stops the test before any file is written.
        ASSERT_TRUE(dir.isValid());
        // Plain messages are collected instead of shown, so tests compare the exact texts and
        // their count.
        SetPlainMessageHandler([this](const QString &text) { messages << text; });
        // Each dialog call is stored as [kind, proposed name, filter] and answered with
        // dialogAnswer. An empty answer acts as a cancelled dialog, as the save-dialog cases show.
        SetExcelFileDialog([this](bool save, const QString &proposed, const QString &filter) {
            dialogs.push_back(QStringList{save ? QStringLiteral("save") : QStringLiteral("open"), proposed, filter});
            return dialogAnswer;
        });
        // The running instance is global state. Emptying it makes the first attach in a test start
        // a new one, which is why AttachOrStartExcel reports started == true later.
        RunningExcelInstance().reset();
    }
    void TearDown() override
    {
        // These handlers capture this fixture, and one test installs a lambda capturing a local by
        // reference. Resetting them to empty functions keeps a destroyed object from being called
        // after the test.
        SetPlainMessageHandler({});
        SetExcelFileDialog({});
        SetShellOpenHandler({});
        // A test may leave a workbook open in the running instance on purpose; this reset ends
        // that instance before the next test.
        RunningExcelInstance().reset();
    }

    // Saves one sheet whose rows are given as lists of texts ("" leaves the cell empty).
    QString saveSheet(const QString &fileName, const std::vector<QStringList> &rows, const QString &sheetName = {})
    {
        // Rows and columns are 1-based in the sheet: rows[0] becomes row 1, the title row, and
        // index c goes to column c + 1. For example, {"A","B","C","","E"} fills A1, B1, C1 and E1
        // and leaves D1 empty.
        TWorkbook book;
        // An empty sheet name falls back to "Sheet1".
        TWorksheet &sheet = book.AddSheet(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    sheet.SetText(int(r) + 1, c + 1, rows[r][c]);
        // Only the file name is given by the caller; the file is written inside the fixture's
        // temporary directory, and its full path is returned.
        const QString path = dir.filePath(fileName);
        WriteXlsxFile(book, path);
        return path;
    }

    QTemporaryDir dir;
    QStringList messages;
    // One entry per dialog call: [0] is "save" or "open", [1] the proposed name and [2] the
    // filter.
    std::vector<QStringList> dialogs;
    QString dialogAnswer;
    // Tests load into this one dataset several times; each successful load replaces its fields and
    // records.
    TClientDataSet ds;
};

// Titles are read left to right and stop at the first empty one, so column E is dropped even
// though row 2 has a value under it. A title repeating an earlier one, ignoring case, is skipped,
// so only the first "Name" column is read.
TEST_F(ExcelImportTest, TitlesStopAtTheFirstEmptyOneAndTheFirstOfTwinsWins)
{
    const QString path = saveSheet(QStringLiteral("t.xlsx"), {
                                                                 {"A", "B", "C", "", "E"},
                                                                 {"1", "2", "3", "4", "5"},
                                                             });
    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds));
    // D1 is empty, so only A to C become fields and E5's value is never read.
    EXPECT_EQ(ds.FieldNames(), (QStringList{"A", "B", "C"}));

    const QString twins = saveSheet(QStringLiteral("twins.xlsx"), {
                                                                      {"Name", "Qty", "Name", "name"},
                                                                      {"first", "1", "second", "third"},
                                                                  });
    // The second load replaces the first dataset's fields entirely.
    ASSERT_TRUE(LoadExcelFileToDataSet(twins, {}, ds));
    EXPECT_EQ(ds.FieldNames(), (QStringList{"Name", "Qty"}));
    // "first" comes from column A. Column C's "second" and column D's "third" belong to the
    // skipped twin titles.
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), QStringLiteral("first"));
    EXPECT_EQ(ds.FieldByName(u"Name").DataType(), TFieldType::String);
    // Untyped fields are String fields of size 4096.
    EXPECT_EQ(ds.FieldByName(u"Name").Size(), 4096);
}

// Two outcomes give false: a sheet with titles but no data rows, which gives no message, and a
// sheet with no title in A1, which gives one message.
TEST_F(ExcelImportTest, SheetWithoutDataRowsOrTitles)
{
    const QString titlesOnly = saveSheet(QStringLiteral("titles.xlsx"), {{"A", "B"}});
    // False here means no records. The dataset is still opened with its two fields, as the next
    // checks show.
    EXPECT_FALSE(LoadExcelFileToDataSet(titlesOnly, {}, ds));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(messages.isEmpty());

    // A1 is empty while B1 has a title. Titles stop at the first empty one, so there are none, and
    // the user is told where titles belong.
    const QString noTitles = saveSheet(QStringLiteral("none.xlsx"), {{"", "B"}, {"1", "2"}});
    EXPECT_FALSE(LoadExcelFileToDataSet(noTitles, {}, ds));
    EXPECT_EQ(messages, QStringList{QStringLiteral("列标题必须放在第一行。")});
}

// In an untyped import every cell becomes text: numbers in their shortest form, date serials as
// yyyy-mm-dd and booleans as TRUE.
TEST_F(ExcelImportTest, UntypedImportReadsEveryCellAsText)
{
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Data"));
    sheet.SetText(1, 1, QStringLiteral("Qty"));
    sheet.SetText(1, 2, QStringLiteral("Made"));
    sheet.SetText(1, 3, QStringLiteral("Ok"));
    sheet.SetNumber(2, 1, 12.5);
    // Serial 45356 is stored as a date cell; the import is expected to show it as "2024-03-05".
    sheet.SetValue(2, 2, TCellValue::FromDate(45356));
    sheet.SetValue(2, 3, TCellValue::FromBoolean(true));
    sheet.SetNumber(2, 9, 99); // beyond the titles: not read
    sheet.SetNumber(4, 1, 3);  // row 3 stays empty
    const QString path = dir.filePath(QStringLiteral("u.xlsx"));
    WriteXlsxFile(book, path);

    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds));
    // Records run to the last used row, row 4. That gives three records: rows 2 and 4, plus the
    // empty row 3 between them.
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_EQ(ds.FieldByName(u"Qty").AsString(), QStringLiteral("12.5"));
    EXPECT_EQ(ds.FieldByName(u"Made").AsString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(ds.FieldByName(u"Ok").AsString(), QStringLiteral("TRUE"));
    ds.Next();
    // The empty row 3 is kept as a record whose fields are null rather than being skipped.
    EXPECT_TRUE(ds.FieldByName(u"Qty").IsNull());
    ds.Next();
    EXPECT_EQ(ds.FieldByName(u"Qty").AsString(), QStringLiteral("3"));
    // Column 9 holds a value but has no title, so it adds no field.
    EXPECT_EQ(ds.FieldCount(), 3);
}

// Files other programs wrote: a formula saved without its result (openpyxl stores none) is
// computed as the program computes formulas, from the file read as it goes or from the
// workbook open in the running instance alike; an over-long text imports cut, and the user
// learns which cell was cut; LibreOffice's time cells import as the time of day.
TEST_F(ExcelImportTest, FilesOfOtherProgramsFormulasLongTextsAndTimes)
{
    // Fixture files are read from the source tree named by the environment variable, not from the
    // test's temporary directory.
    const QString fixtures =
        QDir(qEnvironmentVariable("TESMORA_SOURCE_DIR")).filePath(QStringLiteral("tests/fixtures/spreadsheets/"));
    // Item | Qty | Price | Amount (=B*C); Total | | | =SUM(D2:D3): 2 × 12.5 = 25, 3 × 4 = 12,
    // 25 + 12 = 37.
    const auto check = [&] {
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        ASSERT_EQ(ds.RecordCount(), 3);
        EXPECT_EQ(columnTexts(ds, "Item"), (QStringList{QStringLiteral("红色毛衣"), QStringLiteral("box_x1"), QStringLiteral("Total")}));
        EXPECT_EQ(columnTexts(ds, "Qty"), (QStringList{QStringLiteral("2"), QStringLiteral("3"), QString()}));
        EXPECT_EQ(columnTexts(ds, "Price"), (QStringList{QStringLiteral("12.5"), QStringLiteral("4"), QString()}));
        EXPECT_EQ(columnTexts(ds, "Amount"), (QStringList{QStringLiteral("25"), QStringLiteral("12"), QStringLiteral("37")}));
    };
    const QString openpyxlFile = fixtures + QStringLiteral("openpyxl-formulas.xlsx");
    // Both passes go through the extended loader with no record class (nullptr); only the typed
    // flag differs. Formulas must be computed either way.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(LoadExcelFileToDataSetEx(openpyxlFile, {}, ds, nullptr, typed));
        check();
    }
    {
        SCOPED_TRACE("open in the running instance");
        // This block loads a file that is already open in the running instance, the second way the
        // overview comment names.
        TExcelApplication app;
        bool started = false;
        ASSERT_TRUE(AttachOrStartExcel(app, started));
        TExcelWorkbook workbook;
        bool openedHere = false;
        ASSERT_TRUE(OpenExcelWorkbookFile(app, workbook, openpyxlFile, openedHere, true));
        // Disconnecting the wrappers leaves the workbook open in the instance, so the following
        // load finds it there rather than reading only the file.
        app.Disconnect();
        workbook.Disconnect();
        ASSERT_TRUE(LoadExcelFileToDataSet(openpyxlFile, {}, ds));
        check();
        // The instance still holds the opened fixture; ending it keeps it away from the later
        // loads in this test.
        RunningExcelInstance().reset();
    }

    // Earlier loads' messages are cleared so that only this file's messages are checked.
    messages.clear();
    ASSERT_TRUE(LoadExcelFileToDataSet(fixtures + QStringLiteral("libreoffice-sizes.xlsx"), {}, ds));
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    // A cell that holds a time only imports as hh:mm:ss, not as a date.
    EXPECT_EQ(ds.FieldByName(u"Time").AsString(), QStringLiteral("12:00:00"));
    EXPECT_EQ(ds.FieldByName(u"Date").AsString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(ds.FieldByName(u"Price").AsString(), QStringLiteral("12.5"));
    ds.Next();
    // A code stored as text keeps its leading zeros.
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), QStringLiteral("00123"));
    EXPECT_EQ(ds.FieldByName(u"Time").AsString(), QStringLiteral("08:30:15"));

    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Notes"));
    sheet.SetText(1, 1, QStringLiteral("Code"));
    sheet.SetText(1, 2, QStringLiteral("Memo"));
    sheet.SetText(2, 1, QStringLiteral("A1"));
    // 40000 characters is more than the 32767 that the message names, so this cell must be cut.
    sheet.SetText(2, 2, QString(40000, u'备'));
    sheet.SetText(3, 1, QStringLiteral("A2"));
    sheet.SetText(3, 2, QStringLiteral("short"));
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    WriteXlsxFile(book, path);
    messages.clear();
    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds));
    // The message names the cell in A1 style (B2, the first data row) and the limit, once for the
    // one cut cell.
    EXPECT_EQ(messages, QStringList{QStringLiteral("单元格 B2 的文字超过32767个字符，已截断。")});
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    const QString memo = ds.FieldByName(u"Memo").AsString();
    // The cut text holds at most 32767 characters, so it was shortened. It holds at least 4096, so
    // the String field size does not cut it further. All of its characters are still the original
    // one.
    EXPECT_TRUE(memo.size() <= 32767 && memo.size() >= 4096 && memo == QString(memo.size(), u'备')) << memo.size();
    ds.Next();
    // The cut in one record does not affect the next record's text.
    EXPECT_EQ(ds.FieldByName(u"Memo").AsString(), QStringLiteral("short"));
}

// A sheet as openpyxl writes it, no formula with its result: those the program computes take
// their values (a row may read a row below it); the others (another sheet, a function the
// program does not compute) stay null and are answered to the caller that asks, or named in
// a plain message to one that does not.
TEST_F(ExcelImportTest, FormulasWithoutResultsAreComputedOrNamed)
{
    SKIP_WITHOUT_OPENPYXL();
    const QString path = dir.filePath(QStringLiteral("formulas.xlsx"));
    // Code | Qty | Price | Amount | Note
    // A    | 2       | 12.5 | =B2*C2 (25)        | =Other!A1
    // B    | =B4+1 (6) | 4  | =B3*C3 (24)        | =LEN(A3)
    // C    | 5       | 1    | =SUM(D2:D3) (49)   | x
    //      |         |      | =D4*2 (98)         |         a row of formulas only
    ASSERT_TRUE(WriteImportSheet(path, QJsonArray{QJsonArray{"Code", "Qty", "Price", "Amount", "Note"},
                                                  QJsonArray{"A", 2, 12.5, "=B2*C2", "=Other!A1"},
                                                  QJsonArray{"B", "=B4+1", 4, "=B3*C3", "=LEN(A3)"},
                                                  QJsonArray{"C", 5, 1, "=SUM(D2:D3)", "x"},
                                                  QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), "=D4*2"}}));
    // Passing a collector makes the import return the unread cells to the caller instead of
    // telling the user, so no message is expected.
    TUnreadSheetCells unread;
    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds, &unread));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // B3 = B4 + 1 = 5 + 1 = 6, a formula that reads the row below it. The last record, a row of
    // formulas only, has no Qty and reads null.
    EXPECT_EQ(columnTexts(ds, "Qty"), (QStringList{QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("5"), QString()}));
    // D2 = 2 × 12.5 = 25, D3 = 6 × 4 = 24, D4 = SUM(D2:D3) = 49 and D5 = D4 × 2 = 98. D3 depends
    // on the computed B3, so results feed later formulas.
    EXPECT_EQ(columnTexts(ds, "Amount"), (QStringList{QStringLiteral("25"), QStringLiteral("24"), QStringLiteral("49"),
                                                      QStringLiteral("98")}));
    // E2 refers to another sheet and E3 uses LEN, which is not computed; both stay null. E4 is
    // plain text.
    EXPECT_EQ(columnTexts(ds, "Note"), (QStringList{QString(), QString(), QStringLiteral("x"), QString()}));
    // Unread cells are named in A1 style in sheet order, and Count matches their number.
    EXPECT_EQ(unread.Cells, (QStringList{QStringLiteral("E2"), QStringLiteral("E3")}));
    EXPECT_EQ(unread.Count, 2);
    // IsUnread takes the record number, where 1 is sheet row 2, and a title compared without
    // regard to case. Record 1 / Note is E2.
    EXPECT_TRUE(unread.IsUnread(1, QStringLiteral("Note")));
    EXPECT_TRUE(unread.IsUnread(2, QStringLiteral("note")));
    // Record 3's Note is E4, a plain text that was read.
    EXPECT_FALSE(unread.IsUnread(3, QStringLiteral("Note")));
    EXPECT_FALSE(unread.IsUnread(1, QStringLiteral("Amount")));

    // Without a collector the same cells are listed in a single message, joined by ", ".
    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds));
    EXPECT_EQ(messages, QStringList{QStringLiteral("单元格 E2, E3 的公式没有计算结果，读作空值。")});
}

// A workbook of 20,000 rows of ten different texts each (shared strings, as spreadsheet
// programs write them): the import reads the sheet into the dataset as it goes, so at its
// peak it holds no more than three times what the dataset holds at the end.
TEST_F(ExcelImportTest, AnImportNeedsAtMostThreeTimesTheMemoryOfItsDataSet)
{
    // 20000 rows × 10 columns is 200000 cells, each with its own text ("文字r-c"), so every cell
    // adds a distinct shared string.
    constexpr int Rows = 20000, Columns = 10;
    const QString file = dir.filePath(QStringLiteral("large.xlsx"));
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        for (int c = 1; c <= Columns; ++c)
            sheet.SetText(1, c, QStringLiteral("列%1").arg(c));
        for (int r = 2; r <= Rows + 1; ++r)
            for (int c = 1; c <= Columns; ++c)
                sheet.AppendCell(r, c, TCellValue::FromText(QStringLiteral("文字%1-%2").arg(r).arg(c)), 0);
        // The block ends before measuring, so the workbook built here is freed and does not count
        // in the heap figures.
        WriteXlsxFile(book, file);
    }
    // Measurement covers only the load. Stop gives the peak during it and Grown what stayed
    // allocated afterwards, which the dataset holds; the failure text below names the figures that
    // way.
    THeapPeak heap;
    ASSERT_TRUE(LoadExcelFileToDataSet(file, {}, ds));
    const size_t peak = heap.Stop(), kept = heap.Grown();
    ASSERT_EQ(ds.RecordCount(), Rows);
    ds.Last();
    // The last record comes from sheet row Rows + 1 = 20001, so its text is "文字20001-10". This
    // checks that the end of the sheet was read.
    EXPECT_EQ(ds.FieldByName(u"列10").AsString(), QStringLiteral("文字%1-10").arg(Rows + 1));
    // Worked bound: if the dataset keeps K bytes, the import may peak at 3K at most.
    EXPECT_LE(peak, 3 * kept) << "peak " << peak << " bytes for a dataset of " << kept;
}

TEST_F(ExcelImportTest, TypedImportTakesFieldTypesFromTheRecordClass)
{
    const QString path = saveSheet(QStringLiteral("typed.xlsx"), {
                                                                      {"qty", "Stop", "Id", "Name", "Price", "Other"},
                                                                      {"12a", "否", "9000000000", "x", "1.5", "o"},
                                                                      {"", "TRUE", "", "", "", ""},
                                                                  });
    // The record class's meta-object drives the field types. Titles without a matching property
    // keep the untyped String kind.
    ASSERT_TRUE(LoadExcelFileToDataSetEx(path, {}, ds, &TImportRow::staticMetaObject, true));
    // The title is "qty" while the property is Qty, so the match ignores case.
    EXPECT_EQ(ds.FieldByName(u"qty").DataType(), TFieldType::Integer);
    EXPECT_EQ(ds.FieldByName(u"Stop").DataType(), TFieldType::Boolean);
    EXPECT_EQ(ds.FieldByName(u"Id").DataType(), TFieldType::Largeint);
    EXPECT_EQ(ds.FieldByName(u"Price").DataType(), TFieldType::String); // a double is no typed kind
    EXPECT_EQ(ds.FieldByName(u"Other").DataType(), TFieldType::String);
    ds.First();
    // "12a" does not parse as an integer and is stored as 0, not as null.
    EXPECT_EQ(ds.FieldByName(u"qty").AsInteger(), 0); // not an integer: 0
    // "否" reads as false for the Boolean field.
    EXPECT_FALSE(ds.FieldByName(u"Stop").AsBoolean());
    // 9000000000 is beyond a 32-bit int, which is why the qint64 property gives a Largeint field.
    EXPECT_EQ(ds.FieldByName(u"Id").AsLargeInt(), 9000000000LL);
    ds.Next();
    // An empty cell in a typed column is null, unlike the unparsable "12a" above.
    EXPECT_TRUE(ds.FieldByName(u"qty").IsNull()); // empty text: null
    // The text "TRUE" reads as true.
    EXPECT_TRUE(ds.FieldByName(u"Stop").AsBoolean());
}

TEST_F(ExcelImportTest, LoadingFindsTheSheetAndReportsBadFiles)
{
    TWorkbook book;
    book.AddSheet(QStringLiteral("First")).SetText(1, 1, QStringLiteral("F"));
    TWorksheet &second = book.AddSheet(QStringLiteral("Second"));
    second.SetText(1, 1, QStringLiteral("S"));
    second.SetText(2, 1, QStringLiteral("s1"));
    book.FindSheet(QStringLiteral("First"))->SetText(2, 1, QStringLiteral("f1"));
    // ActiveSheet counts from 0, so the second sheet is active and is the one loaded when no sheet
    // name is given.
    book.ActiveSheet = 1;
    const QString path = dir.filePath(QStringLiteral("two.xlsx"));
    WriteXlsxFile(book, path);

    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds)); // the active sheet
    EXPECT_EQ(ds.FieldNames(), QStringList{"S"});
    ASSERT_TRUE(LoadExcelFileToDataSet(path, QStringLiteral("First"), ds));
    EXPECT_EQ(ds.FieldNames(), QStringList{"F"});
    // Sheet names are compared exactly, so "first" misses "First". The load fails without a
    // message, as the next line checks.
    EXPECT_FALSE(LoadExcelFileToDataSet(path, QStringLiteral("first"), ds)); // names compare exactly
    EXPECT_TRUE(messages.isEmpty());

    const QString missing = dir.filePath(QStringLiteral("missing.xlsx"));
    // A missing file fails with one message: the path, a CRLF, then the missing-file text.
    EXPECT_FALSE(LoadExcelFileToDataSet(missing, {}, ds));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], missing + QStringLiteral("\r\n该文件不存在！"));

    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with the zip signature but is no workbook, so it gets past a signature check
    // yet cannot be opened.
    f.write("PK\x03\x04 not really");
    f.close();
    EXPECT_FALSE(LoadExcelFileToDataSet(broken, {}, ds));
    ASSERT_EQ(messages.size(), 2);
    // The message is the path, the can't-open text and an empty line, followed by a reason the
    // test does not fix.
    EXPECT_TRUE(messages[1].startsWith(broken + QStringLiteral("\r\n无法打开Excel文件！\r\n\r\n"))) << messages[1].toStdString();
    // Every load above started the running instance itself, so every load ended it again.
    EXPECT_FALSE(RunningExcelInstance());
}

TEST_F(ExcelImportTest, WorkbookAlreadyOpenStaysOpenAfterTheLoad)
{
    const QString path = saveSheet(QStringLiteral("open.xlsx"), {{"A"}, {"on disk"}});
    TExcelApplication app;
    bool started = false;
    ASSERT_TRUE(AttachOrStartExcel(app, started));
    // SetUp emptied the running instance, so this call has to start one.
    EXPECT_TRUE(started);
    TExcelWorkbook workbook;
    bool openedHere = false;
    // openedHere says the workbook was opened by this call rather than found already open.
    ASSERT_TRUE(OpenExcelWorkbookFile(app, workbook, path, openedHere, false));
    EXPECT_TRUE(openedHere);
    // The user's unsaved edit is what the import sees, as with a workbook open in Excel.
    workbook.Document()->ActiveSheet().SetText(2, 1, QStringLiteral("edited"));
    // Only the wrappers are disconnected; the instance keeps the workbook open with its unsaved
    // edit.
    app.Disconnect();
    workbook.Disconnect();

    ASSERT_TRUE(LoadExcelFileToDataSet(path, {}, ds));
    // The load reads the open workbook's edited A2, not the "on disk" text saved in the file.
    EXPECT_EQ(ds.FieldByName(u"A").AsString(), QStringLiteral("edited"));
    ASSERT_TRUE(RunningExcelInstance());
    // The load found the workbook already open, so it leaves it open and opens no second one.
    EXPECT_EQ(RunningExcelInstance()->WorkbookCount(), 1);
    EXPECT_TRUE(RunningExcelInstance()->FindWorkbook(QStringLiteral("open.xlsx")));
}

TEST_F(ExcelImportTest, AttachingAndConnecting)
{
    TExcelApplication app;
    // With no running instance attaching fails. The flag decides whether the user is told, so
    // false gives no message and true gives exactly one.
    EXPECT_FALSE(AttachRunningExcel(app, false));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(AttachRunningExcel(app, true));
    EXPECT_EQ(messages, QStringList{QStringLiteral("请打开 Excel 文件")});

    std::unique_ptr<TExcelApplication> a;
    std::unique_ptr<TExcelWorkbook> w;
    std::unique_ptr<TExcelWorksheet> s;
    bool started = false;
    // Creates all three wrappers and, with no instance running, starts one, as started shows.
    ASSERT_TRUE(CreateExcelWrappers(a, w, s, started));
    EXPECT_TRUE(started);
    // A new workbook added to the instance. Its first sheet is reached below as "Sheet1", and a
    // second sheet "Two" is added.
    TExcelDocumentPtr doc = a->Instance()->AddWorkbook();
    doc->Book.AddSheet(QStringLiteral("Two"));
    // An empty name and a name that is not the new book's both fail to connect.
    EXPECT_FALSE(ConnectExcelWorkbook(*a, {}, *w));
    EXPECT_FALSE(ConnectExcelWorkbook(*a, QStringLiteral("book1"), *w));
    ASSERT_TRUE(ConnectExcelWorkbook(*a, doc->Name, *w));
    EXPECT_FALSE(ConnectExcelWorksheet(*w, QStringLiteral("Three"), *s));
    ASSERT_TRUE(ConnectExcelWorksheet(*w, QStringLiteral("Two"), *s));
    EXPECT_EQ(s->Sheet()->Name, QStringLiteral("Two"));
    FreeExcelWrappers(a, w, s, false); // not quitting: the instance runs on
    // Freeing resets the application wrapper to null, but without quitting the instance is still
    // registered.
    EXPECT_FALSE(a);
    ASSERT_TRUE(RunningExcelInstance());

    TExcelApplication again;
    TExcelWorkbook workbook;
    TExcelWorksheet sheet;
    // New wrappers connect to the same book by its name plus a sheet name in one call; an unknown
    // sheet name fails.
    EXPECT_TRUE(ConnectExcelWorkbookAndSheet(again, doc->Name, workbook, sheet, QStringLiteral("Sheet1")));
    EXPECT_FALSE(ConnectExcelWorkbookAndSheet(again, doc->Name, workbook, sheet, QStringLiteral("Nope")));
}

TEST_F(ExcelImportTest, RangeRoutinesMergeAndFormatAsText)
{
    TExcelInstancePtr excel;
    // CreateExcelApplication gives an instance of its own, distinct from the shared running one.
    ASSERT_TRUE(CreateExcelApplication(excel));
    EXPECT_NE(excel, RunningExcelInstance()); // a private instance for one output
    TExcelDocumentPtr doc = excel->AddWorkbook();
    TWorksheet &sheet = doc->ActiveSheet();
    TExcelRange range;
    // TCellRange reads first row, first column, last row, last column. The two corners are ordered
    // into rows 2 to 3 and columns 1 to 4.
    MergeExcelRange(sheet, 3, 4, range, 1, 2); // corners in any order
    EXPECT_EQ(range.Cells, (TCellRange{2, 1, 3, 4}));
    // The text format "@" is set on the whole range, so "00123" written into it is kept as text
    // with its zeros.
    SetRangeTextFormat(range);
    sheet.SetText(2, 1, QStringLiteral("00123"));
    const QString path = dir.filePath(QStringLiteral("ranges.xlsx"));
    // SaveAs makes the file name, without its folder, the document's name.
    doc->SaveAs(path);
    EXPECT_EQ(doc->Name, QStringLiteral("ranges.xlsx"));
    const TWorkbook back = ReadXlsxFile(path);
    // Any cell inside a merged area, here C3, reports the whole area.
    EXPECT_EQ(back.Sheet(0).MergeArea(3, 3), (TCellRange{2, 1, 3, 4}));
    // The format reaches the far corner D3 as well, not only the first cell.
    EXPECT_EQ(back.Sheet(0).Style(3, 4).NumberFormat, QStringLiteral("@"));
    EXPECT_EQ(back.Sheet(0).Text(2, 1), QStringLiteral("00123"));
}

TEST_F(ExcelImportTest, SaveDialogCleansTheProposalAndCompletesTheAnswer)
{
    // Each case gives the proposed name, the dialog's answer and the extension, then the cleaned
    // proposal shown in the dialog and the returned path. The xls extension always completes to
    // .xlsx. An answer that already ends in the extension, in any case, is left alone. An empty
    // answer means cancel and returns empty. An empty extension appends nothing.
    const struct {
        const char *proposed, *answer, *extension, *expectedProposal, *expected;
    } cases[] = {
        {"a/b:c", "out", "xls", "abc", "out.xlsx"},                 // workbooks are .xlsx
        {"report", "/tmp/R.XLSX", "xls", "report", "/tmp/R.XLSX"},   // capitals: nothing appended
        {"q*r?\"<>|\\s", "code.jpg", "jpg", "qrs", "code.jpg"},
        {"x", "pic", "jpg", "x", "pic.jpg"},
        {"x", "", "xls", "x", ""},                                  // cancelled
        {"x", "plain", "", "x", "plain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        dialogs.clear();
        dialogAnswer = QString::fromUtf8(c.answer);
        // Characters not allowed in file names are removed from the proposal before the dialog
        // opens: "a/b:c" becomes "abc".
        EXPECT_EQ(SelectFileToSave(QString::fromUtf8(c.proposed), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.expected));
        // Each call opens exactly one save dialog, even when it is cancelled.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0][0], QStringLiteral("save"));
        EXPECT_EQ(dialogs[0][1], QString::fromUtf8(c.expectedProposal));
    }
    dialogs.clear();
    dialogAnswer = QStringLiteral("/x/in.xlsx");
    // The open dialog's answer is returned as given, and the xls extension maps to the filter
    // "(*.xlsx)".
    EXPECT_EQ(SelectFileToOpen(QStringLiteral("xls")), QStringLiteral("/x/in.xlsx"));
    EXPECT_EQ(dialogs[0][2], QStringLiteral("(*.xlsx)"));
    // An empty extension gives no filter at all.
    EXPECT_EQ(FileDialogFilter({}), QString());
}

TEST_F(ExcelImportTest, DeletingAndHandingFilesToTheDesktop)
{
    const QString file = saveSheet(QStringLiteral("d.xlsx"), {{"A"}});
    // Deleting a file that does not exist returns false and, even with the message flag set, adds
    // no message.
    EXPECT_FALSE(DeleteFileWithMessage(dir.filePath(QStringLiteral("none")), true));
    // DeleteFileQuietly removes the file; no messages arrive from this call or from the line
    // above.
    EXPECT_TRUE(DeleteFileQuietly(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(messages.isEmpty());
    if (::geteuid() != 0) { // root may delete anything
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        const QString inside = saveSheet(QStringLiteral("locked/x.xlsx"), {{"A"}});
        // Taking away write permission on the folder makes its file undeletable for a non-root
        // user.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(DeleteFileWithMessage(inside, true));
        // The message is the can't-delete text, a CRLF, then the full path.
        EXPECT_EQ(messages, QStringList{QStringLiteral("无法删除文件。\r\n") + inside});
        // Write permission is restored so the temporary directory can remove the folder when the
        // fixture ends.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString opened;
    // The handler captures the local opened by reference; TearDown clears it before this
    // function's frame ends.
    SetShellOpenHandler([&](const QString &name) {
        opened = name;
        return true;
    });
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("/tmp/a.xlsx")));
    EXPECT_EQ(opened, QStringLiteral("/tmp/a.xlsx"));
    QString name = QStringLiteral("a\\b/c:d*e?f\"g<h>i|j");
    RemoveInvalidFileNameChars(name);
    EXPECT_EQ(name, QStringLiteral("abcdefghij"));
}

} // namespace

#include "excelimport_test.moc"
