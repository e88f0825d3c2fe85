#include "basedata/contactrules.h"

#include "shell/map/recordcounters.h"

bool IsNextContactNotDue(const TDataRow &row, TDateTime now)
{
    // The list's colouring and the map's count share one rule.
    return IsNextContactNotDueAt(row.dataSet(), row.viewPos(), now);
}
