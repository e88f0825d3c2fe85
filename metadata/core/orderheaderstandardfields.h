#pragma once
// The standard fields of an order module's header (table 1) in their fixed order around
// the module's own rows, the role fields they play, the detail table, and the header
// totals derived from the detail.
#include "metadata/core/fieldrowset.h"
#include "metadata/core/modulemetadata.h"

bool AddOrderStandardFields(TModuleMetadata &md, TModuleClass &module, const TFieldRowSet &rows);

bool UpdatesInventory(const TModuleClass &module);
