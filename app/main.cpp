// tesmora: the desktop client. Builds the one application context, the main window, and
// runs the message loop; the main window's start-up does the rest.
//
// Built with TESMORA_TOOL_TYPE, the same program is a spreadsheet tool (TesmoraFinanceTool,
// TesmoraPickingTool): its application type is fixed before the main window reads it, the
// start-up sets the tool up instead of logging in, and the .xlsx / .xlsm files named on the
// command line are open in the tool from the start.
#include "app/appservices.h"
#include "app/terminationsignals.h"
#include "foundation/widgets/datetimecontrol.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/publicprogressbar.h"
#include "platform/memoryreuse.h"
#include "platform/widgets/application.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/windowplacement.h"
#include "shell/popups/popupwindows.h"
#include "shell/shellsettings.h"
#include "shell/startup/applicationtype.h"

#ifdef TESMORA_TOOL_TYPE
#include "reports/exceltoolhost.h"
#endif

int main(int argc, char **argv)
{
    // A list of a million rows is loaded, copied and freed again within seconds: the
    // memory freed stays in the heap for the next one (see memoryreuse.h).
    KeepFreedMemoryForReuse();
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

#ifdef TESMORA_TOOL_TYPE
    SetFixedApplicationTypeCode(QStringLiteral(TESMORA_TOOL_TYPE));
    // Qt has taken its own options out of the arguments already; the rest are files.
    for (const QString &argument : app.arguments().mid(1))
        if (!argument.startsWith(u'-'))
            ExcelToolStartFiles() << argument;
#endif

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
    // Without a window manager (a bare virtual display) the window lays itself over the screen.
    FillWorkAreaWithoutWindowManager(&mainWindow);
    mainWindow.showMaximized();
    const int rc = app.exec();
    // Every window and picture goes while the application object is still there: the
    // shared pop-ups here, the main window's teardown and the screens of the context when
    // they leave this scope, before the application object does.
    UninstallPopupWindows();
    return rc;
}
