/*
 * Turns one search control's operator and value into condition text and a description item.
 * ApplySearchPattern and SearchRangeEndText adjust the operator or value first; AppendSearchTerms
 * then writes one term per field name, and SearchDescriptionItem formats the readable item.
 */
#include "shell/search/searchterms.h"

#include "foundation/sqlfunctions.h"
#include "foundation/stringfunctions.h"
#include "platform/dataset/clientdataset.h"

void ApplySearchPattern(QString &op, QString &value)
{
    const QString percent = QStringLiteral("%");
    // For example, op "**ABC**" with value "ab" becomes op "like " with value "%ab%"; the trailing
    // space in the operator separates it from the value.
    if (op == QLatin1String("ABC****"))
        value = value + percent;
    else if (op == QLatin1String("****ABC"))
        value = percent + value;
    else if (op == QLatin1String("**ABC**"))
        value = percent + value + percent;
    else
        return;
    op = QStringLiteral("like ");
}

QString SearchRangeEndText(const QString &op, const QString &text)
{
    const QString midnight = QStringLiteral("00:00:00");
    // For example, "D 00:00:00" with "<=" becomes "D 23:59:59"; with ">=" the text is returned
    // unchanged.
    if (op != QLatin1String("<=") || !text.endsWith(midnight))
        return text;
    return text.left(text.size() - midnight.size()) + QStringLiteral("23:59:59");
}

bool AppendSearchTerms(QString &condition, const QString &fieldNames, const QString &values, const QString &op,
                       const QString &alias, const TClientDataSet *dataSet)
{
    const QString comma = QStringLiteral(",");
    QString names = fieldNames;
    QString rest = values;
    // A single field takes the value whole: a comma the user typed is part of the value.
    const bool severalFields = fieldNames.contains(comma);
    QString name;
    while (GetNextToken(names, comma, name)) {
        QString value = rest;
        if (severalFields)
            SplitFirstToken(rest, comma, value);
        QString column = name;
        if (dataSet) {
            const int dot = name.indexOf(u'.');
            // "t.Code" is checked as "Code", since data-set fields carry no table alias.
            const QString bare = dot < 0 ? name : name.mid(dot + 1);
            if (!dataSet->FindField(bare))
                return false;
        } else if (!alias.isEmpty()) {
            column = alias + u'.' + name;
        }
        if (!condition.isEmpty())
            condition += QStringLiteral(" and ");
        // No space is inserted between the operator and the quoted value.
        condition += column + u' ' + op + SqlQuotedText(value);
    }
    return true;
}

QString SearchDescriptionItem(const QString &andWord, const QString &caption, const QString &op,
                              const QString &value)
{
    return andWord + QStringLiteral("【") + caption + u' ' + op + u' ' + value + QStringLiteral("】");
}
