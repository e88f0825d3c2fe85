#include "reports/paymentallocation.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QHash>
#include <QRegularExpression>
#include <optional>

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

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");

// What the allocation over a parent's whole documents gave one row.
struct TRowShare {
    TCurrency share;
    std::optional<TCurrency> open; // none: covered (Null)
};

// The distinct parent order numbers of every row, filtered or not, in order of appearance.
QStringList ParentsOf(TClientDataSet &ds, const TPaymentFields &f)
{
    QStringList parents;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (f.parentOrderNo->IsNull())
            continue;
        const QString parent = f.parentOrderNo->AsString();
        if (!parent.isEmpty() && !parents.contains(parent))
            parents << parent;
    }
    return parents;
}

// What the parents' whole documents gave each of their rows, by order number; null when
// they could not be read.
using TWholeShares = std::function<const QHash<QString, TRowShare> *(TClientDataSet &, const TPaymentFields &)>;

// Shares the payments out over the rows of the data set (see the header); with `wholeShares`,
// a row of a parent takes the share and open amount that the parent's whole documents gave it.
void Allocate(const TModuleClass &module, TClientDataSet &dataSet, const TWholeShares &wholeShares)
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
        const QHash<QString, TRowShare> *whole = wholeShares ? wholeShares(dataSet, f) : nullptr;
        const TField *orderNo = dataSet.FindField(OrderNoField);
        // A parent's rows in order-number order, so that its payment covers them in the same
        // order whichever of them a search brings.
        QString sort = f.parentOrderNo->FieldName() + QStringLiteral(" ASC");
        if (orderNo && orderNo != f.parentOrderNo)
            sort += QStringLiteral(", ") + OrderNoField + QStringLiteral(" ASC");
        SortDataSet(dataSet, sort);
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
        // The rows of a parent take what the parent's whole documents gave them.
        if (whole && orderNo) {
            for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
                if (f.parentOrderNo->IsNull())
                    continue;
                const auto it = whole->constFind(orderNo->AsString());
                if (it == whole->constEnd())
                    continue;
                dataSet.Edit();
                f.parentFinish->SetAsCurrency(it->share);
                if (it->open)
                    f.unfinish->SetAsCurrency(*it->open);
                else
                    f.unfinish->Clear();
                dataSet.Post();
            }
        }
        if (orderNo)
            SortDataSet(dataSet, OrderNoField + QStringLiteral(" ASC"));
        if (filtered)
            dataSet.SetFiltered(true);
    }
    dataSet.First();
}

} // namespace

void AllocateParentPayments(const TModuleClass &module, TClientDataSet &dataSet)
{
    Allocate(module, dataSet, {});
}

QString ParentOrdersCondition(const TModuleClass &module, const TModuleFieldRegistry &fields,
                              const QStringList &parents)
{
    const TModuleFieldClass *field = module.ParentOrderNoField.isEmpty()
                                         ? nullptr
                                         : fields.GetModuleField(module.ModuleNo, 1, module.ParentOrderNoField);
    if (!field || parents.isEmpty())
        return QString();
    const QString name = field->OriFieldName.isEmpty() ? field->FieldName : field->OriFieldName;
    const QString column =
        field->KeyFieldNameTableAlias.isEmpty() ? name : field->KeyFieldNameTableAlias + u'.' + name;
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    QStringList values;
    for (const QString &parent : parents) {
        if (wholeNumber.match(parent).hasMatch())
            values << parent;
        else
            values << u'\'' + QString(parent).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    return QStringLiteral(" and ") + column + QStringLiteral(" in (") + values.join(u',') + u')';
}

void AllocateParentPayments(const TModuleClass &module, const TModuleFieldRegistry &fields, TClientDataSet &dataSet,
                            const TReportRowsQuery &query)
{
    QHash<QString, TRowShare> shares;
    const auto wholeShares = [&](TClientDataSet &rows, const TPaymentFields &f) -> const QHash<QString, TRowShare> * {
        if (!query || !rows.FindField(OrderNoField))
            return nullptr;
        const QString where = ParentOrdersCondition(module, fields, ParentsOf(rows, f));
        if (where.isEmpty())
            return nullptr;
        TClientDataSet whole;
        if (!query(where, whole) || !whole.Active())
            return nullptr;
        // Every document of those parents, allocated by itself.
        Allocate(module, whole, {});
        const TPaymentFields w = paymentFieldsOf(module, whole);
        const TField *orderNo = whole.FindField(OrderNoField);
        if (!w.Complete() || !orderNo)
            return nullptr;
        for (whole.First(); !whole.Eof(); whole.Next()) {
            TRowShare share{w.parentFinish->AsCurrency(), std::nullopt};
            if (!w.unfinish->IsNull())
                share.open = w.unfinish->AsCurrency();
            shares.insert(orderNo->AsString(), share);
        }
        return &shares;
    };
    Allocate(module, dataSet, wholeShares);
}
