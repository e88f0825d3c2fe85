#pragma once
// The base-data cache: an in-memory copy of the table of every base-data module (system
// modules included), one slot each, with a key index from the joined primary-key text to
// the row and the newest edit stamp seen. Screens, pickers, the reference filling, the
// hint texts, the rights and the login read names, codes, keys and field values from it
// instead of asking the server; a slot is loaded completely on first use and then kept in
// step with the server by edit stamp (the removed rows, then the changed rows).
//
// The cached rows are the raw table rows: reference columns are not filled in the cache, so
// a display value is found by following the reference from table to table.
//
// Keeping a slot current is linear in the rows that changed: removed and changed rows
// update the key index one by one and the key order of the table is merged once per
// packet, so a large synchronisation never rebuilds the table per row.
//
// Lookups of names, codes and values read rows by their physical number and never move
// the cursor of the cached record set; only the operations named Locate... position it,
// for callers that go on reading the record set's fields.
#include "foundation/dataarray.h"
#include "foundation/datefunctions.h"
#include "metadata/cache/basedatarecordset.h"
#include "metadata/cache/cachedkeyindex.h"
#include "metadata/cache/cacheserver.h"
#include "metadata/cache/cacheui.h"
#include "metadata/cache/reshapecolumns.h"
#include "metadata/cache/secretcolumns.h"
#include "metadata/core/modulemetadata.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The synchronisation packets last applied to a slot that changed nothing there. A server
// answers with the rows stamped at or after the client's stamp, in whole seconds, so the rows
// of the newest second come back on every synchronisation until a later change moves the
// stamp on. Applying packets is a function of the slot's rows and the packets' bytes: packets
// that left the slot as it was leave it so again while it has not changed since (its
// Generation), and are then recognised by their bytes instead of being decoded and merged row
// by row. Packets that changed something are applied again when they come again.
struct TAppliedSyncPackets {
    // Packets larger than this together are not kept (they are applied every time).
    // (Each slot keeps up to three such records; the newest second is mostly a few rows.)
    static constexpr qsizetype MaxKeptBytes = 256 * 1024;

    // Whether these are the packets applied last and nothing changed the slot since.
    bool Repeat(QByteArrayView removed, QByteArrayView changed, uint64_t generation) const
    {
        return Generation == generation && removed == QByteArrayView(Removed) && changed == QByteArrayView(Changed);
    }
    // Records packets just applied that left the slot at `generation`, as it was before them.
    void Remember(QByteArrayView removed, QByteArrayView changed, uint64_t generation)
    {
        if (removed.size() + changed.size() > MaxKeptBytes) {
            Forget();
            return;
        }
        Removed = removed.toByteArray(); // a deep copy: the packets may lie inside a reply
        Changed = changed.toByteArray();
        Generation = generation;
    }
    void Forget()
    {
        Removed.clear();
        Changed.clear();
        Generation = UINT64_MAX;
    }

    QByteArray Removed, Changed;
    uint64_t Generation = UINT64_MAX;
};

// One slot (Type_BaseDataLibrary).
struct TBaseDataCacheSlot {
    const TModuleClass *Module = nullptr;
    // Closed (not open) until the first load.
    TBaseDataRecordSet DataSet;
    // Kept with the slot; no cache operation reads or writes it.
    TDataArray DataArray;
    // The newest edit stamp seen; starts at 1970-01-01 and only ever rises.
    TDateTime MaxEditDate = 0;
    // Joined key text → physical row of DataSet.
    TCachedKeyIndex DataSetHash;
    // Modules whose tables are never sorted and never indexed (their key lookups find nothing).
    bool IndexExempt = false;
    // The table order is the order of every key field (the last index rebuild sorted it).
    bool KeyOrdered = false;
    // Raised by every change of the rows, so derived answers know when to recompute.
    uint64_t Generation = 0;
    // The last rise of the stamp that rows a read brought along made (an order read back with
    // the changes of the tables it refers to): the stamp before, the stamp after, and the
    // number of the answer that brought them (TCacheServer::LastAnswerNumber).
    TDateTime StampBeforeBroughtRows = 0;
    TDateTime StampAfterBroughtRows = -1;
    quint64 BroughtRowsAnswer = 0;
    // The last packets of the single-module passes (0 removed rows, 1 changed rows), each
    // applied on its own, and the last pair that came with module data, applied together,
    // that changed nothing.
    TAppliedSyncPackets SyncedPass[2];
    TAppliedSyncPackets SyncedPair;
    // Lazily built case-folded text → first row of the code and name columns.
    QHash<int, QHash<QString, uint32_t>> TextLookups;
    uint64_t TextLookupsGeneration = UINT64_MAX;
    // Rows a synchronisation appended or wrote since the lookups were built: taken into them
    // at the next look-up instead of building them again over the whole table (a sheet
    // import saves and synchronises row after row).
    std::vector<uint32_t> TextLookupsTouched;
    // Keeps the lookups over a change of the rows that touched only `rows` (appended or
    // written in place, none moved to other physical rows): they stay valid for the new
    // generation and take the rows in at their next use. Called with the generation not
    // yet raised; raises it.
    void RowsChangedInPlace(const std::vector<uint32_t> &rows);

