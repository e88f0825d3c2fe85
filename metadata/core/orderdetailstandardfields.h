#pragma once
// The standard fields of an order module's detail table (table 2), chosen by the module's
// flags and use type: goods, materials, process steps, account payments or invoices with
// their quantities, prices and amounts, and the state and remark of every detail row.
#include "metadata/core/fieldrowset.h"
#include "metadata/core/modulemetadata.h"

#include <QString>

// Builds table 2 around the module's table-2 rows; true.
bool AddOrderDetailStandardFields(TModuleMetadata &md, TModuleClass &module, const TFieldRowSet &rows);

bool IsStockInModule(const TModuleClass &module);
bool IsParentPriceField(const QString &prefix, const QString &fieldName);

// "EmployeeNo" and "EmployeeName" with the prefix; returns the name field.
TModuleFieldClass *AddEmployeeFields(TModuleMetadata &md, TModuleClass &module, int32_t tableNo,
                                     const QString &prefix, const QString &useTypeCode, bool required,
                                     int &serialNo);
// A field of the parent's detail shown next to this module's own (shared detail tables).
TModuleFieldClass *AddParentDetailField(TModuleMetadata &md, TModuleClass &module, int32_t tableNo,
                                        const QString &templateName, bool keepUseType, int &serialNo);
