#pragma once
// Comma lists of module numbers, field names and key values. A walk ends at the end of the
// list or at its first empty item, so "a,,b" yields only "a".
#include <QString>
#include <QStringList>

QStringList CommaParts(const QString &list);
// Appends item to a comma list ("a" + "b" → "a,b"; "" + "b" → "b").
void AppendCommaItem(QString &list, const QString &item);