    // Whether a synchronisation packet applied twice leaves the rows as applying it once: so
    // for a table found by its key, whose rows are replaced and removed by key. A table
    // without a key index appends every changed row it is sent, again each time.
    bool SyncIsRepeatable() const { return !IndexExempt && !DataSetHash.KeyColumns().empty(); }
};

// The reference fill's plans of module tables (referencefiller.h).
struct TReferenceFillPlans;

class TBaseDataCache {
public:
    TBaseDataCache(TModuleMetadata &md, TCacheServer &server, TCacheUi *ui = nullptr);
    ~TBaseDataCache();
    TBaseDataCache(const TBaseDataCache &) = delete;
    TBaseDataCache &operator=(const TBaseDataCache &) = delete;

    TModuleMetadata &Metadata() const { return m_md; }
    TCacheServer &Server() const { return m_server; }
    TCacheUi &Ui() const { return *m_ui; }
    void SetUi(TCacheUi *ui);
    TSecretColumns &SecretColumns() { return m_secrets; }
    const TSecretColumns &SecretColumns() const { return m_secrets; }
    // The columns fetched rows are reshaped to, kept for the metadata as it stands.
    TReshapeColumns &ReshapeColumns() { return m_reshapeColumns; }
    // The reference fill's plans, built as module tables are first filled and kept with the
    // slots they point into: setting the slots up again (or freeing them) drops them.
    TReferenceFillPlans &FillPlans();

    // The program's clock for the computed day counts; ServerDateTime() unless set.
    std::function<TDateTime()> Clock;
    TDateTime Now() const;
    // Called after every incremental refresh of "frmUserLanguage" with its cached rows, so
    // user-defined translations take effect at once (the window layer rebuilds its table).
    std::function<void(const TClientDataSet &)> OnUserLanguageRefreshed;
    // The operation-right module's code (EmployeeModuleOperationRightModule), exempt from
    // sorting and indexing like "frmSystemLanguage".
    QString EmployeeModuleOperationRightModuleCode = QStringLiteral("frmEmployeeModuleOperationRight");

    // ---- slots
    // One closed slot per base-data module of the registry, in registry order; also takes
    // the secret columns from the metadata. True.
    bool InitBaseDataCache();
    void FreeBaseDataCache();
    int IndexOfCachedModule(int32_t moduleNo) const; // -1 when the module has no slot
    int SlotCount() const { return int(m_slots.size()); }
    TBaseDataCacheSlot *Slot(int32_t moduleNo) const;
    TBaseDataCacheSlot *SlotAt(int index) const { return m_slots[size_t(index)].get(); }
    // The slot's stamp; the module must have a slot (InitialMaxEditDate otherwise).
    TDateTime GetCachedMaxEditDate(int32_t moduleNo) const;
    bool GetCachedKeyHash(int32_t moduleNo, const TCachedKeyIndex *&hash) const;
    // Sorts one slot's table by the key fields and rebuilds its key index. A sort failure
    // (a key field missing) shows an error box and the index follows the unsorted order.
    void RebuildCachedModuleIndex(const TModuleClass &module);

    // ---- record sets. To sync is to run RefreshCachedModuleTable: a closed slot is loaded
    // completely, an open one brought up to date.
    bool GetCachedBaseDataSetCore(int32_t moduleNo, TBaseDataRecordSet *&dataSet, bool force, bool &refreshed);
    bool GetCachedBaseDataSetEx(int32_t moduleNo, TBaseDataRecordSet *&dataSet, bool force);
    bool GetCachedBaseDataSet(int32_t moduleNo, TBaseDataRecordSet *&dataSet); // syncs only when closed
    int32_t GetCachedBaseDataSetByCode(const QString &moduleCode, TBaseDataRecordSet *&dataSet);
    bool RefreshCachedBaseDataSet(int32_t moduleNo, TBaseDataRecordSet *&dataSet); // always syncs
    bool RefreshCachedBaseDataSetByCode(const QString &moduleCode, TBaseDataRecordSet *&dataSet);
    // Syncs, then gives the target the cached structure and every row, without the module's
    // secret columns. The rows arrive as loaded (no change log).
    void CopyCachedBaseDataSet(TClientDataSet &target, int32_t moduleNo);

