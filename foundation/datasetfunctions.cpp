/*
 * Whole-dataset routines built on a few shared pieces. Record walks run inside TQuietScope or
 * TControlsDisabledScope, so handlers and views stay quiet and the cursor returns as each routine
 * asks. A dynamic_cast tells a TRecordSet apart from a plain client dataset when loading packets
 * and sorting. The sum and percentage routines read, and where allowed write, the storage columns
 * directly, visiting view positions through ViewCount and PhysicalRowAt. Record-to-object copies
 * go through Qt property metadata, with one callback for gadgets and one for QObjects.
 */
#include "foundation/datasetfunctions.h"

#include "foundation/arraytype.h"
#include "foundation/datasetscopes.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/recordset.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaProperty>
#include <QObject>

namespace {

// Separator for the comma lists split by SwapRecordWithNeighbour and AssignFromLookup.
const QString Comma = QStringLiteral(",");

// A percentage column written without an edit and post of each row changes nothing else:
// no handler would have seen the edits, no read-only flag refused them, and no sort or filter
// would have moved a row on its post.
bool percentagesWritableInPlace(const TClientDataSet &ds, const TField &pct)
{
    // The index range test also guards the later columns.at and defs[] lookups on this field in
    // SetPercentageOfTotal.
    if (ds.BeforeEdit || ds.AfterEdit || ds.BeforePost || ds.AfterPost || pct.OnChange || pct.ReadOnly() ||
        ds.IsSortField(pct.Index()) || pct.Index() < 0 || size_t(pct.Index()) >= ds.Storage().columns.size())
        return false;
    // The name test is a case-insensitive substring match and errs toward the slow path: a field
    // named "Pct" also matches a filter on "PctOld".
    return !ds.Filtered() || ds.Filter().isEmpty() || !ds.Filter().contains(pct.FieldName(), Qt::CaseInsensitive);
}

bool isOpenWithRecords(const TClientDataSet &ds)
{
    // A closed dataset counts as empty without asking for RecordCount.
    return ds.Active() && ds.RecordCount() > 0;
}

// Puts a dataset's filter text and filtering flag back when the scope ends.
class TFilterRestore {
public:
    // Text and flag are captured at construction, so construct it before changing the filter.
    explicit TFilterRestore(TClientDataSet &ds) : m_ds(ds), m_text(ds.Filter()), m_filtered(ds.Filtered()) {}
    ~TFilterRestore()
    {
        // Filtering goes off before the text is restored, so the old text is applied to an
        // unfiltered dataset; then the old flag is set again.
        try {
            m_ds.SetFiltered(false);
            m_ds.SetFilter(m_text);
            m_ds.SetFiltered(m_filtered);
        } catch (...) {
            // The old text was accepted before; it cannot fail now, and a destructor must not throw.
        }
    }
    TFilterRestore(const TFilterRestore &) = delete;
    TFilterRestore &operator=(const TFilterRestore &) = delete;

private:
    TClientDataSet &m_ds;
    QString m_text;
    bool m_filtered;
};

// part × 100 / total at four decimals, to nearest (half away from zero), exactly.
TCurrency percentage(TCurrency part, TCurrency total)
{
    // 128 bits keep part × 100 × Scale from overflowing. If Scale is 10000, then part 1.0000 and
    // total 3.0000 give numerator 10^10, q 333333, r 10000; twice 20000 is below 30000, so the
    // result is 33.3333. Part 2.0000 gives r 20000; 40000 ≥ 30000, so 666667, which is 66.6667.
    const __int128 numerator = __int128(part.raw) * 100 * TCurrency::Scale;
    // Division truncates toward zero and r takes the numerator's sign, so the rounding test below
    // compares magnitudes.
    __int128 q = numerator / total.raw;
    const __int128 r = numerator % total.raw;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    const __int128 divisor = total.raw < 0 ? -__int128(total.raw) : __int128(total.raw);
    // When the remainder is at least half, q steps one unit away from zero, in the sign of the
    // true quotient.
    if (twice >= divisor)
        q += (numerator < 0) != (total.raw < 0) ? -1 : 1;
    return TCurrency::fromRaw(int64_t(q));
}

// Linear, case-insensitive search; the first matching property wins, and -1 means none. It covers
// inherited properties too, since propertyCount includes them.
int propertyIndex(const QMetaObject &type, const QString &name)
{
    for (int i = 0; i < type.propertyCount(); ++i)
        if (QString::fromLatin1(type.property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only int and bool properties convert by type. Every other property, including doubles and dates,
// receives the field's text and relies on Qt's variant conversion when written.
QVariant valueForProperty(const QMetaProperty &property, const TField &field)
{
    switch (property.metaType().id()) {
    case QMetaType::Int:
        return IsIntegerField(field) ? QVariant(field.AsInteger()) : QVariant(StrToIntZero(field.AsString()));
    case QMetaType::Bool:
        return field.DataType() == TFieldType::Boolean ? field.AsBoolean() : TextToBool(field.AsString());
    default:
        return field.AsString();
    }
}

// The write callback hides the gadget-or-QObject difference. Fields without a property of their
// name are skipped.
template <class Write> void recordToProperties(const QMetaObject &type, const TClientDataSet &ds, Write write)
{
    try {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField &field = ds.Fields(i);
            const int index = propertyIndex(type, field.FieldName());
            if (index >= 0)
                write(type.property(index), valueForProperty(type.property(index), field));
        }
    } catch (...) {
        // A record that does not fit the object ends the copy; what was copied stays.
    }
}

// The record is put into edit first and never posted here. Each property name is tried as a field;
// SetFieldFromTextByName returns false for a missing one, and bad numbers are not zeroed.
template <class Read> void propertiesToRecord(TClientDataSet &ds, const QMetaObject &type, Read read)
{
    EditIfBrowsing(ds);
    for (int i = 0; i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        SetFieldFromTextByName(ds, QString::fromLatin1(property.name()), read(property).toString(), false);
    }
}

} // namespace

// The handler is moved out and the event emptied, so the caller can restore it later by
// assignment.
void SaveAndClearAfterScroll(TClientDataSet &ds, TDataSetNotifyEvent &handler)
{
    handler = std::move(ds.AfterScroll);
    ds.AfterScroll = {};
}

// The dynamic type decides: a TRecordSet cannot take the packet with SetData, so it is filled by
// copying.
void LoadDataPacket(TClientDataSet &ds, const QByteArray &packet)
{
    if (auto *rs = dynamic_cast<TRecordSet *>(&ds))
        LoadDataPacketToADO(*rs, packet);
    else
        ds.SetData(packet);
}

void LoadDataPacketToADO(TRecordSet &rs, const QByteArray &packet)
{
    // A temporary client dataset parses the packet. CopyDataSetWith then defines the fields on rs,
    // appends every record and calls rs's AfterOpen once.
    TClientDataSet loaded;
    loaded.SetData(packet);
    CopyDataSetWith(loaded, rs);
}

bool LoadDataSetFile(TClientDataSet &ds, const QString &fileName)
{
    // A missing file returns false before any load is tried.
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        // Only std::exception is caught; any other exception type propagates.
        ds.LoadFromFile(fileName);
        return true;
    } catch (const std::exception &) {
        return false; // a damaged file is simply not loaded; the caller starts without it
    }
}

bool SetDataSetFilter(TClientDataSet &ds, const QString &filter)
{
    // Filtering always goes off first. An empty text therefore leaves the dataset unfiltered, with
    // its old filter text still set.
    ds.SetFiltered(false);
    if (filter.isEmpty())
        return false;
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    return true;
}

QString GetFieldText(const TClientDataSet &ds, const QString &fieldName)
{
    const TField *field = ds.FindField(fieldName);
    return field ? field->AsString() : QString();
}

void GetFieldValuesList(const TClientDataSet &ds, const TStringList &names, TStringList &values)
{
    // The values line up with names by index.
    values.Clear();
    for (int i = 0; i < names.Count(); ++i)
        values.Add(ds.FieldByName(names.Strings(i)).AsString());
}

QString GetFieldNameByLabel(const TClientDataSet &ds, const QString &label)
{
    // The first field whose label matches exactly, with case counting, gives the name.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).DisplayLabel() == label)
            return ds.Fields(i).FieldName();
    return QString();
}

bool GetFieldValueByLabel(const TClientDataSet &ds, const QString &label, QString &text)
{
    // text is emptied even when no field has that label.
    text.clear();
    const QString name = GetFieldNameByLabel(ds, label);
    if (name.isEmpty())
        return false;
    text = ds.FieldByName(name).AsString();
    return true;
}

bool SetFieldFromTextByName(TClientDataSet &ds, const QString &fieldName, const QString &text,
                            bool zeroForBadNumbers)
{
    TField *field = ds.FindField(fieldName);
    // The short-circuit means no write is tried without the field.
    return field && SetFieldFromText(field, text, zeroForBadNumbers);
}

void SetDisplayLabels(TClientDataSet &ds, int moduleNo, int tableNo, const TModuleLookup &lookup)
{
    SetDisplayLabelsFromModule(ds, moduleNo, tableNo, lookup);
}

void NullEmptyDateFields(TClientDataSet &ds)
{
    // Edit mode comes first so each date field can be set to null.
    EditIfBrowsing(ds);
    for (int i = 0; i < ds.FieldCount(); ++i)
        NullEmptyDateField(ds.Fields(i));
}

void CopyDataSetWith(const TClientDataSet &source, TClientDataSet &target)
{
    // The source cursor moves during the copy, which is why the const is cast away.
    CopyDataSetKeepAfterOpen(const_cast<TClientDataSet &>(source), target, nullptr);
}

void CopyDataSetKeepAfterOpen(TClientDataSet &source, TClientDataSet &target,
                              const std::vector<TFieldDef> *extraDefs)
{
    {
        // The inner block ends the detach scope before the handler is read, so the restored
        // handler runs exactly once and never during the rebuild.
        TEventDetachScope quietOpen(target.AfterOpen);
        DefineDataSetFields(&source, target, nullptr, extraDefs);
        AppendAllRecords(source, target);
    }
    if (const TDataSetNotifyEvent handler = target.AfterOpen)
        handler(target);
}

void AppendAllRecords(TClientDataSet &source, TClientDataSet &target)
{
    // A closed source appends nothing, and the target is left as it is.
    if (!source.Active())
        return;
    TQuietScope quietSource(source);
    TQuietScope quietTarget(target);
    // Each Append would otherwise fire AfterInsert once per record.
    TEventDetachScope quietInsert(target.AfterInsert);
    // Posts any pending source edit before the cursor leaves the record.
    source.CheckBrowseMode();
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        CopyRecordFields(source, target);
    }
}

