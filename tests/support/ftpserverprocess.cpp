/*
 * Runs a Python FTP server script under QProcess, passing the options as command-line flags. The
 * script's first output line is read as a JSON object giving the port, user, password and home
 * folder. The script's standard error goes to a log file in the temporary folder, which Log reads
 * back. The destructor asks the process to end, and kills it if it has not ended after five
 * seconds.
 */
#include "tests/support/ftpserverprocess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A guard against a server that hangs, not a measure of speed.
constexpr int StartGuardMs = 30'000;

QString Script()
{
    // The script's path comes from the source folder named in TESMORA_SOURCE_DIR.
    return QString::fromLocal8Bit(qgetenv("TESMORA_SOURCE_DIR")) +
           QStringLiteral("/tests/support/ftpserver.py");
}
} // namespace

TFtpServerProcess::TFtpServerProcess(const TFtpServerOptions &options)
{
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "no temporary folder for the FTP server";
        return;
    }
    QStringList arguments{Script(), QStringLiteral("--home"), m_dir.filePath(QStringLiteral("home"))};
    // A DropAfterBytes of 1000 adds "--drop-after 1000", and a Refused list of SIZE and DELE adds
    // "--refuse SIZE,DELE". Options left at their defaults add nothing.
    if (options.DropAfterBytes >= 0)
        arguments << QStringLiteral("--drop-after") << QString::number(options.DropAfterBytes);
    if (!options.Refused.isEmpty())
        arguments << QStringLiteral("--refuse") << options.Refused.join(u',');
    if (!options.Password.isEmpty())
        arguments << QStringLiteral("--password") << options.Password;
    m_process = std::make_unique<QProcess>();
    // The log goes to a file: an unread pipe would stop the server once full.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    // Debian's interpreter, which has python3-pyftpdlib.
    m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process->waitForStarted(StartGuardMs)) {
        ADD_FAILURE() << "the FTP server did not start: " << m_process->errorString().toStdString();
        return;
    }
    const QDeadlineTimer guard(StartGuardMs);
    // Waits until a whole line has arrived, the guard passes or the process ends, whichever comes
    // first. Each wait uses only the guard's remaining time.
    while (!m_process->canReadLine() && !guard.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(int(guard.remainingTime()));
    const QByteArray first = m_process->readLine();
    const QJsonObject answer = QJsonDocument::fromJson(first).object();
    // A missing or unreadable first line parses to an empty object, so the port reads 0 and the
    // failure below reports the line together with the log.
    m_port = answer.value(QStringLiteral("port")).toInt();
    m_user = answer.value(QStringLiteral("user")).toString();
    m_password = answer.value(QStringLiteral("password")).toString();
    m_home = answer.value(QStringLiteral("home")).toString();
    if (m_port <= 0) {
        m_port = 0;
        ADD_FAILURE() << "the FTP server did not start: \"" << first.toStdString() << "\" "
                      << Log().toStdString();
    }
}

TFtpServerProcess::~TFtpServerProcess()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // On Unix, terminate sends SIGTERM, which gives the script a chance to shut down before kill
    // is tried.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString TFtpServerProcess::Log() const
{
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
