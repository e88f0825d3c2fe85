#include "metadata/cache/referencefiller.h"

#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/cache/cachedkeyindex.h"
#include "metadata/cache/derivedfields.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/errors.h"

#include <QElapsedTimer>

namespace {

// A chain longer than this is a loop in the metadata (A refers to B refers to A).
constexpr int MaxChainSteps = 16;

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
    if (m_plans.size() < size_t(sqls.Count())) {
        m_plans.resize(size_t(sqls.Count()));
        m_planFilled.resize(size_t(sqls.Count()), false);
    }
    if (!m_planFilled[size_t(index)]) {
        // Marked filled even when building failed part-way: what was built is kept.
        m_planFilled[size_t(index)] = true;
        BuildModuleTableFieldList(moduleNo, tableNo, m_plans[size_t(index)]);
    }
    plan = &m_plans[size_t(index)];
    return true;
}

void TReferenceFiller::ResetPlans()
{
    m_plans.clear();
    m_planFilled.clear();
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
    };
    struct TSum {
        const TRSumFromModuleFieldDataset *Source = nullptr;
        TField *Column = nullptr;
    };
    const TRModuleForeignTableField_FieldList *Plan = nullptr;
    std::vector<TChain> Chains;
    std::vector<TSum> Sums;
    // The derived columns present in the dataset (a fill routine without its columns does nothing).
    bool Invoice = false, Price = false, ShelfLife = false, HoldDays = false, FixedAsset = false,
         Unsalable = false, Age = false, PublicCustomer = false, Inventory = false;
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
                                      TRowPlan &rows)
{
    GetModuleTableFieldList(module.ModuleNo, tableNo, rows.Plan);
    if (rows.Plan) {
        for (const TRForeignModuleFieldDataset_Group &chain : rows.Plan->RefModuleArray) {
            if (chain.empty())
                continue;
            TRowPlan::TChain prepared;
            prepared.Target = dataSet.FindField(chain.front().FieldName);
            if (!prepared.Target)
                continue;
            QString rest = chain.front().KeyField;
            QString name;
            while (GetNextToken(rest, QStringLiteral(","), name)) {
                const TField *key = dataSet.FindField(name);
                if (!key)
                    break;
                prepared.KeyFields.push_back(key);
            }
            for (const TRForeignModuleFieldDataset &step : chain) {
                TRowPlan::TStep s;
                s.Step = &step;
                prepared.Steps.push_back(s);
            }
            rows.Chains.push_back(std::move(prepared));
        }
        for (const TRSumFromModuleFieldDataset &source : rows.Plan->SumFromModuleArray)
            if (TField *column = dataSet.FindField(source.FieldName))
                rows.Sums.push_back({&source, column});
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
}

void TReferenceFiller::fillChain(TRowPlan &rows, size_t chainIndex, TClientDataSet &dataSet)
{
    TRowPlan::TChain &chain = rows.Chains[chainIndex];
    QString key;
    for (const TField *keyField : chain.KeyFields)
        AppendWithDelimiter(key, QStringLiteral(","), keyField->AsString());
    if (chain.HasLast && key == chain.LastKey) {
        chain.Target->SetAsString(chain.LastValue);
        return;
    }
    const QString firstKey = key;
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
            m_cache.Ui().ShowErrorMessage(messageOf(e) + QStringLiteral("\r\n\r\n\r\n") + u'.' + step.OriField + u' ' +
                                          step.KeyField + u' ' + key + u' ' + column);
        }
        key = value;
    }
    // A failed lookup is not remembered: the next row with the key reports it again.
    chain.HasLast = !failed;
    if (!failed) {
        chain.LastKey = firstKey;
        chain.LastValue = value;
    }
    chain.Target->SetAsString(value);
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
    if (rows.Unsalable)
        CalcUnsalableDays(dataSet, now);
    if (rows.Age)
        FillAgeFromBirthDate(dataSet, now);
    if (rows.PublicCustomer)
        FillIsPublicCustomer(dataSet);
    if (rows.Inventory)
        FillCurrentInventoryQuantity(m_cache, module, dataSet, master);
    PostIfEditing(dataSet);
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
    m_cache.RefreshSumFromModuleCaches(module.ModuleNo, tableNo);
    m_cache.RefreshInventoryCacheOfModule(module, tableNo);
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
    std::vector<const TField *> emptyColumns;
    if (collectEmpty)
        for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, tableNo)) {
            empty << f->FieldName;
            emptyColumns.push_back(dataSet.FindField(f->FieldName));
        }

    bool result = false;
    {
        TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
        TRowPlan rows;
        prepareRowPlan(module, tableNo, dataSet, rows);
        QElapsedTimer clock;
        clock.start();
        // By record number, first to last: a post that moves a row in a sorted view
        // changes neither the count nor which numbers remain to be visited.
        for (int n = 1; n <= rowCount; ++n) {
            dataSet.SetRecNo(n);
            if (withBar) {
                // Never divided by zero: the clock counts from one millisecond back.
                const qint64 ms = clock.elapsed() + 1;
                ui.ProgressStep(QStringLiteral(" 速度:") + QString::number(qint64(n) * 1000 / ms) +
                                QStringLiteral("/s"));
            }
            fillRow(module, rows, dataSet, master, invoiceFlag, priceFlag);
            result = true;
            if (collectEmpty) {
                for (qsizetype i = empty.size() - 1; i >= 0; --i) {
                    const TField *f = emptyColumns[size_t(i)];
                    if (f && FieldHasValue(*f) && !IsSKUSameAsGoodsCode(*f)) {
                        empty.removeAt(i);
                        emptyColumns.erase(emptyColumns.begin() + i);
                    }
                }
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
