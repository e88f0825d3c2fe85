/*
 * Implements the rights editor's data interface on top of the application context. Cached tables
 * and names come from the base-data cache, but only when the context's data services are the
 * cache-backed kind. Every server exchange goes through the context's call state. The object keeps
 * only a reference to the context, so the context must outlive what MakeRightsEditorData returns.
 */
#include "shell/rights/rightseditordata.h"

#include "metadata/cache/basedatacache.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "shell/appcontext.h"
#include "shell/map/basemap.h"
#include "shell/startup/cachedataservices.h"

namespace {

class TCacheRightsEditorData final : public TRightsEditorData {
public:
    explicit TCacheRightsEditorData(TAppContext &context) : m_context(context) {}

    TClientDataSet *CachedTable(const QString &moduleCode) override
    {
        TBaseDataCache *c = cache();
        // Under other data services the table comes from their own refresh of the module, and is
        // null when no data services are installed.
        if (!c) // another data service: its refreshed table
            return m_context.DataServices ? m_context.DataServices->RefreshCachedBaseDataSet(moduleCode) : nullptr;
        // An unregistered module code gives null before the cache is asked.
        if (!m_context.Metadata.Modules.GetModuleByCode(moduleCode))
            return nullptr;
        TBaseDataRecordSet *dataSet = nullptr;
        c->GetCachedBaseDataSetByCode(moduleCode, dataSet);
        // A data set the cache knows of but that is not open counts as not cached.
        return dataSet && dataSet->Active() ? dataSet : nullptr;
    }

    QString CachedName(int moduleNo, const QString &keyText) override
    {
        QString name;
        // Without the cache-backed services the name stays empty.
        if (TBaseDataCache *c = cache())
            c->GetCachedNameByKeyText(moduleNo, keyText, false, name);
        return name;
    }

    void InsertMissingRights(int employeeNo) override
    {
        // Module rights are inserted first, then operation rights; neither call's outcome is
        // checked here.
        CallServerInsertEmployeeModuleRight(m_context.Call, employeeNo);
        CallServerInsertEmployeeModuleOperationRight(m_context.Call, employeeNo);
    }

    void LoadTable(TClientDataSet &dataSet, int moduleNo, const QString &where) override
    {
        // The rows as the server has them, without the cache's reshaping.
        dataSet.SetIndexName(QString());
        CallInterfaceGetModuleTableData(m_context.Call, dataSet, moduleNo, where);
    }

    qint32 SaveRights(TClientDataSet &moduleRights, int moduleRightModuleNo, TClientDataSet &operationRights,
                      int operationRightModuleNo) override
    {
        // The two 1 arguments are the table number sent for each module, the first table as the
        // interface states.
        return CallInterfaceApplyUpdatesPair(m_context.Call, moduleRights, moduleRightModuleNo, 1, operationRights,
                                             operationRightModuleNo, 1);
    }

    bool SelectKey(int moduleNo, QString &keyText, const QString &condition) override
    {
        return SelectBaseDataKey(m_context, moduleNo, keyText, condition);
    }

private:
    // The dynamic_cast gives null for any other kind of data services, and every cache read above
    // falls back on that.
    TBaseDataCache *cache() const
    {
        auto *services = dynamic_cast<TCacheDataServices *>(m_context.DataServices.get());
        return services ? &services->Cache() : nullptr;
    }

    TAppContext &m_context;
};

} // namespace

std::unique_ptr<TRightsEditorData> MakeRightsEditorData(TAppContext &context)
{
    return std::make_unique<TCacheRightsEditorData>(context);
}
