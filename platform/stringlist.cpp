/*
 * A list of strings, each paired with a QVariant payload and held in m_items in list order. When
 * sorted, every insertion goes through Find, a lower-bound binary search under CompareStrings, and
 * the duplicates setting decides what happens to repeated strings. In that state the positional
 * edits (Insert, Exchange, Move, SetStrings) throw, while Delete and payload changes stay allowed.
 * Name=value access splits items at the first separator. DelimitedText, CommaText and Text turn
 * the list into one string and back, and files are loaded and saved through Text as UTF-8.
 */
#include "platform/stringlist.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Blanks and control characters end an unquoted item of a non-strict delimited text.
bool isBlank(QChar c)
{
    // NUL (0) is not blank but every other control character is, so in non-strict mode a tab or
    // line break between two words splits them.
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

// Every quote inside is doubled: a"b becomes "a""b".
QString quoted(const QString &s, QChar quote)
{
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    for (QChar c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// Reads a quoted item starting at text[pos] (the opening quote). Doubled quotes stand for one;
// an item without its closing quote runs to the end of the text. pos ends after the item.
QString extractQuoted(const QString &text, qsizetype &pos, QChar quote)
{
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != quote) {
            out += c;
            continue;
        }
        // A doubled quote stands for one and reading goes on; a single quote closes the item and
        // leaves pos just after it.
        if (pos < text.size() && text[pos] == quote) {
            out += quote;
            ++pos;
            continue;
        }
        return out;
    }
    return out;
}

} // namespace

TStringList::TStringList(const QStringList &items)
{
    AddStrings(items);
}

void TStringList::checkIndex(int index, bool allowEnd) const
{
    // allowEnd admits Count() itself, the position after the last item, for inserts.
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::checkUnsorted() const
{
    if (m_sorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::insertItem(int index, const QString &s, const QVariant &object)
{
    m_items.insert(m_items.begin() + index, TStringItem{s, object});
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, QVariant());
}

int TStringList::AddObject(const QString &s, const QVariant &object)
{
    int index = Count();
    // A sorted list inserts at the lower-bound position Find returns, even on a miss, so order
    // holds, and Accept puts a duplicate before its equals. Ignore returns the existing index and
    // drops the new payload. An unsorted list appends.
    if (m_sorted && Find(s, index)) {
        switch (m_duplicates) {
        case TDuplicates::Ignore:
            return index;
        case TDuplicates::Error:
            throw EListError(QStringLiteral("String list does not allow duplicates"), s);
        case TDuplicates::Accept:
            break;
        }
    }
    insertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, QVariant());
}

void TStringList::InsertObject(int index, const QString &s, const QVariant &object)
{
    checkUnsorted();
    checkIndex(index, true);
    insertItem(index, s, object);
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TStringList::Clear()
{
    m_items.clear();
}

void TStringList::Exchange(int i, int j)
{
    checkUnsorted();
    checkIndex(i);
    checkIndex(j);
    std::swap(m_items[size_t(i)], m_items[size_t(j)]);
}

void TStringList::Move(int from, int to)
{
    checkUnsorted();
    checkIndex(from);
    checkIndex(to);
    if (from == to)
        return;
    // to is checked against the list before the removal and applied after it, so Move(0, 2) on a,
    // b, c gives b, c, a.
    TStringItem item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

QString TStringList::Strings(int index) const
{
    return Item(index).String;
}

void TStringList::SetStrings(int index, const QString &s)
{
    checkUnsorted();
    checkIndex(index);
    m_items[size_t(index)].String = s;
}

QVariant TStringList::Objects(int index) const
{
    return Item(index).Object;
}

void TStringList::SetObjects(int index, const QVariant &object)
{
    // There is no checkUnsorted here: the payload plays no part in the order.
    checkIndex(index);
    m_items[size_t(index)].Object = object;
}

const TStringItem &TStringList::Item(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)];
}

int TStringList::IndexOf(const QString &s) const
{
    // A sorted list finds the first of equal items by binary search, and an unsorted one scans for
    // the first match; both compare under the case setting.
    if (m_sorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(m_items[size_t(i)].String, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const QVariant &object) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].Object == object)
            return i;
    return -1;
}

