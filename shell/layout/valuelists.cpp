/*
 * Supplies the entries of combo and radio-group lists from three sources: fixed flag lists chosen
 * by field name, the records of a referenced base-data module, and the keys and captions of any
 * active data set. GetSearchValueList tries the flag lists first and falls back to the referenced
 * module. That module's table comes from the program cache when the data services are the caching
 * kind, and otherwise from the services' refresh call. Each walk over a data set disables its
 * controls and re-enables them even when an exception leaves the loop. InstallPickLists registers
 * GetSearchValueList with the control factory.
 */
#include "shell/layout/valuelists.h"

#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbradiogroup.h"
#include "shell/appcontext.h"
#include "shell/shelltext.h"
#include "shell/startup/cachedataservices.h"

#include <optional>

namespace {

using TEntries = std::vector<std::pair<QString, QString>>; // key, caption

// "m.AuditFlag" gives "AuditFlag". A name without a dot comes back whole, and only the first dot
// splits, so "a.b.c" gives "b.c".
QString afterFirstDot(const QString &name)
{
    const int dot = name.indexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The flag list of the field, first matching rule; nullopt when the field has none.
std::optional<TEntries> flagEntries(TAppContext &context, const TComboBoxEh *combo, const QString &fieldName,
                                    bool booleanTexts)
{
    const TModuleMetadata &md = context.Metadata;
    // Rules are tried in order and the first match wins, so the name checks below apply only to
    // fields that are not audit flags.
    if (IsAuditFlagFieldName(md, fieldName) || fieldName == QLatin1String("ForeignAuditFlag")) {
        // Boolean texts change only the keys, and only for audit flags; the captions stay the
        // same.
        if (booleanTexts)
            return TEntries{{QStringLiteral("False"), Tx(u"未审核")}, {QStringLiteral("True"), Tx(u"已审核")}};
        return TEntries{{QStringLiteral("0"), Tx(u"未审核")}, {QStringLiteral("1"), Tx(u"已审核")}};
    }
    if (IsFinishFlagField(md, fieldName))
        return TEntries{{QStringLiteral("0"), Tx(u"未完成")}, {QStringLiteral("1"), Tx(u"已完成")}};
    if (isOneOf(fieldName, {"OrderYear", "BusinessYear"})) {
        // The year comes from the server itself: the computer's calendar may be wrong.
        const int year = GetYearOf(RefreshServerNow());
        TEntries years;
        // From the server's year Y down to Y - 50: 51 entries, newest first, with key and caption
        // alike.
        for (int y = year; y >= year - 50; --y)
            years.emplace_back(QString::number(y), QString::number(y));
        return years;
    }
    if (isOneOf(fieldName, {"OrderMonth", "BusinessMonth"})) {
        TEntries months;
        for (int m = 1; m <= 12; ++m)
            months.emplace_back(QString::number(m), QString::number(m));
        return months;
    }
    if (isOneOf(fieldName, {"UpdateInventoryFlag", "UpdateAccountFlag", "UpdateCustomerDepositAmountFlag",
                            "UpdateCustomerConsumptionPointsFlag"}))
        return TEntries{{QStringLiteral("-1"), Tx(u"减少")}, {QStringLiteral("1"), Tx(u"增加")}};
    if (fieldName == QLatin1String("ZeroQuantityFlag"))
        return TEntries{{QStringLiteral("0"), Tx(u"零数量")}, {QStringLiteral("1"), Tx(u"非零数量")}};
    // The search compares the count with the key, so the caption says what is compared.
    if (fieldName == QLatin1String("PrintingCount"))
        return TEntries{{QStringLiteral("0"), QStringLiteral(" = 0")}};
    // Only when no name rule matches does the data type decide: a field object on the combo whose
    // type is "bit", in any case, gets a 0/1 list.
    if (const auto *field = HelpContextObject<TModuleFieldClass>(combo);
        field && field->FieldDataTypeCode.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0)
        return TEntries{{QStringLiteral("0"), Tx(u"否")}, {QStringLiteral("1"), Tx(u"是")}};
    return std::nullopt;
}

// The cached table of a module and the text of a field in its current record. The
// program's cache gives the display language's column of names; other data services
// give the table as they hold it.
struct TCachedTable {
    // Table is null when no active table was found. Cache is set only when the table came from the
    // program cache.
    TClientDataSet *Table = nullptr;
    TBaseDataCache *Cache = nullptr;

    QString text(const TModuleFieldClass *field, const QString &column) const
    {
        // With the cache and a referenced field, the text comes from the current record in the
        // display language. Otherwise it is the raw column, or an empty string when the table
        // lacks that column.
        if (Cache && field)
            return Cache->GetFieldTextInLanguage(*field, *Table);
        const TField *f = Table->FindField(column);
        return f ? f->AsString() : QString();
    }
};

TCachedTable cachedTable(TAppContext &context, const TModuleClass &module)
{
    TCachedTable t;
    // For caching data services, a failed cache lookup leaves both members null and never falls
    // back to the refresh call.
    if (auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get())) {
        TBaseDataRecordSet *rs = nullptr;
        if (services->Cache().GetCachedBaseDataSet(module.ModuleNo, rs) && rs) {
            t.Table = rs;
            t.Cache = &services->Cache();
        }
    } else if (context.DataServices) {
        t.Table = context.DataServices->RefreshCachedBaseDataSet(module.ModuleCode);
    }
    // An inactive table counts as none, so callers need to test only Table.
    if (t.Table && !t.Table->Active())
        t.Table = nullptr;
    return t;
}

void addEntries(TComboBoxEh *combo, const TEntries &entries)
{
    // Appends without clearing; emptying the combo is the caller's choice.
    for (const auto &e : entries)
        combo->addKeyedItem(e.second, e.first);
}

} // namespace

