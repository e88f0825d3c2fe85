#include "metadata/cache/derivedcellsfill.h"

#include "foundation/numberfunctions.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/core/moduleroles.h"
#include "platform/dataset/cellvalue.h"

#include <cmath>
#include <limits>

namespace {

int columnOf(const TClientDataSet &dataSet, const char *name)
{
    const TField *f = dataSet.FindField(QLatin1String(name));
    return f ? f->Index() : -1;
}

bool isInteger(const TColumn &c)
{
    return c.storage() == TStorageClass::Int32 || c.storage() == TStorageClass::Int64;
}

// A cell's whole number as the record routines read it: its text as a number, 0 for null.
int64_t cellInt(const TDataSetStorage &st, int column, uint32_t row)
{
    const TColumn &c = st.columns[size_t(column)];
    if (c.isNull(row))
        return 0;
    if (c.storage() == TStorageClass::Int32)
        return c.int32At(row);
    if (c.storage() == TStorageClass::Int64)
        return c.int64At(row);
    return TCellValue::text(c, row, st.defs[column].DataType).toLongLong();
}

// A decimal of `scale` (0 to 4) places as ten-thousandths; false when that leaves 64 bits.
bool decimalAsCurrency(__int128 unscaled, int scale, __int128 &raw)
{
    const auto fits = [](__int128 v) {
        return v <= std::numeric_limits<int64_t>::max() && v >= std::numeric_limits<int64_t>::min();
    };
    raw = unscaled;
    for (int s = scale; s < 4 && fits(raw); ++s)
        raw *= 10;
    return fits(raw);
}

// A cell's amount as StrToCurrZero reads its text, 0 for null. An amount of at most four
// decimals is its text's amount exactly; others go through the text.
TCurrency cellCurrency(const TDataSetStorage &st, int column, uint32_t row)
{
    const TColumn &c = st.columns[size_t(column)];
    if (c.isNull(row))
        return TCurrency();
    __int128 raw = 0;
    if (c.storage() == TStorageClass::Currency)
        return TCurrency::fromRaw(c.int64At(row));
    if (c.storage() == TStorageClass::Decimal && c.scale() >= 0 && c.scale() <= 4 &&
        decimalAsCurrency(c.decimalAt(row), c.scale(), raw))
        return TCurrency::fromRaw(int64_t(raw));
    return StrToCurrZero(TCellValue::text(c, row, st.defs[column].DataType));
}

} // namespace

TDerivedCellsFill::TDerivedCellsFill(TBaseDataCache &cache, const TModuleClass &module, const TClientDataSet &dataSet,
                                     const TClientDataSet *master, TWanted wanted)
    : m_cache(cache), m_wanted(wanted)
{
    if (m_wanted.Price) {
        const TField *rate = module.DiscountRateField.isEmpty() ? nullptr : dataSet.FindField(module.DiscountRateField);
        m_discount = rate ? rate->Index() : -1;
        m_percentage = columnOf(dataSet, "PricePercentage");
        m_wanted.Price = m_discount >= 0 && m_percentage >= 0;
    }
    if (m_wanted.ShelfLife) {
        m_production = columnOf(dataSet, "ProductionDate");
        m_expiration = columnOf(dataSet, "ExpirationDate");
        m_remaining = columnOf(dataSet, "ShelfLifeRemainingDays");
        m_expired = columnOf(dataSet, "ExpirationFlag");
        m_ownDays = columnOf(dataSet, "ShelfLifeDays");
        m_goods = columnOf(dataSet, "GoodsNo");
        m_goodsModule = cache.Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
        m_wanted.ShelfLife = m_production >= 0;
    }
    if (m_wanted.Inventory) {
        m_stock = columnOf(dataSet, "CurrentInventoryQuantity");
        TModuleClass *inventory = nullptr;
        m_wanted.Inventory = m_stock >= 0 && GetInventoryModule(cache.Metadata(), module, inventory);
        if (m_wanted.Inventory) {
            m_inventoryModule = inventory->ModuleNo;
            m_inventoryQuantityField = inventory->InventoryQuantityField;
            TKeyPart part;
            m_stockKeyed = !module.DetailUseKeyField.isEmpty() && keyPart(dataSet, master, module.WarehouseNoField, part);
            m_stockKey.push_back(part);
            for (const QString &name : module.DetailUseKeyField.split(u',')) {
                if (!m_stockKeyed)
                    break;
                m_stockKeyed = keyPart(dataSet, master, name, part);
                m_stockKey.push_back(part);
            }
            m_stockByNumber = m_stockKeyed;
            for (const TKeyPart &p : m_stockKey)
                m_stockByNumber = m_stockByNumber && (p.FromMaster || isInteger(dataSet.Storage().columns[size_t(p.Column)]));
        }
    }
}

