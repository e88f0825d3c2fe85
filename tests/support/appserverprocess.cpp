/*
 * Runs the server executable as a child process whose standard input and output are pipes, learns
 * its port from its first output line, and steers it with text commands. Start builds the argument
 * list, spawns the child and keeps the parent's ends of both pipes. ReadLine buffers output bytes
 * in m_pending and hands out one line at a time. WaitForLine, Command and AskCount all read
 * through ReadLine, so any line they skip is gone for later calls. Restart kills the child and
 * closes both pipes before Start makes new ones. After any failed start, Port() is 0.
 */
#include "tests/support/appserverprocess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
// A guard against a server that hangs, not a measure of speed: tests never wait on it
// in the normal course.
constexpr int LineGuardMs = 60'000;
} // namespace

// With TESMORA_BINARY_DIR set to "/b", this gives "/b/appserver/tesmora-appserver". Without it,
// the /proc/self/exe link is resolved, and a program at "/b/tests/x" gives
// "/b/tests/../appserver/tesmora-appserver".
QString TAppServerProcess::ExecutablePath()
{
    const QString relative = QStringLiteral("/appserver/tesmora-appserver");
    const QByteArray dir = qgetenv("TESMORA_BINARY_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir) + relative;
    // Without the variable: test programs live in <build>/tests, the server in <build>/appserver.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).dir().absoluteFilePath(QStringLiteral("..")) + relative;
}

TAppServerProcess::TAppServerProcess(const QStringList &extraArguments) : m_extraArguments(extraArguments)
{
    // A write to a server that has gone must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the server pick a free port, which it then reports in its first line.
    Start(0);
}

void TAppServerProcess::Start(int port)
{
    // Both are reset first, so a failed start leaves Port() at 0, and bytes left over from an
    // earlier child are never read as the new first line.
    m_port = 0;
    m_pending.clear();
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The copies that dup2 makes onto
    // standard input and output do not carry the flag, so only those two reach the server.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes";
        return;
    }
    QStringList arguments{ExecutablePath(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), m_data.path()};
    arguments += m_extraArguments;
    // storage owns the bytes that argv points into, so it must outlive posix_spawn.
    std::vector<QByteArray> storage;
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // posix_spawn returns an error number instead of setting errno, which is why rc is passed to
    // strerror.
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends were closed just above, so once the child exits, reads here see end of file
    // instead of waiting for the guard to run out.
    m_toServer = in[1];
    m_fromServer = out[0];
    if (rc != 0) {
        m_pid = -1;
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return;
    }
    const QString first = ReadLine();
    const qsizetype colon = first.lastIndexOf(u':');
    if (!first.startsWith(QStringLiteral("listening ")) || colon < 0) {
        ADD_FAILURE() << "the server did not start: \"" << first.toStdString() << "\"";
        return;
    }
    m_port = first.mid(colon + 1).toInt();
}

TAppServerProcess::~TAppServerProcess()
{
    if (m_toServer >= 0)
        ::close(m_toServer); // end of input; the server keeps running until killed
    m_toServer = -1;
    Kill();
    CloseChannels();
}

void TAppServerProcess::CloseChannels()
{
    if (m_toServer >= 0)
        ::close(m_toServer);
    if (m_fromServer >= 0)
        ::close(m_fromServer);
    m_toServer = -1;
    m_fromServer = -1;
}

void TAppServerProcess::Restart()
{
    // Start resets m_port to 0 before anything else, so the old port is kept here to pass to Start
    // and to compare with afterwards.
    const int port = m_port;
    Kill();
    CloseChannels();
    if (port <= 0) {
        ADD_FAILURE() << "the server to restart had no port";
        return;
    }
    Start(port);
    EXPECT_EQ(m_port, port) << "the server came back on another port";
}

int TAppServerProcess::WaitForExit()
{
    if (m_pid <= 0)
        return -1;
    // The guard against a server that never ends, polled in small steps.
    for (int waited = 0; waited < LineGuardMs; waited += 10) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            // A normal exit returns its code. A death by signal returns 128 plus the signal
            // number, so SIGSEGV (11) gives 139.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // A result of 0 means the server is still running. Any error other than an interrupted
        // call ends the wait with -1.
        if (done < 0 && errno != EINTR)
            return -1;
        ::usleep(10'000);
    }
    return -1;
}

void TAppServerProcess::ArmDropReply(const QString &method)
{
    // An empty name sends a bare "drop-reply"; the name "Save" sends "drop-reply Save".
    Command(method.isEmpty() ? QStringLiteral("drop-reply") : QStringLiteral("drop-reply ") + method);
}

// Returns an empty string on end of output, on a read error, or after the guard passes with no
// complete line. Bytes that never get a final newline are never returned.
QString TAppServerProcess::ReadLine()
{
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            return line;
        }
        if (m_fromServer < 0)
            return {};
        pollfd p{m_fromServer, POLLIN, 0};
        const int ready = ::poll(&p, 1, LineGuardMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char chunk[1024];
        const ssize_t got = ::read(m_fromServer, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        m_pending.append(chunk, got);
    }
}

QString TAppServerProcess::WaitForLine(const QString &prefix)
{
    for (;;) {
        const QString line = ReadLine();
        // An empty line stops the wait too, because ReadLine uses an empty line to mark the end of
        // output.
        if (line.isEmpty() || line.startsWith(prefix))
            return line;
    }
}

void TAppServerProcess::Command(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_toServer < 0 || ::write(m_toServer, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
        ADD_FAILURE() << "cannot send \"" << line.toStdString() << "\" to the server";
        return;
    }
    // Other lines before the acknowledgement are skipped. If the output ends first, the empty
    // answer makes the expectation fail.
    const QString answer = WaitForLine(QStringLiteral("ok ") + line);
    EXPECT_EQ(answer, QStringLiteral("ok ") + line);
}

qint64 TAppServerProcess::AskCount(const QString &command)
{
    const QByteArray bytes = command.toUtf8() + '\n';
    if (m_toServer < 0 || ::write(m_toServer, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return -1;
    // For "calls", this waits for a line such as "calls 17"; mid(6) then gives "17". The "ok
    // calls" line after it is read and dropped, so the next command does not mistake it for its
    // own answer.
    const QString answer = WaitForLine(command + u' ');
    WaitForLine(QStringLiteral("ok ") + command);
    bool ok = false;
    const qint64 n = answer.mid(command.size() + 1).toLongLong(&ok);
    return ok ? n : -1;
}

qint64 TAppServerProcess::ExecutedCalls()
{
    return AskCount(QStringLiteral("calls"));
}

qint64 TAppServerProcess::OcrTokenCalls()
{
    return AskCount(QStringLiteral("ocr-token-calls"));
}

qint64 TAppServerProcess::AnsweringNs()
{
    return AskCount(QStringLiteral("answering"));
}

void TAppServerProcess::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // The wait is retried only after an interruption, and it blocks until the child is reaped.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}
