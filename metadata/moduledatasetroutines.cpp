/*
 * Record-level helpers over client datasets, driven by module field metadata. The required-field
 * and invoice-code checks walk every record and stop at the first error. The fill and copy helpers
 * write into the current record, switching a browsing dataset to edit first. Only
 * CopyMappedFieldValue posts; SetNullBitFieldsFalse, FillHoldDays and FillFixedAssetCurrentAmount
 * leave the record in edit for the caller to post.
 */
#include "metadata/moduledatasetroutines.h"

#include "foundation/datasetscopes.h"
#include "metadata/core/commalist.h"
#include "metadata/core/invoicecode.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/datasetrecordview.h"
#include "platform/dataset/clientdataset.h"
#include "server/moduledatacalls.h"

#include <cmath>

QString CheckRequiredFields(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, TClientDataSet &dataSet,
                            TModuleFieldClass *&failed, const QStringList *onlyColumns)
{
    // failed is cleared first, so an inactive or error-free dataset reports no field; on an error
    // it holds whatever the record check set.
    failed = nullptr;
    if (!dataSet.Active())
        return {};
    TQuietScope quiet(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const QString error =
            CheckRequiredFieldsOfRecord(md, moduleNo, tableNo, TDataSetRecordView(dataSet), failed, onlyColumns);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

void SetNullBitFieldsFalse(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, TClientDataSet &dataSet)
{
    // A row being inserted counts, also as the first of an empty set (an AfterInsert handler).
    if (!dataSet.Active() || (dataSet.IsEmpty() && dataSet.State() != TDataSetState::Insert))
        return;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, tableNo)) {
        if (f->FieldDataTypeCode != u"bit")
            continue;
        TField *column = dataSet.FindField(f->FieldName);
        if (!column || !column->IsNull())
            continue;
        // A browsing dataset is put into edit at the first null bit field; a row being inserted is
        // written as it is.
        if (dataSet.State() == TDataSetState::Browse)
            dataSet.Edit();
        column->SetAsVariant(false);
    }
}

bool AddMissingModuleTableFields(const TModuleMetadata &md, TServerCallContext &context, TClientDataSet &dataSet,
                                 int32_t moduleNo, int32_t tableNo)
{
    QStringList missing;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, tableNo)) {
        // A reference field is present in the dataset through its key column, so that is the
        // column looked for.
        const QString column = f->RefModuleNo > 0 ? f->KeyFieldName : f->FieldName;
        if (column.isEmpty() || dataSet.FindField(column) || f->IsTempField)
            continue;
        bool typed = false;
        const TModuleClass *ref = md.Modules.GetModuleByNo(f->RefModuleNo);
        // An unknown referenced module counts only for a field with its own type and no original
        // name; a known one counts only when its primary key field exists in its table 1.
        // Reference fields without a key column never get here, because their column name is
        // empty.
        if (f->RefModuleNo > 0 && !ref)
            typed = f->OriFieldName.isEmpty() && !f->FieldDataTypeCode.isEmpty();
        else if (f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty())
            typed = md.Fields.ModuleFieldExists(ref->ModuleNo, 1, ref->PrimaryKeyField);
        else
            typed = !f->FieldDataTypeCode.isEmpty();
        // Names are collected once each, so two metadata rows for one field make only one server
        // call.
        if (typed && !missing.contains(f->FieldName))
            missing << f->FieldName;
    }
    bool any = false;
    for (const QString &name : missing)
        any = CallServerModuleTableAddField(context, moduleNo, tableNo, name) || any;
    return any;
}

QString CheckAllInvoiceCodes(TClientDataSet &dataSet, const std::function<QString(const QString &)> &translate)
{
    if (!dataSet.Active() || !dataSet.FindField(QStringLiteral("InvoiceCode")))
        return {};
    TQuietScope quiet(dataSet, TQuietScope::ReturnToRecord);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const QString error = CheckInvoiceCode(dataSet.FieldByName(QStringLiteral("InvoiceCode")).AsString(), translate);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

bool FillHoldDays(TClientDataSet &dataSet, double today)
{
    TField *obtain = dataSet.FindField(QStringLiteral("ObtainDate"));
    TField *hold = dataSet.FindField(QStringLiteral("HoldDays"));
    // A missing field or a null obtain date changes nothing and returns false.
    if (!obtain || !hold || obtain->IsNull())
        return false;
    if (dataSet.State() == TDataSetState::Browse)
        dataSet.Edit();
    hold->SetAsVariant(DaysHeldInclusive(obtain->AsDateTime(), today));
    return true;
}

bool FillFixedAssetCurrentAmount(TClientDataSet &dataSet, double today)
{
    TField *obtain = dataSet.FindField(QStringLiteral("ObtainDate"));
    TField *original = dataSet.FindField(QStringLiteral("OriginalAmount"));
    TField *rate = dataSet.FindField(QStringLiteral("DepreciationRate"));
    TField *current = dataSet.FindField(QStringLiteral("CurrentAmount"));
    if (!obtain || !original || !rate || !current || obtain->IsNull() || original->IsNull() || rate->IsNull() ||
        rate->AsFloat() <= 0)
        return false;
    const TCurrency amount = CalcDepreciatedAmount(TCurrency::fromDouble(original->AsFloat()), rate->AsFloat(),
                                                   obtain->AsDateTime(), today);
    // To 2 decimals, half away from zero, on the exact scale.
    const int64_t cents = (amount.raw + (amount.raw >= 0 ? 50 : -50)) / 100;
    if (dataSet.State() == TDataSetState::Browse)
        dataSet.Edit();
    current->SetAsCurrency(TCurrency::fromRaw(cents * 100));
    return true;
}

void CopyMappedFieldValue(TClientDataSet &target, const TModuleFieldClass &targetField, const TClientDataSet &source,
                          const TModuleFieldClass &sourceField,
                          const std::function<QString(int32_t, const QString &)> &referenceDisplay)
{
    TField *to = target.FindField(targetField.FieldName);
    if (!to)
        return;
    if (target.State() == TDataSetState::Browse)
        target.Edit();
    if (const TField *from = source.FindField(sourceField.FieldName)) {
        // When the source lacks the field but it is a reference, the target gets the referenced
        // module's display text for the source key, or empty text when there is no display
        // function.
        to->SetAsVariant(from->AsVariant());
    } else if (sourceField.RefModuleNo > 0) {
        const TField *key = source.FindField(sourceField.KeyFieldName);
        const QString keyText = key ? key->AsString() : QString();
        to->SetAsVariant(referenceDisplay ? referenceDisplay(sourceField.RefModuleNo, keyText) : QString());
    }
    // Keys are copied only when both fields name a key column that is present in their dataset.
    TField *toKey = targetField.KeyFieldName.isEmpty() ? nullptr : target.FindField(targetField.KeyFieldName);
    const TField *fromKey = sourceField.KeyFieldName.isEmpty() ? nullptr : source.FindField(sourceField.KeyFieldName);
    if (toKey && fromKey)
        toKey->SetAsVariant(fromKey->AsVariant());
    target.Post();
}
