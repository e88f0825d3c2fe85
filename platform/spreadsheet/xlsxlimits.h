#pragma once
// Limits of the .xlsx reader and the error it raises. A workbook file is outside input: the
// sizes and counts a zip directory or an XML part declare are never trusted, so every one of
// them is checked against these limits while the bytes are actually read. The limits sit
// well above anything a real business sheet reaches (Excel's own grid is 1,048,576 rows by
// 16,384 columns) and far below what would exhaust the memory of a desktop.
#include "platform/errors.h"

#include <QString>

// Excel's grid.
inline constexpr int XlsxMaxRows = 1048576;
inline constexpr int XlsxMaxColumns = 16384;
// Excel's limit on the text of one cell (UTF-16 code units).
inline constexpr int XlsxMaxCellTextChars = 32767;
// The widest column (characters) and the highest row (points) a spreadsheet program sets;
// larger sizes in a file are read and written as these.
inline constexpr double XlsxMaxColumnWidth = 255;
inline constexpr double XlsxMaxRowHeight = 409.5;
// Excel's limit on the text of one formula; a longer one read from a file is kept as none.
inline constexpr int XlsxMaxFormulaChars = 8192;
// Excel's limit on a sheet name.
inline constexpr int XlsxMaxSheetNameChars = 31;

struct TXlsxReadLimits {
    qint64 FileBytes = 256LL * 1024 * 1024;         // the zip file itself
    qint64 PartBytes = 512LL * 1024 * 1024;         // one inflated part
    qint64 InflatedBytes = 1024LL * 1024 * 1024;    // all parts read, together
    int Entries = 10000;                            // zip directory entries
    int Sheets = 256;                               // worksheets read
    qint64 Cells = 20000000;                        // cells of all sheets together
    int SharedStrings = 5000000;                    // entries of the shared-string table
    int Styles = 65536;                             // fonts, borders, formats, cell formats each
    int MergedRanges = 200000;                      // per sheet
    int Pictures = 10000;                           // pictures of all sheets together
};

// A workbook file that cannot be read: not a zip, a missing or damaged part, a value that
// breaks the format or one of the limits. part() names the zip entry (empty for the package
// itself); offset() is the byte offset within that part where known, else -1.
class EXlsxError : public EDecodeError {
public:
    EXlsxError(const QString &message, const QString &part = {}, qint64 offset = -1)
        : EDecodeError(part.isEmpty() ? message : part + QStringLiteral(": ") + message, offset), m_part(part)
    {
    }
    const QString &part() const { return m_part; }

private:
    QString m_part;
};