    // ---- key lookups
    // The row of a key, after a sync when forced or when the slot is closed; the cursor does
    // not move. An empty key text answers nullopt at once without touching the cache.
    std::optional<uint32_t> FindCachedRow(int32_t moduleNo, const QString &keyText, bool force,
                                          TBaseDataRecordSet **dataSet = nullptr);
    // The same, then makes the row the record set's current record.
    bool LocateCachedRecordEx(int32_t moduleNo, TBaseDataRecordSet *&dataSet, const QString &keyText, bool force);
    bool LocateCachedRecord(int32_t moduleNo, TBaseDataRecordSet *&dataSet, const QString &keyText);
    bool LocateCachedRecordRefreshed(int32_t moduleNo, TBaseDataRecordSet *&dataSet, const QString &keyText);
    // Follows reference fields from table to table until a field that is not a reference;
    // the force flag syncs every module along the chain. False (empty value) when the chain
    // breaks.
    bool ResolveCachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName, QString &value,
                                 bool inLanguage, bool force);
    bool GetCachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName, QString &value);
    QString CachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName);
    bool GetReferenceDisplayValue(const TModuleFieldClass &field, const QString &keyText, QString &value);
    bool GetReferenceDisplayValueInLanguage(const TModuleFieldClass &field, const QString &keyText, QString &value);
    // The field's text in the current record (or a cached row): for a "PrimaryName" field the
    // current language's column when the table has it and it is not empty.
    QString GetFieldTextInLanguage(const TModuleFieldClass &field, const TClientDataSet &dataSet) const;
    QString GetFieldTextInLanguage(const TModuleFieldClass &field, const TBaseDataRecordSet &dataSet,
                                   uint32_t row) const;
    // The resolution of the module's PrimaryNameField; empty for an unknown module.
    bool GetCachedNameByKeyText(int32_t moduleNo, const QString &keyText, bool force, QString &name);
    bool GetCachedNameByKey(int32_t moduleNo, int64_t key, QString &name);
    bool GetCachedNameByKeyString(int32_t moduleNo, const QString &keyText, QString &name);
    // The row whose PrimaryCodeField equals the code (letter case ignored, the first row in
    // table order), then its field; empty when none.
    bool GetCachedValueByCode(int32_t moduleNo, const QString &code, const QString &fieldName, QString &value,
                              bool force);
    bool GetCachedKeyByCode(int32_t moduleNo, const QString &code, bool force, QString &key);
    bool GetCachedKeyByName(int32_t moduleNo, const QString &name, bool force, QString &key);
    // The first row in table order whose column holds the text (letter case ignored, integer
    // columns by value), after a sync when forced or when the slot is closed; the cursor does
    // not move. The column's case-folded texts are indexed on first use and kept until the
    // rows change, so a typed code is found without walking the table.
    std::optional<uint32_t> FindCachedRowByText(int32_t moduleNo, const QString &columnName, const QString &text,
                                                bool force, TBaseDataRecordSet **dataSet = nullptr);
    // The largest value of the module's key in its cached table, where the key is one
    // whole-number column and the table stands in its order (kept so as rows come and go):
    // read off the table's last row instead of walking it. 0 for a table without rows or
    // keys; nullopt where the table is not kept so (the caller walks it). The cursor does not
    // move and nothing is synchronised.
    std::optional<int64_t> LargestCachedWholeKey(int32_t moduleNo) const;
    // The joined key text of a cached row.
    QString KeyTextOfRow(const TBaseDataCacheSlot &slot, uint32_t row) const;
    // The texts of a comma list of columns of a cached row, joined as keys are joined; a part
    // may carry a table alias ("a.GoodsNo").
    static QString JoinedColumnsText(const TBaseDataRecordSet &dataSet, uint32_t row, const QString &names);

    // ---- refresh by edit stamp
    bool RefreshCachedModuleTable(const TModuleClass &module);
    // Loads the tables of the listed modules whose slots are closed, as RefreshCachedModuleTable
    // does one after another, but each reply is unpacked on a thread of its own while the next
    // one is fetched; the tables are then decoded and taken as their bytes become ready. When
    // the server takes tables together, the tables after the first travel in one exchange (all
    // of them with allTogether: one round trip where the first table's decoding overlapping
    // the others' fetch matters less than the link). A reply that cannot be read is shown and
    // leaves its slot closed.
    void LoadClosedCachedModuleTables(const QList<int32_t> &moduleNos, bool allTogether = false);
    // The modules' slots brought up to date as RefreshCachedModuleTable brings each in turn (a
    // closed slot loaded whole, an open one given the rows removed and changed since its
    // stamp), in one exchange for all of them when the server takes tables together. A module
    // listed twice is asked once. True when a full load ran or a pass was applied.
    bool RefreshCachedModuleTables(const QList<const TModuleClass *> &modules);
    // True when a full load ran or at least one pass was applied.
    bool RefreshCachedModuleTableEx(const TModuleClass &module, const QString &extraCondition);
    // Full load of a closed slot: the shipped table of a system module, the server's table of
    // a business module. False (slot unchanged) when nothing could be had.
    bool LoadCachedModuleTable(const TModuleClass &module, TBaseDataCacheSlot &slot, const QString &condition);
    // Rows a read brought along raised the slot's stamp from `before`; `answer` numbers that
    // read's answer (TCacheServer::LastAnswerNumber, taken right after it).
    void NoteRowsBrought(TBaseDataCacheSlot &slot, TDateTime before, quint64 answer);
    // Applies a packet of removed rows / changed rows (a closed slot is loaded first). With
    // positions, only those view positions of the packet are applied, in that order.
    void DeleteSyncedRowsFromCache(const TModuleClass &module, const TClientDataSet &packet,
                                   const std::vector<int> *positions = nullptr);
    void MergeSyncedRowsIntoCache(const TModuleClass &module, const TClientDataSet &packet,
                                  const std::vector<int> *positions = nullptr);
    // Every module the table refers to in one exchange (two passes per module).
    bool RefreshCachedRefTables(int32_t moduleNo, int32_t tableNo);
    // The source modules of the table's sum-from-module fields, and the modules their chains cross.
    bool RefreshSumFromModuleCaches(int32_t moduleNo, int32_t tableNo);
    // The stock module behind a "CurrentInventoryQuantity" field of the table.
    bool RefreshInventoryCacheOfModule(const TModuleClass &module, int32_t tableNo);
    // Both of the above, the modules brought up to date together (RefreshCachedModuleTables).
    bool RefreshFillSourceCaches(const TModuleClass &module, int32_t tableNo);
    // The modules the sum-from-module fields of the table draw from, each followed by the
    // modules its chain crosses, in field order; `any` tells whether the table has such a field.
    QList<const TModuleClass *> SumFromModuleSources(int32_t moduleNo, int32_t tableNo, bool &any) const;
    // The stock module behind a "CurrentInventoryQuantity" field of the table; null for none.
    const TModuleClass *InventoryModuleOf(const TModuleClass &module, int32_t tableNo) const;

    // ---- maintenance
    // Removes the rows the predicate picks (by physical row) in one batch; the count removed.
    int DeleteCachedRowsIf(int32_t moduleNo, const std::function<bool(const TBaseDataRecordSet &, uint32_t)> &pick);
    // Copies the cached rows (view order) into the target without the module's secret columns.
    void CopyRowsWithoutSecrets(int32_t moduleNo, TClientDataSet &target);
    // The cached table as a data packet without the module's secret columns; empty when closed.
    QByteArray SecretFreePacket(int32_t moduleNo);
    // Compares a typed text with a secret column of a cached row in constant time: against
    // the salted hash the server answers, or, when the row holds the value as typed (an
    // older server), against that.
    bool VerifyCachedSecret(int32_t moduleNo, const QString &keyText, const QString &columnName,
                            const QString &typed);

