#pragma once
// Walking the records of a dataset with a counter, finding records by comma lists of key
// fields and values or through a hash of joined keys, and the operations built on them.
//
// A record's joined key is the texts of its key fields joined with "," (AppendWithDelimiter,
// so an empty first value leaves no leading comma). Walks move by record number, so a whole
// walk is O(n).
//
// Counter walks: the caller owns the counter; 0 (forward) or record count + 1 (backward)
// means "not started"; after each step it holds the current record number (from 1):
//     int i = 0;
//     while (NextRecord(ds, {}, {}, i)) { ... }
// Quiet walks keep linked views and AfterScroll still from the first step to the last.
// Their state lives in a TRecordWalk, whose end (also by break, return or exception)
// re-enables the views and restores the handler:
//     TRecordWalk walk(ds);
//     while (NextRecordNoControls(walk)) { ... }
#include "foundation/datasetscopes.h"
#include "foundation/stringhash.h"
#include "platform/dataset/clientdataset.h"
#include "platform/stringlist.h"

#include <QString>
#include <QStringList>
#include <optional>

class TRecordSet;

// ---- counter walks (true while on a record that belongs to the walk)
// Forward; with a key list the walk starts at the first record with the key values and
// follows the run of consecutive records that share them (the dataset grouped by the key).
bool NextRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter);
// Forward, visiting every later record with the key values, skipping the others.
bool NextMatchingRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter);
// Backward from the last record; with a key list a later step is true only on a match.
bool PriorRecord(TClientDataSet &ds, const QString &keyList, const QString &keyValues, int &counter);

// ---- quiet walks
class TRecordWalk {
public:
    explicit TRecordWalk(TClientDataSet &ds, const QString &keyList = {}, const QString &keyValues = {});
    ~TRecordWalk() = default; // the quiet scope, when still held, ends here
    TRecordWalk(const TRecordWalk &) = delete;
    TRecordWalk &operator=(const TRecordWalk &) = delete;

    TClientDataSet &DataSet() const { return m_ds; }
    int Counter() const { return m_counter; }
    bool Quieted() const { return m_quiet.has_value(); }

private:
    friend bool NextRecordNoControls(TRecordWalk &walk);
    friend bool PriorRecordNoControls(TRecordWalk &walk);
    TClientDataSet &m_ds;
    QString m_keyList;
    QString m_keyValues;
    int m_counter = 0;
    bool m_started = false;
    std::optional<TQuietScope> m_quiet;
};
bool NextRecordNoControls(TRecordWalk &walk);
bool PriorRecordNoControls(TRecordWalk &walk);

// ---- locating
// Same number of names and values, every field present, and an integer field's value a
// 64-bit integer text (an empty value passes while the current record's field is null).
bool CheckLocateKeys(const TClientDataSet &ds, const QStringList &names, const QStringList &values);
// Locates (without regard to letter case, whole values) the record whose key fields hold the
// values; when found and resultField is named, text = that field's text. Nothing found leaves
// the cursor on the first record. AfterScroll is quiet during the search and called once
// after it (also when nothing was found). False for an empty dataset.
bool LocateAndReadField(TClientDataSet &ds, const QString &keyList, const QString &valueList,
                        const QString &resultField, QString &text);
bool LocateByKeys(TClientDataSet &ds, const QString &keyList, const QString &valueList,
                  const QString &resultField, QString &text);
// True when the located record's first key field is not empty.
bool LocateByFieldList(TClientDataSet &ds, const QString &keyList, const QString &valueList);
// The joined key of the current record; stops at the first empty token of the key list and
// at the first name that is not a field.
QString GetFieldListValues(const TClientDataSet &ds, const QString &keyList);
// Moves a to its first record whose key fields hold the texts of b's current record.
bool MatchRecords(TClientDataSet &a, const TClientDataSet &b, const QString &keyList);
void GoToRecNo(TClientDataSet &ds, int n); // n <= 0: nothing; past the end: the last record
// Stops on the first record whose two fields hold the same integer; true then.
bool AnyRecordFieldsEqual(TClientDataSet &ds, const QString &field1, const QString &field2);
// 0 when the field does not exist; the record number is restored.
int64_t GetFieldMaxInteger(TClientDataSet &ds, const QString &fieldName);

// ---- hashes of joined keys to record number - 1 (the first record of a shared key wins)
void BuildRecordHash(TClientDataSet &ds, const QString &keyList, TStringHash &hash); // AfterScroll fires
void BuildRecordHashNoControls(TClientDataSet &ds, const QString &keyList, TStringHash &hash);
bool LocateByHash(TClientDataSet &ds, const TStringHash &hash, const QString &joinedKey);
bool LocateByHashField(TClientDataSet &ds, const TStringHash &hash, const QString &joinedKey,
                       const QString &fieldName, QString &text);

// ---- key-based operations
// Deletes every record whose joined key the list does not find (by its own case rule).
void KeepRecordsInList(TClientDataSet &ds, const QString &keyList, const TStringList &keys);
// Keeps the last record of each key (keys compared without regard to letter case).
void RemoveDuplicateRecords(TClientDataSet &ds, const QString &keyList);
// Adds key=1 or raises key's count by one per record; counts add up over calls.
bool CountRecordsByKey(TClientDataSet &ds, const QString &keyList, TStringList &counts);
// Rebuilds target with the key and value fields of source, one record per distinct key:
// numeric value fields summed, text value fields joined with blanks in source order.
void MergeIntoDataSet(TRecordSet &target, TClientDataSet &source, const QString &keyList,
                      const QString &valueList);
