#pragma once
// Filling the reference columns of fetched rows from the base-data cache. Rows from the
// server carry their reference columns empty and no derived columns; after every load the
// screens fill, per row: every reference field (the name of an order's customer, the type
// name of a goods row, through as many modules as the chain crosses), every
// sum-from-module field (a list of values from a two-key module) and the derived columns.
//
// The lookup plan of a module table (which cached table, which key column, which column to
// read at each step) is built on the table's first fill and kept with the cache (fillers
// are made for one fill each); it points into the cache's slots, so setting the slots up
// again drops the plans.
#include "metadata/cache/basedatacache.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

// One step of the chain of one reference field.
struct TRForeignModuleFieldDataset {
    TBaseDataCacheSlot *Slot = nullptr; // the referenced module's cached table and key index
    QString FieldName;                  // the reference column being filled (same in every step)
    QString OriField;                   // the column to read in this step's module
    QString KeyField;                   // the column, in the previous row, holding the key into it
    bool IsTranslate = false;           // read the language column at the end of the chain
    QString FieldName_InLanguage;
};
using TRForeignModuleFieldDataset_Group = std::vector<TRForeignModuleFieldDataset>;
using TRForeignModuleFieldDataset_GroupList = std::vector<TRForeignModuleFieldDataset_Group>;

// The source of one sum-from-module field.
struct TRSumFromModuleFieldDataset {
    TBaseDataCacheSlot *Slot = nullptr;
    QString FieldName;            // the sum column in the filled table
    QString KeyField;             // the filled row's column whose integer selects the source rows
    QString FirstPrimaryKeyField; // of the source module
    const TModuleFieldClass *SumMF = nullptr;
};
using TRSumFromModuleFieldDataset_List = std::vector<TRSumFromModuleFieldDataset>;

struct TRModuleForeignTableField_FieldList {
    TRForeignModuleFieldDataset_GroupList RefModuleArray;
    TRSumFromModuleFieldDataset_List SumFromModuleArray;
};

// The plans of the module tables, parallel to the module SQL registry; kept by the cache.
struct TReferenceFillPlans {
    std::deque<TRModuleForeignTableField_FieldList> Plans; // stable addresses as it grows
    std::vector<bool> Filled;
};

class TReferenceFiller {
public:
    explicit TReferenceFiller(TBaseDataCache &cache) : m_cache(cache) {}

    // ---- plans
    bool BuildReferenceFieldChain(const TModuleFieldClass &field, TRForeignModuleFieldDataset_Group &chain);
    bool BuildSumFromModuleSource(const TModuleFieldClass &field, TRSumFromModuleFieldDataset &source);
    bool BuildModuleTableFieldList(int32_t moduleNo, int32_t tableNo, TRModuleForeignTableField_FieldList &plan);
    // False when the module table is not in the module SQL registry; else the plan kept with
    // the cache, built on first use.
    bool GetModuleTableFieldList(int32_t moduleNo, int32_t tableNo, const TRModuleForeignTableField_FieldList *&plan);
    void ResetPlans();

    // ---- filling (the master dataset may be null)
    // Fills the current row and posts it. The flags switch the invoice and price columns off
    // for the rest of a whole-set fill once a row shows they are missing.
    bool FillRecordReferenceFieldsCore(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet,
                                       const TClientDataSet *master, bool &invoiceFlag, bool &priceFlag);
    // Every row; false for an empty dataset. With collectEmpty, the table's fields that are
    // absent or empty in every row, joined with "," (an SKU equal to its goods code counts
    // as empty). Shows a progress bar above 512 rows.
    bool FillDataSetReferenceFieldsCore(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet,
                                        const TClientDataSet *master, bool collectEmpty, QString &emptyFieldList);
    bool FillDataSetReferenceFields(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet);
    bool FillDataSetReferenceFieldsAndList(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet,
                                           QString &emptyFieldList);
    bool FillDataSetReferenceFieldsFrom(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet,
                                        QString &emptyFieldList, const TClientDataSet *master);
    bool FillRecordReferenceFields(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet,
                                   const TClientDataSet *master);

