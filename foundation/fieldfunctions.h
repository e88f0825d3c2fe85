#pragma once
// Routines on one field of a dataset or on the field structure of a whole dataset: type
// tests, setting a field from text with type checks, setting values without firing the
// field's OnChange, comparing and copying values between datasets, and giving a dataset
// the structure of another.
#include "foundation/modulelookup.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// ---- type tests
bool IsInt32FieldType(TFieldType type);   // Smallint, Integer, Shortint
bool IsIntegerFieldType(TFieldType type); // those or Largeint
bool IsNumericFieldType(TFieldType type); // Float, Currency, BCD, FMTBcd, Extended, Single
bool IsInt32Field(const TField &field);
bool IsIntegerField(const TField &field);
bool IsNumericField(const TField &field);
// A Boolean field: its value; any other: its text is not empty (a null has empty text).
bool FieldHasValue(const TField &field);
// The field type for a property of an object: int → Integer, bool → Boolean,
// 64-bit integer → Largeint, anything else → String.
TFieldType RttiKindToFieldType(QMetaType type);
QString MakeIdentifier(const QString &text); // "(" and ")" removed, "," → "_"
QString URLEncode(const QString &text);      // percent-encoding of the UTF-8 bytes (RFC 3986)

// ---- setting values
// Sets the field from text with type checks (true when set): the empty text sets Null;
// integer fields take 0 for a text that is not an integer; Boolean fields TextToBool; Date
// and DateTime fields the date-time TryTextToDateTime reads (false when it reads none);
// Time fields a time "hh:nn[:ss]" (false otherwise); numeric fields false for a text that is
// not a number, or 0 when zeroForBadNumbers; other types the text as it stands. Puts the
// dataset into Edit state. A read-only field is written all the same (a programmatic
// assignment) and is read-only again afterwards.
bool SetFieldFromText(TField *field, const QString &text, bool zeroForBadNumbers);
bool SetFieldFromTextAndPost(TField *field, const QString &text); // then posts
// Adds the number in the text (Largeint: 64-bit, integer: 32-bit, numeric: currency); false
// and no change when the text is not such a number or the field is of another type. The
// dataset must be in Edit state.
bool AddToField(TField &field, const QString &text);
QString AppendFieldText(TField &field, const QString &delimiter, const QString &text);
// A null integer, Boolean or numeric field becomes 0/false; any null field puts the dataset
// into Edit state.
void TouchNullField(TField &field);
void SetIntFieldOrNull(TField &field, int32_t n);             // 0 sets Null
void SetCurrencyFieldOrNull(TField &field, TCurrency amount); // 0 sets Null
void NullEmptyDateField(TField &field); // a non-null Date, DateTime or WideString with empty text → Null
// Writes with OnChange detached, restored also on error. Only the currency form enters Edit.
void SetFieldTextSilently(TField &field, const QString &text);
void SetFieldCurrencySilently(TField &field, TCurrency amount);
void SetFieldDateTimeSilently(TField &field, double dateTime);
void SetFieldNullSilently(TField &field);
// An invalid QVariant writes Null.
void SetFieldVariantSilently(TField &field, const QVariant &value);
bool PostIfEditing(TClientDataSet &ds); // posts in Edit or Insert state; true when it posted
void EditIfBrowsing(TClientDataSet &ds);

// ---- comparing and copying
// Both null: equal; one null: different; then by a's type: integers as 64-bit, Booleans,
// dates and times to the second, numbers as currency (four decimals), texts exactly.
bool SameFieldValue(const TField &a, const TField &b);
// Copies one value (Null stays Null) when both fields exist, the target is not read-only
// and the values differ; true when written. Equal values leave the target's state alone.
bool CopyFieldValue(const TClientDataSet &source, TClientDataSet &target, const QString &fieldName,
                    const QString &targetFieldName = {});
// Pairs of the two comma lists (the target list defaults to the field list).
void CopyFieldList(const TClientDataSet &source, TClientDataSet &target, const QString &fieldList,
                   const QString &targetFieldList = {});
void CopyRecordFields(const TClientDataSet &source, TClientDataSet &target); // then posts
// Without the post; skips fields named in the comma list (whole elements).
void CopyRecordFieldsExcept(const TClientDataSet &source, TClientDataSet &target, const QString &exceptList);

// ---- structure
void AddFieldDefFromField(TFieldDef &def, const TField &field, const QString &name = {});
void AddFieldDefFromFieldDef(TFieldDef &def, const TFieldDef &other);
// Closes the target, switches its filter off, replaces its definitions and creates it
// empty. With a source: the fields named (items "name" or "name=alias"; a missing name
// raises EDatabaseError), or every source field when names is null; then the extra
// definitions.
void DefineDataSetFields(const TClientDataSet *source, TClientDataSet &target, const QStringList *names,
                         const std::vector<TFieldDef> *defs);
void CopyDataSetStructure(TClientDataSet &target, const TClientDataSet &source); // note: target first
void CopyDataSetStructureList(const TClientDataSet &source, TClientDataSet &target, const QStringList &names);
void CreateDataSetFromDefs(TClientDataSet &target, const std::vector<TFieldDef> &defs);
// Every registered field of the module table gives its caption to the dataset field of the
// same name; fields the dataset lacks are skipped.
void SetDisplayLabelsFromModule(TClientDataSet &ds, int moduleNo, int tableNo,
                                const TModuleLookup &lookup = ModuleLookup());
