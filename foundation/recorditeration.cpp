/*
 * Walks and searches TClientDataSet records by record number, matching each record against a
 * comma-separated field list whose values are joined into one comma-separated text. The plain
 * walks keep their position in a caller-held counter. A counter of 0 or below starts a forward
 * walk at the first record or the first located match. A counter above the record count starts a
 * backward walk at the last record. Each later call moves one record and compares. TRecordWalk
 * does the same with the dataset quieted by a TQuietScope, held from the first step to the step
 * that ends the walk. The other routines locate, hash, count, thin out and merge records on top of
 * GetFieldListValues.
 */
#include "foundation/recorditeration.h"

#include "foundation/arraytype.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/stringfunctions.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/recordset.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

#include <unordered_map>
#include <vector>

namespace {

const QString Comma = QStringLiteral(",");

// An inactive dataset counts as empty, so the walks and searches below see no records in it.
int recordCount(const TClientDataSet &ds)
{
    return ds.Active() ? ds.RecordCount() : 0;
}

// The first step of a forward walk; begin() quiets the dataset when the walk is quiet.
template <class Begin>
bool firstForwardStep(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter,
                      Begin begin)
{
    // Only an active dataset is brought to browse mode before the cursor moves.
    if (ds.Active())
        ds.CheckBrowseMode();
    if (recordCount(ds) == 0)
        return false;
    // begin() runs only once there is a record to visit, so an empty dataset is never quieted.
    begin();
    bool found = true;
    if (keyList.isEmpty())
        ds.First();
    else
        found = LocateByFieldList(ds, keyList, keyValues);
    // On a failed locate the counter keeps its old value, which is 0 or below in the plain walks,
    // so the next call tries the first step again.
    if (found)
        counter = ds.RecNo();
    return found;
}

bool laterForwardStep(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter,
                      bool skip)
{
    for (;;) {
        // The counter moves before the bounds check, so a walk that runs off the end leaves it at
        // RecordCount + 1. For example, with 3 records, the call after record 3 sets it to 4 and
        // returns false.
        ++counter;
        if (counter > recordCount(ds))
            return false;
        ds.SetRecNo(counter);
        if (keyList.isEmpty())
            return true;
        if (GetFieldListValues(ds, keyList) == keyValues)
            return true;
        // Without skip, the walk ends at the first record that does not match; with skip it moves
        // on until it reaches a match or the end.
        if (!skip)
            return false;
    }
}

template <class Begin> bool firstBackwardStep(TClientDataSet &ds, int &counter, Begin begin)
{
    if (ds.Active())
        ds.CheckBrowseMode();
    if (recordCount(ds) == 0)
        return false;
    begin();
    // The first backward step lands on the last record without comparing the key.
    ds.Last();
    counter = ds.RecNo();
    return true;
}

bool laterBackwardStep(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter)
{
    --counter;
    if (counter < 1)
        return false;
    ds.SetRecNo(counter);
    // A record that does not match ends the backward walk; this direction has no skipping form.
    return keyList.isEmpty() || GetFieldListValues(ds, keyList) == keyValues;
}

bool forwardStep(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter,
                 bool skip)
{
    // The empty lambda leaves the dataset's views and handlers untouched during plain walks.
    if (counter <= 0)
        return firstForwardStep(ds, keyList, keyValues, counter, [] {});
    return laterForwardStep(ds, keyList, keyValues, counter, skip);
}

} // namespace

bool NextRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter)
{
    return forwardStep(ds, keyList, keyValues, counter, false);
}

bool NextMatchingRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter)
{
    return forwardStep(ds, keyList, keyValues, counter, true);
}

bool PriorRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter)
{
    // Only a counter above the record count starts a backward walk, such as the RecordCount + 1
    // that a finished forward walk leaves behind. A counter of 0 instead goes to laterBackwardStep
    // and ends at once.
    if (counter > recordCount(ds))
        return firstBackwardStep(ds, counter, [] {});
    return laterBackwardStep(ds, keyList, keyValues, counter);
}

TRecordWalk::TRecordWalk(TClientDataSet &ds, const QString &keyList, const QString &keyValues)
    : m_ds(ds), m_keyList(keyList), m_keyValues(keyValues)
{
}

bool NextRecordNoControls(TRecordWalk &walk)
{
    bool result = false;
    // The first call creates the quiet scope only once a record is known to exist. Later calls
    // step only while the scope is held, so once a walk has ended every further call returns
    // false.
    if (!walk.m_started) {
        walk.m_started = true;
        result = firstForwardStep(walk.m_ds, walk.m_keyList, walk.m_keyValues, walk.m_counter,
                                  [&walk] { walk.m_quiet.emplace(walk.m_ds); });
    } else if (walk.m_quiet) {
        result = laterForwardStep(walk.m_ds, walk.m_keyList, walk.m_keyValues, walk.m_counter, false);
    }
    if (!result)
        walk.m_quiet.reset(); // the step that ends the walk gives the views and the handler back
    return result;
}

