/*
 * Parses and rewrites the plain range lists and formula references of a sheet, and moves the rows
 * of the note boxes in a legacy drawing. A range list is split on blanks, and each item is parsed
 * into one or two corners that record every "$". The rows go through a mapping, and the corners
 * are written back with cornerText; items that do not parse pass through unchanged. Formulas are
 * scanned token by token: quoted and bracketed parts are copied whole, and only the relative
 * columns of reference-like tokens move. VML drawings are edited as text with regular expressions,
 * one shape's data block at a time.
 */
#include "platform/spreadsheet/xlsxeditranges.h"

#include "platform/spreadsheet/xlsxlimits.h"

#include <QRegularExpression>
#include <QStringList>
#include <string>

namespace {

// One corner of a range: "$B$4", "B", "4".
struct TCorner {
    // The flags record a "$" before each part, so cornerText writes the corner back exactly as it
    // was read.
    bool ColumnAbsolute = false, RowAbsolute = false;
    int Column = 0; // 0: none (a whole-row range)
    int Row = 0;    // 0: none (a whole-column range)
};

// Base 26 with no zero digit: "A" is 1, "Z" 26, "AA" 27 (1*26+1), "XFD" 16384 (24*676+6*26+4).
// Lowercase letters count via toUpper. Anything else gives 0: an empty text, more than three
// letters, a non-letter, or a column past XlsxMaxColumns ("XFE" is 16385).
int columnFromLetters(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (const QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        column = column * 26 + (u - u'A' + 1);
    }
    return column <= XlsxMaxColumns ? column : 0;
}

// Reads an optional "$", ASCII letters, an optional "$" and ASCII digits, and the text must end
// there. "$B$4" gives column 2 and row 4, both absolute; "4" gives row 4 with no column; "$$4",
// "B$", "B4x" and "$" fail. The corner is filled in place and never reset, so callers pass a fresh
// TCorner.
bool parseCorner(QStringView s, TCorner &c)
{
    qsizetype i = 0;
    if (i < s.size() && s[i] == u'$') {
        c.ColumnAbsolute = true;
        ++i;
    }
    const qsizetype lettersFrom = i;
    while (i < s.size() && s[i].isLetter() && s[i].unicode() < 128)
        ++i;
    if (i > lettersFrom) {
        c.Column = columnFromLetters(s.mid(lettersFrom, i - lettersFrom));
        if (c.Column == 0)
            return false;
    } else if (c.ColumnAbsolute) {
        // "$4": the "$" belongs to the row.
        c.ColumnAbsolute = false;
        c.RowAbsolute = true;
    }
    if (i < s.size() && s[i] == u'$') {
        if (c.RowAbsolute || c.Column == 0)
            return false;
        c.RowAbsolute = true;
        ++i;
    }
    const qsizetype digitsFrom = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    if (i != s.size())
        return false;
    if (i > digitsFrom) {
        bool ok = false;
        // toInt reports failure for digit runs too long for an int, so an overlong row number
        // fails here instead of wrapping.
        const int row = s.mid(digitsFrom, i - digitsFrom).toInt(&ok);
        if (!ok || row < 1 || row > XlsxMaxRows)
            return false;
        c.Row = row;
    } else if (c.RowAbsolute) {
        return false;
    }
    return c.Column != 0 || c.Row != 0;
}

// The inverse of parseCorner; a missing column or row is simply left out, so a whole-row corner
// prints as "3" or "$3".
QString cornerText(const TCorner &c)
{
    QString s;
    if (c.Column) {
        if (c.ColumnAbsolute)
            s += u'$';
        s += ColumnLetters(c.Column);
    }
    if (c.Row) {
        if (c.RowAbsolute)
            s += u'$';
        s += QString::number(c.Row);
    }
    return s;
}

// Pair is false for an item without a colon; B is only meaningful when it is set.
struct TRange {
    TCorner A, B;
    bool Pair = false;
};

// An item without a colon must be a full cell: "B4" is accepted, but "B" or "4" alone are
// rejected. With a colon, both corners must be of the same kind: "A1:C3", "A:C" and "3:5" pass,
// "A1:C" fails. A second colon lands in B's text and makes its parse fail.
bool parseRange(QStringView s, TRange &r)
{
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0) {
        // A single corner is a cell.
        return parseCorner(s, r.A) && r.A.Column && r.A.Row;
    }
    r.Pair = true;
    if (!parseCorner(s.left(colon), r.A) || !parseCorner(s.mid(colon + 1), r.B))
        return false;
    // Both corners of one kind: cells, whole columns or whole rows.
    return (r.A.Column != 0) == (r.B.Column != 0) && (r.A.Row != 0) == (r.B.Row != 0);
}

} // namespace

