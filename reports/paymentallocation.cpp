#include "reports/paymentallocation.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

namespace {

using CurrencyMath::Add;
using CurrencyMath::Sub;

// The fields of a row in their roles.
struct TPaymentFields {
    TField *parentOrderNo = nullptr; // the parent order
    TField *parentFinish = nullptr;  // in: the parent's payment; out: this row's share of it
    TField *unfinish = nullptr;      // out: still open on this row, null when covered
    TField *amount = nullptr;        // the row's amount
    TField *paid = nullptr;          // paid on the row itself

    bool Complete() const { return parentOrderNo && parentFinish && unfinish && amount && paid; }
};

TField *roleField(TClientDataSet &ds, const QString &name)
{
    return name.isEmpty() ? nullptr : ds.FindField(name);
}

TPaymentFields paymentFieldsOf(const TModuleClass &module, TClientDataSet &ds)
{
    TPaymentFields f;
    f.parentOrderNo = roleField(ds, module.ParentOrderNoField);
    f.parentFinish = roleField(ds, module.ParentOrderFinishAmountField);
    f.unfinish = roleField(ds, module.UnFinishAmountField);
    f.amount = roleField(ds, module.AmountField);
    f.paid = roleField(ds, module.AccountPaymentAmountField);
    return f;
}

// What is left of the previous parent's payment goes back on the row before the current
// one (that parent's last row), as its share and as a negative open amount.
void ReturnPaymentRemainder(TClientDataSet &ds, const TPaymentFields &f, TCurrency carry)
{
    if (carry.raw <= 0)
        return;
    ds.Prior();
    ds.Edit();
    f.parentFinish->SetAsCurrency(Add(f.parentFinish->AsCurrency(), carry));
    f.unfinish->SetAsCurrency(Sub(TCurrency{}, carry));
    ds.Post();
    ds.Next();
}

} // namespace

bool IsUnfinishedPaymentReport(const QString &moduleCode)
{
    static const char16_t *const codes[] = {
        u"frmReportPurchaseOrderPaymentUnfinished",
        u"frmReportPurchaseMaterialOrderPaymentUnfinished",
        u"frmReportSaleOrderPaymentUnfinished",
    };
    for (const char16_t *code : codes) {
        if (moduleCode == QStringView(code))
            return true;
    }
    return false;
}

void AllocateParentPayments(const TModuleClass &module, TClientDataSet &dataSet)
{
    if (!IsUnfinishedPaymentReport(module.ModuleCode) || !dataSet.Active())
        return;
    const TPaymentFields f = paymentFieldsOf(module, dataSet);
    if (!f.Complete())
        return;
    {
        // Quiet while the rows change; the move to the first row at the end is the one the
        // screen hears.
        TQuietScope quiet(dataSet);
        dataSet.CheckBrowseMode();
        // A parent's rows hidden by the screen's filter still share its payment.
        const bool filtered = dataSet.Filtered();
        if (filtered)
            dataSet.SetFiltered(false);
        SortDataSet(dataSet, f.parentOrderNo->FieldName() + QStringLiteral(" ASC"));
        const int count = dataSet.RecordCount();
        QString last = QStringLiteral("-1");
        TCurrency carry;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            bool same = false;
            if (!f.parentOrderNo->IsNull()) {
                const QString parent = f.parentOrderNo->AsString();
                same = parent == last;
                last = parent;
            }
            if (!same) {
                ReturnPaymentRemainder(dataSet, f, carry);
                carry = f.parentFinish->AsCurrency();
            }
            const TCurrency a = f.amount->AsCurrency();
            const TCurrency y = f.paid->AsCurrency();
            dataSet.Edit();
            if (a > Add(carry, y)) {
                f.parentFinish->SetAsCurrency(carry);
                f.unfinish->SetAsCurrency(Sub(Sub(a, y), carry));
                carry = TCurrency{};
            } else {
                const TCurrency share = Sub(a, y);
                f.parentFinish->SetAsCurrency(share);
                carry = Sub(carry, share);
                f.unfinish->Clear();
                if (carry.raw > 0 && dataSet.RecNo() == count) {
                    f.parentFinish->SetAsCurrency(Add(share, carry));
                    f.unfinish->SetAsCurrency(Sub(TCurrency{}, carry));
                }
            }
            dataSet.Post();
        }
        if (dataSet.FindField(QStringLiteral("OrderNo")))
            SortDataSet(dataSet, QStringLiteral("OrderNo ASC"));
        if (filtered)
            dataSet.SetFiltered(true);
    }
    dataSet.First();
}
