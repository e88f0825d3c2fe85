#include "platform/spreadsheet/formularefs.h"

QString ShiftFormulaForRowInsertion(const QString &formula, const QString &, const QString &, int, int)
{
    return formula;
}

QString TranslateFormulaRows(const QString &formula, int)
{
    return formula;
}

QString ShiftRangeListForRowInsertion(const QString &ranges, int, int)
{
    return ranges;
}
