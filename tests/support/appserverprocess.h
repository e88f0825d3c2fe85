#pragma once
// Starts the real stand-in server (tesmora-appserver) for a test: on an ephemeral
// loopback port, with a temporary data folder, and steers it through its standard
// input ("drop", "stall", "version N", "drop-reply", "fail-inside", "crash-inside") as the
// server documents. It can be started again on the same folder and port, as a server that
// went down comes back.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>
#include <gtest/gtest.h>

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
    // The server's process; -1 when it is not running.
    pid_t Pid() const { return m_pid; }
    QString DataFolder() const { return m_data.path(); }

    // Sends a command line and waits for the server to acknowledge it.
    void Command(const QString &line);
    // Waits for the next output line that starts with `prefix` and returns it (empty when
    // the server's output ends first). Lines before it are skipped.
    QString WaitForLine(const QString &prefix);
    // The number of calls that reached a server method so far; -1 when it cannot be read.
    qint64 ExecutedCalls();
    // How many times clients asked for the OCR access token so far; -1 when it cannot be read.
    qint64 OcrTokenCalls();
    // Nanoseconds the server spent so far between reading requests and writing their answers;
    // -1 when it cannot be read.
    qint64 AnsweringNs();
    // Ends the server at once (SIGKILL) and reaps it.
    void Kill();
    // Ends the server when it still runs (SIGKILL), then starts it again with the same
    // arguments on the same data folder and port. The test fails (ADD_FAILURE) and Port()
    // is 0 when it does not come back.
    void Restart();
    // Waits for the server to end by itself (a crash switch) and returns its exit status;
    // -1 when it is still running after the guard or was not started.
    int WaitForExit();

    // The save switches: the next call (of the given method name or number, when given) runs
    // and commits, then its connection closes without the answer.
    void ArmDropReply(const QString &method = {});
    // The next order-writing call or two-table save raises after its first write (nothing of
    // it is stored).
    void ArmFailInside() { Command(QStringLiteral("fail-inside")); }
    // The server ends abruptly after the first write of the next order-writing call.
    void ArmCrashInside() { Command(QStringLiteral("crash-inside")); }

private:
    // Sends a counting command ("calls") and reads the number of its answer ("calls N").
    qint64 AskCount(const QString &command);
    QString ReadLine();
    void Start(int port);
    void CloseChannels();

    QTemporaryDir m_data;
    QStringList m_extraArguments;
    pid_t m_pid = -1;
    int m_toServer = -1;
    int m_fromServer = -1;
    int m_port = 0;
    QByteArray m_pending;
};
