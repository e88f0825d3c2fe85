/*
 * Wires change handlers onto an order screen's master and detail data sets, then answers each
 * edited field with the rule its module role calls for: quantities, prices, discounts, tax splits,
 * box counts, shelf-life dates, account payments, plan finish dates and master totals.
 * HookMasterFieldChanges and HookDetailFieldChanges install lambdas that hold a raw pointer to the
 * screen, and DetailFieldChange and MasterFieldChange pick one rule per change by matching the
 * field name against the module's roles. Detail rules write the current row and then bring master
 * sums up to date. The mirror data set dtsDetailCopy keeps each row's last value, so a change to a
 * summed field reaches the master as a delta. Writes a following rule must not react to go through
 * the Silently setters, while writes whose own rules should run use the plain setters.
 */
#include "orders/editing/orderfieldrules.h"

#include "basedata/basedataproperty.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/cache/derivedfields.h"
#include "metadata/core/invoicecode.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/editing/detailpricing.h"
#include "orders/editing/employeesalary.h"
#include "orders/editing/orderamounts.h"
#include "orders/screen/orderbuilders.h"
#include "orders/screen/ordercellpaint.h"
#include "orders/editing/returnfromparent.h"
#include "platform/dataset/clientdataset.h"
#include "server/accountsetcalls.h"
#include "server/planningcalls.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QDateTime>
#include <optional>

namespace {

// Detail field holding the price percentage; SetComplementPercent keeps it paired with the
// discount rate, and it is also passed into the row amount.
const QString PricePercentageField = QStringLiteral("PricePercentage");
// Key that matches a detail row to its mirror row in dtsDetailCopy.
const QString SerialNoField = QStringLiteral("SerialNo");

// A field name plays a module role: the role is set and names that field.
bool IsRole(const QString &name, const QString &role)
{
    // The compare ignores case, and an empty role never matches, so a module that leaves a role
    // unset skips that rule entirely.
    return !role.isEmpty() && name.compare(role, Qt::CaseInsensitive) == 0;
}

// For fields known by a fixed name rather than by a module role; the compare also ignores case.
bool SameName(const QString &name, const char *fixed)
{
    return name.compare(QLatin1String(fixed), Qt::CaseInsensitive) == 0;
}

// The field of the data set named by a module role; null when the role is empty, the data
// set is closed or lacks the field.
TField *RoleField(const TClientDataSet *dataSet, const QString &name)
{
    return dataSet && dataSet->Active() && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

TCurrency CurrencyOf(const TField *field)
{
    // A missing field and a Null value both read as zero, so callers treat absent columns and
    // empty cells alike.
    return field && !field->IsNull() ? field->AsCurrency() : TCurrency{};
}

// A whole number held by an integer or a numeric field (the fraction dropped); 0 for Null.
qint64 WholeOf(const TField *field)
{
    if (!field || field->IsNull())
        return 0;
    // Integer division truncates toward zero: a stored 2.5 gives 2 and -2.5 gives -2.
    return CurrencyOf(field).raw / TCurrency::Scale;
}

bool IsOpen(const TClientDataSet *dataSet)
{
    return dataSet && dataSet->Active();
}

// The data set has a current row to write into (a new row not yet posted counts).
bool HasCurrentRow(const TClientDataSet *dataSet)
{
    return IsOpen(dataSet) && (dataSet->State() == TDataSetState::Edit ||
                               dataSet->State() == TDataSetState::Insert || !dataSet->IsEmpty());
}

// The local clock as a date-time of the program (days since 1899-12-30).
TDateTime LocalNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// The mirror row of the detail row with that serial number becomes current.
bool LocateDetailCopyRow(TfrmBaseOrder &screen, int serialNo)
{
    TClientDataSet *copy = screen.dtsDetailCopy;
    if (!IsOpen(copy) || !copy->FindField(SerialNoField))
        return false;
    // Leaves any pending edit of the mirror before Locate moves its cursor; callers skip the
    // mirror step when this returns false.
    copy->CheckBrowseMode();
    return copy->Locate(SerialNoField, QVariant(serialNo));
}

// The current detail row's value of the field into its mirror row (located before).
void CopyValueIntoMirror(TfrmBaseOrder &screen, const QString &fieldName)
{
    // Dereferences dtsDetailCopy unchecked, so LocateDetailCopyRow must have succeeded first;
    // posting the mirror makes the next delta start from this value.
    TClientDataSet &copy = *screen.dtsDetailCopy;
    EditIfBrowsing(copy);
    CopyFieldValue(*screen.dtsDetail, copy, fieldName);
    PostIfEditing(copy);
}

QString FieldCaptionOf(const TModuleMetadata &md, int moduleNo, int tableNo, const QString &fieldName)
{
    const TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    // Falls back to the raw field name when the metadata lacks that field.
    return field ? TranslateText(field->FieldCaption) : fieldName;
}

} // namespace

// ---- installing the handlers ------------------------------------------------------------

void HookMasterFieldChanges(TfrmBaseOrder &screen)
{
    // Does nothing until the master is open and MP is set, so it must be called after both; each
    // call replaces every field's previous OnChange.
    TClientDataSet *master = screen.dtsMain;
    if (!IsOpen(master) || !screen.MP)
        return;
    TfrmBaseOrder *s = &screen;
    // The sum-quantity field gets only the manufacture handler, so none of MasterFieldChange's
    // rules run for it.
    const QString sumQuantity = screen.MP->SumQuantityField;
    for (int i = 0; i < master->FieldCount(); ++i) {
        TField &field = master->Fields(i);
        if (IsRole(field.FieldName(), sumQuantity))
            field.OnChange = [s](TField &f) { MasterFieldChangeManufacture(*s, f); };
        else
            field.OnChange = [s](TField &f) { MasterFieldChange(*s, f); };
    }
}

void HookDetailFieldChanges(TfrmBaseOrder &screen)
{
    // Every detail field gets the same handler; DetailFieldChange decides per field name whether
    // any rule applies.
    TClientDataSet *detail = screen.dtsDetail;
    if (!IsOpen(detail) || !screen.MP)
        return;
    TfrmBaseOrder *s = &screen;
    for (int i = 0; i < detail->FieldCount(); ++i)
        detail->Fields(i).OnChange = [s](TField &f) { DetailFieldChange(*s, f); };
}

// ---- the detail ---------------------------------------------------------------------------

void DetailFieldChange(TfrmBaseOrder &screen, TField &field)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    TAppContext &context = screen.Context();
    const TModuleMetadata &md = context.Metadata;
    const QString name = field.FieldName();
    // Table number 2 is the detail table in every metadata lookup here, while master lookups use
    // 1; a field absent from metadata leaves moduleField null and skips the sum and time-unit
    // steps.
    const TModuleFieldClass *moduleField = md.Fields.GetModuleField(module->ModuleNo, 2, name);

