#pragma once
// The text side of a search condition: how one control's operator and value become terms
// of the condition and an item of the readable description. Every value reaches the text
// only as a quoted literal (SqlQuotedText), so whatever the user typed stays a value.
#include <QString>

class TClientDataSet;

// The three pattern operators turn into "like " with the value wrapped in "%":
// "ABC****" → value%, "****ABC" → %value, "**ABC**" → %value%. Others stay as they are.
void ApplySearchPattern(QString &op, QString &value);

// The upper end of a date range covers its whole last day: with "<=" a text ending in
// "00:00:00" ends in "23:59:59" instead; anything else is returned unchanged.
QString SearchRangeEndText(const QString &op, const QString &text);

// Appends field + " " + op + quoted value for each pair of the two comma lists (a key of
// several fields), joined to the condition with " and ", until the field names run out; a
// single field name takes the whole value, commas included.
// SQL mode (no data set): a non-empty alias goes in front as alias + ".". Filter mode: each
// field (its part after the first dot) must be a field of the data set, and the first one
// that is not stops the walk: false, the terms before it staying in the condition.
bool AppendSearchTerms(QString &condition, const QString &fieldNames, const QString &values, const QString &op,
                       const QString &alias, const TClientDataSet *dataSet);

// "并且【" + caption + " " + op + " " + value + "】" (the caption and the word already translated).
QString SearchDescriptionItem(const QString &andWord, const QString &caption, const QString &op,
                              const QString &value);
