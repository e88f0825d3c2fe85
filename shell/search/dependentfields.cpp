/*
 * Propagates a reference choice, or its removal, into the record behind a field control. The
 * control's data set is found through its direct data link and put into edit mode. Columns showing
 * the same referenced record are filled through a display lookup or cleared. The key columns then
 * get the chosen record's key or are cleared, own columns fed from the chosen record are copied,
 * and the control's tag receives an integer key. The cache overload only wraps the cache's display
 * lookup.
 */
#include "shell/search/dependentfields.h"

#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"

TClientDataSet *ControlDataSet(const QObject *control)
{
    if (!control)
        return nullptr;
    // Every data-aware control keeps its link to the data source as a direct child.
    auto *link = control->findChild<TFieldDataLink *>(QString(), Qt::FindDirectChildrenOnly);
    return link && link->dataSource() ? link->dataSource()->dataSet() : nullptr;
}

void FillDependentFieldValues(const TModuleRegistry &modules, const TModuleFieldRegistry &fields,
                              const TReferenceDisplayLookup &lookup, QObject *control, const TModuleFieldClass &field,
                              bool chosen, const TClientDataSet *chosenSet)
{
    // A field with no key column is not a reference, and nothing is changed.
    if (field.KeyFieldName.isEmpty())
        return;
    TClientDataSet *target = ControlDataSet(control);
    if (!target || !target->Active())
        return;
    // Insert or Edit states are kept; only a browsing set is switched into edit mode.
    if (target->State() == TDataSetState::Browse)
        target->Edit();
    // A choice without a chosen set is handled as a clear.
    chosen = chosen && chosenSet;

    const QString primaryKey = modules.GetModulePrimaryKeyField(field.RefModuleNo);
    // The chosen record's primary-key values, read once and passed to every lookup below.
    const QString keyValues = chosen ? GetFieldListValues(*chosenSet, primaryKey) : QString();

    // The columns of the same referenced record shown beside the key.
    for (TModuleFieldClass *f : fields.TableFields(field.ModuleNo, field.TableNo)) {
        // Matches the field itself too, so its own display column is refreshed along with its
        // siblings.
        if (f->RefModuleNo != field.RefModuleNo || f->KeyFieldName != field.KeyFieldName)
            continue;
        TField *column = target->FindField(f->FieldName);
        if (!column)
            continue;
        QString value;
        // A missing lookup or a failed lookup clears the column instead of keeping a stale value.
        if (chosen && lookup && lookup(*f, keyValues, value))
            column->SetAsString(value);
        else
            column->Clear();
    }

    if (chosen) {
        CopyFieldList(*chosenSet, *target, primaryKey, field.KeyFieldName);
        // The record's own columns that take a value from the chosen record (an order's
        // contact and telephone from its customer): filled where they differ and may be
        // changed; a choice taken back leaves what they hold.
        for (TModuleFieldClass *f : fields.TableFields(field.ModuleNo, field.TableNo))
            if (f->RefModuleNo <= 0 && f != &field && f->KeyFieldName == field.KeyFieldName)
                CopyFieldValue(*chosenSet, *target, GetModuleFieldOriName(*f), f->FieldName);
    } else {
        QString names = field.KeyFieldName;
        QString name;
        // Walks the comma-separated key names, so "A,B" clears A and then B; names the data set
        // lacks are skipped.
        while (GetNextToken(names, QStringLiteral(","), name))
            if (TField *key = target->FindField(name))
                key->Clear();
    }

    const TField *key = target->FindField(field.KeyFieldName);
    // The tag becomes 0 when the key column is not found, is not an integer field or is null.
    SetTag(control, key && IsIntegerField(*key) && !key->IsNull() ? key->AsLargeInt() : 0);
}

void FillDependentFieldValues(const TModuleRegistry &modules, const TModuleFieldRegistry &fields,
                              TBaseDataCache &cache, QObject *control, const TModuleFieldClass &field, bool chosen,
                              const TClientDataSet *chosenSet)
{
    // Captures the cache by reference; the lookup is used only during the call below.
    const TReferenceDisplayLookup lookup = [&cache](const TModuleFieldClass &f, const QString &key, QString &value) {
        return cache.GetReferenceDisplayValueInLanguage(f, key, value);
    };
    FillDependentFieldValues(modules, fields, lookup, control, field, chosen, chosenSet);
}
