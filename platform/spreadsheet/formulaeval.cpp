/*
 * Computes a formula's value with a recursive-descent parser that evaluates as it reads, taking
 * cell values through TFormulaCells. Anything outside the supported forms or values throws
 * TNoResult, and only EvaluateFormula catches it, turning it into no result. A defined name is
 * evaluated by a nested TEvaluator that shares the same cells and memo, one level deeper. With a
 * TFormulaMemo, area walks and function results are cached under text keys, failures included, so
 * a range that many formulas read is walked once.
 */
#include "platform/spreadsheet/formulaeval.h"

#include "platform/spreadsheet/xlsxlimits.h"

#include <cmath>
#include <vector>

namespace {

// Thrown wherever the formula leaves what is computed here; caught once, at the top.
struct TNoResult {};

// Unwinds every level of parsing and evaluation at once; [[noreturn]] lets callers end without a
// return statement after it.
[[noreturn]] void noResult()
{
    throw TNoResult{};
}

// A range larger than this is not walked cell by cell.
constexpr long long MaxAreaCells = 1'000'000;
// Defined names that name other names: this deep at most.
constexpr int MaxNameDepth = 8;

// LibreOffice's test for two values that differ only by rounding: within 2^-48 of both.
bool approxEqual(double a, double b)
{
    if (a == b)
        return true;
    // Once one operand is zero and the other is not, no relative tolerance can make them equal.
    if (a == 0.0 || b == 0.0)
        return false;
    const double d = std::fabs(a - b);
    // Operands of huge opposite size can give an infinite difference, which never counts as equal.
    if (!std::isfinite(d))
        return false;
    // 16777216 is 2^24, so e48 is 2^-48, and the difference must be below that fraction of each
    // operand.
    constexpr double e48 = 1.0 / (16777216.0 * 16777216.0);
    return d < std::fabs(a) * e48 && d < std::fabs(b) * e48;
}

// Addition and subtraction as LibreOffice does them: operands that cancel give exactly 0
// rather than the rounding left over (0.3 - 0.1 - 0.2 is 0, not -2.8e-17).
double approxAdd(double a, double b)
{
    // Only operands of opposite sign can cancel in an addition.
    if (((a < 0.0 && b > 0.0) || (b < 0.0 && a > 0.0)) && approxEqual(a, -b))
        return 0.0;
    return a + b;
}

double approxSub(double a, double b)
{
    // Only operands of the same sign can cancel in a subtraction.
    if (((a < 0.0 && b < 0.0) || (a > 0.0 && b > 0.0)) && approxEqual(a, b))
        return 0.0;
    return a - b;
}

// Neumaier's compensated sum, which LibreOffice's SUM and AVERAGE use: the rounding of each
// addition is kept aside and added back at the end.
class TCompensatedSum {
public:
    void Add(double x)
    {
        const double t = m_sum + x;
        // The larger of the running sum and x keeps its digits in t, and the part of the smaller
        // one lost to rounding is recovered into m_error. For example, with a sum of 1e17 and x =
        // 1, t stays 1e17 and the error gains (1e17 - 1e17) + 1 = 1.
        if (std::fabs(m_sum) >= std::fabs(x))
            m_error += (m_sum - t) + x;
        else
            m_error += (x - t) + m_sum;
        m_sum = t;
    }
    double Get() const
    {
        const double total = m_sum + m_error;
        // If adding the correction gives infinity or NaN, the uncorrected sum is returned.
        if (!std::isfinite(total))
            return m_sum;
        return total;
    }

private:
    double m_sum = 0, m_error = 0;
};

struct TArea {
    QString Sheet;
    TCellRange Cells;
};

// What an operand of the formula is: a number, or a reference to one area of cells.
struct TOperand {
    // When IsReference is set only Area has meaning; otherwise only Number does.
    bool IsReference = false;
    double Number = 0;
    TArea Area;
};

bool isNameChar(QChar c)
{
    // "$" is included so that an absolute reference such as $B$7 scans as one run, together with
    // names and function names.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "B7", "$B$7", "b$7": the whole text as a cell; false for anything else.
bool parseCell(QStringView text, int &row, int &column)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'$')
        ++i;
    const qsizetype letters = i;
    column = 0;
    // At most three letters are taken; a fourth one is left over and fails the end-of-text check
    // below.
    while (i < n && isAsciiLetter(text[i]) && i - letters < 3)
        column = column * 26 + (text[i++].toUpper().unicode() - u'A' + 1);
    if (i == letters || column > XlsxMaxColumns)
        return false;
    if (i < n && text[i] == u'$')
        ++i;
    const qsizetype digits = i;
    while (i < n && isDigit(text[i]))
        ++i;
    // This rejects trailing text, a missing row and a leading zero. Allowing at most seven digits
    // keeps toInt from overflowing before the range check.
    if (i != n || i == digits || text[digits] == u'0' || i - digits > 7)
        return false;
    row = text.mid(digits).toInt();
    return row >= 1 && row <= XlsxMaxRows;
}