bool PriorRecordNoControls(TRecordWalk &walk)
{
    bool result = false;
    if (!walk.m_started) {
        walk.m_started = true;
        result = firstBackwardStep(walk.m_ds, walk.m_counter, [&walk] { walk.m_quiet.emplace(walk.m_ds); });
    } else if (walk.m_quiet) {
        result = laterBackwardStep(walk.m_ds, walk.m_keyList, walk.m_keyValues, walk.m_counter);
    }
    if (!result)
        walk.m_quiet.reset();
    return result;
}

bool CheckLocateKeys(const TClientDataSet &ds, const QStringList &names, const QStringList &values)
{
    // Unequal numbers of names and values refuse the locate.
    if (names.size() != values.size())
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TField *field = ds.FindField(names[i]);
        if (!field)
            return false;
        // Only integer fields are checked. Their value text must be a whole 64-bit number, except
        // that an empty value is let through for a null field. Any other field kind lets its value
        // pass this check.
        if (!IsIntegerField(*field))
            continue;
        if (values[i].isEmpty() && field->IsNull())
            continue;
        if (!IsInt64Text(values[i]))
            return false;
    }
    return true;
}

bool LocateAndReadField(TClientDataSet &ds, const QString &keyList, const QString &valueList,
                        const QString &resultField, QString &text)
{
    // Cleared first, so every path that returns false leaves text empty.
    text.clear();
    if (recordCount(ds) == 0)
        return false;
    TStringArray names;
    TStringArray values;
    SplitToStrArray(keyList, Comma, names);
    SplitToStrArray(valueList, Comma, values);
    bool found = false;
    {
        // The dataset stays quiet only for the moves inside this block; the scope ends before
        // AfterScroll is called below.
        TQuietScope quiet(ds);
        if (CheckLocateKeys(ds, names, values)) {
            ds.First();
            const TLocateOptions options = TLocateOption::CaseInsensitive;
            // One key is located by its name and a single value. Several keys are passed as one
            // semicolon-joined name with a list of values. Both compare without regard to case,
            // and an empty name list leaves found false.
            if (names.size() == 1) {
                found = ds.Locate(names.front(), QVariant(values.front()), options);
            } else if (!names.isEmpty()) {
                QVariantList keys;
                for (const QString &v : values)
                    keys.append(v);
                found = ds.Locate(names.join(QLatin1Char(';')), keys, options);
            }
            if (found && !resultField.isEmpty())
                text = ds.FieldByName(resultField).AsString();
        }
    }
    // The handler missed the moves; it hears once about where the cursor ended.
    if (const TDataSetNotifyEvent handler = ds.AfterScroll)
        handler(ds);
    return found;
}

bool LocateByKeys(TClientDataSet &ds, const QString &keyList, const QString &valueList,
                  const QString &resultField, QString &text)
{
    return LocateAndReadField(ds, keyList, valueList, resultField, text);
}

bool LocateByFieldList(TClientDataSet &ds, const QString &keyList, const QString &valueList)
{
    QString text;
    // The first key field of the located record is read, and a non-empty text counts as found. A
    // match whose first key field is empty therefore reports false.
    LocateByKeys(ds, keyList, valueList, GetTextBeforeDelimiter(keyList, Comma), text);
    return !text.isEmpty();
}

QString GetFieldListValues(const TClientDataSet &ds, const QString &keyList)
{
    QString joined;
    QString rest = keyList;
    QString name;
    // Stops at the first name the dataset lacks, so the result holds only the values before it;
    // for example, the key list "a,x,b" with no field x gives a's value alone.
    while (GetNextToken(rest, Comma, name)) {
        const TField *field = ds.FindField(name);
        if (!field)
            break;
        AppendWithDelimiter(joined, Comma, field->AsString());
    }
    return joined;
}

bool MatchRecords(TClientDataSet &a, const TClientDataSet &b, const QString &keyList)
{
    const QString wanted = GetFieldListValues(b, keyList);
    int i = 0;
    // Walks a from its first record with a fresh counter. The cursor is left on the match, or on
    // the last record when nothing matches.
    while (NextRecord(a, {}, {}, i))
        if (GetFieldListValues(a, keyList) == wanted)
            return true;
    return false;
}

void GoToRecNo(TClientDataSet &ds, int n)
{
    if (n <= 0)
        return;
    if (n > recordCount(ds))
        ds.Last();
    else
        ds.SetRecNo(n);
}

