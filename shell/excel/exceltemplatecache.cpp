#include "shell/excel/exceltemplatecache.h"

#include "metadata/datafolders.h"
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "shell/excel/excelfiles.h"
#include "shell/shelltext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

std::vector<TExcelFileProperty> &ExcelTemplateCache()
{
    static std::vector<TExcelFileProperty> cache;
    return cache;
}

int FindExcelFileProperty(const QString &fileName)
{
    const auto &cache = ExcelTemplateCache();
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].FileName == fileName)
            return int(i);
    return -1;
}

int AddExcelFileProperty(const QString &fileName)
{
    auto &cache = ExcelTemplateCache();
    TExcelFileProperty entry;
    entry.FileName = fileName;
    cache.push_back(std::move(entry));
    return int(cache.size()) - 1;
}

namespace {

// The scan's state over one sheet.
class TUsedAreaScan {
public:
    TUsedAreaScan(const TWorksheet &sheet, const TFormulaCells &formulas) : m_sheet(sheet), m_formulas(formulas) {}

    // Scans one row up to where its run of empty cells ends it; a row that reaches further
    // than the columns found so far widens them, and the rows above are scanned again since
    // they may now reach further too. True when the row held a value.
    bool scanRow(int row)
    {
        const int before = Columns;
        const bool found = scanRowOnce(row);
        if (Columns > before) {
            int width = 0;
            do {
                width = Columns;
                for (int r = 1; r < row; ++r)
                    scanRowOnce(r);
            } while (Columns > width);
        }
        return found;
    }

    int Columns = 0;

private:
    bool scanRowOnce(int row)
    {
        bool found = false;
        int emptyCells = 0;
        for (int c = 1; c <= TemplateScanMaxColumns; ++c) {
            if (cellUsed(row, c)) {
                found = true;
                emptyCells = 0;
                continue;
            }
            ++emptyCells;
            if (emptyCells >= TemplateScanEmptyRun && c >= Columns + TemplateScanEmptyRun) {
                if (c - TemplateScanEmptyRun > Columns)
                    Columns = c - TemplateScanEmptyRun;
                break;
            }
        }
        return found;
    }

    bool cellUsed(int row, int column) const
    {
        const TCellRange area = m_sheet.MergeArea(row, column);
        return !m_sheet.Text(area.Row1, area.Column1).isEmpty() || m_formulas.count({area.Row1, area.Column1}) > 0;
    }

    const TWorksheet &m_sheet;
    const TFormulaCells &m_formulas;
};

} // namespace

bool ScanUsedArea(const TWorksheet &sheet, int &usedRows, int &usedColumns, int maxRows, const TFormulaCells &formulas)
{
    TUsedAreaScan scan(sheet, formulas);
    int rows = 0;
    int emptyRows = 0;
    int row = 1;
    for (; row <= maxRows; ++row) {
        if (scan.scanRow(row)) {
            emptyRows = 0;
            continue;
        }
        if (++emptyRows >= TemplateScanEmptyRun) {
            rows = std::max(rows, row - TemplateScanEmptyRun);
            break;
        }
    }
    // A sheet filled to the row limit ends there rather than having no used area.
    if (row > maxRows)
        rows = maxRows - emptyRows;
    usedRows = rows;
    usedColumns = scan.Columns;
    return usedRows >= 1 && usedColumns >= 1;
}

bool GetTemplateUsedArea(const TWorksheet &sheet, int &usedRows, int &usedColumns, const TFormulaCells &formulas)
{
    return ScanUsedArea(sheet, usedRows, usedColumns, TemplateScanMaxRows, formulas);
}

bool ParseTemplateCells(const TWorksheet &sheet, TExcelFileProperty &entry, const TFormulaCells &formulas)
{
    entry.CellTemplateList.clear();
    int rows = 0, columns = 0;
    const bool found = GetTemplateUsedArea(sheet, rows, columns, formulas);
    entry.UsedRowsCount = rows;
    entry.UsedColumnsCount = columns;
    if (!found)
        return false;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            int kind = 0;
            QString suffix, field;
            ParseExcelCellTemplate(sheet.Text(r, c), kind, suffix, field);
            if (!field.isEmpty())
                entry.CellTemplateList.push_back({r, c, kind, field, suffix});
        }
    return true;
}