private:
    friend class TSyncBatch;
    bool isExemptCode(const QString &code) const;
    // After a load: key columns, key order, index, secret marks, stamp.
    void afterFullLoad(const TModuleClass &module, TBaseDataCacheSlot &slot);
    // Applies one pass of a synchronisation (0 removed rows, 1 changed rows).
    void applySyncPass(const TModuleClass &module, TBaseDataCacheSlot &slot, qint32 pass, QByteArrayView bytes);
    void markSecrets(const TModuleClass &module, TBaseDataCacheSlot &slot);
    std::optional<uint32_t> findByText(TBaseDataCacheSlot &slot, const QString &columnName, const QString &text);
    void takeTouchedRows(TBaseDataCacheSlot &slot);
    bool resolve(int32_t moduleNo, const QString &keyText, const QString &fieldName, QString &value, bool inLanguage,
                 bool force, int depth);
    bool ensureOpen(const TModuleClass &module, TBaseDataCacheSlot &slot);
    // The stamp a sync of the slot asks from (see syncStamp in the refresh).
    QString syncStamp(const TModuleClass &module, const TBaseDataCacheSlot &slot);

    TModuleMetadata &m_md;
    TCacheServer &m_server;
    TSilentCacheUi m_silentUi;
    TCacheUi *m_ui;
    TSecretColumns m_secrets;
    TReshapeColumns m_reshapeColumns;
    std::vector<std::unique_ptr<TBaseDataCacheSlot>> m_slots;
    std::unique_ptr<TReferenceFillPlans> m_fillPlans;
    QHash<int32_t, int> m_slotOfModule;
};
