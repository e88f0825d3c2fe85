#pragma once
// What the .xlsx fuzz targets share. Mutations of a zip file mostly break its checksums, so the
// XML inside is seldom reached; an input that does not begin like a zip file is therefore taken
// as the XML parts themselves, separated by lines "----", and packed here with the package's
// fixed frame ([Content_Types].xml and the root relationship to xl/workbook.xml).
#include "platform/spreadsheet/xlsxlimits.h"
#include "platform/spreadsheet/xlsxpackage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

inline const char *const XlsxFuzzRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Smaller than the reader's defaults so that one input cannot take seconds.
inline TXlsxReadLimits XlsxFuzzLimits()
{
    TXlsxReadLimits limits;
    limits.FileBytes = 1 << 20;
    limits.PartBytes = 8 << 20;
    limits.InflatedBytes = 16 << 20;
    limits.Entries = 200;
    limits.Sheets = 16;
    limits.Cells = 50000;
    limits.SharedStrings = 50000;
    limits.Styles = 2000;
    limits.MergedRanges = 2000;
    return limits;
}

// The input's parts in order; a part left out (or empty) is its default.
inline QList<QByteArray> XlsxFuzzParts(QByteArrayView input, const QList<QByteArray> &defaults)
{
    QList<QByteArray> parts(defaults.size());
    qsizetype index = 0;
    for (const QByteArray &line : input.toByteArray().split('\n')) {
        if (line == "----") {
            if (++index == defaults.size())
                break;
            continue;
        }
        parts[index] += line + '\n';
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].isEmpty())
            parts[i] = defaults[i];
    return parts;
}

// A package of the named parts behind the fixed frame.
inline QByteArray XlsxFuzzPackage(const std::vector<std::pair<QString, QByteArray>> &parts)
{
    TXlsxPackageWriter writer;
    writer.Add(QStringLiteral("[Content_Types].xml"), "<Types/>");
    writer.Add(QStringLiteral("_rels/.rels"), QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") +
                                                  XlsxFuzzRelationshipType +
                                                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    for (const auto &[name, bytes] : parts)
        writer.Add(name, bytes);
    return writer.Finish();
}
