#pragma once
// Starts the FTP stand-in (tests/support/ftpserver.py, on pyftpdlib) for a test: on
// 127.0.0.1, a port the server picks itself, one user whose home is a temporary folder
// holding "web/" with sub-folders, "backup/" and "readme.txt". Stopped with the object.
// Options make it cut uploads short or refuse chosen commands.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

struct TFtpServerOptions {
    // An upload's data connection is cut once this many bytes arrived (-1: never).
    qint64 DropAfterBytes = -1;
    // Commands answered "502 Command refused." ("SIZE", "RNFR", "DELE", ...).
    QStringList Refused;
    // The user's password; empty lets the server make one up.
    QString Password;
};

class TFtpServerProcess {
public:
    // The test fails (ADD_FAILURE) and Port() is 0 when the server does not start.
    explicit TFtpServerProcess(const TFtpServerOptions &options = {});
    ~TFtpServerProcess();
    TFtpServerProcess(const TFtpServerProcess &) = delete;
    TFtpServerProcess &operator=(const TFtpServerProcess &) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:<port>", as typed into a server-address box.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    const QString &User() const { return m_user; }
    const QString &Password() const { return m_password; }
    // The user's home folder on this machine, and a path below it.
    const QString &Home() const { return m_home; }
    QString HomePath(const QString &relative) const { return m_home + u'/' + relative; }
    // What the server wrote to its log (its standard error).
    QString Log() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_home;
};
