#include "shell/startup/startupsequence.h"

#include "foundation/columnwidthstore.h"
#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/basedatastandardfields.h"
#include "metadata/core/featureswitches.h"
#include "metadata/datafolders.h"
#include "metadata/metadatabootstrap.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/accountsetcalls.h"
#include "server/servercall.h"
#include "server/versionlesscalls.h"
#include "shell/appcontext.h"
#include "shell/common/commoncontrols.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/dialogs/versioncheck.h"
#include "shell/map/recordcounters.h"
#include "shell/mainwindow/recentmodulesdialog.h"
#include "shell/popups/treeviewform.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/edittextform.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "shell/smalldialogs/showdatagridform.h"

#include <QApplication>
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

} // namespace

void SetStartupStepObserver(TStartupStepObserver observer)
{
    StepObserver() = std::move(observer);
}

bool InitApplicationAndLogin(TAppContext &context)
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
    Step("CallServerIsOnTesmoraCloud");
    context.State.IsServerOnTesmoraCloud = CallServerIsOnTesmoraCloud(context.Call);
    Step("CheckClientVersion");
    if (!CheckClientVersion(context))
        return false;
    Step("ShowSelectUserDatabaseDialog");
    if (!ShowSelectUserDatabaseDialog(context))
        return false;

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
    if (!ShowEmployeeLoginDialog(context, -1))
        return false;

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
    return company + u' ' + TranslateText(context.ApplicationType.ApplicationTypeName) +
           QStringLiteral(" v") + QString::number(ClientVersionNo);
}
