#include "metadata/cache/referencefiller.h"

#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/cache/cachedkeyindex.h"
#include "metadata/cache/derivedcellsfill.h"
#include "metadata/cache/derivedfields.h"
#include "metadata/cache/wholetuplerows.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/datasetfiltersource.h"
#include "platform/sidebyside.h"
#include "platform/errors.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <exception>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

namespace {

// A chain longer than this is a loop in the metadata (A refers to B refers to A).
constexpr int MaxChainSteps = 16;

// How often the progress bar's speed text is rebuilt.
constexpr qint64 SpeedTextIntervalMs = 50;

// The most keys a chain remembers the values of during one bulk fill.
constexpr size_t MaxKnownKeysPerChain = 65536;

// Set while the lookups of a fill run on a thread other than the screens': their messages
// are kept for the screens' thread to show.
thread_local std::vector<QString> *t_deferredMessages = nullptr;

// The rows a bulk fill takes at a time, chain after chain.
constexpr uint32_t BulkBlockRows = 4096;
struct TDeferredMessages {
    explicit TDeferredMessages(std::vector<QString> &list) : previous(t_deferredMessages) { t_deferredMessages = &list; }
    ~TDeferredMessages() { t_deferredMessages = previous; }
    TDeferredMessages(const TDeferredMessages &) = delete;
    TDeferredMessages &operator=(const TDeferredMessages &) = delete;
    std::vector<QString> *previous;
};

QString messageOf(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const EAppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- plans ------------------------------------------------------------------------------------

bool TReferenceFiller::BuildReferenceFieldChain(const TModuleFieldClass &field, TRForeignModuleFieldDataset_Group &chain)
{
    TModuleMetadata &md = m_cache.Metadata();
    chain.clear();
    const TModuleFieldClass *current = &field;
    bool result = false;
    for (int steps = 0; steps < MaxChainSteps; ++steps) {
        const TModuleClass *m = md.Modules.GetModuleByNo(current->RefModuleNo);
        if (current->RefModuleNo <= 0 || !m)
            break;
        TRForeignModuleFieldDataset step;
        step.FieldName = field.FieldName;
        step.OriField = GetModuleFieldOriName(*current);
        if (md.Languages.CurrentLanguageFlag > 0 && step.OriField == m->PrimaryNameField) {
            const QString language = md.Languages.AppendCurrentLanguageSuffix(step.OriField);
            if (md.Fields.ModuleFieldExists(m->ModuleNo, 1, language)) {
                step.FieldName_InLanguage = language;
                step.IsTranslate = true;
            }
        }
        TBaseDataRecordSet *ds = nullptr;
        m_cache.GetCachedBaseDataSet(m->ModuleNo, ds); // loads the referenced table when closed
        step.Slot = m_cache.Slot(m->ModuleNo);
        step.KeyField = TextAfterDot(current->KeyFieldName);
        const TModuleFieldClass *next = md.Fields.GetModuleField(m->ModuleNo, 1, step.OriField);
        if (!next) {
            m_cache.Ui().ShowSystemError(QStringLiteral("Cache Init Foreign Module Field.TryGetModuleFieldRecord "));
            break;
        }
        chain.push_back(step);
        result = true;
        current = next;
    }
    return result;
}

bool TReferenceFiller::BuildSumFromModuleSource(const TModuleFieldClass &field, TRSumFromModuleFieldDataset &source)
{
    TModuleMetadata &md = m_cache.Metadata();
    const TModuleClass *s = md.Modules.GetModuleByNo(field.SumFromModuleNo);
    if (field.SumFromModuleNo <= 0 || !s)
        return false;
    source.FieldName = field.FieldName;
    source.FirstPrimaryKeyField = s->FirstPrimaryKeyField;
    TBaseDataRecordSet *ds = nullptr;
    m_cache.GetCachedBaseDataSet(s->ModuleNo, ds);
    source.Slot = m_cache.Slot(s->ModuleNo);
    source.KeyField = TextAfterDot(field.KeyFieldName);
    source.SumMF = md.Fields.GetModuleField(s->ModuleNo, 1, GetModuleFieldOriName(field));
    return true;
}

bool TReferenceFiller::BuildModuleTableFieldList(int32_t moduleNo, int32_t tableNo,
                                                 TRModuleForeignTableField_FieldList &plan)
{
    bool any = false;
    try {
        for (const TModuleFieldClass *f : m_cache.Metadata().Fields.TableFields(moduleNo, tableNo)) {
            if (f->RefModuleNo > 0) {
                plan.RefModuleArray.emplace_back();
                any = BuildReferenceFieldChain(*f, plan.RefModuleArray.back()) || any;
            }
            if (f->SumFromModuleNo > 0) {
                TRSumFromModuleFieldDataset source;
                if (BuildSumFromModuleSource(*f, source)) {
                    plan.SumFromModuleArray.push_back(source);
                    any = true;
                }
            }
        }
    } catch (const std::exception &e) {
        m_cache.Ui().ShowSystemError(messageOf(e));
    }
    return any;
}

bool TReferenceFiller::GetModuleTableFieldList(int32_t moduleNo, int32_t tableNo,
                                               const TRModuleForeignTableField_FieldList *&plan)
{
    const TModuleSQLRegistry &sqls = m_cache.Metadata().SQLs;
    const int index = sqls.IndexOf(moduleNo, tableNo);
    if (index < 0)
        return false;
    TReferenceFillPlans &kept = m_cache.FillPlans();
    if (kept.Plans.size() < size_t(sqls.Count())) {
        kept.Plans.resize(size_t(sqls.Count()));
        kept.Filled.resize(size_t(sqls.Count()), false);
    }
    if (!kept.Filled[size_t(index)]) {
        // Marked filled even when building failed part-way: what was built is kept.
        kept.Filled[size_t(index)] = true;
        BuildModuleTableFieldList(moduleNo, tableNo, kept.Plans[size_t(index)]);
    }
    plan = &kept.Plans[size_t(index)];
    return true;
}

void TReferenceFiller::ResetPlans()
{
    TReferenceFillPlans &kept = m_cache.FillPlans();
    kept.Plans.clear();
    kept.Filled.clear();
}

// ---- filling ----------------------------------------------------------------------------------

// What filling a row of one dataset needs, resolved once per fill: the columns every
// chain reads and writes, which derived columns the dataset has. The fill of a whole set
// visits up to a million rows; looking fields up by name per row cost more than the fill.
struct TReferenceFiller::TRowPlan {
    struct TStep {
        const TRForeignModuleFieldDataset *Step = nullptr;
        const TDataSetStorage *Storage = nullptr; // the cached table the columns belong to
        int DefCount = -1;                        // its column count when they were resolved
        std::vector<int> ReadColumns;             // the next key, or the value at the chain's end
        std::vector<int> OriColumns;              // the untranslated value, for a translated end
    };
    static constexpr uint32_t NoTargetRow = UINT32_MAX;
    struct TChain {
        TField *Target = nullptr;
        // The fields of the key list as GetFieldListValues reads them: up to the first empty
        // name or the first name that is no field.
        std::vector<const TField *> KeyFields;
        std::vector<TStep> Steps;
        // The last key and the value it gave: the rows of a list come grouped by their
        // references (the SKUs of one goods together), so most rows repeat the row before.
        QString LastKey, LastValue;
        bool HasLast = false;
        QString FailedValue;     // what a failed lookup gave (not remembered as the last)
        uint64_t Generation = 0; // counts the changes of LastValue
        // Kept by the bulk fill: LastValue's UTF-8 bytes (valid while BytesGeneration ==
        // Generation), and the integer the last key was the text of, for a single integer key.
        std::string LastBytes;
        uint64_t BytesGeneration = UINT64_MAX;
        int64_t LastRaw = 0;
        bool LastRawValid = false;
        // The values single integer keys gave so far in this fill (only found ones: a failure
        // is looked up, and reported, again). Types, brands and units repeat all over a list
        // without coming in runs.
        struct TKnown {
            QString Value;
            std::string Bytes;
            uint32_t TargetRow = NoTargetRow; // a row of this fill whose target holds the bytes
        };
        // Looked up per row and cell: keys numbered from 0 up (every table's own numbering)
        // are found by position, others by hash.
        class TKnownValues {
        public:
            TKnown *Find(int64_t raw)
            {
                if (raw >= 0 && raw < DenseKeys) {
                    const size_t at = size_t(raw);
                    return at < m_dense.size() && m_dense[at] >= 0 ? &m_entries[size_t(m_dense[at])] : nullptr;
                }
                const auto found = m_sparse.find(raw);
                return found == m_sparse.end() ? nullptr : &m_entries[size_t(found->second)];
            }
            // Null when full.
            TKnown *Add(int64_t raw, TKnown known)
            {
                if (m_entries.size() >= MaxKnownKeysPerChain)
                    return nullptr;
                const int32_t index = int32_t(m_entries.size());
                m_entries.push_back(std::move(known));
                if (raw >= 0 && raw < DenseKeys) {
                    if (size_t(raw) >= m_dense.size())
                        m_dense.resize(std::min(size_t(DenseKeys), std::max(size_t(raw) + 1, m_dense.size() * 2)), -1);
                    m_dense[size_t(raw)] = index;
                } else {
                    m_sparse.emplace(raw, index);
                }
                return &m_entries.back();
            }

        private:
            static constexpr int64_t DenseKeys = 1 << 20;
            std::deque<TKnown> m_entries; // stable addresses while more are added
            std::vector<int32_t> m_dense;  // entry per key, -1 for none
            std::unordered_map<int64_t, int32_t> m_sparse;
        };
        TKnownValues Known;
        // The same for keys of several whole numbers (an SKU by its goods and SKU numbers),
        // none of them null.
        std::map<std::vector<int64_t>, TKnown> KnownTuples;
        uint32_t LastTargetRow = NoTargetRow; // the same for the last value

        // The bulk fill's way for a chain of one step from whole-number keys to one text
        // column (the name of an SKU's goods, by the goods number; an SKU by its goods, colour
        // and size numbers): the key is found by its values and the text's bytes are copied
        // from the cached table as they stand, with no text made of either. Settled at the
        // chain's first rows.
        struct TDirect {
            bool Settled = false;
            bool Applies = false;
            const TDataSetStorage *Source = nullptr;
            const TCachedKeyIndex *Index = nullptr;
            int ReadColumn = -1; // -1: the step reads no column, the value is empty
            int OriColumn = -1;  // read when the translated value is empty; -1: none
            bool Translated = false;
            bool NullWhenEmpty = false; // an empty value leaves the target null
            // A flag or whole number copied from a column of its own kind in the cached table
            // (a goods' shelf-life days): its text would read back as the same value, so the
            // cell is copied without making the text. Written only by the grouped fill.
            bool Typed = false;
            // No other chain of the fill writes the target column: a row this chain wrote
            // still holds what it wrote.
            bool SoleWriter = false;
            // A key's value in the cached table, and a row of this fill holding it.
            struct TValue {
                static constexpr uint32_t NotMet = UINT32_MAX; // as a length: no such key met yet
                const char *Bytes = nullptr;
                uint32_t Length = NotMet;
                uint32_t TargetRow = NoTargetRow;
                bool Met() const { return Length != NotMet; }
                std::string_view View() const { return {Bytes, Length}; }
            };
            TValue *Last = nullptr; // the last row's key's, while HasLast
            int64_t LastRaw = 0;
            bool HasLast = false;
            TValue Unkept; // a key's value when no more are kept
            // A key of several numbers (a tuple): the last row's numbers and the cached row they
            // named (NoTargetRow for none), and per cached row a row of this fill holding its
            // bytes.
            bool Tuple = false;
            std::vector<int64_t> LastTuple;
            uint32_t LastTupleAt = NoTargetRow;
            std::vector<uint32_t> TargetRowOf;
            // The cached row of every tuple met (NoTargetRow for none): an order's rows repeat
            // their SKUs without coming in runs, and each is found in the index once.
            TWholeTupleRows TupleAt;
            // Every key met, by number: keys numbered from 0 up by position, others by hash.
            std::vector<TValue> Dense;
            std::unordered_map<int64_t, TValue> Sparse;
            static constexpr int64_t DenseKeys = 1 << 20;
            TValue *Met(int64_t raw)
            {
                if (raw >= 0 && raw < DenseKeys) {
                    const size_t at = size_t(raw);
                    return at < Dense.size() && Dense[at].Met() ? &Dense[at] : nullptr;
                }
                const auto found = Sparse.find(raw);
                return found == Sparse.end() ? nullptr : &found->second;
            }
            // Null when no more keys are kept.
            TValue *Add(int64_t raw, TValue value)
            {
                if (raw >= 0 && raw < DenseKeys) {
                    if (size_t(raw) >= Dense.size())
                        Dense.resize(std::min(size_t(DenseKeys), std::max(size_t(raw) + 1, Dense.size() * 2)));
                    return &(Dense[size_t(raw)] = value);
                }
                if (Sparse.size() >= MaxKnownKeysPerChain)
                    return nullptr;
                return &Sparse.emplace(raw, value).first->second;
            }
        };
        TDirect Direct;
    };
    struct TSum {
        const TRSumFromModuleFieldDataset *Source = nullptr;
        TField *Column = nullptr;
        int KeyIndex = -1; // the key column, -1 when the dataset lacks it
    };
    const TRModuleForeignTableField_FieldList *Plan = nullptr;
    std::vector<TChain> Chains;
    std::vector<TChain> RecordChains; // of a split fill, those filled record by record
    std::vector<TSum> Sums;
    // The derived columns present in the dataset (a fill routine without its columns does nothing).
    bool Invoice = false, Price = false, ShelfLife = false, HoldDays = false, FixedAsset = false,
         Unsalable = false, Age = false, PublicCustomer = false, Inventory = false;
    // The columns the bulk fill's derived values read and write (-1: absent).
    int UnsalableDays = -1, LastSaleDate = -1, CreateDate = -1, IsPublicCustomer = -1, SalesPersonNo = -1;
    // The bulk fill's form of the price share, the shelf-life dates and the stock at hand;
    // null when the dataset has none of them.
    std::unique_ptr<TDerivedCellsFill> Derived;
    bool NeedsNow() const { return HoldDays || FixedAsset || Unsalable || Age; }
};

namespace {

bool hasFields(const TClientDataSet &ds, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (!ds.FindField(QLatin1String(name)))
            return false;
    return true;
}

bool hasAnyField(const TClientDataSet &ds, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (ds.FindField(QLatin1String(name)))
            return true;
    return false;
}

// The columns TBaseDataCache::JoinedColumnsText reads for a list of names.
std::vector<int> joinedColumns(const TDataSetStorage &storage, const QString &names)
{
    // Most steps read one plain column: a single look-up, without splitting and joining the
    // list (which cost ten times the look-up on every fill).
    if (!names.contains(u',') && !names.contains(u'.')) {
        const int column = names.isEmpty() ? -1 : storage.defs.IndexOf(names);
        return column < 0 ? std::vector<int>() : std::vector<int>{column};
    }
    QStringList plain;
    for (const QString &part : names.split(u','))
        plain << part.section(u'.', part.contains(u'.') ? 1 : 0);
    return TCachedKeyIndex::KeyColumnsOf(storage.defs, plain.join(u','));
}

// Resolves a step's columns against its cached table, again when the table was reloaded
// with other columns.
void resolveStep(TReferenceFiller::TRowPlan::TStep &step, const QString &readNames)
{
    const TDataSetStorage &storage = step.Step->Slot->DataSet.Storage();
    if (step.Storage == &storage && step.DefCount == storage.defs.Count())
        return;
    step.Storage = &storage;
    step.DefCount = storage.defs.Count();
    step.ReadColumns = joinedColumns(storage, readNames);
    step.OriColumns = joinedColumns(storage, step.Step->OriField);
}

} // namespace

void TReferenceFiller::prepareRowPlan(const TModuleClass &module, int32_t tableNo, const TClientDataSet &dataSet,
                                      TRowPlan &rows, const TClientDataSet *master)
{
    GetModuleTableFieldList(module.ModuleNo, tableNo, rows.Plan);
    if (rows.Plan) {
        // A chain carries its known keys and values: moved as the list grew, each cost as
        // much as making it.
        rows.Chains.reserve(rows.Plan->RefModuleArray.size());
        for (const TRForeignModuleFieldDataset_Group &chain : rows.Plan->RefModuleArray) {
            if (chain.empty())
                continue;
            TRowPlan::TChain prepared;
            prepared.Target = dataSet.FindField(chain.front().FieldName);
            if (!prepared.Target)
                continue;
            QString rest = chain.front().KeyField;
            QString name;
            bool keyed = true;
            while (GetNextToken(rest, QStringLiteral(","), name)) {
                const TField *key = dataSet.FindField(name);
                if (!key) {
                    keyed = false;
                    break;
                }
                prepared.KeyFields.push_back(key);
            }
            // Rows without the key a column is looked up by have nothing to look up: the column
            // keeps what the server answered (a grouped report answers the grouped names alone).
            if (!keyed)
                continue;
            for (const TRForeignModuleFieldDataset &step : chain) {
                TRowPlan::TStep s;
                s.Step = &step;
                prepared.Steps.push_back(s);
            }
            rows.Chains.push_back(std::move(prepared));
        }
        for (const TRSumFromModuleFieldDataset &source : rows.Plan->SumFromModuleArray)
            if (TField *column = dataSet.FindField(source.FieldName)) {
                const TField *key = dataSet.FindField(source.KeyField);
                rows.Sums.push_back({&source, column, key ? key->Index() : -1});
            }
    }
    rows.Invoice = hasAnyField(dataSet, {"InvoiceYear", "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName"});
    rows.Price = !module.DiscountRateField.isEmpty() && dataSet.FindField(module.DiscountRateField) &&
                 dataSet.FindField(QStringLiteral("PricePercentage"));
    rows.ShelfLife = dataSet.FindField(QStringLiteral("ProductionDate")) != nullptr;
    rows.HoldDays = hasFields(dataSet, {"ObtainDate", "HoldDays"});
    rows.FixedAsset = hasFields(dataSet, {"ObtainDate", "OriginalAmount", "DepreciationRate", "CurrentAmount"});
    rows.Unsalable = dataSet.FindField(QStringLiteral("UnsalableDays")) != nullptr;
    rows.Age = hasFields(dataSet, {"BirthDate", "Age"});
    rows.PublicCustomer = hasFields(dataSet, {"IsPublicCustomer", "SalesPersonNo"});
    rows.Inventory = dataSet.FindField(QStringLiteral("CurrentInventoryQuantity")) != nullptr;
    const auto indexOf = [&](const char *name) {
        const TField *f = dataSet.FindField(QLatin1String(name));
        return f ? f->Index() : -1;
    };
    rows.UnsalableDays = indexOf("UnsalableDays");
    rows.LastSaleDate = indexOf("LastSaleDate");
    rows.CreateDate = indexOf("CreateDate");
    rows.IsPublicCustomer = indexOf("IsPublicCustomer");
    rows.SalesPersonNo = indexOf("SalesPersonNo");
    if (rows.Price || rows.ShelfLife || rows.Inventory)
        rows.Derived = std::make_unique<TDerivedCellsFill>(
            m_cache, module, dataSet, master, TDerivedCellsFill::TWanted{rows.Price, rows.ShelfLife, rows.Inventory});
}

void TReferenceFiller::fillChain(TRowPlan &rows, size_t chainIndex, TClientDataSet &dataSet)
{
    TRowPlan::TChain &chain = rows.Chains[chainIndex];
    QString key;
    for (const TField *keyField : chain.KeyFields)
        AppendWithDelimiter(key, QStringLiteral(","), keyField->AsString());
    const QString value = chainValue(rows, chainIndex, key);
    chain.Target->SetAsString(value);
}

const QString &TReferenceFiller::chainValue(TRowPlan &rows, size_t chainIndex, const QString &firstKey)
{
    TRowPlan::TChain &chain = rows.Chains[chainIndex];
    if (chain.HasLast && firstKey == chain.LastKey)
        return chain.LastValue;
    QString key = firstKey;
    bool failed = false;
    QString value;
    for (size_t k = 0; k < chain.Steps.size(); ++k) {
        // No reference (an empty or 0 key) anywhere along the chain leaves the column empty,
        // rather than showing the 0 read from the previous table as a name.
        if (key.isEmpty() || key == u"0") {
            value.clear();
            break;
        }
        TRowPlan::TStep &prepared = chain.Steps[k];
        const TRForeignModuleFieldDataset &step = *prepared.Step;
        const bool last = k + 1 == chain.Steps.size();
        const QString &column = !last ? chain.Steps[k + 1].Step->KeyField
                                      : (step.IsTranslate ? step.FieldName_InLanguage : step.OriField);
        try {
            value.clear();
            if (step.Slot) {
                const TBaseDataRecordSet &rs = step.Slot->DataSet;
                if (const std::optional<uint32_t> row = step.Slot->DataSetHash.Find(rs.Storage(), key)) {
                    resolveStep(prepared, column);
                    TCachedKeyIndex::JoinedKeyText(rs.Storage(), *row, prepared.ReadColumns, value);
                    if (last && step.IsTranslate && value.isEmpty())
                        TCachedKeyIndex::JoinedKeyText(rs.Storage(), *row, prepared.OriColumns, value);
                }
            }
        } catch (const std::exception &e) {
            failed = true;
            const QString text = messageOf(e) + QStringLiteral("\r\n\r\n\r\n") + u'.' + step.OriField + u' ' +
                                          step.KeyField + u' ' + key + u' ' + column;
            if (t_deferredMessages)
                t_deferredMessages->push_back(text);
            else
                m_cache.Ui().ShowErrorMessage(text);
        }
        key = value;
    }
    // A failed lookup is not remembered: the next row with the key reports it again.
    chain.HasLast = !failed;
    if (failed) {
        chain.FailedValue = value;
        return chain.FailedValue;
    }
    chain.LastKey = firstKey;
    chain.LastValue = value;
    ++chain.Generation;
    return chain.LastValue;
}

void TReferenceFiller::fillRow(const TModuleClass &module, TRowPlan &rows, TClientDataSet &dataSet,
                               const TClientDataSet *master, bool &invoiceFlag, bool &priceFlag)
{
    EditIfBrowsing(dataSet);
    for (size_t c = 0; c < rows.Chains.size(); ++c)
        fillChain(rows, c, dataSet);
    for (const TRowPlan::TSum &sum : rows.Sums) {
        const TRSumFromModuleFieldDataset &source = *sum.Source;
        // The key column must exist wherever the sum column does: its absence is a
        // metadata error and raises as a missing field does.
        const TField &keyField = dataSet.FieldByName(source.KeyField);
        const int64_t key = keyField.IsNull() ? 0 : keyField.AsString().toLongLong();
        QString text;
        if (source.SumMF)
            GetSecondKeyValueList(m_cache, source.SumMF->ModuleNo, key, source.SumMF->FieldName, text);
        sum.Column->SetAsString(text);
    }
    fillDerived(module, rows, dataSet, master, invoiceFlag, priceFlag, true);
    PostIfEditing(dataSet);
}

void TReferenceFiller::fillDerived(const TModuleClass &module, TRowPlan &rows, TClientDataSet &dataSet,
                                   const TClientDataSet *master, bool &invoiceFlag, bool &priceFlag,
                                   bool withWholeSetForms)
{
    const TDateTime now = rows.NeedsNow() ? m_cache.Now() : TDateTime(0);
    if (invoiceFlag && rows.Invoice)
        invoiceFlag = FillInvoiceDerivedFields(m_cache, dataSet);
    if (priceFlag && rows.Price)
        priceFlag = FillPricePercentage(module, dataSet);
    if (rows.ShelfLife)
        ApplyShelfLifeFields(m_cache, dataSet, true);
    if (rows.HoldDays)
        FillHoldDays(dataSet, now);
    if (rows.FixedAsset)
        FillFixedAssetCurrentAmount(dataSet, now);
    if (rows.Unsalable && withWholeSetForms)
        CalcUnsalableDays(dataSet, now);
    if (rows.Age)
        FillAgeFromBirthDate(dataSet, now);
    if (rows.PublicCustomer && withWholeSetForms)
        FillIsPublicCustomer(dataSet);
    if (rows.Inventory)
        FillCurrentInventoryQuantity(m_cache, module, dataSet, master);
}

// ---- the bulk fill ----------------------------------------------------------------------------

namespace {

bool isTextColumn(const TClientDataSet &dataSet, int field)
{
    const TStorageClass storage = dataSet.Storage().columns[size_t(field)].storage();
    return storage == TStorageClass::Text || storage == TStorageClass::Bytes;
}

// A field the bulk fill may write: no handler would have seen the write, no read-only flag
// would have refused it, and no sort would have moved the row on its post.
bool writableInPlace(const TClientDataSet &dataSet, const TField *field)
{
    return field && !field->OnChange && !field->ReadOnly() && !dataSet.IsSortField(field->Index());
}

// A chain into a flag or whole-number column whose values come from a column of the same
// type in the cached table: their texts ("True", "12", or empty for none) always read back.
bool readsOwnKind(const TReferenceFiller::TRowPlan::TChain &chain)
{
    if (chain.Steps.empty() || !chain.Steps.back().Step->Slot)
        return false;
    const TStorageClass storage = chain.Target->Storage();
    if (storage != TStorageClass::Bool && storage != TStorageClass::Int32 && storage != TStorageClass::Int64)
        return false;
    const TRForeignModuleFieldDataset &last = *chain.Steps.back().Step;
    const TFieldDefs &defs = last.Slot->DataSet.Storage().defs;
    for (const QString &name : {last.OriField, last.IsTranslate ? last.FieldName_InLanguage : last.OriField}) {
        const int column = name.contains(u',') ? -1 : defs.IndexOf(name);
        if (column < 0 || defs[column].DataType != chain.Target->DataType())
            return false;
    }
    return true;
}

// Whether the filter in force reads any of the fields (a filter that does not compile counts
// as reading them all).
bool filterReadsAny(const TClientDataSet &dataSet, const std::vector<int> &fields)
{
    if (!dataSet.Filtered() || dataSet.Filter().trimmed().isEmpty())
        return false;
    try {
        const TDataSetFilterSource source(dataSet);
        const TFilter filter = TFilter::compile(dataSet.Filter(), source,
                                                dataSet.FilterOptions().testFlag(TFilterOption::CaseInsensitive));
        return std::any_of(fields.begin(), fields.end(), [&](int field) { return filter.readsField(field); });
    } catch (const EAppError &) {
        return true;
    }
}

// SetAsString of a text column, with the bytes of the value when the caller has them.
void writeText(TColumn &column, uint32_t row, const TFieldDef &def, const QString &value, const std::string *bytes)
{
    if (column.storage() != TStorageClass::Text) {
        TCellValue::setText(column, row, def, value);
        return;
    }
    if (value.isEmpty() && def.DataType != TFieldType::WideString && def.DataType != TFieldType::Memo &&
        def.DataType != TFieldType::WideMemo) {
        column.setNull(row);
        return;
    }
    if (bytes)
        column.setText(row, *bytes);
    else
        column.setText(row, value.toStdString());
}

// writeText of a looked-up value, sharing the bytes of a row this fill already wrote the same
// text into (`sameKeyRow`, checked: another chain may have written the column since) rather
// than copying them; `sameKeyRow` then names a row holding this value's bytes, if any.
void writeLookedUpText(TColumn &column, uint32_t row, const TFieldDef &def, const QString &value,
                       const std::string *bytes, uint32_t &sameKeyRow)
{
    constexpr uint32_t none = UINT32_MAX;
    if (bytes && sameKeyRow != none && column.storage() == TStorageClass::Text && !column.isNull(sameKeyRow) &&
        column.textAt(sameKeyRow) == *bytes) {
        column.shareText(row, sameKeyRow);
        return;
    }
    writeText(column, row, def, value, bytes);
    sameKeyRow = column.storage() == TStorageClass::Text && !column.isNull(row) ? row : none;
}

// Bytes that a round trip through a QString gives back unchanged: valid UTF-8 without a
// byte-order mark.
bool roundTripsAsText(std::string_view bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return false;
    return QUtf8StringView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

using TDirect = TReferenceFiller::TRowPlan::TChain::TDirect;

// Whether the chain takes the direct way into `target` of the rows in `storage`.
void settleDirect(TReferenceFiller::TRowPlan::TChain &chain, const TDataSetStorage &storage, const TColumn &target,
                  const TFieldDef &targetDef)
{
    TDirect &direct = chain.Direct;
    direct.Settled = true;
    const bool typed = target.storage() != TStorageClass::Text;
    if (chain.Steps.size() != 1 || chain.KeyFields.empty() || (typed && !readsOwnKind(chain)))
        return;
    // Whole numbers, whose text is their plain decimal digits.
    for (const TField *key : chain.KeyFields) {
        const TStorageClass keyStorage = storage.columns[size_t(key->Index())].storage();
        if (keyStorage != TStorageClass::Int32 && keyStorage != TStorageClass::Int64)
            return;
    }
    direct.Tuple = chain.KeyFields.size() > 1;
    TReferenceFiller::TRowPlan::TStep &prepared = chain.Steps.front();
    const TRForeignModuleFieldDataset &step = *prepared.Step;
    // The bytes are read from the cached table while the fill writes: never from the rows filled.
    if (!step.Slot || &step.Slot->DataSet.Storage() == &storage)
        return;
    resolveStep(prepared, step.IsTranslate ? step.FieldName_InLanguage : step.OriField);
    const TDataSetStorage &source = step.Slot->DataSet.Storage();
    // One column holding the target's kind of value: texts, or for a typed chain the same
    // storage and scale (copied cell for cell).
    const auto textColumn = [&](const std::vector<int> &columns, int &column) {
        if (columns.size() > 1)
            return false;
        column = columns.empty() ? -1 : columns.front();
        if (column < 0)
            return true;
        const TColumn &read = source.columns[size_t(column)];
        return typed ? read.storage() == target.storage() && read.scale() == target.scale()
                     : read.storage() == TStorageClass::Text;
    };
    if (!textColumn(prepared.ReadColumns, direct.ReadColumn) ||
        (step.IsTranslate && !textColumn(prepared.OriColumns, direct.OriColumn)))
        return;
    direct.Source = &source;
    direct.Index = &step.Slot->DataSetHash;
    direct.Translated = step.IsTranslate;
    direct.Typed = typed;
    direct.NullWhenEmpty = targetDef.DataType != TFieldType::WideString && targetDef.DataType != TFieldType::Memo &&
                           targetDef.DataType != TFieldType::WideMemo;
    direct.Applies = true;
}

std::string_view textOf(const TDataSetStorage &storage, int column, uint32_t row)
{
    if (column < 0)
        return {};
    const TColumn &c = storage.columns[size_t(column)];
    return c.isNull(row) ? std::string_view() : c.textAt(row);
}

// The chain's value in a cached row: its column, or where that is empty and the chain reads
// a translated name, the untranslated one.
std::string_view directText(const TDirect &direct, uint32_t at)
{
    const std::string_view bytes = textOf(*direct.Source, direct.ReadColumn, at);
    return bytes.empty() && direct.Translated ? textOf(*direct.Source, direct.OriColumn, at) : bytes;
}

// Writes a looked-up value's bytes into the row: empty ones as null where the column keeps
// no empty texts; rows of one value share one copy of its bytes while `first`, the row
// written first, still holds them.
bool writeKeptBytes(const TDirect &direct, TColumn &column, uint32_t row, std::string_view bytes, uint32_t &first)
{
    if (bytes.empty()) {
        if (direct.NullWhenEmpty)
            column.setNull(row);
        else
            column.setText(row, bytes);
        return true;
    }
    if (first != TReferenceFiller::TRowPlan::NoTargetRow &&
        (direct.SoleWriter || (!column.isNull(first) && column.textAt(first) == bytes))) {
        column.shareText(row, first);
        return true;
    }
    column.setText(row, bytes);
    first = row;
    return true;
}

// Writes the chain's value for a whole-number key as the looked-up text would be written.
// False, with nothing written, for a value the direct way cannot copy as it stands.
bool writeDirect(TDirect &direct, TColumn &column, uint32_t row, int64_t raw)
{
    TDirect::TValue *value = direct.HasLast && raw == direct.LastRaw ? direct.Last : direct.Met(raw);
    if (!value) {
        // A key of 0 is no reference; a key the table lacks gives an empty value too.
        TDirect::TValue found;
        found.Length = 0; // an empty value unless the key names a row with text
        if (raw != 0)
            if (const std::optional<uint32_t> at = direct.Index->FindWhole(*direct.Source, raw)) {
                std::string_view bytes = directText(direct, *at);
                if (!roundTripsAsText(bytes))
                    return false;
                found.Bytes = bytes.data();
                found.Length = uint32_t(bytes.size());
            }
        value = direct.Add(raw, found);
        if (!value)
            value = &(direct.Unkept = found);
    }
    direct.HasLast = true;
    direct.LastRaw = raw;
    direct.Last = value;
    return writeKeptBytes(direct, column, row, value->View(), value->TargetRow);
}

// writeDirect for a key of several whole numbers, none of them null.
bool writeDirectTuple(TDirect &direct, TColumn &column, uint32_t row, const std::vector<int64_t> &values)
{
    constexpr uint32_t none = TReferenceFiller::TRowPlan::NoTargetRow;
    if (!direct.HasLast || values != direct.LastTuple) {
        if (const uint32_t *met = direct.TupleAt.Find(values)) {
            direct.LastTupleAt = *met;
        } else {
            const std::optional<uint32_t> at =
                direct.Index->FindWholeTuple(*direct.Source, values.data(), values.size());
            direct.LastTupleAt = at ? *at : none;
            if (direct.TupleAt.Size() < MaxKnownKeysPerChain)
                direct.TupleAt.Add(values, direct.LastTupleAt);
        }
        direct.LastTuple = values;
        direct.HasLast = true;
    }
    const uint32_t at = direct.LastTupleAt;
    // A cached row whose bytes a row of this fill already holds was read and checked then:
    // the only writer of the column shares them without reading them again.
    if (at != none && direct.SoleWriter && at < direct.TargetRowOf.size() && direct.TargetRowOf[at] != none) {
        column.shareText(row, direct.TargetRowOf[at]);
        return true;
    }
    std::string_view bytes;
    if (at != none) {
        bytes = directText(direct, at);
        if (!roundTripsAsText(bytes))
            return false;
    }
    uint32_t noRow = none; // a key that names no cached row writes no bytes to share
    if (at != none && direct.TargetRowOf.size() < direct.Source->rowCount())
        direct.TargetRowOf.resize(direct.Source->rowCount(), none);
    return writeKeptBytes(direct, column, row, bytes, at != none ? direct.TargetRowOf[at] : noRow);
}

// Where the direct way of chains that look up the same key columns in the same cached table
// (an SKU's goods code and name) finds the keys of rows [from, to): for each row the row of
// the cached table (`at[row]`), or NoKeyRow for a key that names none (0, or missing); rows
// of one key are looked up once. `done` is told of every block of rows. False at a row
// whose value for one of the chains the direct way does not copy as it stands, or, for a
// key of one column, at a row without a key: the chains are then filled the usual way.
constexpr uint32_t NoKeyRow = UINT32_MAX;

bool directRowIsClean(const std::vector<const TDirect *> &chains, uint32_t a);
bool findDirectTupleRows(const std::vector<const TDirect *> &chains, const TDataSetStorage &rows,
                         const std::vector<int> &keyColumns, uint32_t from, uint32_t to, uint32_t *at,
                         const std::function<void(uint32_t rows)> &done);

bool findDirectRows(const std::vector<const TDirect *> &chains, const TDataSetStorage &rows,
                    const std::vector<int> &keyColumns, uint32_t from, uint32_t to, uint32_t *at,
                    const std::function<void(uint32_t rows)> &done)
{
    if (keyColumns.size() > 1)
        return findDirectTupleRows(chains, rows, keyColumns, from, to, at, done);
    const TColumn &keys = rows.columns[size_t(keyColumns.front())];
    constexpr uint32_t Unclean = UINT32_MAX - 1;
    const TDirect &direct = *chains.front();
    const auto clean = [&](uint32_t a) { return directRowIsClean(chains, a) ? a : Unclean; };
    // By key: 0 not looked up yet, 1 no row, else the row + 2. Keys numbered from 0 up by
    // position, up to a bound that grows with the rows (a short order's goods numbers in the
    // hundred thousands would otherwise clear a long vector on every opening); others by hash.
    std::vector<uint32_t> known;
    TWholeTupleRows knownSparse;
    const int64_t denseKeys = std::min<int64_t>(TDirect::DenseKeys, int64_t(to - from) * 64 + 4096);
    const bool wide = keys.storage() == TStorageClass::Int64;
    const auto find = [&](int64_t raw) -> uint32_t {
        if (raw == 0)
            return NoKeyRow;
        if (raw < 0 || raw >= denseKeys) {
            const uint32_t *met = knownSparse.Find(&raw, 1);
            uint32_t k = met ? *met : 0;
            if (k == 0) {
                const std::optional<uint32_t> found = direct.Index->FindWhole(*direct.Source, raw);
                k = found ? clean(*found) + 2 : 1;
                if (knownSparse.Size() < MaxKnownKeysPerChain)
                    knownSparse.Add(&raw, 1, k);
            }
            return k == 1 ? NoKeyRow : k - 2;
        }
        if (size_t(raw) >= known.size())
            known.resize(std::min(size_t(denseKeys), std::max(size_t(raw) + 1, known.size() * 2)));
        uint32_t &k = known[size_t(raw)];
        if (k == 0) {
            const std::optional<uint32_t> found = direct.Index->FindWhole(*direct.Source, raw);
            k = found ? clean(*found) + 2 : 1;
        }
        return k == 1 ? NoKeyRow : k - 2;
    };
    int64_t lastRaw = 0;
    uint32_t lastAt = Unclean;
    for (uint32_t block = from; block < to; block += BulkBlockRows) {
        const uint32_t end = std::min(to, block + BulkBlockRows);
        for (uint32_t row = block; row < end; ++row) {
            if (keys.isNull(row))
                return false;
            const int64_t raw = wide ? keys.int64At(row) : keys.int32At(row);
            if (lastAt == Unclean || raw != lastRaw) {
                lastRaw = raw;
                lastAt = find(raw);
                if (lastAt == Unclean)
                    return false;
            }
            at[row] = lastAt;
        }
        done(end - block);
    }
    return true;
}

// Whether the value of every chain in the cached row copies as it stands.
bool directRowIsClean(const std::vector<const TDirect *> &chains, uint32_t a)
{
    for (const TDirect *chain : chains) {
        if (chain->Typed)
            continue; // copied as a value, never through a text
        std::string_view bytes = directText(*chain, a);
        if (!roundTripsAsText(bytes))
            return false;
    }
    return true;
}

// findDirectRows for keys of several whole-number columns. Rows with a null part are looked
// up by the text the record-by-record fill joins (a part less, or an empty one).
bool findDirectTupleRows(const std::vector<const TDirect *> &chains, const TDataSetStorage &rows,
                         const std::vector<int> &keyColumns, uint32_t from, uint32_t to, uint32_t *at,
                         const std::function<void(uint32_t rows)> &done)
{
    const TDirect &direct = *chains.front();
    const size_t parts = keyColumns.size();
    std::vector<const TColumn *> columns;
    for (const int c : keyColumns)
        columns.push_back(&rows.columns[size_t(c)]);
    // The cached row of every key met (NoKeyRow for none): the rows of a report or an order
    // repeat their SKUs without coming in runs. Kept side by side, without a block a key.
    TWholeTupleRows memo;
    std::vector<int64_t> values(parts);
    QString text;
    for (uint32_t block = from; block < to; block += BulkBlockRows) {
        const uint32_t end = std::min(to, block + BulkBlockRows);
        for (uint32_t row = block; row < end; ++row) {
            bool anyNull = false;
            for (size_t k = 0; k < parts; ++k) {
                const TColumn &c = *columns[k];
                if (c.isNull(row)) {
                    anyNull = true;
                    break;
                }
                values[k] = c.storage() == TStorageClass::Int32 ? c.int32At(row) : c.int64At(row);
            }
            if (anyNull) {
                TCachedKeyIndex::JoinedKeyText(rows, row, keyColumns, text);
                std::optional<uint32_t> found;
                if (!text.isEmpty() && text != u"0")
                    found = direct.Index->Find(*direct.Source, text);
                if (found && !directRowIsClean(chains, *found))
                    return false;
                at[row] = found ? *found : NoKeyRow;
                continue;
            }
            if (const uint32_t *met = memo.Find(values)) {
                at[row] = *met;
                continue;
            }
            const std::optional<uint32_t> found = direct.Index->FindWholeTuple(*direct.Source, values.data(), parts);
            if (found && !directRowIsClean(chains, *found))
                return false;
            at[row] = found ? *found : NoKeyRow;
            if (memo.Size() < MaxKnownKeysPerChain)
                memo.Add(values, at[row]);
        }
        done(end - block);
    }
    return true;
}

// Writes rows 0..n-1 of a chain of the direct way from where findDirectRows found their keys,
// as writeDirect writes them one after another: rows of one key share the bytes the first of
// them copied from the cached table.
void writeDirectRows(const TDirect &direct, TColumn &column, const uint32_t *at, uint32_t n)
{
    if (direct.Typed) {
        // The cell of the cached row: its read column, or where that is null (no text) and
        // the chain reads a translated value, the untranslated one; null without a row.
        const auto columnAt = [&](int c) { return c < 0 ? nullptr : &direct.Source->columns[size_t(c)]; };
        const TColumn *read = columnAt(direct.ReadColumn), *ori = columnAt(direct.OriColumn);
        for (uint32_t row = 0; row < n; ++row) {
            const uint32_t a = at[row];
            const TColumn *from = a == NoKeyRow                                  ? nullptr
                                  : read && (!direct.Translated || !read->isNull(a)) ? read
                                  : direct.Translated                            ? ori
                                                                                 : nullptr;
            if (from)
                column.copyValue(row, *from, a);
            else
                column.setNull(row);
        }
        return;
    }
    // The first row holding each cached row's bytes: by position, unless the cached table is
    // much longer than the rows written (a short order naming a few of a million goods).
    const size_t cached = direct.Source->rowCount();
    const bool dense = cached <= size_t(n) * 8 + 4096;
    constexpr uint32_t none = TReferenceFiller::TRowPlan::NoTargetRow;
    // `firstOf(a)` is where the first row of cached row `a` is kept (`none` until written).
    const auto write = [&](const auto &firstOf) {
        for (uint32_t row = 0; row < n; ++row) {
            const uint32_t a = at[row];
            if (a != NoKeyRow) {
                uint32_t &firstRow = firstOf(a);
                if (firstRow != none) {
                    column.shareText(row, firstRow);
                    continue;
                }
                std::string_view bytes = directText(direct, a);
                if (!bytes.empty()) {
                    column.setText(row, bytes);
                    firstRow = row;
                    continue;
                }
            }
            if (direct.NullWhenEmpty)
                column.setNull(row);
            else
                column.setText(row, {});
        }
    };
    if (dense) {
        std::vector<uint32_t> first(cached, none);
        write([&](uint32_t a) -> uint32_t & { return first[a]; });
    } else {
        std::unordered_map<uint32_t, uint32_t> first;
        write([&](uint32_t a) -> uint32_t & { return first.try_emplace(a, none).first->second; });
    }
}

// Empties a text column whose every row is about to be written again (the originals of the
// change log are kept apart). Texts written over the rows' old ones would pile up as garbage
// that the column compacts again and again; written into an empty column they share one copy
// of each text and leave none.
void startAnew(TColumn &column)
{
    const uint32_t rows = column.size();
    column.clear();
    // The old texts' room goes too: the new texts need less of it, shared.
    std::vector<char>().swap(column.arena());
    column.resize(rows);
}

// FieldHasValue and IsSKUSameAsGoodsCode of a cell, without the cursor.
bool cellCountsAsValue(const TClientDataSet &dataSet, uint32_t row, int field, int goodsCode)
{
    const TDataSetStorage &st = dataSet.Storage();
    const TColumn &column = st.columns[size_t(field)];
    const TFieldDef &def = st.defs[field];
    if (def.DataType == TFieldType::Boolean) {
        if (!TCellValue::toBool(column, row, def))
            return false;
    } else if (column.isNull(row) || TCellValue::text(column, row, def.DataType).isEmpty()) {
        return false;
    }
    if (goodsCode < 0 || dataSet.Fields(field).FieldName() != u"SKU")
        return true;
    const TColumn &code = st.columns[size_t(goodsCode)];
    return TCellValue::text(code, row, st.defs[goodsCode].DataType) != TCellValue::text(column, row, def.DataType);
}

// Whether a cell of the column counts as a value in some row of the view (see
// cellCountsAsValue): the empty-field list of a whole-set fill is made column by column, a
// column that has values stopping at its first, a column without any read by its null flags
// and text lengths alone.
bool anyRowCountsAsValue(const TClientDataSet &dataSet, int rowCount, int field, int goodsCode)
{
    const TColumn &column = dataSet.Storage().columns[size_t(field)];
    // Most of a table's empty fields are null in every row: their null bits are read 64 rows
    // at a time, and no row of the view is visited.
    const std::vector<uint64_t> &nulls = column.nullWords();
    const uint32_t whole = column.size() / 64, rest = column.size() % 64;
    bool allNull = std::all_of(nulls.begin(), nulls.begin() + whole, [](uint64_t w) { return w == ~uint64_t(0); });
    if (allNull && rest)
        allNull = (~nulls[whole] & ((uint64_t(1) << rest) - 1)) == 0;
    if (allNull)
        return false;
    const bool plainText = column.storage() == TStorageClass::Text &&
                           (goodsCode < 0 || dataSet.Fields(field).FieldName() != u"SKU");
    const bool flag =
        column.storage() == TStorageClass::Bool && dataSet.Storage().defs[field].DataType == TFieldType::Boolean;
    for (int p = 0; p < rowCount; ++p) {
        const uint32_t row = dataSet.PhysicalRowAt(p);
        if (column.isNull(row))
            continue; // neither a true flag nor a text
        if (plainText ? !column.textAt(row).empty()
                      : flag ? column.boolAt(row) : cellCountsAsValue(dataSet, row, field, goodsCode))
            return true;
    }
    return false;
}

} // namespace

bool TReferenceFiller::bulkFillApplies(const TRowPlan &rows, const TClientDataSet &dataSet, bool derivedByRecord)
{
    // Anything that would have watched a record being moved to, edited or posted, or that
    // posting would have acted on (a required field refusing it; a filter dropping it, which
    // is checked below against the columns written).
    if (dataSet.State() != TDataSetState::Browse || !dataSet.StatusFilter().isEmpty() || dataSet.BeforeEdit ||
        dataSet.AfterEdit || dataSet.BeforePost || dataSet.AfterPost || dataSet.BeforeScroll)
        return false;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Storage().defs[i].Required)
            return false;
    // The derived columns with a bulk form; the others are filled record by record.
    if (!derivedByRecord && (rows.Invoice || rows.HoldDays || rows.FixedAsset || rows.Age))
        return false;
    std::vector<int> written;
    const auto writable = [&](const TField *field) {
        written.push_back(field->Index());
        return writableInPlace(dataSet, field);
    };
    // Only writes that cannot fail part-way: texts into text columns, days into integers,
    // references into columns of their own kind. A set that logs no changes (an order's
    // detail while it is set up after a load) also takes values that could be refused (a text
    // into a number column, a number into a decimal column of fewer digits): a refusal raises
    // as the record's write would, and there is no change log that the rows written before it
    // would have to agree with. Derived columns left to the records are not written here.
    const bool mayRefuse = !dataSet.LogChanges();
    if (!derivedByRecord && rows.Derived && !rows.Derived->Applies(dataSet, mayRefuse, writable))
        return false;
    for (const TRowPlan::TChain &chain : rows.Chains)
        if (!writable(chain.Target) ||
            (!mayRefuse && !isTextColumn(dataSet, chain.Target->Index()) && !readsOwnKind(chain)))
            return false;
    for (const TRowPlan::TSum &sum : rows.Sums)
        if (!writable(sum.Column) || !isTextColumn(dataSet, sum.Column->Index()) || sum.KeyIndex < 0)
            return false;
    if (rows.Unsalable) {
        const TField &days = dataSet.Fields(rows.UnsalableDays);
        if (!writable(&days) || (days.DataType() != TFieldType::Integer && days.DataType() != TFieldType::Largeint))
            return false;
        for (int from : {rows.LastSaleDate, rows.CreateDate})
            if (from >= 0 && isTextColumn(dataSet, from))
                return false;
    }
    if (rows.PublicCustomer) {
        const TField &isPublic = dataSet.Fields(rows.IsPublicCustomer);
        if (!writable(&isPublic) || isPublic.Storage() != TStorageClass::Bool)
            return false;
    }
    // A filter that reads none of the columns written keeps every row in the view through
    // the posts, as it did before.
    return !filterReadsAny(dataSet, written);
}

void TReferenceFiller::fillChainInBulk(TRowPlan &rows, size_t c, TClientDataSet &dataSet,
                                       const std::vector<uint32_t> &physical, size_t from, size_t to,
                                       const std::function<void(int)> &step)
{
    TRowPlan::TChain &chain = rows.Chains[c];
    const TDataSetStorage &st = dataSet.Storage();
    const int rawKey = chain.KeyFields.size() == 1 ? chain.KeyFields.front()->Index() : -1;
    const TColumn *rawColumn = rawKey >= 0 ? &st.columns[size_t(rawKey)] : nullptr;
    const int target = chain.Target->Index();
    TColumn &column = dataSet.ColumnForDirectWrite(target);
    if (!chain.Direct.Settled)
        settleChainDirect(rows, c, dataSet);
    // A typed chain's direct way copies cells for the grouped fill alone; here its values go
    // through their texts.
    TDirect *direct = chain.Direct.Applies && !chain.Direct.Typed ? &chain.Direct : nullptr;
    // Keys of several whole-number columns are known by their numbers: making their text for
    // every row cost more than the rest of the row's fill.
    bool wholeNumberKeys = chain.KeyFields.size() > 1;
    std::vector<const TColumn *> keyColumns;
    for (const TField *keyField : chain.KeyFields) {
        const TColumn &keyColumn = st.columns[size_t(keyField->Index())];
        wholeNumberKeys = wholeNumberKeys && (keyColumn.storage() == TStorageClass::Int32 ||
                                              keyColumn.storage() == TStorageClass::Int64);
        keyColumns.push_back(&keyColumn);
    }
    std::vector<int64_t> numbers;
    // A flag or number column takes a text's value as the last row written with the same text
    // took it, without reading the text again.
    const bool textTarget = column.storage() == TStorageClass::Text;
    uint32_t lastParsedRow = TRowPlan::NoTargetRow;
    QString lastParsed;
    for (size_t p = from; p < to; ++p) {
        if (step)
            step(int(p) + 1);
        const uint32_t row = physical[p];
        const QString *value = nullptr;
        const std::string *knownBytes = nullptr;
        uint32_t *sameKeyRow = nullptr;
        TRowPlan::TChain::TKnown *added = nullptr;
        if (rawColumn && !rawColumn->isNull(row) &&
            (rawColumn->storage() == TStorageClass::Int32 || rawColumn->storage() == TStorageClass::Int64)) {
            // A single integer key: the same number is the same key text.
            const int64_t raw =
                rawColumn->storage() == TStorageClass::Int32 ? rawColumn->int32At(row) : rawColumn->int64At(row);
            if (direct && writeDirect(*direct, column, row, raw))
                continue;
            if (chain.HasLast && chain.LastRawValid && raw == chain.LastRaw) {
                value = &chain.LastValue;
                sameKeyRow = &chain.LastTargetRow;
            } else if (TRowPlan::TChain::TKnown *known = chain.Known.Find(raw)) {
                knownBytes = &known->Bytes;
                value = &known->Value;
                sameKeyRow = &known->TargetRow;
            } else {
                value = &chainValue(rows, c, TCellValue::text(*rawColumn, row, st.defs[rawKey].DataType));
                chain.LastRaw = raw;
                chain.LastRawValid = chain.HasLast;
                chain.LastTargetRow = TRowPlan::NoTargetRow;
                if (chain.HasLast) {
                    // The value's bytes once, for the known keys and for this row.
                    if (chain.BytesGeneration != chain.Generation) {
                        chain.LastBytes = chain.LastValue.toStdString();
                        chain.BytesGeneration = chain.Generation;
                    }
                    added = chain.Known.Add(raw, {chain.LastValue, chain.LastBytes});
                }
                if (chain.LastRawValid)
                    sameKeyRow = &chain.LastTargetRow;
            }
        } else {
            bool byNumbers = wholeNumberKeys;
            numbers.clear();
            for (size_t k = 0; byNumbers && k < keyColumns.size(); ++k) {
                const TColumn &keyColumn = *keyColumns[k];
                byNumbers = !keyColumn.isNull(row);
                if (byNumbers)
                    numbers.push_back(keyColumn.storage() == TStorageClass::Int32 ? keyColumn.int32At(row)
                                                                                  : keyColumn.int64At(row));
            }
            if (byNumbers && direct && direct->Tuple && writeDirectTuple(*direct, column, row, numbers))
                continue;
            const auto known = byNumbers ? chain.KnownTuples.find(numbers) : chain.KnownTuples.end();
            if (known != chain.KnownTuples.end()) {
                knownBytes = &known->second.Bytes;
                value = &known->second.Value;
                sameKeyRow = &known->second.TargetRow;
            } else {
                QString key;
                for (const TField *keyField : chain.KeyFields)
                    AppendWithDelimiter(
                        key, QStringLiteral(","),
                        TCellValue::text(st.columns[size_t(keyField->Index())], row, keyField->DataType()));
                value = &chainValue(rows, c, key);
                // A failed lookup is not kept: the next row with the key reports it again.
                if (byNumbers && chain.HasLast && chain.KnownTuples.size() < MaxKnownKeysPerChain) {
                    if (chain.BytesGeneration != chain.Generation) {
                        chain.LastBytes = chain.LastValue.toStdString();
                        chain.BytesGeneration = chain.Generation;
                    }
                    TRowPlan::TChain::TKnown &kept =
                        chain.KnownTuples.emplace(numbers, TRowPlan::TChain::TKnown{chain.LastValue, chain.LastBytes})
                            .first->second;
                    sameKeyRow = &kept.TargetRow;
                }
            }
            chain.LastRawValid = false;
        }
        const std::string *bytes = knownBytes;
        if (value == &chain.LastValue) {
            if (chain.BytesGeneration != chain.Generation) {
                chain.LastBytes = chain.LastValue.toStdString();
                chain.BytesGeneration = chain.Generation;
            }
            bytes = &chain.LastBytes;
        }
        if (!textTarget) {
            if (lastParsedRow != TRowPlan::NoTargetRow && *value == lastParsed) {
                column.copyValue(row, column, lastParsedRow);
            } else {
                writeText(column, row, st.defs[target], *value, bytes);
                lastParsedRow = row;
                lastParsed = *value;
            }
        } else if (sameKeyRow) {
            writeLookedUpText(column, row, st.defs[target], *value, bytes, *sameKeyRow);
            if (added)
                added->TargetRow = *sameKeyRow;
        } else {
            writeText(column, row, st.defs[target], *value, bytes);
        }
    }
}

void TReferenceFiller::settleChainDirect(TRowPlan &rows, size_t c, const TClientDataSet &dataSet)
{
    TRowPlan::TChain &chain = rows.Chains[c];
    const TDataSetStorage &st = dataSet.Storage();
    const int target = chain.Target->Index();
    settleDirect(chain, st, st.columns[size_t(target)], st.defs[target]);
    // Another chain writing the same column could change a row this one shares its bytes from.
    chain.Direct.SoleWriter =
        std::none_of(rows.Chains.begin(), rows.Chains.end(), [&](const TRowPlan::TChain &other) {
            return &other != &chain && other.Target->Index() == target;
        });
}

bool TReferenceFiller::chainsIndependent(const TRowPlan &rows)
{
    if (rows.Chains.size() < 2)
        return false;
    // Each chain writes a column of its own that no chain reads as a key: a text column, or a
    // flag or whole-number column from a column of its kind (a write that could be refused
    // stays on the screens' thread, in the order of the chains).
    std::vector<int> targets;
    for (const TRowPlan::TChain &chain : rows.Chains) {
        if (chain.Target->Storage() != TStorageClass::Text && chain.Target->Storage() != TStorageClass::Bytes &&
            !readsOwnKind(chain))
            return false;
        targets.push_back(chain.Target->Index());
    }
    std::sort(targets.begin(), targets.end());
    if (std::adjacent_find(targets.begin(), targets.end()) != targets.end())
        return false;
    for (const TRowPlan::TChain &chain : rows.Chains)
        for (const TField *key : chain.KeyFields)
            if (std::binary_search(targets.begin(), targets.end(), key->Index()))
                return false;
    return true;
}

void TReferenceFiller::fillGrouped(TRowPlan &rows, TClientDataSet &dataSet, const std::vector<uint32_t> &physical,
                                   const std::function<void(int)> &step, size_t threads)
{
    const TDataSetStorage &st = dataSet.Storage();
    const size_t n = physical.size();
    // The chains look up the same cached tables at once: their indexes are made first.
    for (const TRowPlan::TChain &chain : rows.Chains)
        for (const TRowPlan::TStep &s : chain.Steps)
            if (s.Step->Slot)
                s.Step->Slot->DataSetHash.Settle(s.Step->Slot->DataSet.Storage());

    // A chain of the direct way over every row of the table (a list just loaded) is filled in
    // two steps: its keys are looked up in pieces of rows side by side, then its column is
    // written from what they found, the chains side by side. So the goods names of a million
    // SKUs take hardly longer than the sizes' names, and on one thread the goods' code, name
    // and flags of an order's rows cost one look-up a row, not one a cell. The rows are taken
    // in the table's own order, whatever order the view shows them in (a list that shares a
    // cached table's rows shows them in key order, which a table loaded in the order of its
    // row ids does not always keep): each row's value depends on its own key alone. The other
    // chains run in shares, a share on a thread.
    const bool everyRow = n == st.rowCount(); // the view lists a row at most once
    std::vector<size_t> pieced, shared;
    for (size_t c = 0; c < rows.Chains.size(); ++c) {
        if (everyRow && !rows.Chains[c].Direct.Settled)
            settleChainDirect(rows, c, dataSet);
        (everyRow && rows.Chains[c].Direct.Applies ? pieced : shared).push_back(c);
    }
    const size_t shares = std::min(shared.size(), threads);
    // The chains that look up the same key columns in the same cached table look them up once.
    struct TGroup {
        std::vector<size_t> chains; // indexes into rows.Chains
        std::vector<int> keys;      // the key columns
        std::vector<uint32_t> found;
        bool direct = true;
    };
    std::vector<TGroup> groups;
    for (const size_t c : pieced) {
        const TRowPlan::TChain &chain = rows.Chains[c];
        std::vector<int> keys;
        for (const TField *key : chain.KeyFields)
            keys.push_back(key->Index());
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const TGroup &g) {
            const TRowPlan::TChain &other = rows.Chains[g.chains.front()];
            return g.keys == keys && other.Direct.Source == chain.Direct.Source &&
                   other.Direct.Index == chain.Direct.Index;
        });
        if (same != groups.end())
            same->chains.push_back(c);
        else
            groups.push_back({{c}, std::move(keys), {}, true});
    }
    struct TPiece {
        size_t group = 0;
        uint32_t from = 0;
        uint32_t to = 0;
        bool found = false;
    };
    std::vector<TPiece> pieces;
    if (!groups.empty()) {
        // Some two pieces a thread, none shorter than a side-by-side fill.
        const size_t each = std::clamp<size_t>((2 * threads + groups.size() - 1) / groups.size(), 1,
                                               std::max<size_t>(1, n / size_t(std::max(ParallelFillMinRows(), 1))));
        for (size_t i = 0; i < groups.size(); ++i) {
            groups[i].found.resize(n);
            for (size_t k = 0; k < each; ++k)
                pieces.push_back({i, uint32_t(n * k / each), uint32_t(n * (k + 1) / each)});
        }
    }

