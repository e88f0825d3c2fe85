#pragma once
// The role fields of a module derived from its loaded fields: the primary key list, the
// finance field lists and every role field named by a field's use type, plus the set of
// audit-flag field names of all modules.
#include "metadata/core/modulemetadata.h"

// Main table: primary key, MasterFinanceFieldList, role fields; ToAccountPaymentAmountField
// defaults to AccountPaymentAmountField when a target account exists.
void SetMasterRoleFields(TModuleMetadata &md, TModuleClass &module);
// Detail table: role fields, DetailFinanceFieldList, DetailTableRefKeyField ("OrderNo" when
// empty), InventoryQuantityField (QuantityField when empty and the module moves stock).
void SetDetailRoleFields(TModuleMetadata &md, TModuleClass &module);
void SetModuleRoleFields(TModuleMetadata &md, TModuleClass &module);
void DefaultToAccountPaymentAmountField(TModuleClass &module);

void BuildAuditFlagFieldHash(TModuleMetadata &md);
