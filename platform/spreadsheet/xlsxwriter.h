#pragma once
// Writes a TWorkbook as an .xlsx file (Office Open XML, transitional) that Excel and
// LibreOffice open: values, the formatting of TCellStyle, merged ranges, column widths,
// row heights, page margins and paper size. Texts go to the shared-string table; dates are
// numbers with a date format ("yyyy-mm-dd", or with the time when they carry one) unless
// their style names a format of its own.
#include "platform/spreadsheet/workbook.h"

#include <QByteArray>
#include <QString>

// Throws EAppError for a workbook without sheets or when libzip fails.
QByteArray WriteXlsx(const TWorkbook &book);
// Written to a temporary file beside the target, then renamed over it; throws EAppError when
// the file cannot be written.
void WriteXlsxFile(const TWorkbook &book, const QString &fileName);