void ClearDataSet(TClientDataSet &ds)
{
    if (!isOpenWithRecords(ds))
        return;
    TQuietScope quiet(ds);
    ds.CheckBrowseMode();
    ds.First();
    // Each Delete leaves the cursor on a neighbour, so deleting until empty removes all records
    // without moving the cursor.
    while (!ds.IsEmpty())
        ds.Delete();
}

void SortDataSet(TClientDataSet &ds, const QString &sortText)
{
    if (!ds.Active())
        return;
    // "Amount desc,Name" parses to fields "Amount;Name" with descending fields "Amount". A record
    // set only takes the normalised text.
    const QList<TSortItem> items = ParseSortText(sortText);
    if (auto *rs = dynamic_cast<TRecordSet *>(&ds)) {
        rs->SetSort(NormaliseSortText(sortText));
        return;
    }
    QStringList fields;
    QStringList descending;
    for (const TSortItem &item : items) {
        fields << item.FieldName;
        if (item.Descending)
            descending << item.FieldName;
    }
    // The old index is dropped first so the name SortIndexName can be used again. An empty parse
    // leaves the dataset unsorted.
    DropClientDataSetIndex(ds);
    if (fields.isEmpty())
        return;
    TIndexOptions options;
    options.Primary = true;
    ds.AddIndex(SortIndexName, fields.join(QLatin1Char(';')), options, descending.join(QLatin1Char(';')));
    ds.SetIndexName(SortIndexName);
}

