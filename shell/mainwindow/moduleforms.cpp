/*
 * Tracks every module screen it has made, and opens, names, shows and frees them. CreateModuleForm
 * makes screens through the context's form factory and names them with MakeUniqueFormName. Screens
 * are held as QPointer in m_forms, so a screen destroyed elsewhere drops out of Forms and the name
 * lookups. Map modules open as windows of their own through ShowModuleFormWindow; every other
 * module goes to the main window's tabs through LoadTabForm. CloseModuleForms removes a module's
 * screens and empties its cached rows.
 */
#include "shell/mainwindow/moduleforms.h"

#include "foundation/recentlog.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduletypes.h"
#include "platform/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controlprops.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/windowplacement.h"
#include "shell/shelltext.h"

#include <QDialog>
#include <QEventLoop>
#include <QVBoxLayout>

QString NoScreenYetText()
{
    return Tx(u"该模块的界面尚未提供。");
}

TModuleForms::TModuleForms(TAppContext &context) : m_context(context) {}

TModuleForms::~TModuleForms()
{
    // Only screens still alive are deleted; a nulled QPointer yields delete of a null pointer,
    // which does nothing.
    for (const QPointer<TModuleForm> &f : std::as_const(m_forms))
        delete f.data();
}

QList<TModuleForm *> TModuleForms::Forms() const
{
    QList<TModuleForm *> out;
    for (const QPointer<TModuleForm> &f : m_forms)
        if (f)
            out << f.data();
    return out;
}

TModuleForm *TModuleForms::FindFormByName(const QString &name) const
{
    for (const QPointer<TModuleForm> &f : m_forms)
        if (f && f->objectName() == name)
            return f.data();
    return nullptr;
}

// A screen named exactly name counts as 1, one named name_n counts as n, and one whose suffix is
// not a number counts as −1. Returns the highest count, or 0 when none match. Example: "Goods" and
// "Goods_3" present gives 3.
int TModuleForms::GetFormNameMaxSuffix(const QString &name) const
{
    const QString prefix = name + u'_';
    int best = 0;
    for (const QPointer<TModuleForm> &f : m_forms) {
        if (!f)
            continue;
        const QString n = f->objectName();
        int count = 0;
        if (n == name) {
            count = 1;
        } else if (n.startsWith(prefix)) {
            bool ok = false;
            const int v = n.mid(prefix.size()).toInt(&ok);
            count = ok ? v : -1;
        }
        best = std::max(best, count);
    }
    return best;
}

QString TModuleForms::MakeUniqueFormName(const QString &name) const
{
    const int n = GetFormNameMaxSuffix(name);
    // Continuing the example, 3 gives "Goods_4". Only "Goods" open gives "Goods_2". None open
    // gives "Goods" itself.
    return n == 0 ? name : name + u'_' + QString::number(n + 1);
}

bool TModuleForms::OpenModule(const TModuleClass &module, const QString &keyValue, TModuleForm **form,
                              const TPlaceWindow &place)
{
    if (IsMapModule(module))
        return ShowModuleFormWindow(module.ModuleCode, form, place); // a map takes no key value
    return OpenFormInMainTab(module.ModuleCode, keyValue, form);
}

bool TModuleForms::OpenModuleForm(const TModuleClass &module, const QString &keyValue)
{
    return OpenModule(module, keyValue);
}

bool TModuleForms::OpenModuleByCode(const QString &code, const QString &keyValue)
{
    if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByCode(code))
        return OpenModuleForm(*m, keyValue);
    // A code with no module still goes to the tab loader as a form name, and without the key
    // value.
    return OpenFormInMainTab(code, QString());
}

bool TModuleForms::OpenModuleFormByNo(int moduleNo, const QString &keyValue)
{
    if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByNo(moduleNo))
        return OpenModuleForm(*m, keyValue);
    return false;
}

bool TModuleForms::OpenFormInMainTab(const QString &formName, const QString &keyValue, TModuleForm **form)
{
    if (!m_context.MainWindow)
        return false;
    return m_context.MainWindow->LoadTabForm(formName, keyValue, form);
}

