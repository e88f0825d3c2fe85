#include "reports/exceltoolhost.h"

#include "reports/exceltoolwrapper.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"

#include <QPointer>
#include <QWidget>

namespace {

struct TExcelToolState {
    // The main window owns the wrappers; a pointer that notices when they go with it.
    QPointer<TExcelToolWrapper> Application;
    QPointer<TExcelToolWrapper> Workbook;
    QPointer<TExcelToolWrapper> Worksheet;
    std::unique_ptr<TExcelToolColumnList> ColumnList;
    QString SheetCaption;
};

TExcelToolState &ToolState()
{
    static TExcelToolState state;
    return state;
}

template <class Body> void Quietly(Body body)
{
    try {
        body();
    } catch (...) {
        // Tearing down: nobody is left to tell.
    }
}

void FreeWrapper(QPointer<TExcelToolWrapper> &wrapper)
{
    Quietly([&] {
        TExcelToolWrapper *w = wrapper.data();
        wrapper.clear();
        delete w;
    });
}

} // namespace

TModuleFieldClass &TExcelToolColumnList::Add(std::unique_ptr<TModuleFieldClass> field)
{
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

TModuleFieldClass *TExcelToolColumnList::Find(const QString &fieldName) const
{
    for (const auto &f : m_fields)
        if (f->FieldName == fieldName)
            return f.get();
    return nullptr;
}

TExcelToolWrapper *ExcelToolApplication()
{
    return ToolState().Application.data();
}

TExcelToolWrapper *ExcelToolWorkbook()
{
    return ToolState().Workbook.data();
}

TExcelToolWrapper *ExcelToolWorksheet()
{
    return ToolState().Worksheet.data();
}

TExcelToolColumnList *ExcelToolColumnList()
{
    return ToolState().ColumnList.get();
}

TExcelToolColumnList &MakeExcelToolColumnList()
{
    std::unique_ptr<TExcelToolColumnList> &list = ToolState().ColumnList;
    if (!list)
        list = std::make_unique<TExcelToolColumnList>();
    return *list;
}

QString &ExcelToolSheetCaption()
{
    return ToolState().SheetCaption;
}

void CreateExcelObjects(QWidget *mainWindow)
{
    TExcelToolState &s = ToolState();
    FreeWrapper(s.Worksheet);
    FreeWrapper(s.Workbook);
    FreeWrapper(s.Application);
    using TKind = TExcelToolWrapper::TKind;
    s.Application = new TExcelToolWrapper(TKind::Application, mainWindow);
    s.Workbook = new TExcelToolWrapper(TKind::Workbook, mainWindow);
    s.Worksheet = new TExcelToolWrapper(TKind::Worksheet, mainWindow);
}

void DisconnectExcelTool()
{
    for (TExcelToolWrapper *w : {ExcelToolApplication(), ExcelToolWorkbook(), ExcelToolWorksheet()})
        if (w)
            w->Disconnect();
}

void FreeExcelToolObjects()
{
    TExcelToolState &s = ToolState();
    Quietly([&] { s.ColumnList.reset(); });
    FreeWrapper(s.Worksheet);
    FreeWrapper(s.Workbook);
    FreeWrapper(s.Application);
}

// ---- placeholders until the tool panel is built

void CreateExcelToolPanel(QWidget *, QWidget *, const QString &, const TRCaptionOnClickList &) {}
bool RefreshWorkbookList(QWidget *)
{
    return false;
}
bool RefreshWorksheetList(QWidget *)
{
    return false;
}
std::function<void(QWidget *)> &OnExcelToolSheetListRefreshed()
{
    static std::function<void(QWidget *)> handler;
    return handler;
}
TExcelToolOutput::TExcelToolOutput(QString workbookFileName) : m_fileName(std::move(workbookFileName)) {}
TExcelToolOutput::~TExcelToolOutput() = default;
TWorksheet &TExcelToolOutput::PrepareOutputSheet(const QString &name)
{
    m_sheets.push_back(std::make_unique<TWorksheet>(name));
    return *m_sheets.back();
}
void TExcelToolOutput::Commit()
{
    std::vector<const TWorksheet *> sheets;
    for (const auto &s : m_sheets)
        sheets.push_back(s.get());
    WriteSheetsIntoWorkbookFile(m_fileName, sheets);
}
bool GetExcelToolInput(QWidget *, bool, QString &, TClientDataSet *&)
{
    return false;
}
TCellRange GetExcelRange(TWorksheet &, int row1, int column1, int row2, int column2)
{
    return TCellRange{row1, column1, row2, column2};
}
TCellRange GetMergedExcelRange(TWorksheet &sheet, int row1, int column1, int row2, int column2)
{
    const TCellRange range = GetExcelRange(sheet, row1, column1, row2, column2);
    if (range.IsSingleCell())
        return range;
    // Merged across: each row of the range becomes its own merged cell.
    for (int r = range.Row1; r <= range.Row2; ++r)
        sheet.MergeCells(TCellRange{r, range.Column1, r, range.Column2});
    sheet.UpdateStyle(range, [](TCellStyle &s) { s.Vertical = TVerticalAlignment::Center; });
    return range;
}
void SetRangeOuterBorders(TWorksheet &sheet, const TCellRange &range)
{
    sheet.UpdateStyle(TCellRange{range.Row1, range.Column1, range.Row2, range.Column1},
                      [](TCellStyle &s) { s.BorderLeft = TBorderWeight::Thin; });
    sheet.UpdateStyle(TCellRange{range.Row1, range.Column1, range.Row1, range.Column2},
                      [](TCellStyle &s) { s.BorderTop = TBorderWeight::Thin; });
    sheet.UpdateStyle(TCellRange{range.Row1, range.Column2, range.Row2, range.Column2},
                      [](TCellStyle &s) { s.BorderRight = TBorderWeight::Thin; });
    sheet.UpdateStyle(TCellRange{range.Row2, range.Column1, range.Row2, range.Column2},
                      [](TCellStyle &s) { s.BorderBottom = TBorderWeight::Thin; });
}
