/*
 * Parses and builds the "{n:name}suffix" placeholder text that ExcelPlaceholder writes and
 * ParseExcelCellTemplate reads back.
 */
#include "shell/excel/excelplaceholder.h"

void ParseExcelCellTemplate(const QString &cellText, int &kind, QString &suffix, QString &fieldName)
{
    // Cleared first, so every early return leaves an empty field name, meaning no placeholder.
    kind = 0;
    suffix.clear();
    fieldName.clear();
    // "{", one digit 0..4, ":", at least the closing brace.
    if (cellText.size() < 4 || cellText[0] != u'{')
        return;
    const QChar digit = cellText[1];
    if (digit < u'0' || digit > u'4' || cellText[2] != u':')
        return;
    const qsizetype close = cellText.indexOf(u'}', 3);
    if (close < 0)
        return;
    // Worked case: "{2:Qty}kg" gives close 6, kind 2, field "Qty" and suffix "kg".
    kind = digit.unicode() - u'0';
    fieldName = cellText.mid(3, close - 3);
    suffix = cellText.mid(close + 1);
}

QString ExcelPlaceholder(TExcelTemplateType kind, const QString &fieldName)
{
    return QStringLiteral("{%1:").arg(int(kind)) + fieldName + u'}';
}