bool TModuleForms::ShowModuleFormWindow(const QString &formName, TModuleForm **form, const TPlaceWindow &place)
{
    if (formName.isEmpty())
        return false;
    // An open screen of that name is reused: it is placed again and activated without a key value.
    if (TModuleForm *open = FindFormByName(formName)) {
        placeWindow(*open, place);
        return ActivateModuleForm(formName, QString(), false, form);
    }
    TModuleForm *made = nullptr;
    if (!CreateModuleForm(made, formName))
        return false; // nothing to show: the error box (if any) has been shown
    made->setObjectName(formName);
    // The screen is made a window before it is placed, since placeWindow acts only on windows.
    made->setWindowFlag(Qt::Window, true);
    placeWindow(*made, place);
    made->show();
    if (form)
        *form = made;
    return true;
}

// A placer from the caller wins. Otherwise a hidden window is centred on the visible main window,
// or on the work area at the origin when the main window is not visible. Its size comes from
// WindowContentSize, kept within that work area.
void TModuleForms::placeWindow(TModuleForm &form, const TPlaceWindow &place) const
{
    if (!form.isWindow())
        return; // a screen in a tab keeps the work area's place
    form.PrepareWindow();
    if (place) {
        place(form);
        return;
    }
    if (form.isVisible())
        return; // already on screen: it stays where the user sees it
    QPoint centre = WorkAreaAt(QPoint()).center();
    if (QWidget *main = m_context.MainWindow; main && main->isVisible())
        centre = main->frameGeometry().center();
    PlaceWindow(&form, CentredWindowRect(centre, form.WindowContentSize(), WorkAreaAt(centre), form.ScrollBarExtent()));
}

bool TModuleForms::ActivateModuleForm(const QString &formName, const QString &keyValue, bool modal,
                                      TModuleForm **form)
{
    TModuleForm *f = FindFormByName(formName);
    if (!f)
        return false;
    SetHelpKeyword(f, formName);
    // Modal: the screen is reparented into a dialog for the exec and then given back to its old
    // parent. A key value is opened, and the module recorded as recent, only on the non-modal
    // path.
    if (modal) {
        // A screen shown modally: a dialog around it for the time of the showing.
        QDialog dialog(m_context.MainWindow);
        dialog.setWindowTitle(f->windowTitle());
        QWidget *oldParent = f->parentWidget();
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        f->setParent(&dialog);
        layout->addWidget(f);
        f->show();
        // A screen laid out by hand tells the layout no size of its own: the dialog takes the
        // screen's (a dialog of no size would never reach the screen).
        dialog.resize(f->WindowContentSize());
        dialog.exec();
        f->setParent(oldParent);
    } else {
        f->ShowForm();
        if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByCode(formName))
            AddRecentModule(m->ModuleNo);
    }
    if (!keyValue.isEmpty() && !modal)
        f->OpenRecord(keyValue);
    if (form)
        *form = f;
    return true;
}

// The class a screen of that name is made as (see CreateModuleForm); empty when none.
QString TModuleForms::screenClassOf(const QString &name) const
{
    const TModuleFormFactory &factory = *m_context.FormFactory;
    // Lookup order: first "T" + name when that class is registered. Next, a name ending in "Edit"
    // whose stem is a base data module takes the BaseDataEdit generic. Last comes the module's own
    // type. Example: "GoodsEdit", with "TGoodsEdit" unregistered and Goods a base data module,
    // gives "TfrmBaseDataEdit".
    const QString registered = QStringLiteral("T") + name;
    if (factory.IsRegistered(registered))
        return registered;
    QString type;
    const TModuleClass *base = nullptr;
    if (name.endsWith(QLatin1String("Edit")) &&
        (base = m_context.Metadata.Modules.GetModuleByCode(name.left(name.size() - 4))) && IsBaseDataModule(*base))
        type = QStringLiteral("BaseDataEdit");
    else if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByCode(name))
        type = m->ModuleTypeCode;
    return type.isEmpty() ? QString() : GenericScreenClassOfType(type);
}

bool TModuleForms::HasScreen(const QString &name) const
{
    if (!m_context.FormFactory)
        return false;
    const QString className = screenClassOf(name);
    // A class registered only as a placeholder counts as no screen.
    return !className.isEmpty() && m_context.FormFactory->IsRegistered(className) &&
           !m_context.FormFactory->IsPlaceholder(className);
}

