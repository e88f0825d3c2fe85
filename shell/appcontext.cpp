/*
 * Builds and tears down the client context, decides whether base-data records may be edited,
 * records end requests and makes the system-data cache on demand.
 */
#include "shell/appcontext.h"

#include "foundation/widgets/translation.h"
#include "metadata/datafolders.h"
#include "metadata/metadataui.h"
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"

#include <QCoreApplication>

TAppContext::TAppContext(TServerCallContext &call)
    : Call(call), FormFactory(std::make_unique<TModuleFormFactory>()),
      Forms(std::make_unique<TModuleForms>(*this))
{
    TerminateApplication = [] { QCoreApplication::quit(); };
}

// Members are destroyed in reverse declaration order, so without this reset BaseDataScreens,
// ReadsAhead and the service functions declared after Forms would go before the screens.
TAppContext::~TAppContext()
{
    // Screens refer to the context: they go first.
    Forms.reset();
}

bool TAppContext::CanEditBaseDataRecords(const QString &moduleCode) const
{
    if (!EditBaseDataRecordByModule)
        return false;
    // Without a launcher, the edit entry alone suffices. With one, a module "X" also needs a
    // screen named "XEdit".
    return !BaseDataScreens || (Forms && Forms->HasScreen(moduleCode + QStringLiteral("Edit")));
}

void TAppContext::RequestTerminate()
{
    // The flag is set first so that TerminateRequested reports the request even when no callback
    // is installed.
    m_terminateRequested = true;
    if (TerminateApplication)
        TerminateApplication();
}

TSystemDataCache &TAppContext::MakeSystemData()
{
    // Built only once, so the server, translator and MetadataUi are passed on at the first call
    // only. A MetadataUi set afterwards never reaches the cache.
    if (!SystemData) {
        SystemData = std::make_unique<TSystemDataCache>(DataFolders().SystemDataFolder);
        SystemData->UseServer(Call);
        SystemData->Translate = [](const QString &t) { return TranslateText(t); };
        SystemData->SetUi(MetadataUi.get());
    }
    return *SystemData;
}
