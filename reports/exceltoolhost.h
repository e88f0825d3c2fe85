#pragma once
// The host every spreadsheet tool shares. A tool program (the finance tool, the picking
// tool) runs without server or login; its main window carries one tool panel: a workbook
// picker, a sheet picker, the tool's buttons and a grid with the rows of the chosen sheet.
//
// There is no spreadsheet program to attach to on this desktop, so the running spreadsheet
// is the program's own instance (RunningExcelInstance): its open workbooks are the .xlsx /
// .xlsm files opened into it (the workbook picker's button, or the command line at start).
// The files stay the truth: the sheet list and the chosen sheet's rows are read from the
// file when they are refreshed or chosen, and a command writes its result sheets back into
// that file in one go (TExcelToolOutput), so a command that fails writes nothing.
//
// Process-wide state: the three automation wrappers of the main window (application,
// workbook, worksheet), made at every start whatever the application type and freed as the
// main window's very last act; the running tool's column table; the caption of its sheet
// picker. Between commands the wrappers are disconnected.
#include "metadata/core/modulefieldclass.h"

#include "platform/spreadsheet/cellref.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TClientDataSet;
class TExcelToolWrapper;
class TWorksheet;

// The tool's columns: field descriptors owned by the table, found by FieldName.
class TExcelToolColumnList {
public:
    TModuleFieldClass &Add(std::unique_ptr<TModuleFieldClass> field);
    TModuleFieldClass *Find(const QString &fieldName) const;
    int Count() const { return int(m_fields.size()); }
    const std::vector<std::unique_ptr<TModuleFieldClass>> &Items() const { return m_fields; }

private:
    std::vector<std::unique_ptr<TModuleFieldClass>> m_fields;
};

// The wrappers; null before CreateExcelObjects and after FreeExcelToolObjects (or once the
// main window that owns them is gone).
TExcelToolWrapper *ExcelToolApplication();
TExcelToolWrapper *ExcelToolWorkbook();
TExcelToolWrapper *ExcelToolWorksheet();
// The running tool's column table; null until a tool makes it.
TExcelToolColumnList *ExcelToolColumnList();
TExcelToolColumnList &MakeExcelToolColumnList();
// The text of the sheet picker's label.
QString &ExcelToolSheetCaption();

// Makes the three wrappers, disconnected, owned by the main window (wrappers made before
// are freed first).
void CreateExcelObjects(QWidget *mainWindow);
// Disconnects the three wrappers; the spreadsheet program and its workbooks stay open.
void DisconnectExcelTool();
// Frees the column table with its descriptors, then the worksheet, workbook and application
// wrappers, those that exist. Never raises: it runs while the main window is torn down.
void FreeExcelToolObjects();

// ---- the running spreadsheet of a tool program

// Opens the files into the running instance (started when none runs): .xlsx and .xlsm; a
// file already open there (same path) is not opened twice. A file that is missing or cannot
// be read (an .xls among them) gets a plain message naming it and is skipped. Answers how
// many files are open from the list afterwards.
int OpenExcelToolWorkbooks(const QStringList &fileNames);
// The files a tool program was started with; opened into the instance before the tool is
// set up.
QStringList &ExcelToolStartFiles();

// ---- the tool panel (built by the host, used by the finance and picking tools)

// Names of the panel's controls on the main window.
extern const char *const ExcelToolFileControlName;      // the workbook picker (TComboBoxEh)
extern const char *const ExcelToolWorksheetControlName; // the sheet picker (TComboBoxEh)
extern const char *const ExcelToolGridName;             // the grid (TDBGridEh)

// One tool button: its caption and what a click runs (given the clicked button).
struct TRCaptionOnClick {
    QString Caption;
    std::function<void(QWidget *button)> OnClick;
};
using TRCaptionOnClickList = std::vector<TRCaptionOnClick>;

// Builds the tool panel inside the host panel: the workbook and sheet pickers, one button
// per entry, the grid of the chosen sheet. An empty sheet caption gives "Excel Sheet 表格".
// A button's click runs its handler; an error it raises (a refused write among them) is
// shown in an error box, and the wrappers are disconnected afterwards in every case.
void CreateExcelToolPanel(QWidget *mainWindow, QWidget *panel, const QString &sheetCaption,
                          const TRCaptionOnClickList &buttons);
// Refills the workbook picker with the open workbooks (the first selected, then the sheet
// list follows); none open: the plain message "请打开 Excel 文件" and false.
bool RefreshWorkbookList(QWidget *mainWindow);
// The workbook picker's button: the open dialog for .xlsx / .xlsm, the chosen file opened
// into the running spreadsheet, then RefreshWorkbookList. Cancelled: nothing changes.
bool ClickToRefreshWorkbook(QWidget *mainWindow);
// Refills the sheet picker from the chosen workbook's file as it is now (no sheet
// selected, then OnExcelToolSheetListRefreshed, then the picker's change handler).
bool RefreshWorksheetList(QWidget *mainWindow);
// The sheet picker's change: the chosen sheet's rows read from the file into the grid's
// dataset. When the workbook or sheet cannot be found the grid keeps its rows.
void ExcelToolWorksheetChanged(QWidget *mainWindow);
// The grid's dataset; null before the panel is built.
TClientDataSet *ExcelToolDataSet(QWidget *mainWindow);
// Called with the sheet picker after each refresh of the sheet list; empty: none.
std::function<void(QWidget *sheetPicker)> &OnExcelToolSheetListRefreshed();

// The result sheets of one tool command, built in memory and then written into the
// chosen workbook's file in one go (WriteSheetsIntoWorkbookFile): a failed command writes
// nothing. A sheet of the same name in the file is replaced in its place, never doubled; a
// new one goes before the active sheet. The other sheets and parts of the file stay as
// they are. A lock file of another program beside the workbook refuses the write.
class TExcelToolOutput {
public:
    explicit TExcelToolOutput(QString workbookFileName);
    ~TExcelToolOutput();
    const QString &WorkbookFileName() const { return m_fileName; }
    // The result sheet of that name, empty: rebuilt from nothing on every run (asked twice
    // for one name, the same sheet emptied again).
    TWorksheet &PrepareOutputSheet(const QString &name);
    const std::vector<std::unique_ptr<TWorksheet>> &Sheets() const { return m_sheets; }
    // Writes the prepared sheets into the file; throws EAppError (the file unchanged).
    void Commit();

private:
    QString m_fileName;
    std::vector<std::unique_ptr<TWorksheet>> m_sheets;
};

// The common first step of every tool command: the chosen workbook must be open and its file
// still exist, and a sheet must be chosen (the hint "请选择【<sheet caption>】" otherwise);
// the required columns of the column table must be titles of the sheet when asked
// ("找不到" and the missing titles in "【】" in an error box otherwise). On success
// dataSet is the grid's dataset (the rows read when the sheet was chosen; the file is not
// read again) and workbookFileName the workbook's file; the wrappers are connected to the
// workbook and sheet until the command disconnects them.
bool GetExcelToolInput(QWidget *button, bool checkRequiredColumns, QString &workbookFileName,
                       TClientDataSet *&dataSet);

// ---- sheet-writing routines (positions 1-based, row first)
TCellRange GetExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2);
// The range, merged when it covers more than one cell (row by row) and centred vertically.
TCellRange GetMergedExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2);
// Continuous thin lines on the range's left, top, right and bottom edges.
void SetRangeOuterBorders(TWorksheet &sheet, const TCellRange &range);
