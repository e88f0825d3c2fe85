#include "platform/spreadsheet/formularefs.h"

#include <algorithm>
#include <vector>

#include "platform/spreadsheet/xlsxlimits.h"

#include <QStringList>

// The formula is scanned once, left to right. Everything that is not a reference is copied
// as it stands: string literals, error literals, function names (a name right before "("),
// structured table references (a name before "[" or a bracket group of its own), and names
// that only look like references (four or more column letters, columns beyond XFD, "R1C1",
// names with "_" or "."). A reference is a cell ("$B$4"), a range of two cells, of two whole
// rows ("3:5") or of two whole columns ("A:C"), optionally behind a sheet name.
//
// References into another workbook ("[1]Sheet1!A1") are never changed: the other workbook's
// rows did not move. References spanning several sheets ("Sheet1:Sheet3!A1") keep their rows
// on insertion, since which sheets lie between the two names is not known here; a copy moves
// their relative rows like any other reference.

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\' || c == u'?';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// One end of a reference: a cell, a whole row or a whole column.
struct TRefEnd {
    enum TKind { CellEnd, RowEnd, ColumnEnd } Kind = CellEnd;
    bool ColumnAbsolute = false, RowAbsolute = false;
    QString ColumnText; // the letters as written
    int Row = 0;

    QString Text() const
    {
        QString s;
        if (Kind != RowEnd) {
            if (ColumnAbsolute)
                s += u'$';
            s += ColumnText;
        }
        if (Kind != ColumnEnd) {
            if (RowAbsolute)
                s += u'$';
            s += QString::number(Row);
        }
        return s;
    }
};

