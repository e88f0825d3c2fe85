#pragma once
// Routines on module field descriptors that read or write through the metadata: captions
// that fall back to the referenced field, use types kept in step with their number,
// copying and cloning, and the small tests the screens and the SQL composition share.
#include "metadata/core/modulemetadata.h"
#include "metadata/core/recordview.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// FieldCaption of (module, table, name) in the display language; empty when not registered.
QString GetModuleFieldCaption(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                              const QString &fieldName);
// Caption := the given one or, when that is empty, the referenced field's caption.
void SetModuleFieldCaption(const TModuleMetadata &md, TModuleFieldClass &field, const QString &caption);
// FieldCaption of (RefModuleNo, 1, referenced field name); empty when none.
QString GetReferencedFieldCaption(const TModuleMetadata &md, const TModuleFieldClass &field);

void SetModuleFieldUseTypeNo(const TModuleMetadata &md, TModuleFieldClass &field, int32_t useTypeNo);
void SetModuleFieldUseTypeCode(const TModuleMetadata &md, TModuleFieldClass &field, const QString &code);
// No use type at all (number 0, empty code).
void ClearModuleFieldUseType(TModuleFieldClass &field);

void ClearModuleFieldReference(TModuleFieldClass &field);
// A read-only free-text column without use type or reference.
void MakeTextModuleField(TModuleFieldClass &field);

// Every property but the identity (ModuleNo, TableNo, FieldName, SerialNo), FieldCaption,
// RefTableAlias, ImageIndex and SumFromModuleNo; the caption is then set from the source's
// caption, or its referenced field's caption when empty.
bool CopyModuleFieldProperties(const TModuleMetadata &md, const TModuleFieldClass &source,
                               TModuleFieldClass &target);
// An unregistered copy with the same identity; ImageIndex -1, no RefTableAlias, no
// SumFromModuleNo. The caller owns it.
std::unique_ptr<TModuleFieldClass> CloneModuleField(const TModuleMetadata &md, const TModuleFieldClass &field);

QString MakeSumFieldName(const QString &name);
// PrimaryKeyField without its first part for a key of several fields; empty otherwise.
QString GetSecondaryPrimaryKeyField(const TModuleClass &module);
// ParentOrderNoField, "OrderNo" when empty.
QString GetParentOrderNoField(const TModuleClass &module);

bool IsIntegerDataType(const TModuleFieldClass &field);
bool IsShelfLifeField(const QString &fieldName);
bool IsAuditFlagFieldName(const TModuleMetadata &md, const QString &fieldName);
bool IsFinishFlagField(const TModuleMetadata &md, const QString &fieldName);

// ModuleNo of the module named by the field's SourceModuleNo; 0 when the field or that
// module is not registered.
int32_t GetSourceModuleNoOfField(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                 const QString &fieldName);

// The dataset column a field's SQL data type gives. Unknown type texts leave the type
// Unknown (the definition then has no type).
struct TFieldDefSpec {
    QString Name;
    TFieldType Type = TFieldType::Unknown;
    int Size = 0;
};
TFieldDefSpec MakeFieldDefFromDataType(const QString &name, const TModuleFieldClass &field);

// The first required field of (module, table) that the record lacks: walking the record's
// columns in order (only those in onlyColumns when given), a registered field with
// RequiredFlag fails when a column of its KeyFieldName (else of its own name) is NULL or an
// integer 0. A key part that is not a column is skipped, as a required field that is not a
// column is. Empty text when none fails.
QString CheckRequiredFieldsOfRecord(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                    const TRecordView &record, TModuleFieldClass *&failed,
                                    const QStringList *onlyColumns = nullptr);

// For each required field whose caption is not a column name (an imported sheet names its
// columns by caption): "找不到" and the captions in "【】", joined by ","; empty otherwise.
QString ListMissingFields(const TModuleMetadata &md, const TModuleFieldClassArray &fields,
                          const QStringList &columnNames);
