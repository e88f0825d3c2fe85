/*
 * Runs lighttpd as a child process for the object's lifetime. The constructor picks a port by
 * binding a probe to port 0. start writes a config into the object's temporary folder, launches
 * lighttpd in the foreground (-D) so QProcess owns it, and succeeds only once a TCP connection is
 * accepted. After five failed tries m_port stays 0. The destructor stops the child.
 */
#include "tests/support/taxpagesserver.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

int FreeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 makes the system choose a free port. The probe closes on return, which frees the port
    // for lighttpd but also lets anyone else take it.
    return probe.listen(QHostAddress::LocalHost, 0) ? int(probe.serverPort()) : 0;
}

bool Answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Each try waits at most 200 ms for the connection.
    return socket.waitForConnected(200);
}

} // namespace

QString TTaxPagesServer::DefaultPagesFolder()
{
    const QByteArray root = qgetenv("TESMORA_SOURCE_DIR");
    // If the variable is unset, the result is the root-relative "/tests/fixtures/taxpages";
    // testenvironment.cpp sets it unless the caller already did.
    return QString::fromLocal8Bit(root) + QStringLiteral("/tests/fixtures/taxpages");
}

// The folder is made absolute so the config's document-root does not depend on lighttpd's working
// directory.
TTaxPagesServer::TTaxPagesServer(const QString &pagesFolder) : m_pages(QDir(pagesFolder).absolutePath())
{
    // The probe's port may be taken again before lighttpd binds it: a few tries.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
        const int port = FreeLoopbackPort();
        if (port > 0 && start(port))
            m_port = port;
    }
    if (m_port == 0)
        ADD_FAILURE() << "lighttpd did not start for " << m_pages.toStdString();
}

TTaxPagesServer::~TTaxPagesServer()
{
    if (m_process) {
        // terminate asks lighttpd to exit first; kill follows only if it is still running after
        // five seconds.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QString TTaxPagesServer::Base() const
{
    // When startup failed, this gives ":0".
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool TTaxPagesServer::start(int port)
{
    // The temporary folder can fail to be created, and then there is nowhere to put the config.
    if (!m_dir.isValid())
        return false;
    const QString config = m_dir.filePath(QStringLiteral("lighttpd.conf"));
    QFile file(config);
    // Truncate lets a retry overwrite the previous attempt's config with the new port.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The error log and upload folder point into the temporary folder, so the server writes
    // nowhere else.
    file.write(QStringLiteral("server.document-root = \"%1\"\n"
                              "server.bind = \"127.0.0.1\"\n"
                              "server.port = %2\n"
                              "server.errorlog = \"%3\"\n"
                              "server.upload-dirs = ( \"%4\" )\n"
                              "index-file.names = ( \"index.html\" )\n"
                              "mimetype.assign = ( \".html\" => \"text/html; charset=utf-8\", "
                              "\".css\" => \"text/css; charset=utf-8\", \".js\" => \"text/javascript\" )\n")
                   .arg(m_pages)
                   .arg(port)
                   .arg(m_dir.filePath(QStringLiteral("error.log")), m_dir.path())
                   .toUtf8());
    file.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), config});
    if (!m_process->waitForStarted(5000)) {
        m_process.reset();
        return false;
    }
    // The loop polls up to 100 times, 50 ms apart. It stops early when lighttpd has exited, for
    // example because the port was taken.
    for (int i = 0; i < 100; ++i) {
        if (Answers(port))
            return true;
        if (m_process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    // The process is killed and reset so the next attempt starts fresh and the destructor finds no
    // process.
    m_process->kill();
    m_process->waitForFinished(2000);
    m_process.reset();
    return false;
}
