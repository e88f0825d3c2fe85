#pragma once
// Reading a worksheet into a client dataset, the first row giving the column titles: the
// base-data screens' import and the Excel tools read sheets this way.
#include "shell/excel/excelapplication.h"

#include <QString>

class TClientDataSet;
struct QMetaObject;

// An import larger than this many cells (records × fields) is refused with a message.
inline constexpr qint64 MaxImportCells = 20000000;

// Titles are read from row 1 up to the first empty one; a title seen before is skipped (the
// first column wins; titles differing only in case count as the same, as field names do).
// Untyped, every field is a string of 4096 characters; typed, a title naming a property of
// the record class gets the field type of that property (RttiKindToFieldType), others are
// strings. Rows 2 to the last used row become records (an empty sheet row an empty record),
// each cell read as text: untyped as the field's text, typed through SetFieldFromText
// (empty text → null). A sheet without titles gives the plain message "列标题必须放在第一行。".
// A sheet read from a file with a formula whose result the file does not carry is refused
// with a plain message naming the first such cell; texts the reader cut to a cell's length
// are imported cut, and a plain message after the import names their cells.
// True when the dataset holds at least one record.
bool ReadExcelSheet(TExcelWorksheet &worksheet, TClientDataSet &dataSet, bool typed,
                    const QMetaObject *recordClass);
bool ReadExcelSheetToDataSet(TExcelWorksheet &worksheet, TClientDataSet &dataSet);

// Reads the active sheet (sheetName empty) or the sheet of that name of the workbook file.
// A workbook already open in the running instance is read where it is open and stays open;
// any other file is read from the disk row by row straight into the dataset (the sheet is
// never held whole, so the import needs little more memory than the dataset it fills) and
// nothing is opened in the running instance. A missing file gives the plain message
// path + "\r\n" + "该文件不存在！", an unreadable one path + "\r\n" + "无法打开Excel文件！" +
// "\r\n\r\n" + the reason.
bool LoadExcelFileToDataSetEx(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                              const QMetaObject *recordClass, bool typed);
bool LoadExcelFileToDataSet(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet);