bool GetFlagFieldValueList(TAppContext &context, TComboBoxEh *combo, const QString &fieldName, bool booleanTexts)
{
    if (!combo)
        return false;
    const std::optional<TEntries> entries = flagEntries(context, combo, fieldName, booleanTexts);
    if (!entries)
        return false;
    addEntries(combo, *entries);
    return true;
}

bool GetSearchValueList(TAppContext &context, TComboBoxEh *combo, const QString &fieldName, bool clearFirst,
                        bool &fixedList, bool booleanTexts)
{
    // fixedList starts true, so a null combo or a flag list reports a fixed list. It turns false
    // before the referenced module is tried, and a system module sets it back.
    fixedList = true;
    if (!combo)
        return false;
    THeldEvent held(combo, THeldEvent::Change);
    if (clearFirst)
        combo->clearItems();
    // Flag rules match the bare name, so "o.AuditFlag" finds the audit list.
    const QString name = afterFirstDot(fieldName);
    if (GetFlagFieldValueList(context, combo, name, booleanTexts))
        return false;
    fixedList = false;
    const TModuleFieldClass *field = HelpContextObject<TModuleFieldClass>(combo);
    // The referenced module comes from the field object on the combo, not from fieldName. Without
    // a field or a known module there is no list.
    const TModuleClass *ref = field ? context.Metadata.Modules.GetModuleByNo(field->RefModuleNo) : nullptr;
    if (!ref)
        return false;
    fixedList = IsSystemModuleNo(ref->ModuleNo);
    const TCachedTable cached = cachedTable(context, *ref);
    if (!cached.Table)
        return false;
    TModuleFieldClass *shown = nullptr;
    // If the lookup leaves shown null, each caption falls back to the field's own column in the
    // cached table.
    context.Metadata.Fields.FindReferencedField(*field, shown);
    const QString column = GetModuleFieldOriName(*field);
    TClientDataSet &table = *cached.Table;
    // The cache's cursor is put back where it was: other readers rely on it.
    const int recNo = table.RecNo();
    // Controls stay disabled for the walk. The catch restores the cursor and controls before
    // rethrowing, and the normal path does the same afterwards.
    table.DisableControls();
    bool any = false;
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            // Each record's key comes from the module's primary-key field list, and its caption
            // from the cached text.
            combo->addKeyedItem(cached.text(shown, column), GetFieldListValues(table, ref->PrimaryKeyField));
            any = true;
        }
    } catch (...) {
        GoToRecNo(table, recNo);
        table.EnableControls();
        throw;
    }
    GoToRecNo(table, recNo);
    table.EnableControls();
    return any;
}

void FillPickListFromDataSet(QObject *target, TClientDataSet *dataSet, const QString &captionField,
                             const QString &keyToSelect, const QString &keyField)
{
    auto *combo = qobject_cast<TComboBoxEh *>(target);
    auto *dbGroup = qobject_cast<TDBRadioGroup *>(target);
    auto *group = qobject_cast<TRadioGroup *>(target);
    // A target that is neither a keyed combo nor a TRadioGroup returns here untouched.
    if (!combo && !group)
        return;
    QStringList keys, captions;
    // A null or inactive data set still clears the target and leaves it empty. A missing key or
    // caption field gives an empty string per record, so keys and captions stay the same length.
    if (dataSet && dataSet->Active()) {
        dataSet->DisableControls();
        try {
            const TField *key = dataSet->FindField(keyField);
            const TField *caption = dataSet->FindField(captionField);
            for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
                keys << (key ? key->AsString() : QString());
                captions << (caption ? caption->AsString() : QString());
            }
        } catch (...) {
            dataSet->EnableControls();
            throw;
        }
        dataSet->EnableControls();
    }
    // indexOf gives -1 when keyToSelect is absent, and -1 is passed on as the selection. With
    // duplicate keys, the first one is selected.
    const int selected = int(keys.indexOf(keyToSelect));
    if (combo) {
        THeldEvent held(combo, THeldEvent::Change);
        combo->clearItems();
        for (int i = 0; i < keys.size(); ++i)
            combo->addKeyedItem(captions[i], keys[i]);
        combo->setCurrentIndex(selected);
        return;
    }
    // A data-bound group takes the keys as its values; a plain group keeps them in its keyList
    // property.
    if (dbGroup)
        dbGroup->setValues(keys);
    else
        group->setProperty("keyList", keys);
    group->setItems(captions);
    group->setItemIndex(selected);
}

void FillPickListFromDataSet(TStringList &target, TClientDataSet *dataSet, const QString &captionField,
                             const QString &keyToSelect, const QString &keyField)
{
    Q_UNUSED(captionField);
    Q_UNUSED(keyToSelect);
    // The target is cleared even when the data set is null or inactive, leaving it empty.
    target.Clear();
    if (!dataSet || !dataSet->Active())
        return;
    dataSet->DisableControls();
    try {
        const TField *key = dataSet->FindField(keyField);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            target.Add(key ? key->AsString() : QString());
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}

void InstallPickLists(TAppContext &context)
{
    // The lambda captures the context by reference, so the context must outlive every later
    // pick-list load.
    SetPickListLoader([&context](TComboBoxEh *combo, const QString &fieldName, bool clearFirst, bool &fixedList,
                                 bool booleanTexts) {
        return GetSearchValueList(context, combo, fieldName, clearFirst, fixedList, booleanTexts);
    });
}
