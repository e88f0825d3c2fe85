#pragma once
// Starts the real local OCR service (tesmora-ocrservice) for a test: a fresh throwaway
// certificate authority and server certificate made by the service itself in a temporary
// folder, then the service on an ephemeral loopback port with the given access token and
// its request log in that folder. It is steered through its standard input ("stall",
// "500") as the service documents.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>
#include <gtest/gtest.h>

class TOcrServiceProcess {
public:
    // The test fails (ADD_FAILURE) and Port() is 0 when the service does not start.
    explicit TOcrServiceProcess(const QString &accessToken);
    ~TOcrServiceProcess();
    TOcrServiceProcess(const TOcrServiceProcess &) = delete;
    TOcrServiceProcess &operator=(const TOcrServiceProcess &) = delete;

    static QString ExecutablePath();

    int Port() const { return m_port; }
    // "127.0.0.1:<port>", the client's OCR host setting.
    QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // The authority's certificate, the client's OCR CA-file setting.
    QString AuthorityFile() const { return m_authorityFile; }
    QString Folder() const { return m_folder.path(); }

    // The requests logged so far, one object each ("method", "path", "query", "headers"
    // as [name, value] pairs, "image_sha256", "status").
    QList<QJsonObject> LoggedRequests() const;
    // The value of the first header of that name in a logged request (letter case of the
    // name ignored); `found` tells whether it was sent.
    static QString LoggedHeader(const QJsonObject &request, const QString &name, bool *found = nullptr);

    // The next request waits far longer than a client's read limit before its answer.
    void ArmStall() { Command(QStringLiteral("stall")); }
    // The next request is answered with HTTP status 500.
    void ArmServerError() { Command(QStringLiteral("500")); }
    // Sends a command line and waits for the service to acknowledge it.
    void Command(const QString &line);

private:
    QString ReadLine();

    QTemporaryDir m_folder;
    QString m_authorityFile;
    pid_t m_pid = -1;
    int m_toService = -1;
    int m_fromService = -1;
    int m_port = 0;
    QByteArray m_pending;
};