// "$B$4", "B4", "$3", "3", "$C", "C": the whole of `text` or nothing.
bool ParseRefEnd(QStringView text, TRefEnd &end)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    end = {};
    bool dollar = i < n && text[i] == u'$';
    if (dollar)
        ++i;
    const qsizetype lettersAt = i;
    int column = 0;
    while (i < n && IsAsciiLetter(text[i])) {
        if (i - lettersAt == 3)
            return false; // four letters are beyond XFD: a name
        column = column * 26 + (text[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    const bool hasColumn = i > lettersAt;
    if (hasColumn) {
        if (column > XlsxMaxColumns)
            return false;
        end.ColumnAbsolute = dollar;
        end.ColumnText = text.mid(lettersAt, i - lettersAt).toString();
        dollar = i < n && text[i] == u'$';
        if (dollar)
            ++i;
    }
    const qsizetype digitsAt = i;
    while (i < n && IsAsciiDigit(text[i]))
        ++i;
    if (i != n)
        return false;
    const bool hasRow = i > digitsAt;
    if (!hasRow) {
        if (!hasColumn || dollar) // "$" with nothing after it
            return false;
        end.Kind = TRefEnd::ColumnEnd;
        return true;
    }
    if (text[digitsAt] == u'0' || i - digitsAt > 7)
        return false;
    end.Row = text.mid(digitsAt).toInt();
    if (end.Row > XlsxMaxRows)
        return false;
    end.RowAbsolute = dollar;
    end.Kind = hasColumn ? TRefEnd::CellEnd : TRefEnd::RowEnd;
    return true;
}

struct TRef {
    TRefEnd First, Last;
    bool IsRange = false;
};

qsizetype NameRunEnd(const QString &s, qsizetype i)
{
    while (i < s.size() && IsNameChar(s[i]))
        ++i;
    return i;
}

// A reference starting at `at`; `end` receives where it stops. A name run followed by "(" or
// "[" or "!" is a function, a table or a sheet, never a reference.
bool ParseRefAt(const QString &s, qsizetype at, qsizetype &end, TRef &ref)
{
    const auto endsToken = [&](qsizetype p) {
        return p >= s.size() || (s[p] != u'(' && s[p] != u'[' && s[p] != u'!');
    };
    const qsizetype firstEnd = NameRunEnd(s, at);
    if (firstEnd == at || !endsToken(firstEnd) ||
        !ParseRefEnd(QStringView(s).mid(at, firstEnd - at), ref.First))
        return false;
    if (firstEnd < s.size() && s[firstEnd] == u':') {
        const qsizetype secondEnd = NameRunEnd(s, firstEnd + 1);
        if (secondEnd > firstEnd + 1 && endsToken(secondEnd) &&
            ParseRefEnd(QStringView(s).mid(firstEnd + 1, secondEnd - firstEnd - 1), ref.Last) &&
            ref.Last.Kind == ref.First.Kind) {
            ref.IsRange = true;
            end = secondEnd;
            return true;
        }
    }
    if (ref.First.Kind != TRefEnd::CellEnd)
        return false; // a lone row number or column name is no reference
    end = firstEnd;
    return true;
}

QString RefText(const TRef &ref)
{
    return ref.IsRange ? ref.First.Text() + QLatin1Char(':') + ref.Last.Text() : ref.First.Text();
}

struct TMove {
    bool Insertion = true;
    int At = 0, Count = 0; // insertion
    int Delta = 0;         // translation
    // Instead of an insertion: ranges ending on this row grow by Count rows (on the row
    // itself, those whose last row is written with "$"), and the single cells of the row the
    // rewriter finds to be ranges where they stand.
    int GrowEndingAt = 0;
    TBlockFormula Where = TBlockFormula::Outside;
};

// The reference after the move, or "#REF!" when it left the grid. growCell: a single cell on
// the repeated row becomes the range of its block.
QString MovedRef(TRef ref, const TMove &move, bool growCell = false)
{
    TRefEnd *ends[] = {&ref.First, ref.IsRange ? &ref.Last : nullptr};
    if (ref.First.Kind == TRefEnd::ColumnEnd)
        return RefText(ref);
    if (move.GrowEndingAt > 0) {
        if (ref.IsRange) {
            TRefEnd &top = ref.First.Row <= ref.Last.Row ? ref.First : ref.Last;
            TRefEnd &bottom = &top == &ref.First ? ref.Last : ref.First;
            if (bottom.Row == move.GrowEndingAt && (move.Where != TBlockFormula::OnTheRow || bottom.RowAbsolute))
                bottom.Row = std::min(bottom.Row + move.Count, XlsxMaxRows);
        } else if (growCell && ref.First.Kind == TRefEnd::CellEnd && ref.First.Row == move.GrowEndingAt &&
                   move.GrowEndingAt < XlsxMaxRows) {
            ref.IsRange = true;
            ref.Last = ref.First;
            ref.Last.Row = std::min(ref.First.Row + move.Count, XlsxMaxRows);
        }
        return RefText(ref);
    }
    if (move.Insertion) {
        for (TRefEnd *e : ends)
            if (e && e->Row >= move.At)
                e->Row += move.Count;
        if (!ref.IsRange) {
            if (ref.First.Row > XlsxMaxRows)
                return QStringLiteral("#REF!");
        } else {
            // A range whose top was pushed off the grid is gone; one whose bottom was pushed
            // off keeps ending at the last row, as a range down to the sheet's end does.
            TRefEnd &top = ref.First.Row <= ref.Last.Row ? ref.First : ref.Last;
            TRefEnd &bottom = &top == &ref.First ? ref.Last : ref.First;
            if (top.Row > XlsxMaxRows)
                return QStringLiteral("#REF!");
            if (bottom.Row > XlsxMaxRows)
                bottom.Row = XlsxMaxRows;
        }
    } else {
        for (TRefEnd *e : ends) {
            if (!e || e->RowAbsolute)
                continue;
            const qint64 row = qint64(e->Row) + move.Delta;
            if (row < 1 || row > XlsxMaxRows)
                return QStringLiteral("#REF!");
            e->Row = int(row);
        }
    }
    return RefText(ref);
}

const char16_t *const ErrorLiterals[] = {u"#REF!", u"#N/A",   u"#DIV/0!", u"#VALUE!", u"#NAME?",
                                         u"#NUM!", u"#NULL!", u"#SPILL!", u"#CALC!",  u"#GETTING_DATA"};

qsizetype ErrorLiteralLength(const QString &s, qsizetype at)
{
    for (const char16_t *e : ErrorLiterals) {
        const QStringView v(e);
        if (QStringView(s).mid(at).startsWith(v, Qt::CaseInsensitive))
            return v.size();
    }
    return 0;
}

// Skips a bracket group starting at `at` ("[1]", "[Col]", "[[#This Row],[Col]]"); inside a
// table's column name "'" escapes the next character.
qsizetype BracketGroupEnd(const QString &s, qsizetype at)
{
    int depth = 0;
    qsizetype i = at;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\'' && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        ++i;
        if (c == u'[')
            ++depth;
        else if (c == u']' && --depth == 0)
            break;
    }
    return i;
}

// Which sheets a prefix names.
enum class TPrefixKind { None, Sheet, ManySheets, OtherWorkbook };

class TRewriter {
public:
    TRewriter(const QString &formula, const TMove &move, const QString &formulaSheet,
              const QString &editedSheet)
        : s(formula), move(move), formulaSheet(formulaSheet), editedSheet(editedSheet)
    {
    }

    QString Run()
    {
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == u'"')
                CopyStringLiteral();
            else if (c == u'#')
                Copy(i + qMax<qsizetype>(1, ErrorLiteralLength(s, i)));
            else if (c == u'\'')
                QuotedPrefix();
            else if (c == u'[')
                BracketGroup();
            else if (IsNameChar(c))
                NameRun();
            else
                Punctuation(c);
        }
        return out;
    }

