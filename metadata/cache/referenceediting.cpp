/*
 * Fills and checks a record's reference columns from the base-data cache, and opens the records
 * they point to. When a record is picked, ApplyReferenceSelection writes the key, the shown name
 * and any columns that copy the record's values. When a name is typed, ValidateReferenceName finds
 * the key it stands for. For a list, BuildDataSetWithDisplayColumns fills each row's reference
 * columns, typing each one after the field at the end of its display chain.
 * ClosedDisplayColumnModules names the cache tables that would need loading first.
 */
#include "metadata/cache/referenceediting.h"

#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/core/moduletypes.h"
#include "platform/errors.h"

#include <algorithm>

TReferenceEditing::TReferenceEditing(TBaseDataCache &cache, TBaseDataScreens *screens,
                                     std::function<bool(const QString &)> accessCheck)
    : m_cache(cache), m_screens(screens), m_accessCheck(std::move(accessCheck))
{
}

// Looks up the field's origin column in the referenced module's cached record with this key; the
// result depends on whether that table is cached.
QString TReferenceEditing::displayText(int32_t refModuleNo, const QString &keyText, const TModuleFieldClass &field)
{
    QString value;
    m_cache.ResolveCachedFieldValue(refModuleNo, keyText, GetModuleFieldOriName(field), value, true, false);
    return value;
}

bool TReferenceEditing::ApplyReferenceSelection(TClientDataSet &dataSet, const TModuleFieldClass &field,
                                                const QString &keyText, int32_t refModuleNo)
{
    TModuleMetadata &md = m_cache.Metadata();
    // The dataset must be in edit before any field is written, and it is put back in edit before
    // each field in the loop.
    EditIfBrowsing(dataSet);
    dataSet.FieldByName(field.KeyFieldName).SetAsString(keyText);
    if (TField *own = dataSet.FindField(field.FieldName))
        own->SetAsString(displayText(refModuleNo, keyText, field));
    const TModuleClass *module = md.Modules.GetModuleByNo(field.ModuleNo);
    // The key and shown name are already written, so a field whose own module is unknown still
    // counts as applied.
    if (!module)
        return true;
    const TModuleClass *referenced = md.Modules.GetModuleByNo(refModuleNo);
    const QString refPriceField = referenced ? referenced->PriceField : QString();
    int cursor = 0;
    TModuleFieldClass *f = nullptr;
    // Walks every field of the same module table. Each field takes at most one branch, in the
    // order shown.
    while (md.Fields.NextModuleField(field.ModuleNo, field.TableNo, cursor, f)) {
        EditIfBrowsing(dataSet);
        // This also matches the picked field itself, which is then written again with the same
        // display text.
        if (f->KeyFieldName == field.KeyFieldName && f->RefModuleNo == field.RefModuleNo) {
            // Another display column of the same reference (its code beside its name, say).
            dataSet.FieldByName(f->FieldName).SetAsString(displayText(refModuleNo, keyText, *f));
        } else if (f->RefModuleNo <= 0 && f != &field && f->KeyFieldName == field.KeyFieldName) {
            // A column of the record's own that takes its value from the chosen record (an
            // order's contact from its customer): only where it differs and may be changed.
            TField *own = dataSet.FindField(f->FieldName);
            // Written only when the cached value is found, the column is writable and the value
            // differs, so unchanged columns stay unmodified.
            QString value;
            if (own && !own->ReadOnly() &&
                m_cache.GetCachedFieldValue(refModuleNo, keyText, GetModuleFieldOriName(*f), value) &&
                own->AsString() != value)
                own->SetAsString(value);
        } else if (f->FieldName == module->PriceField && !refPriceField.isEmpty()) {
            // Picking goods fills the row's price from the goods' price.
            dataSet.FieldByName(f->FieldName).SetAsString(m_cache.CachedFieldValue(refModuleNo, keyText, refPriceField));
        }
    }
    return true;
}