// Items that do not parse, and whole-column items (no row in A), are kept as text. Kept items are
// rejoined with single blanks, so runs of blanks collapse.
QString MapRangeListRows(const QString &ranges, const TRowMapping &mapping)
{
    const QStringList items = ranges.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &item : items) {
        TRange r;
        if (!parseRange(item, r) || r.A.Row == 0) {
            out << item;
            continue;
        }
        // For a single cell, last is A itself, so the mapping's second row is what finally stays
        // in A.
        TCorner &last = r.Pair ? r.B : r.A;
        // The mapping always gets the lower row first. For "C9:B4" it gets rows 4 and 9, and the
        // results go back into B and A, so a reversed range stays reversed.
        const bool swapped = r.Pair && r.B.Row < r.A.Row;
        const int row1 = swapped ? r.B.Row : r.A.Row;
        const int row2 = swapped ? r.A.Row : last.Row;
        const auto mapped = mapping(row1, row2);
        if (!mapped)
            continue;
        if (swapped) {
            r.B.Row = mapped->first;
            r.A.Row = mapped->second;
        } else {
            r.A.Row = mapped->first;
            last.Row = mapped->second;
        }
        out << (r.Pair ? cornerText(r.A) + u':' + cornerText(r.B) : cornerText(r.A));
    }
    return out.join(u' ');
}

// Computed in long long so that row + count cannot overflow an int. With at=5 and count=3: rows
// 2..4 stay, 5..9 become 8..12, and 3..6 grows to 3..9. The range is dropped only when its first
// row passes XlsxMaxRows; a last row past it is cut to XlsxMaxRows.
std::optional<std::pair<int, int>> RowsAfterInsertion(int row1, int row2, int at, int count)
{
    const long long first = row1 >= at ? (long long)row1 + count : row1;
    long long last = row2 >= at ? (long long)row2 + count : row2;
    if (first > XlsxMaxRows)
        return std::nullopt;
    if (last > XlsxMaxRows)
        last = XlsxMaxRows;
    return std::pair<int, int>(int(first), int(last));
}

QString ShiftRangeListRows(const QString &ranges, int at, int count)
{
    return MapRangeListRows(ranges, [&](int a, int b) { return RowsAfterInsertion(a, b, at, count); });
}

// A negative delta moves ranges up. Nothing is clamped: with delta -3, "B2:C5" has a first row of
// -1 and is dropped.
QString MoveRangeListRows(const QString &ranges, int delta)
{
    return MapRangeListRows(ranges, [&](int a, int b) -> std::optional<std::pair<int, int>> {
        const long long first = (long long)a + delta, last = (long long)b + delta;
        if (first < 1 || last > XlsxMaxRows)
            return std::nullopt;
        return std::pair<int, int>(int(first), int(last));
    });
}

// Whole rows and whole columns are skipped because A lacks a column or a row, and parseRange
// guarantees that B is of the same kind. The corners reach MakeCellRange in the order they were
// written.
std::vector<TCellRange> ParseRangeList(const QString &ranges)
{
    std::vector<TCellRange> out;
    for (const QString &item : ranges.split(u' ', Qt::SkipEmptyParts)) {
        TRange r;
        if (!parseRange(item, r) || !r.A.Column || !r.A.Row)
            continue;
        const TCorner &b = r.Pair ? r.B : r.A;
        out.push_back(MakeCellRange(r.A.Row, r.A.Column, b.Row, b.Column));
    }
    return out;
}

namespace {

// The characters that make up one token, so that "$B$4", "Sheet1" or "a.b" are read whole, and a
// reference glued to a longer name is never split off.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'$' || c == u'_' || c == u'.' || c == u'\\';
}

// A token of a formula that is a reference corner gets its relative column moved; other
// tokens come back as they are. Whole columns only count beside a ":" (a lone "A" may be a
// name).
QString moveColumnToken(const QString &token, int delta, bool besideColon)
{
    TCorner c;
    // A lone column such as "A" counts only beside a colon, so the "A" and "C" of "A:C" move but a
    // name "A" does not. Row-only tokens never get here, because they start with a digit.
    if (!parseCorner(token, c) || c.Column == 0 || (c.Row == 0 && !besideColon))
        return token;
    if (c.ColumnAbsolute)
        return token;
    // Moving off the grid gives "#REF!": "A1" moved by -1 would be column 0.
    const long long column = (long long)c.Column + delta;
    if (column < 1 || column > XlsxMaxColumns)
        return QStringLiteral("#REF!");
    c.Column = int(column);
    return cornerText(c);
}

} // namespace

