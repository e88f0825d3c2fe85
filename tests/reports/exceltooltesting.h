#pragma once
// Small builders and checks for the spreadsheet tools' tests: an input dataset of text
// columns as the sheet import makes it, and readable views of a built sheet.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/workbook.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

// The line over the voucher's date.
inline constexpr TBorderWeight DoubleTopLine = TBorderWeight::Double;

// Text columns named by the titles, one record per row (as the sheet import reads a sheet).
inline std::unique_ptr<TClientDataSet> MakeTextDataSet(const QStringList &titles, const std::vector<QStringList> &rows)
{
    auto ds = std::make_unique<TClientDataSet>();
    for (const QString &t : titles)
        ds->FieldDefs().Add(t, TFieldType::String, 4096);
    ds->CreateDataSet();
    for (const QStringList &row : rows) {
        ds->Append();
        for (int i = 0; i < titles.size() && i < row.size(); ++i)
            ds->Fields(i).SetAsString(row[i]);
        ds->Post();
    }
    ds->First();
    return ds;
}

// "B10=记账：" for every cell of the rows that shows something, in sheet order.
inline QStringList SheetCellsInRows(const TWorksheet &sheet, int firstRow, int lastRow)
{
    QStringList cells;
    for (const TSheetRow &row : sheet.Rows()) {
        if (row.Row < firstRow || row.Row > lastRow)
            continue;
        for (const TCell &cell : row.Cells) {
            const QString text = cell.Value.ToText();
            if (!text.isEmpty())
                cells << CellReference(row.Row, cell.Column) + u'=' + text;
        }
    }
    return cells;
}

inline void ExpectMerged(const TWorksheet &sheet, const QString &reference)
{
    TCellRange range;
    ASSERT_TRUE(ParseRangeReference(reference.toStdString(), range)) << reference.toStdString();
    const auto &merges = sheet.MergedRanges();
    EXPECT_NE(std::find(merges.begin(), merges.end(), range), merges.end())
        << reference.toStdString() << " is not merged";
}

// Merged, with a thin line along each outer edge.
inline void ExpectMergedAndFramed(const TWorksheet &sheet, const QString &reference)
{
    ExpectMerged(sheet, reference);
    TCellRange r;
    ASSERT_TRUE(ParseRangeReference(reference.toStdString(), r));
    for (int c = r.Column1; c <= r.Column2; ++c) {
        EXPECT_EQ(sheet.Style(r.Row1, c).BorderTop, TBorderWeight::Thin) << reference.toStdString() << " top " << c;
        EXPECT_EQ(sheet.Style(r.Row2, c).BorderBottom, TBorderWeight::Thin) << reference.toStdString() << " bottom " << c;
    }
    for (int row = r.Row1; row <= r.Row2; ++row) {
        EXPECT_EQ(sheet.Style(row, r.Column1).BorderLeft, TBorderWeight::Thin) << reference.toStdString() << " left";
        EXPECT_EQ(sheet.Style(row, r.Column2).BorderRight, TBorderWeight::Thin) << reference.toStdString() << " right";
    }
}

// Everything a sheet holds, as lines: cells with value kind and style, merges, widths,
// heights. Equal dumps are equal sheets.
inline QStringList SheetDump(const TWorksheet &sheet)
{
    QStringList lines;
    for (const TSheetRow &row : sheet.Rows())
        for (const TCell &cell : row.Cells) {
            const TCellStyle &s = sheet.Styles()[size_t(cell.Style)];
            lines << QStringLiteral("%1 %2 %3 b%4 f%5 h%6 v%7 w%8 %9%10%11%12")
                         .arg(CellReference(row.Row, cell.Column))
                         .arg(int(cell.Value.Kind))
                         .arg(cell.Value.ToText())
                         .arg(s.Bold)
                         .arg(s.FontSize)
                         .arg(int(s.Horizontal))
                         .arg(int(s.Vertical))
                         .arg(s.WrapText)
                         .arg(int(s.BorderLeft))
                         .arg(int(s.BorderTop))
                         .arg(int(s.BorderRight))
                         .arg(int(s.BorderBottom));
        }
    for (const TCellRange &m : sheet.MergedRanges())
        lines << QStringLiteral("merge ") + RangeReference(m);
    for (const auto &[c, w] : sheet.ColumnWidths)
        lines << QStringLiteral("width %1 %2").arg(c).arg(w);
    for (const auto &[r, h] : sheet.RowHeights)
        lines << QStringLiteral("height %1 %2").arg(r).arg(h);
    return lines;
}

