#pragma once
// Filling a printing or exporting template with a master and a detail dataset: captions,
// master fields, detail rows (one sheet row per record) and repeated blocks (one copy of
// the used area per record, with Code 39 pictures for barcode cells). The template's own
// package is edited in place, so everything the user designed into it (formulas, fonts,
// fills, borders, page setup, print titles, conditional formats, pictures, macros) comes
// through; the filled workbook is saved under a name the user chooses, or handed to the
// desktop's spreadsheet program for printing.
#include "platform/spreadsheet/workbook.h"
#include "shell/excel/exceltemplatecache.h"

#include <QString>
#include <QStringList>
#include <vector>

class TClientDataSet;
class TXlsxSheetEditor;

inline constexpr int FillModeSave = 1;
inline constexpr int FillModePrint = 2;

// The display labels of the datasets become the module's captions: the master's those of
// table 1 and the detail's those of table 2; without a master the single dataset (passed
// as detail) gets table 1.
void PrepareExcelPrintData(TClientDataSet *master, TClientDataSet *detail, int moduleNo);

// The text of the first field whose display label equals the label exactly; empty when
// there is none, for a field masked by the display format "******", and for null values.
// Date-and-time values read "YYYY-MM-DD HH:NN:SS"; Booleans the display language's words for
// "是" and "否".
QString GetFieldTextByLabel(const TClientDataSet &ds, const QString &label);
// Kind 0: the translated name; 1: the master's text (empty without a master); 2 to 4: the
// detail's text; anything else empty.
QString GetTemplateCellValue(const TClientDataSet *master, const TClientDataSet *detail, int kind,
                             const QString &fieldName);

// The same field as a cell value: a number for a numeric field, a date serial for a date-time
// field, text for anything else (a Boolean its display word, as above; an integer past 2^53,
// which a number would hold without its last digits, its digits); empty where the text would
// be empty (no such field, masked, null).
TCellValue GetFieldValueByLabel(const TClientDataSet &ds, const QString &label);
// Kind 0 gives its caption as text; the others the typed value of the field.
TCellValue GetTemplateCellTypedValue(const TClientDataSet *master, const TClientDataSet *detail, int kind,
                                     const QString &fieldName);
// The General format a date-time value gets, so that it shows as its text would read.
inline constexpr char TemplateDateTimeFormat[] = "yyyy-mm-dd hh:mm:ss";
// Writes one placeholder's value at the position. With a suffix, or into a text ("@") cell,
// the text is written; otherwise numbers and dates keep their type (a General cell showing a
// date-time gets TemplateDateTimeFormat). Nothing to write leaves a cell without a value.
void WriteTemplateCell(TXlsxSheetEditor &sheet, int row, int column, const TClientDataSet *master,
                       const TClientDataSet *detail, const TRecordExcelCellTemplate &cell);

// Barcode texts of a fill that got no picture, each named once: those the bars cannot carry
// and those too long for their cell's area (their narrow bar would print below the minimum).
struct TBarcodeRefusals {
    QStringList Unencodable, TooNarrow;
    bool IsEmpty() const { return Unencodable.isEmpty() && TooNarrow.isEmpty(); }
};

// The two expansions, over the sheet being filled and the template's cache entry.
// firstKind2Cell is the position of the first detail-row cell in the entry's list.
// Detail rows: N records make room by inserting N-1 rows after the detail row (everything
// below moves as a row insertion moves it), the detail row is copied into each of them and
// every range that ends at the detail row, wherever it is named, grows over the whole block
// (TXlsxSheetEditor::RepeatRow); returns the row shift that later cells of the sheet get.
// Repeated blocks: the used area is copied once per further record, below the previous copy.
// A barcode cell shows the text its bars carry (lower case as upper case); a text that gets no
// picture (InsertBarcodePicture) keeps its own text in the cell and is added once to
// `refusals` when that is given.
int FillExcelDetailRows(TXlsxSheetEditor &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                        size_t firstKind2Cell);
void FillExcelRepeatedBlocks(TXlsxSheetEditor &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                             TBarcodeRefusals *refusals = nullptr);
// The rows holding the template's detail-row cells (kind 2), top to bottom. A fill takes one:
// FillExcelTemplate refuses a template with more.
std::vector<int> TemplateDetailRows(const TExcelFileProperty &entry);
// Writes the datasets into the sheet by the entry's placeholder list.
void FillTemplateSheet(TXlsxSheetEditor &sheet, const TClientDataSet *master, TClientDataSet *detail,
                       const TExcelFileProperty &entry, TBarcodeRefusals *refusals = nullptr);

// A formula from below a detail row at `row` after the row became a block of `count` rows:
// every range of this sheet (sheetName; unqualified or named) ending at that row ("D4:D4",
// "$D$2:D4") ends at the block's last row instead. Ranges of other sheets, text in quotes and
// single cells stay as they are.
QString ExtendRangesOverDetailBlock(const QString &formula, int row, int count, const QString &sheetName = {});

// Loads the template (through the cache), fills its working copy and, for FillModeSave,
// asks for a file name (the template's own type: "xlsm" for a macro-enabled one, "xls"
// otherwise) and saves it there, then opens it; for FillModePrint saves it beside the
// working copy and hands it to the desktop's program to print. The master may be null.
// Barcode texts that got no picture are listed in one plain message after the fill (those
// with characters Code 39 cannot carry, then those too long for their cell's area). A template
// with more than one detail row on its sheet is refused with a message naming the rows, and
// nothing is written.
// False when the template could not be loaded, the user cancelled or the result could not
// be written.
bool FillExcelTemplate(TClientDataSet *master, TClientDataSet *detail, const QString &templateFile,
                       const QString &defaultSaveName, int mode);