void TReferenceEditing::ValidateReferenceName(TClientDataSet &dataSet, const TModuleFieldClass &field,
                                              const QString &typedName, QString &errorText)
{
    // No error text means the name was accepted. A dataset without the key column returns at once
    // and keeps nothing.
    errorText.clear();
    TField *keyColumn = dataSet.FindField(field.KeyFieldName);
    if (!keyColumn)
        return;
    QString key;
    const bool found = m_cache.GetCachedKeyByName(field.RefModuleNo, typedName, true, key);
    EditIfBrowsing(dataSet);
    QString name = typedName;
    // The typed name is kept as typed, and the key column takes the key found for it.
    if (found) {
        keyColumn->SetAsString(key);
    } else if (field.RequiredFlag) {
        const TModuleMetadata &md = m_cache.Metadata();
        // The dataset is left in edit, but neither the key nor the name is written, so the caller
        // keeps the bad entry and shows the error.
        errorText = md.TranslateText(field.FieldCaption) + QStringLiteral("【") + typedName + QStringLiteral("】：") +
                    md.TranslateText(QStringLiteral("该数据是无效的。"));
        return;
    } else {
        // An optional reference whose name is not found is emptied as a whole, both its key and
        // its name.
        name.clear();
        keyColumn->Clear();
    }
    if (TField *own = dataSet.FindField(field.FieldName))
        own->SetAsString(name);
}

// Follows the display column through referenced modules' main tables, for at most 16 steps. For
// example, if A's "Name" refers on to B, the search continues with B's field by its origin name.
// It stops at the first non-reference field. Returns null when even the first lookup fails.
const TModuleFieldClass *TReferenceEditing::displayChainEnd(const TModuleFieldClass &field) const
{
    const TModuleMetadata &md = m_cache.Metadata();
    int32_t moduleNo = field.RefModuleNo;
    QString name = GetModuleFieldOriName(field);
    const TModuleFieldClass *last = nullptr;
    for (int depth = 0; depth < 16; ++depth) {
        const TModuleFieldClass *next = md.Fields.GetModuleField(moduleNo, 1, name);
        if (!next)
            break;
        last = next;
        if (next->RefModuleNo <= 0)
            break;
        moduleNo = next->RefModuleNo;
        name = GetModuleFieldOriName(*next);
    }
    return last;
}

std::vector<int32_t> TReferenceEditing::ClosedDisplayColumnModules(const TModuleFieldClassArray &fields) const
{
    std::vector<int32_t> modules;
    const auto add = [&](int32_t no) {
        const TBaseDataCacheSlot *slot = m_cache.Slot(no);
        // Keeps only slots that exist, are closed and are not system modules, each listed once in
        // the order first met.
        if (slot && !slot->DataSet.Active() && !IsSystemModuleNo(no) &&
            std::find(modules.begin(), modules.end(), no) == modules.end())
            modules.push_back(no);
    };
    for (const TModuleFieldClass *f : fields) {
        if (!f || f->RefModuleNo <= 0)
            continue;
        // The chain's last module comes before the referenced module itself.
        if (const TModuleFieldClass *last = displayChainEnd(*f))
            add(last->ModuleNo);
        add(f->RefModuleNo);
    }
    return modules;
}

