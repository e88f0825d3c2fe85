/*
 * Fills the client-derived columns of a dataset's current row, and lists which such columns a row
 * set carries. DerivedColumnsOf walks a fixed table of rules, each naming the columns it reads and
 * those it writes, and keeps the written names whose read columns are all present. Each Fill
 * routine finds its columns by name on every call and returns without writing when one it needs is
 * missing. Most call EditIfBrowsing before writing, while FillPricePercentage writes through
 * SetFieldCurrencySilently without it. Names of reference records and stock quantities come from
 * TBaseDataCache lookups by code or key text.
 */
#include "metadata/cache/derivedfields.h"

#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "metadata/core/invoicecode.h"
#include "metadata/core/moduleroles.h"

#include <algorithm>
#include <cmath>

namespace {

// A year of 365.25 days in milliseconds.
constexpr int64_t MillisecondsPerAgeYear = 31557600000LL;

// 0 for a missing or null field; otherwise the field's text read as a whole number, so a text that
// is not a number also gives 0.
int64_t intOf(const TField *f)
{
    return f && !f->IsNull() ? f->AsString().toLongLong() : 0;
}

// The row's own dataset wins over the master's current row; an empty name finds nothing in either.
TField *columnOf(const TClientDataSet &dataSet, const TClientDataSet *master, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    if (TField *f = dataSet.FindField(name))
        return f;
    return master ? master->FindField(name) : nullptr;
}

// An empty name never counts as present, so a rule reading an empty DiscountRateField is skipped.
bool hasColumn(const QStringList &columns, const QString &name)
{
    return !name.isEmpty() && columns.contains(name, Qt::CaseInsensitive);
}

// One figure of the fill: the columns it reads (all of them present) and those it writes
// (each written when present).
struct TDerivedRule {
    QStringList reads;
    QStringList writes;
};

} // namespace

// Example: columns {ProductionDate, ExpirationDate, Age} give only ExpirationDate, because the Age
// rule needs BirthDate.
QStringList DerivedColumnsOf(const TModuleClass &module, const QStringList &columns)
{
    const auto L = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list << QLatin1String(n);
        return list;
    };
    const TDerivedRule rules[] = {
        {L({"InvoiceCode"}), L({"InvoiceYear", "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName"})},
        {QStringList{module.DiscountRateField}, L({"PricePercentage"})},
        {L({"ProductionDate"}), L({"ExpirationDate", "ShelfLifeRemainingDays", "ExpirationFlag"})},
        {L({"ObtainDate"}), L({"HoldDays"})},
        {L({"ObtainDate", "OriginalAmount", "DepreciationRate"}), L({"CurrentAmount"})},
        {L({"LastSaleDate"}), L({"UnsalableDays"})},
        {L({"BirthDate"}), L({"Age"})},
        {L({"SalesPersonNo"}), L({"IsPublicCustomer"})},
        {QStringList(), L({"CurrentInventoryQuantity"})},
    };
    QStringList derived;
    for (const TDerivedRule &rule : rules) {
        // all_of over an empty list is true, so the last rule lists CurrentInventoryQuantity
        // whenever that column exists.
        if (!std::all_of(rule.reads.begin(), rule.reads.end(),
                         [&](const QString &name) { return hasColumn(columns, name); }))
            continue;
        // The rule's spelling is added, once, compared without case.
        for (const QString &name : rule.writes)
            if (hasColumn(columns, name) && !derived.contains(name, Qt::CaseInsensitive))
                derived << name;
    }
    return derived;
}

bool GetTaxIndustryName(TBaseDataCache &cache, const QString &invoiceCode, QString &name)
{
    const int32_t moduleNo = cache.Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmTaxIndustry"));
    if (moduleNo <= 0)
        return false;
    QString found;
    // Example: the key is the code's first part, a comma and its type code; a failed lookup leaves
    // `name` untouched because the result goes to `found` first.
    const QString key = GetInvoiceCodePart1(invoiceCode) + u',' + GetInvoiceTypeCode(invoiceCode);
    if (!cache.GetCachedNameByKeyText(moduleNo, key, false, found))
        return false;
    name = found;
    return true;
}

