/*
 * Turns sort text such as "A DESC,B" into sort items and back into a normalised form, and splits
 * ";"-separated field lists. NormaliseSortText goes through ParseSortText, so both skip the same
 * empty items.
 */
#include "platform/dataset/indexdefs.h"

QList<TSortItem> ParseSortText(const QString &sortText)
{
    QList<TSortItem> items;
    for (const QString &raw : sortText.split(u',')) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        TSortItem s;
        const qsizetype firstBlank = item.indexOf(u' ');
        if (firstBlank < 0) {
            s.FieldName = item;
        } else {
            s.FieldName = item.left(firstBlank);
            // The middle words are ignored: "B x DESC" gives field "B", descending, and any word
            // other than DESC stays ascending.
            const QString dir = item.mid(item.lastIndexOf(u' ') + 1);
            s.Descending = dir.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        items.append(s);
    }
    return items;
}

QString NormaliseSortText(const QString &sortText)
{
    QStringList parts;
    // Every item gains an explicit direction: "A,B desc" becomes "A ASC,B DESC".
    for (const TSortItem &s : ParseSortText(sortText))
        parts << s.FieldName + (s.Descending ? QLatin1String(" DESC") : QLatin1String(" ASC"));
    return parts.join(u',');
}

QStringList SplitFieldList(const QString &fields)
{
    QStringList out;
    for (const QString &f : fields.split(u';')) {
        const QString t = f.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}
