#pragma once
// The cell formats of an .xlsx workbook (its styles part) as TCellStyle values, index for
// index, with whether each shows its numbers as dates; and the number-format rules the
// reader and writer share.
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxlimits.h"

#include <QString>
#include <pugixml.hpp>
#include <vector>

struct TXlsxStyleTable {
    std::vector<TCellStyle> Styles; // by cell-format index
    std::vector<bool> IsDate;
};

// Reads the styleSheet element of the part; throws EXlsxError past the style limit.
TXlsxStyleTable ReadXlsxStyles(const pugi::xml_node &styleSheet, const QString &part, const TXlsxReadLimits &limits);

// Whether a number format shows a date or time ("yyyy-mm-dd", "h:mm", not "0.00" or "@").
bool IsDateNumberFormat(const QString &formatCode);
// The format code of a built-in number format id; empty for General and unknown ids.
QString BuiltinNumberFormat(int id);
