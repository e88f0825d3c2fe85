#pragma once
// TStringList: the ordered string list the whole program passes around: items with an
// optional payload each, name=value items, an optional sorted mode with binary search,
// delimited and line-broken text forms, and an integer Tag.
//
// Rules kept from the platform list the callers were written against:
//  - CaseSensitive is false by default: IndexOf, IndexOfName, Find and sorting ignore
//    letter case unless switched on.
//  - A sorted list keeps its order on Add (Duplicates decides about equal items);
//    Insert and SetStrings on a sorted list raise EListError.
//  - SetValues(name, "") deletes the item of that name; SetValueFromIndex(i, "")
//    deletes item i.
//  - Text puts CR LF after every item (also after the last while TrailingLineBreak is on);
//    SetText splits at CR LF, LF or CR and a final line break adds no empty item.
//  - DelimitedText quotes an item holding the quote character, the delimiter or (unless
//    StrictDelimiter) any character up to the blank; a single empty item is written as
//    two quote characters. Reading it back, an unquoted item ends at the delimiter and,
//    unless StrictDelimiter, also at any blank or control character (so "a b" gives two
//    items); a trailing delimiter adds an empty item.
//  - CommaText is DelimitedText with ',' and '"' (StrictDelimiter as set on the list).
//
// Payloads are QVariants. Store a plain pointer (QVariant::fromValue(p)) for an object the
// list does not own, a std::shared_ptr<T> for one it owns: clearing or deleting the item
// then releases it. ObjectAs<T>() reads either form back.
#include "platform/errors.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// What Add does on a sorted list when an equal item exists.
enum class TDuplicates {
    Ignore, // keep the existing item, return its index
    Accept, // add the new item next to the equal ones
    Error,  // raise EListError
};

struct TStringItem {
    QString String;
    QVariant Object;
};

class TStringList {
public:
    // Three-way comparison of two items: < 0, 0, > 0. Used by CustomSort.
    using TCompare = std::function<int(const TStringItem &a, const TStringItem &b)>;

    TStringList() = default;
    explicit TStringList(const QStringList &items);

    // ---- items
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    int Add(const QString &s);                          // index of the item (see Duplicates)
    int AddObject(const QString &s, const QVariant &object);
    template <class T> int AddObject(const QString &s, T *object) { return AddObject(s, QVariant::fromValue(object)); }
    template <class T> int AddObject(const QString &s, std::shared_ptr<T> object)
    {
        return AddObject(s, QVariant::fromValue(std::move(object)));
    }
    void Append(const QString &s) { Add(s); }
    void Insert(int index, const QString &s);          // 0 <= index <= Count
    void InsertObject(int index, const QString &s, const QVariant &object);
    void Delete(int index);
    void Clear();
    void Exchange(int i, int j);                       // not on a sorted list
    void Move(int from, int to);                       // not on a sorted list

    QString Strings(int index) const;
    void SetStrings(int index, const QString &s);      // not on a sorted list
    QString operator[](int index) const { return Strings(index); }
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant &object);
    const TStringItem &Item(int index) const;

    // The payload of item index as T*: a stored T* or std::shared_ptr<T>; null otherwise.
    template <class T> T *ObjectAs(int index) const
    {
        const QVariant &v = Item(index).Object;
        if (v.metaType() == QMetaType::fromType<T *>())
            return v.value<T *>();
        if (v.metaType() == QMetaType::fromType<std::shared_ptr<T>>())
            return v.value<std::shared_ptr<T>>().get();
        return nullptr;
    }

    // ---- search (letter case per CaseSensitive)
    int IndexOf(const QString &s) const;               // -1 when absent; binary search when Sorted
    int IndexOfObject(const QVariant &object) const;
    // Binary search; meaningful on a sorted list. True when found; index is the first equal
    // item, or the position where s would be inserted.
    bool Find(const QString &s, int &index) const;
    bool Contains(const QString &s) const { return IndexOf(s) >= 0; }

    // ---- name=value items
    int IndexOfName(const QString &name) const;        // first item whose name part matches
    QString Names(int index) const;                    // part before the separator; "" without one
    QString Values(const QString &name) const;         // "" when no item has that name
    void SetValues(const QString &name, const QString &value);
    QString ValueFromIndex(int index) const;           // part after the separator; "" without one
    void SetValueFromIndex(int index, const QString &value);
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }

    // ---- settings
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);                           // switching on sorts the items
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);                    // a sorted list is sorted again
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // ---- text forms
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar c) { m_delimiter = c; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar c) { m_quoteChar = c; }
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool on) { m_strictDelimiter = on; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);        // replaces the items
    QString CommaText() const;
    void SetCommaText(const QString &text);            // replaces the items
    bool TrailingLineBreak() const { return m_trailingLineBreak; }
    void SetTrailingLineBreak(bool on) { m_trailingLineBreak = on; }
    QString Text() const;
    void SetText(const QString &text);                 // replaces the items

    // UTF-8 files; a byte-order mark is skipped on reading. Errors raise EAppError.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    // ---- bulk
    // Replaces the items by source's items and payloads and takes its delimiter, quote
    // character, name-value separator and strict-delimiter setting; Sorted, Duplicates,
    // CaseSensitive and Tag stay this list's own (a sorted list stays sorted).
    void Assign(const TStringList &source);
    void AddStrings(const TStringList &source);        // items and payloads, through Add
    void AddStrings(const QStringList &source);
    QStringList ToStringList() const;
    bool Equals(const TStringList &other) const;       // same count and same texts (exact case)

    // Sorting of an unsorted list; both do nothing on a sorted list, which is sorted already.
    void Sort();
    void CustomSort(const TCompare &compare);

    // Comparison of two texts under this list's case rule.
    int CompareStrings(const QString &a, const QString &b) const;

    // Range-for over the items.
    std::vector<TStringItem>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TStringItem>::const_iterator end() const { return m_items.end(); }

private:
    void checkIndex(int index, bool allowEnd = false) const;
    void checkUnsorted() const;
    void insertItem(int index, const QString &s, const QVariant &object);
    void sortItems(const TCompare &compare);
    QString delimitedText(QChar delimiter, QChar quote) const;

    std::vector<TStringItem> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = TDuplicates::Ignore;
    bool m_caseSensitive = false;
    bool m_strictDelimiter = false;
    bool m_trailingLineBreak = true;
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    QChar m_nameValueSeparator = QLatin1Char('=');
    int m_tag = 0;
};

// The pooled kind: a string list with an integer Tag.
using TStringListEh = TStringList;
