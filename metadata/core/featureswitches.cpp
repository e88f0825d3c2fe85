/*
 * Adjusts loaded module metadata to the goods feature switches and the language columns, and
 * resolves language-specific and goods-key field names. ApplyGoodsFeatureSwitches walks every
 * field in md.Fields and hides, through HideModuleField, those tied to a switched-off colour,
 * size, SKU or shelf-life feature. SetLanguageNameFieldCaptions walks the base-data modules and
 * updates the suffixed per-language copies of each module's primary name field in table 1. The two
 * lookup helpers only read md.Switches, md.Languages and md.Fields, so their answers depend on
 * those being filled before the call.
 */
#include "metadata/core/featureswitches.h"

#include "metadata/core/commalist.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduletypes.h"

void HideModuleField(TModuleFieldClass &f)
{
    f.VisibleFlag = false;
    f.ReportVisibleFlag = false;
    f.PrintFlag = false;
    f.SearchFlag = false;
    f.GroupByFlag = false;
    f.ControlTypeCode.clear();
}

void ApplyGoodsFeatureSwitches(TModuleMetadata &md)
{
    const TFeatureSwitches &s = md.Switches;
    for (int i = 0; i < md.Fields.Count(); ++i) {
        TModuleFieldClass &f = *md.Fields.At(i);
        // Fields of system modules are skipped, so they stay visible even when they reference a
        // switched-off module.
        if (IsSystemModuleNo(f.ModuleNo))
            continue;
        bool hide = false;
        // A field whose referenced module is not found is not hidden here, though the shelf-life
        // rule below can still hide it.
        if (const TModuleClass *r = md.Modules.GetModuleByNo(f.RefModuleNo)) {
            // SKU fields are hidden only when colour and size are both off; with either one on,
            // they stay.
            hide = (!s.GoodsColorEnabled && IsColorModule(*r)) || (!s.GoodsSizeEnabled && IsSizeModule(*r)) ||
                   (!s.GoodsColorEnabled && !s.GoodsSizeEnabled && r->ModuleCode == u"frmGoodsSKU");
        }
        if (!s.ShelfLifeEnabled && IsShelfLifeField(f.FieldName))
            hide = true;
        if (hide)
            HideModuleField(f);
    }
}

void SetLanguageNameFieldCaptions(TModuleMetadata &md)
{
    const TLanguageColumns &lang = md.Languages;
    for (const auto &m : md.Modules.Items()) {
        if (!IsBaseDataModule(*m))
            continue;
        const QString &name = m->PrimaryNameField;
        const TModuleFieldClass *nameField = md.Fields.GetModuleField(m->ModuleNo, 1, name);
        const QString caption = nameField ? nameField->FieldCaption : QString();
        // Index 0 gets no variant lookup. For index j, the variant is the name field + "_" +
        // ColumnNames[j], looked up in table 1.
        for (int j = 1; j < lang.ColumnNames.size(); ++j) {
            TModuleFieldClass *variant = md.Fields.GetModuleField(m->ModuleNo, 1, name + u'_' + lang.ColumnNames[j]);
            if (!variant)
                continue;
            // Only the variant whose index equals CurrentLanguageFlag is shown and editable. For
            // example, with CurrentLanguageFlag 2, variant 2 is on and variants 1 and 3 are off.
            variant->VisibleFlag = variant->EditFlag = (j == lang.CurrentLanguageFlag);
            // When the name field itself is missing, an empty caption is passed to TranslateText
            // before the "(" + language caption + ")" suffix is added.
            variant->FieldCaption = md.TranslateText(caption) + u'(' + lang.Captions.value(j) + u')';
        }
    }
}

QString GetModuleNameField(const TModuleClass &module)
{
    return module.PrimaryNameField;
}

QString GetLanguageFieldName(const TModuleMetadata &md, const TModuleClass &module, const QString &fieldName)
{
    if (fieldName != module.PrimaryNameField)
        return fieldName;
    const QString variant = md.Languages.AppendCurrentLanguageSuffix(fieldName);
    // Falls back to the plain name when table 1 of the module has no field with the suffixed name.
    return md.Fields.ModuleFieldExists(module.ModuleNo, 1, variant) ? variant : fieldName;
}

TModuleFieldClass *GetDetailKeyModuleField(const TModuleMetadata &md, const TModuleClass &module)
{
    if (module.ModuleUseTypeCode != u"Goods")
        return nullptr;
    const QStringList parts = CommaParts(module.DetailUseKeyField);
    // With colour or size on, the whole comma-separated DetailUseKeyField is the key; otherwise
    // only its first part is used, e.g. "A,B,C" becomes "A". An empty list gives an empty key.
    const QString key =
        md.Switches.GoodsColorOrSizeEnabled ? module.DetailUseKeyField : (parts.isEmpty() ? QString() : parts.first());
    // The key is looked up in table 2, the detail table.
    return md.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, 2, key);
}
