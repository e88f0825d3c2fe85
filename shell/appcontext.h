#pragma once
// The one context of the running client: the server connection and call state, the
// account set's metadata and system data, the application type, the logged-in state, the
// module screens and the main window. app/ builds one; tests build their own. Screens and
// dialogs take it by reference; nothing in the shell reaches for a global instead.
#include "metadata/core/modulemetadata.h"
#include "metadata/systemdatacache.h"
#include "shell/shellsettings.h"
#include "shell/startup/loggedinstate.h"
#include "shell/startup/periodicprocedures.h"
#include "shell/startup/shelldataservices.h"

#include <functional>
#include <memory>

struct TServerCallContext;
class TfrmMain;
class TModuleFormFactory;
class TModuleForms;
class TMetadataUi;

class TAppContext {
public:
    explicit TAppContext(TServerCallContext &call);
    ~TAppContext();
    TAppContext(const TAppContext &) = delete;
    TAppContext &operator=(const TAppContext &) = delete;

    TServerCallContext &Call;
    TModuleMetadata Metadata;
    // Made for the data folder's "SystemData/" by MakeSystemData (the folders are known
    // only once the main window sets up the process).
    std::unique_ptr<TSystemDataCache> SystemData;
    TShellSettings Settings;
    TApplicationTypeInfo ApplicationType;
    TLoggedInState State;
    TPeriodicProcedureList PeriodicProcedures;

    // The base-data cache and the rights; null until the account set is open.
    std::unique_ptr<TShellDataServices> DataServices;
    // How the metadata layer shows its plain messages and progress; silent when null.
    std::unique_ptr<TMetadataUi> MetadataUi;

    std::unique_ptr<TModuleFormFactory> FormFactory;
    std::unique_ptr<TModuleForms> Forms;
    TfrmMain *MainWindow = nullptr;

    // The employee's pending approvals window (order screens): shows it and answers the
    // number of pending rows. Until order screens exist there is none and nothing shows.
    std::function<int(TAppContext &)> ShowMyPendingAuditOrders;

    // Asks the application to end once control is back in the event loop. By default the
    // application object's quit; tests record the request.
    std::function<void()> TerminateApplication;
    void RequestTerminate();
    bool TerminateRequested() const { return m_terminateRequested; }

    // The system data of the data folder, made on first call.
    TSystemDataCache &MakeSystemData();

private:
    bool m_terminateRequested = false;
};
