/*
 * Runs an embedded Python script through RunPythonJson that loads the workbook with openpyxl and
 * prints one JSON object per worksheet. OpenpyxlSheets passes the file name and a "1"/"0" flag as
 * the script's two arguments, and OpenpyxlCell searches one sheet object from that array. The
 * script alone builds the JSON shape, so its keys and the header's description must change
 * together.
 */
#include "tests/support/openpyxlworkbook.h"

#include "tests/support/outsidereaders.h"

namespace {

// Cells whose value is None are skipped, so empty cells never appear. The datetime check comes
// before the date check because a datetime is also a date. A datetime at exactly 00:00 prints as
// the date alone. Font colors whose rgb is not a string give "". Heights are keyed by the row
// number as text, because JSON keys must be strings. Merges are sorted so their order is stable.
const char *const DumpScript = R"PY(
import base64, datetime, json, sys
import openpyxl

def text(value):
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0, 0):
            return value.strftime("%Y-%m-%d")
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S")
    if isinstance(value, datetime.timedelta):
        return str(value)
    return value

def corner(marker):
    if marker is None:
        return None
    return [marker.col, marker.colOff, marker.row, marker.rowOff]

book = openpyxl.load_workbook(sys.argv[1], data_only=sys.argv[2] == "1")
sheets = []
for ws in book.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            entry = {"ref": c.coordinate, "type": c.data_type, "format": c.number_format,
                     "bold": bool(c.font.b), "size": c.font.sz,
                     "color": c.font.color.rgb if c.font.color is not None and isinstance(c.font.color.rgb, str) else ""}
            if c.data_type == "f":
                entry["formula"] = c.value
            else:
                entry["value"] = text(c.value)
            cells.append(entry)
    images = []
    for im in ws._images:
        a = im.anchor
        item = {"anchor": type(a).__name__, "data": base64.b64encode(im._data()).decode()}
        if hasattr(a, "_from"):
            item["from"] = corner(a._from)
        if getattr(a, "to", None) is not None:
            item["to"] = corner(a.to)
        if getattr(a, "pos", None) is not None:
            item["pos"] = [a.pos.x, a.pos.y]
        if getattr(a, "ext", None) is not None:
            item["ext"] = [a.ext.width, a.ext.height]
        images.append(item)
    sheets.append({
        "name": ws.title,
        "cells": cells,
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "images": images,
    })
print(json.dumps(sheets))
)PY";

} // namespace

QJsonArray OpenpyxlSheets(const QString &fileName, bool dataOnly)
{
    // The script compares argv[2] with "1", so "0" loads formulas rather than results. When the
    // script fails, the null document's array() is empty, and callers see no sheets.
    return RunPythonJson(QString::fromUtf8(DumpScript), {fileName, dataOnly ? QStringLiteral("1") : QStringLiteral("0")})
        .array();
}

QJsonObject OpenpyxlCell(const QJsonObject &sheet, const QString &ref)
{
    // This is a linear scan with an exact, case-sensitive text match, so "b3" never finds "B3".
    // The first match wins.
    for (const QJsonValue &c : sheet.value(QStringLiteral("cells")).toArray())
        if (c.toObject().value(QStringLiteral("ref")).toString() == ref)
            return c.toObject();
    return {};
}
