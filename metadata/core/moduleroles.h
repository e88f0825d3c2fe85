#pragma once
// Lookups on module roles that the standard fields and the order screens share: the stock
// and warehouse module of a product type, the partner field of an order, the counterpart
// module in a partner company's system and the goods-mapping module.
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <utility>
#include <vector>

// (product type code, module code) pairs: "Goods" with "frmInventory", "Material" with
// "frmMaterialInventory"; and the warehouse modules likewise.
const std::vector<std::pair<QString, QString>> &InventoryModuleList();
const std::vector<std::pair<QString, QString>> &WarehouseModuleList();

bool IsInventoryModule(const QString &moduleCode);
// The stock module of the module's product type ("Goods" for use type Goods, "Material"
// for the material use types); false for other modules or when it is not registered.
bool GetInventoryModule(const TModuleMetadata &md, const TModuleClass &module, TModuleClass *&inventory);
// The registered warehouse module of a product type code; false when none.
bool GetWarehouseModule(const TModuleMetadata &md, const QString &productType, TModuleClass *&warehouse);
// "WillToQuantity" for 1, "WillOffQuantity" for -1, empty otherwise.
QString GetPendingQuantityField(int sign);

bool GetPartnerFields(const TModuleClass &module, QString &supplierField, QString &customerField, bool &customerSide);
bool GetPartnerFieldAndSide(const TModuleClass &module, QString &field, bool &customerSide);
bool GetPartnerField(const TModuleClass &module, QString &field);
bool HasPartnerField(const TModuleClass &module);
bool GetPartnerFieldModule(const TModuleMetadata &md, const TModuleClass &module, TModuleFieldClass *&moduleField,
                           TModuleClass *&refModule, bool &customerSide, QString &field);
bool IsPaymentOrderModule(const TModuleMetadata &md, const TModuleClass &module);
// The matching order module in the partner's system; productTypeNo is set for the modules
// that fix it and read for the sale modules. False when the counterpart is not registered
// or the module has none.
bool GetCounterpartOrderModule(const TModuleMetadata &md, const TModuleClass &module, int32_t &productTypeNo,
                               TModuleClass *&counterpart);
bool GetGoodsMappingModule(const TModuleClass &module, QString &field, QString &mappingModuleCode);
bool GetPrimaryDisplayField(const TModuleClass &module, QString &fieldName);
QString GetPrimaryCodeOrNameField(const TModuleClass &module);
