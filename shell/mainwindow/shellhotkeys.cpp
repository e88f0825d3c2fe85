#include "shell/mainwindow/shellhotkeys.h"

#include "foundation/recentlog.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/mainwindow/recentmodulesdialog.h"

#include <QApplication>
#include <QDialog>
#include <QStackedWidget>

namespace {
bool isWindowsKey(int key)
{
    return key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// Ctrl+Shift+Alt+T: the developer test bench. Only a developer (development mode) or a
// system employee gets it: the bench opens modules and shows internals that the module
// rights keep from everyone else. For anyone else the key is an ordinary key.
bool isTestBenchKey(int key, Qt::KeyboardModifiers mods)
{
    const auto wanted = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    return key == Qt::Key_T && (mods & (wanted | Qt::MetaModifier)) == wanted;
}

// The module screen in the main window that holds the focus.
TModuleForm *focusedScreen(QWidget *mainWindow)
{
    for (QWidget *w = QApplication::focusWidget(); w && w != mainWindow; w = w->parentWidget())
        if (auto *screen = qobject_cast<TModuleForm *>(w))
            return screen;
    return nullptr;
}
} // namespace

bool HandleShellHotKey(TAppContext &context, QWidget *form, int key, int modifiers)
{
    if (!form)
        return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // A screen shown inside a modal dialog counts as modal as its dialog does.
    QWidget *window = form->window();
    const bool modal = QApplication::activeModalWidget() == form || QApplication::activeModalWidget() == window ||
                       (qobject_cast<QDialog *>(window) && static_cast<QDialog *>(window)->isModal());
    if (!modal && (mods & Qt::ControlModifier)) {
        if (key == Qt::Key_Tab) {
            ShowRecentModules(context);
            return true;
        }
        if (isWindowsKey(key)) {
            if (context.MainWindow)
                context.MainWindow->ShowHomeMap();
            return true;
        }
    }
    QWidget *target = form;
    // Under a window manager the key often lands in another window of the program than the
    // main window: a map module's own window, or the pending approvals shown after the
    // log-in. The bench opens in the main window from any of them (never from a modal one,
    // whose answer is awaited), and the main window comes to the front to show it.
    if (context.MainWindow && !modal && isTestBenchKey(key, mods) &&
        (InDevelopmentMode() || context.State.CurrentEmployeeIsSystem)) {
        if (context.Forms)
            context.Forms->OpenModuleByCode(QStringLiteral("frmTest"), QString());
        if (form != context.MainWindow) {
            context.MainWindow->raise();
            context.MainWindow->activateWindow();
        }
        return true;
    }
    if (context.MainWindow && form == context.MainWindow) {
        TModuleForm *screen = focusedScreen(form);
        if (!screen && key != Qt::Key_Escape) {
            // The focus is outside every screen (on the tab strip, on a control that a command
            // hid or disabled, or nowhere): the screen on the current tab takes the key, as
            // it would with the focus inside it. Escape there never closes a screen the
            // user is not in.
            if (HandleFormHotKeyBasic(form, key, mods))
                return true;
            screen = qobject_cast<TModuleForm *>(context.MainWindow->WorkArea->currentWidget());
            if (screen && screen->isVisible())
                FocusIntoScreen(screen);
            else
                return false;
        }
        if (!screen)
            return false;
        target = screen;
    }
    return HandleFormHotKeyBasic(target, key, mods);
}

void InstallShellHotKeys(TAppContext &context)
{
    SetFormHotKeyHandler([&context](QWidget *form, int key, Qt::KeyboardModifiers modifiers) {
        return HandleShellHotKey(context, form, key, int(modifiers));
    });
}

void UninstallShellHotKeys()
{
    SetFormHotKeyHandler({});
}
