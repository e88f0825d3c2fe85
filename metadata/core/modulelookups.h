#pragma once
// Questions about modules that need more than the module registry: translated names, the
// table name of a module table, role fields set by name, reference chains.
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// ModuleName in the display language; empty when not registered.
QString GetModuleName(const TModuleMetadata &md, int32_t moduleNo);
QString GetModuleNameByCode(const TModuleMetadata &md, const QString &code);
// TableName of the module SQL of (module, table), else the module's TableName, else empty.
QString GetModuleTableName(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo);

// Sets the role field named role + "Field" to the field name; "PrimaryKey", an empty role
// and a role the module class lacks are ignored.
void SetModuleKeyField(TModuleClass &module, const QString &fieldName, const QString &role);

// Inputs an edit screen (edit fields) or a search panel (search fields) needs: one per
// field with a control type, one more per "Between" operator.
int CountSearchConditions(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, bool edit);

// The business modules a table refers to, following reference chains; numbers are added to
// the list once and the list joined with "," is returned.
QString GetRefModuleChain(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, QStringList &list);

// For each key field of DetailUseKeyField, the module that the first detail field keyed by
// it refers to (null when none). False when the module is not registered or has no key
// fields.
bool GetDetailUseKeyModules(const TModuleMetadata &md, int32_t moduleNo,
                            std::vector<std::pair<QString, TModuleClass *>> &keys);

// The module has a detail table and its parent module has the same detail table.
bool SharesParentDetailTable(const TModuleMetadata &md, const TModuleClass &module);