// Each grammar level (expression, term, unary, primary) consumes text from i and returns an
// operand. References stay unresolved until an operator or function needs their numbers, so a bare
// range is only valid as a function argument or as the whole formula.
class TEvaluator {
public:
    TEvaluator(const QString &formula, const QString &sheet, TFormulaCells &cells, int depth, TFormulaMemo *memo)
        : s(formula), sheet(sheet), cells(cells), depth(depth), memo(memo)
    {
    }

    // The whole formula as one operand.
    TOperand Run()
    {
        // Text left after a complete expression, as in "1 2" or "A1)", means the formula is not of
        // a supported form.
        TOperand result = expression();
        skipBlanks();
        if (i != s.size())
            noResult();
        return result;
    }

    // The value one cell's number stands for in arithmetic: an empty cell is 0, a Boolean
    // 0 or 1; a text or an error has none.
    static double numberOf(const TCellValue &v)
    {
        switch (v.Kind) {
        case TCellKind::Empty:
            return 0;
        case TCellKind::Number:
        case TCellKind::Date:
        case TCellKind::Boolean:
            return v.Number;
        default:
            noResult();
        }
    }

    TCellValue cellValue(const QString &onSheet, int row, int column)
    {
        // If a cell's own result cannot be computed, this formula cannot be computed either.
        const std::optional<TCellValue> v = cells.Result(onSheet, row, column);
        if (!v)
            noResult();
        return *v;
    }

private:
    // This is a reference to the caller's text. For a defined name, the nested evaluator refers to
    // a local string that lives until its Run returns.
    const QString &s;
    const QString sheet;
    TFormulaCells &cells;
    const int depth;
    TFormulaMemo *const memo;
    std::vector<double> scratch; // an area's numbers when there is no memo to keep them
    // The scan position in s; each parsing method advances it past what it consumed.
    qsizetype i = 0;

    void skipBlanks()
    {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\n' || s[i] == u'\r' || s[i] == u'\t'))
            ++i;
    }
    bool take(QChar c)
    {
        // Blanks before the token are skipped but not those after it, which the next reader skips
        // in turn.
        skipBlanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }

    double number(const TOperand &o)
    {
        if (!o.IsReference)
            return o.Number;
        if (!o.Area.Cells.IsSingleCell())
            noResult(); // a range where one number is wanted
        return numberOf(cellValue(o.Area.Sheet, o.Area.Cells.Row1, o.Area.Cells.Column1));
    }

    TOperand numberOperand(double v)
    {
        // An overflow to infinity, or a NaN, ends the formula with no result instead of carrying
        // the value on.
        if (!std::isfinite(v))
            noResult();
        TOperand o;
        o.Number = v;
        return o;
    }

