#pragma once
// Reads an .xlsx workbook (Office Open XML, transitional or strict) into a TWorkbook: the
// worksheets with their values, the formatting TCellStyle holds, merged ranges, column
// widths, row heights and page margins, and pictures (PNG, JPEG or GIF) anchored to cells
// or placed on the sheet. Formulas give their last calculated value; a formula saved without
// one (openpyxl writes them so) is a cell without a value, named in the sheet's ReadNotes.
// A text longer than a cell holds is cut to XlsxMaxCellTextChars and named there too; column
// widths and row heights above a spreadsheet program's largest read as that largest. Charts,
// shapes, other pictures and chart sheets are skipped. Bad input of any kind throws EXlsxError naming the
// part and, where known, the byte offset; nothing in the file is trusted (see xlsxlimits.h).
// XML parts with a document type declaration are refused, so no entity is ever defined.
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxstyles.h"
#include "platform/spreadsheet/xlsxlimits.h"

#include <QByteArrayView>
#include <QString>

TWorkbook ReadXlsx(QByteArrayView bytes, const TXlsxReadLimits &limits = {});
// Throws EXlsxError also when the file cannot be opened or is larger than the limit.
TWorkbook ReadXlsxFile(const QString &fileName, const TXlsxReadLimits &limits = {});