bool AnyRecordFieldsEqual(TClientDataSet &ds, const QString &field1, const QString &field2)
{
    // Both fields are resolved once by name and read again after each move.
    const TField &a = ds.FieldByName(field1);
    const TField &b = ds.FieldByName(field2);
    TQuietScope quiet(ds);
    int i = 0;
    while (NextRecord(ds, {}, {}, i))
        if (a.AsLargeInt() == b.AsLargeInt())
            return true;
    return false;
}

int64_t GetFieldMaxInteger(TClientDataSet &ds, const QString &fieldName)
{
    const TField *field = ds.FindField(fieldName);
    if (!field || recordCount(ds) == 0)
        return 0;
    // The record number is restored on return. The first record seeds the maximum, and the walk
    // then visits every record, the first included.
    TRecNoRestoreScope restore(ds);
    ds.First();
    int64_t max = field->AsLargeInt();
    TRecordWalk walk(ds);
    while (NextRecordNoControls(walk))
        KeepMaxInt64(max, field->AsLargeInt());
    return max;
}

void BuildRecordHash(TClientDataSet &ds, const QString &keyList, TStringHash &hash)
{
    hash.Clear();
    if (recordCount(ds) == 0)
        return;
    // Each record adds its joined key with its 0-based position, RecNo - 1.
    for (ds.First(); !ds.Eof(); ds.Next())
        hash.Add(GetFieldListValues(ds, keyList), ds.RecNo() - 1);
}

void BuildRecordHashNoControls(TClientDataSet &ds, const QString &keyList, TStringHash &hash)
{
    TQuietScope quiet(ds);
    BuildRecordHash(ds, keyList, hash);
}

bool LocateByHash(TClientDataSet &ds, const TStringHash &hash, const QString &joinedKey)
{
    if (recordCount(ds) == 0)
        return false;
    const int value = hash.ValueOf(joinedKey);
    // A negative value from the hash means the key is absent.
    if (value < 0)
        return false;
    // Turns the stored 0-based position back into a record number; for example, a stored 0 selects
    // record 1.
    ds.SetRecNo(value + 1);
    return true;
}

bool LocateByHashField(TClientDataSet &ds, const TStringHash &hash, const QString &joinedKey,
                       const QString &fieldName, QString &text)
{
    text.clear();
    const bool found = LocateByHash(ds, hash, joinedKey);
    if (found && !fieldName.isEmpty())
        text = ds.FieldByName(fieldName).AsString();
    return found;
}

void KeepRecordsInList(TClientDataSet &ds, const QString &keyList, const TStringList &keys)
{
    if (recordCount(ds) == 0)
        return;
    TQuietScope quiet(ds);
    ds.CheckBrowseMode();
    // From the last record down, so deleting never shifts a record still to be visited.
    for (int n = ds.RecordCount(); n >= 1; --n) {
        ds.SetRecNo(n);
        if (keys.IndexOf(GetFieldListValues(ds, keyList)) < 0)
            ds.Delete();
    }
    // The cursor ends on the first record.
    ds.First();
}

void RemoveDuplicateRecords(TClientDataSet &ds, const QString &keyList)
{
    if (recordCount(ds) == 0)
        return;
    TQuietScope quiet(ds);
    ds.CheckBrowseMode();
    QSet<QString> seen;
    // Because the walk runs from the last record down, the highest-numbered record of each
    // duplicate group survives. Keys are case-folded, so "Ab" and "aB" count as the same key.
    for (int n = ds.RecordCount(); n >= 1; --n) {
        ds.SetRecNo(n);
        const QString key = GetFieldListValues(ds, keyList).toCaseFolded();
        if (seen.contains(key))
            ds.Delete();
        else
            seen.insert(key);
    }
}

