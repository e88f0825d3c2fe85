#include "platform/spreadsheet/xlsxsheetreplace.h"

#include "platform/errors.h"

// Placeholder until the rewrite is built.
void WriteSheetsIntoWorkbookFile(const QString &fileName, const std::vector<const TWorksheet *> &)
{
    throw EAppError(QStringLiteral("not built yet: ") + fileName);
}