    // Exactly one rule per change, tested in this order.
    if (module->ModuleCode == u"frmEmployeeSalaryOrder") {
        // In the salary module only tax-rate and salary-term changes do anything; the else-if
        // chain keeps the quantity and price rules from ever running there.
        bool salaryTerm = IsRole(name, module->TaxRateField);
        for (const QString &term : SalaryAmountFieldList())
            salaryTerm = salaryTerm || IsRole(name, term);
        if (salaryTerm)
            TEmployeeSalaryClass::SumEmployeeSalaryAmount(*module, field);
    } else if (module->UpdateAccountFlag != 0) {
        // Account rows: only the payment amount has a rule.
        if (IsRole(name, module->AccountPaymentAmountField))
            StampAccountPayment(screen);
    } else if (IsRole(name, module->QuantityField)) {
        QuantityFieldChange(screen);
    } else if (IsRole(name, module->PriceField) || IsRole(name, module->DiscountRateField) ||
               IsRole(name, module->PriceIncludeTaxField) || IsRole(name, module->TaxRateField) ||
               IsRole(name, PricePercentageField)) {
        PriceFieldChange(screen, field);
    } else if (IsRole(name, module->BoxQuantityField) || IsRole(name, module->QuantityInBoxField)) {
        CalcQuantityFromBoxes(screen);
    } else if (SameName(name, "InvoiceCode")) {
        // A non-empty message is only a hint: the typed code stays, and the derived invoice fields
        // are filled either way whenever a cache exists.
        const QString message = CheckInvoiceCode(field.AsString(), [](const QString &t) { return TranslateText(t); });
        if (!message.isEmpty())
            ShowHintMessage(message);
        if (TBaseDataCache *cache = BaseFormCacheOf(context))
            FillInvoiceDerivedFields(*cache, *detail);
    } else if (SameName(name, "ProductionDate") || SameName(name, "ExpirationDate")) {
        ShelfLifeDateFieldChange(screen, field);
    } else if (IsRole(name, module->ManufactureProcessNoField)) {
        // The process number comes from the edited field and the product number from the master (0
        // when missing or Null); both select the process times copied into the row.
        const int productNo = int(WholeOf(RoleField(screen.dtsMain, module->ManufactureProductNoField)));
        CopyManufactureProcessTime(context, *module, 2, *detail, int(WholeOf(&field)), productNo);
    } else if (moduleField && (moduleField->FieldUseTypeCode == u"TimeUnit" ||
                               moduleField->FieldUseTypeCode == u"TimeDuration")) {
        // Plan finish is measured from the local clock; the computed date written back into this
        // variable is not used here.
        double date = 0;
        CalcDetailPlanFinishDate(screen, date, LocalNow());
    }

