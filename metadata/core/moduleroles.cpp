/*
 * Answers role questions about a module by matching module codes and use-type codes against fixed
 * tables, then looking up the result in the metadata's module and field registries. The partner
 * lookups are layered. GetPartnerFields reads both partner fields, GetPartnerFieldAndSide picks
 * one, and the remaining partner helpers and GetGoodsMappingModule build on that choice. The
 * inventory, warehouse and counterpart lookups write their module out-parameter only on success.
 */
#include "metadata/core/moduleroles.h"

#include "metadata/core/moduletypes.h"

const std::vector<std::pair<QString, QString>> &InventoryModuleList()
{
    static const std::vector<std::pair<QString, QString>> list{
        {QStringLiteral("Goods"), QStringLiteral("frmInventory")},
        {QStringLiteral("Material"), QStringLiteral("frmMaterialInventory")}};
    return list;
}

const std::vector<std::pair<QString, QString>> &WarehouseModuleList()
{
    static const std::vector<std::pair<QString, QString>> list{
        {QStringLiteral("Goods"), QStringLiteral("frmWarehouse")},
        {QStringLiteral("Material"), QStringLiteral("frmMaterialWarehouse")}};
    return list;
}

namespace {
QString valueOf(const std::vector<std::pair<QString, QString>> &list, const QString &name)
{
    for (const auto &[n, v] : list) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}
} // namespace

bool IsInventoryModule(const QString &moduleCode)
{
    for (const auto &[type, code] : InventoryModuleList()) {
        // Module codes compare exactly here, unlike the type names in valueOf.
        if (code == moduleCode)
            return true;
    }
    return false;
}

bool GetInventoryModule(const TModuleMetadata &md, const TModuleClass &module, TModuleClass *&inventory)
{
    QString type;
    // Use type "Goods" is tested first, so such a module never takes the material branch.
    if (module.ModuleUseTypeCode == u"Goods")
        type = QStringLiteral("Goods");
    else if (IsMaterialModule(module))
        type = QStringLiteral("Material");
    else
        return false;
    TModuleClass *m = md.Modules.GetModuleByCode(valueOf(InventoryModuleList(), type));
    if (!m)
        return false;
    inventory = m;
    return true;
}

bool GetWarehouseModule(const TModuleMetadata &md, const QString &productType, TModuleClass *&warehouse)
{
    TModuleClass *m = md.Modules.GetModuleByCode(valueOf(WarehouseModuleList(), productType));
    if (!m)
        return false;
    warehouse = m;
    return true;
}

QString GetPendingQuantityField(int sign)
{
    if (sign == 1)
        return QStringLiteral("WillToQuantity");
    if (sign == -1)
        return QStringLiteral("WillOffQuantity");
    return {};
}

bool GetPartnerFields(const TModuleClass &module, QString &supplierField, QString &customerField, bool &customerSide)
{
    supplierField = module.SupplierNoField;
    customerField = module.CustomerNoField;
    // Example: supplier "S" with customer "C" gives side false, because the supplier wins; an
    // empty supplier with customer "C" gives true. False is returned only when both are empty, and
    // both fields and the flag are written in every case.
    customerSide = supplierField.isEmpty() && !customerField.isEmpty();
    return !supplierField.isEmpty() || !customerField.isEmpty();
}

bool GetPartnerFieldAndSide(const TModuleClass &module, QString &field, bool &customerSide)
{
    QString supplier, customer;
    if (!GetPartnerFields(module, supplier, customer, customerSide))
        return false;
    // The supplier field wins whenever it is set, which agrees with customerSide.
    field = supplier.isEmpty() ? customer : supplier;
    return true;
}

bool GetPartnerField(const TModuleClass &module, QString &field)
{
    bool side = false;
    return GetPartnerFieldAndSide(module, field, side);
}

bool HasPartnerField(const TModuleClass &module)
{
    QString field;
    return GetPartnerField(module, field);
}

bool GetPartnerFieldModule(const TModuleMetadata &md, const TModuleClass &module, TModuleFieldClass *&moduleField,
                           TModuleClass *&refModule, bool &customerSide, QString &field)
{
    if (!GetPartnerFieldAndSide(module, field, customerSide))
        return false;
    // The chosen field is searched among the key field names of the module's table 1. moduleField
    // and field stay written even when the referenced module is not registered.
    if (!md.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 1, field, moduleField))
        return false;
    refModule = md.Modules.GetModuleByNo(moduleField->RefModuleNo);
    return refModule != nullptr;
}