    // Whether a whole-set fill of the dataset as it stands writes the cells in place rather
    // than editing and posting record by record (both give the same data, change log and
    // cursor; the record-by-record way is kept wherever a handler, a sort or filter could tell
    // them apart). Where the derived columns or some reference columns cannot be written in
    // place, the text reference columns still are, and the rest follow record by record.
    bool FillsInBulk(const TModuleClass &module, int32_t tableNo, const TClientDataSet &dataSet,
                     const TClientDataSet *master = nullptr);

    // Rows above this count get the progress bar.
    static constexpr int ProgressRowThreshold = 512;
    // From this many rows a whole-set fill writes its reference columns side by side on
    // several threads (tests lower it to run that way on a few rows).
    static int &ParallelFillMinRows();
    // From this many rows a whole-set fill of chains that do not read each other's columns
    // looks up the keys that several chains share once for all of them (see fillGrouped),
    // on this thread below ParallelFillMinRows (tests change it to run either way).
    static int &GroupedFillMinRows();

    // What filling rows of one dataset needs, resolved once per fill.
    struct TRowPlan;

private:
    void prepareRowPlan(const TModuleClass &module, int32_t tableNo, const TClientDataSet &dataSet, TRowPlan &rows,
                        const TClientDataSet *master = nullptr);
    void fillRow(const TModuleClass &module, TRowPlan &rows, TClientDataSet &dataSet, const TClientDataSet *master,
                 bool &invoiceFlag, bool &priceFlag);
    // The derived columns of the current record, in fillRow's order; those with a whole-set
    // form (unsalable days, public customer) only with `withWholeSetForms`.
    void fillDerived(const TModuleClass &module, TRowPlan &rows, TClientDataSet &dataSet,
                     const TClientDataSet *master, bool &invoiceFlag, bool &priceFlag, bool withWholeSetForms);
    void fillChain(TRowPlan &rows, size_t chainIndex, TClientDataSet &dataSet);
    // The value of a chain for a key, through the chain's last key.
    const QString &chainValue(TRowPlan &rows, size_t chainIndex, const QString &key);
    // Whether the rows can be filled by writing the cells in place (see fillInBulk); with
    // `derivedByRecord`, whether their reference columns can, the derived columns without a
    // whole-set form being filled record by record afterwards.
    static bool bulkFillApplies(const TRowPlan &rows, const TClientDataSet &dataSet, bool derivedByRecord = false);
    // Fills every row of the view as fillRow would, without moving through the rows, editing
    // or posting them: the values are written straight into the columns. `step` is told the
    // number of rows filled so far, row by row or a block of rows at a time.
    void fillInBulk(TRowPlan &rows, TClientDataSet &dataSet, const std::function<void(int)> &step);
    // Whether the rows can be filled by writing their text reference columns in place, the
    // other reference columns and the derived ones being filled record by record afterwards;
    // if so, the chains filled record by record are moved from its Chains to its RecordChains.
    static bool splitForBulkFill(TRowPlan &rows, const TClientDataSet &dataSet);
    // The bulk fill of one reference column over the rows physical[from, to).
    void fillChainInBulk(TRowPlan &rows, size_t chainIndex, TClientDataSet &dataSet,
                         const std::vector<uint32_t> &physical, size_t from, size_t to,
                         const std::function<void(int)> &step);
    // Whether the chains may be filled in any order, of chains and of rows: each chain
    // writes a column of its own that no chain reads.
    static bool chainsIndependent(const TRowPlan &rows);
    // The chains of a bulk fill grouped by the keys they look up, each group's keys found
    // once, then each chain's column written from them; on up to `threads` threads.
    void fillGrouped(TRowPlan &rows, TClientDataSet &dataSet, const std::vector<uint32_t> &physical,
                     const std::function<void(int)> &step, size_t threads);
    // Settles whether a chain takes the direct way (see TRowPlan::TChain::TDirect).
    static void settleChainDirect(TRowPlan &rows, size_t chainIndex, const TClientDataSet &dataSet);

    TBaseDataCache &m_cache;
};
