/*
 * Answers questions about a module or a list's current row by reading metadata, the base-data
 * cache and the fields present in the data set. Each check returns false as soon as one of its
 * conditions fails, so callers can treat false as "does not apply".
 */
#include "basedata/basedatamodulekinds.h"

#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"

bool IsTwoKeyFieldModule(const TModuleClass &module)
{
    if (!module.PrimaryKeyFieldIsMulti)
        return false;
    // The split keeps empty parts, so "A,B" counts 2 while "A" and "A,B,C" do not.
    if (module.PrimaryKeyField.split(u',').size() != 2)
        return false;
    // The comparison ignores case, so "serialno" also excludes the module.
    return module.SecondPrimaryKeyField.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0;
}

bool IsMaterialOrComponentModule(bool manufacturingEnabled, const QString &moduleCode)
{
    if (!manufacturingEnabled)
        return false;
    static const char *const codes[] = {"frmGoods",
                                        "frmGoodsComponent",
                                        "frmSelfMadeMaterial",
                                        "frmSelfMadeMaterialComponent",
                                        "frmOutsourcingMaterial",
                                        "frmOutsourcingMaterialComponent"};
    for (const char *code : codes)
        if (moduleCode == QLatin1String(code))
            return true;
    return false;
}

bool UseColorSizeTable(TBaseDataCache &cache, const TModuleMetadata &metadata, const TClientDataSet &dataSet)
{
    const TField *goods = dataSet.FindField(QStringLiteral("GoodsNo"));
    if (!goods || !dataSet.FindField(QStringLiteral("ColorNo")) || !dataSet.FindField(QStringLiteral("SizeNo")))
        return false;
    // Field presence is checked before the row itself; an empty data set or a null goods number
    // gives false.
    if (dataSet.IsEmpty() || goods->IsNull())
        return false;
    TModuleClass *goodsModule = nullptr;
    if (!metadata.Modules.FindModuleByCode(QStringLiteral("frmGoods"), goodsModule))
        return false;
    const QString key = goods->AsString();
    QString colors;
    QString sizes;
    // Both counts must be present in the cache; if either is missing the result is false.
    if (!cache.GetCachedFieldValue(goodsModule->ModuleNo, key, QStringLiteral("ColorCount"), colors) ||
        !cache.GetCachedFieldValue(goodsModule->ModuleNo, key, QStringLiteral("SizeCount"), sizes))
        return false;
    // Text that is not a number counts as 0. For example, 3 colours × 1 size = 3 uses the matrix,
    // while 1 × 1 = 1 does not.
    return colors.toLongLong() * sizes.toLongLong() > 1;
}

bool GetColorSizeQuantityField(const TModuleMetadata &metadata, const TModuleClass &module, int tableNo,
                               const TClientDataSet &dataSet, const QString &preferredName, QString &fieldName)
{
    // Cleared first so that the name stays empty when no candidate is found.
    fieldName.clear();
    TModuleFieldClass *preferred = nullptr;
    // A preferred field that exists but is not summed is passed over in favour of the fallbacks.
    if (!preferredName.isEmpty() &&
        metadata.Fields.FindModuleField(module.ModuleNo, tableNo, preferredName, preferred) && preferred->SumFlag)
        fieldName = preferredName;
    else if (!module.QuantityField.isEmpty() && dataSet.FindField(module.QuantityField))
        fieldName = module.QuantityField;
    else if (!module.AmountField.isEmpty() && dataSet.FindField(module.AmountField))
        fieldName = module.AmountField;
    else if (dataSet.FindField(QStringLiteral("Quantity")))
        fieldName = QStringLiteral("Quantity");
    // A quantity field can be set even when the result is false, if the data set lacks ColorName
    // or SizeName.
    return !fieldName.isEmpty() && dataSet.FindField(QStringLiteral("ColorName")) &&
           dataSet.FindField(QStringLiteral("SizeName"));
}
