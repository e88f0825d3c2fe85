#pragma once
// Writing result sheets into a workbook file that belongs to the user: the package is
// rewritten from the file as it is on disk, only the given sheets are replaced (same name)
// or added (before the active sheet), and every other part is copied unchanged.
#include "platform/spreadsheet/workbook.h"

#include <QString>
#include <functional>
#include <vector>

// Replaces or adds the sheets by name (compared as a spreadsheet program compares sheet names,
// without regard to case). A replaced sheet keeps its place and its column widths where the
// new sheet sets none; its own relationships are dropped. A new sheet goes before the active
// sheet, as a spreadsheet program places a sheet it adds; several new sheets keep the order
// given. The sheet that was active stays the active one (its tab stays the only selected
// tab, so the user finds the workbook as it was, with the results beside the sheet they came
// from). Workbook (sheets, defined names of later sheets, the active tab), relationships,
// content types and styles (the new cell formats appended after the file's own, which stay
// as they are) are updated, the calculation chain dropped and the formulas of the other sheets
// marked for computing when the file is next opened. Texts go inline into the new sheets, so
// the string table of the file stays unchanged. Every other part (other sheets, pictures,
// charts, macros, document properties) goes over byte for byte as stored in the zip.
// Written to a temporary file beside the target, then renamed over it. Throws EAppError (the
// file unchanged) on any failure, and refuses a file that another program holds open (its
// lock file lies beside it).
void WriteSheetsIntoWorkbookFile(const QString &fileName, const std::vector<const TWorksheet *> &sheets);

// The same on a package in memory: the rewritten package. Throws EAppError (EXlsxError for a
// package that cannot be read).
QByteArray WriteSheetsIntoWorkbook(const QByteArray &package, const std::vector<const TWorksheet *> &sheets);

// The lock file another spreadsheet program keeps beside the workbook while it has it open
// (LibreOffice's ".~lock.<name>#", Excel's "~$<name>" or, for longer names, "~$" in place of
// the first two characters); empty when there is none.
QString WorkbookLockFile(const QString &fileName);

// For tests: called once the new package is written to the temporary file, before it is
// renamed over the workbook; what it throws fails the write like any other error. An empty
// function removes the hook.
void SetWorkbookRewriteBeforeRename(std::function<void()> hook);
