#pragma once
// Starts the real stand-in server (tesmora-appserver) for a test: on an ephemeral
// loopback port, with a temporary data folder, and steers it through its standard
// input ("drop", "stall", "version N") as the server documents.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

class TAppServerProcess {
public:
    // Starts the server and reads its port from its first line of output; the test fails
    // (ADD_FAILURE) and Port() is 0 when it does not start.
    explicit TAppServerProcess(const QStringList &extraArguments = {});
    ~TAppServerProcess();
    TAppServerProcess(const TAppServerProcess &) = delete;
    TAppServerProcess &operator=(const TAppServerProcess &) = delete;

    static QString ExecutablePath();

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return m_port; }
    QString DataFolder() const { return m_data.path(); }

    // Sends a command line and waits for the server to acknowledge it.
    void Command(const QString &line);
    // Waits for the next output line that starts with `prefix` and returns it (empty when
    // the server's output ends first). Lines before it are skipped.
    QString WaitForLine(const QString &prefix);
    // The number of calls that reached a server method so far; -1 when it cannot be read.
    qint64 ExecutedCalls();
    // Ends the server at once (SIGKILL) and reaps it.
    void Kill();

private:
    QString ReadLine();

    QTemporaryDir m_data;
    pid_t m_pid = -1;
    int m_toServer = -1;
    int m_fromServer = -1;
    int m_port = 0;
    QByteArray m_pending;
};
