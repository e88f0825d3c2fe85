#pragma once
// Workbooks for the order-detail import, written by openpyxl (tests/orders/writeimportsheet.py
// run by Debian's python3, installed with python3-openpyxl) as a user's spreadsheet program
// would write them, plus files no spreadsheet reader can take.
#include "tests/support/outsidereaders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

inline bool OpenpyxlAvailable()
{
    static const bool available =
        RunOutsideProgram(DebianPython(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}).Ok();
    return available;
}

#define SKIP_WITHOUT_OPENPYXL()                                                                                    \
    do {                                                                                                           \
        if (!OpenpyxlAvailable())                                                                                  \
            GTEST_SKIP() << "python3-openpyxl is not installed (scripts/deps.sh lists it): no sheet can be written"; \
    } while (false)

// Rows of cells: a number becomes a numeric cell, a text a text cell, null an empty cell.
inline bool WriteImportSheet(const QString &path, const QJsonArray &rows)
{
    const QString script =
        QDir(qEnvironmentVariable("TESMORA_SOURCE_DIR")).filePath(QStringLiteral("tests/orders/writeimportsheet.py"));
    const TOutsideRun run = RunOutsideProgram(
        DebianPython(), {script, path, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
    if (!run.Ok()) {
        ADD_FAILURE() << "the sheet writer failed (exit " << run.ExitCode << "): " << run.Err.toStdString();
        return false;
    }
    return QFile::exists(path);
}

// A file with the workbook's extension that holds no workbook.
inline bool WriteDamagedWorkbook(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("PK\x03\x04 this is no workbook, only its first bytes") > 0;
}

// A file that begins like the legacy binary workbooks of old spreadsheet programs.
inline bool WriteLegacyWorkbook(const QString &path)
{
    QFile f(path);
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes += QByteArray(504, '\0');
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
