#include "shell/excel/excelsheetimport.h"

#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxsheetstream.h"
#include "shell/excel/excelfiles.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>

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

namespace {

// Walks the rows of a sheet that hold cells, in sheet order, until `each` answers false.
using TRowWalk = std::function<void(const std::function<bool(const TSheetRow &row)> &each)>;

// The import of one sheet, whether it lies in memory or is read from its file as it goes:
// the rows are taken one at a time, so a streamed sheet is never held whole. `notes` grows
// while the rows are read. A formula cell reads as the result the file stored with it; a file
// whose program stores none (openpyxl, a script) reads such a cell as empty, as the other
// programs that read stored results show it, and the rest of the sheet imports.
bool importRows(const TRowWalk &walk, int rowHint, const TSheetReadNotes &notes, TClientDataSet &dataSet, bool typed,
                const QMetaObject *recordClass)
{
    TProgressScope progress(TranslateText(QStringLiteral("加载")) + QStringLiteral("【Excel】......"), rowHint);

    ClearDataSetSort(dataSet);
    dataSet.Close();
    dataSet.FieldDefs().Clear();

    std::vector<TTitle> titles;
    std::vector<TField *> fields;
    bool titlesRead = false, tooLarge = false;
    int lastRecordRow = 1; // the sheet row of the last record appended
    std::optional<TEnableControlsScope> quiet;
    const auto appendRecord = [&](const TSheetRow *row) {
        progress.Step();
        dataSet.Append();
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
    };
    walk([&](const TSheetRow &row) {
        if (!titlesRead) {
            titlesRead = true;
            if (row.Row == 1) {
                // Titles from column 1 up to the first empty one.
                QSet<QString> seen;
                int column = 1;
                for (const TCell &c : row.Cells) {
                    const QString title = c.Column == column ? c.Value.ToText() : QString();
                    if (title.isEmpty())
                        break;
                    ++column;
                    if (seen.contains(title.toLower()))
                        continue;
                    seen.insert(title.toLower());
                    titles.push_back({title, c.Column});
                    const TFieldType type = typed ? titleFieldType(recordClass, title) : TFieldType::String;
                    dataSet.FieldDefs().Add(title, type, type == TFieldType::String ? ImportTextSize : 0);
                }
            }
            if (titles.empty())
                return false;
            dataSet.CreateDataSet();
            for (const TTitle &t : titles)
                fields.push_back(&dataSet.FieldByName(t.Name));
            quiet.emplace(dataSet);
            if (row.Row == 1)
                return true;
        }
        // Rows up to the last one holding a value become records; a row between without one
        // is an empty record.
        if (std::none_of(row.Cells.begin(), row.Cells.end(), [](const TCell &c) { return !c.Value.IsEmpty(); }))
            return true;
        if (qint64(row.Row - 1) * qint64(titles.size()) > MaxImportCells) {
            tooLarge = true;
            return false;
        }
        while (lastRecordRow < row.Row - 1) {
            appendRecord(nullptr);
            ++lastRecordRow;
        }
        appendRecord(&row);
        lastRecordRow = row.Row;
        return true;
    });
    quiet.reset();
    if (titles.empty()) {
        ShowPlainMessage(TranslateText(QStringLiteral("列标题必须放在第一行。")));
        return false;
    }
    if (tooLarge) {
        dataSet.Close();
        ShowPlainMessage(TranslateText(QStringLiteral("数据量太大，无法导入。")));
        return false;
    }
    // Texts longer than a cell holds were cut while the file was read; the user learns which.
    if (!notes.CutTexts.isEmpty()) {
        QString cells = notes.CutTexts.join(QStringLiteral(", "));
        if (notes.CutTextsCount > notes.CutTexts.size())
            cells += QStringLiteral(", ...");
        ShowPlainMessage(TranslateText(QStringLiteral("单元格")) + u' ' + cells + u' ' +
                         TranslateText(QStringLiteral("的文字超过32767个字符，已截断。")));
    }
    return dataSet.RecordCount() > 0;
}

} // namespace

bool ReadExcelSheet(TExcelWorksheet &worksheet, TClientDataSet &dataSet, bool typed,
                    const QMetaObject *recordClass)
{
    const TWorksheet *sheet = worksheet.Sheet();
    if (!sheet)
        return false;
    const TRowWalk walk = [sheet](const std::function<bool(const TSheetRow &)> &each) {
        for (const TSheetRow &row : sheet->Rows())
            if (!row.Cells.empty() && !each(row))
                return;
    };
    return importRows(walk, sheet->LastUsedRow(), sheet->ReadNotes, dataSet, typed, recordClass);
}

bool ReadExcelSheetToDataSet(TExcelWorksheet &worksheet, TClientDataSet &dataSet)
{
    return ReadExcelSheet(worksheet, dataSet, false, nullptr);
}

bool LoadExcelFileToDataSetEx(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                              const QMetaObject *recordClass, bool typed)
{
    // A workbook the user has open in the running instance is read where it lies, as it is
    // there; any other file is read from the disk row by row straight into the dataset, so
    // an import costs about what the dataset itself costs.
    const TExcelInstancePtr running = RunningExcelInstance();
    if (!fileName.isEmpty() && !(running && running->FindWorkbook(QFileInfo(fileName).fileName()))) {
        if (!QFileInfo(fileName).isFile()) {
            ShowPlainMessage(fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("该文件不存在！")));
            return false;
        }
        try {
            TXlsxSheetStream stream(fileName, sheetName);
            if (!stream.Found())
                return false;
            const TRowWalk walk = [&stream](const std::function<bool(const TSheetRow &)> &each) { stream.ReadRows(each); };
            return importRows(walk, stream.RowHint(), stream.Notes(), dataSet, typed, recordClass);
        } catch (const EAppError &e) {
            ShowPlainMessage(fileName + QStringLiteral("\r\n") + TranslateText(QStringLiteral("无法打开Excel文件！")) +
                             QStringLiteral("\r\n\r\n") + e.message());
            return false;
        }
    }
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