    TOperand expression()
    {
        // Each loop folds the next term into left, so operators of equal precedence group to the
        // left: 1-2-3 is (1-2)-3 = -4.
        TOperand left = term();
        for (;;) {
            if (take(u'+'))
                left = numberOperand(approxAdd(number(left), number(term())));
            else if (take(u'-'))
                left = numberOperand(approxSub(number(left), number(term())));
            else
                return left;
        }
    }

    TOperand term()
    {
        TOperand left = unary();
        for (;;) {
            if (take(u'*')) {
                left = numberOperand(number(left) * number(unary()));
            } else if (take(u'/')) {
                const double a = number(left), b = number(unary());
                // Division by zero has no result here, where the spreadsheet would show #DIV/0!.
                if (b == 0)
                    noResult();
                left = numberOperand(a / b);
            } else {
                return left;
            }
        }
    }

    TOperand unary()
    {
        // The unary level sits below term, so a sign binds tighter than * and /: -2*3 is (-2)*3.
        // Repeated signs recurse, so "--4" is 4.
        if (take(u'-'))
            return numberOperand(-number(unary()));
        if (take(u'+'))
            return unary();
        return primary();
    }

    TOperand primary()
    {
        skipBlanks();
        if (i >= s.size())
            noResult();
        const QChar c = s[i];
        if (c == u'(') {
            ++i;
            TOperand inner = expression();
            if (!take(u')'))
                noResult();
            return inner;
        }
        // A number starts with a digit, or with "." followed by a digit, so ".5" is a number; a
        // lone "." falls through to the name test.
        if (isDigit(c) || (c == u'.' && i + 1 < s.size() && isDigit(s[i + 1])))
            return numberLiteral();
        if (c == u'\'')
            return quotedSheetReference();
        if (isNameChar(c))
            return nameRun();
        noResult(); // strings, errors, arrays, comparisons, "&", "^", "%" ...
    }

