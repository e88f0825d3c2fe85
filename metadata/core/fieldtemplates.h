#pragma once
// Standard fields made from the field templates: a new field takes the captions, types and
// flags of the "Order" template (frmOrderModuleFieldTemplate) or the "Report" template
// (frmReportModuleFieldTemplate) of a name. A missing template leaves the new field with
// the values of a new descriptor apart from what the caller sets.
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <memory>
#include <vector>

class TMetaTable;

// Fills a field from one field row: the columns by name, then the data type, control and
// operator codes from their numbers, the caption (the referenced field's when empty) and the
// use type code from its number.
void CopyFieldRowToField(const TModuleMetadata &md, TModuleFieldClass &field, const TRecordView &row);
// One template per row, in name order.
void LoadFieldTemplates(const TModuleMetadata &md, const TMetaTable &rows, TFieldTemplateList &list);

const TModuleFieldClass *FindOrderFieldTemplate(const TModuleMetadata &md, const QString &name);
const TModuleFieldClass *FindReportFieldTemplate(const TModuleMetadata &md, const QString &name);

bool CopyOrderTemplateProperties(const TModuleMetadata &md, const QString &templateName, TModuleFieldClass &field);
// The "Report" template of the name, else the "Order" one with its edit flags cleared
// (not read-only, not printed, not required); SourceModuleNo := sourceModuleNo when either
// was found.
bool CopyReportTemplateProperties(const TModuleMetadata &md, const QString &templateName,
                                  TModuleFieldClass &field, int32_t sourceModuleNo);
void ClearTemplateEditFlags(TModuleFieldClass &field);

// Appends prefix + templateName with the "Order" template's properties.
TModuleFieldClass *AddFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                             const QString &templateName, const QString &prefix, int &serialNo);
// Appends fieldName with the properties of the "Order" template templateName.
TModuleFieldClass *AddNamedFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                                  const QString &templateName, const QString &fieldName,
                                                  int &serialNo);
// Inserts prefix + templateName after the given field, with the "Order" template's properties.
TModuleFieldClass *InsertFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                                const QString &templateName, const QString &prefix,
                                                const TModuleFieldClass *after);
// Appends the field with the "Report" template properties (source module as given).
TModuleFieldClass *AddFieldFromReportTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                              const QString &fieldName, int32_t sourceModuleNo, int &serialNo);

// A new unregistered field appended to the owned list, named fieldName, with the properties
// of the template templateName (fieldName when empty) of the kind "Order" or "Report"; any
// other kind copies nothing.
TModuleFieldClass *CreateFieldFromTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                           const QString &fieldName, const QString &templateName,
                                           const QString &kind);
TModuleFieldClass *CreateFieldFromOrderTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                                const QString &fieldName, const QString &templateName = {});
TModuleFieldClass *CreateFieldFromReportTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                                 const QString &fieldName, const QString &templateName = {});
