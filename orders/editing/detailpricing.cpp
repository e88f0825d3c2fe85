#include "orders/editing/detailpricing.h"

#include "basedata/datarow.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"

#include <optional>

namespace {

// The field of the dataset named by a module role; null when the role is empty or the
// dataset lacks the field.
TField *RoleField(const TClientDataSet *dataSet, const QString &name)
{
    return dataSet && dataSet->Active() && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

TCurrency CurrencyOf(const TField *field)
{
    return field && !field->IsNull() ? field->AsCurrency() : TCurrency{};
}

// The value of the screen's quantity field on the current detail row (Null reads 0).
TCurrency RowQuantity(const TfrmBaseOrder &screen)
{
    return CurrencyOf(RoleField(screen.dtsDetail, screen.MP->QuantityField));
}

// The detail's field named by the module's PriceField; null without a module or the field.
TField *DetailPriceField(const TfrmBaseOrder &screen)
{
    return screen.MP ? RoleField(screen.dtsDetail, screen.MP->PriceField) : nullptr;
}

// Cells of the cached goods record, read by physical row.
struct TGoodsRow {
    const TBaseDataRecordSet &rows;
    uint32_t row;

    int column(const char *name) const { return rows.FieldIndex(QString::fromLatin1(name)); }
    bool isNull(int c) const { return c < 0 || rows.CellIsNull(row, c); }
    bool flag(const char *name) const
    {
        const int c = column(name);
        return !isNull(c) && rows.CellValue(row, c).toBool();
    }
    int integer(const char *name) const
    {
        const int c = column(name);
        return isNull(c) ? 0 : rows.CellValue(row, c).toInt();
    }
    TCurrency currency(const char *name) const
    {
        const int c = column(name);
        return isNull(c) ? TCurrency{} : TCurrency::fromString(rows.CellText(row, c)).value_or(TCurrency{});
    }
    TDateTime date(const char *name) const
    {
        const int c = column(name);
        return isNull(c) ? 0 : rows.CellDateTime(row, c).value_or(0);
    }
};

// The promotion fields of a cached goods record; not yet judged active.
GoodsPromotion PromotionOfRecord(const TBaseDataRecordSet &rows, uint32_t row)
{
    const TGoodsRow record{rows, row};
    GoodsPromotion promotion;
    promotion.GoodsNo = record.integer("GoodsNo");
    promotion.PromotionFlag = record.flag("PromotionFlag");
    promotion.PromotionTypeNo = record.integer("PromotionTypeNo");
    promotion.PromotionDiscountRate = record.currency("PromotionDiscountRate");
    promotion.PromotionPrice = record.currency("PromotionPrice");
    promotion.PromotionBeginDate = record.date("PromotionBeginDate");
    promotion.PromotionEndDate = record.date("PromotionEndDate");
    promotion.PromotionStartQuantity = record.currency("PromotionStartQuantity");
    promotion.Active = false;
    return promotion;
}

// Whole days: a promotion runs from the first moment of its first day to the last moment of
// its last day.
bool ActiveOn(const GoodsPromotion &promotion, TDateTime day, TCurrency quantity)
{
    const QString ymd = DateToYMDText(day);
    return promotion.PromotionFlag && promotion.PromotionTypeNo > 0 &&
           ymd >= DateToYMDText(promotion.PromotionBeginDate) && ymd <= DateToYMDText(promotion.PromotionEndDate) &&
           promotion.PromotionStartQuantity <= quantity;
}

// A money cell of a row read by position; nothing for Null.
std::optional<TCurrency> RowMoney(const TDataRow &row, const QString &field)
{
    if (field.isEmpty() || row.isNull(field))
        return std::nullopt;
    if (const std::optional<TCurrency> v = TCurrency::fromString(row.text(field).trimmed()))
        return v;
    return TCurrency::fromDouble(row.value(field).toDouble());
}

} // namespace

void ApplyServerDetailPrice(TfrmBaseOrder &screen, const QString &keyText)
{
    TField *price = DetailPriceField(screen);
    if (!price)
        return;
    const TModuleClass *module = screen.MP;
    TAppContext &context = screen.Context();
    const TModuleMetadata &md = context.Metadata;

    qint64 parentOrderNo = 0;
    if (module->ParentModuleNo > 0) {
        TField *parentOrder = RoleField(screen.dtsMain, module->ParentOrderNoField);
        if (!parentOrder)
            parentOrder = RoleField(screen.dtsMain, QStringLiteral("OrderNo"));
        if (parentOrder && !parentOrder->IsNull())
            parentOrderNo = parentOrder->AsLargeInt();
    }

    int partnerNo = 0;
    TModuleFieldClass *partnerModuleField = nullptr;
    TModuleClass *partnerModule = nullptr;
    bool customerSide = false;
    QString partnerField;
    if (GetPartnerFieldModule(md, *module, partnerModuleField, partnerModule, customerSide, partnerField))
        if (TField *partner = RoleField(screen.dtsMain, partnerField); partner && !partner->IsNull())
            partnerNo = partner->AsInteger();

    // A call that got no answer leaves the row's price as it was (Null on a new row): a
    // price of 0 would read as the server's own.
    TCurrency quoted;
    if (!TryCallInterfaceOrderDetailSetPrice(context.Call, module->ModuleNo, parentOrderNo, partnerNo, keyText,
                                             quoted))
        return;
    screen.dtsDetail->Edit();
    price->SetAsCurrency(quoted);
    // The price's own change rule may already have posted the row.
    PostIfEditing(*screen.dtsDetail);
}

void ApplyDetailPriceRule(TfrmBaseOrder &screen, int itemNo)
{
    TField *price = DetailPriceField(screen);
    if (!price)
        return;
    const TModuleClass *module = screen.MP;
    TAppContext &context = screen.Context();
    if (module->IsReturnModule) {
        const TModuleClass *parent = context.Metadata.Modules.GetModuleByNo(module->ParentModuleNo);
        TField *parentPrice = parent ? RoleField(screen.dtsDetail, parent->PriceField) : nullptr;
        if (!parentPrice)
            return;
        const QVariant value = parentPrice->AsVariant();
        screen.dtsDetail->Edit();
        price->SetAsVariant(value);
        return;
    }
    // The special price of a promotion is a shop's price: retail sales only.
    if (module->ModuleCode != u"frmRetailOrder")
        return;
    GoodsPromotion promotion;
    if (!GetActiveGoodsPromotion(context, itemNo, promotion, RowQuantity(screen)) || promotion.PromotionTypeNo != 20)
        return;
    screen.dtsDetail->Edit();
    price->SetAsCurrency(promotion.PromotionPrice);
}

void ApplyDetailDiscountRate(TfrmBaseOrder &screen, int itemNo)
{
    TModuleClass *module = screen.MP;
    if (!module || module->ModuleUseTypeCode != u"Goods")
        return;
    TField *rateField = RoleField(screen.dtsDetail, module->DiscountRateField);
    if (!rateField || !RoleField(screen.dtsMain, module->CustomerNoField))
        return;
    TCurrency rate = CurrencyOf(RoleField(screen.dtsMain, QStringLiteral("CustomerDiscountRate")));
    GoodsPromotion promotion;
    // Equal rates keep the customer's.
    if (GetActiveGoodsPromotion(screen.Context(), itemNo, promotion, RowQuantity(screen)) &&
        promotion.PromotionTypeNo == 10 && rate < promotion.PromotionDiscountRate)
        rate = promotion.PromotionDiscountRate;
    screen.dtsDetail->Edit();
    rateField->SetAsCurrency(rate);
}

bool GetActiveGoodsPromotion(TAppContext &context, int goodsNo, GoodsPromotion &promotion, TCurrency quantity)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const TModuleClass *goods = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"));
    if (!cache || !goods)
        return false;
    TBaseDataRecordSet *rows = nullptr;
    const std::optional<uint32_t> row = cache->FindCachedRow(goods->ModuleNo, QString::number(goodsNo), false, &rows);
    if (!row || !rows)
        return false;
    promotion = PromotionOfRecord(*rows, *row);
    // The date matters only to a promotion that could apply: typing rows of goods without
    // one asks nothing. Its date is the server's, by the offset to the server's clock read at
    // log-in, so no row waits for the server either.
    const bool couldApply = promotion.PromotionFlag && promotion.PromotionTypeNo > 0 &&
                            promotion.PromotionStartQuantity <= quantity;
    promotion.Active = couldApply && ActiveOn(promotion, ProgramClock().ServerNowByOffset(), quantity);
    return promotion.Active;
}