    // The progress bar follows the rows of the first chain; it is stepped on this thread, in
    // between the blocks of rows of whatever piece or share the thread runs.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<size_t> done{0};
    size_t stepped = 0;
    const auto tell = [&](bool firstChain, size_t count) {
        if (firstChain)
            done += count;
        if (step && std::this_thread::get_id() == caller)
            if (const size_t now = done; stepped < now) {
                stepped = now;
                step(int(now));
            }
    };
    // The messages of failed lookups are shown afterwards, share by share.
    std::vector<std::vector<QString>> messages(shares);
    std::exception_ptr failure;
    try {
        RunSideBySide(shares + pieces.size(), threads, [&](size_t task) {
            if (task < shares) {
                const TDeferredMessages deferred(messages[task]);
                for (size_t from = 0; from < n; from += BulkBlockRows) {
                    const size_t to = std::min(n, from + BulkBlockRows);
                    for (size_t j = task; j < shared.size(); j += shares) {
                        fillChainInBulk(rows, shared[j], dataSet, physical, from, to, {});
                        tell(shared[j] == 0, to - from);
                    }
                }
                return;
            }
            TPiece &piece = pieces[task - shares];
            TGroup &group = groups[piece.group];
            std::vector<const TDirect *> chains;
            for (const size_t c : group.chains)
                chains.push_back(&rows.Chains[c].Direct);
            const bool firstChain = group.chains.front() == 0; // chains are grouped in order
            piece.found = findDirectRows(chains, st, group.keys, piece.from, piece.to, group.found.data(),
                                         [&](uint32_t count) { tell(firstChain, count); });
        });
    } catch (...) {
        failure = std::current_exception();
    }
    for (const std::vector<QString> &list : messages)
        for (const QString &text : list)
            m_cache.Ui().ShowErrorMessage(text);
    if (failure)
        std::rethrow_exception(failure);

