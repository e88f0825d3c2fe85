/*
 * Turns a typed code or a picker selection into rows of the order screen's detail dataset.
 * PrepareDetailCodeInput first sets, from the module's use type, which key and code fields the
 * input box works with and which code-kind controls show. InputDetailItemByCode and
 * SelectDetailItems then send each code or chosen record down the SKU, unique-code or key path.
 * Each path either adds the input quantity onto a matching row, when same SKUs are set to add up,
 * or appends a row, fills it and posts it. Every adder returns the quantity it added, and a zero
 * return means nothing was added, which sends the typed-code path on to the picker.
 */
#include "orders/editing/detailcodeinput.h"

#include "basedata/basedatapicker.h"
#include "basedata/colorsizetable.h"
#include "basedata/productiondateform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailpricing.h"
#include "orders/saving/orderchecks.h"
#include "orders/editing/returnfromparent.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/label.h"
#include "platform/widgets/radiogroup.h"
#include "server/accountsetcalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>

bool PrepareDetailCodeInput(TfrmBaseOrder &screen)
{
    // Both fields are cleared first, so a module without an item module, or one of a use type the
    // box does not serve, keeps no key or code field from an earlier module.
    screen.DetailInputKeyField.clear();
    screen.DetailInputCodeField.clear();
    if (!screen.MP)
        return false;
    const TModuleClass &module = *screen.MP;
    const TModuleMetadata &md = screen.Context().Metadata;
    if (const TModuleClass *items = module.DetailUseModuleNo ? md.Modules.GetModuleByNo(module.DetailUseModuleNo) : nullptr) {
        screen.DetailInputKeyField = items->PrimaryKeyField;
        screen.DetailInputCodeField = items->PrimaryCodeField;
    }
    // Table 2 is the detail's table throughout this file; the quantity label takes the caption of
    // the detail's quantity field only when that field is registered there.
    if (!module.QuantityField.isEmpty() && screen.lblQuantity)
        if (const TModuleFieldClass *quantity = md.Fields.GetModuleField(module.ModuleNo, 2, module.QuantityField))
            screen.lblQuantity->setText(TranslateText(quantity->FieldCaption));

    // Goods are entered by SKU or by unique code; the other kinds of item by their code.
    const QString &useType = module.ModuleUseTypeCode;
    // Only goods offer a choice of code kind (SKU or unique code): for them the radio group shows
    // and the plain code label hides, and for the other kinds it is the other way round.
    bool codeKinds = false;
    if (useType == u"Goods") {
        screen.DetailInputCodeField = QStringLiteral("SKU");
        codeKinds = true;
    } else if (useType == u"EmployeeManufactureDuration") {
        screen.DetailInputKeyField = module.ManufactureEmployeeNoField;
    } else if (useType != u"ManufactureProcess" && useType != u"EmployeeManufactureProcess" &&
               !IsMaterialUseTypeCode(useType)) {
        // Any other use type has no code input; the controls keep their visibility and the key and
        // code fields set above remain.
        return false;
    }
    if (screen.rdoCodeType)
        screen.rdoCodeType->setVisible(codeKinds);
    if (screen.lblCode)
        screen.lblCode->setVisible(!codeKinds);
    UpdateDetailCodeCaption(screen);
    return true;
}

// The label names the item module only when the radio group is hidden and the label visible, which
// is the case PrepareDetailCodeInput sets up for non-goods items; the button caption is reset in
// every case.
void UpdateDetailCodeCaption(TfrmBaseOrder &screen)
{
    if (screen.MP && screen.rdoCodeType && screen.rdoCodeType->isHidden() && screen.lblCode &&
        !screen.lblCode->isHidden()) {
        const TModuleRegistry &modules = screen.Context().Metadata.Modules;
        if (const TModuleClass *items =
                screen.MP->DetailUseModuleNo ? modules.GetModuleByNo(screen.MP->DetailUseModuleNo) : nullptr)
            screen.lblCode->setText(TranslateText(items->ModuleName));
    }
    if (screen.btnInputDetailItem)
        screen.btnInputDetailItem->setText(Tx(u"确定") + QStringLiteral(" (Ctrl+O)"));
}

// ---- codes, selections and the colour/size round trip ---------------------------------------

