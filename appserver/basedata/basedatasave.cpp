/*
 * Writes a client's base-data edits into an account set's SQLite tables and refuses, by interface
 * hint, any save that breaks a rule. Save wraps SaveInTransaction in a transaction that is
 * committed only when no hint is set. SaveInTransaction takes the loaded and edited packets of a
 * module's table 1, checks the caller's rights, deletes loaded rows missing from the edit, then
 * numbers, inserts or updates the rest, and afterwards checks parent loops, component cycles, SKU
 * clashes and unique columns over the rows it wrote. ApplyDelta instead replays a change-log
 * packet for any table of a module (deletions, then changes, then insertions) in its own
 * transaction. Both compare edit stamps, so a row saved by others since it was loaded is refused.
 */
#include "appserver/basedata/basedatasave.h"

#include "appserver/basedata/basedatapairsave.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/basedata/datausage.h"
#include "appserver/basedata/goodsskuclash.h"
#include "appserver/queries/modulequery.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitepacket.h"
#include "appserver/accountsets/tablewriter.h"
#include "metadata/core/financefields.h"
#include "platform/dataset/clientdataset.h"
#include "platform/passwordhash.h"
#include "platform/rpc/rpcerrors.h"

#include <QSet>
#include <map>

namespace {

// The values of the table's columns that the dataset's current record carries.
TColumnValues ColumnValuesOf(const TClientDataSet &ds, const TSchemaTable &table)
{
    // Dataset fields with no column of that name in the table are dropped, and each kept value is
    // converted to the form stored for the column's data type.
    TColumnValues values;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &field = ds.Fields(i);
        const TSchemaColumn *column = table.Column(field.FieldName());
        if (column)
            values.emplace_back(column->Name, SqlitePacket::StoredValue(field, column->DataType));
    }
    return values;
}

QVariantList LocatorOf(const TColumnValues &values, const QStringList &locator)
{
    // A locator column missing from the values adds a Null, so the key always has one part per
    // locator column and HasNull can see the gap.
    QVariantList key;
    for (const QString &c : locator) {
        const QVariant *v = ValueOf(values, c);
        key << (v ? *v : QVariant());
    }
    return key;
}

bool HasNull(const QVariantList &values)
{
    for (const QVariant &v : values) {
        // An empty text value counts as missing, just like Null.
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            return true;
    }
    return false;
}

bool IsIntegerColumn(const TSchemaTable &table, const QString &column);

// Whether a row's key is still to be numbered: a part is missing, or a single integer key
// holds 0 (the value a new record's key field starts with).
bool KeyToNumber(const QVariantList &key, const TSchemaTable &table, const QStringList &locator)
{
    if (HasNull(key))
        return true;
    // Example: on a single integer key column, the key {0} is still to be numbered and {12} is
    // not; a two-part key such as {3, 0} is to be numbered only if a part is Null or empty.
    return locator.size() == 1 && IsIntegerColumn(table, locator.first()) && key.first().toLongLong() == 0;
}

bool IsIntegerColumn(const TSchemaTable &table, const QString &column)
{
    const TSchemaColumn *c = table.Column(column);
    if (!c)
        return false;
    // Only the three integer field types count; a numeric column of any other type can never be
    // numbered by the save.
    const TFieldType t = SqlitePacket::FieldSpecOf(c->DataType).Type;
    return t == TFieldType::Integer || t == TFieldType::Largeint || t == TFieldType::Smallint;
}

// The columns whose edited value differs from the loaded one (all of them when nothing
// was loaded for a column).
TColumnValues ChangedValues(const TColumnValues &edited, const TColumnValues &loaded)
{
    TColumnValues changed;
    for (const auto &[name, value] : edited) {
        const QVariant *before = ValueOf(loaded, name);
        // A column absent from the loaded image counts as changed, so its edited value is always
        // written.
        if (!before || *before != value)
            changed.emplace_back(name, value);
    }
    return changed;
}

// Whether the stored row was saved after the loaded image was taken: its stamp is not the
// loaded one, to the millisecond. A loaded image without its stamp (no column, or Null)
// cannot show that it is the stored row's newest state, so it counts as edited by others
// when the stored row has a stamp.
bool EditedByOthers(const TColumnValues &loaded, const TColumnValues &stored)
{
    return !TServerClock::SameStamp(ValueOf(loaded, TAccountSetSchema::EditDateColumn()),
                                    ValueOf(stored, TAccountSetSchema::EditDateColumn()));
}