bool IsPaymentOrderModule(const TModuleMetadata &md, const TModuleClass &module)
{
    // Compared by ModuleNo, not by pointer. While both links are null, no module counts as a
    // payment order module.
    return (md.PayToSupplierOrderModule && module.ModuleNo == md.PayToSupplierOrderModule->ModuleNo) ||
           (md.CustomerPayOrderModule && module.ModuleNo == md.CustomerPayOrderModule->ModuleNo);
}

bool GetCounterpartOrderModule(const TModuleMetadata &md, const TModuleClass &module, int32_t &productTypeNo,
                               TModuleClass *&counterpart)
{
    struct TRow {
        const char16_t *code;
        const char16_t *counterpart;
        const char16_t *materialCounterpart; // for the sale modules, chosen by the product type read
        const char16_t *setType;             // null: the product type is read, not set
    };
    static const TRow rows[] = {
        {u"frmPurchasePlanOrder", u"frmCustomerPurchasePlanOrder", nullptr, u"Goods"},
        {u"frmPurchaseMaterialPlanOrder", u"frmCustomerPurchasePlanOrder", nullptr, u"Material"},
        {u"frmPurchaseOrder", u"frmCustomerPurchaseOrder", nullptr, u"Goods"},
        {u"frmPurchaseMaterialOrder", u"frmCustomerPurchaseOrder", nullptr, u"Material"},
        {u"frmPurchaseReturnOrder", u"frmCustomerPurchaseReturnOrder", nullptr, u"Goods"},
        {u"frmPurchaseMaterialReturnOrder", u"frmCustomerPurchaseReturnOrder", nullptr, u"Material"},
        {u"frmSalePlanOrder", u"frmSupplierSalePlanOrder", u"frmSupplierSaleMaterialPlanOrder", nullptr},
        {u"frmSaleOrder", u"frmSupplierSaleOrder", u"frmSupplierSaleMaterialOrder", nullptr},
    };
    // A code not found in the eight rows returns false with nothing written.
    for (const TRow &r : rows) {
        if (module.ModuleCode != QStringView(r.code))
            continue;
        QString code;
        if (r.setType) {
            // Purchase modules fix the product type, so productTypeNo is written before the
            // counterpart lookup, even when that lookup then fails.
            productTypeNo = md.CodeLists.GetProductTypeNo(QStringView(r.setType));
            code = QString::fromUtf16(r.counterpart);
        } else {
            // Sale modules read the caller's productTypeNo. Only the code "Goods" picks the goods
            // counterpart; any other code picks the material one.
            const bool goods = md.CodeLists.GetProductTypeCode(productTypeNo) == u"Goods";
            code = QString::fromUtf16(goods ? r.counterpart : r.materialCounterpart);
        }
        TModuleClass *m = md.Modules.GetModuleByCode(code);
        if (!m)
            return false;
        counterpart = m;
        return true;
    }
    return false;
}

bool GetGoodsMappingModule(const TModuleClass &module, QString &field, QString &mappingModuleCode)
{
    bool customerSide = false;
    if (!GetPartnerFieldAndSide(module, field, customerSide))
        return false;
    // Customer-side orders always use the customer mapping. Supplier-side orders split by use
    // type, and every use type other than "Goods" gets the material mapping.
    if (customerSide)
        mappingModuleCode = QStringLiteral("frmCustomerGoodsMapping");
    else if (module.ModuleUseTypeCode == u"Goods")
        mappingModuleCode = QStringLiteral("frmSupplierGoodsMapping");
    else
        mappingModuleCode = QStringLiteral("frmSupplierMaterialMapping");
    return true;
}

bool GetPrimaryDisplayField(const TModuleClass &module, QString &fieldName)
{
    // Goods and material modules show their code field, and color and size modules show their name
    // field. Any other module returns false and leaves fieldName unchanged.
    if (module.ModuleCode == u"frmGoods" || IsMaterialModuleCode(module)) {
        fieldName = module.PrimaryCodeField;
        return true;
    }
    if (module.ModuleCode == u"frmColor" || module.ModuleCode == u"frmSize") {
        fieldName = module.PrimaryNameField;
        return true;
    }
    return false;
}

QString GetPrimaryCodeOrNameField(const TModuleClass &module)
{
    // Falls back to the name field when no code field is set.
    return module.PrimaryCodeField.isEmpty() ? module.PrimaryNameField : module.PrimaryCodeField;
}