namespace {

const QString GoodsNoField = QStringLiteral("GoodsNo");
const QString ColorNoField = QStringLiteral("ColorNo");
const QString SizeNoField = QStringLiteral("SizeNo");
const QString UniqueCodeField = QStringLiteral("UniqueCode");
const QString ProductionDateField = QStringLiteral("ProductionDate");
// The quantity a source row (a colour/size result, a prepared row) brings.
const QString SourceQuantityField = QStringLiteral("Quantity");

// Sums the raw representations directly; used to total the quantities added over several rows.
TCurrency Plus(TCurrency a, TCurrency b)
{
    return TCurrency::fromRaw(a.raw + b.raw);
}

// The field of an open dataset named by a module role; null for an empty role, a closed
// dataset or a missing field.
TField *RoleField(const TClientDataSet *dataSet, const QString &name)
{
    return dataSet && dataSet->Active() && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

// 0 stands for a missing, unopened or null field, so callers read 0 as "no goods".
int IntegerOf(const TClientDataSet &dataSet, const QString &name)
{
    const TField *field = RoleField(&dataSet, name);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

bool FlagOf(const TClientDataSet &dataSet, const QString &name)
{
    const TField *field = RoleField(&dataSet, name);
    return field && !field->IsNull() && field->AsBoolean();
}

// The texts of a comma list of fields of the current record joined by commas, as key texts
// are joined.
QString JoinedFieldTexts(const TClientDataSet &dataSet, const QString &fieldList)
{
    // A missing field still contributes an empty part, so positions in the joined text stay
    // aligned: GoodsNo 5, a missing ColorNo and SizeNo 3 join to "5,,3".
    QStringList parts;
    for (const QString &name : fieldList.split(u',', Qt::SkipEmptyParts)) {
        const TField *field = RoleField(&dataSet, name.trimmed());
        parts << (field ? field->AsString() : QString());
    }
    return parts.join(u',');
}

TBaseDataCache *CacheOf(TfrmBaseOrder &screen)
{
    return BaseFormCacheOf(screen.Context());
}

const TModuleClass *ModuleByCode(TfrmBaseOrder &screen, const char16_t *code)
{
    return screen.Context().Metadata.Modules.GetModuleByCode(QString::fromUtf16(code));
}

// The module of the detail's items (goods, materials, processes, accounts).
const TModuleClass *DetailItemModule(TfrmBaseOrder &screen)
{
    const int no = screen.MP ? screen.MP->DetailUseModuleNo : 0;
    return no ? screen.Context().Metadata.Modules.GetModuleByNo(no) : nullptr;
}

bool DetailReady(const TfrmBaseOrder &screen)
{
    return screen.MP && screen.dtsMain && screen.dtsDetail && screen.dtsDetail->Active();
}

// A cached row by itself in a dataset of the cached table's structure: what is added next
// may synchronise the cache and move or rewrite its rows. Read by physical row, so the
// cached table's cursor stays where it is.
void CopyCachedRow(const TBaseDataRecordSet &rows, uint32_t row, TClientDataSet &record)
{
    // Read-only fields and null cells are skipped and keep whatever the new row gives them.
    CopyDataSetStructure(record, rows);
    record.Append();
    for (int i = 0; i < record.FieldCount(); ++i) {
        TField &field = record.Fields(i);
        const int column = rows.FieldIndex(field.FieldName());
        if (column >= 0 && !field.ReadOnly() && !rows.CellIsNull(row, column))
            field.SetAsVariant(rows.CellValue(row, column));
    }
    // Posting leaves a one-row dataset that the adders below can read like any source record.
    record.Post();
}

// The translated caption of the detail's quantity field (its name when unregistered).
QString QuantityCaption(TfrmBaseOrder &screen)
{
    const TModuleClass &module = *screen.MP;
    const TModuleFieldClass *field =
        module.QuantityField.isEmpty()
            ? nullptr
            : screen.Context().Metadata.Fields.GetModuleField(module.ModuleNo, 2, module.QuantityField);
    return field ? TranslateText(field->FieldCaption) : module.QuantityField;
}

// The box quantity of the partner's goods mapping, when the order keeps boxes.
void SetDetailQuantityInBox(TfrmBaseOrder &screen)
{
    const TModuleClass &module = *screen.MP;
    TClientDataSet &detail = *screen.dtsDetail;
    TField *inBox = RoleField(&detail, module.QuantityInBoxField);
    const int goodsNo = IntegerOf(detail, GoodsNoField);
    TBaseDataCache *cache = CacheOf(screen);
    // Does nothing unless boxes are enabled, the detail has the box field, a goods is set and a
    // cache exists.
    if (!module.DetailBoxEnabled || !inBox || goodsNo == 0 || !cache)
        return;
    QString partnerField, mappingCode;
    if (!GetGoodsMappingModule(module, partnerField, mappingCode))
        return;
    const TModuleClass *mapping = screen.Context().Metadata.Modules.GetModuleByCode(mappingCode);
    if (!mapping)
        return;
    TBaseDataRecordSet *rows = nullptr;
    // The mapping's cached table is synchronised before the lookup, so a mapping added since the
    // last load is found.
    cache->RefreshCachedBaseDataSet(mapping->ModuleNo, rows);
    const int partnerNo = IntegerOf(*screen.dtsMain, partnerField);
    if (partnerNo <= 0)
        return;
    // The mapping is keyed by partner and goods joined by a comma: partner 12 and goods 345 give
    // "12,345".
    const std::optional<uint32_t> row = cache->FindCachedRow(
        mapping->ModuleNo, QString::number(partnerNo) + u',' + QString::number(goodsNo), false, &rows);
    if (!row || !rows)
        return;
    // The mapping's own box field is used when it names one, otherwise the detail's field of that
    // role.
    const int column =
        rows->FieldIndex(mapping->QuantityInBoxField.isEmpty() ? module.QuantityInBoxField : mapping->QuantityInBoxField);
    if (column < 0 || rows->CellIsNull(*row, column))
        return;
    EditIfBrowsing(detail);
    inBox->SetAsVariant(rows->CellValue(*row, column));
}

// The new row's quantity: 1 for a row that holds a unique code, else the input quantity;
// 0 (and nothing written) without a quantity field.
TCurrency SetDetailQuantity(TfrmBaseOrder &screen, const TClientDataSet &record)
{
    TClientDataSet &detail = *screen.dtsDetail;
    TField *quantity = RoleField(&detail, screen.MP->QuantityField);
    if (!quantity)
        return {};
    const TField *unique = RoleField(&detail, UniqueCodeField);
    // This is why AddDetailByUniqueCode writes the code before filling the row: a row that already
    // holds a code gets 1 whatever the box says.
    const TCurrency value =
        unique && !unique->AsString().isEmpty() ? TCurrency::fromInt(1) : GetInputQuantity(screen, &record);
    EditIfBrowsing(detail);
    quantity->SetAsCurrency(value);
    return value;
}

// The goods' own tax rate, else the account set's default rate when that is above 0.
void SetDetailTaxRate(TfrmBaseOrder &screen)
{
    TClientDataSet &detail = *screen.dtsDetail;
    TBaseDataCache *cache = CacheOf(screen);
    const TModuleClass *goods = ModuleByCode(screen, u"frmGoods");
    if (!cache || !goods)
        return;
    TBaseDataRecordSet *rows = nullptr;
    const std::optional<uint32_t> row =
        cache->FindCachedRow(goods->ModuleNo, QString::number(IntegerOf(detail, GoodsNoField)), false, &rows);
    TField *rate = RoleField(&detail, screen.MP->TaxRateField);
    if (!row || !rows || !rate)
        return;
    const int column = rows->FieldIndex(u"TaxRate");
    // The goods' rate is copied as text, so it keeps the cached table's own value.
    const QString own = column >= 0 && !rows->CellIsNull(*row, column) ? rows->CellText(*row, column) : QString();
    if (!own.isEmpty()) {
        EditIfBrowsing(detail);
        rate->SetAsString(own);
        return;
    }
    // The account set's default applies only when it is above 0; otherwise the rate field is left
    // as it is.
    const TCurrency fallback =
        StrToCurrZero(GetSystemParameter(screen.Context().Call, QStringLiteral("DefaultTaxRate")).trimmed());
    if (fallback > TCurrency{}) {
        EditIfBrowsing(detail);
        rate->SetAsCurrency(fallback);
    }
}

// The module field of the detail that shows the item whose key is in keyField, preferring
// one that refers to the item module.
TModuleFieldClass *DetailReferenceField(TfrmBaseOrder &screen, const TModuleClass &items, const QString &keyField)
{
    TModuleFieldClass *found = nullptr;
    // Key names match case-insensitively; a field referring to the item module wins at once, else
    // the first match is kept.
    for (TModuleFieldClass *field : screen.Context().Metadata.Fields.TableFields(screen.MP->ModuleNo, 2)) {
        if (field->KeyFieldName.compare(keyField, Qt::CaseInsensitive) != 0)
            continue;
        if (field->RefModuleNo == items.ModuleNo)
            return field;
        if (!found)
            found = field;
    }
    return found;
}

// The module of the goods records the detail refers to through "GoodsNo".
const TModuleClass *DetailGoodsModule(TfrmBaseOrder &screen)
{
    TModuleFieldClass *field = nullptr;
    const TModuleMetadata &md = screen.Context().Metadata;
    if (md.Fields.FindModuleFieldByKeyFieldName(screen.MP->ModuleNo, 2, GoodsNoField, field) && field &&
        field->RefModuleNo > 0)
        return md.Modules.GetModuleByNo(field->RefModuleNo);
    // Without a GoodsNo field that refers to some module, the goods module itself is used.
    return ModuleByCode(screen, u"frmGoods");
}

// What the goods picker searches for after a typed SKU that names no SKU. The picker's box
// takes goods codes, which a SKU text only begins with, so the text itself finds nothing:
// - the longest leading part of the text, cut at a "-", that is a goods code ("G001-99-XL"
//   names goods G001: a colour or size it has no SKU of);
// - else the goods of the SKUs that begin with the text, when they all belong to one goods (a
//   SKU typed in part, "ABC-R" of "ABC-RED");
// - else the text up to its first "-" (a goods code begun, "G00-X"), so the box finds what
//   the text still can.
QString GoodsSearchTextOfSKU(TfrmBaseOrder &screen, const QString &sku)
{
    const TModuleClass *goods = ModuleByCode(screen, u"frmGoods");
    TBaseDataCache *cache = CacheOf(screen);
    if (!goods || !cache)
        return sku;
    QString key;
    // Cuts at the last dash each time: "G001-99-XL" tries "G001-99-XL", then "G001-99", then
    // "G001"; a text whose only dash is its first character is tried whole and no further.
    for (QString part = sku; !part.isEmpty();) {
        if (cache->GetCachedKeyByCode(goods->ModuleNo, part, false, key))
            return cache->CachedFieldValue(goods->ModuleNo, key, goods->PrimaryCodeField);
        const qsizetype dash = part.lastIndexOf(u'-');
        if (dash <= 0)
            break;
        part.truncate(dash);
    }
    TBaseDataRecordSet *skus = nullptr;
    if (cache->GetCachedBaseDataSetByCode(QStringLiteral("frmGoodsSKU"), skus) > 0 && skus && skus->Active()) {
        const int skuColumn = skus->FieldIndex(u"SKU");
        const int goodsColumn = skus->FieldIndex(GoodsNoField);
        QString only;
        bool several = false;
        if (skuColumn >= 0 && goodsColumn >= 0)
            for (const uint32_t row : skus->NaturalRows()) {
                if (!skus->CellText(row, skuColumn).startsWith(sku, Qt::CaseInsensitive))
                    continue;
                const QString goodsNo = skus->CellText(row, goodsColumn);
                // Set as soon as a second, different goods appears among matching SKUs, which ends
                // the scan; SKUs of one goods only leave it false.
                several = !only.isEmpty() && goodsNo != only;
                if (several)
                    break;
                only = goodsNo;
            }
        if (!only.isEmpty() && !several) {
            const QString code = cache->CachedFieldValue(goods->ModuleNo, only, goods->PrimaryCodeField);
            if (!code.isEmpty())
                return code;
        }
    }
    // "G00-X" gives "G00"; a text with no dash, or one that starts with a dash, is returned whole.
    const qsizetype dash = sku.indexOf(u'-');
    return dash > 0 ? sku.left(dash) : sku;
}

TCurrency SelectDetailSKUs(TfrmBaseOrder &screen, const QString &searchText)
{
    const TModuleClass *items = DetailItemModule(screen);
    if (!items)
        return {};
    TAppContext &context = screen.Context();
    TClientDataSet chosen;
    // When the order's detail uses gifts, only gift items are offered.
    if (!SelectBaseDataRecordsToDataSet(context, items->ModuleNo, chosen,
                                        screen.MP->ModuleDetailUseGift ? QStringLiteral("IsGift=1") : QString(),
                                        nullptr, searchText))
        return {};
    const QString caption = QuantityCaption(screen);
    TCurrency added;
    for (chosen.First(); !chosen.Eof(); chosen.Next()) {
        TClientDataSet *result = nullptr;
        // Each chosen goods gets its own colour/size quantity dialog; one cancelled or left empty
        // is skipped, and the rest are still asked.
        if (!ShowInputGoodsColorSizeQuantity(context, IntegerOf(chosen, GoodsNoField), true, nullptr, caption,
                                             &result) ||
            !result || !result->Active())
            continue;
        for (result->First(); !result->Eof(); result->Next())
            added = Plus(added, AddDetailFromSKURecord(screen, *result));
    }
    return added;
}

TCurrency SelectDetailUniqueCodes(TfrmBaseOrder &screen)
{
    const TModuleClass *codes = ModuleByCode(screen, u"frmGoodsUniqueCode");
    TClientDataSet chosen;
    if (!codes || !SelectBaseDataRecordsToDataSet(screen.Context(), codes->ModuleNo, chosen))
        return {};
    TCurrency added;
    for (chosen.First(); !chosen.Eof(); chosen.Next())
        added = Plus(added, AddDetailByUniqueCode(screen, GetFieldText(chosen, UniqueCodeField), false));
    return added;
}

TCurrency SelectDetailKeys(TfrmBaseOrder &screen, const QString &amountField, const QString &searchText)
{
    const TModuleClass *items = DetailItemModule(screen);
    TClientDataSet chosen;
    if (!items || !SelectBaseDataRecordsToDataSet(screen.Context(), items->ModuleNo, chosen, QString(), nullptr,
                                                  searchText))
        return {};
    TCurrency added;
    for (chosen.First(); !chosen.Eof(); chosen.Next())
        added = Plus(added, AddDetailByKey(screen, *items, screen.DetailInputKeyField,
                                           JoinedFieldTexts(chosen, items->PrimaryKeyField), amountField));
    return added;
}

} // namespace

TCurrency GetInputQuantity(TfrmBaseOrder &screen, const TClientDataSet *sourceRow)
{
    // A source row's nonzero quantity wins, so dialog results keep their own amounts.
    if (const TField *given = RoleField(sourceRow, SourceQuantityField); given && !given->IsNull()) {
        const TCurrency value = given->AsCurrency();
        if (value != TCurrency{})
            return value;
    }
    TCurrency typed;
    if (screen.edtQuantity)
        typed = TCurrency::fromString(screen.edtQuantity->text().trimmed()).value_or(TCurrency::fromInt(1));
    // The result is never zero: source 0 and box "2.5" give 2.5, box "0" or an absent box gives 1,
    // and a source quantity of 3 gives 3.
    return typed == TCurrency{} ? TCurrency::fromInt(1) : typed;
}

// Expects the detail to be on a freshly appended row. Fills it in order: goods, colour and size,
// box quantity, reference fields from the cache, price and discount, quantity, price-includes-tax
// default, tax rate, then the parent order's terms, and posts it at the end.
TCurrency FillDetailFromGoodsRecord(TfrmBaseOrder &screen, const TClientDataSet &record)
{
    if (!DetailReady(screen))
        return {};
    const TModuleClass &module = *screen.MP;
    TClientDataSet &detail = *screen.dtsDetail;
    for (const QString &name : {GoodsNoField, ColorNoField, SizeNoField})
        CopyFieldValue(record, detail, name);
    SetDetailQuantityInBox(screen);
    if (TBaseDataCache *cache = CacheOf(screen))
        TReferenceFiller(*cache).FillRecordReferenceFields(module, 2, detail, screen.dtsMain);
    if (module.IsManufactureOrder)
        screen.MasterSetManufactureProductNoField();
    // The server price is looked up by the row's key text, the detail's key fields of the source
    // record joined by commas.
    ApplyServerDetailPrice(screen, JoinedFieldTexts(record, module.DetailUseKeyField));
    ApplyDetailDiscountRate(screen, IntegerOf(detail, GoodsNoField));
    const TCurrency quantity = SetDetailQuantity(screen, record);
    // Every new row starts with the system's price-includes-tax default, whatever the goods says.
    if (TField *includesTax = RoleField(&detail, module.PriceIncludeTaxField)) {
        const bool byDefault =
            TextToBool(GetSystemParameter(screen.Context().Call, QStringLiteral("PriceIncludeTaxByDefault")).trimmed());
        EditIfBrowsing(detail);
        includesTax->SetAsBoolean(byDefault);
    }
    SetDetailTaxRate(screen);
    // In a return of a named order the row's terms are those the item was sold at.
    ApplyParentRowTerms(screen);
    PostIfEditing(detail);
    return quantity;
}

TCurrency AddDetailFromSKURecord(TfrmBaseOrder &screen, const TClientDataSet &record)
{
    TBaseDataCache *cache = CacheOf(screen);
    // Works only when the detail is open and a goods module can be found for it; otherwise nothing
    // is added.
    const TModuleClass *goods = DetailReady(screen) ? DetailGoodsModule(screen) : nullptr;
    if (!cache || !goods)
        return {};
    const TModuleClass &module = *screen.MP;
    TClientDataSet &detail = *screen.dtsDetail;
    TBaseDataRecordSet *goodsRows = nullptr;
    const std::optional<uint32_t> goodsRow =
        cache->FindCachedRow(goods->ModuleNo, QString::number(IntegerOf(record, GoodsNoField)), false, &goodsRows);
    if (!goodsRow || !goodsRows)
        return {};

    // Goods with a shelf life are entered with their production date; rows of one SKU with
    // different dates are different rows.
    const int enabled = goodsRows->FieldIndex(u"ShelfLifeEnabled");
    const int days = goodsRows->FieldIndex(u"ShelfLifeDays");
    const int shelfLifeDays = days >= 0 && !goodsRows->CellIsNull(*goodsRow, days)
                                  ? goodsRows->CellValue(*goodsRow, days).toInt()
                                  : 0;
    // A date is asked for only when the goods enables shelf life with a positive number of days
    // and the detail has a production date column.
    const bool askDate = enabled >= 0 && !goodsRows->CellIsNull(*goodsRow, enabled) &&
                         goodsRows->CellValue(*goodsRow, enabled).toBool() && shelfLifeDays > 0 &&
                         detail.FindField(ProductionDateField);
    QDate productionDate;
    // A cancelled date dialog adds nothing and returns 0.
    if (askDate && !InputProductionDate(screen.Context(), shelfLifeDays, productionDate))
        return {};
    // The zero date is only a placeholder; it is read only when a date was asked for.
    const TDateTime productionDay = askDate ? DateTimeFromQDate(productionDate) : TDateTime(0);

    if (screen.ckbSuperposeSameSKU && screen.ckbSuperposeSameSKU->isChecked()) {
        // The locate keys are separated by semicolons, and the values follow in the same order.
        QString keyFields = GoodsNoField + u';' + ColorNoField + u';' + SizeNoField;
        QVariantList keyValues;
        for (const QString &name : {GoodsNoField, ColorNoField, SizeNoField}) {
            const TField *field = RoleField(&record, name);
            keyValues << (field ? field->AsVariant() : QVariant());
        }
        if (askDate) {
            keyFields += u';' + ProductionDateField;
            keyValues << QVariant(productionDay);
        }
        // A row holding a unique code stands for that one item: nothing adds to it.
        if (detail.FindField(UniqueCodeField)) {
            keyFields += u';' + UniqueCodeField;
            // The null value matches only rows whose unique code is empty.
            keyValues << QVariant();
        }
        if (detail.FindField(GoodsNoField) && detail.FindField(ColorNoField) && detail.FindField(SizeNoField) &&
            detail.Locate(keyFields, keyValues, TLocateOption::CaseInsensitive)) {
            // Adding onto a found row: with 3 already on the row and an input quantity of 2, the
            // row holds 5 and 2 is returned.
            const TCurrency added = GetInputQuantity(screen, &record);
            if (TField *quantity = RoleField(&detail, module.QuantityField)) {
                EditIfBrowsing(detail);
                quantity->SetAsCurrency(Plus(quantity->IsNull() ? TCurrency{} : quantity->AsCurrency(), added));
                PostIfEditing(detail);
            }
            return added;
        }
    }

    // A new row needs the single-detail rule hint to pass and the module to allow adding rows.
    if (!ShowSingleDetailRuleHint(screen, GetFieldText(record, screen.DetailInputKeyField)) || !module.CanAddDetail)
        return {};
    detail.Append();
    const TCurrency quantity = FillDetailFromGoodsRecord(screen, record);
    if (askDate) {
        EditIfBrowsing(detail);
        // The date is written after the row is filled and posted, so the row is edited again to
        // hold it.
        detail.FieldByName(ProductionDateField).SetAsDateTime(productionDay);
        PostIfEditing(detail);
    }
    return quantity;
}

TCurrency AddDetailBySKUCode(TfrmBaseOrder &screen, const QString &sku)
{
    TBaseDataCache *cache = CacheOf(screen);
    const TModuleClass *skus = ModuleByCode(screen, u"frmGoodsSKU");
    if (!cache || !skus || !DetailReady(screen))
        return {};
    // Synchronised first (only what changed since the last time), then found through the
    // case-folded index of the SKU column.
    TBaseDataRecordSet *rows = nullptr;
    const std::optional<uint32_t> row =
        cache->FindCachedRowByText(skus->ModuleNo, QStringLiteral("SKU"), sku, true, &rows);
    if (!row || !rows)
        return {};
    TClientDataSet record;
    // The SKU row is copied out because adding the detail may synchronise the cache and move or
    // rewrite the row that was found.
    CopyCachedRow(*rows, *row, record);
    return AddDetailFromSKURecord(screen, record);
}

TCurrency AddDetailByUniqueCode(TfrmBaseOrder &screen, const QString &code, bool forceRefresh)
{
    TBaseDataCache *cache = CacheOf(screen);
    const TModuleClass *codes = ModuleByCode(screen, u"frmGoodsUniqueCode");
    // Unique codes are handled only when the account set enables them; an empty code adds nothing.
    if (!screen.Context().State.UniqueCodeEnabled || !cache || !codes || !DetailReady(screen) || code.isEmpty())
        return {};
    const TModuleClass &module = *screen.MP;
    TClientDataSet &detail = *screen.dtsDetail;
    TField *unique = detail.FindField(UniqueCodeField);
    // A code already on the order, in any letter case, is refused with a hint and adds nothing.
    if (unique && detail.FindRecord(UniqueCodeField, QVariantList{code}, TLocateOption::CaseInsensitive) >= 0) {
        ShowHintMessage(Tx(u"该商品的唯一码已经存在于本单据的明细列表中。"));
        return {};
    }
    TBaseDataRecordSet *rows = nullptr;
    const std::optional<uint32_t> row = cache->FindCachedRowByText(codes->ModuleNo, UniqueCodeField, code, forceRefresh, &rows);
    if (!row || !rows)
        return {};
    TClientDataSet record;
    CopyCachedRow(*rows, *row, record);
    // The code as the unique-code table spells it.
    const QString stored = GetFieldText(record, UniqueCodeField);
    const QString value = stored.isEmpty() ? code : stored;

    // A row of the same goods, colour and size still without its code takes it, when the
    // user agrees.
    const QString keyText = JoinedFieldTexts(record, module.DetailUseKeyField);
    if (unique) {
        for (detail.First(); !detail.Eof(); detail.Next()) {
            // Rows that already hold a code, or whose key text differs, are passed over.
            if (!unique->AsString().isEmpty() || JoinedFieldTexts(detail, module.DetailUseKeyField) != keyText)
                continue;
            const QString question = QStringLiteral("【") + GetFieldText(detail, QStringLiteral("GoodsCode")) +
                                     QStringLiteral("】") + Tx(u"已存在") + LineSeparator + LineSeparator +
                                     Tx(u"是否要将唯一码填入该商品？");
            // A refusal moves on to the next matching row; when every match is refused, a new row
            // is appended below.
            if (!AskYesNo(question, Tx(u"填入")))
                continue;
            EditIfBrowsing(detail);
            unique->SetAsString(value);
            PostIfEditing(detail);
            return TCurrency::fromInt(1);
        }
    }
    detail.Append();
    // The code is written before the row is filled, so SetDetailQuantity gives this row a quantity
    // of 1.
    if (unique)
        unique->SetAsString(value);
    if (module.IsManufactureOrder)
        screen.MasterSetManufactureProductNoField();
    return FillDetailFromGoodsRecord(screen, record);
}

TCurrency AddDetailByKey(TfrmBaseOrder &screen, const TModuleClass &module, const QString &keyField,
                         const QString &key, const QString &amountField)
{
    TBaseDataCache *cache = CacheOf(screen);
    if (!cache || !DetailReady(screen) || key.isEmpty())
        return {};
    TClientDataSet &detail = *screen.dtsDetail;
    TField *amount = RoleField(&detail, amountField);
    // Adding up applies only when the setting is checked, the detail has the key column, and a row
    // with this key exists, matched regardless of case.
    if (screen.ckbSuperposeSameSKU && screen.ckbSuperposeSameSKU->isChecked() && RoleField(&detail, keyField) &&
        detail.Locate(keyField, QVariant(key), TLocateOption::CaseInsensitive)) {
        const TCurrency added = GetInputQuantity(screen);
        if (amount) {
            EditIfBrowsing(detail);
            amount->SetAsCurrency(Plus(amount->IsNull() ? TCurrency{} : amount->AsCurrency(), added));
            PostIfEditing(detail);
        }
        return added;
    }
    // Passing true synchronises the cache first; a key that is still unknown after that adds
    // nothing.
    if (!cache->FindCachedRow(module.ModuleNo, key, true))
        return {};
    detail.Append();
    // A registered reference field sets the key and its shown values through the reference editor;
    // without one, only the key column is written.
    if (TModuleFieldClass *field = DetailReferenceField(screen, module, keyField))
        TReferenceEditing(*cache, nullptr).ApplyReferenceSelection(detail, *field, key, module.ModuleNo);
    else if (TField *keyColumn = RoleField(&detail, keyField))
        keyColumn->SetAsString(key);
    if (screen.MP->IsManufactureOrder)
        screen.MasterSetManufactureProductNoField();
    ApplyServerDetailPrice(screen, key);
    // The discount takes the key as a number, so a key that is not a plain integer, such as a
    // joined "1,2", gives 0.
    ApplyDetailDiscountRate(screen, key.toInt());
    const TCurrency added = GetInputQuantity(screen);
    // A row without the amount field still gets added, and the input quantity is returned all the
    // same.
    if (amount) {
        EditIfBrowsing(detail);
        amount->SetAsCurrency(added);
    }
    PostIfEditing(detail);
    return added;
}

TCurrency AddDetailByCode(TfrmBaseOrder &screen, const TModuleClass &module, const QString &keyField,
                          const QString &code, const QString &amountField)
{
    TBaseDataCache *cache = CacheOf(screen);
    QString key;
    // The code is turned into a key in a synchronised cache; an unknown code adds nothing.
    if (!cache || !cache->GetCachedKeyByCode(module.ModuleNo, code, true, key))
        return {};
    return AddDetailByKey(screen, module, keyField, key, amountField);
}

TCurrency InputDetailItemByCode(TfrmBaseOrder &screen)
{
    // Only while the order is being edited; otherwise the screen's hint is shown and nothing is
    // added.
    if (!screen.ShowHint_IfNotInEditing() || !screen.MP || !screen.edtDetailItem)
        return {};
    const QString code = screen.edtDetailItem->text().trimmed();
    // The trimmed text is written back, so the box shows the code exactly as it was looked up.
    screen.edtDetailItem->setText(code);
    if (code.isEmpty())
        return {};
    const TModuleClass &module = *screen.MP;
    const TModuleClass *items = DetailItemModule(screen);
    TBaseDataCache *cache = CacheOf(screen);
    TCurrency added;
    // The module whose code the box takes, when the typed code names none of its records
    // (looked up in the cache just brought up to date); null otherwise.
    const TModuleClass *unknownIn = nullptr;
    if (module.ModuleUseTypeCode == u"Goods") {
        // Item 0 of the radio group is SKU and item 1 is unique code; any other index adds nothing
        // and leaves the box as it is.
        const int kind = screen.rdoCodeType ? screen.rdoCodeType->itemIndex() : 0;
        if (kind == 0) {
            added = AddDetailBySKUCode(screen, code);
            const TModuleClass *skus = ModuleByCode(screen, u"frmGoodsSKU");
            // The recheck does not refresh again, since AddDetailBySKUCode has just synchronised
            // the cache; only a SKU still missing counts as unknown, while a refused row does not.
            if (added == TCurrency{} && cache && skus &&
                !cache->FindCachedRowByText(skus->ModuleNo, QStringLiteral("SKU"), code, false))
                unknownIn = skus;
        } else if (kind == 1) {
            // Unique codes never set unknownIn, so a code that is not found gets no hint and the
            // picker opens without search text.
            added = AddDetailByUniqueCode(screen, code, true);
        } else {
            return {};
        }
    } else if (module.ModuleUseTypeCode == u"Account" || !module.QuantityField.isEmpty()) {
        const QString &amountField =
            module.ModuleUseTypeCode == u"Account" ? module.AccountPaymentAmountField : module.QuantityField;
        if (items)
            added = AddDetailByCode(screen, *items, screen.DetailInputKeyField, code, amountField);
        QString key;
        if (added == TCurrency{} && cache && items && !cache->GetCachedKeyByCode(items->ModuleNo, code, false, key))
            unknownIn = items;
    } else {
        return {};
    }
    // Nothing added (a code that names nothing, a refusal): the user picks instead. A code
    // that names nothing is said so first, and the picker opens searching for it (for an SKU,
    // for the goods it names).
    if (added == TCurrency{}) {
        if (unknownIn)
            ShowHintMessage(TranslateText(unknownIn->ModuleName) + QStringLiteral("【") + code + QStringLiteral("】") +
                            Tx(u"不存在。"));
        QString searchText;
        if (unknownIn)
            searchText = unknownIn->ModuleCode == u"frmGoodsSKU" ? GoodsSearchTextOfSKU(screen, code) : code;
        added = SelectDetailItems(screen, searchText);
    }
    // After any attempt that got this far, the box is refocused and emptied for the next code.
    screen.edtDetailItem->setFocus();
    screen.edtDetailItem->clear();
    return added;
}

TCurrency SelectDetailItems(TfrmBaseOrder &screen, const QString &searchText)
{
    if (!screen.MP || !screen.ShowHint_IfNotInEditing())
        return {};
    const TModuleClass &module = *screen.MP;
    // For goods the radio group chooses the picker; the unique-code picker takes no search text.
    if (module.ModuleUseTypeCode == u"Goods") {
        const int kind = screen.rdoCodeType ? screen.rdoCodeType->itemIndex() : 0;
        if (kind == 0)
            return SelectDetailSKUs(screen, searchText);
        if (kind == 1)
            return SelectDetailUniqueCodes(screen);
        return {};
    }
    const QString &keyField = screen.DetailInputKeyField;
    // Processes, materials and manufacture employees are picked by key and add to the quantity
    // field; this is checked before the account case.
    if (!keyField.isEmpty() && (keyField == u"ManufactureProcessNo" || keyField == u"MaterialNo" ||
                                keyField == module.ManufactureEmployeeNoField))
        return SelectDetailKeys(screen, module.QuantityField, searchText);
    if (module.ModuleUseTypeCode == u"Account")
        return SelectDetailKeys(screen, module.AccountPaymentAmountField, searchText);
    return {};
}

bool AddDetailRowsFromColorSizeInput(TfrmBaseOrder &screen)
{
    // Works on the goods of the current detail row; an empty detail or a row without goods does
    // nothing.
    if (!DetailReady(screen) || screen.dtsDetail->IsEmpty())
        return false;
    const TModuleClass &module = *screen.MP;
    TClientDataSet &detail = *screen.dtsDetail;
    const int goodsNo = IntegerOf(detail, GoodsNoField);
    if (goodsNo == 0)
        return false;
    // Rows with a production date or a unique code carry more than colour, size and quantity.
    const bool canEdit = screen.OrderIsInEditing() && !FlagOf(detail, QStringLiteral("ShelfLifeEnabled")) &&
                         !FlagOf(detail, QStringLiteral("UniqueCodeEnabled"));
    // The dialog is given the quantities this goods already has on the order.
    QStringList quantities;
    GetColorSizeQuantityList(detail, goodsNo, module.QuantityField, quantities);
    TClientDataSet *result = nullptr;
    // When the rows cannot be edited, the dialog is only shown and the detail stays unchanged; the
    // function still returns false.
    if (!ShowInputGoodsColorSizeQuantity(screen.Context(), goodsNo, canEdit, &quantities, QuantityCaption(screen),
                                         &result) ||
        !canEdit || !result || !result->Active())
        return false;

    // The dialog's rows are the whole new state of this goods: its rows start from 0 and take
    // the results (equal rows are found again when same SKUs add up).
    const auto ofThisGoods = [&] { return IntegerOf(detail, GoodsNoField) == goodsNo; };
    TField *quantity = RoleField(&detail, module.QuantityField);
    // Every row of this goods is set to 0 inside a quiet scope before the results are added.
    if (quantity) {
        TQuietScope quiet(detail);
        for (detail.First(); !detail.Eof(); detail.Next()) {
            if (!ofThisGoods())
                continue;
            EditIfBrowsing(detail);
            quantity->SetAsCurrency(TCurrency{});
            PostIfEditing(detail);
        }
    }
    // With same SKUs adding up, a result lands on its zeroed row; otherwise it is appended. For
    // red-M 3 and red-L 2 with a result of red-M 5, red-M ends at 5 and red-L at 0.
    for (result->First(); !result->Eof(); result->Next())
        AddDetailFromSKURecord(screen, *result);
    // Rows of this goods left at 0 or null are deleted from the last row to the first, so a
    // deletion does not shift rows not yet visited; without the right to delete rows, they stay at
    // 0.
    if (module.CanDeleteDetail && quantity) {
        TQuietScope quiet(detail);
        for (int recNo = detail.RecordCount(); recNo >= 1; --recNo) {
            detail.SetRecNo(recNo);
            if (ofThisGoods() && (quantity->IsNull() || quantity->AsCurrency() == TCurrency{}))
                detail.Delete();
        }
    }
    return true;
}