// A secret column (the employees' login password) is never written by a save: a password
// changes only through the change-password method, which proves the old one, or an
// administrator's reset. A new row starts without a password.
void LeaveSecretsOut(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, TColumnValues &values)
{
    // The secret columns are removed in place, so whatever the caller does with the values
    // afterwards no longer includes them.
    std::erase_if(values, [&](const auto &column) {
        return TModuleQuery::IsSecretColumn(md, moduleNo, tableNo, column.first);
    });
}

// A changed row's values without the finance figures when the call's employee may not see
// them: the stored figures stay.
void KeepFinanceFigures(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                        TColumnValues &changed)
{
    // When nothing changed, or the caller may see finance figures, the values are left as they
    // are.
    if (changed.empty() || !CallHidesFinance(model, db))
        return;
    const QStringList finance = FinanceFieldNames(model.Metadata(), model.Module(moduleNo), tableNo);
    // Column names are matched without regard to case, because the finance field names come from
    // metadata rather than from the schema.
    std::erase_if(changed, [&finance](const auto &column) { return finance.contains(column.first, Qt::CaseInsensitive); });
}

// Whether the stored parents of a category lead back to it. The walk remembers the keys it
// passed, so stored data that already loops elsewhere ends it instead of running for ever.
bool ParentChainReachesItself(const TTableWriter &writer, const QVariantList &key)
{
    const TSchemaTable &table = writer.Table();
    const QStringList &locator = writer.Locator();
    const TSchemaColumn *parent = table.Column(QStringLiteral("ParentNo"));
    // Only tables with a ParentNo column and a single integer key column are checked; every other
    // table passes.
    if (!parent || locator.size() != 1 || !IsIntegerColumn(table, locator.first()) || key.size() != 1)
        return false;
    const qint64 own = key.first().toLongLong();
    QSet<qint64> visited;
    std::optional<TColumnValues> row = writer.Find(key);
    while (row) {
        const QVariant *p = ValueOf(*row, parent->Name);
        const qint64 next = p ? p->toLongLong() : 0;
        // A parent of 0 (or none) ends the chain at a top category. Example: if category 5 is
        // stored under 3 and 3 under 5, the walk from 5 reads 3, then 5, and reports a loop.
        if (next == 0 || visited.contains(next))
            return false;
        if (next == own)
            return true;
        visited.insert(next);
        // A parent number with no stored row ends the walk, because Find then returns nothing.
        row = writer.Find({QVariant(next)});
    }
    return false;
}

// A dataset over every row of a packet with the given update status.
void Rows(const QByteArray &packet, TClientDataSet &ds, std::optional<TUpdateStatus> status = std::nullopt)
{
    // Without a status every row of the packet is visible; with one, only rows of that update
    // status are. Each call reloads the packet, so an earlier filter is not carried over.
    ds.SetData(packet);
    if (status)
        ds.SetStatusFilter(TUpdateStatusSet{*status});
}

// The current record's values as loaded (a one-row dataset of the same structure).
TColumnValues OriginalValuesOf(const TClientDataSet &ds, const TSchemaTable &table)
{
    // The copy takes the structure only; its read-only flags are cleared so the old values can be
    // set into its single posted record.
    TClientDataSet old;
    old.CopyStructure(ds);
    for (int i = 0; i < old.FieldCount(); ++i)
        old.Fields(i).SetReadOnly(false);
    old.Append();
    for (int i = 0; i < ds.FieldCount(); ++i)
        old.Fields(i).SetAsVariant(ds.Fields(i).OldValue());
    old.Post();
    return ColumnValuesOf(old, table);
}

} // namespace

TSaveOutcome TBaseDataSave::Save(int32_t moduleNo, const std::optional<QByteArray> &original, const QByteArray &data,
                                 const QString &keyText)
{
    // Commit is called only when no hint refused the save, so the writes of a refused save are
    // never committed by this call.
    TSqliteTransaction transaction(m_db);
    const TSaveOutcome out = SaveInTransaction(moduleNo, original, data, keyText);
    if (out.HintNo == 0)
        transaction.Commit();
    return out;
}

