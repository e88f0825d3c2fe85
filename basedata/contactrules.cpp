#include "basedata/contactrules.h"

bool IsNextContactNotDue(const TDataRow &row, TDateTime now)
{
    TDateTime next = 0;
    const QVariant value = row.value(QStringLiteral("NextContactDatetime"));
    if (!value.isValid() || !TryTextToDateTime(value, next))
        return true;
    if (next >= now)
        return true;
    return row.value(QStringLiteral("NextContactFinishFlag")).toBool();
}
