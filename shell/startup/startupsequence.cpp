#include "shell/startup/startupsequence.h"

#include "foundation/columnwidthstore.h"
#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/recentlog.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/editstamp.h"
#include "metadata/core/basedatastandardfields.h"
#include "metadata/core/featureswitches.h"
#include "metadata/datafolders.h"
#include "metadata/metadatabootstrap.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/accountsetcalls.h"
#include "server/moduledatacalls.h"
#include "server/readahead.h"
#include "server/servercall.h"
#include "server/versionlesscalls.h"
#include "shell/appcontext.h"
#include "shell/common/commoncontrols.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/dialogs/versioncheck.h"
#include "shell/map/mapbadges.h"
#include "shell/map/recordcounters.h"
#include "shell/mainwindow/recentmodulesdialog.h"
#include "shell/popups/treeviewform.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/edittextform.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "shell/startup/configini.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIcon>
#include <QPixmap>

namespace {

TStartupStepObserver &StepObserver()
{
    static TStartupStepObserver observer;
    return observer;
}

void Step(const char *name)
{
    if (const TStartupStepObserver &observer = StepObserver())
        observer(QLatin1String(name));
}

// The metadata learns the language table's columns before the modules are loaded: the
// standard name fields get their per-language variants from them (GoodsName_English, ...),
// and the lists, references and pickers read a record's name in the display language
// through those variants.
void CopyLanguageColumns(TAppContext &context)
{
    const TLanguageTable &table = LanguageTable();
    TLanguageColumns &columns = context.Metadata.Languages;
    columns.ColumnNames.clear();
    columns.Captions.clear();
    for (int i = 0; i < table.ColumnCount(); ++i) {
        columns.ColumnNames << table.ColumnName(i);
        columns.Captions << table.Caption(i);
    }
    columns.CurrentLanguageFlag = CurrentLanguageFlag();
}

// The module numbers and the table conditions the client's copies of the system tables name.
// On a start whose copies are current they are the metadata's, so reads asked with them before
// the metadata is built are the very requests the steps make; a stale copy only costs those
// steps a round trip of their own.
class TCopiedModules {
public:
    explicit TCopiedModules(const QString &systemDataFolder)
    {
        try {
            TClientDataSet modules;
            modules.LoadFromFile(QDir(systemDataFolder).filePath(QStringLiteral("frmModule.dataset")));
            const int code = modules.FieldDefs().IndexOf(QStringLiteral("ModuleCode"));
            const int number = modules.FieldDefs().IndexOf(QStringLiteral("ModuleNo"));
            for (int p = 0; code >= 0 && number >= 0 && p < modules.ViewCount(); ++p)
                m_numbers.insert(modules.TextAt(p, code).toLower(), modules.TextAt(p, number).toInt());
            TClientDataSet sqls;
            sqls.LoadFromFile(QDir(systemDataFolder).filePath(QStringLiteral("frmModuleSQL.dataset")));
            const int module = sqls.FieldDefs().IndexOf(QStringLiteral("ModuleNo"));
            const int table = sqls.FieldDefs().IndexOf(QStringLiteral("TableNo"));
            const int condition = sqls.FieldDefs().IndexOf(QStringLiteral("SQLCondition"));
            for (int p = 0; module >= 0 && table >= 0 && condition >= 0 && p < sqls.ViewCount(); ++p)
                if (sqls.TextAt(p, table).toInt() == 1)
                    m_conditions.insert(sqls.TextAt(p, module).toInt(), sqls.TextAt(p, condition));
        } catch (const std::exception &) {
            // No copies (a first start): nothing is read ahead by number.
        }
    }
    int No(const QString &moduleCode) const { return m_numbers.value(moduleCode.toLower()); }
    QString Condition(int moduleNo) const { return m_conditions.value(moduleNo); }

private:
    QHash<QString, int> m_numbers;
    QHash<int, QString> m_conditions;
};

// The account set's code as the last start on this computer learned it, under the name it
// was opened with.
const QString DatabaseSection = QStringLiteral("Database");
const QString RememberedCodeKey = QStringLiteral("UserDatabaseCode");

// The metadata's first request: the fixed system tables with the counter of the copies.
void AddSystemTablesRead(TServerCallContext &call, TServerCallBatch &together)
{
    AddReadAhead(together, call, [&call, folder = DataFolders().SystemDataFolder] {
        TSystemDataCache copies(folder);
        copies.InitSystemDataList();
        QList<int> indexes;
        for (int i = 0; i < copies.Count(); ++i)
            indexes << i;
        qint32 editCount = copies.ReadSystemDataEditCount();
        std::vector<TPacketVariant> tables;
        CallInterfaceGetSystemDataByIndexList(call, indexes, editCount, tables);
    });
}

// What the steps from the metadata's loading to the log-in dialog read of the open account
// set: its information, the users' module names and field captions, their translations and
// the employees the log-in dialog lists. They carry the account set's code the context holds.
void AddAccountSetReads(TAppContext &context, TServerCallBatch &together)
{
    TServerCallContext &call = context.Call;
    AddReadAhead(together, call, [&call] {
        TClientDataSet info;
        CallInterfaceGetUserDatabaseInfo(call, info);
    });
    if (!context.DataServices)
        return;
    const TCopiedModules copied(DataFolders().SystemDataFolder);
    for (const QString &code : {QStringLiteral("frmUserModule"), QStringLiteral("frmUserModuleField")})
        if (const int no = copied.No(code); no > 0)
            AddReadAhead(together, call, [&call, no] {
                TPacketVariant packet;
                CallInterfaceGetModuleSqlFieldData(call, no, 1, QString(), QString(), QString(), QString(), packet);
            });
    for (const QString &code : {QStringLiteral("frmUserLanguage"), QStringLiteral("frmEmployee")})
        if (const int no = copied.No(code); no > 0)
            AddReadAhead(together, call, [&call, no, where = copied.Condition(no)] {
                TClientDataSet rows;
                CallInterfaceGetModuleTableData(call, rows, no, where);
            });
}

// Sent behind the account set's check: the system tables' counter (and the tables, when it
// changed), which belong to no account set, and, when this computer opened the account set of
// that name before, the account set's reads with the code it had then. A code that changed
// only costs those reads a round trip after the check (the server refuses a request on
// another account set). Answers the code the reads carry, 0 for none.
qint64 ReadAheadAfterAccountSet(TAppContext &context, TServerCallBatch &together, const QString &databaseName)
{
    TServerCallContext &call = context.Call;
    AddSystemTablesRead(call, together);
    if (ConfigIni::Read(DatabaseSection, QStringLiteral("DatabaseName")) != databaseName)
        return 0;
    const qint64 remembered = ConfigIni::Read(DatabaseSection, RememberedCodeKey).toLongLong();
    if (remembered <= 0)
        return 0;
    const qint64 held = std::exchange(call.UserDatabaseCode, remembered);
    AddAccountSetReads(context, together);
    call.UserDatabaseCode = held;
    return remembered;
}

// What the start-up reads once the employee is in, sent behind the proof: his rights, the
// company and the server's clock; then what the main window asks first: the employee's
// pending approvals and, for an administrator, the orders waiting behind the menu buttons.
void ReadAheadAfterLogIn(TAppContext &context, TServerCallBatch &together, int employeeNo)
{
    TServerCallContext &call = context.Call;
    // Only behind a proof of one request (right after the account set's opening): a log-in
    // that begins its own exchange would send them ahead of its proof.
    if (call.LogInNonce.isEmpty())
        return;
    if (context.DataServices) {
        const TModuleSQLRegistry &sqls = context.Metadata.SQLs;
        if (const TModuleClass *rights =
                context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleRight")))
        {
            // As the rights' load composes it: the module's condition and the employee's.
            QString where = sqls.GetModuleSQLCondition(rights->ModuleNo, 1);
            AppendWithDelimiter(where, QStringLiteral(" and "), QStringLiteral("EmployeeNo=") + QString::number(employeeNo));
            AddReadAhead(together, call, [&call, no = rights->ModuleNo, where] {
                TClientDataSet rows;
                CallInterfaceGetModuleTableData(call, rows, no, where);
            });
        }
        // The employees' rows whole, which the log-in dialog synchronises once he is in: the
        // rows it read before carry no edit stamp, so it asks for every row changed since the
        // cache's first stamp.
        if (const TModuleClass *employees = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployee")))
            AddReadAhead(together, call, [&call, no = employees->ModuleNo] {
                qint32 index = 0;
                TPacketVariant rows;
                CallInterfaceSyncModuleTable(call, no, FormatEditStamp(InitialMaxEditDate()), index, rows);
            });
        if (const TModuleClass *company = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmCompany")))
            AddReadAhead(together, call, [&call, no = company->ModuleNo, where = sqls.GetModuleSQLCondition(company->ModuleNo, 1)] {
                TClientDataSet rows;
                CallInterfaceGetModuleTableData(call, rows, no, where);
            });
    }
    AddReadAhead(together, call, [&call] { GetServerDateTime(call); });
    // Asked for the employee the proof names (the call context names him only once it is
    // accepted).
    const int previousEmployeeNo = std::exchange(call.CurrentEmployeeNo, employeeNo);
    if (context.ReadAheadMyPendingAuditOrders)
        context.ReadAheadMyPendingAuditOrders(context, together);
    call.CurrentEmployeeNo = previousEmployeeNo;
    // Whether he is an administrator, whose buttons are known before his rights, is not told
    // before his proof (the employees' rows read before it carry no such flag): the counts of
    // every map's button are sent ahead for employee 1, the account set's built-in
    // administrator. Anyone else's counts wait for his rights, so that no count of a map he may
    // not open is asked.
    if (employeeNo == 1)
        ReadAheadMainMenuBadges(context, together);
}

// What the start-up read ahead ends with it, however it ends; what was read behind the
// employee's proof stays when the caller keeps it (`kept`).
struct TReadsAheadEnd {
    TAppContext &context;
    bool kept = false;
    ~TReadsAheadEnd()
    {
        context.ReadAheadWithAccountSet = nullptr;
        context.ReadAheadWithLogIn = nullptr;
        if (!kept)
            EndReadsAhead(context);
    }
};

} // namespace

void SetStartupStepObserver(TStartupStepObserver observer)
{
    StepObserver() = std::move(observer);
}

void EndReadsAhead(TAppContext &context)
{
    context.ReadsAhead.clear();
}

bool InitApplicationAndLogin(TAppContext &context, bool keepReadsAheadAfterLogIn)
{
    Step("CreateSharedDialogs");
    MessageDialog(); // the shared message, tree-view and text dialogs, before the first dialog
    TreeViewForm();
    EditTextForm();
    Step("LoadLanguageTable");
    const bool languageLoaded = LoadLanguageTable();

    Step("ShowSelectServerDialog");
    if (!ShowSelectServerDialog(context))
        return false;
    TReadsAheadEnd readsAheadEnd{context};
    // The hosted-service query, the version and whether clients may create account sets need
    // nothing of each other: one round trip, whose answers the version check and the
    // account-set dialog take.
    Step("CallServerIsOnTesmoraCloud");
    TServerCallBatch &together = *context.ReadsAhead.emplace_back(std::make_unique<TServerCallBatch>(context.Call));
    together.Add([&context] { context.State.IsServerOnTesmoraCloud = CallServerIsOnTesmoraCloud(context.Call); });
    AddReadAhead(together, context.Call, [&context] { GetServerVersionNo(context.Call); });
    AddReadAhead(together, context.Call, [&context] { CallInterface_UserDatabase_IsAllowClientCreate(context.Call); });
    together.Send();
    Step("CheckClientVersion");
    if (!CheckClientVersion(context))
        return false;
    Step("ShowSelectUserDatabaseDialog");
    qint64 codeReadAhead = 0;
    context.ReadAheadWithAccountSet = [&context, &codeReadAhead](TServerCallBatch &together, const QString &name) {
        codeReadAhead = ReadAheadAfterAccountSet(context, together, name);
    };
    if (!ShowSelectUserDatabaseDialog(context))
        return false;
    context.ReadAheadWithAccountSet = nullptr;
    // The check that opened the account set left its batch (and nothing else) when it
    // carried the reads.
    if (codeReadAhead != context.Call.UserDatabaseCode || context.ReadsAhead.size() != 1) {
        // Not read with the check (a first start here, another account set): in one round
        // trip now. The check's batch stays, with the system tables' answer; what it holds
        // under another code answers no request of this account set.
        TServerCallBatch &more = *context.ReadsAhead.emplace_back(std::make_unique<TServerCallBatch>(context.Call));
        AddAccountSetReads(context, more);
        more.Send();
        ConfigIni::Write(DatabaseSection, RememberedCodeKey, QString::number(context.Call.UserDatabaseCode));
    }

    Step("InitModules");
    CopyLanguageColumns(context);
    TSystemDataCache &systemData = context.MakeSystemData();
    std::function<void(TMetaTable &)> adjust;
    if (context.DataServices)
        adjust = [&context](TMetaTable &rows) { context.DataServices->AdjustModuleRows(rows); };
    InitModules(context.Metadata, systemData, context.Call, adjust);
    Step("ApplyUserModuleFieldCaptions");
    if (context.DataServices)
        context.DataServices->ApplyUserModuleFieldCaptions();
    SetLanguageNameFieldCaptions(context.Metadata);
    context.State.EmployeeModuleOperationRightModule =
        context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight"));
    if (!languageLoaded) {
        Step("LoadLanguageTable");
        if (LoadLanguageTable()) {
            // The fields were built without the language columns: their name copies are
            // added now, so that a first start shows the names in its language too.
            CopyLanguageColumns(context);
            AddMissingLanguageNameFields(context.Metadata);
            SetLanguageNameFieldCaptions(context.Metadata);
        }
    }

    Step("InitBaseDataCache");
    if (context.DataServices)
        context.DataServices->InitBaseDataCache();
    Step("LoadColumnWidths");
    TColumnWidthServices widths;
    widths.softwareDataFolder = DataFolders().SoftwareDataFolder;
    widths.getSystemData = [&systemData](const QString &code) {
        const TPacketVariant packet = systemData.GetSystemData(code);
        return packet ? *packet : QByteArray();
    };
    LoadColumnWidths(widths);
    Step("LoadUserDatabaseInfo");
    LoadUserDatabaseInfo(context);
    Step("ApplyGoodsFeatureSwitches");
    ApplyGoodsFeatureSwitches(context.Metadata);

    Step("ShowEmployeeLoginDialog");
    context.ReadAheadWithLogIn = [&context](TServerCallBatch &together, int employeeNo) {
        ReadAheadAfterLogIn(context, together, employeeNo);
    };
    if (!ShowEmployeeLoginDialog(context, -1))
        return false;
    context.ReadAheadWithLogIn = nullptr;

    Step("BuildConnectionErrorText");
    BuildConnectionErrorText(context.Call);
    Step("InitRecentLog");
    InitRecentLog(MakeRecentLogServices(context));
    Step("LoadAllModuleSystemData");
    if (context.DataServices)
        context.DataServices->LoadAllModuleSystemData();
    context.State.OcrAccessToken.clear();
    Step("LoadCompanyInfo");
    LoadCompanyInfo(context);
    Step("RefreshServerNow");
    RefreshServerNow();
    Step("CreateSharedFormsAfterLogin");
    ShowDataGridForm(); // the shared data-grid viewer, once the employee is known
    if (context.CreateColorSizeQuantityForm)
        context.CreateColorSizeQuantityForm(context);
    if (context.CreateShowTableForm)
        context.CreateShowTableForm(context);
    // The counter the system-data files now correspond to.
    Step("WriteSystemDataEditCount");
    systemData.StoreServerEditCount();
    Step("RegisterDateRanges");
    RegisterDateRanges();
    Step("InitModuleRecordCountFunctions");
    InitModuleRecordCountFunctions(context);
    Step("CreateInputNumber");
    InputNumberForm();
    Step("CreateCommonControls");
    CreateCommonControls(context.Metadata);
    Step("CreateModulePathForm");
    if (context.CreateModulePathForm)
        context.CreateModulePathForm(context);
    Step("Done");
    // Only the proof's batch is left by now: the log-in dialog cleared the earlier ones.
    readsAheadEnd.kept = keepReadsAheadAfterLogIn;
    return true;
}

bool LoadUserDatabaseInfo(TAppContext &context)
{
    TClientDataSet info;
    CallInterfaceGetUserDatabaseInfo(context.Call, info);
    // The row's UniqueCodeEnabled is read by name but the program always works with unique
    // codes.
    context.State.UniqueCodeEnabled = true;
    if (info.Active() && !info.IsEmpty()) {
        if (const TField *f = info.FindField(QStringLiteral("ManufacturingEnabled")))
            context.State.ManufacturingEnabled = !f->IsNull() && f->AsBoolean();
    }
    return true;
}

bool LoadCompanyInfo(TAppContext &context)
{
    const TModuleClass *company = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmCompany"));
    TClientDataSet *table =
        context.DataServices ? context.DataServices->RefreshCachedBaseDataSet(QStringLiteral("frmCompany")) : nullptr;
    if (!company || !table || !table->Active() || table->IsEmpty())
        return true;
    table->First();
    if (const TField *f = table->FindField(company->PrimaryNameField))
        context.State.CompanyName = f->AsString();
    // The title shows the display language's copy of the name where the record has one.
    const TField *inLanguage =
        table->FindField(GetLanguageFieldName(context.Metadata, *company, company->PrimaryNameField));
    context.State.CompanyDisplayName = inLanguage ? inLanguage->AsString() : QString();
    if (context.State.CompanyDisplayName.isEmpty())
        context.State.CompanyDisplayName = context.State.CompanyName;
    if (const TField *f = table->FindField(QStringLiteral("TaxpayerID")))
        context.State.CompanyTaxpayerID = f->AsString();
    if (const TField *logo = table->FindField(QStringLiteral("CompanyLogo")); logo && !logo->IsNull()) {
        QPixmap picture;
        if (picture.loadFromData(logo->AsBytes()))
            QApplication::setWindowIcon(QIcon(picture));
    }
    return true;
}

QString MainFormCaption(const TAppContext &context)
{
    const QString &company =
        context.State.CompanyDisplayName.isEmpty() ? context.State.CompanyName : context.State.CompanyDisplayName;
    // Before the log-in no company is known yet: the caption starts with the edition.
    const QString edition =
        TranslateText(context.ApplicationType.ApplicationTypeName) + QStringLiteral(" v") + QString::number(ClientVersionNo);
    return company.isEmpty() ? edition : company + u' ' + edition;
}
