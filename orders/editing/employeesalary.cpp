#include "orders/editing/employeesalary.h"

#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/orderamounts.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/planningcalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"

namespace {

const QString EmployeeNoField = QStringLiteral("EmployeeNo");

// The value of a salary term of the row; an absent field or Null counts as 0.
TCurrency TermValue(const TClientDataSet &row, const QString &fieldName)
{
    const TField *field = row.FindField(fieldName);
    return field && !field->IsNull() ? field->AsCurrency() : TCurrency{};
}

// Writes a result into the role's field when the row has it.
void StoreResult(TClientDataSet &row, const QString &fieldName, TCurrency value)
{
    if (fieldName.isEmpty())
        return;
    if (TField *field = row.FindField(fieldName))
        field->SetAsCurrency(value);
}

// The server's values of one employee copied into the current detail row, with the display
// field of each copied key filled from the cache.
void CopyEmployeeAmounts(TAppContext &context, const TModuleClass &module, int tableNo, const TClientDataSet &server,
                         TClientDataSet &detail)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    for (int i = 0; i < server.FieldCount(); ++i) {
        const TField &from = server.Fields(i);
        const QString &name = from.FieldName();
        if (name.compare(EmployeeNoField, Qt::CaseInsensitive) == 0)
            continue;
        CopyFieldValue(server, detail, name);
        const TModuleFieldClass *display =
            context.Metadata.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, tableNo, name);
        if (!display || !cache)
            continue;
        TField *target = detail.FindField(display->FieldName);
        if (!target || target->ReadOnly())
            continue;
        QString value;
        cache->GetCachedFieldValue(display->RefModuleNo, from.AsString(), GetModuleFieldOriName(*display), value);
        EditIfBrowsing(detail);
        target->SetAsString(value);
    }
}

// An employee the server does not list: every field the server sends becomes Null, so the
// row shows no amount rather than an amount of 0.
void ClearEmployeeAmounts(const TClientDataSet &server, TClientDataSet &detail)
{
    for (int i = 0; i < server.FieldCount(); ++i) {
        const QString &name = server.Fields(i).FieldName();
        if (name.compare(EmployeeNoField, Qt::CaseInsensitive) == 0)
            continue;
        TField *target = detail.FindField(name);
        if (!target || target->ReadOnly() || target->IsNull())
            continue;
        EditIfBrowsing(detail);
        target->Clear();
    }
}

} // namespace

const QStringList &SalaryAmountFieldList()
{
    static const QStringList names{
        QStringLiteral("BasicSalaryAmount"),      QStringLiteral("SaleWageAmount"),
        QStringLiteral("PieceWageAmount"),        QStringLiteral("HourlyWageAmount"),
        QStringLiteral("SocialInsuranceAmount"),  QStringLiteral("PublicAccumulationFundAmount"),
        QStringLiteral("SubsidyAmount"),          QStringLiteral("BonusAmount"),
        QStringLiteral("OtherAmount"),            QStringLiteral("DeductionAmount"),
    };
    return names;
}

void LoadEmployeeSalaryAmounts(TAppContext &context, const TModuleClass &module, int tableNo, int businessYear,
                               TClientDataSet &detail, int businessMonth)
{
    if (!detail.Active() || !detail.FindField(EmployeeNoField))
        return;
    TPacketVariant packet;
    CallGetEmployeeSalaryAmount(context.Call, businessYear, businessMonth, packet);
    TClientDataSet amounts;
    amounts.SetData(packet ? QByteArrayView(*packet) : QByteArrayView());
    ApplyEmployeeSalaryAmounts(context, module, tableNo, amounts, detail);
}

void ApplyEmployeeSalaryAmounts(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &amounts, TClientDataSet &detail)
{
    // Without an answer there is nothing to copy and no field of the server's to clear.
    if (!detail.Active() || !detail.FindField(EmployeeNoField) || !amounts.Active() ||
        !amounts.FindField(EmployeeNoField))
        return;
    // A row being entered is posted first, as moving off it would.
    detail.CheckBrowseMode();
    // Record number, AfterScroll and the linked views come back on every way out.
    TQuietScope quiet(detail, TQuietScope::ReturnToRecNo);
    for (detail.First(); !detail.Eof(); detail.Next()) {
        const QString employeeNo = detail.FieldByName(EmployeeNoField).AsString();
        const bool found = !employeeNo.isEmpty() &&
                           amounts.Locate(EmployeeNoField, employeeNo, TLocateOption::CaseInsensitive);
        if (found)
            CopyEmployeeAmounts(context, module, tableNo, amounts, detail);
        else
            ClearEmployeeAmounts(amounts, detail);
        PostIfEditing(detail);
    }
}

void TEmployeeSalaryClass::SumEmployeeSalaryAmount(const TModuleClass &module, TField &field)
{
    TClientDataSet &row = field.DataSet();
    const QStringList &names = SalaryAmountFieldList();
    TSalaryTerms terms{};
    TCurrency *const termSlots[] = {&terms.basic,      &terms.saleWage, &terms.pieceWage,
                                &terms.hourlyWage, &terms.socialInsurance, &terms.publicAccumulationFund,
                                &terms.subsidy,    &terms.bonus,    &terms.other,
                                &terms.deduction};
    for (int i = 0; i < names.size(); ++i)
        *termSlots[i] = TermValue(row, names[i]);
    const TCurrency rate = module.TaxRateField.isEmpty() ? TCurrency{} : TermValue(row, module.TaxRateField);
    const TSalaryResult result = SalaryAmounts(terms, rate);
    EditIfBrowsing(row);
    StoreResult(row, module.PreTaxAmountField, result.preTax);
    StoreResult(row, module.TaxAmountField, result.tax);
    StoreResult(row, module.AccountPaymentAmountField, result.net);
}
