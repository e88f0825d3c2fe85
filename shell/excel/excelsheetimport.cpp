#include "shell/excel/excelsheetimport.h"

#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "shell/excel/excelfiles.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>

namespace {
constexpr int ImportTextSize = 4096;

struct TTitle {
    QString Name;
    int Column = 0;
};

TFieldType titleFieldType(const QMetaObject *recordClass, const QString &title)
{
    if (!recordClass)
        return TFieldType::String;
    for (int i = 0; i < recordClass->propertyCount(); ++i) {
        const QMetaProperty p = recordClass->property(i);
        if (QString::fromLatin1(p.name()).compare(title, Qt::CaseInsensitive) == 0)
            return RttiKindToFieldType(p.metaType());
    }
    return TFieldType::String;
}

// Gives the pooled progress window back on every way out.
class TProgressScope {
public:
    TProgressScope(const QString &title, int maximum) : m_window(GetPooledProgressBar(title, maximum)) {}
    ~TProgressScope() { ReleasePooledProgressBar(m_window); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;
    void Step() { StepPooledProgressBar(m_window, {}); }

private:
    TProgressWindow *m_window;
};

class TEnableControlsScope {
public:
    explicit TEnableControlsScope(TClientDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~TEnableControlsScope() { m_ds.EnableControls(); }
    TEnableControlsScope(const TEnableControlsScope &) = delete;
    TEnableControlsScope &operator=(const TEnableControlsScope &) = delete;

private:
    TClientDataSet &m_ds;
};
} // namespace

bool ReadExcelSheet(TExcelWorksheet &worksheet, TClientDataSet &dataSet, bool typed,
                    const QMetaObject *recordClass)
{
    const TWorksheet *sheet = worksheet.Sheet();
    if (!sheet)
        return false;
    // A formula saved without its result would import as an empty value and overwrite what
    // the record holds: the sheet is refused until a spreadsheet program has calculated it.
    if (!sheet->ReadNotes.FormulasWithoutValue.isEmpty()) {
        ShowPlainMessage(TranslateText(QStringLiteral("单元格")) + u' ' + sheet->ReadNotes.FormulasWithoutValue.front() +
                         u' ' + TranslateText(QStringLiteral("的公式没有计算结果，请用电子表格程序打开并保存后再导入。")));
        return false;
    }
    // The used area counted from A1, so a sheet whose first rows or columns are empty still
    // reads to its last row and column.
    const int rows = sheet->LastUsedRow();
    const int columns = sheet->LastUsedColumn();
    TProgressScope progress(TranslateText(QStringLiteral("加载")) + QStringLiteral("【Excel】......"), rows);

    ClearDataSetSort(dataSet);
    dataSet.Close();
    dataSet.FieldDefs().Clear();

    std::vector<TTitle> titles;
    QSet<QString> seen;
    for (int c = 1; c <= columns; ++c) {
        const QString title = sheet->Text(1, c);
        if (title.isEmpty())
            break;
        if (seen.contains(title.toLower()))
            continue;
        seen.insert(title.toLower());
        titles.push_back({title, c});
        const TFieldType type = typed ? titleFieldType(recordClass, title) : TFieldType::String;
        dataSet.FieldDefs().Add(title, type, type == TFieldType::String ? ImportTextSize : 0);
    }
    if (titles.empty()) {
        ShowPlainMessage(TranslateText(QStringLiteral("列标题必须放在第一行。")));
        return false;
    }
    if (qint64(std::max(rows - 1, 0)) * qint64(titles.size()) > MaxImportCells) {
        ShowPlainMessage(TranslateText(QStringLiteral("数据量太大，无法导入。")));
        return false;
    }

    dataSet.CreateDataSet();
    {
        TEnableControlsScope quiet(dataSet);
        std::vector<TField *> fields;
        for (const TTitle &t : titles)
            fields.push_back(&dataSet.FieldByName(t.Name));
        const std::vector<TSheetRow> &sheetRows = sheet->Rows();
        auto next = std::lower_bound(sheetRows.begin(), sheetRows.end(), 2,
                                     [](const TSheetRow &r, int n) { return r.Row < n; });
        for (int r = 2; r <= rows; ++r) {
            progress.Step();
            dataSet.Append();
            // Rows are walked in step with the sheet's own row list; a row missing there is empty.
            const TSheetRow *row = next != sheetRows.end() && next->Row == r ? &*next++ : nullptr;
            if (row) {
                auto cell = row->Cells.begin();
                for (size_t i = 0; i < titles.size(); ++i) {
                    // Titles are in column order, so one pass over the row's cells serves them all.
                    while (cell != row->Cells.end() && cell->Column < titles[i].Column)
                        ++cell;
                    const QString text =
                        cell != row->Cells.end() && cell->Column == titles[i].Column ? cell->Value.ToText() : QString();
                    if (typed)
                        SetFieldFromText(fields[i], text, false);
                    else if (!text.isEmpty())
                        fields[i]->SetAsString(text);
                }
            }
            dataSet.Post();
        }
    }
    // Texts longer than a cell holds were cut while the file was read; the user learns which.
    if (!sheet->ReadNotes.CutTexts.isEmpty()) {
        QString cells = sheet->ReadNotes.CutTexts.join(QStringLiteral(", "));
        if (sheet->ReadNotes.CutTextsCount > sheet->ReadNotes.CutTexts.size())
            cells += QStringLiteral(", ...");
        ShowPlainMessage(TranslateText(QStringLiteral("单元格")) + u' ' + cells + u' ' +
                         TranslateText(QStringLiteral("的文字超过32767个字符，已截断。")));
    }
    return dataSet.RecordCount() > 0;
}

bool ReadExcelSheetToDataSet(TExcelWorksheet &worksheet, TClientDataSet &dataSet)
{
    return ReadExcelSheet(worksheet, dataSet, false, nullptr);
}

bool LoadExcelFileToDataSetEx(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                              const QMetaObject *recordClass, bool typed)
{
    std::unique_ptr<TExcelApplication> app;
    std::unique_ptr<TExcelWorkbook> workbook;
    std::unique_ptr<TExcelWorksheet> worksheet;
    bool started = false;
    bool openedHere = false;
    // Whatever happens, a workbook opened here is closed and an instance started here quits.
    struct TCleanup {
        std::unique_ptr<TExcelApplication> &app;
        std::unique_ptr<TExcelWorkbook> &workbook;
        std::unique_ptr<TExcelWorksheet> &worksheet;
        bool &started, &openedHere;
        ~TCleanup()
        {
            if (openedHere && app && app->Connected() && workbook && workbook->Connected())
                app->Instance()->CloseWorkbook(workbook->DocumentPtr());
            FreeExcelWrappers(app, workbook, worksheet, started);
        }
    } cleanup{app, workbook, worksheet, started, openedHere};

    if (!CreateExcelWrappers(app, workbook, worksheet, started))
        return false;
    if (!OpenExcelWorkbookFile(*app, *workbook, fileName, openedHere, true))
        return false;
    if (sheetName.isEmpty()) {
        TExcelDocument *doc = workbook->Document();
        doc->ActiveSheet();
        worksheet->ConnectTo(workbook->DocumentPtr(), std::clamp(doc->Book.ActiveSheet, 0, doc->Book.SheetCount() - 1));
    } else if (!ConnectExcelWorksheet(*workbook, sheetName, *worksheet)) {
        return false;
    }
    return ReadExcelSheet(*worksheet, dataSet, typed, recordClass);
}

bool LoadExcelFileToDataSet(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet)
{
    return LoadExcelFileToDataSetEx(fileName, sheetName, dataSet, nullptr, false);
}