bool FillInvoiceDerivedFields(TBaseDataCache &cache, TClientDataSet &dataSet)
{
    // Edit state is entered before any column is found, even when none of the four targets exists.
    EditIfBrowsing(dataSet);
    TField *code = dataSet.FindField(QStringLiteral("InvoiceCode"));
    TField *year = dataSet.FindField(QStringLiteral("InvoiceYear"));
    TField *bureau = dataSet.FindField(QStringLiteral("TaxBureauTypeName"));
    TField *region = dataSet.FindField(QStringLiteral("TaxRegionName"));
    TField *industry = dataSet.FindField(QStringLiteral("TaxIndustryName"));
    if (code) {
        const QString text = code->AsString();
        const TModuleRegistry &modules = cache.Metadata().Modules;
        if (year)
            year->SetAsString(GetInvoiceYear(text));
        // The bureau and region are names of references, never stored: shown (and printed) in
        // the display language where the record has a name in it.
        const auto nameOf = [&](const char *moduleCode, const QString &recordCode, const char *nameField) {
            // The value read by code is the fallback; the display-language name replaces it only
            // when the key resolves and that name is not empty.
            const int32_t moduleNo = modules.GetModuleNoByCode(QLatin1String(moduleCode));
            QString key, value, shown;
            cache.GetCachedValueByCode(moduleNo, recordCode, QLatin1String(nameField), value, false);
            if (moduleNo > 0 && cache.GetCachedKeyByCode(moduleNo, recordCode, false, key) &&
                cache.ResolveCachedFieldValue(moduleNo, key, QLatin1String(nameField), shown, true, false) &&
                !shown.isEmpty())
                value = shown;
            return value;
        };
        if (bureau)
            bureau->SetAsString(nameOf("frmTaxBureauType", GetInvoiceCodePart1(text), "TaxBureauTypeName"));
        if (region)
            region->SetAsString(nameOf("frmTaxRegion", GetInvoiceRegionCode(text), "TaxRegionName"));
        if (industry) {
            // With no industry record the name stays empty and the column is written as empty
            // text.
            QString name;
            GetTaxIndustryName(cache, text, name);
            industry->SetAsString(name);
        }
    }
    // True when any target exists, even without an InvoiceCode column, which leaves them
    // unwritten.
    return year || bureau || region || industry;
}

bool FillPricePercentage(const TModuleClass &module, TClientDataSet &dataSet)
{
    TField *rate = module.DiscountRateField.isEmpty() ? nullptr : dataSet.FindField(module.DiscountRateField);
    TField *percentage = dataSet.FindField(QStringLiteral("PricePercentage"));
    if (!rate || !percentage)
        return false;
    // A null rate is a zero discount, giving 100; a rate of 12.5 gives 87.5, subtracted on the raw
    // currency values.
    const TCurrency discount = rate->IsNull() ? TCurrency{} : StrToCurrZero(rate->AsString());
    SetFieldCurrencySilently(*percentage, TCurrency::fromRaw(TCurrency::fromInt(100).raw - discount.raw));
    return true;
}

void FillAgeFromBirthDate(TClientDataSet &dataSet, TDateTime now)
{
    TField *birth = dataSet.FindField(QStringLiteral("BirthDate"));
    TField *age = dataSet.FindField(QStringLiteral("Age"));
    if (!birth || birth->IsNull() || !age)
        return;
    // The span in days becomes rounded milliseconds, and integer division truncates to whole
    // years: 3652 days is 315,532,800,000 ms, just under ten years, so 9; 3653 days gives 10.
    const int64_t ms = std::llround((now - birth->AsDateTime()) * 86400000.0);
    EditIfBrowsing(dataSet);
    SetIntFieldOrNull(*age, int32_t(ms / MillisecondsPerAgeYear));
}

void FillIsPublicCustomer(TClientDataSet &dataSet)
{
    TField *isPublic = dataSet.FindField(QStringLiteral("IsPublicCustomer"));
    const TField *salesPerson = dataSet.FindField(QStringLiteral("SalesPersonNo"));
    if (!isPublic || !salesPerson)
        return;
    EditIfBrowsing(dataSet);
    // A null, zero or non-numeric sales person counts as none, making the customer public.
    isPublic->SetAsBoolean(intOf(salesPerson) == 0);
}

void FillCurrentInventoryQuantity(TBaseDataCache &cache, const TModuleClass &module, TClientDataSet &dataSet,
                                  const TClientDataSet *master)
{
    TField *quantity = dataSet.FindField(QStringLiteral("CurrentInventoryQuantity"));
    TModuleClass *inventory = nullptr;
    if (!quantity || !GetInventoryModule(cache.Metadata(), module, inventory))
        return;
    const TField *warehouse = columnOf(dataSet, master, module.WarehouseNoField);
    // A missing, null or zero warehouse, or a module without detail key fields, leaves the
    // quantity unwritten.
    if (intOf(warehouse) == 0 || module.DetailUseKeyField.isEmpty())
        return;
    // Example: warehouse 3 and DetailUseKeyField "GoodsNo,ColorNo" with 120 and 5 give the key
    // text "3,120,5".
    QString key = warehouse->AsString();
    for (const QString &name : module.DetailUseKeyField.split(u',')) {
        const TField *part = columnOf(dataSet, master, name);
        // Any key part missing from both datasets, or zero, stops before Edit and leaves the
        // quantity as it was.
        if (intOf(part) == 0)
            return;
        key += u',' + part->AsString();
    }
    const QString stock = cache.CachedFieldValue(inventory->ModuleNo, key, inventory->InventoryQuantityField);
    EditIfBrowsing(dataSet);
    quantity->SetAsCurrency(StrToCurrZero(stock));
}
