#include "basedata/basedatalauncher.h"

#include "basedata/basedataeditlink.h"
#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedatamodulekinds.h"
#include "foundation/recorditeration.h"
#include "metadata/cache/basedatascreens.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/recordset.h"
#include "platform/errors.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"

#include <memory>

TBaseDataEditLink::~TBaseDataEditLink() = default;

namespace {

// The list's module: its own once it was set up, else the module its name stands for (a
// list made for the launcher only has not been shown yet).
TModuleClass *ListModule(const TfrmBaseData &list)
{
    if (list.MP)
        return list.MP;
    return list.Context().Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(list.objectName()));
}

QString EditFormNameOf(const TfrmBaseData &list, const TModuleClass &module)
{
    return list.EditModuleCode.isEmpty() ? module.ModuleCode + QStringLiteral("Edit") : list.EditModuleCode;
}

// The edit screen of the list, found by name or made; null when the program has none for
// the module (no placeholder is made for it) or the screen is no edit screen.
TBaseDataEditLink *EditLinkOf(TfrmBaseData &list, const QString &formName)
{
    TAppContext &context = list.Context();
    if (!context.Forms || formName.isEmpty())
        return nullptr;
    TModuleForm *form = context.Forms->FindFormByName(formName);
    if (!form) {
        if (!context.Forms->HasScreen(formName) || !context.Forms->CreateModuleForm(form, formName) || !form)
            return nullptr;
    }
    return dynamic_cast<TBaseDataEditLink *>(form);
}

// The launcher as the base-data cache and the user names see it.
class TLauncherScreens final : public TBaseDataScreens {
public:
    explicit TLauncherScreens(TAppContext &context) : m_context(context) {}

    bool PointToBaseData(const TModuleClass &module) override
    {
        return ::PointToBaseData(m_context, module.ModuleNo) != nullptr;
    }
    bool ShowBaseDataEditForm(const TModuleClass &module, int editType, QString &keyText, QString &errorText) override
    {
        TfrmBaseData *list = ::PointToBaseData(m_context, module.ModuleNo);
        return list && ::ShowBaseDataEditForm(*list, editType, keyText, QStringList(), false, errorText);
    }
    // Through the context's entry, which is this launcher unless something took its place.
    bool EditBaseDataRecordByModule(int moduleNo, QString &keyText, const QStringList &presetValues,
                                    QString &resultText, int flag) override
    {
        if (m_context.EditBaseDataRecordByModule)
            return m_context.EditBaseDataRecordByModule(m_context, moduleNo, keyText, presetValues, flag != 0,
                                                        resultText);
        return ::EditBaseDataRecordByModule(m_context, moduleNo, keyText, presetValues, flag != 0, resultText);
    }

private:
    TAppContext &m_context;
};

} // namespace

bool GetKeyForMode(TfrmBaseData &list, int mode, QString &keyText)
{
    keyText.clear();
    if (mode == 1)
        return true;
    if (mode != 2 && mode != 3)
        return false;
    const TModuleClass *module = ListModule(list);
    TRecordSet *rows = list.dtsBaseData;
    if (!module || !rows || !rows->Active() || rows->IsEmpty())
        return false;
    keyText = GetFieldListValues(*rows, module->PrimaryKeyField);
    return !keyText.isEmpty();
}

bool AddOrEditBaseDataRecord(TfrmBaseData &list, int mode, const QStringList &presetValues)
{
    const TModuleClass *module = ListModule(list);
    if (!module)
        return false;
    // The pairs of a two-key module are kept on their own page when the module may gain and
    // lose pairs; the preset values are that page's.
    const auto &twoKeyPage = BaseDataListSeams().ProcTwoKeyFieldDataAction;
    if (IsTwoKeyFieldModule(*module) && module->CanAdd && module->CanDelete && twoKeyPage)
        return twoKeyPage(list, mode, presetValues);

    TRecordSet *rows = list.dtsBaseData;
    const int recNo = rows && rows->Active() ? rows->RecNo() : 0;
    QString keyText;
    if (!GetKeyForMode(list, mode, keyText))
        return false;
    QString errorText;
    const bool saved = ShowBaseDataEditForm(list, mode, keyText, QStringList(), false, errorText);
    if (saved) {
        list.procSearch();
        rows = list.dtsBaseData;
        if (rows && rows->Active() && !LocateByFieldList(*rows, module->PrimaryKeyField, keyText))
            GoToRecNo(*rows, recNo);
    }
    return saved;
}

bool ShowBaseDataEditForm(TfrmBaseData &list, int mode, QString &keyText, const QStringList &presetValues,
                          bool autoSave, QString &errorText)
{
    TModuleClass *module = ListModule(list);
    if (!module)
        return false;
    TBaseDataEditLink *edit = EditLinkOf(list, EditFormNameOf(list, *module));
    if (!edit || edit->EditScreenIsShowing())
        return false;

    TBaseDataEditLaunch launch;
    launch.keyText = keyText;
    launch.module = module;
    launch.editTypeFlag = mode;
    launch.fieldValueList = presetValues;
    launch.writeForeignFieldAfterOpen = !autoSave;
    launch.autoSaveAfterShow = autoSave;
    bool saved = false;
    QString savedKey;
    for (;;) {
        // Every pass opens the key the caller gave: an add starts afresh, an edit reopens
        // the same record.
        edit->PrepareLaunch(launch);
        edit->ShowModalEdit();
        const bool ok = edit->IsOk();
        saved = saved || ok;
        if (ok)
            savedKey = edit->SavedKeyText();
        errorText = edit->FieldValueListError();
        // A form that saves by itself is shown once, however its "continue" box stands.
        if (autoSave || !ok || !edit->ContinueEditTicked())
            break;
    }
    keyText = savedKey;
    return saved;
}

TfrmBaseData *PointToBaseData(TAppContext &context, int moduleNo)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    if (!module)
        throw EAppError(QStringLiteral("System Error: PointToBaseData [ModuleNo:%1]").arg(moduleNo));
    if (!context.Forms || !IsBaseDataModule(*module))
        return nullptr;
    TModuleForm *form = context.Forms->FindFormByName(module->ModuleCode);
    if (!form) {
        // Made hidden, as the list would be by opening it; without a list screen in the
        // program no placeholder is made.
        if (!context.Forms->HasScreen(module->ModuleCode) ||
            !context.Forms->CreateModuleForm(form, module->ModuleCode) || !form)
            return nullptr;
    }
    return dynamic_cast<TfrmBaseData *>(form);
}

bool EditBaseDataRecordByModule(TAppContext &context, int moduleNo, QString &keyText,
                                const QStringList &presetValues, bool autoSave, QString &errorText)
{
    TfrmBaseData *list = PointToBaseData(context, moduleNo);
    if (!list)
        return false;
    // Never the view mode: a key opens the record for editing, no key adds one.
    const int mode = keyText.isEmpty() ? 1 : 2;
    return ShowBaseDataEditForm(*list, mode, keyText, presetValues, autoSave, errorText);
}

void InstallBaseDataLauncher(TAppContext &context)
{
    context.EditBaseDataRecordByModule = [](TAppContext &c, int moduleNo, QString &keyText,
                                            const QStringList &presetValues, bool autoSave, QString &errorText) {
        return EditBaseDataRecordByModule(c, moduleNo, keyText, presetValues, autoSave, errorText);
    };
    context.BaseDataScreens = std::make_unique<TLauncherScreens>(context);
}
