#pragma once
// The spreadsheet application the program works with. There is no automation server to
// drive on this desktop, so the program keeps its own: a TExcelInstance holds the
// workbooks opened from .xlsx files or created new, and saves them back as .xlsx; the user
// sees a result by opening the saved file with the desktop's program (ShellOpenFile).
//
// "The running Excel" is the one process-wide instance (RunningExcelInstance): it exists
// from the first AttachOrStartExcel until a FreeExcelWrappers that quits it, and the
// workbooks opened through it stay open between commands, as they would in a running
// Excel. CreateExcelApplication makes a private instance for one output.
//
// The wrappers (TExcelApplication, TExcelWorkbook, TExcelWorksheet) connect to an instance,
// a workbook and a sheet and are disconnected again after every command; nothing stays
// connected between calls.
#include "platform/spreadsheet/workbook.h"

#include <QString>
#include <memory>
#include <vector>

// One open workbook.
class TExcelDocument {
public:
    QString FullName; // the file's path; empty for a workbook not yet saved
    QString Name;     // the file name alone ("Book1" for a new one)
    bool ReadOnly = false;
    TWorkbook Book;

    TWorksheet &ActiveSheet();
    // Writes the workbook as .xlsx under the name and takes that name; throws EAppError.
    void SaveAs(const QString &fileName);
};
using TExcelDocumentPtr = std::shared_ptr<TExcelDocument>;

class TExcelInstance {
public:
    bool Visible = false;
    bool DisplayAlerts = true;

    int WorkbookCount() const { return int(m_workbooks.size()); }
    TExcelDocumentPtr Workbook(int index) const { return m_workbooks.at(size_t(index)); }
    // The first open workbook whose name equals the given one exactly; null when none.
    TExcelDocumentPtr FindWorkbook(const QString &name) const;
    // A new workbook with one empty sheet "Sheet1", named "Book" + a number.
    TExcelDocumentPtr AddWorkbook();
    // Reads the .xlsx file into a new open workbook; throws EXlsxError or EAppError.
    TExcelDocumentPtr OpenWorkbook(const QString &fileName, bool readOnly);
    void CloseWorkbook(const TExcelDocumentPtr &workbook);
    TExcelDocumentPtr ActiveWorkbook() const; // the last opened or added; null when none
    void Quit();                              // closes every workbook

private:
    std::vector<TExcelDocumentPtr> m_workbooks;
    int m_created = 0;
};
using TExcelInstancePtr = std::shared_ptr<TExcelInstance>;

// The running instance; null while none runs.
TExcelInstancePtr &RunningExcelInstance();

// ---- wrappers
class TExcelApplication {
public:
    void ConnectTo(TExcelInstancePtr instance) { m_instance = std::move(instance); }
    void Disconnect() { m_instance.reset(); }
    bool Connected() const { return bool(m_instance); }
    TExcelInstance *Instance() const { return m_instance.get(); }
    const TExcelInstancePtr &InstancePtr() const { return m_instance; }

private:
    TExcelInstancePtr m_instance;
};

class TExcelWorkbook {
public:
    void ConnectTo(TExcelDocumentPtr document) { m_document = std::move(document); }
    void Disconnect() { m_document.reset(); }
    bool Connected() const { return bool(m_document); }
    TExcelDocument *Document() const { return m_document.get(); }
    const TExcelDocumentPtr &DocumentPtr() const { return m_document; }

private:
    TExcelDocumentPtr m_document;
};

class TExcelWorksheet {
public:
    void ConnectTo(TExcelDocumentPtr document, int sheetIndex);
    void Disconnect();
    bool Connected() const { return Sheet() != nullptr; }
    // The sheet, or nullptr when not connected or the sheet is gone.
    TWorksheet *Sheet() const;

private:
    TExcelDocumentPtr m_document;
    int m_index = -1;
};

// ---- starting and attaching
// A new private instance for one output. The automation version could fail when Excel was
// missing; this one cannot, and answers true.
bool CreateExcelApplication(TExcelInstancePtr &excel);
// Connects the wrapper to the running instance. None running: false, and with showMessage
// the plain message "请打开" + " Excel " + "文件" (the words translated).
bool AttachRunningExcel(TExcelApplication &app, bool showMessage);
// Attaches, or starts the running instance (started := true).
bool AttachOrStartExcel(TExcelApplication &app, bool &started);
// Makes the three wrappers and attaches or starts.
bool CreateExcelWrappers(std::unique_ptr<TExcelApplication> &app, std::unique_ptr<TExcelWorkbook> &workbook,
                         std::unique_ptr<TExcelWorksheet> &worksheet, bool &started);
// Disconnects and frees the worksheet, the workbook and the application wrapper; with quit
// the instance closes its workbooks and, when it is the running one, stops running.
void FreeExcelWrappers(std::unique_ptr<TExcelApplication> &app, std::unique_ptr<TExcelWorkbook> &workbook,
                       std::unique_ptr<TExcelWorksheet> &worksheet, bool quit);

// ---- connecting
bool ConnectExcelWorkbook(TExcelApplication &app, const QString &workbookName, TExcelWorkbook &workbook);
bool ConnectExcelWorksheet(TExcelWorkbook &workbook, const QString &sheetName, TExcelWorksheet &worksheet);
bool ConnectExcelWorkbookAndSheet(TExcelApplication &app, const QString &workbookName, TExcelWorkbook &workbook,
                                  TExcelWorksheet &worksheet, const QString &sheetName);
// Connects the workbook wrapper to the file: to the open workbook of that file name when the
// instance has one, else opens the file (openedHere := true). Plain messages for a missing
// file (path + "\r\n" + "该文件不存在！") and an unreadable one (path + "\r\n" +
// "无法打开Excel文件！" + "\r\n\r\n" + the reason); false then, and for an empty name.
bool OpenExcelWorkbookFile(TExcelApplication &app, TExcelWorkbook &workbook, const QString &fileName,
                           bool &openedHere, bool readOnly);

// ---- ranges
struct TExcelRange {
    TWorksheet *Sheet = nullptr;
    TCellRange Cells;
};
// The range from (row1, column1) to (row2, column2); note the argument order.
void GetExcelRange(TWorksheet &sheet, int row1, int column1, TExcelRange &range, int column2, int row2);
void MergeExcelRange(TWorksheet &sheet, int row1, int column1, TExcelRange &range, int column2, int row2);
// The range's cells keep what is written into them as text (number format "@").
void SetRangeTextFormat(const TExcelRange &range);
