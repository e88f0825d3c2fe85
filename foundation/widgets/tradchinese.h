#pragma once
// Traditional Chinese display of Simplified Chinese texts: each character is replaced by
// its traditional form from a table the program carries, one for one, so the result is as
// long as the text. Characters without an entry stay as they are. No phrase conversion.
#include <QString>

struct TTradChinesePair {
    char16_t simplified;
    char16_t traditional;
};
extern const TTradChinesePair TradChinesePairs[];
extern const int TradChinesePairCount;

QString ToTraditionalChinese(const QString &text);
