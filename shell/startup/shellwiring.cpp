#include "shell/startup/shellwiring.h"

#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/progresswindow.h"
#include "platform/longwork.h"
#include "foundation/widgets/callwaitingbox.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "server/versionlesscalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/mainwindow/shellhotkeys.h"
#include "shell/rights/usermoduleeditor.h"
#include "shell/search/moduleformcontrolclass.h"
#include "shell/smalldialogs/modulefieldinput.h"

#include <QApplication>
#include <memory>

void TShellCallUi::ShowErrorMessage(TCallBox, const QString &text)
{
    ::ShowErrorMessage(text);
}

void TShellCallUi::RequestProgramEnd()
{
    m_context.RequestTerminate();
}

void TShellMetadataUi::ShowSystemMessage(const QString &text)
{
    ShowHintMessage(text);
}

void TShellMetadataUi::ProgressStart(const QString &title, int maximum)
{
    ProgressEnd();
    m_window = GetPooledProgressBar(title, maximum);
}

void TShellMetadataUi::ProgressStep(const QString &text)
{
    if (m_window)
        StepPooledProgressBar(m_window, text);
    // A fill steps once a row; a long action's window is told (and the windows painted)
    // a few times a second, the clock read once every so many rows.
    if ((++m_steps & 1023) == 0)
        LongWorkCheckpoint();
}

void TShellMetadataUi::ProgressEnd()
{
    if (m_window)
        ReleasePooledProgressBar(m_window);
    m_window = nullptr;
}

namespace {
// The call UI of the wired context, and the one it replaced.
struct TWiredUi {
    std::unique_ptr<TShellCallUi> ui;
    TCallUi *previous = nullptr;
};
TWiredUi &wiredUi()
{
    static TWiredUi slot;
    return slot;
}
} // namespace

void WireShell(TAppContext &context)
{
    TWiredUi &wired = wiredUi();
    if (!wired.ui)
        wired.previous = context.Call.Ui;
    wired.ui = std::make_unique<TShellCallUi>(context);
    context.Call.Ui = wired.ui.get();
    // A call that waits shows the busy cursor, then the waiting box with its cancel.
    InstallCallWaitingIndicator();
    context.Call.Translate = [](const QString &text) { return TranslateText(text); };
    context.Metadata.Translate = [](const QString &text) { return TranslateText(text); };
    if (!context.MetadataUi)
        context.MetadataUi = std::make_unique<TShellMetadataUi>();
    TMetadataUi *metadataUi = context.MetadataUi.get();
    context.Metadata.ShowPlainMessage = [metadataUi](const QString &text) { metadataUi->ShowSystemMessage(text); };

    // The language table: the account set's system data once it is loaded, the shipped
    // file before.
    SetLanguageDataLoader([&context](TClientDataSet &dataSet) {
        const QString code = QStringLiteral("frmSystemLanguage");
        TPacketVariant packet;
        if (context.SystemData && context.SystemData->IndexOfSystemData(code) >= 0)
            packet = context.SystemData->GetSystemData(code);
        if (!packet || packet->isEmpty()) {
            const QString file = context.MakeSystemData().GetSystemDataFileName(code);
            return LanguageFileLoader(file)(dataSet);
        }
        dataSet.SetData(*packet);
        return true;
    });

    ProgramClock().queryServer = [&context] { return GetServerDateTime(context.Call); };
    DateServices().translate = [](const QString &text) { return TranslateText(text); };
    // Plan finish dates advance by a time-unit number of the account set's own list.
    DateServices().timeUnitCode = [&context](int unitNo) { return context.Metadata.CodeLists.GetTimeUnitCode(unitNo); };
    InstallShellHotKeys(context);
    // Input and search controls of module fields, with their pick lists, and the caption
    // link that opens a field's referenced module.
    InstallModuleFieldControls(context);
    InstallBaseFormSeams();
    ModuleFieldControlSeams().ClickToOpenRefModule = &TModuleFormControlClass::ClickToOpenRefModule;
    // "修改" on a map item renames its module, on a field's caption the field, for this
    // account set (both offered only while an edit screen is installed to do it).
    InstallUserModuleEditing();
    ModuleFieldControlSeams().PopupToEditUserModuleField = [&context](QObject *label, const QPoint &position,
                                                                      bool &handled) {
        if (UserNameEditingAvailable(context))
            TUserModuleClass::PopupToEditUserModuleField(context, label, position, handled);
    };
}

void UnwireShell(TAppContext &context)
{
    UninstallShellHotKeys();
    UninstallUserModuleEditing();
    ModuleFieldControlSeams().PopupToEditUserModuleField = nullptr;
    RemoveCallWaitingIndicator();
    // The makers hold the context: none may outlive it.
    SetModuleFieldControlMaker({});
    SetPickListLoader({});
    ProgramClock().queryServer = nullptr;
    DateServices().timeUnitCode = nullptr;
    SetLanguageDataLoader({});
    TWiredUi &wired = wiredUi();
    if (wired.ui && context.Call.Ui == wired.ui.get())
        context.Call.Ui = wired.previous;
    wired.ui.reset();
    wired.previous = nullptr;
}
