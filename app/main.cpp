// tesmora: the desktop client. Builds the one application context, the main window, and
// runs the message loop; the main window's start-up does the rest.
#include "app/appservices.h"
#include "app/terminationsignals.h"
#include "foundation/widgets/datetimecontrol.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/publicprogressbar.h"
#include "platform/widgets/application.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/popups/popupwindows.h"
#include "shell/shellsettings.h"

int main(int argc, char **argv)
{
    // The embedded browser of the invoice check shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesmora"));
    InstallMessageDialogErrorReporter();
    InstallPublicProgressBar();
    // Floating messages, the tree view and the pop-up button list behind the message
    // routines; the whole-year calendar behind date fields and range tiles.
    InstallPopupWindows();
    InstallDateControls();

    TAppContext context(ProgramServerCallContext());
    context.Settings.DeveloperConfigFile = DefaultDeveloperConfigFile();
    InstallAppServices(context);

    TfrmMain mainWindow(context);
    if (!mainWindow.Created() || context.TerminateRequested()) {
        UninstallPopupWindows();
        return 1;
    }
    // Ctrl+C in the terminal or the session ending closes the program as its close box does.
    InstallTerminationSignals([&] { return mainWindow.close() || context.TerminateRequested(); });
    mainWindow.showMaximized();
    const int rc = app.exec();
    // Every window and picture goes while the application object is still there: the
    // shared pop-ups here, the main window's teardown and the screens of the context when
    // they leave this scope, before the application object does.
    UninstallPopupWindows();
    return rc;
}