bool TModuleForms::CreateModuleForm(TModuleForm *&form, const QString &name)
{
    form = nullptr;
    if (name.isEmpty())
        return false;
    try {
        // The unique name is taken before the new screen joins m_forms, so it counts only the
        // screens already there.
        const QString unique = MakeUniqueFormName(name);
        const QString className = screenClassOf(name);
        if (className.isEmpty())
            return false;
        // Create throws EAppError for an unregistered class. Failures caught as std::exception are
        // shown in an error box and return false with form null.
        TModuleForm *made = m_context.FormFactory->Create(m_context, className);
        SetFormIconFromImageList(made, m_context.Metadata.Modules.GetModuleImageIndex(name));
        made->setObjectName(unique);
        SetFormCaptionFromModule(made);
        // Recorded in m_forms so the name lookups and later unique names see it.
        m_forms << QPointer<TModuleForm>(made);
        form = made;
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QStringLiteral("CreateModuleForm(") + name + u')' + LineSeparator +
                         DescribeException(std::current_exception()).message);
        return false;
    }
}

void TModuleForms::ShowModuleDialog(const QString &formName, bool checkRight)
{
    if (formName.isEmpty())
        return;
    if (checkRight && m_context.DataServices && !m_context.DataServices->CheckModuleAccessRight(formName))
        return;
    TModuleForm *form = nullptr;
    // If CreateModuleForm fails, the class "T" + formName is created directly, and Create throws
    // if that class is not registered either.
    if (!CreateModuleForm(form, formName)) {
        form = m_context.FormFactory->Create(m_context, QStringLiteral("T") + formName);
        form->setObjectName(MakeUniqueFormName(formName));
        m_forms << QPointer<TModuleForm>(form);
    }
    // Destruction runs in reverse order of declaration: the dialog goes first, then the unique_ptr
    // deletes the screen. The screen was unparented before that, so the dialog does not delete it
    // too. Its QPointer in m_forms then becomes null.
    std::unique_ptr<TModuleForm> owned(form);
    QDialog dialog(m_context.MainWindow);
    dialog.setWindowTitle(form->windowTitle());
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    form->setParent(&dialog);
    layout->addWidget(form);
    form->show();
    dialog.exec();
    form->setParent(nullptr);
    // Freed in every case, leaving its name to the next dialog.
}

bool TModuleForms::CloseModuleForms(const QString &moduleCode)
{
    if (moduleCode.isEmpty())
        return true;
    for (const QString &name : {moduleCode, moduleCode + QStringLiteral("_63")}) {
        TModuleForm *form = FindFormByName(name);
        if (!form)
            continue;
        if (TfrmMain *main = m_context.MainWindow) {
            const int tab = main->TabIndexOfForm(name);
            // A tabbed screen that refuses to close is skipped and stays open. The module's cached
            // rows below are cleared anyway, and the result is still true.
            if (tab >= 0 && !main->IsAllowClose(name))
                continue;
            if (tab >= 0)
                main->RzPageControlNavigatorClose(tab);
        }
        // Removed from m_forms before it hides, so FindFormByName no longer finds it even before
        // deleteLater runs.
        m_forms.removeIf([form](const QPointer<TModuleForm> &f) { return f == form; });
        form->hide();
        // Later, not now: the screen asking may be the one freed.
        form->deleteLater();
    }
    const TModuleClass *module = m_context.Metadata.Modules.GetModuleByCode(moduleCode);
    TBaseDataCache *cache = BaseFormCacheOf(m_context);
    // Only when both the module and the cache exist, and the cache has a slot for the module's
    // number.
    if (TBaseDataCacheSlot *slot = module && cache ? cache->Slot(module->ModuleNo) : nullptr) {
        // Everything derived from the rows goes with them; the next use loads the table again.
        slot->DataSet.Close();
        slot->DataSetHash.Clear();
        slot->TextLookups.clear();
        slot->KeyOrdered = false;
        ++slot->Generation;
    }
    return true;
}

bool TModuleForms::SetFormCaptionFromModule(QWidget *form, TModuleClass **module) const
{
    if (!form)
        return false;
    // The module is found by the code GetModuleCodeOfFormName gives for the object name. With no
    // module, the caption is unchanged and the result is false.
    const QString code = GetModuleCodeOfFormName(form->objectName());
    TModuleClass *m = m_context.Metadata.Modules.GetModuleByCode(code);
    if (!m)
        return false;
    const QString caption = TranslateText(m->ModuleName);
    form->setWindowTitle(caption);
    SetHint(form, caption);
    if (module)
        *module = m;
    return true;
}

void TModuleForms::SetFormIconFromImageList(QWidget *form, int imageIndex)
{
    // A negative index means no icon, and the icon is set only when drawing the image succeeds.
    if (!form || imageIndex < 0)
        return;
    QPixmap icon;
    if (DrawImageListBitmap(imageIndex, icon, 32))
        form->setWindowIcon(QIcon(icon));
}
