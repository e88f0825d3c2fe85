/*
 * Keeps an in-process store of workbooks and the wrappers that reach into it. A TExcelInstance
 * owns a vector of shared TExcelDocument pointers; each wrapper holds a shared pointer to an
 * instance or a document (the worksheet also a sheet index), so a wrapper keeps its target alive
 * after the instance lets go of it. The calls go in a fixed order: attach or start the
 * application, then ConnectExcelWorkbook finds a document by name, then ConnectExcelWorksheet
 * turns a sheet name into an index. Each step checks that the one before it is connected.
 * FreeExcelWrappers undoes them in reverse.
 */
#include "shell/excel/excelapplication.h"

#include "foundation/widgets/translation.h"
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelfiles.h"

#include <QFileInfo>
#include <algorithm>

// ---------------------------------------------------------------- documents

TWorksheet &TExcelDocument::ActiveSheet()
{
    // An empty book gets a sheet first, so SheetCount() - 1 is at least 0 and the clamp range is
    // valid; an out-of-range active index is clamped, e.g. 5 with three sheets gives sheet 2.
    if (Book.SheetCount() == 0)
        Book.AddSheet();
    return Book.Sheet(std::clamp(Book.ActiveSheet, 0, Book.SheetCount() - 1));
}

void TExcelDocument::SaveAs(const QString &fileName)
{
    // The file is written before the names change, so when WriteXlsxFile throws the document keeps
    // its old names and ReadOnly flag.
    WriteXlsxFile(Book, fileName);
    FullName = QFileInfo(fileName).absoluteFilePath();
    Name = QFileInfo(fileName).fileName();
    // Saving under a new name makes even a workbook opened read-only writable.
    ReadOnly = false;
}

TExcelDocumentPtr TExcelInstance::FindWorkbook(const QString &name) const
{
    // Compares the bare file name, case-sensitively, so of two open files with the same name in
    // different folders the one opened first is found.
    for (const TExcelDocumentPtr &w : m_workbooks)
        if (w->Name == name)
            return w;
    return {};
}

TExcelDocumentPtr TExcelInstance::AddWorkbook()
{
    auto doc = std::make_shared<TExcelDocument>();
    // The counter is raised before use, so the first new workbook is Book1; it never goes down, so
    // closing Book1 does not free its number.
    doc->Name = QStringLiteral("Book%1").arg(++m_created);
    doc->Book.AddSheet(QStringLiteral("Sheet1"));
    m_workbooks.push_back(doc);
    return doc;
}

TExcelDocumentPtr TExcelInstance::OpenWorkbook(const QString &fileName, bool readOnly)
{
    auto doc = std::make_shared<TExcelDocument>();
    // The file is read before anything is added, so a throw leaves the open workbooks unchanged.
    doc->Book = ReadXlsxFile(fileName);
    const QFileInfo info(fileName);
    doc->FullName = info.absoluteFilePath();
    doc->Name = info.fileName();
    doc->ReadOnly = readOnly;
    m_workbooks.push_back(doc);
    return doc;
}

void TExcelInstance::CloseWorkbook(const TExcelDocumentPtr &workbook)
{
    // Removes every entry holding this pointer; wrappers that still share the document keep it
    // alive.
    std::erase(m_workbooks, workbook);
}

TExcelDocumentPtr TExcelInstance::ActiveWorkbook() const
{
    // The active workbook is the last one pushed, so closing it makes the one before it active.
    return m_workbooks.empty() ? TExcelDocumentPtr() : m_workbooks.back();
}

void TExcelInstance::Quit()
{
    // Drops only the instance's own references; documents held by wrappers live on.
    m_workbooks.clear();
}

TExcelInstancePtr &RunningExcelInstance()
{
    // A function-local static, made on first use; the reference lets callers assign or reset the
    // running instance.
    static TExcelInstancePtr running;
    return running;
}

void TExcelWorksheet::ConnectTo(TExcelDocumentPtr document, int sheetIndex)
{
    m_document = std::move(document);
    m_index = sheetIndex;
}

void TExcelWorksheet::Disconnect()
{
    m_document.reset();
    m_index = -1;
}

TWorksheet *TExcelWorksheet::Sheet() const
{
    // The index is checked on every call, so a sheet removed after ConnectTo gives nullptr instead
    // of a dangling reference.
    if (!m_document || m_index < 0 || m_index >= m_document->Book.SheetCount())
        return nullptr;
    return &m_document->Book.Sheet(m_index);
}

// ---------------------------------------------------------------- starting and attaching

bool CreateExcelApplication(TExcelInstancePtr &excel)
{
    // Any previous instance held only by this pointer is released here.
    excel = std::make_shared<TExcelInstance>();
    return true;
}

bool AttachRunningExcel(TExcelApplication &app, bool showMessage)
{
    const TExcelInstancePtr &running = RunningExcelInstance();
    if (!running) {
        if (showMessage)
            ShowPlainMessage(TranslateText(QStringLiteral("请打开")) + QStringLiteral(" Excel ") +
                             TranslateText(QStringLiteral("文件")));
        return false;
    }
    app.ConnectTo(running);
    return true;
}

