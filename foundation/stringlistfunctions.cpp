/*
 * Helpers that split, search, join and copy TStringList items. The name=value helpers take items
 * apart through the list's Names, ValueFromIndex and NameValueSeparator. Text and name searches go
 * through the list's own IndexOf and IndexOfName, while value searches use exact QString equality;
 * every join builds on AppendWithDelimiter.
 */
#include "foundation/stringlistfunctions.h"

#include "foundation/stringfunctions.h"

bool SplitTextToList(const QString &text, const QString &delimiter, TStringList &list)
{
    list.Clear();
    QString rest = text;
    QString token;
    while (!rest.isEmpty()) {
        // When the last delimiter ends the text, the loop is about to stop, so the empty item
        // after it is added here: a,b, gives a, b and an empty item.
        const bool found = SplitFirstToken(rest, delimiter, token);
        list.Add(token);
        if (found && rest.isEmpty())
            list.Add(QString());
    }
    return list.Count() > 0;
}

bool ListContainsText(const QString &text, const TStringList &list)
{
    return list.IndexOf(text) >= 0;
}

bool AddUniqueText(TStringList &list, const QString &text)
{
    int index = -1;
    return AddUniqueTextIndex(list, text, index);
}

bool AddUniqueTextIndex(TStringList &list, const QString &text, int &index)
{
    // index is always set: to the existing position when the text is already there (false is
    // returned), else to the new item's position.
    index = list.IndexOf(text);
    if (index >= 0)
        return false;
    index = list.Add(text);
    return true;
}

bool DeleteListText(TStringList &list, const QString &text)
{
    const int index = list.IndexOf(text);
    if (index < 0)
        return false;
    list.Delete(index);
    return true;
}

bool AddNameValueIfMissing(TStringList &list, const QString &name, const QString &value)
{
    if (list.IndexOfName(name) >= 0)
        return false;
    // The list's own separator is used, so the item reads back through IndexOfName and
    // ValueFromIndex.
    list.Add(name + list.NameValueSeparator() + value);
    return true;
}

bool TryGetListValue(const TStringList &list, const QString &name, QString &value)
{
    const int index = list.IndexOfName(name);
    if (index < 0)
        return false;
    value = list.ValueFromIndex(index);
    return true;
}

void SetListValueAt(TStringList &list, int index, const QString &value)
{
    // The item is rebuilt from its current name, so only the value part changes.
    list.SetStrings(index, list.Names(index) + list.NameValueSeparator() + value);
}

int IndexOfListValue(const TStringList &list, const QString &value)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.ValueFromIndex(i) == value)
            return i;
    return -1;
}

QString GetListNameByValue(const TStringList &list, const QString &value)
{
    const int index = IndexOfListValue(list, value);
    return index < 0 ? QString() : list.Names(index);
}

void SwapNameValue(const TStringList &source, TStringList &target)
{
    target.Clear();
    for (int i = 0; i < source.Count(); ++i)
        target.Add(source.ValueFromIndex(i) + target.NameValueSeparator() + source.Names(i));
}

QString JoinListText(const TStringList &list, const QString &delimiter)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        AppendWithDelimiter(text, delimiter, list.Strings(i));
    return text;
}

QString JoinListValues(const TStringList &list, const QString &delimiter)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        AppendWithDelimiter(text, delimiter, list.ValueFromIndex(i));
    return text;
}

QString JoinListNames(const TStringList &list, const QString &delimiter)
{
    return JoinListNamesWithPrefix(list, QString(), delimiter);
}

QString JoinListNamesWithPrefix(const TStringList &list, const QString &prefix, const QString &delimiter)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        AppendWithDelimiter(text, delimiter, prefix + list.Names(i));
    return text;
}

QString JoinNameValues(const TStringList &list, const QString &delimiter, const QString &separator)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        AppendWithDelimiter(text, delimiter, list.ValueFromIndex(i) + separator + list.Names(i));
    return text;
}

bool SameListText(const TStringList &a, const TStringList &b)
{
    return a.Equals(b);
}

void AppendList(TStringList &target, const TStringList &source)
{
    for (int i = 0; i < source.Count(); ++i)
        target.AddObject(source.Strings(i), source.Objects(i));
}

QVariant GetListObject(const TStringList &list, const QString &text)
{
    const int index = list.IndexOf(text);
    return index < 0 ? QVariant() : list.Objects(index);
}

void FreeListObjects(TStringList *list)
{
    if (list)
        list->Clear();
}

void FreeListAndObjects(std::unique_ptr<TStringList> &list)
{
    FreeListObjects(list.get());
    // The payloads are released by the clear before the list itself is destroyed and the pointer
    // is left null.
    list.reset();
}

void FreeNestedLists(std::unique_ptr<TStringList> &list)
{
    FreeListAndObjects(list);
}