void TReferenceEditing::BuildDataSetWithDisplayColumns(TClientDataSet &target, TClientDataSet &source,
                                                       const TModuleFieldClassArray &fields)
{
    std::vector<const TModuleFieldClass *> kept;
    for (const TModuleFieldClass *f : fields)
        if (f && f->RefModuleNo > 0)
            kept.push_back(f);

    // One display column per kept field, typed as the column of the last field of its chain.
    std::vector<TFieldDef> displayDefs;
    // A display column defaults to a wide string of 255 when the chain's last field has no active
    // cached column to take its type from.
    for (const TModuleFieldClass *f : kept) {
        const TModuleFieldClass *last = displayChainEnd(*f);
        TFieldDef def;
        def.Name = f->FieldName;
        def.DataType = TFieldType::WideString;
        def.Size = 255;
        TBaseDataRecordSet *ds = nullptr;
        if (last && m_cache.GetCachedBaseDataSet(last->ModuleNo, ds) && ds->Active()) {
            if (const TField *column = ds->FindField(last->FieldName)) {
                def.DataType = column->DataType();
                def.Size = column->Size();
                def.Precision = column->Precision();
            }
        }
        displayDefs.push_back(def);
    }
    // The secret columns come from the first field's module, so every field is taken to belong to
    // that one module.
    const QStringList secrets = fields.empty() || !fields.front()
                                    ? QStringList()
                                    : m_cache.SecretColumns().ColumnsOf(fields.front()->ModuleNo);

    // Built in a record set of our own, whose cells are written directly, then handed over
    // in one copy: every row arrives resolved and as loaded.
    TBaseDataRecordSet work;
    CopyRowsInto(source, work, displayDefs, secrets);
    // If the copy produced no active dataset, the target is closed and left empty.
    if (!work.Active()) {
        target.Close();
        return;
    }
    struct TColumnPlan {
        const TModuleFieldClass *field;
        int column;
        std::vector<int> keyColumns;
    };
    std::vector<TColumnPlan> plans;
    for (const TModuleFieldClass *f : kept) {
        const int column = work.FieldIndex(f->FieldName);
        if (column >= 0)
            plans.push_back({f, column, TCachedKeyIndex::KeyColumnsOf(work.Storage().defs, f->KeyFieldName)});
    }
    // One buffer is reused across every row and column.
    QString key;
    for (uint32_t row : work.NaturalRows()) {
        for (const TColumnPlan &p : plans) {
            TCachedKeyIndex::JoinedKeyText(work.Storage(), row, p.keyColumns, key);
            work.SetCellText(row, p.column, displayText(p.field->RefModuleNo, key, *p.field));
        }
    }
    CopyRowsInto(work, target);
}

bool TReferenceEditing::PointToBaseData(int32_t moduleNo)
{
    const TModuleClass *module = m_cache.Metadata().Modules.GetModuleByNo(moduleNo);
    if (module && m_screens && m_screens->PointToBaseData(*module))
        return true;
    // Throws whenever the module is unknown, there are no screens, or the screens refuse;
    // otherwise it returns true.
    throw EAppError(QStringLiteral("System Error: PointToBaseData [ModuleCode:") +
                    (module ? module->ModuleCode : QString()) + u']');
}

bool TReferenceEditing::OpenBaseDataRecordByKey(int32_t moduleNo, const QString &keyText)
{
    // Runs first because it throws unless the module and the screens exist, which makes the
    // dereferences below valid.
    PointToBaseData(moduleNo);
    const TModuleClass *module = m_cache.Metadata().Modules.GetModuleByNo(moduleNo);
    QString key = keyText;
    QString error;
    return m_screens->ShowBaseDataEditForm(*module, 3, key, error);
}

bool TReferenceEditing::OpenReferencedRecord(TClientDataSet &dataSet, int32_t moduleNo, int32_t tableNo,
                                             const QString &fieldName)
{
    const TModuleMetadata &md = m_cache.Metadata();
    const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    if (!field)
        return false;
    const TModuleClass *referenced = md.Modules.GetModuleByNo(field->RefModuleNo);
    if (!referenced || IsSystemModuleNo(referenced->ModuleNo))
        return false;
    if (m_accessCheck && !m_accessCheck(referenced->ModuleCode))
        return false;
    // A record with a key of several columns is not opened from here.
    if (referenced->PrimaryKeyFieldIsMulti)
        return false;
    // Only the first key column is checked for null, but the whole key list is passed on.
    const TField *keyColumn = dataSet.FindField(field->KeyFieldName.section(u',', 0, 0));
    if (!keyColumn || keyColumn->IsNull())
        return false;
    OpenBaseDataRecordByKey(referenced->ModuleNo, GetFieldListValues(dataSet, field->KeyFieldName));
    // Returns true once the open was attempted, whatever the edit form returned.
    return true;
}
