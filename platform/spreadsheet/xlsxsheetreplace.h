#pragma once
// Writing result sheets into a workbook file that belongs to the user: the package is
// rewritten from the file as it is on disk, only the given sheets are replaced (same name)
// or added (before the active sheet), and every other part is copied unchanged.
#include "platform/spreadsheet/workbook.h"

#include <QString>
#include <vector>

// Replaces or adds the sheets by name. A replaced sheet keeps its place and its column
// widths where the new sheet sets none; its own relationships are dropped. Workbook,
// relationships, content types and styles are updated, the calculation chain dropped.
// Written to a temporary file beside the target, then renamed over it; throws EAppError
// (the file unchanged) on any failure.
void WriteSheetsIntoWorkbookFile(const QString &fileName, const std::vector<const TWorksheet *> &sheets);