bool TStringList::Find(const QString &s, int &index) const
{
    // Lower bound: on equal items the first one, so duplicates stay together.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(m_items[size_t(mid)].String, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // index is the insertion point even when nothing matches. With a and c, Find("b") gives 1 and
    // false; with a, b, b, it gives 1 and true.
    index = lo;
    return lo < Count() && CompareStrings(m_items[size_t(lo)].String, s) == 0;
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &s = m_items[size_t(i)].String;
        // The name is what comes before the first separator. Items without a separator never
        // match, and the scan is linear even in a sorted list.
        const qsizetype sep = s.indexOf(m_nameValueSeparator);
        if (sep >= 0 && CompareStrings(s.left(sep), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString &s = Item(index).String;
    const qsizetype sep = s.indexOf(m_nameValueSeparator);
    return sep >= 0 ? s.left(sep) : QString();
}

QString TStringList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStringList::SetValues(const QString &name, const QString &value)
{
    int index = IndexOfName(name);
    // An empty value removes the first item with that name, or does nothing when there is none. A
    // new name is appended as name, separator and value.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString item = name + m_nameValueSeparator + value;
    if (index < 0) {
        Add(item);
    } else if (m_sorted) {
        // The name part stays the same, so the position in a sorted list only changes
        // among items with the same name: delete and add keeps the order exact.
        const QVariant object = m_items[size_t(index)].Object;
        // The payload is kept across the delete and re-add.
        Delete(index);
        AddObject(item, object);
    } else {
        m_items[size_t(index)].String = item;
    }
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString &s = Item(index).String;
    const qsizetype sep = s.indexOf(m_nameValueSeparator);
    return sep >= 0 ? s.mid(sep + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString &value)
{
    checkIndex(index);
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    // This goes by name, so it rewrites the first item that carries the name of the one at index.
    SetValues(Names(index), value);
}

void TStringList::SetSorted(bool on)
{
    if (on == m_sorted)
        return;
    // Turning sorting on sorts stably by CompareStrings; turning it off keeps the present order.
    if (on)
        sortItems([this](const TStringItem &a, const TStringItem &b) { return CompareStrings(a.String, b.String); });
    m_sorted = on;
}

void TStringList::SetCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    // The new case rule can rank items differently from the old one, so a sorted list is sorted
    // again.
    if (m_sorted)
        sortItems([this](const TStringItem &a, const TStringItem &b) { return CompareStrings(a.String, b.String); });
}

QString TStringList::DelimitedText() const
{
    return delimitedText(m_delimiter, m_quoteChar);
}

QString TStringList::delimitedText(QChar delimiter, QChar quote) const
{
    // A lone empty item is written as two quotes, since an empty text would read back as an empty
    // list.
    if (Count() == 1 && m_items[0].String.isEmpty())
        return QString(2, quote);
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString &s = m_items[size_t(i)].String;
        const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](QChar c) {
            // Items are quoted when they hold the quote, the delimiter or a NUL, or, in non-strict
            // mode, a blank; others go as they are. So a and an empty item are written "a,", and a
            // and "b c" are written a,"b c".
            return c == quote || c == delimiter || c.unicode() == 0 || (!m_strictDelimiter && isBlank(c));
        });
        if (i > 0)
            out += delimiter;
        out += needsQuotes ? quoted(s, quote) : s;
    }
    return out;
}

void TStringList::SetDelimitedText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    // Outside strict mode, blanks around items are skipped and a blank also ends an unquoted item,
    // so "a b" gives a and b, just as "a,b" does.
    auto skipBlanks = [&] {
        if (!m_strictDelimiter)
            while (pos < n && isBlank(text[pos]))
                ++pos;
    };
    skipBlanks();
    while (pos < n) {
        QString item;
        // Text after a closing quote that is not a delimiter starts a new item: "x"y gives x and
        // y.
        if (text[pos] == m_quoteChar) {
            item = extractQuoted(text, pos, m_quoteChar);
        } else {
            const qsizetype start = pos;
            while (pos < n && text[pos] != m_delimiter && (m_strictDelimiter || !isBlank(text[pos])))
                ++pos;
            item = text.mid(start, pos - start);
        }
        // Add applies the sorted and duplicate rules, so with Error it can throw partway, keeping
        // the items read so far.
        Add(item);
        skipBlanks();
        if (pos < n && text[pos] == m_delimiter) {
            if (pos + 1 == n)
                Add(QString()); // "a," holds a last, empty item
            ++pos;
            skipBlanks();
        }
    }
}