void ClearDataSetSort(TClientDataSet &ds)
{
    if (!ds.Active())
        return;
    if (auto *rs = dynamic_cast<TRecordSet *>(&ds))
        rs->SetSort(QString());
    else
        DropClientDataSetIndex(ds);
}

void DropClientDataSetIndex(TClientDataSet &ds)
{
    // The current index is switched off before it is deleted, and a dataset without one is left as
    // it is.
    const QString name = ds.IndexName();
    if (name.isEmpty())
        return;
    ds.SetIndexName(QString());
    ds.DeleteIndex(name);
}

bool MoveCurrentRecord(TClientDataSet &source, TClientDataSet &target)
{
    // A pending edit is posted before the check, so the record being moved holds its edited
    // values.
    PostIfEditing(source);
    if (!isOpenWithRecords(source))
        return false;
    target.Append();
    CopyRecordFields(source, target);
    // After the delete the source cursor stands on a neighbouring record.
    source.Delete();
    return true;
}

bool SwapRecordWithNeighbour(TClientDataSet &ds, bool down, const QString &exceptList)
{
    PostIfEditing(ds);
    const int count = ds.Active() ? ds.RecordCount() : 0;
    const int r = count > 0 ? ds.RecNo() : 0;
    // Record numbers are 1-based. With 5 records, record 5 cannot move down and record 1 cannot
    // move up; fewer than 2 records never swap.
    if (count < 2 || (!down && r <= 1) || (down && r >= count))
        return false;
    QStringList excepted;
    SplitToStrArray(exceptList, Comma, excepted);
    std::vector<int> swapped;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (!excepted.contains(ds.Fields(i).FieldName(), Qt::CaseInsensitive))
            swapped.push_back(i);
    // The current values are captured before the cursor leaves the record.
    std::vector<QVariant> mine;
    for (int i : swapped)
        mine.push_back(ds.Fields(i).AsVariant());

    // The neighbour is edited first: its values are read into theirs and replaced by mine, then
    // posted, before returning to r.
    ds.SetRecNo(down ? r + 1 : r - 1);
    std::vector<QVariant> theirs;
    {
        TDataSetEditGuard edit(ds);
        ds.Edit();
        for (size_t k = 0; k < swapped.size(); ++k) {
            theirs.push_back(ds.Fields(swapped[k]).AsVariant());
            ds.Fields(swapped[k]).SetAsVariant(mine[k]);
        }
        edit.post();
    }
    // Back on the original record number, the neighbour's old values are written, so both records
    // end swapped.
    ds.SetRecNo(r);
    TDataSetEditGuard edit(ds);
    ds.Edit();
    for (size_t k = 0; k < swapped.size(); ++k)
        ds.Fields(swapped[k]).SetAsVariant(theirs[k]);
    edit.post();
    return true;
}

