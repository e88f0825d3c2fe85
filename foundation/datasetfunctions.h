#pragma once
// Routines on whole datasets: loading packets and files, filtering, sorting, emptying,
// copying and comparing, sums, and moving values between a record and an object.
//
// A routine that walks records detaches the dataset's AfterScroll (and AfterInsert where it
// appends, AfterOpen where it rebuilds) and disables its linked views for the walk, and
// restores all of them on every way out, so neither handlers nor grids react to each record.
// Client datasets and local record sets (TRecordSet) are told apart at run time.
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/modulelookup.h"
#include "platform/dataset/clientdataset.h"
#include "platform/stringlist.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <vector>

class TRecordSet;

// ---- basics
void SaveAndClearAfterScroll(TClientDataSet &ds, TDataSetNotifyEvent &handler);
// A client dataset takes the packet as its data; a record set is filled through a copy.
void LoadDataPacket(TClientDataSet &ds, const QByteArray &packet);
void LoadDataPacketToADO(TRecordSet &rs, const QByteArray &packet);
// False for a missing file and for one that does not load (no message); true when loaded.
bool LoadDataSetFile(TClientDataSet &ds, const QString &fileName);
// Filtering off; with a non-empty text the filter is set and switched on (true).
bool SetDataSetFilter(TClientDataSet &ds, const QString &filter);
QString GetFieldText(const TClientDataSet &ds, const QString &fieldName); // "" without the field
void GetFieldValuesList(const TClientDataSet &ds, const TStringList &names, TStringList &values);
QString GetFieldNameByLabel(const TClientDataSet &ds, const QString &label); // exact; "" when none
bool GetFieldValueByLabel(const TClientDataSet &ds, const QString &label, QString &text);
bool SetFieldFromTextByName(TClientDataSet &ds, const QString &fieldName, const QString &text,
                            bool zeroForBadNumbers);
void SetDisplayLabels(TClientDataSet &ds, int moduleNo, int tableNo,
                      const TModuleLookup &lookup = ModuleLookup());
void NullEmptyDateFields(TClientDataSet &ds);

// ---- structure, sorting and emptying
void CopyDataSetWith(const TClientDataSet &source, TClientDataSet &target);
// Target gets every source field (plus the extra definitions) and every record; its
// AfterOpen stays quiet during the rebuild and is called once at the end.
void CopyDataSetKeepAfterOpen(TClientDataSet &source, TClientDataSet &target,
                              const std::vector<TFieldDef> *extraDefs = nullptr);
// Appends a target record per source record, copying the fields the two share. The source
// is left after its last record.
void AppendAllRecords(TClientDataSet &source, TClientDataSet &target);
void ClearDataSet(TClientDataSet &ds); // deletes every record of an open dataset
// "Amount desc,Name": a record set takes the normalised text, a client dataset the index
// "OrderBy" (replacing the one before). Nothing for a closed dataset.
void SortDataSet(TClientDataSet &ds, const QString &sortText);
void ClearDataSetSort(TClientDataSet &ds);
void DropClientDataSetIndex(TClientDataSet &ds);
inline const QString SortIndexName = QStringLiteral("OrderBy");

// ---- moving and comparing records
bool MoveCurrentRecord(TClientDataSet &source, TClientDataSet &target);
// Exchanges the current record's values with the next (down) or previous record's, except
// the fields named in the comma list (names without regard to case). The cursor stays on
// the same record number.
bool SwapRecordWithNeighbour(TClientDataSet &ds, bool down, const QString &exceptList);
// Same record count and equal common fields record by record; strict: every field of a
// must exist in b.
bool CompareDataSets(TClientDataSet &a, TClientDataSet &b, bool strict);
bool SameDataSets(TClientDataSet &a, TClientDataSet &b);
// For every target record: the fields of the list from the source record whose keyField
// holds the target's key text (exact), or Null when there is none.
void AssignFromLookup(TClientDataSet &target, TClientDataSet &source, const QString &keyField,
                      const QString &fieldList);
void SetFieldForAllRecords(TClientDataSet &ds, const QString &fieldName, bool value);

// ---- aggregates (exact currency sums)
TCurrency SumFieldFiltered(TClientDataSet &ds, const QString &fieldName, const QString &filter);
TCurrency SumField(TClientDataSet &ds, const QString &fieldName);
// percentage := part × 100 / total, to four decimals (nearest); false, nothing written, for total 0.
bool SetPercentageOfTotal(TClientDataSet &ds, const QString &partField, const QString &percentageField,
                          TCurrency total);
// Raises date to the latest value of the field; true when any record was later.
bool GetMaxDateOfField(TClientDataSet &ds, const QString &fieldName, TDateTime &date);
// The names of the fields without a value in every record; true when any remain.
bool GetEmptyFields(TClientDataSet &ds, TStringList &list);

// ---- record ↔ object (through the object type's Qt properties: Q_GADGET or QObject)
// Each field of the current record goes to the property of the same name (without regard to
// case): int properties take an integer, bool properties a Boolean, others the text. An error
// ends the copy silently.
void DataSetRecordToObject(const QMetaObject &type, void *gadget, const TClientDataSet &ds);
void DataSetRecordToObject(QObject *object, const TClientDataSet &ds);
template <class T> void DataSetRecordToObject(T &gadget, const TClientDataSet &ds)
{
    DataSetRecordToObject(T::staticMetaObject, &gadget, ds);
}
// Every property's text is written to the field of the same name (fields missing skipped);
// the record is left in Edit state.
void ObjectToDataSetRecord(TClientDataSet &ds, const QMetaObject &type, const void *gadget);
void ObjectToDataSetRecord(TClientDataSet &ds, const QObject *object);
template <class T> void ObjectToDataSetRecord(TClientDataSet &ds, const T &gadget)
{
    ObjectToDataSetRecord(ds, T::staticMetaObject, &gadget);
}
