/*
 * Implements the shell's data services on top of the metadata layer's base-data cache, module
 * rights and account-set module names. All of these live in TParts, which parts() builds from the
 * application context on first use. So the context's system data and data folders must be ready
 * before the first call, except FreeBaseDataCache, which does nothing until the parts exist.
 * TShellCacheUi sends the cache's messages and progress to the message routines and a pooled
 * progress bar. Methods that take a module code look up the module number first and answer null or
 * false when the code is unknown.
 */
#include "shell/startup/cachedataservices.h"

#include "foundation/widgets/languagetable.h"

#include "foundation/progresswindow.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/servercacheserver.h"
#include "metadata/core/moduletypes.h"
#include "metadata/datafolders.h"
#include "metadata/rights/modulerights.h"
#include "metadata/rights/usermodulenames.h"
#include "shell/appcontext.h"
#include "shell/shelltext.h"

#include <QApplication>

namespace {
// The cache's messages through the message routines.
class TShellCacheUi final : public TCacheUi {
public:
    void ShowErrorMessage(const QString &text) override { ::ShowErrorMessage(text); }
    void ShowSystemError(const QString &text) override { ::ShowSystemError(text); }
    void ShowAutoCloseMessage(const QString &text) override { ::ShowAutoCloseMessage(text); }
    void ShowHint(const QString &text) override { ShowHintMessage(text); }
    // Plain messages are shown the same way as hints.
    void ShowPlainMessage(const QString &text) override
    {
        ShowHintMessage(text);
    }
    void ProgressStart(const QString &title, int maximum) override
    {
        // Any bar still open is released first, so a second start does not hold on to a pooled
        // window.
        ProgressEnd();
        m_window = GetPooledProgressBar(title, maximum);
    }
    void ProgressStep(const QString &text) override
    {
        if (m_window)
            StepPooledProgressBar(m_window, text);
    }
    void ProgressSteps(int count, const QString &text) override
    {
        if (m_window)
            StepPooledProgressBar(m_window, count, text);
    }
    void ProgressEnd() override
    {
        if (m_window)
            ReleasePooledProgressBar(m_window);
        // Clearing the pointer makes a repeated ProgressEnd harmless and makes any step after it
        // do nothing.
        m_window = nullptr;
    }

private:
    TProgressWindow *m_window = nullptr;
};
} // namespace

struct TCacheDataServices::TParts {
    // Members are built in declaration order: ui and server before cache, which takes both, and
    // cache before rights and names, which take it. Reordering the fields below would hand cache
    // members that are not yet built.
    TParts(TAppContext &context)
        : server(context.Call, &context.MakeSystemData()), cache(context.Metadata, server, &ui), rights(cache),
          names(cache, DataFolders().SystemDataFolder)
    {
        // The account set's own translations (captions and module names the users chose)
        // join the language table whenever their module is brought up to date.
        cache.OnUserLanguageRefreshed = [](const TClientDataSet &rows) { BuildTranslationTable(rows, false); };
    }
    TShellCacheUi ui;
    TServerCacheServer server;
    TBaseDataCache cache;
    TModuleRights rights;
    TUserModuleNames names;
};

TCacheDataServices::TCacheDataServices(TAppContext &context) : m_context(context) {}

TCacheDataServices::~TCacheDataServices() = default;

TCacheDataServices::TParts &TCacheDataServices::parts()
{
    // Built on first use rather than in the constructor, so the parts read the context's settings
    // only when they are first needed.
    if (!m_parts)
        m_parts = std::make_unique<TParts>(m_context);
    return *m_parts;
}

TBaseDataCache &TCacheDataServices::Cache()
{
    return parts().cache;
}

void TCacheDataServices::AdjustModuleRows(TMetaTable &moduleRows)
{
    parts().names.ApplyUserModuleNames(moduleRows);
}

