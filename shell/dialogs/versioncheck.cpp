/*
 * Compares the server's protocol version with ClientVersionNo. On a mismatch it either opens the
 * upgrade dialog or shows the two numbers, and in every case other than a match it asks the
 * program to end.
 */
#include "shell/dialogs/versioncheck.h"

#include "foundation/widgets/messageroutines.h"
#include "server/servercallcontext.h"
#include "server/versionlesscalls.h"
#include "shell/appcontext.h"
#include "shell/dialogs/upgradesystemdialog.h"
#include "shell/shelltext.h"

QString VersionMismatchText(int serverVersionNo)
{
    return Tx(u"服务器") + QStringLiteral("【") + Tx(u"版本号") + QStringLiteral("】：") +
           QString::number(serverVersionNo) + LineSeparator + Tx(u"软件程序") + QStringLiteral("【") + Tx(u"版本号") +
           QStringLiteral("】：") + QString::number(ClientVersionNo) + LineSeparator + LineSeparator +
           Tx(u"请使用与服务器版本号一致的软件程序。");
}

// An empty optional means the server could not be reached: no box is shown here, and only
// termination is requested.
bool CheckClientVersion(TAppContext &context)
{
    const std::optional<qint32> version = GetServerVersionNo(context.Call);
    if (version && *version == ClientVersionNo)
        return true;
    if (version) {
        // Clients of the hosted service get the upgrade dialog; any other client gets a box with
        // both version numbers.
        if (context.State.IsServerOnTesmoraCloud)
            ShowUpgradeSystemDialog(context);
        else
            ShowErrorMessage(VersionMismatchText(*version));
    }
    context.RequestTerminate();
    return false;
}
