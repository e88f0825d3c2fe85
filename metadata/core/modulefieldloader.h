#pragma once
// Turns the field rows of "frmModuleField" into the module field registry and adds every
// module's standard fields, module by module in module-number order: base-data modules
// and order modules get the standard fields of their kind around their rows, other
// modules their rows alone, and a non-base-data module without module SQL for its main
// table gets nothing at all. Each module's role fields follow its fields.
#include "metadata/core/fieldrowset.h"
#include "metadata/core/modulemetadata.h"

#include <vector>

void LoadModuleFields(TModuleMetadata &md, const TMetaTable &fieldRows);

// Appends one row: its ModuleNo, TableNo and FieldName, then the row's values; the
// SerialNo is the table's running counter, not the row's own.
TModuleFieldClass *AddServerFieldRow(TModuleMetadata &md, int &serialNo, const TRecordView &row);
// Every listed row in order; true when there was one.
bool AddServerFieldRows(TModuleMetadata &md, int &serialNo, const TFieldRowSet &rows, const std::vector<int> &which);
// Whether any of the rows has the use type of that code.
bool RowsHaveUseType(const TModuleMetadata &md, const TFieldRowSet &rows, const std::vector<int> &which,
                     const QString &useTypeCode);
