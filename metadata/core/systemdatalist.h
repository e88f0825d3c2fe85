#pragma once
// The ordered list of system tables the client and the server share: a table's position
// in it is the index the server method "InterfaceGetSystemDataByIndex" takes, so both sides
// must build it the same way from the same module registry.
#include "metadata/core/moduleregistry.h"

#include <QStringList>

// The five metadata tables that always come first.
QStringList FixedSystemDataCodes();
inline constexpr int FixedSystemDataCount = 5;

// Appends the system base-data modules not listed yet, in registry (module-number)
// order; the walk stops at the first such module numbered above 9999.
void AddSystemBaseDataCodes(const TModuleRegistry &modules, QStringList &codes);

// The whole list for a registry: the fixed tables, then the system base-data modules.
QStringList BuildSystemDataCodeList(const TModuleRegistry &modules);
