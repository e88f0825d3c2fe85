// tesmora: the desktop client. Builds the one application context, the main window, and
// runs the message loop; the main window's start-up does the rest.
#include "app/appservices.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/publicprogressbar.h"
#include "platform/widgets/application.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/shellsettings.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesmora"));
    InstallMessageDialogErrorReporter();
    InstallPublicProgressBar();

    TAppContext context(ProgramServerCallContext());
    context.Settings.DeveloperConfigFile = DefaultDeveloperConfigFile();
    InstallAppServices(context);

    TfrmMain mainWindow(context);
    if (!mainWindow.Created() || context.TerminateRequested())
        return 1;
    mainWindow.showMaximized();
    return app.exec();
}
