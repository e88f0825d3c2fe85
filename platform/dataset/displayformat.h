#pragma once
// The display formats a field may carry, as the platform reads them.
//
// Numbers: up to three sections "positive;negative;zero"; in a section "0" is a
// digit always shown, "#" a digit shown when significant, the first "." the
// decimal point, any "," before it turns on thousands grouping, text in quotes
// and every other character is shown as it stands (so "******" shows only
// stars). The value is rounded half away from zero to the decimals the section
// allows.
// Date-times: yyyy yy mm m dd d hh h nn n ss s zzz (an "m" right after an hour
// means minutes), quoted text and other characters as they stand; letters are
// read without regard to case.
#include <QString>

QString FormatFloatText(const QString &format, double value);
QString FormatDateTimeText(const QString &format, double value);
