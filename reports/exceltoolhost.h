#pragma once
// The process-wide state the spreadsheet tools share: the three automation wrappers of the
// main window (application, workbook, worksheet), the running tool's column table and the
// caption of its sheet picker. The wrappers are made at every start, whatever the
// application type, and freed as the main window's very last act; making them starts no
// spreadsheet program. This edition never runs as a spreadsheet tool, so the column table
// stays empty and the wrappers stay disconnected.
#include "metadata/core/modulefieldclass.h"

#include "platform/spreadsheet/cellref.h"

#include <QString>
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

// ---- the tool panel (built by the host, used by the finance and picking tools)

// One tool button: its caption and what a click runs (given the clicked button).
struct TRCaptionOnClick {
    QString Caption;
    std::function<void(QWidget *button)> OnClick;
};
using TRCaptionOnClickList = std::vector<TRCaptionOnClick>;

// Builds the tool panel inside the host panel: the workbook and sheet pickers, one button
// per entry, the grid of the chosen sheet. An empty sheet caption gives "Excel Sheet 表格".
void CreateExcelToolPanel(QWidget *mainWindow, QWidget *panel, const QString &sheetCaption,
                          const TRCaptionOnClickList &buttons);
bool RefreshWorkbookList(QWidget *mainWindow);
bool RefreshWorksheetList(QWidget *mainWindow);
// Called with the sheet picker after each refresh of the sheet list; empty: none.
std::function<void(QWidget *sheetPicker)> &OnExcelToolSheetListRefreshed();

// The result sheets of one tool command, built in memory and then written into the
// chosen workbook's file in one go (WriteSheetsIntoWorkbookFile): a failed command writes
// nothing.
class TExcelToolOutput {
public:
    explicit TExcelToolOutput(QString workbookFileName);
    ~TExcelToolOutput();
    const QString &WorkbookFileName() const { return m_fileName; }
    // The result sheet of that name, empty: rebuilt from nothing on every run.
    TWorksheet &PrepareOutputSheet(const QString &name);
    // Writes the prepared sheets into the file; throws EAppError (the file unchanged).
    void Commit();

private:
    QString m_fileName;
    std::vector<std::unique_ptr<TWorksheet>> m_sheets;
};

// The common first step of every tool command: the chosen workbook and sheet must still be
// there ("请选择【<sheet caption>】" otherwise), the required columns of the column table
// must be titles of the sheet when asked (the missing titles in an error box otherwise).
// On success dataSet is the grid's dataset (the rows read when the sheet was chosen) and
// workbookFileName the workbook's file.
bool GetExcelToolInput(QWidget *button, bool checkRequiredColumns, QString &workbookFileName,
                       TClientDataSet *&dataSet);

// ---- sheet-writing routines (positions 1-based, row first)
TCellRange GetExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2);
// The range, merged when it covers more than one cell (row by row) and centred vertically.
TCellRange GetMergedExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2);
// Continuous thin lines on the range's left, top, right and bottom edges.
void SetRangeOuterBorders(TWorksheet &sheet, const TCellRange &range);
