#pragma once
// Named sort indexes of a client dataset and the record-set style sort text.
#include <QString>
#include <QStringList>

struct TIndexOptions {
    bool Primary = false;
    bool Descending = false;      // every field descending
    bool CaseInsensitive = false; // every text field compared without regard to case
};

struct TIndexDef {
    QString Name;
    QString Fields;          // "A;B"
    QString DescFields;      // fields of Fields sorted descending, "B"
    QString CaseInsFields;   // text fields of Fields compared without regard to case
    TIndexOptions Options;
};

// One sort key after parsing: a field name and its direction.
struct TSortItem {
    QString FieldName;
    bool Descending = false;
};

// "A DESC,B ASC,C": items split at ","; the field name is the text before the
// first blank, the direction the text after the last blank (only "DESC",
// compared without regard to case, means descending). Empty items are skipped.
QList<TSortItem> ParseSortText(const QString &sortText);
// The normalised form "A DESC,B ASC,C ASC".
QString NormaliseSortText(const QString &sortText);
// Splits "A;B" into names (blanks trimmed, empty names skipped).
QStringList SplitFieldList(const QString &fields);
