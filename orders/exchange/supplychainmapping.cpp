/*
 * Fills the own-record keys of a received order's detail from the values the partner sent.
 * BuildPartnerMappings turns each code from ListPartnerMappingModules into a
 * TSupplyChainMappingClass naming the detail fields involved. MapForeignOrderDetail then walks
 * every detail row through MapForeignDetailRow, which calls FindOrCreatePartnerMapping only for
 * keys still 0 whose value this run has not yet learned. The Learned lists are the state shared
 * across rows. EnsurePartnerRecordExists stands apart, and InstallSupplyChainMappingHooks wires
 * both into the order workflow behind checks for a screen without module or data sets.
 */
#include "orders/exchange/supplychainmapping.h"

#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "orders/screen/baseorderform.h"
#include "orders/screen/orderworkflowhooks.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"

#include <utility>

namespace {

// With display field "ColorName", the partner's value is read from "ForeignColorName".
const QString ForeignPrefix = QStringLiteral("Foreign");

QString FieldTextOf(const TClientDataSet &ds, const QString &name)
{
    // An empty name or an absent field gives an empty string rather than failing, so an empty
    // ForeignNameField reads as no partner name.
    if (name.isEmpty())
        return {};
    const TField *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

// The module the mapping module's second key (the own record) refers to.
const TModuleClass *OwnRecordModule(const TModuleMetadata &md, const TModuleClass &mappingModule)
{
    TModuleFieldClass *second = nullptr;
    // The table-1 field whose key field is the mapping module's second key; its RefModuleNo gives
    // the module the own key points into.
    if (!md.Fields.FindModuleFieldByKeyFieldName(mappingModule.ModuleNo, 1, mappingModule.SecondPrimaryKeyField,
                                                 second))
        return nullptr;
    return md.Modules.GetModuleByNo(second->RefModuleNo);
}

// The edit screen of a base-data record; false when none is installed.
bool EditRecord(TAppContext &context, const TModuleClass &module, QString &keyText, const QStringList &presets,
                bool autoSave)
{
    // With no edit hook installed, callers treat the outcome like a record that was neither found
    // nor saved.
    if (!context.EditBaseDataRecordByModule)
        return false;
    QString errorText;
    // Only the success flag matters here; errorText is dropped.
    return context.EditBaseDataRecordByModule(context, module.ModuleNo, keyText, presets, autoSave, errorText);
}

} // namespace

void ListPartnerMappingModules(const TModuleClass &module, QStringList &codes)
{
    // Cleared first, so a module without a goods mapping module yields an empty list, and
    // BuildPartnerMappings then succeeds with no mappings.
    codes.clear();
    QString field;
    QString goodsMapping;
    if (!GetGoodsMappingModule(module, field, goodsMapping))
        return;
    // A supplier field makes the module supplier side; a supplier side module that is neither
    // Goods nor material returns here with no codes instead of falling through to the customer
    // codes.
    if (!module.SupplierNoField.isEmpty()) {
        if (module.ModuleUseTypeCode == u"Goods")
            codes << goodsMapping << QStringLiteral("frmSupplierColorMapping") << QStringLiteral("frmSupplierSizeMapping");
        else if (IsMaterialModule(module))
            codes << QStringLiteral("frmSupplierMaterialMapping");
        return;
    }
    codes << goodsMapping << QStringLiteral("frmCustomerColorMapping") << QStringLiteral("frmCustomerSizeMapping");
}

bool BuildPartnerMappings(TAppContext &context, const TModuleClass &module, int tableNo,
                          TPartnerMappingList &mappings)
{
    // Cleared at the start and on every failure, so a false result never leaves part of the list
    // behind.
    mappings.clear();
    const TModuleMetadata &md = context.Metadata;
    QStringList codes;
    ListPartnerMappingModules(module, codes);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    for (const QString &code : codes) {
        const TModuleClass *mappingModule = md.Modules.GetModuleByCode(code);
        const TModuleClass *own = mappingModule ? OwnRecordModule(md, *mappingModule) : nullptr;
        QString display;
        // One unresolvable mapping module fails the whole build.
        if (!own || !GetPrimaryDisplayField(*own, display) || display.isEmpty()) {
            mappings.clear();
            return false;
        }
        // The own module's display field must exist in the order's table tableNo; its KeyFieldName
        // is the detail field the own key is written to.
        const TModuleFieldClass *unique = md.Fields.GetModuleField(module.ModuleNo, tableNo, display);
        if (!unique || unique->KeyFieldName.isEmpty()) {
            mappings.clear();
            return false;
        }
        TSupplyChainMappingClass mapping;
        mapping.ModuleProperty = mappingModule;
        mapping.KeyField = unique->KeyFieldName;
        mapping.UniqueField = display;
        mapping.ForeignKeyField = ForeignPrefix + display;
        // When the display field is the own module's name field, the partner's name already
        // arrives in ForeignKeyField, so no separate name field is set.
        if (display != own->PrimaryNameField)
            mapping.ForeignNameField = ForeignPrefix + own->PrimaryNameField;
        // Mapping records saved by other users since the last look are found too.
        if (cache) {
            // Only the refresh matters; the returned record set is not used.
            TBaseDataRecordSet *rows = nullptr;
            cache->RefreshCachedBaseDataSet(mappingModule->ModuleNo, rows);
        }
        mappings.push_back(std::move(mapping));
    }
    return true;
}

bool GetOrderPartner(const TModuleMetadata &md, const TModuleClass &module, const TClientDataSet &master,
                     int64_t &partnerNo, QString &partnerText)
{
    // Reset first, so every false result leaves 0 and an empty text.
    partnerNo = 0;
    partnerText.clear();
    QString field;
    if (!GetPartnerField(module, field) || !master.Active() || master.IsEmpty())
        return false;
    // A field text that StrToInt64Zero turns into 0 counts as no partner.
    partnerNo = StrToInt64Zero(FieldTextOf(master, field));
    if (partnerNo == 0)
        return false;
    // Without such a display field, partnerText stays empty and the call still succeeds.
    if (const TModuleFieldClass *display = md.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, 1, field))
        partnerText = FieldTextOf(master, display->FieldName);
    return true;
}