    // Each chain's column from what was found, the chains side by side. A chain with a row the
    // direct way does not write is filled as a whole, the usual way.
    for (const TPiece &piece : pieces)
        groups[piece.group].direct = groups[piece.group].direct && piece.found;
    std::vector<std::pair<size_t, size_t>> written; // (group, chain)
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].direct)
            for (const size_t c : groups[g].chains)
                written.emplace_back(g, c);
    RunSideBySide(written.size(), threads, [&](size_t i) {
        const TRowPlan::TChain &chain = rows.Chains[written[i].second];
        writeDirectRows(chain.Direct, dataSet.ColumnForDirectWrite(chain.Target->Index()),
                        groups[written[i].first].found.data(), uint32_t(n));
    });
    for (const TGroup &group : groups) {
        if (group.direct)
            continue;
        for (const size_t c : group.chains) {
            if (c == 0)
                done = 0; // its rows are counted again as they are filled again
            for (size_t from = 0; from < n; from += BulkBlockRows) {
                const size_t to = std::min(n, from + BulkBlockRows);
                fillChainInBulk(rows, c, dataSet, physical, from, to, {});
                tell(c == 0, to - from);
            }
        }
    }
    if (step && stepped < n)
        step(int(n));
}

int &TReferenceFiller::ParallelFillMinRows()
{
    static int rows = 4096;
    return rows;
}

