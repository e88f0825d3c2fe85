#pragma once
// Builds the complete module metadata of the chosen account set once per run, in the one
// fixed order: the system data (fetched against the stored edit counter), the modules and
// their links, the system base-data tables, then fields, standard fields, reports, role
// fields, select statements, paths and sync lists; and wires the lookups the lower layers
// ask of the metadata. Window-bound pieces reach the user through TMetadataUi.
#include "metadata/core/metatable.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/systemdatacache.h"

#include <functional>

struct TServerCallContext;

// The steps of the metadata build; adjustModuleRows may change the "frmModule" rows before
// the modules are made (the account set's own module names).
void BuildModuleMetadata(TModuleMetadata &md, TSystemDataCache &systemData,
                         const std::function<void(TMetaTable &)> &adjustModuleRows = {});

// BuildModuleMetadata, then the interface hints of the account set into the call context,
// and the metadata lookups of the foundation and the call layer.
void InitModules(TModuleMetadata &md, TSystemDataCache &systemData, TServerCallContext &context,
                 const std::function<void(TMetaTable &)> &adjustModuleRows = {});

// Frees the metadata and the system data and unwires the lookups.
void FreeModules(TModuleMetadata &md, TSystemDataCache &systemData, TServerCallContext &context);

// The metadata lookups of the foundation (module existence, icons, names, fields) and of
// the call layer's hint texts, answered from md (which must outlive the wiring).
void WireMetadataLookups(const TModuleMetadata &md, TServerCallContext &context);
