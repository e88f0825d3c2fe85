#include "metadata/cache/referencefiller.h"

#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "metadata/cache/basedatahelpers.h"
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

void TReferenceFiller::fillChain(const TRForeignModuleFieldDataset_Group &chain, TClientDataSet &dataSet)
{
    if (chain.empty())
        return;
    TField *target = dataSet.FindField(chain.front().FieldName);
    if (!target)
        return;
    QString key = GetFieldListValues(dataSet, chain.front().KeyField);
    QString value;
    for (size_t k = 0; k < chain.size(); ++k) {
        // No reference (an empty or 0 key) anywhere along the chain leaves the column empty,
        // rather than showing the 0 read from the previous table as a name.
        if (key.isEmpty() || key == u"0") {
            value.clear();
            break;
        }
        const TRForeignModuleFieldDataset &step = chain[k];
        const bool last = k + 1 == chain.size();
        const QString column =
            !last ? chain[k + 1].KeyField : (step.IsTranslate ? step.FieldName_InLanguage : step.OriField);
        try {
            value.clear();
            if (step.Slot) {
                const TBaseDataRecordSet &rs = step.Slot->DataSet;
                if (const std::optional<uint32_t> row = step.Slot->DataSetHash.Find(rs.Storage(), key)) {
                    value = TBaseDataCache::JoinedColumnsText(rs, *row, column);
                    if (last && step.IsTranslate && value.isEmpty())
                        value = TBaseDataCache::JoinedColumnsText(rs, *row, step.OriField);
                }
            }
        } catch (const std::exception &e) {
            m_cache.Ui().ShowErrorMessage(messageOf(e) + QStringLiteral("\r\n\r\n\r\n") + u'.' + step.OriField + u' ' +
                                          step.KeyField + u' ' + key + u' ' + column);
        }
        key = value;
    }
    target->SetAsString(value);
}

bool TReferenceFiller::FillRecordReferenceFieldsCore(const TModuleClass &module, int32_t tableNo,
                                                     TClientDataSet &dataSet, const TClientDataSet *master,
                                                     bool &invoiceFlag, bool &priceFlag)
{
    const TRModuleForeignTableField_FieldList *plan = nullptr;
    GetModuleTableFieldList(module.ModuleNo, tableNo, plan);
    EditIfBrowsing(dataSet);
    if (plan) {
        for (const TRForeignModuleFieldDataset_Group &chain : plan->RefModuleArray)
            fillChain(chain, dataSet);
        for (const TRSumFromModuleFieldDataset &source : plan->SumFromModuleArray) {
            TField *column = dataSet.FindField(source.FieldName);
            if (!column)
                continue;
            // The key column must exist wherever the sum column does: its absence is a
            // metadata error and raises as a missing field does.
            const TField &keyField = dataSet.FieldByName(source.KeyField);
            const int64_t key = keyField.IsNull() ? 0 : keyField.AsString().toLongLong();
            QString text;
            if (source.SumMF)
                GetSecondKeyValueList(m_cache, source.SumMF->ModuleNo, key, source.SumMF->FieldName, text);
            column->SetAsString(text);
        }
    }
    const TDateTime now = m_cache.Now();
    if (invoiceFlag)
        invoiceFlag = FillInvoiceDerivedFields(m_cache, dataSet);
    if (priceFlag)
        priceFlag = FillPricePercentage(module, dataSet);
    ApplyShelfLifeFields(m_cache, dataSet, true);
    FillHoldDays(dataSet, now);
    FillFixedAssetCurrentAmount(dataSet, now);
    CalcUnsalableDays(dataSet, now);
    FillAgeFromBirthDate(dataSet, now);
    FillIsPublicCustomer(dataSet);
    FillCurrentInventoryQuantity(m_cache, module, dataSet, master);
    PostIfEditing(dataSet);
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
    const int rows = dataSet.RecordCount();
    const bool withBar = rows > ProgressRowThreshold;
    TModuleMetadata &md = m_cache.Metadata();
    TCacheUi &ui = m_cache.Ui();
    if (withBar)
        ui.ProgressStart(md.TranslateText(QStringLiteral("加载")) + QStringLiteral("【") +
                             md.TranslateText(module.ModuleName) + QStringLiteral("】") + QStringLiteral("..."),
                         rows);
    struct TBarEnd {
        TCacheUi &ui;
        bool on;
        ~TBarEnd()
        {
            if (on)
                ui.ProgressEnd();
        }
    } barEnd{ui, withBar};

    QStringList empty;
    if (collectEmpty)
        for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, tableNo))
            empty << f->FieldName;

    bool result = false;
    {
        TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
        QElapsedTimer clock;
        clock.start();
        // By record number, first to last: a post that moves a row in a sorted view
        // changes neither the count nor which numbers remain to be visited.
        for (int n = 1; n <= rows; ++n) {
            dataSet.SetRecNo(n);
            if (withBar) {
                // Never divided by zero: the clock counts from one millisecond back.
                const qint64 ms = clock.elapsed() + 1;
                ui.ProgressStep(QStringLiteral(" 速度:") + QString::number(qint64(n) * 1000 / ms) +
                                QStringLiteral("/s"));
            }
            result = FillRecordReferenceFieldsCore(module, tableNo, dataSet, master, invoiceFlag, priceFlag);
            if (collectEmpty) {
                for (qsizetype i = empty.size() - 1; i >= 0; --i) {
                    const TField *f = dataSet.FindField(empty[i]);
                    if (f && FieldHasValue(*f) && !IsSKUSameAsGoodsCode(*f))
                        empty.removeAt(i);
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