int &TReferenceFiller::GroupedFillMinRows()
{
    static int rows = 32;
    return rows;
}

void TReferenceFiller::fillInBulk(TRowPlan &rows, TClientDataSet &dataSet, const std::function<void(int)> &step)
{
    const int count = dataSet.RecordCount();
    std::vector<uint32_t> physical(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p)
        physical[size_t(p)] = dataSet.PhysicalRowAt(p);
    // What the Edit of each row does to the change log.
    dataSet.KeepOriginalsForDirectWrite(physical);
    const TDataSetStorage &st = dataSet.Storage();

    // The reference columns, chain by chain over blocks of rows. Each chain keeps its own
    // last value and known keys and writes a column of its own, so on a long list the chains
    // run side by side.
    const size_t n = physical.size();
    // A text column that only one chain writes, over every row (the view lists a row at most
    // once), is written into anew.
    if (n == st.rowCount())
        for (size_t c = 0; c < rows.Chains.size(); ++c) {
            TRowPlan::TChain &chain = rows.Chains[c];
            if (!chain.Direct.Settled)
                settleChainDirect(rows, c, dataSet);
            if (chain.Direct.SoleWriter && isTextColumn(dataSet, chain.Target->Index()))
                startAnew(dataSet.ColumnForDirectWrite(chain.Target->Index()));
        }
    const bool sideBySide = n >= size_t(ParallelFillMinRows()) && SideBySideThreads() > 1;
    if (chainsIndependent(rows) && (sideBySide || n >= size_t(GroupedFillMinRows()))) {
        fillGrouped(rows, dataSet, physical, step, sideBySide ? SideBySideThreads() : 1);
    } else {
        for (size_t from = 0; from < n; from += BulkBlockRows)
            for (size_t c = 0; c < rows.Chains.size(); ++c)
                fillChainInBulk(rows, c, dataSet, physical, from, std::min(n, from + BulkBlockRows),
                                c == 0 ? step : std::function<void(int)>());
    }
    const bool stepped = !rows.Chains.empty();

    // With reference columns alone, every row was written and nothing is left to do row by row.
    int rowByRow = count;
    if (stepped && rows.Sums.empty() && !rows.Unsalable && !rows.PublicCustomer && !rows.Derived) {
        dataSet.MarkDirectlyWritten(physical);
        rowByRow = 0;
    }
    // The shelf life's day of reference, once for the whole set.
    const TDateTime derivedNow = rows.Derived && rows.Derived->NeedsNow() ? m_cache.Now() : TDateTime(0);
    const auto deriveRows = [&](size_t first, size_t last) {
        // Unsalable days by start day, for one day of "now" (rows share their dates).
        std::unordered_map<double, int> daysFrom;
        double daysToday = std::nan("");
        for (size_t p = first; p < last; ++p) {
            if (!stepped)
                step(int(p) + 1);
            const uint32_t row = physical[size_t(p)];
            bool written = !rows.Chains.empty();
            for (const TRowPlan::TSum &sum : rows.Sums) {
                const TColumn &keyColumn = st.columns[size_t(sum.KeyIndex)];
                const int64_t key =
                    keyColumn.isNull(row)
                        ? 0
                        : TCellValue::text(keyColumn, row, st.defs[sum.KeyIndex].DataType).toLongLong();
                QString text;
                if (sum.Source->SumMF)
                    GetSecondKeyValueList(m_cache, sum.Source->SumMF->ModuleNo, key,
                                          sum.Source->SumMF->FieldName, text);
                const int target = sum.Column->Index();
                writeText(dataSet.ColumnForDirectWrite(target), row, st.defs[target], text, nullptr);
                written = true;
            }
            if (rows.Unsalable) {
                // As CalcUnsalableDays: from the last sale, else from the creation.
                const TDateTime now = m_cache.Now();
                int from = rows.LastSaleDate;
                if (from < 0 || st.columns[size_t(from)].isNull(row))
                    from = rows.CreateDate;
                TColumn &days = dataSet.ColumnForDirectWrite(rows.UnsalableDays);
                if (from < 0 || st.columns[size_t(from)].isNull(row)) {
                    if (!days.isNull(row)) {
                        days.setNull(row);
                        written = true;
                    }
                } else {
                    const double start =
                        std::floor(TCellValue::toDouble(st.columns[size_t(from)], row, st.defs[from]));
                    const double today = std::floor(now);
                    if (today != daysToday) {
                        daysFrom.clear();
                        daysToday = today;
                    }
                    auto known = daysFrom.find(start);
                    if (known == daysFrom.end())
                        known = daysFrom.emplace(start, DaysBetweenSigned(start, today)).first;
                    if (known->second != 0)
                        TCellValue::setInt64(days, row, st.defs[rows.UnsalableDays], known->second);
                    else if (!days.isNull(row))
                        days.setNull(row);
                    written = true;
                }
            }
            if (rows.PublicCustomer) {
                const TColumn &salesPerson = st.columns[size_t(rows.SalesPersonNo)];
                const int64_t person =
                    salesPerson.isNull(row)
                        ? 0
                        : TCellValue::text(salesPerson, row, st.defs[rows.SalesPersonNo].DataType)
                              .toLongLong();
                TCellValue::setBool(dataSet.ColumnForDirectWrite(rows.IsPublicCustomer), row,
                                    st.defs[rows.IsPublicCustomer], person == 0);
                written = true;
            }
            if (rows.Derived) {
                rows.Derived->Fill(dataSet, row, derivedNow);
                written = true;
            }
            // What the Post of a row with written fields does to the change log.
            if (written)
                dataSet.MarkDirectlyWritten(row);
        }
    };
    // A long list whose every row is filled in its own order, without the sums' lookups, is
    // derived in runs of rows side by side: runs of whole 64 rows, so that no two threads
    // write one word of a column's null bits. The derived columns keep what they looked up
    // for the rows after, and read the base-data cache: they stay on this thread.
    bool runs = stepped && rows.Sums.empty() && !rows.Derived && rowByRow >= ParallelFillMinRows() &&
                SideBySideThreads() > 1 && size_t(rowByRow) == st.rowCount();
    for (size_t p = 0; runs && p < size_t(rowByRow); ++p)
        runs = physical[p] == p;
    if (runs) {
        // The rows may still share their columns' values with the cache's table they were
        // copied from: the columns the runs write are made the list's own here, before several
        // threads write rows of one column. The others are only read and go on sharing (a
        // hundred thousand goods would otherwise copy every column of the table for two).
        if (rows.Unsalable)
            dataSet.ColumnForDirectWrite(rows.UnsalableDays).ownValues();
        if (rows.PublicCustomer)
            dataSet.ColumnForDirectWrite(rows.IsPublicCustomer).ownValues();
        const size_t total = size_t(rowByRow);
        const size_t each = ((total + SideBySideThreads() - 1) / SideBySideThreads() + 63) / 64 * 64;
        RunSideBySide((total + each - 1) / each, SideBySideThreads(),
                      [&](size_t i) { deriveRows(i * each, std::min(total, (i + 1) * each)); });
    } else {
        deriveRows(0, size_t(rowByRow));
    }
    // The cursor ends as the record-by-record fill leaves it: on the last record, having
    // passed the first, just posted (the caller's scope takes it back). The last record's
    // values are already written, so this edit changes nothing in it or in the change log.
    dataSet.SetRecNo(1);
    dataSet.SetRecNo(count);
    dataSet.Edit();
    dataSet.Post();
}

