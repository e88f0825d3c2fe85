#pragma once
// Links between modules that the module rows do not carry: sub-module lists, payment,
// invoice and return modules, the finishing requirement of parents, the map paths and the
// lists of business modules whose cache changes travel with a module's data.
#include "metadata/core/modulemetadata.h"

class TMetaTable;

// One module's links to its parent; run for every module in registry order.
void LinkModuleRelations(TModuleMetadata &md, TModuleClass &module);
void LinkAllModuleRelations(TModuleMetadata &md);

// A parent of a module made from its unfinished orders must have its quantities finished.
void PropagateFinishRequirement(TModuleMetadata &md);

// ModulePath of every module shown on a map, from the rows (ModuleNo = map,
// SubModuleNo = item) of "frmModuleMapDetail".
void BuildModulePaths(TModuleMetadata &md, const TMetaTable &mapRows);

// SyncRefModuleNoList of every module: the business modules its tables refer to.
void BuildSyncRefModuleNoLists(TModuleMetadata &md);