bool CountRecordsByKey(TClientDataSet &ds, const QString &keyList, TStringList &counts)
{
    if (recordCount(ds) == 0)
        return true;
    // Name → item index, so counting stays linear; a sorted list moves items, so it is searched.
    const bool indexed = !counts.Sorted();
    const auto fold = [&counts](const QString &s) { return counts.CaseSensitive() ? s : s.toCaseFolded(); };
    QHash<QString, int> positions;
    // Existing items are indexed from the last down, so that for a repeated name the earliest
    // item's index is the one kept.
    if (indexed)
        for (int i = counts.Count() - 1; i >= 0; --i)
            positions.insert(fold(counts.Names(i)), i);
    TQuietScope quiet(ds);
    ds.CheckBrowseMode();
    // The key's fields are looked up once, not per record (up to the first missing one, as
    // GetFieldListValues stops there).
    std::vector<const TField *> keyFields;
    {
        QString rest = keyList;
        QString name;
        while (GetNextToken(rest, Comma, name)) {
            const TField *field = ds.FindField(name);
            if (!field)
                break;
            keyFields.push_back(field);
        }
    }
    // A whole-number key counted into an empty list (a category tree counting its goods):
    // by value, each value's text made once, the items in the order their values first come.
    const TStorageClass keyStorage = keyFields.size() == 1 ? keyFields.front()->Storage() : TStorageClass::Text;
    // Rows are read directly from the column storage in view order rather than through the cursor.
    if (indexed && counts.Count() == 0 && (keyStorage == TStorageClass::Int32 || keyStorage == TStorageClass::Int64)) {
        const TField &field = *keyFields.front();
        const TColumn &cells = ds.Storage().columns[size_t(field.Index())];
        std::unordered_map<int64_t, size_t> itemOfValue;
        // SIZE_MAX marks a value that has no item yet; all null keys share one item.
        size_t nullItem = SIZE_MAX;
        std::vector<QString> names;
        std::vector<int> tally;
        const auto itemOf = [&](uint32_t row) {
            size_t *item = &nullItem;
            if (!cells.isNull(row)) {
                const int64_t value = keyStorage == TStorageClass::Int32 ? cells.int32At(row) : cells.int64At(row);
                item = &itemOfValue.try_emplace(value, SIZE_MAX).first->second;
            }
            if (*item == SIZE_MAX) {
                *item = names.size();
                // An item's name is the cell text of the first row that carries its value.
                names.push_back(TCellValue::text(cells, row, field.DataType()));
                tally.push_back(0);
            }
            return *item;
        };
        for (int pos = 0; pos < ds.ViewCount(); ++pos)
            ++tally[itemOf(ds.PhysicalRowAt(pos))];
        for (size_t i = 0; i < names.size(); ++i)
            counts.Add(names[i] + counts.NameValueSeparator() + QString::number(tally[i]));
        return true;
    }
    // With the item index, the records counted for an item are added to its value once at
    // the end rather than rewriting its text per record.
    std::vector<int> more;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QString key;
        for (const TField *field : keyFields)
            AppendWithDelimiter(key, Comma, field->AsString());
        // With the index, the key is folded the same way the index was built; a sorted list is
        // searched by name instead.
        const int at = indexed ? positions.value(fold(key), -1) : counts.IndexOfName(key);
        if (at < 0) {
            // A newly added item starts at 1; later hits on it are collected in more, like those
            // on older items.
            const int added = counts.Add(key + counts.NameValueSeparator() + QStringLiteral("1"));
            if (indexed)
                positions.insert(fold(key), added);
        } else if (indexed) {
            // more grows only as far as the highest item index that has been hit.
            if (more.size() <= size_t(at))
                more.resize(size_t(at) + 1, 0);
            ++more[size_t(at)];
        } else {
            // Without the index, the item's text is rewritten on every record.
            counts.SetValueFromIndex(at, QString::number(StrToIntZero(counts.ValueFromIndex(at)) + 1));
        }
    }
    // The tallies add to whatever value each item already held, so counts build up across calls;
    // for example, an existing "x=2" hit three times becomes "x=5".
    for (size_t i = 0; i < more.size(); ++i)
        if (more[i])
            counts.SetValueFromIndex(int(i), QString::number(StrToIntZero(counts.ValueFromIndex(int(i))) + more[i]));
    return true;
}

void MergeIntoDataSet(TRecordSet &target, TClientDataSet &source, const QString &keyList,
                      const QString &valueList)
{
    QString fields = keyList;
    AppendWithDelimiter(fields, Comma, valueList);
    TStringArray names;
    SplitToStrArray(fields, Comma, names);
    // The target first takes the structure of the key and value fields from the source.
    CopyDataSetStructureList(source, target, names);

    TStringArray values;
    SplitToStrArray(valueList, Comma, values);
    // Joined key → target record number: one look-up per source record keeps the merge linear.
    QHash<QString, int> targetRecords;
    TRecNoRestoreScope restore(source);
    TRecordWalk walk(source);
    while (NextRecordNoControls(walk)) {
        const QString key = GetFieldListValues(source, keyList);
        // 0 means this merge has not yet written the key. Records the target held before the merge
        // are not looked up, so a source key gets a new target record.
        const int recNo = targetRecords.value(key, 0);
        if (recNo > 0) {
            target.SetRecNo(recNo);
            target.Edit();
        } else {
            target.Append();
            CopyFieldList(source, target, keyList);
        }
        for (const QString &name : values) {
            // An empty name ends the value loop, so any names after it are skipped.
            if (name.isEmpty())
                break;
            const TField &from = source.FieldByName(name);
            TField &to = target.FieldByName(name);
            const QString text = from.AsString();
            // A number field cannot hold text: a value that is not a number adds nothing.
            if (!AddToField(to, text) && !IsNumericField(to) && !IsIntegerField(to))
                AppendFieldText(to, QStringLiteral(" "), text);
        }
        target.Post();
        // The record number is read after Post, so the hash records where the appended record
        // ended up.
        if (recNo == 0)
            targetRecords.insert(key, target.RecNo());
    }
}