bool AttachOrStartExcel(TExcelApplication &app, bool &started)
{
    started = false;
    if (AttachRunningExcel(app, false))
        return true;
    // Reached only when none runs; the new instance becomes the running one for later commands.
    RunningExcelInstance() = std::make_shared<TExcelInstance>();
    app.ConnectTo(RunningExcelInstance());
    started = true;
    return true;
}

bool CreateExcelWrappers(std::unique_ptr<TExcelApplication> &app, std::unique_ptr<TExcelWorkbook> &workbook,
                         std::unique_ptr<TExcelWorksheet> &worksheet, bool &started)
{
    app = std::make_unique<TExcelApplication>();
    workbook = std::make_unique<TExcelWorkbook>();
    worksheet = std::make_unique<TExcelWorksheet>();
    return AttachOrStartExcel(*app, started);
}

void FreeExcelWrappers(std::unique_ptr<TExcelApplication> &app, std::unique_ptr<TExcelWorkbook> &workbook,
                       std::unique_ptr<TExcelWorksheet> &worksheet, bool quit)
{
    if (worksheet)
        worksheet->Disconnect();
    worksheet.reset();
    if (workbook)
        workbook->Disconnect();
    workbook.reset();
    if (!app)
        return;
    // A copy, because InstancePtr returns a reference to the member that Disconnect is about to
    // reset; the copy also keeps the instance alive through Quit.
    const TExcelInstancePtr instance = app->InstancePtr();
    app->Disconnect();
    if (quit && instance) {
        instance->Quit();
        // A private instance from CreateExcelApplication is only quit; only the running one is
        // cleared.
        if (RunningExcelInstance() == instance)
            RunningExcelInstance().reset();
    }
    app.reset();
}

// ---------------------------------------------------------------- connecting

bool ConnectExcelWorkbook(TExcelApplication &app, const QString &workbookName, TExcelWorkbook &workbook)
{
    if (workbookName.isEmpty() || !app.Connected())
        return false;
    const TExcelDocumentPtr doc = app.Instance()->FindWorkbook(workbookName);
    if (!doc)
        return false;
    workbook.ConnectTo(doc);
    return true;
}

bool ConnectExcelWorksheet(TExcelWorkbook &workbook, const QString &sheetName, TExcelWorksheet &worksheet)
{
    if (sheetName.isEmpty() || !workbook.Connected())
        return false;
    // A negative index means no sheet of that name.
    const int index = workbook.Document()->Book.IndexOfSheet(sheetName);
    if (index < 0)
        return false;
    // The worksheet shares the document itself, so it stays usable after the workbook wrapper
    // disconnects.
    worksheet.ConnectTo(workbook.DocumentPtr(), index);
    return true;
}

bool ConnectExcelWorkbookAndSheet(TExcelApplication &app, const QString &workbookName, TExcelWorkbook &workbook,
                                  TExcelWorksheet &worksheet, const QString &sheetName)
{
    // Each step runs only when the one before it succeeded. Attaching here never starts an
    // instance and shows no message. Wrappers connected by earlier steps stay connected when a
    // later step fails.
    return AttachRunningExcel(app, false) && ConnectExcelWorkbook(app, workbookName, workbook) &&
           ConnectExcelWorksheet(workbook, sheetName, worksheet);
}

bool OpenExcelWorkbookFile(TExcelApplication &app, TExcelWorkbook &workbook, const QString &fileName,
                           bool &openedHere, bool readOnly)
{
    openedHere = false;
    if (fileName.isEmpty() || !app.Connected())
        return false;
    const QFileInfo info(fileName);
    // isFile is false both for a missing path and for a directory.
    if (!info.isFile()) {
        ShowPlainMessage(fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("该文件不存在！")));
        return false;
    }
    // Matched by file name alone, so a reused workbook may come from another folder; openedHere
    // stays false and readOnly is not applied.
    if (const TExcelDocumentPtr open = app.Instance()->FindWorkbook(info.fileName())) {
        workbook.ConnectTo(open);
        return true;
    }
    // Only EAppError is caught here; any other exception passes to the caller.
    try {
        workbook.ConnectTo(app.Instance()->OpenWorkbook(fileName, readOnly));
    } catch (const EAppError &e) {
        ShowPlainMessage(fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("无法打开Excel文件！")) +
                         QStringLiteral("\r\n\r\n") + e.message());
        return false;
    }
    // Tells the caller that this call added the workbook, so that it is the caller's to close.
    openedHere = true;
    return true;
}

// ---------------------------------------------------------------- ranges

void GetExcelRange(TWorksheet &sheet, int row1, int column1, TExcelRange &range, int column2, int row2)
{
    // The sheet is kept as a raw pointer, so the range is valid only as long as the sheet is;
    // MakeCellRange takes both corners in row, column order.
    range.Sheet = &sheet;
    range.Cells = MakeCellRange(row1, column1, row2, column2);
}

void MergeExcelRange(TWorksheet &sheet, int row1, int column1, TExcelRange &range, int column2, int row2)
{
    GetExcelRange(sheet, row1, column1, range, column2, row2);
    sheet.MergeCells(range.Cells);
}

void SetRangeTextFormat(const TExcelRange &range)
{
    // A range without a sheet is ignored.
    if (range.Sheet)
        range.Sheet->UpdateStyle(range.Cells, [](TCellStyle &s) { s.NumberFormat = QStringLiteral("@"); });
}