    // Then, whatever rule ran: the master's sum of a summed field, and the column rule.
    if (moduleField && moduleField->SumFlag) {
        // A row whose serial number is Null has no mirror row to diff against, so its change is
        // not added to the master sum.
        const TField *serial = detail->FindField(SerialNoField);
        if (serial && !serial->IsNull())
            PropagateSumFieldDelta(screen, int(WholeOf(serial)), name);
    }
    // Every field except SKU also updates the column visibility for its name.
    if (!SameName(name, "SKU"))
        UpdateDetailColumnVisibility(screen, name);
}

void QuantityFieldChange(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    TField *quantity = RoleField(detail, module->QuantityField);
    if (!quantity)
        return;
    const TModuleMetadata &md = screen.Context().Metadata;
    const TModuleClass *parent = module->ParentModuleNo > 0 ? md.Modules.GetModuleByNo(module->ParentModuleNo) : nullptr;
    // The row is put into edit before any step writes, so each step can set fields directly.
    EditIfBrowsing(*detail);

    // 1. A goods with unique codes is counted piece by piece.
    if (const TField *uniqueCode = detail->FindField(QStringLiteral("UniqueCode"));
        uniqueCode && !uniqueCode->AsString().isEmpty()) {
        // Example: with a unique code set, a typed 3 raises the hint and becomes 1, while 0, 1 or
        // an empty quantity pass untouched.
        const TCurrency q = CurrencyOf(quantity);
        if (q != TCurrency{} && q != TCurrency::fromInt(1)) {
            const TField *goodsCode = detail->FindField(QStringLiteral("GoodsCode"));
            ShowHintMessage(QStringLiteral("【") + (goodsCode ? goodsCode->AsString() : QString()) +
                            QStringLiteral("】") + LineSeparator +
                            Tx(u"该商品启用了唯一码，数量必须是 0 或者 1，或者不填数量。"));
            quantity->SetAsCurrency(TCurrency::fromInt(1));
        }
    }
    // 2. A row without a tax rate takes the parent order's.
    if (parent && !module->TaxRateField.isEmpty() && !parent->TaxRateField.isEmpty()) {
        TField *rate = RoleField(detail, module->TaxRateField);
        // The parent's tax-rate role is read from this same detail row. Example: rate 0 and parent
        // rate 13 gives the row 13; a parent rate of 0 or less leaves the row at 0.
        const TField *parentRate = RoleField(detail, parent->TaxRateField);
        if (rate && parentRate && CurrencyOf(rate) == TCurrency{} && CurrencyOf(parentRate) > TCurrency{})
            rate->SetAsCurrency(CurrencyOf(parentRate));
    }
    // 3. Not more than the parent order's row holds, where both orders keep their rows in the
    // same table.
    if (parent && !parent->QuantityField.isEmpty() && !module->AllowQuantityMoreThanParentQuantity &&
        SharesParentDetailTable(md, *module)) {
        const TField *parentQuantity = RoleField(detail, parent->QuantityField);
        // Example: 12 against a parent row holding 10 raises the hint and writes 10; an equal
        // quantity passes.
        if (parentQuantity && CurrencyOf(quantity) > CurrencyOf(parentQuantity)) {
            ShowHintMessage(Tx(u"数量不允许大于上级单据的数量。"));
            quantity->SetAsCurrency(CurrencyOf(parentQuantity));
        }
    }
    // 4. Price and discount of the item for this quantity. A row returned from a named order
    // keeps the discount it was sold (or bought) at: the customer's rate of today would refund
    // another sum than the one paid. A return that names no order is priced like any order.
    if (const TField *key = RoleField(detail, screen.DetailInputKeyField)) {
        // Runs only when the screen's input key field exists; a Null key gives item 0.
        const int itemNo = int(WholeOf(key));
        ApplyDetailPriceRule(screen, itemNo);
        if (!ReturnKeepsTermsOfItsOrder(screen))
            ApplyDetailDiscountRate(screen, itemNo);
    }
    // 5.
    RecalcDetailAmount(screen);
    // Both run after the quantity corrections above, so the amount and the box count use the final
    // quantity.
    CalcBoxQuantity(screen);
}