    TOperand numberLiteral()
    {
        const qsizetype start = i;
        while (i < s.size() && (isDigit(s[i]) || s[i] == u'.'))
            ++i;
        if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
            ++i;
            if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
                ++i;
            while (i < s.size() && isDigit(s[i]))
                ++i;
        }
        bool ok = false;
        const double v = QStringView(s).mid(start, i - start).toDouble(&ok);
        if (!ok)
            noResult();
        return numberOperand(v);
    }

    // 'My sheet'!A1, 'It''s'!A1:B2
    TOperand quotedSheetReference()
    {
        QString name;
        ++i;
        for (;;) {
            if (i >= s.size())
                noResult();
            if (s[i] == u'\'') {
                // A doubled quote inside the name stands for one quote: 'It''s' names It's.
                if (i + 1 < s.size() && s[i + 1] == u'\'') {
                    name += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            name += s[i++];
        }
        // The closing quote must be followed directly by "!"; a quoted name on its own has no
        // result.
        if (i >= s.size() || s[i] != u'!')
            noResult();
        ++i;
        return referenceOn(name);
    }

    qsizetype nameRunEnd(qsizetype from) const
    {
        while (from < s.size() && isNameChar(s[from]))
            ++from;
        return from;
    }

    TOperand nameRun()
    {
        const qsizetype start = i;
        const qsizetype end = nameRunEnd(i);
        const QString name = s.mid(start, end - start);
        i = end;
        // The character right after the run decides what it is. "!" makes it a sheet name and "("
        // a function. Otherwise it is a cell on the formula's own sheet if it parses as one, and a
        // defined name if not.
        if (i < s.size() && s[i] == u'!') {
            ++i;
            return referenceOn(name);
        }
        if (i < s.size() && s[i] == u'(') {
            ++i;
            return function(name);
        }
        int row = 0, column = 0;
        if (parseCell(name, row, column))
            return area(sheet, row, column);
        return definedName(name);
    }

    // The cell or range after "Sheet!".
    TOperand referenceOn(const QString &sheetName)
    {
        const QString target = cells.SheetNamed(sheetName);
        if (target.isEmpty() || sheetName.contains(u':') || sheetName.startsWith(u'['))
            noResult(); // another workbook, several sheets, or no such sheet
        const qsizetype end = nameRunEnd(i);
        int row = 0, column = 0;
        // A sheet prefix must be followed by a cell, so "Sheet1!Total" (a name behind a sheet) has
        // no result.
        if (!parseCell(QStringView(s).mid(i, end - i), row, column))
            noResult();
        i = end;
        return area(target, row, column);
    }

    // A cell, or the range it starts when ":" and a second cell follow.
    TOperand area(const QString &onSheet, int row, int column)
    {
        TOperand o;
        o.IsReference = true;
        o.Area = {onSheet, {row, column, row, column}};
        // The second corner takes no sheet prefix. In "A1:Sheet2!B2", the run read after ":" is
        // "Sheet2", which is not a cell, so the formula has no result.
        if (i < s.size() && s[i] == u':') {
            const qsizetype end = nameRunEnd(i + 1);
            int row2 = 0, column2 = 0;
            if (!parseCell(QStringView(s).mid(i + 1, end - i - 1), row2, column2))
                noResult();
            i = end;
            o.Area.Cells = MakeCellRange(row, column, row2, column2);
        }
        // A cell text directly followed by one of these characters belongs to a construct that is
        // not computed here.
        if (i < s.size() && (s[i] == u'!' || s[i] == u'(' || s[i] == u'['))
            noResult();
        return o;
    }

    TOperand definedName(const QString &name)
    {
        const QString text = cells.DefinedName(name, sheet);
        // Each nested name adds one to depth. A chain of names, or a name that refers to itself,
        // therefore stops at MaxNameDepth instead of recursing forever.
        if (text.isEmpty() || depth >= MaxNameDepth)
            noResult(); // TRUE, FALSE, a name the workbook lacks
        // The name's text is evaluated as seen from the formula's own sheet, and it shares the
        // same cells and memo.
        return TEvaluator(text, sheet, cells, depth + 1, memo).Run();
    }

    std::vector<TOperand> arguments()
    {
        std::vector<TOperand> args;
        // An empty argument, as in SUM(1,,2), has no result because primary then meets ",".
        if (take(u')'))
            return args;
        for (;;) {
            args.push_back(expression());
            if (take(u')'))
                return args;
            if (!take(u','))
                noResult();
        }
    }

    // The numbers an aggregate takes from its arguments: numbers given directly, and the
    // numbers (and dates) of the referenced cells; their texts, Booleans and empty cells are
    // left out. SUBTOTAL leaves out the cells holding SUBTOTAL themselves, and with skipHidden
    // the rows that are hidden.
    std::vector<double> numbers(const std::vector<TOperand> &args, bool subtotal, bool skipHidden)
    {
        std::vector<double> out;
        for (const TOperand &a : args) {
            if (!a.IsReference) {
                // A plain number among SUBTOTAL's arguments has no result; only references are
                // accepted.
                if (subtotal)
                    noResult();
                out.push_back(a.Number);
                continue;
            }
            // The returned reference may point into scratch or into the memo's hash, and the next
            // walk can replace either. It is therefore copied into out at once.
            const std::vector<double> &walked = areaNumbers(a.Area, subtotal, skipHidden);
            out.insert(out.end(), walked.begin(), walked.end());
        }
        return out;
    }

    // The numbers of one area of cells, walked once per evaluation of the workbook.
    const std::vector<double> &areaNumbers(const TArea &a, bool subtotal, bool skipHidden)
    {
        const TCellRange &r = a.Cells;
        QString key;
        if (memo) {
            // The key records how the area is read, because the same cells give different numbers
            // with and without hidden rows. For example, Sheet1 B2:B10 read for SUBTOTAL 109 is
            // keyed "Sheet1!2,2,10,2SH".
            key = a.Sheet + u'!' + QString::number(r.Row1) + u',' + QString::number(r.Column1) + u',' +
                  QString::number(r.Row2) + u',' + QString::number(r.Column2) + (subtotal ? u'S' : u'-') +
                  (skipHidden ? u'H' : u'-');
            if (const auto known = memo->Areas.constFind(key); known != memo->Areas.constEnd()) {
                // A failure that was cached rethrows at once, so a failing area is never walked
                // twice.
                if (!*known)
                    noResult();
                return **known;
            }
        }
        std::vector<double> out;
        try {
            // The cell count is computed in long long, so multiplying rows by columns cannot
            // overflow int.
            if ((long long)(r.Row2 - r.Row1 + 1) * (r.Column2 - r.Column1 + 1) > MaxAreaCells)
                noResult();
            for (int row = r.Row1; row <= r.Row2; ++row) {
                if (subtotal && cells.RowHidden(a.Sheet, row)) {
                    if (!skipHidden)
                        noResult(); // hidden by hand or by a filter: only the program knows
                    continue;
                }
                for (int column = r.Column1; column <= r.Column2; ++column) {
                    // Cells whose formula calls SUBTOTAL are skipped, so subtotals nested inside
                    // the area are not counted again.
                    if (subtotal &&
                        cells.Formula(a.Sheet, row, column).contains(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive))
                        continue;
                    const TCellValue v = cellValue(a.Sheet, row, column);
                    // An error anywhere in the area fails the whole aggregate. Texts, Booleans and
                    // empty cells are passed over without failing.
                    if (v.Kind == TCellKind::Error)
                        noResult();
                    if (v.Kind == TCellKind::Number || v.Kind == TCellKind::Date)
                        out.push_back(v.Number);
                }
            }
        } catch (const TNoResult &) {
            // The failure is stored before rethrowing, so later formulas that read this area fail
            // without walking it.
            if (memo)
                memo->Areas.insert(key, std::nullopt);
            throw;
        }
        if (!memo) {
            // Without a memo, the numbers live in scratch only until the next walk.
            scratch = std::move(out);
            return scratch;
        }
        // QHash::insert returns an iterator to the stored entry. The reference into it stays
        // usable only until the hash grows again, which is why numbers() copies it immediately.
        return *memo->Areas.insert(key, std::move(out)).value();
    }

    enum class TAggregate { Sum, Average, Count, Max, Min };

    TOperand aggregate(TAggregate kind, const std::vector<double> &values)
    {
        switch (kind) {
        case TAggregate::Sum:
        case TAggregate::Average: {
            TCompensatedSum sum;
            for (double v : values)
                sum.Add(v);
            if (kind == TAggregate::Sum)
                return numberOperand(sum.Get());
            if (values.empty())
                noResult(); // #DIV/0!
            return numberOperand(sum.Get() / double(values.size()));
        }
        case TAggregate::Count:
            return numberOperand(double(values.size()));
        case TAggregate::Max:
        case TAggregate::Min: {
            // MAX and MIN of no numbers give 0, while AVERAGE of none has no result.
            if (values.empty())
                return numberOperand(0);
            double best = values.front();
            for (double v : values)
                best = kind == TAggregate::Max ? std::max(best, v) : std::min(best, v);
            return numberOperand(best);
        }
        }
        noResult();
    }

    // The function's result as an earlier formula computed it, or computed now and kept.
    TOperand function(const QString &name)
    {
        const QString upper = name.toUpper();
        std::vector<TOperand> args = arguments();
        if (!memo)
            return call(upper, std::move(args));
        // Reference arguments are keyed by area. Number arguments use 17 significant digits, which
        // tells any two doubles apart. For example, SUM(A1:A3) on Sheet1 is keyed
        // "SUM|Sheet1!1,1,3,1".
        QString key = upper;
        for (const TOperand &a : args) {
            key += u'|';
            if (a.IsReference)
                key += a.Area.Sheet + u'!' + QString::number(a.Area.Cells.Row1) + u',' +
                       QString::number(a.Area.Cells.Column1) + u',' + QString::number(a.Area.Cells.Row2) + u',' +
                       QString::number(a.Area.Cells.Column2);
            else
                key += QString::number(a.Number, 'g', 17);
        }
        if (const auto known = memo->Aggregates.constFind(key); known != memo->Aggregates.constEnd()) {
            if (!*known)
                noResult();
            return numberOperand(**known);
        }
        try {
            const TOperand result = call(upper, std::move(args));
            // Only Number is stored, because every result that call returns is a plain number.
            memo->Aggregates.insert(key, result.Number);
            return result;
        } catch (const TNoResult &) {
            memo->Aggregates.insert(key, std::nullopt);
            throw;
        }
    }

    TOperand call(const QString &upper, std::vector<TOperand> args)
    {
        const struct {
            const char *name;
            TAggregate kind;
        } plain[] = {{"SUM", TAggregate::Sum},
                     {"AVERAGE", TAggregate::Average},
                     {"COUNT", TAggregate::Count},
                     {"MAX", TAggregate::Max},
                     {"MIN", TAggregate::Min}};
        for (const auto &p : plain)
            if (upper == QLatin1String(p.name)) {
                if (args.empty())
                    noResult();
                return aggregate(p.kind, numbers(args, false, false));
            }
        if (upper == u"SUBTOTAL") {
            // The first argument must be a number written directly, since a cell holding the code
            // is refused. At least one range must follow it.
            if (args.size() < 2 || args.front().IsReference)
                noResult();
            const double code = args.front().Number;
            args.erase(args.begin());
            // Codes above 100 skip hidden rows, and base gives the function: 109 → 9 (sum), 104 →
            // 4 (max). Fractions, codes 12–100 and codes above 111 are refused. Valid bases other
            // than 1, 2, 4, 5 and 9 fall through to no result.
            const bool skipHidden = code > 100;
            const int base = int(code) % 100;
            if (code != std::floor(code) || (code > 11 && (code < 101 || code > 111)))
                noResult();
            // kinds is indexed by base - 1 and read only for bases 1 (average), 2 (count), 4 (max)
            // and 5 (min).
            const TAggregate kinds[] = {TAggregate::Average, TAggregate::Count, TAggregate::Count,
                                        TAggregate::Max, TAggregate::Min};
            if (base == 9)
                return aggregate(TAggregate::Sum, numbers(args, true, skipHidden));
            if (base == 1 || base == 2 || base == 4 || base == 5)
                return aggregate(kinds[base - 1], numbers(args, true, skipHidden));
        }
        noResult();
    }
};

} // namespace

std::optional<TCellValue> EvaluateFormula(const QString &formula, const QString &sheet, TFormulaCells &cells,
                                          TFormulaMemo *memo)
{
    try {
        TEvaluator evaluator(formula, sheet, cells, 0, memo);
        const TOperand result = evaluator.Run();
        if (result.IsReference) {
            // A formula that is one reference shows that cell's value; an empty cell reads 0.
            if (!result.Area.Cells.IsSingleCell())
                return std::nullopt;
            const TCellValue v =
                evaluator.cellValue(result.Area.Sheet, result.Area.Cells.Row1, result.Area.Cells.Column1);
            if (v.Kind == TCellKind::Error)
                return std::nullopt;
            // Date cells come back as plain numbers without their date kind; texts and Booleans
            // keep their kind.
            if (v.Kind == TCellKind::Empty || v.Kind == TCellKind::Date)
                return TCellValue::FromNumber(v.Number);
            return v;
        }
        // -0 is written and shown as 0.
        return TCellValue::FromNumber(result.Number == 0 ? 0.0 : result.Number);
    } catch (const TNoResult &) {
        return std::nullopt;
    }
}
