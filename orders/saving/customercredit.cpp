#include "orders/saving/customercredit.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "shell/appcontext.h"
#include "shell/map/recordcounters.h"
#include "shell/shelltext.h"


// The credit a customer is given is read from the customer's cached record, brought up to
// date with the server first: what the customer owes, the credit amount and the credit
// days. The days are counted on the computer's clock, as the user sees the date.

namespace {

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

const TField *FieldOf(const TClientDataSet &dataSet, const QString &name)
{
    return name.isEmpty() || !dataSet.Active() ? nullptr : dataSet.FindField(name);
}

TCurrency CurrencyOf(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    try {
        return field->AsCurrency();
    } catch (const std::exception &) {
        return {}; // a text that is no amount counts as nothing owed or granted
    }
}

// A value read as a whole number: the nearest one, halves to the even number.
qint64 WholeNumberOf(const TField *field)
{
    return CurrencyMath::RoundToWhole(CurrencyOf(field));
}

// The caption of a field of the customer module, translated; the field name without one.
QString CustomerFieldCaption(const TAppContext &context, int moduleNo, const QString &fieldName)
{
    const TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(moduleNo, 1, fieldName);
    return TranslateText(field && !field->FieldCaption.isEmpty() ? field->FieldCaption : fieldName);
}

} // namespace

bool CheckCustomerCredit(TAppContext &context, int orderModuleNo, const TClientDataSet &master, QString &error)
{
    error.clear();
    const TModuleMetadata &md = context.Metadata;
    const TModuleClass *module = md.Modules.GetModuleByNo(orderModuleNo);
    if (!module || module->CustomerNoField.isEmpty())
        return true;
    TModuleFieldClass *customerField = nullptr;
    if (!md.Fields.FindModuleFieldByKeyFieldName(module->ModuleNo, 1, module->CustomerNoField, customerField) ||
        !customerField)
        return true;
    const TModuleClass *customers = md.Modules.GetModuleByNo(customerField->RefModuleNo);
    const TField *customerNo = FieldOf(master, module->CustomerNoField);
    if (!customers || !customerNo || customerNo->IsNull() || !context.DataServices)
        return true;
    int32_t number = 0;
    try {
        number = customerNo->AsInteger();
    } catch (const std::exception &) {
        return true;
    }

    // A customer the cache does not hold has no credit rules to keep.
    if (!context.DataServices->RefreshCachedBaseDataSet(customers->ModuleCode))
        return true;
    const TClientDataSet *customer =
        context.DataServices->LocateCachedRecord(customers->ModuleCode, QString::number(number));
    if (!customer || !customer->Active() || customer->IsEmpty())
        return true;

    // A customer module that keeps no open amount has nothing to limit. What the customer owes
    // counts as it stands, zero or below too: a customer who paid ahead gets the credit amount
    // on top of his advance, never an order of any size.
    if (customers->UnFinishAmountField.isEmpty())
        return true;
    const TCurrency unfinished = CurrencyOf(FieldOf(*customer, customers->UnFinishAmountField));

    const TField *customerCode = FieldOf(master, customerField->FieldName);
    const QString head = TranslateText(customerField->FieldCaption) +
                         Bracketed(customerCode ? customerCode->AsString() : QString()) + QStringLiteral("：") +
                         LineSeparator;

    const qint64 credit = WholeNumberOf(FieldOf(*customer, QStringLiteral("CreditAmount")));
    if (credit > 0) {
        const TCurrency total = CurrencyOf(FieldOf(master, module->OrderTotalAmountField));
        const TCurrency sum = TCurrency::fromRaw(unfinished.raw + total.raw);
        if (TCurrency::fromInt(credit) < sum) {
            error = head + Bracketed(Tx(u"商品金额")) + QStringLiteral("：") + total.toString() + LineSeparator +
                    Bracketed(CustomerFieldCaption(context, customers->ModuleNo, customers->UnFinishAmountField)) +
                    QStringLiteral("：") + unfinished.toString() + LineSeparator + total.toString() +
                    QStringLiteral(" + ") + unfinished.toString() + QStringLiteral(" = ") + sum.toString() +
                    QStringLiteral(" > ") +
                    CustomerFieldCaption(context, customers->ModuleNo, QStringLiteral("CreditAmount")) +
                    Bracketed(QString::number(credit)) + QStringLiteral("。");
            return false;
        }
    }

    const TField *daysField = FieldOf(*customer, QStringLiteral("CreditDays"));
    const qint64 creditDays = WholeNumberOf(daysField);
    const TField *unpaidField = FieldOf(*customer, QStringLiteral("UnPaidOrderDate"));
    TDateTime unpaid = 0;
    // Nothing owed is nothing overdue, whatever date was left behind.
    if (unfinished.raw > 0 && creditDays > 0 && unpaidField && !unpaidField->IsNull() && TryTextToDateTime(unpaidField->AsVariant(), unpaid)) {
        // Whole calendar days from the oldest unpaid order to today; one dated later than
        // today is not overdue.
        const qint64 days = DateOf(unpaid).daysTo(DateOf(DateServices().ComputerNow()));
        if (creditDays < days) {
            error = head + CustomerFieldCaption(context, customers->ModuleNo, QStringLiteral("UnPaidOrderDate")) +
                    Bracketed(QString::number(days) + QStringLiteral(" ") + Tx(u"天")) + QStringLiteral(" > ") +
                    CustomerFieldCaption(context, customers->ModuleNo, QStringLiteral("CreditDays")) +
                    Bracketed(QString::number(creditDays) + QStringLiteral(" ") + Tx(u"天")) + QStringLiteral("。");
            return false;
        }
    }
    return true;
}

int CountDueCustomerContacts(TAppContext &context, int moduleNo)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    const TClientDataSet *contacts = module ? MapCachedTable(context, module->ModuleCode, true) : nullptr;
    return contacts ? CountDueContacts(*contacts, DateServices().ComputerNow()) : 0;
}