bool TReferenceFiller::FillsInBulk(const TModuleClass &module, int32_t tableNo, const TClientDataSet &dataSet,
                                   const TClientDataSet *master)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return false;
    TRowPlan rows;
    prepareRowPlan(module, tableNo, dataSet, rows, master);
    return bulkFillApplies(rows, dataSet) || splitForBulkFill(rows, dataSet);
}

bool TReferenceFiller::splitForBulkFill(TRowPlan &rows, const TClientDataSet &dataSet)
{
    std::vector<TRowPlan::TChain> &recordChains = rows.RecordChains;
    recordChains.clear();
    if (bulkFillApplies(rows, dataSet))
        return false;
    std::vector<bool> byRecordTarget(size_t(dataSet.FieldCount()), false), anyTarget = byRecordTarget;
    size_t inPlace = 0;
    for (const TRowPlan::TChain &chain : rows.Chains) {
        anyTarget[size_t(chain.Target->Index())] = true;
        // A handler or a sort key sees the order of the writes: all of them record by record.
        if (!writableInPlace(dataSet, chain.Target))
            return false;
        if (isTextColumn(dataSet, chain.Target->Index()))
            ++inPlace;
        else
            byRecordTarget[size_t(chain.Target->Index())] = true;
    }
    if (inPlace == 0)
        return false;
    // Nothing filled in place may read a column that is only written record by record later.
    const auto late = [&](int field) { return field >= 0 && byRecordTarget[size_t(field)]; };
    // A column written record by record reads no key another chain writes: the record-by-record
    // fill would have read it before or after that chain by their order.
    for (const TRowPlan::TChain &chain : rows.Chains)
        for (const TField *key : chain.KeyFields)
            if (late(key->Index()) ||
                (!isTextColumn(dataSet, chain.Target->Index()) && anyTarget[size_t(key->Index())]))
                return false;
    for (const TRowPlan::TSum &sum : rows.Sums)
        if (late(sum.KeyIndex))
            return false;
    if ((rows.Unsalable && (late(rows.LastSaleDate) || late(rows.CreateDate))) ||
        (rows.PublicCustomer && late(rows.SalesPersonNo)))
        return false;
    // The in-place part must be fillable in place on its own.
    std::vector<TRowPlan::TChain> all = std::move(rows.Chains), text;
    std::vector<bool> isText;
    for (TRowPlan::TChain &chain : all) {
        isText.push_back(isTextColumn(dataSet, chain.Target->Index()));
        (isText.back() ? text : recordChains).push_back(std::move(chain));
    }
    rows.Chains = std::move(text);
    if (bulkFillApplies(rows, dataSet, true))
        return true;
    // Back as they were, in their order.
    std::vector<TRowPlan::TChain> restored;
    size_t t = 0, r = 0;
    for (const bool wasText : isText)
        restored.push_back(std::move(wasText ? rows.Chains[t++] : recordChains[r++]));
    rows.Chains = std::move(restored);
    recordChains.clear();
    return false;
}

