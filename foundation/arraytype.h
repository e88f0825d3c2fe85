#pragma once
// Small growable arrays of integers, texts and money values, and their helpers.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

using TIntegerArray = std::vector<int32_t>;
using TStringArray = QStringList;
using TStringArray2D = std::vector<QStringList>;
using TCurrencyArray = std::vector<TCurrency>;
using TCurrencyArray2D = std::vector<TCurrencyArray>;

void IntArrayAppend(TIntegerArray &array, int32_t n);
bool IntArrayAddUnique(TIntegerArray &array, int32_t n); // true when appended
bool IntArrayContains(int32_t n, const TIntegerArray &array);
void StrArrayAppend(TStringArray &array, const QString &s);
// Joined with AppendWithDelimiter: empty elements before the first non-empty one vanish,
// later empty elements leave doubled delimiters.
QString StrArrayJoin(const TStringArray &array, const QString &delimiter);
// The splitting of SplitTextToList: a trailing delimiter leaves an empty last element.
bool SplitToStrArray(const QString &text, const QString &delimiter, TStringArray &array);
void CurrencyArray2DInit(TCurrencyArray2D &array, int rows, int columns);
// Smallest and largest element of all rows; an array without elements leaves both unchanged.
void CurrencyArray2DMinMax(const TCurrencyArray2D &array, TCurrency &min, TCurrency &max);