void MapForeignOrderDetail(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                           TClientDataSet &detail, QString &message, bool &changed)
{
    message.clear();
    changed = false;
    if (!module.IsForeign || !detail.Active())
        return;
    TPartnerMappingList mappings;
    // The mappings are built against table 2, the detail table.
    if (!BuildPartnerMappings(context, module, 2, mappings))
        return;
    int64_t partnerNo = 0;
    QString partnerText;
    if (!GetOrderPartner(context.Metadata, module, master, partnerNo, partnerText))
        return;
    // Checked after the partner lookup, so each of these early returns leaves the message empty
    // and changed false.
    if (mappings.empty())
        return;

    // An open edit is posted before navigating, so the walk starts from stored rows.
    PostIfEditing(detail);
    int unmapped = 0;
    {
        // The rows are walked quietly; the user's row and the screen's scroll handler come back.
        const int recNo = detail.RecNo();
        // std::exchange leaves an empty handler in place while the loop scrolls; the original is
        // restored once the loop ends.
        TDataSetNotifyEvent afterScroll = std::exchange(detail.AfterScroll, TDataSetNotifyEvent());
        TControlsDisabledScope quiet(detail);
        // The Learned lists grow as rows are walked, so a value first met in row 1 is filled in
        // later rows without asking again.
        for (detail.First(); !detail.Eof(); detail.Next()) {
            QString rowMessage;
            MapForeignDetailRow(context, module, 2, detail, rowMessage, changed, partnerText, partnerNo, mappings);
            // Rows are counted, not failed mappings: a row where two mappings fail adds one.
            if (!rowMessage.isEmpty())
                ++unmapped;
        }
        // The old position is restored only while it is still valid.
        if (recNo > 0 && recNo <= detail.RecordCount())
            detail.SetRecNo(recNo);
        detail.AfterScroll = std::move(afterScroll);
    }
    if (unmapped > 0)
        message = QString::number(unmapped) + QStringLiteral("【") + Tx(u"数据") + QStringLiteral("】: ") +
                  Tx(u"未建立映射关系。");
}

