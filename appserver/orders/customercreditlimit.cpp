/*
 * Decides whether auditing an order that raises what a customer owes would push that customer past
 * the stored credit amount. It follows the order's customer-number field to the referenced
 * customer module, then reads that customer's open amount and credit amount from the customer
 * master table. If any flag, field, column or customer row is missing, the audit is not refused.
 */
#include "appserver/orders/customercreditlimit.h"

#include "appserver/orders/orderaudit.h"
#include "appserver/orders/ordertable.h"
#include "foundation/currencyarithmetic.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"

namespace {

const QString CreditAmountField = QStringLiteral("CreditAmount");

// Whether an audit of the module makes the customer owe more (goods going out to him).
bool AddsToWhatIsOwed(const TModuleClass &m)
{
    // Reduces the flag to -1, 0 or 1, so any negative value, such as -3, means goods leave stock.
    const int stock = (m.UpdateInventoryFlag > 0) - (m.UpdateInventoryFlag < 0);
    return m.UpdateCustomerUnFinishAmountFlag && stock < 0;
}

} // namespace

bool RefuseAboveCustomerCredit(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                               const TStoredRow &master, TCurrency orderAmount, TAuditOutcome &outcome)
{
    if (!AddsToWhatIsOwed(module) || module.CustomerNoField.isEmpty())
        return false;
    const QVariant customerNo = master.Value(module.CustomerNoField);
    if (!customerNo.isValid())
        return false;
    const TModuleMetadata &md = model.Metadata();
    TModuleFieldClass *field = nullptr;
    if (!md.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 1, module.CustomerNoField, field) || !field)
        return false;
    const TModuleClass *customers = md.Modules.GetModuleByNo(field->RefModuleNo);
    if (!customers || customers->UnFinishAmountField.isEmpty())
        return false;
    const TSchemaTable *table = model.Schema().TableOf(md, customers->ModuleNo, 1);
    // Only the first field of a comma-separated key is matched; for example, "CustomerNo, Branch"
    // gives "CustomerNo".
    const QString key = customers->PrimaryKeyField.section(u',', 0, 0).trimmed();
    if (!table || key.isEmpty() || !table->Column(key) || !table->Column(customers->UnFinishAmountField) ||
        !table->Column(CreditAmountField))
        return false;
    TSqliteStatement read = db.Prepare(QStringLiteral("select %1, %2 from %3 where %4 = ?1")
                                           .arg(TAccountSetSchema::Quoted(customers->UnFinishAmountField),
                                                TAccountSetSchema::Quoted(CreditAmountField),
                                                TAccountSetSchema::Quoted(table->Name), TAccountSetSchema::Quoted(key)));
    read.Bind(1, customerNo);
    if (!read.Step())
        return false;
    // A Null or unreadable open amount counts as zero.
    const TCurrency owed = StoredCurrency(read, 0).value_or(TCurrency{});
    // Read as a whole number, as the client reads it: halves go to the even one.
    const qint64 credit = CurrencyMath::RoundToWhole(StoredCurrency(read, 1).value_or(TCurrency{}));
    // For example, owed 800 plus an order of 300 is 1100, which is above a credit of 1000, so the
    // audit is refused. A total exactly equal to the credit passes.
    if (credit <= 0 || TCurrency::fromRaw(owed.raw + orderAmount.raw) <= TCurrency::fromInt(credit))
        return false;
    // The outcome names the customer row and field, so the hint points at the limit rather than at
    // the order.
    outcome.HintNo = model.HintNo(QStringLiteral("AuditHint_CreditAmountExceeded"));
    outcome.UseModuleNo = customers->ModuleNo;
    outcome.KeyText = customerNo.toString();
    outcome.Field = CreditAmountField;
    return true;
}
