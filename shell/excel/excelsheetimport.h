#pragma once
// Reading a worksheet into a client dataset, the first row giving the column titles: the
// base-data screens' import and the Excel tools read sheets this way.
#include "shell/excel/excelapplication.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TClientDataSet;
struct QMetaObject;

// The cells of formulas the file stores no result for and whose result could not be
// computed here (a function the program does not compute, another sheet, a name): their
// fields are null in the dataset, and that is not what the sheet holds.
struct TUnreadSheetCells {
    static constexpr int MaxCells = 100;
    QStringList Cells; // "D3", in sheet order; the first MaxCells of them
    qint64 Count = 0;
    QHash<int, QStringList> FieldsOfRecord; // record number (1 for the first) → its fields left unread
    bool IsUnread(int recNo, const QString &fieldName) const
    {
        const auto fields = FieldsOfRecord.constFind(recNo);
        return fields != FieldsOfRecord.cend() && fields->contains(fieldName, Qt::CaseInsensitive);
    }
};
// The start of a message naming them: "单元格" + " " + the cells joined with ", " (then
// ", ..." when there were more than named) + " ".
QString UnreadFormulaCellsText(const TUnreadSheetCells &unread);

// An import larger than this many cells (records × fields) is refused with a message.
inline constexpr qint64 MaxImportCells = 20000000;

// Titles are read from row 1 up to the first empty one; a title seen before is skipped (the
// first column wins; titles differing only in case count as the same, as field names do).
// Untyped, every field is a string of 4096 characters; typed, a title naming a property of
// the record class gets the field type of that property (RttiKindToFieldType), others are
// strings. Rows 2 to the last used row become records (an empty sheet row an empty record),
// each cell read as text: untyped as the field's text, typed through SetFieldFromText
// (empty text → null). A sheet without titles gives the plain message "列标题必须放在第一行。".
// A formula cell reads as the result the file stored with it. Where the file stores none
// (openpyxl, pandas and scripts write formulas so), the result is computed as the formula
// evaluator computes it (formulaeval.h) over the sheet's own cells; a formula it cannot
// compute leaves its field null and is answered in `unread`, or, without `unread`, named in
// a plain message after the import. Texts the reader cut to a cell's length are imported
// cut, and a plain message after the import names their cells.
// True when the dataset holds at least one record.
bool ReadExcelSheet(TExcelWorksheet &worksheet, TClientDataSet &dataSet, bool typed,
                    const QMetaObject *recordClass, TUnreadSheetCells *unread = nullptr);
bool ReadExcelSheetToDataSet(TExcelWorksheet &worksheet, TClientDataSet &dataSet);

// Reads the active sheet (sheetName empty) or the sheet of that name of the workbook file.
// A workbook already open in the running instance is read where it is open and stays open;
// any other file is read from the disk row by row straight into the dataset (the sheet is
// never held whole, so the import needs little more memory than the dataset it fills) and
// nothing is opened in the running instance. A missing file gives the plain message
// path + "\r\n" + "该文件不存在！", an unreadable one path + "\r\n" + "无法打开Excel文件！" +
// "\r\n\r\n" + the reason.
bool LoadExcelFileToDataSetEx(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                              const QMetaObject *recordClass, bool typed, TUnreadSheetCells *unread = nullptr);
bool LoadExcelFileToDataSet(const QString &fileName, const QString &sheetName, TClientDataSet &dataSet,
                            TUnreadSheetCells *unread = nullptr);
