#pragma once
// Building and taking apart texts, and walking the comma lists in which module numbers,
// field names and key values travel. Texts are UTF-16; comparisons are exact and
// case-sensitive; positions count UTF-16 code units. Tokens are never trimmed.
#include <QString>

// ---- character classes (the empty text is false in every one)
bool IsLettersOnly(const QString &text);       // ASCII letters
bool IsDigitsOnly(const QString &text);        // ASCII digits
bool IsLettersDigitsOnly(const QString &text); // ASCII letters or digits
bool IsIdentifierText(const QString &text);    // ASCII letters, digits or "_"
bool IsPrintableAscii(const QString &text);    // codes 33..126: no blank, no control, nothing above ASCII

// ---- building texts (the text is changed in place; its new value is also returned)
QString AppendString(QString &text, const QString &x);
QString PrependString(QString &text, const QString &x);
// The delimiter goes in only when text is not empty; x is added even when it is empty.
QString AppendWithDelimiter(QString &text, const QString &delimiter, const QString &x);
QString PrependWithDelimiter(QString &text, const QString &delimiter, const QString &x);
QString QuoteText(const QString &x);     // between double quotes, no escaping
QString JsonQuoteText(const QString &x); // \ → \\, " → \", then between double quotes
// Cuts everything from the last "(" on (nothing without one), then appends "(" + suffix + ")".
QString SetParenSuffix(const QString &text, const QString &suffix);
QString ChineseDateToDashed(const QString &text); // 2022年8月23日 → 2022-8-23
QString TextAfterDot(const QString &text);        // after the first "."; the whole text without one
int GetDisplayWidth(const QString &text);         // code units, those above 254 counted twice

// ---- tokens (the delimiter is a whole string and may be longer than one character)
// Found: token = the part before the first delimiter, text = the part after it, true.
// Absent (or an empty delimiter): token = the whole text, text = "", false.
bool SplitFirstToken(QString &text, const QString &delimiter, QString &token);
bool CutFirstToken(QString &text, const QString &delimiter, QString &token);
// SplitFirstToken, true when the token is not empty: a loop on it ends at the end of the
// text or at its first empty token ("a,,b" yields a only).
bool GetNextToken(QString &text, const QString &delimiter, QString &token);
// Steps of CutFirstToken until the text is empty: "a,b" and "a,b," count 2, "," counts 1.
int CountTokens(QString text, const QString &delimiter);
bool IsInDelimitedList(const QString &list, const QString &value, const QString &delimiter);
QString GetTextBeforeDelimiter(const QString &text, const QString &delimiter);
QString GetTextAfterLastDelimiter(const QString &text, QChar delimiter);
