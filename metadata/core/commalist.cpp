/*
 * Splits comma lists into parts and appends items to them, with no separator before the first
 * item.
 */
#include "metadata/core/commalist.h"

QStringList CommaParts(const QString &list)
{
    QStringList out;
    if (list.isEmpty())
        return out;
    for (const QString &part : list.split(u',')) {
        // An empty part ends the walk, so ",a" yields an empty list.
        if (part.isEmpty())
            break;
        out << part;
    }
    return out;
}

void AppendCommaItem(QString &list, const QString &item)
{
    if (!list.isEmpty())
        list += u',';
    list += item;
}
