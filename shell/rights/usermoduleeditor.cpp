/*
 * Connects renaming of modules and field captions to the account set's base-data cache and to the
 * edit screen the context provides. PopupEditUserField prepares the shared pool button, stores the
 * field in its tag and lists it as the only entry of one static list for the pop-up. A click on
 * that button calls ClickToEditUserModuleField, which reads the field back from the sender's tag
 * and calls EditUserModuleFieldCaption. Both rename paths build a TUserModuleNames on the stack
 * for one call. InstallUserModuleEditing points the map's rename hook at EditUserModuleName,
 * behind an availability check.
 */
#include "shell/rights/usermoduleeditor.h"

#include "foundation/widgets/messageroutines.h"
#include "metadata/datafolders.h"
#include "metadata/rights/usermodulenames.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/appcontext.h"
#include "shell/common/commoncontrols.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/map/basemap.h"
#include "shell/shelltext.h"
#include "shell/startup/cachedataservices.h"

#include <QCursor>

namespace {

// The edit screen the context installs, as the user names see it (flag 0: modal, no
// automatic save).
class TContextEditScreens final : public TBaseDataScreens {
public:
    // Stands in when the program installed no launcher; only record editing is forwarded, and the
    // other two requests always answer false.
    explicit TContextEditScreens(TAppContext &context) : m_context(context) {}
    bool PointToBaseData(const TModuleClass &) override { return false; }
    bool ShowBaseDataEditForm(const TModuleClass &, int, QString &, QString &) override { return false; }
    bool EditBaseDataRecordByModule(int moduleNo, QString &keyText, const QStringList &presetValues,
                                    QString &resultText, int flag) override
    {
        // False when the context has no edit-screen function; a nonzero flag becomes true.
        return m_context.EditBaseDataRecordByModule &&
               m_context.EditBaseDataRecordByModule(m_context, moduleNo, keyText, presetValues, flag != 0,
                                                    resultText);
    }

private:
    TAppContext &m_context;
};

// The launcher the program installed; the context's edit-screen entry alone otherwise.
TBaseDataScreens *screensOf(TAppContext &context, TContextEditScreens &fallback)
{
    // The fallback is a caller's local, so the pointer returned must not be kept past the caller's
    // scope.
    return context.BaseDataScreens ? context.BaseDataScreens.get() : &fallback;
}

TBaseDataCache *cacheOf(TAppContext &context)
{
    // Null for any data services other than the cache-backed kind, which makes both rename paths
    // return false.
    auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get());
    return services ? &services->Cache() : nullptr;
}

// The one list the shared pop-up reads while it shows.
TStringList &popupEntries()
{
    // A function-local static, so every pop-up reuses and refills the same list.
    static TStringList list;
    return list;
}

} // namespace

bool EditUserModuleName(TAppContext &context, int moduleNo)
{
    TBaseDataCache *cache = cacheOf(context);
    if (!cache)
        return false;
    TContextEditScreens fallback(context);
    // The fallback and the names object share this scope, so the screens pointer stays valid for
    // the whole edit.
    TUserModuleNames names(*cache, DataFolders().SystemDataFolder, screensOf(context, fallback));
    return names.EditUserModuleName(moduleNo);
}

bool EditUserModuleFieldCaption(TAppContext &context, const TModuleFieldClass &field)
{
    TBaseDataCache *cache = cacheOf(context);
    if (!cache)
        return false;
    TContextEditScreens fallback(context);
    TUserModuleNames names(*cache, DataFolders().SystemDataFolder, screensOf(context, fallback));
    return names.EditUserModuleFieldCaption(field);
}

bool PopupEditUserField(TAppContext &context, int moduleNo, int tableNo, const QString &fieldName)
{
    TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    // Pool button 0 is reused; a missing pool or an unregistered field returns false before the
    // button is touched.
    TButton *button = PopupPoolButton(0);
    if (!field || !button)
        return false;
    button->setText(Tx(u"修改"));
    button->setImageIndex(4);
    button->setHotImageIndex(5);
    // The tag keeps a pointer to the registry's field, and the click reads it back from there.
    SetTagObject(button, field);
    // The handler keeps a pointer to the context, so the context must still exist when the button
    // is clicked.
    TAppContext *ctx = &context;
    SetOnClick(button, [ctx](QObject *sender) { TUserModuleClass::ClickToEditUserModuleField(*ctx, sender); });
    TStringList &entries = popupEntries();
    // Cleared first so that only this button is listed, whatever an earlier pop-up added.
    entries.Clear();
    entries.AddObject(button->text(), button);
    TPopupButtonListRequest request;
    request.buttons = &entries;
    request.alignCenter = false;
    ShowPopupButtonListEx(request);
    return true;
}

bool PopupEditUserFieldAtCell(TAppContext &context, int moduleNo, int tableNo, TDBGridEh *grid,
                              const QPoint &point)
{
    QString fieldName;
    // A null grid, or a point that hits no column title, gives false without showing anything.
    if (!grid || !GetGridTitleFieldAt(grid, point, fieldName))
        return false;
    return PopupEditUserField(context, moduleNo, tableNo, fieldName);
}

void TUserModuleClass::PopupToEditUserModuleField(TAppContext &context, QObject *sender, const QPoint &, bool &handled)
{
    // Set before the tag is read, so the event counts as handled even when the sender carries no
    // field.
    handled = true;
    if (const TModuleFieldClass *field = sender ? TagObject<TModuleFieldClass>(sender) : nullptr)
        PopupEditUserField(context, field->ModuleNo, field->TableNo, field->FieldName);
}

void TUserModuleClass::ClickToEditUserModuleField(TAppContext &context, QObject *sender)
{
    if (const TModuleFieldClass *field = sender ? TagObject<TModuleFieldClass>(sender) : nullptr)
        EditUserModuleFieldCaption(context, *field);
}

bool UserNameEditingAvailable(const TAppContext &context)
{
    // Both the right to edit "frmUserModule" records and cache-backed data services are required.
    return context.CanEditBaseDataRecords(QStringLiteral("frmUserModule")) &&
           dynamic_cast<const TCacheDataServices *>(context.DataServices.get()) != nullptr;
}

void InstallUserModuleEditing()
{
    // The check runs again on every rename, so a change of rights or of data services after
    // installation is respected.
    EditUserModuleNameHook() = [](TAppContext &context, int moduleNo) {
        return UserNameEditingAvailable(context) && EditUserModuleName(context, moduleNo);
    };
}

void UninstallUserModuleEditing()
{
    EditUserModuleNameHook() = nullptr;
}
