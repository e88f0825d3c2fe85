#pragma once
// The derived columns of an order's detail rows written straight into the cells, for the
// whole-set reference fill: the price share, the shelf-life dates and the stock at hand, with
// the values FillPricePercentage, ApplyShelfLifeFields (from the production date) and
// FillCurrentInventoryQuantity give a row, without the row's Edit, field writes and Post.
// Opening an order of a thousand rows spent most of its time in those per-row steps (field
// lookups by name, texts made of keys) rather than in the values.
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/cachedkeyindex.h"
#include "metadata/cache/wholetuplerows.h"

#include <functional>
#include <unordered_map>
#include <vector>

class TDerivedCellsFill {
public:
    // Which of the three the whole-set fill asked for (the dataset has their columns).
    struct TWanted {
        bool Price = false, ShelfLife = false, Inventory = false;
    };
    TDerivedCellsFill(TBaseDataCache &cache, const TModuleClass &module, const TClientDataSet &dataSet,
                      const TClientDataSet *master, TWanted wanted);

    // Whether every written column takes its value in place (`writable` tells the fill's own
    // conditions: no handler, not read-only, no sort key), without a refusal part-way unless
    // `mayRefuse` (an amount into a decimal column of too few digits).
    bool Applies(const TClientDataSet &dataSet, bool mayRefuse,
                 const std::function<bool(const TField *)> &writable) const;
    // Writes a row's derived cells; `now` is the shelf-life's day of reference.
    void Fill(TClientDataSet &dataSet, uint32_t row, TDateTime now);
    bool NeedsNow() const { return m_wanted.ShelfLife; }
    // Whether filling reads the base-data cache (which is not shared between threads).
    bool ReadsCache() const { return m_wanted.ShelfLife || m_wanted.Inventory; }

private:
    // A key part read from the row's column or, when the row lacks it, the master's current
    // row (a constant for the fill).
    struct TKeyPart {
        int Column = -1;
        bool FromMaster = false;
        int64_t MasterValue = 0;
        QString MasterText;
    };
    bool keyPart(const TClientDataSet &dataSet, const TClientDataSet *master, const QString &name, TKeyPart &part);
    int64_t partValue(const TClientDataSet &dataSet, const TKeyPart &part, uint32_t row) const;
    QString partText(const TClientDataSet &dataSet, const TKeyPart &part, uint32_t row) const;
    TCurrency priceShare(const TDataSetStorage &st, uint32_t row) const;
    void fillPrice(TClientDataSet &dataSet, uint32_t row);
    void fillShelfLife(TClientDataSet &dataSet, uint32_t row, TDateTime now);
    void fillInventory(TClientDataSet &dataSet, uint32_t row);
    int shelfLifeDays(const TClientDataSet &dataSet, uint32_t row);

    TBaseDataCache &m_cache;
    TWanted m_wanted;
    // Price: the discount rate read, the share written.
    int m_discount = -1, m_percentage = -1;
    std::unordered_map<int64_t, uint32_t> m_shareRow; // the first row written, by share
    int64_t m_lastShare = 0;                          // the last row's share and its row there
    uint32_t m_lastShareRow = UINT32_MAX;
    // Shelf life: the production date read, the expiration date, remaining days and flag
    // written; the row's own shelf life, else its goods'.
    int m_production = -1, m_expiration = -1, m_remaining = -1, m_expired = -1, m_ownDays = -1, m_goods = -1;
    int32_t m_goodsModule = 0;
    std::unordered_map<int64_t, int> m_goodsDays; // by goods number
    // Stock: the warehouse and the detail's key fields, the quantity written; nothing is
    // written when a part is missing from both sets.
    int m_stock = -1;
    bool m_stockKeyed = false;
    int32_t m_inventoryModule = 0;
    QString m_inventoryQuantityField;
    std::vector<TKeyPart> m_stockKey; // the warehouse first
    // Every part a whole number (a number column or the master's): rows are known by their
    // numbers, and a row of a key met before copies the cell of the first row that had it.
    bool m_stockByNumber = false;
    TWholeTupleRows m_stockRowByKey;
    std::vector<int64_t> m_scratch;
    // A key met first is found by its numbers in the stock table's key index, its quantity
    // read from a plain column there, where that reads what the cache's lookup by key text
    // reads (settled at the first such key; null: by the key text).
    bool m_stockDirectSettled = false;
    TBaseDataCacheSlot *m_stockSlot = nullptr;
    int m_stockQuantityColumn = -1;
    void settleStockDirect();
    TCurrency stockOfNewKey(const TClientDataSet &dataSet, uint32_t row);
};
