#pragma once
// The one context of the running client: the server connection and call state, the
// account set's metadata and system data, the application type, the logged-in state, the
// module screens and the main window. app/ builds one; tests build their own. Screens and
// dialogs take it by reference; nothing in the shell reaches for a global instead.
#include "metadata/cache/basedatascreens.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/systemdatacache.h"
#include "shell/shellsettings.h"
#include "shell/startup/loggedinstate.h"
#include "shell/startup/periodicprocedures.h"
#include "shell/startup/shelldataservices.h"

#include <functional>
#include <memory>
#include <vector>

struct TServerCallContext;
class QWidget;
class TfrmMain;
class TModuleFormFactory;
class TModuleForms;
class TMetadataUi;
class TServerCallBatch;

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

    // The employee's pending-approvals window (order screens): made on first use, shown and
    // returned, with the number of rows it lists (the window itself reports that number to
    // the badge after every load). Unset: there is no such window.
    std::function<QWidget *(TAppContext &, int &rowCount)> ShowMyPendingAuditOrders;
    // Adds to calls sent together what that window's first load will ask (its rows and the
    // tables its columns show), so that they travel with the others. Unset: nothing.
    std::function<void(TAppContext &, TServerCallBatch &)> ReadAheadMyPendingAuditOrders;

    // Replies the start-up read ahead for the steps that follow (calls sent together): each
    // step takes its own. Dropped when a proof's batch goes out and when the start-up has
    // finished (the end of any batch drops every kept reply, so they end together).
    std::vector<std::unique_ptr<TServerCallBatch>> ReadsAhead;
    // Set by the start-up while its account-set and log-in dialogs are open: add the reads
    // that follow an account set's opening and an employee's log-in to the calls sent with
    // the proof, behind it.
    std::function<void(TServerCallBatch &, const QString &databaseName)> ReadAheadWithAccountSet;
    std::function<void(TServerCallBatch &, int employeeNo)> ReadAheadWithLogIn;

    // Services of the screens above the shell that the start-up and the main window call.
    // app/ installs them (InstallAppServices); a test installs only what it exercises and
    // an empty one is skipped.
    // The shared recycle-bin window, made once at the start of the start-up, not shown.
    std::function<void(TAppContext &)> CreateDataRecycleBinForm;
    // The shared colour/size quantity dialog, made once after the log-in among the shared
    // dialogs, not shown.
    std::function<void(TAppContext &)> CreateColorSizeQuantityForm;
    // The shared cross-table dialog of the report screens, made once right after it, not
    // shown.
    std::function<void(TAppContext &)> CreateShowTableForm;
    // The floating module-path bar, made once as the last step of the log-in sequence.
    std::function<void(TAppContext &)> CreateModulePathForm;
    // The spreadsheet wrappers of the main window, made at every start (no spreadsheet
    // program is started), and their release as the main window's last act.
    std::function<void(TAppContext &, QWidget *mainWindow)> CreateExcelObjects;
    std::function<void(TAppContext &)> FreeExcelToolObjects;
    // Sets a spreadsheet tool up in the main window's background panel (a tool type only:
    // the start-up then stops before any server or login).
    std::function<void(TAppContext &, QWidget *mainWindow, QWidget *panel)> InitExcelTool;
    // The edit screen of a base-data record: add mode for an empty key, edit mode
    // otherwise, with preset "FieldName=value" lines; true when a record was saved, keyText
    // then holding its key. Without an edit screen installed nothing is saved (false).
    std::function<bool(TAppContext &, int moduleNo, QString &keyText, const QStringList &presetValues,
                       bool autoSave, QString &errorText)>
        EditBaseDataRecordByModule;
    // The same launcher as the base-data cache's reference editing and the user names reach
    // it: a module's list screen, its edit screen in view mode, a record with preset values.
    // Null: nothing opens.
    std::unique_ptr<TBaseDataScreens> BaseDataScreens;
    // Whether records of the module can be edited here: the edit entry is installed and,
    // behind the program's launcher, the program has the module's edit screen. Controls
    // that would open it are offered only then.
    bool CanEditBaseDataRecords(const QString &moduleCode) const;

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
