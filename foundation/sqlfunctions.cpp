/*
 * Builds pieces of SQL text from comma lists of field names: select lists, join conditions, and a
 * where clause that compares each field with the current record's value. FieldToLiteral turns a
 * field into an SQL literal, and SqlQuotedText quotes text for it. AddCondition joins conditions
 * with "and".
 */
#include "foundation/sqlfunctions.h"

#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/stringfunctions.h"
#include "platform/dataset/clientdataset.h"

namespace {
const QString Comma = QStringLiteral(",");
}

QString BuildSelectList(const QString &alias, const QString &fieldList)
{
    return BuildSelectListAs(alias, fieldList, QString());
}

QString BuildSelectListAs(const QString &alias, const QString &fieldList, const QString &columnAliasList)
{
    QString result;
    QString fields = fieldList;
    QString aliases = columnAliasList;
    QString name;
    QString columnAlias;
    while (GetNextToken(fields, Comma, name)) {
        QString piece = alias.isEmpty() ? name : alias + QLatin1Char('.') + name;
        // One column alias is taken per field while any remain, so alias "t", fields "a,b" and
        // aliases "x,y" give "t.a as x,t.b as y".
        if (!aliases.isEmpty()) {
            CutFirstToken(aliases, Comma, columnAlias);
            piece += QStringLiteral(" as ") + columnAlias;
        }
        AppendWithDelimiter(result, Comma, piece);
    }
    return result;
}

QString BuildJoinCondition(const QString &aliasA, const QString &aliasB, const QString &fieldList)
{
    QString result;
    QString fields = fieldList;
    QString name;
    // For example aliases "a" and "b" with fields "id,no" give "a.id=b.id and a.no=b.no".
    while (GetNextToken(fields, Comma, name))
        AppendWithDelimiter(result, QStringLiteral(" and "),
                            aliasA + QLatin1Char('.') + name + QLatin1Char('=') + aliasB + QLatin1Char('.') +
                                name);
    return result;
}

QString BuildRecordWhere(const TClientDataSet &dataSet, const QString &fieldList)
{
    QString result;
    QString fields = fieldList;
    QString name;
    while (GetNextToken(fields, Comma, name)) {
        // Password is a reserved word of the server's SQL.
        const QString column = name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
                                   ? QLatin1Char('[') + name + QLatin1Char(']')
                                   : name;
        // Each piece starts with a blank and the delimiter is " and", so the result looks like "
        // id=5 and Name='x'", starting with a blank.
        AppendWithDelimiter(result, QStringLiteral(" and"),
                            QLatin1Char(' ') + column + QLatin1Char('=') +
                                FieldToLiteral(dataSet.FieldByName(name)));
    }
    return result;
}

QString SqlQuotedText(const QString &text)
{
    QString doubled = text;
    // Doubling the single quote keeps a quote inside the text from ending the literal, so it's
    // becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString FieldToLiteral(const TField &field)
{
    // Null is checked before the type, so a null field of any type gives null.
    if (field.IsNull())
        return QStringLiteral("null");
    const TFieldType type = field.DataType();
    if (IsIntegerFieldType(type))
        return QString::number(field.AsLargeInt());
    if (IsNumericFieldType(type)) {
        // Only a text that reads as a number goes in unquoted (never "nan", "inf" or anything else).
        const QString text = field.AsString();
        return IsFloatText(text) ? text : QStringLiteral("null");
    }
    switch (type) {
    case TFieldType::Boolean:
        // A boolean becomes 1 or 0, not true or false.
        return field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case TFieldType::Date:
        return QLatin1Char('\'') + DateToYMDText(field.AsDateTime()) + QLatin1Char('\'');
    case TFieldType::DateTime:
        return QLatin1Char('\'') + DateTimeToText(field.AsDateTime()) + QLatin1Char('\'');
    case TFieldType::Blob:
        // Blob contents are never written into the SQL; the comparison uses null.
        return QStringLiteral("null");
    default:
        return SqlQuotedText(field.AsString());
    }
}

QString AddCondition(const QString &where, const QString &condition)
{
    const QString w = where.trimmed();
    const QString c = condition.trimmed();
    if (c.isEmpty())
        return w;
    // The parentheses keep an "or" inside the condition from joining the earlier terms: "a=1" with
    // "b=2 or c=3" gives "a=1 and (b=2 or c=3)".
    const QString wrapped = QLatin1Char('(') + c + QLatin1Char(')');
    return w.isEmpty() ? wrapped : w + QStringLiteral(" and ") + wrapped;
}

QString AppendIntText(const QString &text, qint64 n)
{
    // No separator is added, so "id" with 12 gives "id12".
    return text + QString::number(n);
}