bool TDerivedCellsFill::keyPart(const TClientDataSet &dataSet, const TClientDataSet *master, const QString &name,
                                TKeyPart &part)
{
    part = TKeyPart();
    if (name.isEmpty())
        return false;
    if (const TField *f = dataSet.FindField(name)) {
        part.Column = f->Index();
        return true;
    }
    const TField *f = master ? master->FindField(name) : nullptr;
    if (!f)
        return false;
    part.FromMaster = true;
    part.MasterText = f->AsString();
    part.MasterValue = f->IsNull() ? 0 : part.MasterText.toLongLong();
    return true;
}

int64_t TDerivedCellsFill::partValue(const TClientDataSet &dataSet, const TKeyPart &part, uint32_t row) const
{
    return part.FromMaster ? part.MasterValue : cellInt(dataSet.Storage(), part.Column, row);
}

QString TDerivedCellsFill::partText(const TClientDataSet &dataSet, const TKeyPart &part, uint32_t row) const
{
    if (part.FromMaster)
        return part.MasterText;
    const TDataSetStorage &st = dataSet.Storage();
    return TCellValue::text(st.columns[size_t(part.Column)], row, st.defs[part.Column].DataType);
}

bool TDerivedCellsFill::Applies(const TClientDataSet &dataSet, bool mayRefuse,
                                const std::function<bool(const TField *)> &writable) const
{
    const TDataSetStorage &st = dataSet.Storage();
    const auto target = [&](int column, TStorageClass storage) {
        return column < 0 || (writable(&dataSet.Fields(column)) && st.columns[size_t(column)].storage() == storage);
    };
    // An amount: exact in a currency column, refused by a decimal column of too few digits.
    const auto amount = [&](int column) {
        return target(column, TStorageClass::Currency) || (mayRefuse && target(column, TStorageClass::Decimal));
    };
    // The price share also goes into a floating column, and into a decimal column that every
    // row's share fits (one that does not is refused there, record by record, as before).
    const auto shareFits = [&] {
        const TColumn &column = st.columns[size_t(m_percentage)];
        const int precision = st.defs[m_percentage].Precision;
        if (precision <= 0 || precision > 38)
            return true;
        __int128 limit = 1;
        for (int i = 0; i < precision; ++i)
            limit *= 10;
        for (int pos = 0, n = dataSet.ViewCount(); pos < n; ++pos) {
            const TCurrency share = priceShare(st, dataSet.PhysicalRowAt(pos));
            const __int128 unscaled = TDecimal{share.raw, 4}.rescaled(column.scale()).unscaled;
            if (unscaled >= limit || unscaled <= -limit)
                return false;
        }
        return true;
    };
    if (m_wanted.Price && !amount(m_percentage) && !target(m_percentage, TStorageClass::Double) &&
        !(target(m_percentage, TStorageClass::Decimal) && shareFits()))
        return false;
    if (m_wanted.ShelfLife) {
        // The production date is read as a date: a text there could refuse part-way.
        if (st.columns[size_t(m_production)].storage() != TStorageClass::Double ||
            !target(m_expiration, TStorageClass::Double) || !target(m_expired, TStorageClass::Bool))
            return false;
        if (m_remaining >= 0 && (!writable(&dataSet.Fields(m_remaining)) ||
                                 (st.defs[m_remaining].DataType != TFieldType::Integer &&
                                  st.defs[m_remaining].DataType != TFieldType::Largeint)))
            return false;
    }
    if (m_wanted.Inventory && !amount(m_stock))
        return false;
    return true;
}

