#pragma once
// A workbook file as openpyxl reads it, for comparing with what the program reads or meant
// to write. Every sheet as a JSON object:
//   "name", "cells": [{"ref", "type" (openpyxl's data type), "value" (text as the sheet import
//   reads it: numbers as JSON numbers, dates "yyyy-MM-dd" with " hh:mm:ss" when they carry a
//   time, times "hh:mm:ss", Booleans "TRUE"/"FALSE"), "formula" (with dataOnly false),
//   "format", "bold", "size", "color" ("FFRRGGBB" or "")}], "widths": {"A": w}, "heights":
//   {"2": h}, "merges": ["A1:B1"], "images": [{"anchor": "OneCellAnchor", "from": [col, colOff,
//   row, rowOff] (0-based), "to": [...], "pos": [x, y], "ext": [cx, cy] (EMU), "data": base64}]
// With dataOnly, formulas give their saved results (null when the file has none, left out).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

QJsonArray OpenpyxlSheets(const QString &fileName, bool dataOnly = true);
// The cell of that reference in one sheet object, an empty object when it has none.
QJsonObject OpenpyxlCell(const QJsonObject &sheet, const QString &ref);
