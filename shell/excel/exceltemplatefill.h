#pragma once
// Filling a printing or exporting template with a master and a detail dataset: captions,
// master fields, detail rows (one sheet row per record) and repeated blocks (one copy of
// the used area per record, with Code 39 pictures for barcode cells). The filled workbook
// is saved under a name the user chooses, or handed to the desktop's spreadsheet program
// for printing.
#include "shell/excel/exceltemplatecache.h"

#include <QString>

class TClientDataSet;

inline constexpr int FillModeSave = 1;
inline constexpr int FillModePrint = 2;

// The display labels of the datasets become the module's captions: the master's those of
// table 1 and the detail's those of table 2; without a master the single dataset (passed
// as detail) gets table 1.
void PrepareExcelPrintData(TClientDataSet *master, TClientDataSet *detail, int moduleNo);

// The text of the first field whose display label equals the label exactly; empty when
// there is none, for a field masked by the display format "******", and for null values.
// Date-and-time values read "YYYY-MM-DD HH:NN:SS".
QString GetFieldTextByLabel(const TClientDataSet &ds, const QString &label);
// Kind 0: the translated name; 1: the master's text (empty without a master); 2 to 4: the
// detail's text; anything else empty.
QString GetTemplateCellValue(const TClientDataSet *master, const TClientDataSet *detail, int kind,
                             const QString &fieldName);

// The two expansions, over the filled sheet and the template's cache entry. firstKind2Cell
// is the position of the first detail-row cell in the entry's list. Both return the row
// shift that later cells of the sheet get.
int FillExcelDetailRows(TWorksheet &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                        size_t firstKind2Cell);
void FillExcelRepeatedBlocks(TWorksheet &sheet, TClientDataSet *detail, const TExcelFileProperty &entry);
// Writes the datasets into the sheet by the entry's placeholder list.
void FillTemplateSheet(TWorksheet &sheet, const TClientDataSet *master, TClientDataSet *detail,
                       const TExcelFileProperty &entry);

// Loads the template (through the cache), fills it and, for FillModeSave, asks for a file
// name (extension "xls") and saves it there, then opens it; for FillModePrint saves it
// beside the working copy and hands it to the desktop's program to print. The master may
// be null. False when the template could not be loaded, the user cancelled or the result
// could not be written.
bool FillExcelTemplate(TClientDataSet *master, TClientDataSet *detail, const QString &templateFile,
                       const QString &defaultSaveName, int mode);