bool IsPromotionDetailCell(const TfrmBaseOrder &screen, const TDataRow &row, const QString &column)
{
    const TModuleClass *module = screen.MP;
    if (!module || module->ModuleUseTypeCode != u"Goods" || column.isEmpty())
        return false;
    const bool rateCell = column.compare(module->DiscountRateField, Qt::CaseInsensitive) == 0;
    // The special price is a retail sale's, as the price rule gives it.
    const bool priceCell = column.compare(module->PriceField, Qt::CaseInsensitive) == 0 &&
                           module->ModuleCode == u"frmRetailOrder" && !module->IsReturnModule;
    const TClientDataSet *master = screen.dtsMain;
    if ((!rateCell && !priceCell) || !master || !master->Active() || master->IsEmpty())
        return false;
    if (rateCell && !RoleField(master, module->CustomerNoField))
        return false;
    const std::optional<TCurrency> value = RowMoney(row, column);
    const QString key = row.text(screen.DetailInputKeyField.isEmpty() ? QStringLiteral("GoodsNo")
                                                                      : screen.DetailInputKeyField);
    if (!value || key.isEmpty())
        return false;

    // The cache as it stands: painting never asks the server.
    TBaseDataCache *cache = BaseFormCacheOf(screen.Context());
    const TModuleClass *goods = screen.Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"));
    const TBaseDataCacheSlot *slot = cache && goods ? cache->Slot(goods->ModuleNo) : nullptr;
    if (!slot || !slot->DataSet.Active() || slot->DataSet.IsEmpty())
        return false;
    const std::optional<uint32_t> found = slot->DataSetHash.Find(slot->DataSet.Storage(), key);
    if (!found)
        return false;
    const GoodsPromotion promotion = PromotionOfRecord(slot->DataSet, *found);

    // The order's own day: a stored order shows what was active when it was made.
    const TField *date = RoleField(master, QStringLiteral("OrderDate"));
    const TDateTime day = date && !date->IsNull() ? date->AsDateTime() : ServerDateTime();
    if (!ActiveOn(promotion, day, RowMoney(row, module->QuantityField).value_or(TCurrency{})))
        return false;
    if (priceCell)
        return promotion.PromotionTypeNo == 20 && *value == promotion.PromotionPrice;
    // Equal rates keep the customer's: only a rate above it is the promotion's.
    const TCurrency customerRate = CurrencyOf(RoleField(master, QStringLiteral("CustomerDiscountRate")));
    return promotion.PromotionTypeNo == 10 && *value == promotion.PromotionDiscountRate &&
           customerRate < promotion.PromotionDiscountRate;
}