TSaveOutcome TBaseDataSave::SaveInTransaction(int32_t moduleNo, const std::optional<QByteArray> &original,
                                              const QByteArray &data, const QString &keyText, int32_t rightsModuleNo)
{
    TSaveOutcome out;
    out.KeyText = keyText;
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &module = m_model.Module(moduleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(md, moduleNo, 1);
    // A module without a keyed table is a server error rather than a hint, because no row could be
    // located.
    if (!table || table->KeyColumns.isEmpty())
        throw EServerError(QStringLiteral("Module %1 has no keyed table to save into.").arg(moduleNo));
    TTableWriter writer(m_db, *table, m_stamp);
    const QStringList &locator = writer.Locator();
    // The lambda sets the hint and returns a copy of out, so every refusal keeps the key texts
    // already put into out.
    auto refuse = [&](const char *code, const QString &another = QString()) {
        out.HintNo = m_model.HintNo(QLatin1StringView(code));
        out.AnotherKeyText = another;
        return out;
    };

    std::map<QString, TColumnValues> loaded;
    if (original && !original->isEmpty()) {
        TClientDataSet before;
        Rows(*original, before);
        for (before.First(); !before.Eof(); before.Next()) {
            TColumnValues values = ColumnValuesOf(before, *table);
            // Loaded rows are indexed by the text of their locator key; two loaded rows with one
            // key leave only the last.
            loaded[TTableWriter::KeyText(LocatorOf(values, locator))] = std::move(values);
        }
    }
    std::vector<TColumnValues> edited;
    QStringList editedKeys;
    TClientDataSet after;
    Rows(data, after);
    for (after.First(); !after.Eof(); after.Next()) {
        edited.push_back(ColumnValuesOf(after, *table));
        // Secrets are removed before any comparison or write, so a password sent with the edit is
        // never stored and never counts as a change.
        LeaveSecretsOut(md, moduleNo, 1, edited.back());
        editedKeys << TTableWriter::KeyText(LocatorOf(edited.back(), locator));
    }

    // This check looks only at the edited values, so it runs before anything is written or
    // removed.
    if (const char *refusal = PairSetRefusal(md, m_model.Module(moduleNo), edited))
        return refuse(refusal);

    // The session employee's rights for what the save does: rows removed, added and changed.
    {
        bool removes = false, adds = false, changes = false;
        for (const auto &[key, values] : loaded)
            removes = removes || !editedKeys.contains(key);
        for (const TColumnValues &values : edited) {
            const QVariantList key = LocatorOf(values, locator);
            // A row counts as changed only if it has a full key that was also loaded; a row whose
            // key was typed in but never loaded counts as added.
            const bool stored = !KeyToNumber(key, *table, locator) && loaded.count(TTableWriter::KeyText(key)) > 0;
            (stored ? changes : adds) = true;
        }
        // A rights module number above 0 lets the save be judged by another module's rights than
        // the one it writes.
        const int32_t rightsOf = rightsModuleNo > 0 ? rightsModuleNo : moduleNo;
        // The rights are checked in the order delete, add, edit, and the first refusing hint is
        // returned unchanged, before any row is written.
        for (const auto &[needed, operation] : {std::pair{removes, "delete"}, {adds, "add"}, {changes, "edit"}})
            if (needed)
                if (const qint32 hint = RowWriteRefusal(m_model, m_db, rightsOf, QLatin1StringView(operation))) {
                    out.HintNo = hint;
                    return out;
                }
    }

    TDataUsage usage(m_model, m_db);
    for (const auto &[key, values] : loaded) {
        // Only loaded rows that are absent from the edit are deleted, and each goes through the
        // usage check.
        if (editedKeys.contains(key))
            continue;
        bool deleted = false;
        // A record still in use stops the whole save. The using module, the using key and the key
        // that could not be removed are returned so the client can name them.
        if (const std::optional<TDataUse> use = usage.Delete(moduleNo, LocatorOf(values, locator), m_stamp, deleted)) {
            out.UseModuleNo = use->ModuleNo;
            out.UsedKeyText = use->KeyText;
            out.RemovedKeyText = key;
            return refuse("DeleteHint_UsedByAnotherRecord");
        }
    }
    std::vector<QVariantList> saved;
    for (TColumnValues &values : edited) {
        QVariantList key = LocatorOf(values, locator);
        const auto was = loaded.find(TTableWriter::KeyText(key));
        if (KeyToNumber(key, *table, locator)) {
            // Only a single integer key can be numbered; a text or composite key left empty is a
            // required field left blank.
            if (locator.size() != 1 || !IsIntegerColumn(*table, locator.first()))
                return refuse("SaveHint_RequiredFieldIsEmpty");
            // The new number replaces the key both in the values and in saved, so the later checks
            // see the record as it was stored.
            key = {writer.NextKey()};
            SetValue(values, locator.first(), key.first());
            writer.Insert(values);
        } else if (was != loaded.end()) {
            // A loaded row that is no longer stored was removed by someone else after it was
            // loaded.
            const std::optional<TColumnValues> stored = writer.Find(key);
            if (!stored)
                return refuse("SaveHint_DataNotFound");
            if (EditedByOthers(was->second, *stored))
                return refuse("SaveHint_EditByOthers", TTableWriter::KeyText(key));
            // Only the columns that differ from the loaded image are written, so columns others
            // changed meanwhile keep their stored values.
            TColumnValues changed = ChangedValues(values, was->second);
            KeepFinanceFigures(m_model, m_db, moduleNo, 1, changed);
            writer.Update(key, changed);
        } else {
            // A typed-in key that was not loaded but is already stored belongs to another record,
            // and the insert is refused.
            if (writer.Find(key))
                return refuse("SaveHint_UseByAnotherRecord", TTableWriter::KeyText(key));
            writer.Insert(values);
        }
        saved.push_back(key);
    }
    // These checks run after every row is written, so a parent chain that passes through several
    // rows of this save is seen whole.
    for (const QVariantList &key : saved) {
        if (ParentChainReachesItself(writer, key))
            return refuse("SaveHint_ParentTypeCanNotBeSubTypeOfItself");
    }
    if (const char *refusal = ComponentCycleRefusal(m_model, m_db, module, edited))
        return refuse(refusal);
    QString otherSku;
    if (const char *refusal = SkuClashRefusal(m_db, module, writer, saved, otherSku))
        return refuse(refusal, otherSku);

    // Unique columns, checked once every row is written so that values may trade places.
    for (const TModuleFieldClass *field : md.Fields.TableFields(moduleNo, 1)) {
        const TSchemaColumn *column = table->Column(field->FieldName);
        // Reference fields, temporary fields and fields with no table column are left out of the
        // uniqueness check.
        if (!field->IsUnique || field->RefModuleNo > 0 || field->IsTempField || !column)
            continue;
        // Each locator column is compared with "is ?", so that a key part that is Null still
        // matches and excludes the row itself.
        QStringList self;
        for (const QString &c : locator)
            self << TAccountSetSchema::Quoted(c) + QStringLiteral(" is ?");
        for (const QVariantList &key : saved) {
            const std::optional<TColumnValues> row = writer.Find(key);
            const QVariant *value = row ? ValueOf(*row, column->Name) : nullptr;
            // A blank or empty value is not checked, so any number of rows may leave a unique
            // field empty.
            if (!value || value->isNull() || value->toString().trimmed().isEmpty())
                continue;
            QStringList select;
            for (const QString &c : locator)
                select << TAccountSetSchema::Quoted(c);
            // Example: with collate nocase, "ABC" saved here clashes with "abc" stored on any
            // other row, and the first such row's key is returned.
            TSqliteStatement other = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ? collate nocase"
                                                                 " and not (%4) limit 1")
                                                      .arg(select.join(u','), TAccountSetSchema::Quoted(table->Name),
                                                           TAccountSetSchema::Quoted(column->Name),
                                                           self.join(QStringLiteral(" and "))));
            other.Bind(1, *value);
            // Parameter 1 is the value; the key parts follow from 2 in locator order, matching the
            // placeholders in the not (...) clause.
            for (int i = 0; i < key.size(); ++i)
                other.Bind(i + 2, key[i]);
            if (other.Step()) {
                QVariantList otherKey;
                for (int c = 0; c < other.ColumnCount(); ++c)
                    otherKey << (other.Type(c) == TSqliteType::Integer ? QVariant(other.Int64(c)) : QVariant(other.Text(c)));
                return refuse("SaveHint_UseByAnotherRecord", TTableWriter::KeyText(otherKey));
            }
        }
    }
    // With several saved rows, or none, the outcome keeps the key text the caller passed in.
    if (saved.size() == 1)
        out.KeyText = TTableWriter::KeyText(saved.front());
    return out;
}

