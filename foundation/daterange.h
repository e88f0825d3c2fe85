#pragma once
// The named date ranges offered by every date search: today, yesterday, this and last week,
// month, quarter and year. Each maps a reference moment (callers pass ServerDateTime()) to
// the range's first and last moment; weeks run Monday to Sunday, a day ends at 23:59:59.
#include "foundation/datefunctions.h"

#include <QString>
#include <vector>

using TFunctionDatetimeRange_Format = TDateTime (*)(TDateTime);

struct TDatetimeRangeType {
    int Index = -1;  // position in the registry
    QString Caption; // translated display name
    QString Code;    // "Today", "ThisWeek", ...
    TFunctionDatetimeRange_Format RangeBeginFunction = nullptr;
    TFunctionDatetimeRange_Format RangeEndFunction = nullptr;
};

// The program-wide registry, in registration order.
std::vector<TDatetimeRangeType> &DatetimeRangeTypeList();

// Appends a range unless one with the same begin function is registered already.
void RegisterDateRange(const QString &code, const QString &caption, TFunctionDatetimeRange_Format begin,
                       TFunctionDatetimeRange_Format end);
// The ten ranges, captions translated; a second call adds nothing. True.
bool RegisterDateRanges(const TDateServices &services = DateServices());
// Copies the first range whose code equals the text exactly; leaves the record as it was when none does.
void FindDateRangeByCode(const QString &code, TDatetimeRangeType &record);
void ClearDateRanges(); // at shutdown
