#include "shell/excel/excelsheetimport.h"

#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/formulaeval.h"
#include "platform/spreadsheet/xlsxsheetstream.h"
#include "shell/excel/excelfiles.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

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
// The whole sheet with its values, asked for only when formulas without results are to be
// computed (a streamed sheet is then read once more).
using TWholeSheet = std::function<const TWorksheet &()>;

// The cells of the sheet being imported, for the formulas its file stores no result for:
// constants and stored results as the file holds them, those formulas computed in turn.
// Other sheets, defined names and subtotals (which depend on rows hidden in the program that
// wrote the file) are not known here: a formula using them has no result.
class TImportFormulaCells final : public TFormulaCells {
public:
    TImportFormulaCells(const TWorksheet &sheet, const TSheetReadNotes &notes) : m_sheet(sheet), m_notes(notes) {}

    QString SheetNamed(const QString &name) override
    {
        return name.compare(m_sheet.Name, Qt::CaseInsensitive) == 0 ? m_sheet.Name : QString();
    }
    std::optional<TCellValue> Result(const QString &, int row, int column) override
    {
        const auto formula = m_notes.UnstoredFormulas.find({row, column});
        if (formula == m_notes.UnstoredFormulas.end())
            return m_sheet.Value(row, column);
        const auto known = m_results.find({row, column});
        if (known != m_results.end())
            return known->second;
        const QString &text = formula->second.Text;
        if (text.isEmpty() || text.contains(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive) ||
            !m_busy.insert({row, column}).second) // a formula reading itself
            return std::nullopt;
        std::optional<TCellValue> result = EvaluateFormula(text, m_sheet.Name, *this);
        m_busy.erase({row, column});
        // A number in a cell formatted as a date is that date, as the cell shows it.
        if (result && formula->second.Date && result->Kind == TCellKind::Number)
            result = TCellValue::FromDate(result->Number);
        m_results.emplace(std::make_pair(row, column), result);
        return result;
    }
    QString Formula(const QString &, int row, int column) override
    {
        const auto formula = m_notes.UnstoredFormulas.find({row, column});
        return formula == m_notes.UnstoredFormulas.end() ? QString() : formula->second.Text;
    }
    bool RowHidden(const QString &, int) override { return false; }
    QString DefinedName(const QString &, const QString &) override { return {}; }

private:
    const TWorksheet &m_sheet;
    const TSheetReadNotes &m_notes;
    std::map<std::pair<int, int>, std::optional<TCellValue>> m_results;
    std::set<std::pair<int, int>> m_busy;
};

// A field of a record whose cell holds a formula without a stored result.
struct TUnstoredCell {
    int RecNo = 0;
    size_t Title = 0;
    int Row = 0, Column = 0;
};