void PriceFieldChange(TfrmBaseOrder &screen, TField &field)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    const QString name = field.FieldName();
    EditIfBrowsing(*detail);
    // Tax-only changes need nothing but a new amount and tax split; the complement step below is
    // for the discount pair.
    if (IsRole(name, module->PriceIncludeTaxField) || IsRole(name, module->TaxRateField)) {
        RecalcDetailAmount(screen);
        return;
    }
    // Without an amount field nothing is recalculated, and the discount pair is left as typed.
    if (!RoleField(detail, module->AmountField))
        return;
    TField *rate = RoleField(detail, module->DiscountRateField);
    TField *percentage = detail->FindField(PricePercentageField);
    // A price edit matches neither branch and goes straight to the recalculation.
    if (IsRole(name, module->DiscountRateField) && percentage)
        SetComplementPercent(true, rate, percentage);
    else if (IsRole(name, PricePercentageField) && rate)
        SetComplementPercent(false, rate, percentage);
    RecalcDetailAmount(screen);
}

bool SetComplementPercent(bool fromRate, TField *rate, TField *percentage)
{
    // Returns false when either field is missing, leaving both untouched.
    if (!rate || !percentage)
        return false;
    TField &source = fromRate ? *rate : *percentage;
    TField &other = fromRate ? *percentage : *rate;
    const TCurrency typed = CurrencyOf(&source);
    const TComplementPair pair = ComplementPercent(typed);
    // ComplementPercent may adjust the typed value itself; the source is rewritten only then, and
    // silently, so neither write starts the other field's handler.
    if (pair.source != typed)
        SetFieldCurrencySilently(source, pair.source);
    SetFieldCurrencySilently(other, pair.other);
    return true;
}

bool CalcDetailAmount(TField *price, TField *quantity, TField *pricePercentage, TCurrency &amount)
{
    if (!price || !quantity)
        return false;
    // A missing percentage field passes nullopt, but a Null percentage passes zero, so
    // DetailAmount can tell the two apart.
    amount = DetailAmount(CurrencyOf(price), CurrencyOf(quantity),
                          pricePercentage ? std::optional<TCurrency>(CurrencyOf(pricePercentage)) : std::nullopt);
    return true;
}

bool SplitAmountTax(bool priceIncludesTax, TField *preTax, TField *taxRate, TCurrency value, TField *tax,
                    TField *amount)
{
    // Any missing field returns false, and RecalcDetailAmount then writes the unsplit amount
    // instead.
    if (!preTax || !taxRate || !tax || !amount)
        return false;
    const TTaxSplit split = SplitAmountByTax(value, CurrencyOf(taxRate), priceIncludesTax);
    // Edits and posts whichever data set holds the amount field, which need not be the screen's
    // detail set.
    TClientDataSet &rows = amount->DataSet();
    EditIfBrowsing(rows);
    // The write order depends on whether the price includes tax, with the amount written first
    // when it does.
    if (priceIncludesTax) {
        amount->SetAsCurrency(split.amount);
        preTax->SetAsCurrency(split.preTax);
        tax->SetAsCurrency(split.tax);
    } else {
        preTax->SetAsCurrency(split.preTax);
        tax->SetAsCurrency(split.tax);
        amount->SetAsCurrency(split.amount);
    }
    PostIfEditing(rows);
    return true;
}

void RecalcDetailAmount(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    TField *amount = RoleField(detail, module->AmountField);
    if (!amount)
        return;
    TCurrency value;
    if (!CalcDetailAmount(RoleField(detail, module->PriceField), RoleField(detail, module->QuantityField),
                          detail->FindField(PricePercentageField), value))
        return;
    EditIfBrowsing(*detail);
    // Stays false when the module has no pre-tax field or SplitAmountTax lacked one; the plain
    // amount is written then.
    bool split = false;
    if (TField *preTax = RoleField(detail, module->PreTaxAmountField)) {
        const TField *includes = RoleField(detail, module->PriceIncludeTaxField);
        // A missing or Null includes-tax flag counts as false.
        split = SplitAmountTax(includes && !includes->IsNull() && includes->AsBoolean(), preTax,
                               RoleField(detail, module->TaxRateField), value,
                               RoleField(detail, module->TaxAmountField), amount);
    }
    if (!split)
        amount->SetAsCurrency(value);
    PostIfEditing(*detail);

    // The master's sum of amounts is the exact sum over the rows: a footer shows formatted or
    // masked text ("******" for an employee without the finance right), which reads back as
    // nothing like the sum.
    TClientDataSet *master = screen.dtsMain;
    TField *sumAmount = RoleField(master, module->SumAmountField);
    if (!sumAmount || !HasCurrentRow(master))
        return;
    // The sum is taken over all detail rows each time rather than adjusted by a delta, and nothing
    // is written when the master has no current row.
    const TCurrency sum = SumField(*detail, module->AmountField);
    EditIfBrowsing(*master);
    sumAmount->SetAsCurrency(sum);
    PostIfEditing(*master);
}

