#pragma once
// Pieces of the SQL text the client sends: select lists with table aliases, join conditions,
// a where condition matching the current record, and the joining of conditions. Values
// reach the text only as literals built here: texts in single quotes with every inner quote
// doubled, dates as 'YYYY-MM-DD' / 'YYYY-MM-DD HH:NN:SS', numbers as their plain text.
// Field lists are comma lists walked up to their first empty item.
#include <QString>

class TField;
class TClientDataSet;

// "a.GoodsNo as No,a.GoodsName as Name"; without an alias the bare names.
QString BuildSelectList(const QString &alias, const QString &fieldList);
QString BuildSelectListAs(const QString &alias, const QString &fieldList, const QString &columnAliasList);
// "a.GoodsNo=b.GoodsNo and a.ColorNo=b.ColorNo"
QString BuildJoinCondition(const QString &aliasA, const QString &aliasB, const QString &fieldList);
// " GoodsNo=12 and ColorNo=3": a leading blank, each condition " column=literal", joined with
// " and"; the column Password is written [Password].
QString BuildRecordWhere(const TClientDataSet &dataSet, const QString &fieldList);
// null; integers and numbers unquoted; Booleans 1/0; dates and date-times quoted in the
// program's forms; blobs null whatever they hold; anything else quoted with quotes doubled.
QString FieldToLiteral(const TField &field);
QString SqlQuotedText(const QString &text); // 'O''Brien'
// Both trimmed; "(condition)" alone or appended to the where text after " and ".
QString AddCondition(const QString &where, const QString &condition);
QString AppendIntText(const QString &text, qint64 n);
