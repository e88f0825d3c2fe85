#pragma once
// Helpers over TStringList: splitting a comma list into it, unique adds, name=value items
// (the separator is the list's own NameValueSeparator), joins and copies. Searches use the
// list's own rule (by default without regard to letter case); value comparisons are exact.
//
// Ownership: a list owns the payloads it holds as std::shared_ptr (clearing the list
// releases them, nested lists included) and never the plain pointers it holds. So the
// "free" helpers below only clear and release; they exist so that callers say what they mean.
#include "platform/stringlist.h"

#include <QString>
#include <QVariant>
#include <memory>

// Clears the list, then adds the tokens; when the last delimiter ends the text an empty last
// item is added ("a,b," gives a, b and an empty item; "" gives none). True when not empty.
bool SplitTextToList(const QString &text, const QString &delimiter, TStringList &list);

bool ListContainsText(const QString &text, const TStringList &list);
bool AddUniqueText(TStringList &list, const QString &text);                  // true when added
bool AddUniqueTextIndex(TStringList &list, const QString &text, int &index); // index found or added
bool DeleteListText(TStringList &list, const QString &text);                 // true when one was deleted
bool AddNameValueIfMissing(TStringList &list, const QString &name, const QString &value);
bool TryGetListValue(const TStringList &list, const QString &name,
                     QString &value);                                    // value untouched when absent
void SetListValueAt(TStringList &list, int index, const QString &value); // name + separator + value
int IndexOfListValue(const TStringList &list, const QString &value);     // first exact value part, or -1
QString GetListNameByValue(const TStringList &list, const QString &value);
void SwapNameValue(const TStringList &source, TStringList &target); // target: value=name per item

QString JoinListText(const TStringList &list, const QString &delimiter);
QString JoinListValues(const TStringList &list, const QString &delimiter);
QString JoinListNames(const TStringList &list, const QString &delimiter);
QString JoinListNamesWithPrefix(const TStringList &list, const QString &prefix, const QString &delimiter);
// Each item as value + separator + name (value first).
QString JoinNameValues(const TStringList &list, const QString &delimiter, const QString &separator);
bool SameListText(const TStringList &a, const TStringList &b);        // same count, same texts, exact case
void AppendList(TStringList &target, const TStringList &source);      // items with their payloads
QVariant GetListObject(const TStringList &list, const QString &text); // payload of the first found, or none

void FreeListObjects(TStringList *list); // releases the owned payloads and clears; nothing for no list
void FreeListAndObjects(std::unique_ptr<TStringList> &list);
void FreeNestedLists(std::unique_ptr<TStringList> &list); // nested shared lists go with it
template <class T> void FreeIfAssigned(std::unique_ptr<T> &object)
{
    object.reset();
}
template <class F> bool SameMethod(F *p, F *q)
{
    return p == q;
}
