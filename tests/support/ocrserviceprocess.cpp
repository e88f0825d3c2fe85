/*
 * Runs the OCR service executable twice. The first run, with --make-certificates, writes an
 * authority and a server certificate into the temporary folder and must exit with status 0. The
 * second run starts the service itself, with pipes on its standard input and output, and its first
 * output line gives the port. Command writes a line and reads lines until "ok <line>" comes back.
 * LoggedRequests parses the request log the service writes, one JSON object per line, and
 * LoggedHeader looks up a header in one of those objects.
 */
#include "tests/support/ocrserviceprocess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
// A guard against a service that hangs, not a measure of speed: loading the recognition
// data takes a second or two.
constexpr int LineGuardMs = 60'000;

// A descriptor of -1 leaves that stream inherited from the test program. A failed spawn adds a
// test failure and returns -1.
pid_t spawn(const QStringList &arguments, int in, int out)
{
    std::vector<QByteArray> storage;
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return -1;
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Returns the exit code, or 128 plus the signal number, so a child killed by SIGKILL (9) gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

QString TOcrServiceProcess::ExecutablePath()
{
    const QString relative = QStringLiteral("/ocrservice/tesmora-ocrservice");
    const QByteArray dir = qgetenv("TESMORA_BINARY_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir) + relative;
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).dir().absoluteFilePath(QStringLiteral("..")) + relative;
}

TOcrServiceProcess::TOcrServiceProcess(const QString &accessToken)
{
    // Once SIGPIPE is ignored, a write to a service that has gone fails with EPIPE instead of
    // ending the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const QString certificates = m_folder.filePath(QStringLiteral("certificates"));
    const pid_t maker = spawn({ExecutablePath(), QStringLiteral("--make-certificates"), certificates}, -1, -1);
    // Both a failed spawn and a nonzero exit status stop the constructor here, before any pipe is
    // made, which leaves m_pid at -1 and Port() at 0.
    if (maker <= 0 || waitFor(maker) != 0) {
        ADD_FAILURE() << "the OCR service made no certificates";
        return;
    }
    m_authorityFile = certificates + QStringLiteral("/ca.pem");

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes";
        return;
    }
    m_pid = spawn({ExecutablePath(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                   certificates + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                   certificates + QStringLiteral("/server-key.pem"), QStringLiteral("--token"), accessToken,
                   QStringLiteral("--log"), m_folder.filePath(QStringLiteral("requests.log"))},
                  in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    // Both ends are stored even when the spawn failed, so the destructor still closes them.
    m_toService = in[1];
    m_fromService = out[0];
    if (m_pid <= 0)
        return;
    const QString first = ReadLine();
    bool ok = false;
    // The first line must be the bare port number, such as "38211". An empty line, which ReadLine
    // returns on timeout or end of output, makes ok false.
    m_port = first.toInt(&ok);
    if (!ok || m_port <= 0) {
        m_port = 0;
        ADD_FAILURE() << "the OCR service did not start: \"" << first.toStdString() << "\"";
    }
}

TOcrServiceProcess::~TOcrServiceProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitFor(m_pid);
    }
    if (m_toService >= 0)
        ::close(m_toService);
    if (m_fromService >= 0)
        ::close(m_fromService);
}

QString TOcrServiceProcess::ReadLine()
{
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            return line;
        }
        if (m_fromService < 0)
            return {};
        pollfd p{m_fromService, POLLIN, 0};
        const int ready = ::poll(&p, 1, LineGuardMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char chunk[1024];
        const ssize_t got = ::read(m_fromService, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        m_pending.append(chunk, got);
    }
}

void TOcrServiceProcess::Command(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_toService < 0 || ::write(m_toService, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        ADD_FAILURE() << "cannot send \"" << line.toStdString() << "\" to the OCR service";
        return;
    }
    // Lines other than the acknowledgement are skipped. An empty line means the output ended or
    // the guard passed, so the command fails at once.
    for (;;) {
        const QString answer = ReadLine();
        if (answer.isEmpty()) {
            ADD_FAILURE() << "the OCR service did not acknowledge \"" << line.toStdString() << "\"";
            return;
        }
        if (answer == QStringLiteral("ok ") + line)
            return;
    }
}

QList<QJsonObject> TOcrServiceProcess::LoggedRequests() const
{
    QList<QJsonObject> requests;
    QFile file(m_folder.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // A line that is not a JSON object still adds an entry, an empty object, so the list keeps
        // one entry per logged line.
        EXPECT_TRUE(document.isObject()) << "an unreadable log line: " << line.toStdString();
        requests << document.object();
    }
    return requests;
}

QString TOcrServiceProcess::LoggedHeader(const QJsonObject &request, const QString &name, bool *found)
{
    // Each header is a [name, value] pair, and the first pair whose name matches wins, so
    // "authorization" matches a logged "Authorization". A request without "headers" gives an empty
    // array, which yields an empty string and false in found.
    for (const QJsonValue &pair : request.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray header = pair.toArray();
        if (header.at(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return header.at(1).toString();
        }
    }
    if (found)
        *found = false;
    return {};
}