bool TReferenceFiller::FillRecordReferenceFieldsCore(const TModuleClass &module, int32_t tableNo,
                                                     TClientDataSet &dataSet, const TClientDataSet *master,
                                                     bool &invoiceFlag, bool &priceFlag)
{
    TRowPlan rows;
    prepareRowPlan(module, tableNo, dataSet, rows);
    fillRow(module, rows, dataSet, master, invoiceFlag, priceFlag);
    return true;
}

bool TReferenceFiller::FillDataSetReferenceFieldsCore(const TModuleClass &module, int32_t tableNo,
                                                      TClientDataSet &dataSet, const TClientDataSet *master,
                                                      bool collectEmpty, QString &emptyFieldList)
{
    emptyFieldList.clear();
    if (!dataSet.Active() || dataSet.IsEmpty())
        return false;
    m_cache.RefreshFillSourceCaches(module, tableNo);
    bool invoiceFlag = true, priceFlag = true;
    const int rowCount = dataSet.RecordCount();
    const bool withBar = rowCount > ProgressRowThreshold;
    TModuleMetadata &md = m_cache.Metadata();
    TCacheUi &ui = m_cache.Ui();
    if (withBar)
        ui.ProgressStart(md.TranslateText(QStringLiteral("加载")) + QStringLiteral("【") +
                             md.TranslateText(module.ModuleName) + QStringLiteral("】") + QStringLiteral("..."),
                         rowCount);
    struct TBarEnd {
        TCacheUi &ui;
        bool on;
        ~TBarEnd()
        {
            if (on)
                ui.ProgressEnd();
        }
    } barEnd{ui, withBar};

    // The table's fields not yet seen with a value, with their columns (null when absent).
    QStringList empty;
    std::vector<int> emptyColumns;
    if (collectEmpty)
        for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, tableNo)) {
            empty << f->FieldName;
            const TField *column = dataSet.FindField(f->FieldName);
            emptyColumns.push_back(column ? column->Index() : -1);
        }
    const TField *goodsCodeField = dataSet.FindField(QStringLiteral("GoodsCode"));
    const int goodsCode = goodsCodeField ? goodsCodeField->Index() : -1;

    bool result = false;
    {
        TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
        TRowPlan rows;
        prepareRowPlan(module, tableNo, dataSet, rows, master);
        QElapsedTimer clock;
        clock.start();
        // The speed text is rebuilt a few times a second, not per row: the bar shows no more.
        QString speedText;
        qint64 nextSpeedTextAt = 0;
        // Told the row reached: a fill that counts its rows in blocks moves the bar a block
        // at a time, not a million times a row.
        int stepped = 0;
        const auto step = [&](int n) {
            if (!withBar || n <= stepped)
                return;
            const int count = n - stepped;
            const bool crossed = (n >> 6) != (stepped >> 6);
            stepped = n;
            // The clock is read every 64 rows: a row takes far less than the interval. The last
            // row's text is always made anew, for the speed the window's last caption shows.
            const bool last = n >= rowCount;
            const qint64 elapsed = speedText.isNull() || last || crossed ? clock.elapsed() : 0;
            if (speedText.isNull() || last || elapsed >= nextSpeedTextAt) {
                // Never divided by zero: the clock counts from one millisecond back.
                speedText = QStringLiteral(" 速度:") + QString::number(qint64(n) * 1000 / (elapsed + 1)) +
                            QStringLiteral("/s");
                nextSpeedTextAt = elapsed + SpeedTextIntervalMs;
            }
            if (count == 1)
                ui.ProgressStep(speedText);
            else
                ui.ProgressSteps(count, speedText);
        };
        // Drops the fields whose column `hasValue` finds a value in.
        const auto dropFieldsWithValue = [&](const auto &hasValue) {
            for (qsizetype i = empty.size() - 1; i >= 0; --i) {
                const int f = emptyColumns[size_t(i)];
                if (f >= 0 && hasValue(f)) {
                    empty.removeAt(i);
                    emptyColumns.erase(emptyColumns.begin() + i);
                }
            }
        };
        const auto collect = [&](uint32_t row) {
            dropFieldsWithValue([&](int f) { return cellCountsAsValue(dataSet, row, f, goodsCode); });
        };
        if (splitForBulkFill(rows, dataSet)) {
            // The text reference columns in place, then record by record the other reference
            // columns and the derived ones: the values a record gets read its own columns and
            // the cache only, and its reference columns come before its derived ones either
            // way. The bar follows the records.
            rows.Derived.reset();
            fillInBulk(rows, dataSet, [](int) {});
            std::swap(rows.Chains, rows.RecordChains);
            for (int n = 1; n <= rowCount; ++n) {
                dataSet.SetRecNo(n);
                step(n);
                EditIfBrowsing(dataSet);
                for (size_t c = 0; c < rows.Chains.size(); ++c)
                    fillChain(rows, c, dataSet);
                fillDerived(module, rows, dataSet, master, invoiceFlag, priceFlag, false);
                PostIfEditing(dataSet);
                if (collectEmpty)
                    collect(dataSet.CurrentRow());
            }
            if (rowCount >= ParallelFillMinRows())
                DestroyInBackground(std::exchange(rows, TRowPlan()));
            result = true;
        } else if (bulkFillApplies(rows, dataSet)) {
            fillInBulk(rows, dataSet, step);
            // A long fill remembers a value for each key it met (a hundred thousand goods
            // names for a million SKUs); freeing them one by one held the list up by some
            // ten milliseconds, which a thread of its own now spends.
            if (rowCount >= ParallelFillMinRows())
                DestroyInBackground(std::exchange(rows, TRowPlan()));
            result = true;
            if (collectEmpty)
                dropFieldsWithValue([&](int f) { return anyRowCountsAsValue(dataSet, rowCount, f, goodsCode); });
        } else {
            // By record number, first to last: a post that moves a row in a sorted view
            // changes neither the count nor which numbers remain to be visited.
            for (int n = 1; n <= rowCount; ++n) {
                dataSet.SetRecNo(n);
                step(n);
                fillRow(module, rows, dataSet, master, invoiceFlag, priceFlag);
                result = true;
                if (collectEmpty)
                    collect(dataSet.CurrentRow());
            }
        }
    }
    if (collectEmpty)
        emptyFieldList = empty.join(u',');
    return result;
}