void CalcBoxQuantity(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    TField *boxes = RoleField(detail, module->BoxQuantityField);
    const TField *inBox = RoleField(detail, module->QuantityInBoxField);
    if (!boxes || !inBox)
        return;
    // Both sides are needed; a Null quantity or box size reads as zero.
    const qint64 count = BoxCount(CurrencyOf(RoleField(detail, module->QuantityField)), CurrencyOf(inBox));
    EditIfBrowsing(*detail);
    // Written silently: the box field's rule derives the quantity from the boxes, and that would
    // start the quantity rules again.
    SetFieldTextSilently(*boxes, QString::number(count));
    PostIfEditing(*detail);
}

void CalcQuantityFromBoxes(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    const TField *inBox = RoleField(detail, module->QuantityInBoxField);
    TField *quantity = RoleField(detail, module->QuantityField);
    // A box size of 0 or less derives nothing, and the quantity keeps its typed value.
    if (!inBox || !quantity || CurrencyOf(inBox) <= TCurrency{})
        return;
    EditIfBrowsing(*detail);
    // Not silent: the quantity's own rules follow and count the boxes again.
    quantity->SetAsCurrency(QuantityFromBoxes(CurrencyOf(RoleField(detail, module->BoxQuantityField)), CurrencyOf(inBox)));
}

void PropagateSumFieldDelta(TfrmBaseOrder &screen, int serialNo, const QString &fieldName)
{
    TClientDataSet *master = screen.dtsMain;
    TClientDataSet *detail = screen.dtsDetail;
    TClientDataSet *copy = screen.dtsDetailCopy;
    TField *sum = RoleField(master, MakeSumFieldName(fieldName));
    const TField *value = RoleField(detail, fieldName);
    // Needs the master's Sum field for this field name, a master row and the mirror row; otherwise
    // the master sum is not changed.
    if (!sum || !value || !HasCurrentRow(master) || !LocateDetailCopyRow(screen, serialNo))
        return;
    const TField *previous = copy->FindField(fieldName);
    if (!previous)
        return;
    // Example: mirror 5, row now 8, master sum 20 gives a delta of 3 and a sum of 23; the mirror
    // then holds 8, so a later edit to 6 gives 21.
    const TCurrency delta = TCurrency::fromRaw(CurrencyOf(value).raw - CurrencyOf(previous).raw);
    const TCurrency total = TCurrency::fromRaw(CurrencyOf(sum).raw + delta.raw);
    // Through the master field's own handler (the order total follows its sum).
    SetFieldFromText(sum, total.toString(), false);
    PostIfEditing(*master);
    CopyValueIntoMirror(screen, fieldName);
}

void ShelfLifeDateFieldChange(TfrmBaseOrder &screen, TField &field)
{
    TClientDataSet *detail = screen.dtsDetail;
    if (!IsOpen(detail))
        return;
    // Runs before the checks, so a cleared date is Null and skips them.
    NullEmptyDateField(field);
    if (!field.IsNull()) {
        QString message;
        const TField *enabled = detail->FindField(QStringLiteral("ShelfLifeEnabled"));
        // A missing ShelfLifeEnabled field skips this check; a Null flag counts as not enabled.
        if (enabled && !(!enabled->IsNull() && enabled->AsBoolean()))
            message = QStringLiteral("【") + Tx(u"启用保质期") + QStringLiteral("】") + Tx(u"未启用 ");
        const TField *days = detail->FindField(QStringLiteral("ShelfLifeDays"));
        // A Null day count reads as 0 and is refused; this message replaces the one above when
        // both apply.
        if (days && WholeOf(days) <= 0)
            message = QStringLiteral("【") + Tx(u"保质期（天）") + QStringLiteral("】 = 0.") + LineSeparator +
                      Tx(u"不允许进行此操作。");
        if (!message.isEmpty()) {
            EditIfBrowsing(*detail);
            SetFieldNullSilently(field);
            ShowAutoCloseMessage(message);
        }
    }
    // Runs whether or not the date was refused, telling the cache which of the two dates changed.
    if (TBaseDataCache *cache = BaseFormCacheOf(screen.Context()))
        ApplyShelfLifeFields(*cache, *detail, SameName(field.FieldName(), "ProductionDate"));
}

