#include "shell/modulepath/modulepathbar.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduleclass.h"
#include "shell/modulepath/modulepathevents.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/image.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/moduleformcontrolclass.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

struct TModulePathBarState {
    QPointer<QWidget> Form;
    int MaxLength = 0;
    bool QuitHooked = false;
};

TModulePathBarState &BarState()
{
    static TModulePathBarState state;
    return state;
}

// The window hides itself when another one becomes active.
void HideOnDeactivate(QObject *sender)
{
    if (auto *w = qobject_cast<QWidget *>(sender))
        w->hide();
}

// The path position of a bar control: the number after the last "_" of its name; -1 for
// names without one.
int PathPosition(const QObject *control)
{
    const QString name = control->objectName();
    const int at = name.lastIndexOf(u'_');
    if (at < 0)
        return -1;
    bool ok = false;
    const int n = name.mid(at + 1).toInt(&ok);
    return ok ? n : -1;
}

// The screen the point lies on, else the primary one.
QRect ScreenRectAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 0, 0);
}

// Left edge for a window of that width centred on x, kept inside the screen (its left
// edge wins when the window is wider than the screen).
int ClampedLeft(int x, int width, const QRect &screen)
{
    return std::max(screen.left(), std::min(x - width / 2, screen.right() + 1 - width));
}

TModuleClass *EntryModule(TAppContext &context, const QString &entry)
{
    bool ok = false;
    const int no = entry.trimmed().toInt(&ok);
    return ok ? context.Metadata.Modules.GetModuleByNo(no) : nullptr;
}

} // namespace

QWidget *ModulePathForm()
{
    return BarState().Form.data();
}

int MaxModulePathLength()
{
    return BarState().MaxLength;
}

void FreeModulePathForm()
{
    TModulePathBarState &state = BarState();
    delete state.Form.data();
    state.Form.clear();
    state.MaxLength = 0;
}

void CreateModulePathForm(TAppContext &context)
{
    FreeModulePathForm();
    TModulePathBarState &state = BarState();
    // A window of its own over the main window (its parent, when there is one), so that the
    // shared module opening finds the program's context from the bar's buttons as it does
    // from a screen's controls; freed with the main window or when the application quits.
    auto *form = new QWidget(context.MainWindow, Qt::Window);
    form->setObjectName(QStringLiteral("ModulePathForm"));
    state.Form = form;
    if (!state.QuitHooked && QCoreApplication::instance()) {
        state.QuitHooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { FreeModulePathForm(); });
    }
    InitTransparentForm(form);
    TModulePathEvents::SetOnDeactivate(form, HideOnDeactivate);
    BuildModulePathFormButtons(context, form);
}

void BuildModulePathFormButtons(TAppContext &context, QWidget *form)
{
    int maxLength = 0;
    for (const auto &m : context.Metadata.Modules.Items())
        if (!m->ModulePath.isEmpty())
            maxLength = std::max(maxLength, int(CommaParts(m->ModulePath).size()));
    BarState().MaxLength = maxLength;
    if (!form)
        return;

    const TNotifyEvent onClick = TModuleFormControlClass::ShowFloatModuleForm;
    const TNotifyEvent onEnter = [&context](QObject *sender) {
        TModulePathClass::ModulePath_OnMouseEnter(context, sender);
    };
    int left = 0;
    for (int i = 0; i < maxLength; ++i) {
        if (i > 0) {
            TImage *arrow = CreateImageButton(form, form, left + 4, 0, ModulePathBarArrowSize, ModulePathBarArrowSize,
                                              QString(), QString(), true, {}, ModulePathArrowImage);
            SetComponentName(arrow, QStringLiteral("image_") + QString::number(i));
            left += arrow->width() + 8;
        }
        TButton *button = CreateButton(form, form, left, 0, ModulePathBarButtonWidth, ModulePathBarButtonHeight,
                                       QString(), QString(), onClick, ModulePathBarButtonImage, false);
        SetComponentName(button, QStringLiteral("Button_") + QString::number(i));
        TModulePathEvents::SetOnMouseEnter(button, onEnter);
        left += button->width();
    }
    // Frameless: the client area is the whole window.
    form->resize(left, ModulePathBarClientHeight);
}

void ShowModulePathBar(TAppContext &context, const TModuleClass &module, QWidget *)
{
    QWidget *form = ModulePathForm();
    if (!form)
        return;
    QPoint mouse;
    GetMousePos(mouse);
    form->move(form->x(), mouse.y() - form->height() / 2 - 4);
    form->show();
    form->activateWindow();

    const QStringList entries = CommaParts(module.ModulePath);
    int right = 0;
    TButton *lastButton = nullptr;
    int lastPosition = -1;
    for (QObject *c : OwnedComponents(form)) {
        auto *control = qobject_cast<QWidget *>(c);
        const int position = control ? PathPosition(control) : -1;
        if (position < 0)
            continue;
        const bool visible = position < entries.size();
        control->setVisible(visible);
        if (!visible)
            continue;
        // An entry naming no module leaves its button blank and without module, so that
        // neither pointing at it nor clicking opens anything.
        TModuleClass *entry = EntryModule(context, entries[position]);
        if (entry)
            SetHelpContextObject<TModuleClass>(control, entry);
        else
            ClearHelpContext(control);
        if (auto *button = qobject_cast<TButton *>(control)) {
            button->setText(entry ? TranslateText(entry->ModuleName) : QString());
            button->setImageIndex(entry ? entry->ImageIndex : -1);
            button->setHotImageIndex(entry ? entry->ImageIndex + 1 : -1);
            if (position > lastPosition) {
                lastPosition = position;
                lastButton = button;
            }
        }
        right = std::max(right, control->x() + control->width());
    }
    form->resize(right, form->height());
    form->move(ClampedLeft(mouse.x(), form->width(), ScreenRectAt(mouse)), form->y());
    if (lastButton)
        SetCursorToControl(lastButton);
}

int CreateModulePathButtons(TAppContext &context, const TModuleClass &module, QWidget *ownerScreen,
                            QWidget *parentBar, int height, int &top, int &left)
{
    const TNotifyEvent onClick = TModuleFormControlClass::ShowFloatModuleForm;
    int count = 0;
    for (const QString &entry : CommaParts(module.ModulePath)) {
        TModuleClass *m = EntryModule(context, entry);
        if (!m)
            continue;
        ++count;
        if (count > 1) {
            TImage *arrow = CreateImageButton(ownerScreen, parentBar, left, top + (height - ModulePathScreenArrowSize) / 2,
                                              ModulePathScreenArrowSize, ModulePathScreenArrowSize, QString(),
                                              QString(), true, {}, ModulePathArrowImage);
            left += arrow->width();
        }
        TButton *button = CreateButton(ownerScreen, parentBar, left, top, ModulePathScreenButtonWidth, height,
                                       TranslateText(m->ModuleName), QString(), onClick, m->ImageIndex, false);
        SetHelpContextObject<TModuleClass>(button, m);
        left += button->width();
    }
    return count;
}

void TModulePathClass::ModulePath_OnMouseEnter(TAppContext &, QObject *sender)
{
    auto *button = qobject_cast<QWidget *>(sender);
    if (!button)
        return;
    // Opening brings another window up; the bar must not hide itself meanwhile.
    const THeldDeactivate held(button->window());
    ShowFloatModuleFormNear(button, false);
}