void TCacheDataServices::InitBaseDataCache()
{
    parts().cache.InitBaseDataCache();
    // The lookups are wired only after the cache is set up.
    WireCacheLookups(parts().cache, m_context.Call);
    // The users' translations before any screen shows a caption of theirs.
    if (m_context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmUserLanguage"))) {
        TBaseDataRecordSet *rows = nullptr;
        parts().cache.RefreshCachedBaseDataSetByCode(QStringLiteral("frmUserLanguage"), rows);
        // A first load is no sync: the rows are merged here.
        if (rows && rows->Active())
            BuildTranslationTable(*rows, false);
    }
}

void TCacheDataServices::FreeBaseDataCache()
{
    // When no parts exist there is nothing to free, and no cache is built just to free it.
    if (m_parts)
        m_parts->cache.FreeBaseDataCache();
}

TClientDataSet *TCacheDataServices::RefreshCachedBaseDataSet(const QString &moduleCode)
{
    TBaseDataRecordSet *dataSet = nullptr;
    parts().cache.RefreshCachedBaseDataSetByCode(moduleCode, dataSet);
    // The answer of the sync only says whether rows came from the server: a system table
    // (never synchronised) or a sync the server could not answer still gives the rows held.
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

TClientDataSet *TCacheDataServices::LocateCachedRecord(const QString &moduleCode, const QString &key)
{
    const int32_t moduleNo = m_context.Metadata.Modules.GetModuleNoByCode(moduleCode);
    TBaseDataRecordSet *dataSet = nullptr;
    // A module number of 0 or below is taken as an unknown code, and the answer is null without
    // asking the cache.
    return moduleNo > 0 && parts().cache.LocateCachedRecord(moduleNo, dataSet, key) ? dataSet : nullptr;
}

bool TCacheDataServices::VerifyCachedSecret(const QString &moduleCode, const QString &key, const QString &columnName,
                                            const QString &typed)
{
    const int32_t moduleNo = m_context.Metadata.Modules.GetModuleNoByCode(moduleCode);
    return moduleNo > 0 && parts().cache.VerifyCachedSecret(moduleNo, key, columnName, typed);
}

void TCacheDataServices::ApplyUserModuleFieldCaptions()
{
    parts().names.ApplyUserModuleFieldCaptions();
}

void TCacheDataServices::LoadAllModuleSystemData()
{
    QList<const TModuleClass *> modules;
    for (const auto &m : m_context.Metadata.Modules.Items()) {
        // The loop stops at the first module above MaxSystemModuleNo, so only the leading run of
        // Items, in their stored order, is considered.
        if (m->ModuleNo > MaxSystemModuleNo)
            break;
        if (IsBaseDataModule(*m))
            modules << m.get();
    }
    // The bar's maximum is the number of collected modules, and it takes one step per module.
    TProgressWindow *bar = GetPooledProgressBar(
        Tx(u"加载") + QStringLiteral("【") + Tx(u"系统数据") + QStringLiteral("】"), int(modules.size()));
    try {
        for (const TModuleClass *m : modules) {
            StepPooledProgressBar(bar, TranslateText(m->ModuleName));
            parts().cache.RefreshCachedModuleTable(*m);
        }
    } catch (...) {
        ReleasePooledProgressBar(bar);
        throw;
    }
    ReleasePooledProgressBar(bar);
}

void TCacheDataServices::LoadEmployeeModuleRight(int employeeNo, bool isSystem)
{
    // The employee must be set before the rights are loaded, because the load is for the current
    // employee.
    parts().rights.SetCurrentEmployee(employeeNo, isSystem);
    parts().rights.LoadEmployeeModuleRight();
}

bool TCacheDataServices::EmployeeHasModuleRight(int moduleNo)
{
    return parts().rights.EmployeeHasModuleRight(moduleNo);
}

bool TCacheDataServices::CheckModuleAccessRight(const QString &moduleCode)
{
    return parts().rights.CheckModuleAccessRight(moduleCode);
}