void StampAccountPayment(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    if (!module || !IsOpen(detail))
        return;
    TField *amount = RoleField(detail, module->AccountPaymentAmountField);
    if (!amount)
        return;
    TAppContext &context = screen.Context();
    // The handler name field comes from metadata, as the field keyed by the handler-number role;
    // without metadata for it only the number is stamped.
    const TModuleFieldClass *handlerField =
        module->AccountPaymentHandlerNoField.isEmpty()
            ? nullptr
            : context.Metadata.Fields.GetModuleFieldByKeyFieldName(module->ModuleNo, 2,
                                                                   module->AccountPaymentHandlerNoField);
    TField *handlerKey = RoleField(detail, module->AccountPaymentHandlerNoField);
    TField *handlerName = handlerField ? RoleField(detail, handlerField->FieldName) : nullptr;
    TField *date = RoleField(detail, module->AccountPaymentDateField);
    EditIfBrowsing(*detail);
    // A nonzero amount stamps the current employee and a server time; zero clears all three, so a
    // reversed payment carries no handler or date.
    if (CurrencyOf(amount) != TCurrency{}) {
        if (handlerKey)
            handlerKey->SetAsInteger(context.Call.CurrentEmployeeNo);
        if (handlerName)
            handlerName->SetAsString(context.State.CurrentEmployeeName);
        if (date)
            date->SetAsDateTime(RefreshServerNow());
    } else {
        if (handlerKey)
            handlerKey->Clear();
        if (handlerName)
            handlerName->SetAsString(QString());
        if (date)
            date->Clear();
    }
    TClientDataSet *master = screen.dtsMain;
    // The master total is summed over all rows rather than changed by a delta.
    if (TField *sum = RoleField(master, module->SumAccountPaymentAmountField); sum && HasCurrentRow(master)) {
        const TCurrency total = SumField(*detail, module->AccountPaymentAmountField);
        EditIfBrowsing(*master);
        sum->SetAsCurrency(total);
        PostIfEditing(*master);
        // When that sum is also the amount's own "Sum" field, it now holds the new amount: the
        // mirror takes it too, so that the sum's change rule does not add it a second time.
        if (IsRole(MakeSumFieldName(module->AccountPaymentAmountField), module->SumAccountPaymentAmountField)) {
            const TField *serial = detail->FindField(SerialNoField);
            if (serial && !serial->IsNull() && LocateDetailCopyRow(screen, int(WholeOf(serial))))
                CopyValueIntoMirror(screen, module->AccountPaymentAmountField);
        }
    }
    // The payment difference is refreshed even when the master has no sum field.
    if (IsOpen(master))
        RefreshPaymentDifference(screen, *module, *master);
}

bool CalcDetailPlanFinishDate(TfrmBaseOrder &screen, double &date, double base)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *detail = screen.dtsDetail;
    // Returns false and leaves date untouched whenever a field or metadata entry is missing, or
    // unit or duration is not positive.
    if (!module || !IsOpen(detail) || module->DetailPlanFinishDateField.isEmpty())
        return false;
    const TModuleMetadata &md = screen.Context().Metadata;
    TModuleFieldClass *unitField = nullptr;
    TModuleFieldClass *durationField = nullptr;
    if (!md.Fields.FindTimeUnitFields(module->ModuleNo, 2, unitField, durationField) || !unitField ||
        !durationField)
        return false;
    if (!md.Fields.GetModuleField(module->ModuleNo, 2, module->DetailPlanFinishDateField))
        return false;
    TField *planFinish = RoleField(detail, module->DetailPlanFinishDateField);
    // The unit is read from the key field when the unit field has one, since its displayed field
    // holds text.
    const QString unitKey = unitField->KeyFieldName.isEmpty() ? unitField->FieldName : unitField->KeyFieldName;
    const qint64 unit = WholeOf(RoleField(detail, unitKey));
    const qint64 duration = WholeOf(RoleField(detail, durationField->FieldName));
    if (!planFinish || unit <= 0 || duration <= 0)
        return false;
    date = IncDateTimeByUnit(int(unit), int(duration), base);
    EditIfBrowsing(*detail);
    // Not posted here; CalcDetailPlanFinishDateOfAllRows posts each row itself.
    planFinish->SetAsDateTime(date);
    return true;
}

void CalcDetailPlanFinishDateOfAllRows(TfrmBaseOrder &screen)
{
    TClientDataSet *detail = screen.dtsDetail;
    if (!screen.MP || !IsOpen(detail))
        return;
    // Controls disabled and the scroll handler set aside for the walk, back on every path.
    TQuietScope quiet(*detail, TQuietScope::ReturnToRecord);
    // Leaves any pending edit before First moves the cursor.
    detail->CheckBrowseMode();
    // One base time for the whole walk, so every row is measured from the same moment.
    const TDateTime base = LocalNow();
    for (detail->First(); !detail->Eof(); detail->Next()) {
        double date = 0;
        CalcDetailPlanFinishDate(screen, date, base);
        PostIfEditing(*detail);
    }
}

// ---- the master ---------------------------------------------------------------------------

