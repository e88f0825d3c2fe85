/*
 * Resolves the base form's services from one function-scoped table of hooks. Each applied helper
 * calls its hook when one is set and otherwise falls back to the shell's own behaviour.
 * InstallBaseFormSeams wires the base form into the field-control and module-form seams by
 * assigning their entries, so those seams reach the base form only after it has run.
 */
#include "shell/baseform/baseformservices.h"

#include "shell/appcontext.h"
#include "shell/baseform/baseform.h"
#include "shell/excel/excelfiles.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/search/moduleformseams.h"
#include "shell/startup/cachedataservices.h"

#include <QFileInfo>

TBaseFormServices &BaseFormServices()
{
    // A function-local static built on the first call: one table for the whole program, so hooks
    // set by start-up code or by tests are seen by every caller.
    static TBaseFormServices services;
    return services;
}

TBaseDataCache *BaseFormCacheOf(TAppContext &context)
{
    if (const auto &hook = BaseFormServices().CacheOf)
        return hook(context);
    // Without a hook, a cache exists only when the context's data services are a
    // TCacheDataServices; any other kind, or none, yields null.
    auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get());
    return services ? &services->Cache() : nullptr;
}

bool BaseFormOpenFile(const QString &fileName)
{
    if (const auto &hook = BaseFormServices().OpenFile)
        return hook(fileName);
    return ShellOpenFile(fileName);
}

bool BaseFormShowFileInFolder(const QString &fileName)
{
    if (const auto &hook = BaseFormServices().ShowFileInFolder)
        return hook(fileName);
    // The desktop offers no portable way to select a file in its folder; the folder itself
    // is opened.
    return ShellOpenFile(QFileInfo(fileName).absolutePath());
}

void InstallBaseFormSeams()
{
    TModuleFieldControlSeams &controls = ModuleFieldControlSeams();
    // Every entry tests the widget with qobject_cast, so a widget that is not a TfrmBase answers
    // false, None or null, or is left unchanged, rather than failing.
    controls.IsBaseForm = [](const QWidget *form) { return qobject_cast<const TfrmBase *>(form) != nullptr; };
    controls.IsOrderForm = [](const QWidget *form) {
        auto *base = qobject_cast<const TfrmBase *>(form);
        return base && base->ScreenKind() == TModuleScreenKind::Order;
    };
    controls.SelectDataForEdit = &TfrmBase::DBButtonEditSelectData;
    controls.EditSumFromModule = &TfrmBase::DBButtonEdit_Edit_SumFromModule;
    controls.ComboBoxRefresh = &TfrmBase::DBComboBoxEhRefreshButtonClick;

    TModuleFormSeams &forms = ModuleFormSeams();
    forms.ScreenKindOf = [](QWidget *form) {
        auto *base = qobject_cast<TfrmBase *>(form);
        return base ? base->ScreenKind() : TModuleScreenKind::None;
    };
    forms.ModuleOf = [](QWidget *form) -> TModuleClass * {
        auto *base = qobject_cast<TfrmBase *>(form);
        return base ? base->MP : nullptr;
    };
    forms.SetBasePrivateKeyFieldValue = [](QWidget *form, const QString &keyText) {
        if (auto *base = qobject_cast<TfrmBase *>(form))
            base->strBasePrivateKeyFieldValue = keyText;
    };
}
