// tesmora: the desktop client. Builds the one application context, the main window, and
// runs the message loop; the main window's start-up does the rest.
#include "app/appservices.h"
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
    if (!mainWindow.Created() || context.TerminateRequested())
        return 1;
    mainWindow.showMaximized();
    const int rc = app.exec();
    UninstallPopupWindows();
    return rc;
}
