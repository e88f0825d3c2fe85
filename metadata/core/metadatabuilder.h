#pragma once
// The order in which the module metadata of an account set is built from its system
// tables. The client feeds it from the system-data files kept in step with the server; the
// stand-in server feeds it from its own tables; both get the same modules, fields and
// select statements.
#include "metadata/core/metatable.h"
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <functional>

// Where the build reads a system table by module code; an unknown table is empty.
using TSystemTableSource = std::function<TMetaTable(const QString &moduleCode)>;

// The modules from the rows of "frmModule", then their links to each other. adjustRows,
// when set, may change the rows first (the account set's own module names).
void LoadModules(TModuleMetadata &md, TMetaTable moduleRows,
                 const std::function<void(TMetaTable &)> &adjustRows = {});

// Everything after the modules and the system data: the finishing requirement, field
// templates, module SQL, fields with their standard fields, built-in reports, role fields,
// select statements, the audit-flag names and approval lists, map paths and sync lists.
void BuildModuleMetadataAfterModules(TModuleMetadata &md, const TSystemTableSource &source);

// The seven number/code lists from their system tables.
void BuildCodeLists(TModuleMetadata &md, const TSystemTableSource &source);

// The whole build from tables alone (the stand-in's way): modules, code lists, the rest.
void BuildModuleMetadataFromTables(TModuleMetadata &md, const TSystemTableSource &source);