void MapForeignDetailRow(TAppContext &context, const TModuleClass &module, int tableNo, TClientDataSet &detail,
                         QString &rowMessage, bool &changed, const QString &partnerText, int64_t partnerNo,
                         TPartnerMappingList &mappings)
{
    (void)tableNo;
    // Cleared first, so the caller can tell from emptiness alone whether this row failed.
    rowMessage.clear();
    for (TSupplyChainMappingClass &mapping : mappings) {
        TField *key = detail.FindField(mapping.KeyField);
        // A detail without the key field, or a mapping without a module, is skipped without a
        // message.
        if (!key || !mapping.ModuleProperty)
            continue;
        const QString partnerValue = FieldTextOf(detail, mapping.ForeignKeyField);
        const QString partnerName = FieldTextOf(detail, mapping.ForeignNameField);
        int learnedAt = -1;
        for (int i = 0; i < mapping.Learned.size(); ++i) {
            const QString &entry = mapping.Learned.at(i);
            // Entries are own key, "=", partner value; "12=RED" matches the value "RED". This
            // compare is case sensitive, unlike the cache lookup.
            if (entry.mid(entry.indexOf(u'=') + 1) == partnerValue) {
                learnedAt = i;
                break;
            }
        }
        // Only a key of 0 is filled; a key already set is kept as it is, and below it teaches its
        // pair to Learned.
        if (StrToInt64Zero(key->AsString()) == 0) {
            if (learnedAt >= 0) {
                const QString &entry = mapping.Learned.at(learnedAt);
                // The call sits before `|| changed`, so it always runs and an earlier true is
                // kept.
                changed = SetFieldFromTextAndPost(key, entry.left(entry.indexOf(u'='))) || changed;
                continue;
            }
            int ownKey = 0;
            if (FindOrCreatePartnerMapping(context, module, partnerNo, partnerText, ownKey, partnerName, partnerValue,
                                           *mapping.ModuleProperty))
                changed = SetFieldFromTextAndPost(key, QString::number(ownKey)) || changed;
            else
                rowMessage = mapping.ModuleProperty->ModuleName;
        }
        // Read again after writing, so a key just found or chosen is learned; a key left at 0 is
        // not, and the next row with that value asks again.
        const int64_t own = StrToInt64Zero(key->AsString());
        if (own > 0 && learnedAt < 0)
            mapping.Learned << QString::number(own) + u'=' + partnerValue;
    }
}

bool FindOrCreatePartnerMapping(TAppContext &context, const TModuleClass &module, int64_t partnerNo,
                                const QString &partnerText, int &ownKey, const QString &partnerName,
                                const QString &partnerValue, const TModuleClass &mappingModule)
{
    const TModuleMetadata &md = context.Metadata;
    const QString codeField = GetPrimaryCodeOrNameField(mappingModule);
    const QString firstKey = mappingModule.FirstPrimaryKeyField;
    const QString secondKey = mappingModule.SecondPrimaryKeyField;
    const QString nameField = mappingModule.PrimaryNameField;

    // An empty partner value is decided without any lookup.
    if (partnerValue.isEmpty()) {
        // A partner without colours or sizes sends none: the own first colour or size.
        const TModuleClass *own = OwnRecordModule(md, mappingModule);
        if (own && (own->ModuleCode == u"frmColor" || own->ModuleCode == u"frmSize")) {
            ownKey = 1;
            return true;
        }
        return false;
    }

    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *rows = nullptr;
    // Without an active cached set, the search falls through to the add form.
    if (cache && cache->GetCachedBaseDataSet(mappingModule.ModuleNo, rows) && rows && rows->Active()) {
        // Matches the partner number and the partner's code together, the code compared ignoring
        // letter case.
        const int pos = rows->FindRecord(firstKey + u';' + codeField, QVariantList{QVariant(qlonglong(partnerNo)), partnerValue},
                                         TLocateOption::CaseInsensitive);
        if (pos >= 0) {
            const int second = rows->FieldDefs().IndexOf(secondKey);
            const int name = rows->FieldDefs().IndexOf(nameField);
            ownKey = second >= 0 ? StrToIntZero(rows->TextAt(pos, second)) : 0;
            // The partner renamed its record: the mapping keeps the name it now sends. A row
            // that carries no partner name (colours, sizes) leaves the stored one alone.
            if (codeField != nameField && name >= 0 && !partnerName.isEmpty() &&
                rows->TextAt(pos, name) != partnerName) {
                // The mapping module's two-part key, such as "7,12". Auto-save stores the new name
                // without showing the form; the result is ignored, and the found key is returned
                // either way.
                QString keyText = QString::number(partnerNo) + u',' + QString::number(ownKey);
                EditRecord(context, mappingModule, keyText, {nameField + u'=' + partnerName}, true);
            }
            return true;
        }
    }

    // No mapping yet: the user chooses the own record in the mapping's add form.
    QStringList presets{firstKey + u'=' + QString::number(partnerNo)};
    // Assumes the order's table 1 has a field keyed by the mapping module's first key name; if it
    // has none, the partner's text is simply not preset.
    if (const TModuleFieldClass *display = md.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, 1, firstKey))
        presets << display->FieldName + u'=' + partnerText;
    presets << codeField + u'=' + partnerValue;
    if (codeField != nameField)
        presets << nameField + u'=' + partnerName;
    QString keyText;
    // Not auto-saved: the user completes the record, and a cancel or a missing hook fails the
    // mapping.
    if (!EditRecord(context, mappingModule, keyText, presets, false))
        return false;
    // The saved key comes back as "partner,own"; "7,12" yields 12, while a missing or zero second
    // part fails.
    const QStringList parts = keyText.split(u',');
    ownKey = parts.size() >= 2 ? StrToIntZero(parts.at(1)) : 0;
    return ownKey > 0;
}

