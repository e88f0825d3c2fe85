#include "reports/exceltoolhost.h"

#include "reports/exceltoolwrapper.h"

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