void TDerivedCellsFill::Fill(TClientDataSet &dataSet, uint32_t row, TDateTime now)
{
    if (m_wanted.Price)
        fillPrice(dataSet, row);
    if (m_wanted.ShelfLife)
        fillShelfLife(dataSet, row, now);
    if (m_wanted.Inventory)
        fillInventory(dataSet, row);
}

TCurrency TDerivedCellsFill::priceShare(const TDataSetStorage &st, uint32_t row) const
{
    const TCurrency discount = cellCurrency(st, m_discount, row);
    return TCurrency::fromRaw(TCurrency::fromInt(100).raw - discount.raw);
}

void TDerivedCellsFill::fillPrice(TClientDataSet &dataSet, uint32_t row)
{
    const TDataSetStorage &st = dataSet.Storage();
    const TCurrency share = priceShare(st, row);
    TColumn &column = dataSet.ColumnForDirectWrite(m_percentage);
    // An order's rows share a few discounts: writing a currency into a decimal column cost
    // several times the copy of the cell first written with the same share. Most rows have
    // the share of the row before.
    if (m_lastShareRow != UINT32_MAX && share.raw == m_lastShare) {
        column.copyValue(row, column, m_lastShareRow);
        return;
    }
    const auto known = m_shareRow.find(share.raw);
    m_lastShare = share.raw;
    if (known != m_shareRow.end()) {
        m_lastShareRow = known->second;
        column.copyValue(row, column, known->second);
        return;
    }
    TCellValue::setCurrency(column, row, st.defs[m_percentage], share);
    m_shareRow.emplace(share.raw, row);
    m_lastShareRow = row;
}

int TDerivedCellsFill::shelfLifeDays(const TClientDataSet &dataSet, uint32_t row)
{
    const TDataSetStorage &st = dataSet.Storage();
    const int own = m_ownDays >= 0 ? int(cellInt(st, m_ownDays, row)) : 0;
    if (own > 0)
        return own;
    const int64_t goods = m_goods >= 0 ? cellInt(st, m_goods, row) : 0;
    if (goods == 0 || m_goodsModule <= 0)
        return 0;
    // The goods' number and its text name the same record only for a number column.
    const bool byNumber = isInteger(st.columns[size_t(m_goods)]);
    if (byNumber) {
        const auto known = m_goodsDays.find(goods);
        if (known != m_goodsDays.end())
            return known->second;
    }
    const int days =
        m_cache
            .CachedFieldValue(m_goodsModule,
                              TCellValue::text(st.columns[size_t(m_goods)], row, st.defs[m_goods].DataType),
                              QStringLiteral("ShelfLifeDays"))
            .toInt();
    if (byNumber)
        m_goodsDays.emplace(goods, days);
    return days;
}

void TDerivedCellsFill::fillShelfLife(TClientDataSet &dataSet, uint32_t row, TDateTime now)
{
    const TDataSetStorage &st = dataSet.Storage();
    const TColumn &production = st.columns[size_t(m_production)];
    // Without a production date the days change nothing written: they are not looked up.
    const int days = m_expiration >= 0 && !production.isNull(row) ? shelfLifeDays(dataSet, row) : 0;
    if (days > 0) {
        const TShelfLifeDates dates =
            ShelfLifeDatesFrom(days, true, std::floor(TCellValue::toDouble(production, row, st.defs[m_production])), now);
        const TFieldDef &expirationDef = st.defs[m_expiration];
        TCellValue::setDouble(dataSet.ColumnForDirectWrite(m_expiration), row, expirationDef,
                              expirationDef.DataType == TFieldType::Date ? std::trunc(dates.expirationDate)
                                                                         : dates.expirationDate);
        if (m_remaining >= 0) {
            TColumn &remaining = dataSet.ColumnForDirectWrite(m_remaining);
            if (dates.remainingDays > 0)
                TCellValue::setInt64(remaining, row, st.defs[m_remaining], dates.remainingDays);
            else
                remaining.setNull(row);
        }
        if (m_expired >= 0)
            TCellValue::setBool(dataSet.ColumnForDirectWrite(m_expired), row, st.defs[m_expired],
                                dates.remainingDays < 0);
        return;
    }
    if (m_remaining >= 0)
        dataSet.ColumnForDirectWrite(m_remaining).setNull(row);
    if (m_expired >= 0)
        dataSet.ColumnForDirectWrite(m_expired).setNull(row);
}