bool CompareDataSets(TClientDataSet &a, TClientDataSet &b, bool strict)
{
    // A closed dataset counts as 0 records, so two closed datasets compare equal.
    const int count = a.Active() ? a.RecordCount() : 0;
    if (count != (b.Active() ? b.RecordCount() : 0))
        return false;
    std::vector<std::pair<const TField *, const TField *>> common;
    // Pairs are matched by a's field names. b's extra fields are ignored even in strict mode.
    for (int i = 0; i < a.FieldCount(); ++i) {
        const TField *other = b.FindField(a.Fields(i).FieldName());
        if (other)
            common.emplace_back(&a.Fields(i), other);
        else if (strict)
            return false;
    }
    if (count == 0)
        return true;
    TControlsDisabledScope quietA(a);
    TControlsDisabledScope quietB(b);
    a.CheckBrowseMode();
    b.CheckBrowseMode();
    // The counts are equal, so both cursors reach Eof together. The first differing field ends the
    // walk.
    for (a.First(), b.First(); !a.Eof() && !b.Eof(); a.Next(), b.Next())
        for (const auto &[fa, fb] : common)
            if (!SameFieldValue(*fa, *fb))
                return false;
    return true;
}

bool SameDataSets(TClientDataSet &a, TClientDataSet &b)
{
    return CompareDataSets(a, b, false);
}