bool EnsurePartnerRecordExists(TAppContext &context, const TModuleClass &module, const TClientDataSet &master)
{
    const TModuleMetadata &md = context.Metadata;
    // Only modules that carry the received account-set name take part.
    if (module.UserDatabaseNameField.isEmpty())
        return false;
    const QString received = FieldTextOf(master, module.UserDatabaseNameField);
    if (received.isEmpty())
        return false;
    TModuleFieldClass *partnerField = nullptr;
    TModuleClass *partnerModule = nullptr;
    bool customerSide = false;
    QString field;
    // The partner module needs its own account-set field to have something to write into.
    if (!GetPartnerFieldModule(md, module, partnerField, partnerModule, customerSide, field) ||
        partnerModule->UserDatabaseNameField.isEmpty())
        return false;
    int64_t partnerNo = 0;
    QString partnerText;
    if (!GetOrderPartner(md, module, master, partnerNo, partnerText))
        return false;
    QString keyText = QString::number(partnerNo);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *rows = nullptr;
    // Only a record this program knows is written; the edit screen could not open another.
    if (!cache || !cache->LocateCachedRecord(partnerModule->ModuleNo, rows, keyText) || !rows)
        return false;
    // The same name already stored means nothing is saved and false is returned.
    if (FieldTextOf(*rows, partnerModule->UserDatabaseNameField) == received)
        return false;
    // The key text is the partner number alone, as located in the cache above.
    return EditRecord(context, *partnerModule, keyText, {partnerModule->UserDatabaseNameField + u'=' + received},
                      true);
}

void InstallSupplyChainMappingHooks()
{
    TOrderWorkflowHooks &hooks = OrderWorkflowHooks();
    hooks.MapForeignOrderDetail = [](TfrmBaseOrder &screen, QString &text, bool &changed) {
        // Without a module or both data sets, text and changed are left as the workflow passed
        // them.
        if (!screen.MP || !screen.dtsMain || !screen.dtsDetail)
            return;
        MapForeignOrderDetail(screen.Context(), *screen.MP, *screen.dtsMain, *screen.dtsDetail, text, changed);
    };
    // The message argument is unused and the result is discarded; the guard repeats the foreign,
    // active and non-empty checks before calling.
    hooks.EnsurePartnerRecordExists = [](TfrmBaseOrder &screen, QString &) {
        if (screen.MP && screen.MP->IsForeign && screen.dtsMain && screen.dtsMain->Active() &&
            !screen.dtsMain->IsEmpty())
            EnsurePartnerRecordExists(screen.Context(), *screen.MP, *screen.dtsMain);
    };
}