// Scans left to right and builds a new string. With delta 2, "SUM(Sheet1!A1:B2)" becomes
// "SUM(Sheet1!C1:D2)": "SUM" is kept before "(", "Sheet1" before "!", and "A1" and "B2" move.
QString TranslateFormulaColumns(const QString &formula, int delta)
{
    if (delta == 0)
        return formula;
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'\'' || c == u'[') {
            // Quoted text, a quoted sheet name or a bracketed part: copied whole (a doubled
            // quote stays inside).
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == close) {
                    // In quoted text a doubled quote does not close it, so 'It''s' is copied as
                    // one piece. A bracket closes at its first "]". An unclosed part is copied to
                    // the end through the min() below.
                    if (close != u']' && j + 1 < n && formula[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            out += QStringView(formula).mid(i, j - i);
            i = j;
            continue;
        }
        if (isNameChar(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(formula[j]))
                ++j;
            const QString token = formula.mid(i, j - i);
            const bool sheetName = j < n && formula[j] == u'!';
            const bool call = j < n && formula[j] == u'(';
            // The check looks on both sides of the token, so both ends of "A:C" count. Tokens
            // starting with a digit (numbers such as "3.5", rows as in "3:5") are copied unchanged
            // by the branch below.
            const bool besideColon = (j < n && formula[j] == u':') || (i > 0 && formula[i - 1] == u':');
            // A token right after a letter or digit is part of something longer (never here,
            // as tokens are read whole) and one starting with a digit is a number.
            if (sheetName || call || c.isDigit())
                out += token;
            else
                out += moveColumnToken(token, delta, besideColon);
            i = j;
            continue;
        }
        // Operators, commas, blanks, "!" and ":" are copied one character at a time.
        out += c;
        ++i;
    }
    return out;
}

namespace {
// Each match of the pattern replaced by what `edit` makes of it.
template <typename F>
QString replaceEach(const QString &text, const QRegularExpression &pattern, F edit)
{
    // Text between matches is copied verbatim, each match is replaced by edit's result, and the
    // tail after the last match is appended. Without a match the text comes back unchanged.
    QString out;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += edit(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}
} // namespace

// <x:Row> counts from 0, so moved() compares row0+1, the 1-based row, with at, and caps moved rows
// at XlsxMaxRows-1, the last 0-based row. With at=5 and count=2, Row 4 (sheet row 5) becomes 6,
// while Row 3 stays.
QString ShiftLegacyDrawingRows(const QString &vml, int at, int count)
{
    // The lazy ".*?" together with DotMatchesEverything makes each match end at its own closing
    // tag, even across lines.
    static const QRegularExpression clientData(
        QStringLiteral("<(?:[\\w.-]+:)?ClientData\\b.*?</(?:[\\w.-]+:)?ClientData>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rowTag(QStringLiteral("(<(?:[\\w.-]+:)?Row>\\s*)(\\d+)(\\s*</(?:[\\w.-]+:)?Row>)"));
    static const QRegularExpression anchorTag(
        QStringLiteral("(<(?:[\\w.-]+:)?Anchor>)([^<]*)(</(?:[\\w.-]+:)?Anchor>)"));
    const auto moved = [&](long long row0) {
        return row0 + 1 >= at ? std::min<long long>(row0 + count, XlsxMaxRows - 1) : row0;
    };
    // Each shape's data block names its cell's row; its box moves by as much as the cell.
    return replaceEach(vml, clientData, [&](const QRegularExpressionMatch &block) {
        const QString text = block.captured(0);
        // Only the first Row tag of a block decides the shift. Blocks without a Row tag, or whose
        // row does not move, come back unchanged.
        const QRegularExpressionMatch row = rowTag.match(text);
        if (!row.hasMatch())
            return text;
        const long long from = row.captured(2).toLongLong(), to = moved(from);
        if (to == from)
            return text;
        QString out = replaceEach(text, rowTag, [&](const QRegularExpressionMatch &m) {
            return m.captured(1) + QString::number(to) + m.captured(3);
        });
        return replaceEach(out, anchorTag, [&](const QRegularExpressionMatch &m) {
            QStringList values = m.captured(2).split(u',');
            // Fields 2 and 6 of an eight-field anchor are its top and bottom rows. They move by
            // the same difference as the Row tag and are capped the same way. Fields that are not
            // integers, and anchors with another field count, are rejoined unchanged.
            if (values.size() == 8) {
                for (int i : {2, 6}) {
                    bool ok = false;
                    const long long v = values[i].trimmed().toLongLong(&ok);
                    if (ok)
                        values[i] = u' ' + QString::number(std::min<long long>(v + (to - from), XlsxMaxRows - 1));
                }
            }
            return m.captured(1) + values.join(u',') + m.captured(3);
        });
    });
}