QString TStringList::CommaText() const
{
    return delimitedText(QLatin1Char(','), QLatin1Char('"'));
}

void TStringList::SetCommaText(const QString &text)
{
    const QChar delimiter = m_delimiter;
    const QChar quote = m_quoteChar;
    m_delimiter = QLatin1Char(',');
    m_quoteChar = QLatin1Char('"');
    // The list's own delimiter and quote are restored on every path, including when Add throws on
    // a duplicate.
    try {
        SetDelimitedText(text);
    } catch (...) {
        m_delimiter = delimiter;
        m_quoteChar = quote;
        throw;
    }
    m_delimiter = delimiter;
    m_quoteChar = quote;
}

QString TStringList::Text() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += kLineBreak;
        out += m_items[size_t(i)].String;
    }
    // With m_trailingLineBreak every line, the last too, ends in CR LF; an empty list gives an
    // empty text either way.
    if (m_trailingLineBreak && Count() > 0)
        out += kLineBreak;
    return out;
}

void TStringList::SetText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype start = pos;
        // CR, LF and CR LF each end a line, while LF followed by CR counts as two breaks. A final
        // break adds no empty item: "a\r\nb\r\n" gives a and b.
        while (pos < n && text[pos] != QLatin1Char('\r') && text[pos] != QLatin1Char('\n'))
            ++pos;
        Add(text.mid(start, pos - start));
        if (pos < n && text[pos] == QLatin1Char('\r'))
            ++pos;
        if (pos < n && text[pos] == QLatin1Char('\n'))
            ++pos;
    }
}

void TStringList::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file \"%1\"").arg(fileName), file.errorString());
    QByteArray bytes = file.readAll();
    // A leading UTF-8 byte order mark is dropped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    SetText(QString::fromUtf8(bytes));
}

void TStringList::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EAppError(QStringLiteral("Cannot create file \"%1\"").arg(fileName), file.errorString());
    // Written as UTF-8 without a byte order mark; the file is truncated first.
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EAppError(QStringLiteral("Cannot write file \"%1\"").arg(fileName), file.errorString());
}

void TStringList::Assign(const TStringList &source)
{
    if (&source == this)
        return;
    // Only the delimiter, quote, separator and strict settings are taken over. This list keeps its
    // own sorting, case, duplicate and line-break settings, and the copied items pass through
    // AddObject under them.
    const std::vector<TStringItem> items = source.m_items; // source may alias through payloads
    m_delimiter = source.m_delimiter;
    m_quoteChar = source.m_quoteChar;
    m_nameValueSeparator = source.m_nameValueSeparator;
    m_strictDelimiter = source.m_strictDelimiter;
    Clear();
    for (const TStringItem &item : items)
        AddObject(item.String, item.Object);
}

void TStringList::AddStrings(const TStringList &source)
{
    const std::vector<TStringItem> items = source.m_items; // adding a list to itself
    // Each item goes through AddObject, so this list's sort and duplicate rules apply to the added
    // items.
    for (const TStringItem &item : items)
        AddObject(item.String, item.Object);
}

void TStringList::AddStrings(const QStringList &source)
{
    for (const QString &s : source)
        Add(s);
}

QStringList TStringList::ToStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const TStringItem &item : m_items)
        out.append(item.String);
    return out;
}

bool TStringList::Equals(const TStringList &other) const
{
    if (Count() != other.Count())
        return false;
    // Strings are compared exactly, whatever the case setting, and payloads are ignored.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].String != other.m_items[size_t(i)].String)
            return false;
    return true;
}

void TStringList::Sort()
{
    CustomSort([this](const TStringItem &a, const TStringItem &b) { return CompareStrings(a.String, b.String); });
}

void TStringList::CustomSort(const TCompare &compare)
{
    // A sorted list stays as CompareStrings orders it, so any custom order is ignored there.
    if (!m_sorted)
        sortItems(compare);
}

void TStringList::sortItems(const TCompare &compare)
{
    // stable_sort keeps equal items in their present order. compare gives a three-way result,
    // where below zero means a comes first.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&compare](const TStringItem &a, const TStringItem &b) { return compare(a, b) < 0; });
}
