#pragma once
// Parsed templates, one entry per template file for the whole run. A template is parsed on
// its first use and again whenever its modification stamp changes; otherwise only its
// working copy is opened. The working copy is the file of the same name in "Temp/" below
// the template's folder: the spreadsheet is never given the template itself.
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelplaceholder.h"

#include <QString>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TXlsxPackageEditor;

struct TExcelFileProperty {
    QString FileName;           // the template's full path, as the caller gave it
    qint64 FileEditTimeStamp = 0; // modification stamp when last parsed; 0 = never parsed
    double FileEditDateTime = 0;  // kept for the record layout; nothing maintains it
    int UsedRowsCount = 0;
    int UsedColumnsCount = 0;
    std::vector<TRecordExcelCellTemplate> CellTemplateList; // sheet order
};

// The process-wide cache; entries are appended and never removed.
std::vector<TExcelFileProperty> &ExcelTemplateCache();
// Position of the entry of exactly that path (case counts); -1 when none.
int FindExcelFileProperty(const QString &fileName);
// Appends an entry with stamp 0 and no cells; returns its position.
int AddExcelFileProperty(const QString &fileName);

// The used area's scan limits.
inline constexpr int TemplateScanMaxRows = 65535;
inline constexpr int TemplateScanMaxColumns = 255;
inline constexpr int TemplateScanEmptyRun = 16;

// The cells of a sheet that hold a formula, as (row, column). A formula counts as used
// whatever it shows: one saved without its result (openpyxl writes them so) reads as an
// empty cell, and a total in a column of its own must still be inside the used area.
using TFormulaCells = std::set<std::pair<int, int>>;

// Finds the used area of a sheet: rows and columns end after runs of 16 empty rows and 16
// empty cells; a cell is used when it shows a text or holds a formula, and a merged cell
// reads as the first cell of its area. True when at least one row and one column were found.
bool ScanUsedArea(const TWorksheet &sheet, int &usedRows, int &usedColumns, int maxRows = TemplateScanMaxRows,
                  const TFormulaCells &formulas = {});
bool GetTemplateUsedArea(const TWorksheet &sheet, int &usedRows, int &usedColumns, const TFormulaCells &formulas = {});
// Stores the used area and the placeholder cells of the sheet in the entry; false (cells
// cleared) when the sheet has no used area.
bool ParseTemplateCells(const TWorksheet &sheet, TExcelFileProperty &entry, const TFormulaCells &formulas = {});

// The file's modification stamp; 0 when it does not exist.
qint64 TemplateFileStamp(const QString &fileName);
// "<template folder>/Temp/<file name>".
QString TemplateWorkingCopyName(const QString &fileName);

// Opens the working copy of the template in the instance (it becomes the active workbook)
// and brings the cache entry up to date; index is the entry's position. Missing or
// unreadable files give their plain messages; false then.
bool LoadExcelTemplateCached(const QString &fileName, TExcelInstance &excel, int &index);
// The same, with the working copy opened for editing in place (the template's own parts kept)
// instead of read into the workbook model.
bool OpenExcelTemplateCached(const QString &fileName, int &index, std::unique_ptr<TXlsxPackageEditor> &editor);

// The template of that name in the folder: the name must be a plain file name (no folder
// part, not "." or "..", no control character) and the result must lie inside the folder,
// so a name from outside input never reaches another file. False otherwise.
bool ResolveTemplateFile(const QString &folder, const QString &name, QString &path);
// The two template folders the main window creates.
QString PrintingTemplateFolder();
QString ExportingTemplateFolder();