void AssignFromLookup(TClientDataSet &target, TClientDataSet &source, const QString &keyField,
                      const QString &fieldList)
{
    if (!isOpenWithRecords(source) || !target.Active())
        return;
    QStringList fields;
    QString rest = fieldList;
    QString name;
    // Tokens are taken in list order; each becomes a field to copy.
    while (GetNextToken(rest, Comma, name))
        fields << name;
    // Key text → source record number, built once so the assignment stays linear.
    QHash<QString, int> sourceRecords;
    {
        TControlsDisabledScope quietSource(source);
        const TField &key = source.FieldByName(keyField);
        source.CheckBrowseMode();
        // With source keys A, B, A at records 1, 2, 3, the map holds A→1 and B→2.
        for (source.First(); !source.Eof(); source.Next())
            if (!sourceRecords.contains(key.AsString())) // the first record of a key wins, as a search would
                sourceRecords.insert(key.AsString(), source.RecNo());
    }
    TControlsDisabledScope quietSource(source);
    TQuietScope quietTarget(target, TQuietScope::ReturnToRecord);
    const TField &targetKey = target.FieldByName(keyField);
    target.CheckBrowseMode();
    for (target.First(); !target.Eof(); target.Next()) {
        target.Edit();
        // Record numbers start at 1, so the default 0 means no source record has this key.
        const int recNo = sourceRecords.value(targetKey.AsString(), 0);
        if (recNo > 0)
            source.SetRecNo(recNo);
        for (const QString &f : fields) {
            TField &to = target.FieldByName(f);
            // An unmatched target record gets every listed field cleared, not left as it was.
            if (recNo > 0)
                to.SetAsVariant(source.FieldByName(f).AsVariant());
            else
                to.Clear();
        }
    }
    // Posts the edit left open on the last target record.
    target.CheckBrowseMode();
}

void SetFieldForAllRecords(TClientDataSet &ds, const QString &fieldName, bool value)
{
    TField *field = ds.FindField(fieldName);
    // A missing field or an empty or closed dataset is left untouched.
    if (!field || !isOpenWithRecords(ds))
        return;
    TQuietScope quiet(ds, TQuietScope::ReturnToRecord);
    ds.CheckBrowseMode();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        field->SetAsBoolean(value);
    }
    // Posts the edit still open on the last record.
    ds.CheckBrowseMode();
}

TCurrency SumFieldFiltered(TClientDataSet &ds, const QString &fieldName, const QString &filter)
{
    // A closed dataset sums to zero.
    if (!ds.Active())
        return TCurrency{};
    const TField &field = ds.FieldByName(fieldName);
    TQuietScope quiet(ds, TQuietScope::ReturnToRecord);
    ds.CheckBrowseMode();
    // restore is declared after quiet, so it is destroyed first: the filter comes back before the
    // cursor returns to its bookmark.
    std::optional<TFilterRestore> restore;
    if (!filter.isEmpty()) {
        restore.emplace(ds);
        ds.SetFiltered(false);
        ds.SetFilter(filter);
        ds.SetFiltered(true);
    }
    // Every record of the view read where it is stored: a million rows cost no cursor moves.
    const TColumn &column = ds.Storage().columns.at(size_t(field.Index()));
    const TFieldDef &def = ds.Storage().defs[field.Index()];
    int64_t sum = 0;
    // Only positions in the current view are summed, so the temporary filter decides which rows
    // count. The raw values add exactly as integers.
    for (int pos = 0, n = ds.ViewCount(); pos < n; ++pos)
        sum += TCellValue::toCurrency(column, ds.PhysicalRowAt(pos), def).raw;
    return TCurrency::fromRaw(sum);
}

TCurrency SumField(TClientDataSet &ds, const QString &fieldName)
{
    return SumFieldFiltered(ds, fieldName, QString());
}