private:
    const QString &s;
    const TMove move;
    const QString &formulaSheet, &editedSheet;
    qsizetype i = 0;
    QString out;
    // The parentheses and array braces open at the scan's position: the function a "(" calls
    // (upper case; empty for a plain group or a brace) and the argument the scan is in.
    struct TGroup {
        QString Function;
        int Argument = 0;
    };
    std::vector<TGroup> groups;
    QString calledFunction; // the name just copied when a "(" follows it

    void Punctuation(QChar c)
    {
        if (move.GrowEndingAt <= 0) {
            // Only a repeated row reads where its references stand.
        } else if (c == u'(' || c == u'{') {
            groups.push_back({c == u'(' ? calledFunction : QString(), 0});
        } else if ((c == u')' || c == u'}') && !groups.empty()) {
            groups.pop_back();
        } else if (c == u',' && !groups.empty()) {
            ++groups.back().Argument;
        }
        calledFunction.clear();
        Copy(i + 1);
    }

    // Whether a single cell written from `from` to `to` stands where an aggregate reads a
    // range: a whole argument of SUM and its kind, a range argument of SUBTOTAL or SUMIF, or
    // anywhere inside SUMPRODUCT (its arguments are arrays).
    bool ReadAsRange(qsizetype from, qsizetype to) const
    {
        if (move.GrowEndingAt <= 0)
            return false;
        if (move.Where == TBlockFormula::ChartSeries)
            return true;
        if (move.Where != TBlockFormula::Outside || groups.empty())
            return false;
        for (const TGroup &g : groups)
            if (g.Function == u"SUMPRODUCT")
                return true;
        qsizetype before = from - 1, after = to;
        while (before >= 0 && s[before].isSpace())
            --before;
        while (after < s.size() && s[after].isSpace())
            ++after;
        if (before < 0 || (s[before] != u'(' && s[before] != u',') || after >= s.size() ||
            (s[after] != u')' && s[after] != u','))
            return false;
        const TGroup &g = groups.back();
        if (g.Function == u"SUM" || g.Function == u"AVERAGE" || g.Function == u"COUNT" || g.Function == u"MAX" ||
            g.Function == u"MIN")
            return true;
        if (g.Function == u"SUBTOTAL")
            return g.Argument >= 1;
        if (g.Function == u"SUMIF")
            return g.Argument == 0 || g.Argument == 2;
        return false;
    }

    void Copy(qsizetype to)
    {
        out += QStringView(s).mid(i, to - i);
        i = to;
    }

    void CopyStringLiteral()
    {
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == u'"') {
                if (j + 1 < s.size() && s[j + 1] == u'"') {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        Copy(j);
    }

    // 'My Sheet'!A1, 'It''s'!A1, 'Sheet1:Sheet3'!A1, '[1]Sheet1'!A1
    void QuotedPrefix()
    {
        qsizetype j = i + 1;
        QString name;
        while (j < s.size()) {
            if (s[j] == u'\'') {
                if (j + 1 < s.size() && s[j + 1] == u'\'') {
                    name += u'\'';
                    j += 2;
                    continue;
                }
                break;
            }
            name += s[j++];
        }
        if (j >= s.size() || j + 1 >= s.size() || s[j + 1] != u'!') {
            Copy(qMin(j + 1, s.size()));
            return;
        }
        TPrefixKind kind = TPrefixKind::Sheet;
        if (name.startsWith(u'['))
            kind = TPrefixKind::OtherWorkbook;
        else if (name.contains(u':')) // sheet names cannot hold ":"
            kind = TPrefixKind::ManySheets;
        Reference(j + 2, kind, name);
    }

    // [1]Sheet1!A1, [1]!Name, or a table's own column [@Col]
    void BracketGroup()
    {
        const qsizetype groupEnd = BracketGroupEnd(s, i);
        const qsizetype nameEnd = NameRunEnd(s, groupEnd);
        if (nameEnd < s.size() && s[nameEnd] == u'!') {
            Reference(nameEnd + 1, TPrefixKind::OtherWorkbook, {});
            return;
        }
        Copy(groupEnd);
    }

    void NameRun()
    {
        const qsizetype runEnd = NameRunEnd(s, i);
        const QChar next = runEnd < s.size() ? s[runEnd] : QChar();
        if (next == u'(') {
            if (move.GrowEndingAt > 0)
                calledFunction = s.mid(i, runEnd - i).toUpper();
            Copy(runEnd); // function name
            return;
        }
        if (next == u'[') {
            Copy(BracketGroupEnd(s, runEnd)); // Table1[Col]
            return;
        }
        if (next == u'!') {
            Reference(runEnd + 1, TPrefixKind::Sheet, s.mid(i, runEnd - i));
            return;
        }
        if (next == u':') {
            const qsizetype secondEnd = NameRunEnd(s, runEnd + 1);
            if (secondEnd > runEnd + 1 && secondEnd < s.size() && s[secondEnd] == u'!') {
                Reference(secondEnd + 1, TPrefixKind::ManySheets, {});
                return;
            }
        }
        Reference(i, TPrefixKind::None, {});
    }

    // The prefix runs from i to refAt; the reference (if any) starts at refAt.
    void Reference(qsizetype refAt, TPrefixKind kind, const QString &sheet)
    {
        const qsizetype prefixAt = i;
        qsizetype refEnd = 0;
        TRef ref;
        if (!ParseRefAt(s, refAt, refEnd, ref)) {
            // A defined name behind a sheet ("Sheet1!Total"), "Sheet1!#REF!" or a plain name.
            Copy(kind == TPrefixKind::None ? NameRunEnd(s, i) : refAt);
            return;
        }
        Copy(refAt);
        const QStringView written = QStringView(s).mid(refAt, refEnd - refAt);
        i = refEnd;
        if (!Moves(kind, sheet)) {
            out += written;
            return;
        }
        out += MovedRef(ref, move, !ref.IsRange && ReadAsRange(prefixAt, refEnd));
    }

    bool Moves(TPrefixKind kind, const QString &sheet) const
    {
        switch (kind) {
        case TPrefixKind::OtherWorkbook:
            return false;
        case TPrefixKind::ManySheets:
            return !move.Insertion;
        case TPrefixKind::Sheet:
            return !move.Insertion || sheet.compare(editedSheet, Qt::CaseInsensitive) == 0;
        case TPrefixKind::None:
            return !move.Insertion || formulaSheet.compare(editedSheet, Qt::CaseInsensitive) == 0;
        }
        return false;
    }
};

} // namespace