void TDerivedCellsFill::fillInventory(TClientDataSet &dataSet, uint32_t row)
{
    if (!m_stockKeyed)
        return;
    const TDataSetStorage &st = dataSet.Storage();
    // The key's numbers, read straight from whole-number columns (most parts are: goods,
    // colour, size), each row of a thousand-row order reading three or four.
    m_scratch.resize(m_stockKey.size());
    for (size_t i = 0; i < m_stockKey.size(); ++i) {
        const TKeyPart &part = m_stockKey[i];
        int64_t value = part.MasterValue;
        if (!part.FromMaster) {
            const TColumn &c = st.columns[size_t(part.Column)];
            value = c.isNull(row)                           ? 0
                    : c.storage() == TStorageClass::Int32 ? c.int32At(row)
                                                          : cellInt(st, part.Column, row);
        }
        if (value == 0)
            return;
        m_scratch[i] = value;
    }
    TColumn &column = dataSet.ColumnForDirectWrite(m_stock);
    if (m_stockByNumber) {
        // The rows of an order repeat their goods, colours and sizes without coming in runs:
        // each key is looked up once and its other rows take the cell written for the first.
        if (const uint32_t *known = m_stockRowByKey.Find(m_scratch)) {
            column.copyValue(row, column, *known);
            return;
        }
    }
    TCellValue::setCurrency(column, row, st.defs[m_stock], stockOfNewKey(dataSet, row));
    if (m_stockByNumber)
        m_stockRowByKey.Add(m_scratch, row);
}

void TDerivedCellsFill::settleStockDirect()
{
    m_stockDirectSettled = true;
    if (!m_stockByNumber)
        return;
    // A master's part whose text is not its number's plain digits names another key text.
    for (const TKeyPart &part : m_stockKey)
        if (part.FromMaster && part.MasterText != QString::number(part.MasterValue))
            return;
    TBaseDataCacheSlot *slot = m_cache.Slot(m_inventoryModule);
    if (!slot || !slot->DataSet.Active())
        return;
    // A registered field that is no reference is read from its own column; anything else is
    // resolved by the cache.
    const TModuleMetadata &md = m_cache.Metadata();
    const TModuleFieldClass *field = md.Fields.GetModuleField(m_inventoryModule, 1, m_inventoryQuantityField);
    if (!field || (field->RefModuleNo > 0 && md.Modules.GetModuleByNo(field->RefModuleNo)))
        return;
    m_stockQuantityColumn = slot->DataSet.FieldIndex(m_inventoryQuantityField);
    if (m_stockQuantityColumn >= 0)
        m_stockSlot = slot;
}

// The stock at hand of the row's key, in m_scratch, met for the first time in this fill.
TCurrency TDerivedCellsFill::stockOfNewKey(const TClientDataSet &dataSet, uint32_t row)
{
    if (!m_stockDirectSettled)
        settleStockDirect();
    if (m_stockSlot) {
        const TBaseDataRecordSet &stock = m_stockSlot->DataSet;
        const std::optional<uint32_t> at =
            stock.IsEmpty() ? std::nullopt
                            : m_stockSlot->DataSetHash.FindWholeTuple(stock.Storage(), m_scratch.data(), m_scratch.size());
        return at ? cellCurrency(stock.Storage(), m_stockQuantityColumn, *at) : TCurrency();
    }
    QString key = partText(dataSet, m_stockKey.front(), row);
    for (size_t i = 1; i < m_stockKey.size(); ++i) {
        key += u',';
        key += partText(dataSet, m_stockKey[i], row);
    }
    return StrToCurrZero(m_cache.CachedFieldValue(m_inventoryModule, key, m_inventoryQuantityField));
}