bool TReferenceFiller::FillDataSetReferenceFields(const TModuleClass &module, int32_t tableNo, TClientDataSet &dataSet)
{
    QString list;
    return FillDataSetReferenceFieldsCore(module, tableNo, dataSet, nullptr, false, list);
}

bool TReferenceFiller::FillDataSetReferenceFieldsAndList(const TModuleClass &module, int32_t tableNo,
                                                         TClientDataSet &dataSet, QString &emptyFieldList)
{
    return FillDataSetReferenceFieldsCore(module, tableNo, dataSet, nullptr, true, emptyFieldList);
}

bool TReferenceFiller::FillDataSetReferenceFieldsFrom(const TModuleClass &module, int32_t tableNo,
                                                      TClientDataSet &dataSet, QString &emptyFieldList,
                                                      const TClientDataSet *master)
{
    return FillDataSetReferenceFieldsCore(module, tableNo, dataSet, master, true, emptyFieldList);
}

bool TReferenceFiller::FillRecordReferenceFields(const TModuleClass &module, int32_t tableNo,
                                                 TClientDataSet &dataSet, const TClientDataSet *master)
{
    bool invoiceFlag = true, priceFlag = true;
    return FillRecordReferenceFieldsCore(module, tableNo, dataSet, master, invoiceFlag, priceFlag);
}
