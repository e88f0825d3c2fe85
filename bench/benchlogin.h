#pragma once
// A benchmark's connection to the stand-in logged in as the client logs in: the demo account
// set's password, then its administrator's, each proved to the server (platform/scram.h).
#include "platform/scram.h"
#include "server/servermethodsbaseclient.h"

#include <cstdio>
#include <cstdlib>

// The demo's account-set and administrator passwords (README).
inline void LogInDemoAdministrator(TServerMethodsBaseClient &proxy, const QString &accountSetName, const char *program)
{
    qint32 version = 653;
    TScramClient accountSet(accountSetName, QStringLiteral("907"));
    const QString first =
        proxy.ServerLogInBegin(version, accountSetName, 0, QStringLiteral("n,,") + accountSet.ClientFirstBare());
    qint64 code = 0, publicKey = 0;
    QString userName;
    bool color = false, size = false, shelf = false;
    // Opened: the server's final message, its proof of the account set's keys.
    const QString opened = proxy.ServerCheckDatabase(version, accountSetName, accountSet.ClientFinal(first).value_or(QString()),
                                                     code, publicKey, userName, color, size, shelf);
    TScramClient administrator(QStringLiteral("1"), QStringLiteral("admin"));
    const QString employeeFirst =
        proxy.ServerLogInBegin(version, QString(), 1, QStringLiteral("n,,") + administrator.ClientFirstBare());
    const QString final = proxy.ServerLogInProve(version, 1, administrator.ClientFirstBare(),
                                                 administrator.ClientFinal(employeeFirst).value_or(QString()));
    if (!accountSet.VerifyServerFinal(opened) || !administrator.VerifyServerFinal(final)) {
        std::fprintf(stderr, "%s: the stand-in refused the log-in\n", program);
        std::exit(1);
    }
}