bool SetPercentageOfTotal(TClientDataSet &ds, const QString &partField, const QString &percentageField,
                          TCurrency total)
{
    // Zero total is refused before anything is touched; an empty or closed dataset then counts as
    // done, with nothing written.
    if (total.raw == 0)
        return false;
    if (!isOpenWithRecords(ds))
        return true;
    const TField &part = ds.FieldByName(partField);
    TField &pct = ds.FieldByName(percentageField);
    TQuietScope quiet(ds, TQuietScope::ReturnToRecord);
    ds.CheckBrowseMode();
    if (percentagesWritableInPlace(ds, pct)) {
        // What an edit and post of every row would do, written where the values are
        // stored: a million edits of a report's rows cost a second.
        const TDataSetStorage &st = ds.Storage();
        const TColumn &parts = st.columns.at(size_t(part.Index()));
        const TFieldDef &partDef = st.defs[part.Index()];
        const TFieldDef pctDef = st.defs[pct.Index()];
        // Physical rows of the current view, in view order, so the fast path covers the same
        // records the slow loop would visit.
        std::vector<uint32_t> rows(size_t(ds.ViewCount()));
        for (size_t pos = 0; pos < rows.size(); ++pos)
            rows[pos] = ds.PhysicalRowAt(int(pos));
        // The originals are kept before the column is written, and the rows are marked afterwards;
        // the direct write sits between these two calls.
        ds.KeepOriginalsForDirectWrite(rows);
        TColumn &out = ds.ColumnForDirectWrite(pct.Index());
        for (const uint32_t row : rows)
            TCellValue::setCurrency(out, row, pctDef,
                                    percentage(TCellValue::toCurrency(parts, row, partDef), total));
        ds.MarkDirectlyWritten(rows);
        return true;
    }
    // Slow path: one edit per record, with moving on and the final CheckBrowseMode posting them.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        pct.SetAsCurrency(percentage(part.AsCurrency(), total));
    }
    ds.CheckBrowseMode();
    return true;
}

bool GetMaxDateOfField(TClientDataSet &ds, const QString &fieldName, TDateTime &date)
{
    const TField *field = ds.FindField(fieldName);
    if (!field || !isOpenWithRecords(ds))
        return false;
    bool later = false;
    TQuietScope quiet(ds, TQuietScope::ReturnToRecord);
    ds.CheckBrowseMode();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // A null date counts as zero, so it only wins over a negative starting date.
        const TDateTime value = field->IsNull() ? 0 : field->AsDateTime();
        // date is not reset, so the caller's value is the floor. Starting at zero with every field
        // null returns false and leaves date unchanged.
        if (value > date) {
            date = value;
            later = true;
        }
    }
    return later;
}

bool GetEmptyFields(TClientDataSet &ds, TStringList &list)
{
    list.Clear();
    // Every field starts as empty; each record removes the fields holding a value there, and the
    // walk stops as soon as none are left.
    std::vector<const TField *> empty;
    for (int i = 0; i < ds.FieldCount(); ++i)
        empty.push_back(&ds.Fields(i));
    {
        TRecNoRestoreScope restore(ds);
        TRecordWalk walk(ds);
        while (!empty.empty() && NextRecordNoControls(walk))
            std::erase_if(empty, [](const TField *f) { return FieldHasValue(*f); });
    }
    // Names keep the dataset's field order.
    for (const TField *f : empty)
        list.Add(f->FieldName());
    return list.Count() > 0;
}

void DataSetRecordToObject(const QMetaObject &type, void *gadget, const TClientDataSet &ds)
{
    // Gadget values are written through writeOnGadget on the caller's storage.
    recordToProperties(type, ds,
                       [gadget](const QMetaProperty &p, const QVariant &v) { p.writeOnGadget(gadget, v); });
}

void DataSetRecordToObject(QObject *object, const TClientDataSet &ds)
{
    // A null object does nothing.
    if (object)
        recordToProperties(*object->metaObject(), ds,
                           [object](const QMetaProperty &p, const QVariant &v) { p.write(object, v); });
}

void ObjectToDataSetRecord(TClientDataSet &ds, const QMetaObject &type, const void *gadget)
{
    // Gadget properties are read with readOnGadget; the record stays in edit.
    propertiesToRecord(ds, type, [gadget](const QMetaProperty &p) { return p.readOnGadget(gadget); });
}

void ObjectToDataSetRecord(TClientDataSet &ds, const QObject *object)
{
    // A null object does nothing; the dataset is not put into edit.
    if (object)
        propertiesToRecord(ds, *object->metaObject(),
                           [object](const QMetaProperty &p) { return p.read(object); });
}
