/*
 * Thin helpers over std::vector and QStringList: appending, a linear uniqueness check, joining and
 * splitting through the string helpers, and sizing and scanning a two-dimensional money table.
 */
#include "foundation/arraytype.h"

#include "foundation/stringfunctions.h"

#include <algorithm>

void IntArrayAppend(TIntegerArray &array, int32_t n)
{
    array.push_back(n);
}

bool IntArrayAddUnique(TIntegerArray &array, int32_t n)
{
    // Linear search, so adding n unique values costs on the order of n² comparisons.
    if (IntArrayContains(n, array))
        return false;
    array.push_back(n);
    return true;
}

bool IntArrayContains(int32_t n, const TIntegerArray &array)
{
    return std::find(array.begin(), array.end(), n) != array.end();
}

void StrArrayAppend(TStringArray &array, const QString &s)
{
    array.append(s);
}

QString StrArrayJoin(const TStringArray &array, const QString &delimiter)
{
    QString text;
    for (const QString &s : array)
        AppendWithDelimiter(text, delimiter, s);
    return text;
}

bool SplitToStrArray(const QString &text, const QString &delimiter, TStringArray &array)
{
    array.clear();
    QString rest = text;
    QString token;
    while (!rest.isEmpty()) {
        const bool found = SplitFirstToken(rest, delimiter, token);
        array.append(token);
        // "a;b;" split on ";" gives "a", then "b" with the delimiter found and nothing left, so ""
        // is added: a, b, "".
        if (found && rest.isEmpty())
            array.append(QString());
    }
    // An empty text leaves the array empty and answers false.
    return !array.isEmpty();
}

void CurrencyArray2DInit(TCurrencyArray2D &array, int rows, int columns)
{
    // Negative sizes count as 0: rows −1 gives an empty table.
    array.assign(size_t(std::max(rows, 0)), TCurrencyArray(size_t(std::max(columns, 0))));
}

void CurrencyArray2DMinMax(const TCurrencyArray2D &array, TCurrency &min, TCurrency &max)
{
    bool first = true;
    for (const TCurrencyArray &row : array)
        for (TCurrency value : row) {
            if (first || value < min)
                min = value;
            if (first || value > max)
                max = value;
            first = false;
        }
}
