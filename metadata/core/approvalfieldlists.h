#pragma once
// The field lists of the order approval grids: the steps of an order's approval procedure
// and the records of its approvals. Made from the field templates, never registered.
#include "metadata/core/modulemetadata.h"

class TClientDataSet;

void BuildAuditProcedureFieldList(TModuleMetadata &md);
void BuildAuditRecordFieldList(TModuleMetadata &md);
void FreeAuditFieldLists(TModuleMetadata &md);
TModuleFieldClass *FindAuditProcedureField(const TModuleMetadata &md, const QString &fieldName);
// False for a closed or empty dataset; else moves to the last row and answers whether its
// "AuditFlag" is not set.
bool IsLastRowNotAudited(TClientDataSet &dataSet);