void MasterFieldChange(TfrmBaseOrder &screen, TField &field)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *master = screen.dtsMain;
    if (!module || !IsOpen(master))
        return;
    const QString name = field.FieldName();
    // A parent-order change outside a return module matches here false and falls to the remaining
    // tests.
    if (IsRole(name, module->ParentOrderNoField) && IsReturnOfParentOrder(*module)) {
        ReturnParentOrderChanged(screen);
    } else if (IsRole(name, module->CustomerNoField)) {
        // A return's customer comes with the order it returns, whose rows keep their rates; a
        // return that names no order follows its customer as any order does.
        if (!module->DiscountRateField.isEmpty() && !ReturnKeepsTermsOfItsOrder(screen))
            ApplyCustomerDiscountToDetail(screen);
    } else if (module->ModuleCode == u"frmCustomerPointsExchangeDepositOrder" &&
               IsRole(name, module->CustomerConsumptionPointsField)) {
        CalcCustomerDepositAmount(screen);
    } else if (IsRole(name, module->SumAmountField) || IsRole(name, module->OrderOtherExpenseField)) {
        CalcOrderTotalAmount(*module, *master);
    } else if (IsRole(name, module->SumAmountDiscountRateField)) {
        // The percentage follows the typed rate; when the module has no percentage field the total
        // is still recalculated.
        SetComplementPercent(true, &field, RoleField(master, module->SumAmountPricePercentageField));
        CalcOrderTotalAmount(*module, *master);
    } else if (IsRole(name, module->SumAmountPricePercentageField)) {
        SetComplementPercent(false, RoleField(master, module->SumAmountDiscountRateField), &field);
        CalcOrderTotalAmount(*module, *master);
    }

    TAppContext &context = screen.Context();
    QString partnerField;
    // Independent of the chain above: a payment order refreshes its panel when its partner field
    // changes.
    if (IsPaymentOrderModule(context.Metadata, *module) && GetPartnerField(*module, partnerField) &&
        IsRole(name, partnerField))
        RefreshPaymentPanel(screen, *module, *master);
    // The form is resized only when ShowMasterFieldControls returns true.
    if (ShowMasterFieldControls(screen))
        screen.FormResize();
}

void CalcOrderTotalAmount(const TModuleClass &module, TClientDataSet &master)
{
    TField *total = RoleField(&master, module.OrderTotalAmountField);
    if (!total || !HasCurrentRow(&master))
        return;
    const TField *sum = RoleField(&master, module.SumAmountField);
    // The discount rate counts only when the sum field exists; each missing field goes to
    // OrderTotal as nullopt, while a Null value counts as zero.
    const TField *rate = sum ? RoleField(&master, module.SumAmountDiscountRateField) : nullptr;
    const TField *other = RoleField(&master, module.OrderOtherExpenseField);
    const TCurrency value = OrderTotal(sum ? std::optional<TCurrency>(CurrencyOf(sum)) : std::nullopt,
                                       rate ? std::optional<TCurrency>(CurrencyOf(rate)) : std::nullopt,
                                       other ? std::optional<TCurrency>(CurrencyOf(other)) : std::nullopt);
    EditIfBrowsing(master);
    // The master stays in edit; callers post it.
    total->SetAsCurrency(value);
}

void ApplyCustomerDiscountToDetail(TfrmBaseOrder &screen)
{
    TClientDataSet *detail = screen.dtsDetail;
    if (!screen.MP || !IsOpen(detail) || detail->IsEmpty())
        return;
    const TField *goods = detail->FindField(QStringLiteral("GoodsNo"));
    if (!goods)
        return;
    TQuietScope quiet(*detail, TQuietScope::ReturnToRecord);
    detail->CheckBrowseMode();
    for (detail->First(); !detail->Eof(); detail->Next()) {
        // Rows without a goods number keep their rate; each other row is posted before moving on,
        // and the quiet scope returns to the starting row.
        if (goods->IsNull())
            continue;
        ApplyDetailDiscountRate(screen, int(WholeOf(goods)));
        PostIfEditing(*detail);
    }
}

void CalcCustomerDepositAmount(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *master = screen.dtsMain;
    if (!module || !HasCurrentRow(master))
        return;
    TServerCallContext &call = screen.Context().Call;
    const QString code = QStringLiteral("CustomerPointsExchangeDepositOrderRate");
    // An unreadable parameter parses to nullopt and becomes zero, which is refused below like an
    // explicit zero.
    const TCurrency rate = TCurrency::fromString(GetSystemParameter(call, code).trimmed()).value_or(TCurrency{});
    const std::optional<TCurrency> deposit =
        rate == TCurrency{} ? std::nullopt
                            : CustomerDepositAmount(CurrencyOf(RoleField(master, module->CustomerConsumptionPointsField)), rate);
    // Covers both a zero rate and CustomerDepositAmount declining to give a value; the deposit
    // amount is then left as it was.
    if (!deposit) {
        ShowHintMessage(QStringLiteral("【") + CallInterfaceGetSystemParameter(call, code) + QStringLiteral("】") +
                        Tx(u"不允许为零。"));
        return;
    }
    if (TField *amount = RoleField(master, module->CustomerDepositAmountField)) {
        EditIfBrowsing(*master);
        amount->SetAsCurrency(*deposit);
    }
}