// Progress windows that note, as each closes, the title and size it was shown with, and
// count those still open; installed for the life of the guard.
#include "foundation/progresswindow.h"

class TNotedProgressWindow final : public TNullProgressWindow {
public:
    TNotedProgressWindow(QStringList &shown, int &open) : m_shown(shown), m_open(open) {}
    void ShowWindow() override
    {
        TNullProgressWindow::ShowWindow();
        ++m_open;
    }
    void CloseWindow() override
    {
        if (Visible()) {
            m_shown << BaseCaption + QStringLiteral(" /%1").arg(Maximum());
            --m_open;
        }
        TNullProgressWindow::CloseWindow();
    }

private:
    QStringList &m_shown;
    int &m_open;
};

struct TNotedProgressWindows {
    QStringList Shown;
    int Open = 0;
    TNotedProgressWindows()
    {
        FreeProgressBarPool();
        SetProgressWindowFactory([this] { return std::make_unique<TNotedProgressWindow>(Shown, Open); });
    }
    ~TNotedProgressWindows()
    {
        SetProgressWindowFactory({});
        FreeProgressBarPool();
    }
};

// ---- workbook files as openpyxl makes and reads them
#include "tests/support/outsidereaders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

// Makes a workbook: argv[1] the file, argv[2] JSON [{"name", "rows": [[...], ...]}], the
// sheet of index argv[3] active; every sheet has a bold red A1 and a widened column B, so
// the file carries styles of its own that a rewrite must keep.
inline const char *const MakeWorkbookScript = R"PY(
import json, sys
import openpyxl
from openpyxl.styles import Font
book = openpyxl.Workbook()
book.remove(book.active)
for layout in json.loads(sys.argv[2]):
    ws = book.create_sheet(layout["name"])
    for row in layout["rows"]:
        ws.append(row)
    ws["A1"].font = Font(bold=True, color="FFFF0000")
    ws.column_dimensions["B"].width = 13
book.active = int(sys.argv[3])
book.save(sys.argv[1])
print("{}")
)PY";

// Reads a workbook back: the sheet names, and per sheet the cells with value, font,
// alignment and border styles, merges, custom widths and heights; then a hash of every zip
// entry.
inline const char *const DumpWorkbookScript = R"PY(
import hashlib, json, sys, zipfile
import openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1])
out = {"names": book.sheetnames, "sheets": {}, "parts": {}}
for ws in book.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            b = c.border
            if c.value is None and not any(s.style for s in (b.left, b.top, b.right, b.bottom)):
                continue
            cells[c.coordinate] = {
                "value": c.value, "bold": bool(c.font.b), "size": c.font.sz,
                "h": c.alignment.horizontal or "", "v": c.alignment.vertical or "", "wrap": bool(c.alignment.wrap_text),
                "border": [b.left.style or "", b.top.style or "", b.right.style or "", b.bottom.style or ""]}
    out["sheets"][ws.title] = {
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": {get_column_letter(i): d.width for d in ws.column_dimensions.values() if d.customWidth
                   for i in range(d.min or 1, (d.max or d.min or 1) + 1)},
        "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
    }
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        out["parts"][info.filename] = hashlib.sha256(z.read(info.filename)).hexdigest()
print(json.dumps(out, ensure_ascii=False))
)PY";


// A workbook of text sheets, each given as its rows (the first the titles).
inline bool MakeOpenpyxlWorkbook(const QString &file, const std::vector<std::pair<QString, std::vector<QStringList>>> &sheets,
                                 int active = 0)
{
    QJsonArray layout;
    for (const auto &[name, rows] : sheets) {
        QJsonArray cells;
        for (const QStringList &r : rows)
            cells.append(QJsonArray::fromStringList(r));
        layout.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("rows"), cells}});
    }
    RunPythonJson(QString::fromUtf8(MakeWorkbookScript),
                  {file, QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact)), QString::number(active)});
    return QFile::exists(file);
}

inline QJsonObject DumpOpenpyxlWorkbook(const QString &file)
{
    return RunPythonJson(QString::fromUtf8(DumpWorkbookScript), {file}).object();
}

inline QJsonObject Cell(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return dump[QStringLiteral("sheets")][sheet][QStringLiteral("cells")][ref].toObject();
}

inline QStringList Strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

inline QByteArray FileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