// The import of one sheet, whether it lies in memory or is read from its file as it goes:
// the rows are taken one at a time, so a streamed sheet is never held whole. `notes` grows
// while the rows are read. A formula cell reads as the result the file stored with it; a file
// whose program stores none (openpyxl, a script) has such formulas computed after the rows
// are in, over the whole sheet; one that cannot be computed stays null and is answered in
// `unread` (named in a plain message when the caller takes no answer).
bool importRows(const TRowWalk &walk, int rowHint, const TSheetReadNotes &notes, const TWholeSheet &wholeSheet,
                TClientDataSet &dataSet, bool typed, const QMetaObject *recordClass, TUnreadSheetCells *unread)
{
    TProgressScope progress(TranslateText(QStringLiteral("加载")) + QStringLiteral("【Excel】......"), rowHint);

    ClearDataSetSort(dataSet);
    dataSet.Close();
    dataSet.FieldDefs().Clear();

    std::vector<TTitle> titles;
    std::vector<TField *> fields;
    bool titlesRead = false, tooLarge = false;
    int lastRecordRow = 1; // the sheet row of the last record appended
    int records = 0;
    std::vector<TUnstoredCell> unstored;
    std::optional<TEnableControlsScope> quiet;
    const auto setField = [&](size_t i, const QString &text) {
        if (typed)
            SetFieldFromText(fields[i], text, false);
        else if (!text.isEmpty())
            fields[i]->SetAsString(text);
    };
    const auto appendRecord = [&](const TSheetRow *row) {
        progress.Step();
        dataSet.Append();
        ++records;
        if (row) {
            auto cell = row->Cells.begin();
            for (size_t i = 0; i < titles.size(); ++i) {
                // Titles are in column order, so one pass over the row's cells serves them all.
                while (cell != row->Cells.end() && cell->Column < titles[i].Column)
                    ++cell;
                const bool here = cell != row->Cells.end() && cell->Column == titles[i].Column;
                if (here && cell->Value.IsEmpty() && !notes.UnstoredFormulas.empty() &&
                    notes.UnstoredFormulas.count({row->Row, cell->Column}))
                    unstored.push_back({records, i, row->Row, cell->Column});
                setField(i, here ? cell->Value.ToText() : QString());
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
        // Rows up to the last one holding a value (or a formula to compute) become records; a
        // row between without one is an empty record.
        if (std::none_of(row.Cells.begin(), row.Cells.end(), [&](const TCell &c) {
                return !c.Value.IsEmpty() || notes.UnstoredFormulas.count({row.Row, c.Column}) > 0;
            }))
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
    // The formulas the file stores no result for, computed over the whole sheet now that
    // every row has been seen (a formula may read a row below its own).
    TUnreadSheetCells unreadHere;
    if (!unstored.empty() && !tooLarge) {
        const TWorksheet &sheet = wholeSheet();
        TImportFormulaCells cells(sheet, notes);
        for (const TUnstoredCell &u : unstored) {
            const std::optional<TCellValue> value = cells.Result(sheet.Name, u.Row, u.Column);
            if (value && !value->IsEmpty() && value->Kind != TCellKind::Error) {
                dataSet.SetRecNo(u.RecNo);
                dataSet.Edit();
                setField(u.Title, value->ToText());
                dataSet.Post();
                continue;
            }
            if (++unreadHere.Count <= TUnreadSheetCells::MaxCells)
                unreadHere.Cells << CellReference(u.Row, u.Column);
            unreadHere.FieldsOfRecord[u.RecNo] << titles[u.Title].Name;
        }
        if (dataSet.RecordCount() > 0)
            dataSet.First();
    }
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
    ShowCutTextsMessage(notes.CutTexts, notes.CutTextsCount);
    if (unread)
        *unread = std::move(unreadHere);
    else if (!unreadHere.Cells.isEmpty())
        ShowPlainMessage(UnreadFormulaCellsText(unreadHere) +
                         TranslateText(QStringLiteral("的公式没有计算结果，读作空值。")));
    return dataSet.RecordCount() > 0;
}

} // namespace

QString UnreadFormulaCellsText(const TUnreadSheetCells &unread)
{
    QString cells = unread.Cells.join(QStringLiteral(", "));
    if (unread.Count > unread.Cells.size())
        cells += QStringLiteral(", ...");
    return TranslateText(QStringLiteral("单元格")) + u' ' + cells + u' ';
}

bool ReadExcelSheet(TExcelWorksheet &worksheet, TClientDataSet &dataSet, bool typed,
                    const QMetaObject *recordClass, TUnreadSheetCells *unread)
{
    const TWorksheet *sheet = worksheet.Sheet();
    if (!sheet)
        return false;
    const TRowWalk walk = [sheet](const std::function<bool(const TSheetRow &)> &each) {
        for (const TSheetRow &row : sheet->Rows())
            if (!row.Cells.empty() && !each(row))
                return;
    };
    return importRows(
        walk, sheet->LastUsedRow(), sheet->ReadNotes, [sheet]() -> const TWorksheet & { return *sheet; }, dataSet,
        typed, recordClass, unread);
}

bool ReadExcelSheetToDataSet(TExcelWorksheet &worksheet, TClientDataSet &dataSet)
{
    return ReadExcelSheet(worksheet, dataSet, false, nullptr);
}

bool LoadExcelFileToDataSetEx(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                              const QMetaObject *recordClass, bool typed, TUnreadSheetCells *unread)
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
            // Read once more, whole, only when formulas without results are to be computed.
            std::optional<TWorksheet> whole;
            const TWholeSheet wholeSheet = [&]() -> const TWorksheet & {
                if (!whole) {
                    whole.emplace(stream.SheetName());
                    TXlsxSheetStream again(fileName, sheetName);
                    again.ReadRows([&](const TSheetRow &row) {
                        for (const TCell &c : row.Cells)
                            whole->AppendCell(row.Row, c.Column, c.Value, 0);
                        return true;
                    });
                }
                return *whole;
            };
            return importRows(walk, stream.RowHint(), stream.Notes(), wholeSheet, dataSet, typed, recordClass, unread);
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
    return ReadExcelSheet(*worksheet, dataSet, typed, recordClass, unread);
}

bool LoadExcelFileToDataSet(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                            TUnreadSheetCells *unread)
{
    return LoadExcelFileToDataSetEx(fileName, sheetName, dataSet, nullptr, false, unread);
}