qint64 TemplateFileStamp(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return 0;
    // Modification time and size together: a save that lands within one timestamp tick
    // still changes the stamp unless it keeps the size too.
    return info.lastModified().toMSecsSinceEpoch() * 1000 + (info.size() % 1000) + 1;
}

QString TemplateWorkingCopyName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.absolutePath() + QStringLiteral("/Temp/") + info.fileName();
}

namespace {

// Brings the working copy and the cache entry up to date. `open` opens the working copy (and
// throws for an unreadable one); `parse` reads its placeholders when the template changed.
template <class Open, class Parse>
bool prepareTemplate(const QString &fileName, int &index, Open open, Parse parse)
{
    index = FindExcelFileProperty(fileName);
    if (index < 0)
        index = AddExcelFileProperty(fileName);
    if (fileName.isEmpty())
        return false;
    // A template removed since its last use must not be served from a stale working copy.
    const qint64 stamp = TemplateFileStamp(fileName);
    if (stamp == 0) {
        ShowPlainMessage(fileName + LineSeparator + Tx(u"该文件不存在！"));
        return false;
    }
    const QString copy = TemplateWorkingCopyName(fileName);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    const bool changed = stamp != ExcelTemplateCache()[size_t(index)].FileEditTimeStamp;
    if (changed || !QFileInfo::exists(copy)) {
        QFile::remove(copy);
        QFile::copy(fileName, copy);
    }
    if (!QFileInfo(copy).isFile()) {
        ShowPlainMessage(copy + LineSeparator + Tx(u"该文件不存在！"));
        return false;
    }
    try {
        open(copy);
        if (changed) {
            if (!parse(copy, ExcelTemplateCache()[size_t(index)]))
                return false;
            ExcelTemplateCache()[size_t(index)].FileEditTimeStamp = stamp;
        }
    } catch (const EAppError &e) {
        ShowPlainMessage(copy + LineSeparator + Tx(u"无法打开Excel文件！") + LineSeparator + LineSeparator +
                         e.message());
        return false;
    }
    return true;
}

} // namespace

bool LoadExcelTemplateCached(const QString &fileName, TExcelInstance &excel, int &index)
{
    TExcelDocumentPtr document;
    return prepareTemplate(
        fileName, index, [&](const QString &copy) { document = excel.OpenWorkbook(copy, false); },
        [&](const QString &, TExcelFileProperty &entry) { return ParseTemplateCells(document->ActiveSheet(), entry); });
}

bool OpenExcelTemplateCached(const QString &fileName, int &index, std::unique_ptr<TXlsxPackageEditor> &editor)
{
    editor.reset();
    return prepareTemplate(
        fileName, index, [&](const QString &copy) { editor = TXlsxPackageEditor::OpenFile(copy); },
        [&](const QString &copy, TExcelFileProperty &entry) {
            // The placeholders are found by the reader over the sheet the editor fills.
            TWorkbook book = ReadXlsxFile(copy);
            if (book.SheetCount() == 0)
                return false;
            const int active = std::clamp(editor->ActiveSheet(), 0, book.SheetCount() - 1);
            // The reader gives results, not formulas: the editor knows which cells hold one.
            TFormulaCells formulas;
            for (const TCellRange &c : editor->Sheet(active).FormulaCells())
                formulas.insert({c.Row1, c.Column1});
            return ParseTemplateCells(book.Sheet(active), entry, formulas);
        });
}

bool ResolveTemplateFile(const QString &folder, const QString &name, QString &path)
{
    path.clear();
    if (folder.isEmpty() || name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar ch : name)
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch.unicode() < 0x20)
            return false;
    const QDir dir(folder);
    const QString candidate = QDir::cleanPath(dir.absoluteFilePath(name));
    // The parent of the cleaned path must be the folder itself.
    if (QFileInfo(candidate).absolutePath() != QDir::cleanPath(dir.absolutePath()))
        return false;
    // A link placed in the folder must not lead out of it either.
    const QFileInfo info(candidate);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        const QString root = QFileInfo(dir.absolutePath()).canonicalFilePath();
        if (target.isEmpty() || !target.startsWith(root + u'/'))
            return false;
    }
    path = candidate;
    return true;
}

QString PrintingTemplateFolder()
{
    return DataFolders().SoftwareFolder + QStringLiteral("PrintingTemplate/");
}

QString ExportingTemplateFolder()
{
    return DataFolders().SoftwareFolder + QStringLiteral("ExportingTemplate/");
}