QString ShiftFormulaForRowInsertion(const QString &formula, const QString &formulaSheet,
                                    const QString &editedSheet, int at, int count)
{
    if (count <= 0 || at < 1)
        return formula;
    TMove move;
    move.At = at;
    move.Count = count;
    return TRewriter(formula, move, formulaSheet, editedSheet).Run();
}

QString GrowRangesEndingAtRow(const QString &formula, const QString &formulaSheet, const QString &editedSheet,
                              int row, int count, TBlockFormula where)
{
    if (count <= 0 || row < 1)
        return formula;
    TMove move;
    move.GrowEndingAt = row;
    move.Count = count;
    move.Where = where;
    return TRewriter(formula, move, formulaSheet, editedSheet).Run();
}

QString TranslateFormulaRows(const QString &formula, int rowDelta)
{
    if (rowDelta == 0)
        return formula;
    TMove move;
    move.Insertion = false;
    move.Delta = rowDelta;
    return TRewriter(formula, move, {}, {}).Run();
}

QString ShiftRangeListForRowInsertion(const QString &ranges, int at, int count)
{
    if (count <= 0 || at < 1)
        return ranges;
    TMove move;
    move.At = at;
    move.Count = count;
    QStringList kept;
    for (const QString &item : ranges.split(u' ', Qt::SkipEmptyParts)) {
        qsizetype end = 0;
        TRef ref;
        if (!ParseRefAt(item, 0, end, ref) || end != item.size()) {
            kept << item;
            continue;
        }
        const QString moved = MovedRef(ref, move);
        if (moved != QLatin1String("#REF!")) // an area pushed off the grid is gone
            kept << moved;
    }
    return kept.join(u' ');
}