void MasterFieldChangeManufacture(TfrmBaseOrder &screen, TField &)
{
    // For any other module the sum-quantity field has no rule at all.
    if (screen.MP && screen.MP->IsManufactureOrder)
        SetPlanFinishDateFromLastOrder(screen);
}

void SetPlanFinishDateFromLastOrder(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    TClientDataSet *master = screen.dtsMain;
    if (!module || !HasCurrentRow(master))
        return;
    TAppContext &context = screen.Context();
    TRLastManufactureOrder &last = screen.LastManufactureOrder;
    // Asked once per loaded order; an order without an answer proposes nothing (never the
    // figures of the order loaded before).
    if (!last.InitFlag) {
        // Cleared before asking, so a failed call leaves zero days and nothing is proposed;
        // InitFlag is set either way, so the server is asked only once.
        last = TRLastManufactureOrder{};
        const int productNo = int(WholeOf(RoleField(master, module->ManufactureProductNoField)));
        qint64 orderNo = 0;
        TCurrency quantity;
        qint32 days = 0;
        if (CallInterfaceGetLastManufactureOrder_PlanFinishDays(context.Call, module->ModuleNo, productNo, orderNo,
                                                                quantity, days)) {
            last.OrderNo = orderNo;
            last.SumQuantity = quantity;
            last.PlanFinishDays = days;
        }
        last.InitFlag = true;
    }
    const int lastDays = last.PlanFinishDays;
    // Guards the per-day division in the message below as well as the proposal.
    if (lastDays <= 0)
        return;
    // Used only in the message text, where an unknown last quantity shows as 1.
    const TCurrency lastQuantity = last.SumQuantity > TCurrency{} ? last.SumQuantity : TCurrency::fromInt(1);
    const TCurrency sumQuantity = CurrencyOf(RoleField(master, module->SumQuantityField));
    const qint64 days = PlanFinishDays(lastDays, last.SumQuantity, sumQuantity);
    TField *planFinish = RoleField(master, module->PlanFinishDateField);
    const TField *orderDate = master->FindField(QStringLiteral("OrderDate"));
    if (!planFinish || !orderDate)
        return;
    // A Null order date starts from day 0 of the date scale.
    const TDateTime start = orderDate->IsNull() ? 0 : orderDate->AsDateTime();
    const TDateTime finish = start + double(days);
    EditIfBrowsing(*master);
    planFinish->SetAsDateTime(finish);
    PostIfEditing(*master);

    const TModuleMetadata &md = context.Metadata;
    const TModuleFieldClass *planField = md.Fields.GetModuleField(module->ModuleNo, 1, module->PlanFinishDateField);
    // The date is written whether or not the control is found; without it only the explanation is
    // skipped.
    QWidget *control = planField ? FindModuleFieldControl(&screen, *planField) : nullptr;
    if (!control)
        return;
    const QString dayUnit = u'(' + Tx(u"天") + u')';
    const QString perDay = Tx(u"每天生产数量");
    // Example of the second line: a last order of 100 made in 10 days gives 100/10 = 10 per day.
    const QStringList lines = {
        Tx(u"参考") + QStringLiteral("【") + QString::number(last.OrderNo) + QStringLiteral("】：") +
            FieldCaptionOf(md, module->ModuleNo, 1, module->SumQuantityField) + u'(' + lastQuantity.toString() + u')' +
            u' ' + QString::number(lastDays) + dayUnit,
        QStringLiteral("【") + perDay + QStringLiteral("】 = ") + lastQuantity.toString() + u'/' +
            QString::number(lastDays) + QStringLiteral(" = ") +
            QString::number(lastQuantity.toDouble() / lastDays, 'g', 15),
        QStringLiteral("【") + Tx(u"计划使用时间") + QStringLiteral("】 = ") + u' ' + sumQuantity.toString() +
            QStringLiteral(" / 【") + perDay + QStringLiteral("】") + QStringLiteral(" = ") + QString::number(days) +
            dayUnit,
        FieldCaptionOf(md, module->ModuleNo, 1, module->PlanFinishDateField) + QStringLiteral(" = ") +
            DateToYMDText(start) + QStringLiteral(" + ") + QString::number(days) + dayUnit + QStringLiteral(" = ") +
            DateToYMDText(finish),
        Tx(u"您可以修改它。"),
    };
    ShowFloatMessageAtControl(control, lines.join(LineSeparator), 0, -88);
}
