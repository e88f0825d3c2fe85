/*
 * Checks the edited rows of two-key modules, before and after the base-data save writes them.
 * PairSetRefusal looks only at the edited rows: for a pair-set module whose two keys name records
 * of one table, a row pairing a record with itself is refused. ComponentCycleRefusal reads the
 * stored rows of both material-component tables into one map from parent to components, then walks
 * from each edited row's component to see whether it leads back to that row's parent. Both return
 * a hint code or null, and the save turns the code into a hint number.
 */
#include "appserver/basedata/basedatapairsave.h"

#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/sql/sqlitedatabase.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulemetadata.h"

#include <QHash>
#include <QSet>

namespace {

// Key numbers compare as numbers (a key sent as text "7" equals 7); other keys as text.
bool SameKey(const QVariant &a, const QVariant &b)
{
    // A Null key never equals anything, not even another Null, so a row with a missing key part is
    // never refused as a self-pair.
    if (a.isNull() || b.isNull())
        return false;
    bool aNumber = false;
    bool bNumber = false;
    // Both sides go through text so a number and its text form meet: "7" and " 7 " both give 7 and
    // are equal, while "A7" is not a number and is compared as text.
    const qlonglong x = a.toString().trimmed().toLongLong(&aNumber);
    const qlonglong y = b.toString().trimmed().toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    // Text is compared without trimming, so "A7" and "A7 " differ.
    return a.toString() == b.toString();
}

bool IsMaterialComponentModule(const TModuleClass &module)
{
    return module.ModuleCode == u"frmSelfMadeMaterialComponent" ||
           module.ModuleCode == u"frmOutsourcingMaterialComponent";
}

} // namespace

bool IsPairSetModule(const TModuleClass &module)
{
    // For example, "GoodsNo,SubGoodsNo" splits into 2 parts and passes, while a key of three
    // fields, or one whose second field is SerialNo in any letter case, does not.
    return module.PrimaryKeyFieldIsMulti && module.PrimaryKeyField.split(u',').size() == 2 &&
           module.SecondPrimaryKeyField.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0;
}

bool PairKeysReferToOneTable(const TModuleMetadata &md, const TModuleClass &module)
{
    const auto refModuleOf = [&](const QString &keyField) -> const TModuleClass * {
        TModuleFieldClass *field = nullptr;
        // Only the key field as declared in table 1 of the module is looked up; a missing field,
        // or one without a reference module, gives null.
        md.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 1, keyField, field);
        return field && field->RefModuleNo > 0 ? md.Modules.GetModuleByNo(field->RefModuleNo) : nullptr;
    };
    const TModuleClass *first = refModuleOf(module.FirstPrimaryKeyField);
    const TModuleClass *second = refModuleOf(module.SecondPrimaryKeyField);
    if (!first || !second)
        return false;
    // A module and a view of its table (the own-made materials among all materials) name
    // the same records.
    return first->ModuleNo == second->ModuleNo ||
           (!first->TableName.isEmpty() && first->TableName.compare(second->TableName, Qt::CaseInsensitive) == 0);
}

const char *PairSetRefusal(const TModuleMetadata &md, const TModuleClass &module,
                           const std::vector<TColumnValues> &editedRows)
{
    // A module that is not a pair set, or whose keys refer to two tables, passes whatever its rows
    // hold, since equal numbers there name different records.
    if (!IsPairSetModule(module) || !PairKeysReferToOneTable(md, module))
        return nullptr;
    for (const TColumnValues &row : editedRows) {
        const QVariant *first = ValueOf(row, module.FirstPrimaryKeyField);
        const QVariant *second = ValueOf(row, module.SecondPrimaryKeyField);
        // The first self-paired row refuses the whole set; rows without both key values are
        // skipped.
        if (first && second && SameKey(*first, *second))
            return "SaveHint_InOwnComponent";
    }
    return nullptr;
}

const char *ComponentCycleRefusal(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                                  const std::vector<TColumnValues> &editedRows)
{
    // Only the two material-component modules are checked, and an empty edit has nothing to walk
    // from.
    if (!IsMaterialComponentModule(module) || editedRows.empty())
        return nullptr;
    // The stored relation of both component tables: made material -> its components.
    QHash<qint64, QList<qint64>> components;
    const TModuleMetadata &md = model.Metadata();
    // Both tables are read into one map, so a loop that runs through own-made and outsourced
    // components together is still found.
    for (const char *code : {"frmSelfMadeMaterialComponent", "frmOutsourcingMaterialComponent"}) {
        const TModuleClass *m = md.Modules.GetModuleByCode(QLatin1String(code));
        const TSchemaTable *table = m ? model.Schema().TableOf(md, m->ModuleNo, 1) : nullptr;
        // A component module with no table or without either key column adds nothing to the map.
        if (!table || !table->Column(m->FirstPrimaryKeyField) || !table->Column(m->SecondPrimaryKeyField))
            continue;
        TSqliteStatement rows = db.Prepare(QStringLiteral("select %1, %2 from %3")
                                               .arg(TAccountSetSchema::Quoted(m->FirstPrimaryKeyField),
                                                    TAccountSetSchema::Quoted(m->SecondPrimaryKeyField),
                                                    TAccountSetSchema::Quoted(table->Name)));
        // Every stored row is read, including the rows this save has just written, which is why
        // the check runs after writing.
        while (rows.Step())
            components[rows.Int64(0)] << rows.Int64(1);
    }
    for (const TColumnValues &row : editedRows) {
        const QVariant *first = ValueOf(row, module.FirstPrimaryKeyField);
        const QVariant *second = ValueOf(row, module.SecondPrimaryKeyField);
        if (!first || !second)
            continue;
        // Key values are read as integers, so a key that is not a number reads as 0.
        const qint64 parent = first->toLongLong();
        QSet<qint64> visited{second->toLongLong()};
        QList<qint64> pending{second->toLongLong()};
        while (!pending.isEmpty()) {
            // takeLast makes this a depth-first walk. Example: an edited row puts 8 under parent
            // 5, and the stored rows hold 8 -> 9 and 9 -> 5; the walk from 8 reaches 9, then 5,
            // and refuses.
            for (qint64 next : components.value(pending.takeLast())) {
                if (next == parent)
                    return "SaveHint_InOwnComponent";
                // Each material enters the pending list once, so a loop among stored rows that
                // does not pass through the parent still ends the walk.
                if (!visited.contains(next)) {
                    visited.insert(next);
                    pending << next;
                }
            }
        }
    }
    return nullptr;
}