TSaveOutcome TBaseDataSave::ApplyDelta(int32_t moduleNo, int32_t tableNo, const QByteArray &delta)
{
    TSaveOutcome out;
    // The module is looked up before its table, and the result is not kept.
    m_model.Module(moduleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, tableNo);
    if (!table)
        throw EServerError(QStringLiteral("Table %1 of module %2 is not a table of this account set.")
                               .arg(tableNo)
                               .arg(moduleNo));
    TTableWriter writer(m_db, *table, m_stamp);
    const QStringList &locator = writer.Locator();
    auto refuse = [&](const char *code, const QString &another = QString()) {
        out.HintNo = m_model.HintNo(QLatin1StringView(code));
        out.AnotherKeyText = another;
        return out;
    };

    TClientDataSet ds;
    // The session employee's rights for each kind of change the log holds.
    for (const auto &[status, operation] : {std::pair{TUpdateStatus::Deleted, "delete"},
                                            {TUpdateStatus::Modified, "edit"}, {TUpdateStatus::Inserted, "add"}}) {
        Rows(delta, ds, status);
        if (ds.IsEmpty())
            continue;
        if (const qint32 hint = RowWriteRefusal(m_model, m_db, moduleNo, QLatin1StringView(operation))) {
            out.HintNo = hint;
            return out;
        }
    }

    TSqliteTransaction transaction(m_db);
    std::vector<QVariantList> written;
    // Deletions run first, so an insertion in the same log can reuse the key of a row it deletes.
    Rows(delta, ds, TUpdateStatus::Deleted);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TColumnValues values = ColumnValuesOf(ds, *table);
        const QVariantList key = LocatorOf(values, locator);
        const std::optional<TColumnValues> stored = writer.Find(key);
        // A row someone else already deleted is skipped rather than refused.
        if (!stored)
            continue; // removed already
        // The deleted row's values are those it was loaded with, so its stamp shows whether others
        // saved it since then.
        if (EditedByOthers(values, *stored))
            return refuse("SaveHint_EditByOthers", TTableWriter::KeyText(key));
        writer.Delete(key);
    }
    Rows(delta, ds, TUpdateStatus::Modified);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // The key comes from the original values, so a row whose key was edited is still found
        // under its stored key.
        const TColumnValues before = OriginalValuesOf(ds, *table);
        const QVariantList key = LocatorOf(before, locator);
        const std::optional<TColumnValues> stored = writer.Find(key);
        if (!stored)
            return refuse("SaveHint_DataNotFound");
        if (EditedByOthers(before, *stored))
            return refuse("SaveHint_EditByOthers", TTableWriter::KeyText(key));
        TColumnValues changed = ChangedValues(ColumnValuesOf(ds, *table), before);
        KeepFinanceFigures(m_model, m_db, moduleNo, tableNo, changed);
        // Secrets are removed after the comparison here, so an edited password counts as changed
        // but is never written.
        LeaveSecretsOut(m_model.Metadata(), moduleNo, tableNo, changed);
        writer.Update(key, changed);
        written.push_back(key);
    }
    Rows(delta, ds, TUpdateStatus::Inserted);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TColumnValues values = ColumnValuesOf(ds, *table);
        QVariantList key = LocatorOf(values, locator);
        if (KeyToNumber(key, *table, locator)) {
            // Besides the locator, the table must have exactly one key column for the save to
            // number a new row.
            if (locator.size() != 1 || table->KeyColumns.size() != 1 || !IsIntegerColumn(*table, locator.first()))
                return refuse("SaveHint_RequiredFieldIsEmpty");
            key = {writer.NextKey()};
            SetValue(values, locator.first(), key.first());
        } else if (writer.Find(key)) {
            return refuse("SaveHint_UseByAnotherRecord", TTableWriter::KeyText(key));
        }
        // A new row is inserted without its secret columns, so it starts without a password.
        LeaveSecretsOut(m_model.Metadata(), moduleNo, tableNo, values);
        writer.Insert(values);
        written.push_back(key);
    }
    for (const QVariantList &key : written) {
        if (ParentChainReachesItself(writer, key))
            return refuse("SaveHint_ParentTypeCanNotBeSubTypeOfItself");
    }
    // Any earlier refusal returns before this line, so the log is committed whole or not by this
    // call at all.
    transaction.Commit();
    return out;
}
