// The program as a user runs it: the real client executable, offscreen, installed in a
// temporary folder beside its shipped system tables, logs in by the auto-login of its
// Config.ini against the real stand-in, and is then asked to end the way a terminal or a
// session does (SIGINT for Ctrl+C, SIGTERM). It must close its windows, tear down, and
// exit with 0: no abort from pictures outliving the application object, no window left
// running on its own.
//
// The client talks to the stand-in through a relay in this test, which reads the calls on
// their way: the test asks the program to end only once it has fetched the employee's
// pending approvals, the last call of its start-up.
#include "metadata/datafolders.h"
#include "platform/rpc/framecodec.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A guard against a program that hangs, not a measure of speed.
constexpr int GuardMs = 120'000;

// Forwards every connection made to its port to the stand-in, and records the methods the
// client asks for and how many frames went each way.
class TRpcRelay {
public:
    explicit TRpcRelay(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ADD_FAILURE() << "the relay cannot listen";
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TRpcRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (TPair &p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int Port() const { return m_port; }
    QStringList Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // True once `method` has been asked for and every request so far has its answer.
    bool Answered(const QString &method) const
    {
        std::lock_guard lock(m_mutex);
        return m_calls.contains(method) && m_replies >= m_requests;
    }

private:
    struct TPair {
        int client = -1;
        int server = -1;
        QByteArray fromClient; // bytes of a request frame not yet whole
        QByteArray fromServer;
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const TPair &p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                accept();
            const size_t count = m_pairs.size();
            for (size_t i = 0; i < count; ++i) {
                TPair &p = m_pairs[i];
                if (p.client >= 0 && (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    forward(p, p.client, p.server, p.fromClient, true);
                if (p.client >= 0 && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    forward(p, p.server, p.client, p.fromServer, false);
            }
            std::erase_if(m_pairs, [](const TPair &p) { return p.client < 0; });
        }
    }

    void accept()
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(m_serverPort);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        m_pairs.push_back({client, server, {}, {}});
    }

    // Moves what `from` has to `to`; when either side closes, the pair closes.
    void forward(TPair &pair, int from, int to, QByteArray &pending, bool request)
    {
        char buffer[64 * 1024];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            ::close(pair.client);
            ::close(pair.server);
            pair.client = pair.server = -1;
            return;
        }
        pending.append(buffer, got);
        countFrames(pending, request);
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::send(to, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    void countFrames(QByteArray &pending, bool request)
    {
        while (pending.size() >= RpcFrameHeaderBytes) {
            uint32_t length = 0;
            try {
                length = RpcFramePayloadLength(pending.constData());
            } catch (...) {
                pending.clear();
                return;
            }
            if (pending.size() < RpcFrameHeaderBytes + qsizetype(length))
                return;
            std::lock_guard lock(m_mutex);
            if (request) {
                ++m_requests;
                try {
                    const TRpcMessage m = DecodeRpcRequest(pending.constData() + RpcFrameHeaderBytes, length);
                    if (m.kind == TRpcMessageKind::Execute && m.method)
                        m_calls << QLatin1String(m.method->name);
                } catch (...) {
                }
            } else {
                ++m_replies;
            }
            pending.remove(0, RpcFrameHeaderBytes + qsizetype(length));
        }
    }

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::vector<TPair> m_pairs;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QStringList m_calls;
    int m_requests = 0;
    int m_replies = 0;
};

QString BuildFolder()
{
    return QString::fromLocal8Bit(qgetenv("TESMORA_BINARY_DIR"));
}

bool CopyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The program installed as a user unpacks it: the executable with "SystemData/" beside
// it, in a folder it may write, so its data tree "TesmoraSystem/" lands there too.
struct TInstalledProgram {
    TInstalledProgram()
    {
        const QString build = BuildFolder();
        bin = root.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        ok = QFile::copy(build + QStringLiteral("/app/tesmora"), Executable()) &&
             CopyFolder(build + QStringLiteral("/app/SystemData"), bin + QStringLiteral("/SystemData"));
    }
    QString Executable() const { return bin + QStringLiteral("/tesmora"); }
    // Offscreen, with a home and data folders of its own in the installation's folder.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        return environment;
    }
    QString DataTree() const { return bin + QStringLiteral("/TesmoraSystem"); }

    QTemporaryDir root;
    QString bin;
    bool ok = false;
};

// The value of `key` in any file of `folder`, empty when no file has it.
QString FindIniValue(const QString &folder, const QString &key)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.trimmed().startsWith(key.toLatin1() + '='))
                return QString::fromUtf8(line.trimmed().mid(key.size() + 1));
    }
    return {};
}

class ProgramExitTest : public TWithApp, public ::testing::Test {};

} // namespace

TEST_F(ProgramExitTest, TheProgramLogsInAndEndsCleanlyOnATerminationRequest)
{
    const struct {
        const char *what;
        int signal;
        int employeeNo;
        const char *password;
    } cases[] = {
        // The administrator has approvals waiting: their window stands open beside the main window.
        {"Ctrl+C with the pending approvals open", SIGINT, 1, "admin"},
        {"the session ends, nothing pending", SIGTERM, 3, "1234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TAppServerProcess server;
        ASSERT_GT(server.Port(), 0);
        TRpcRelay relay(server.Port());
        ASSERT_GT(relay.Port(), 0);
        TInstalledProgram program;
        ASSERT_TRUE(program.ok) << "the client and its system tables are built into " << BuildFolder().toStdString();

        // Config.ini of the installation: every start-up dialog confirms itself.
        const TDataFolders saved = DataFolders();
        DataFolders() = ComputeDataFolders(program.bin, true, QString(), program.root.path());
        CreateDataFolders(DataFolders());
        WriteAutoLoginConfig(server.Host(), relay.Port(), c.employeeNo, QString::fromLatin1(c.password));
        DataFolders() = saved;

        QProcess client;
        client.setProcessEnvironment(program.Environment());
        client.setWorkingDirectory(program.root.path());
        // Kept in files, so that a talkative program never blocks on a full pipe.
        const QString errorFile = program.root.filePath(QStringLiteral("stderr.txt"));
        client.setStandardOutputFile(QProcess::nullDevice());
        client.setStandardErrorFile(errorFile);
        const auto programErrors = [&] {
            QFile file(errorFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        client.start(program.Executable(), {});
        ASSERT_TRUE(client.waitForStarted(GuardMs));

        const QString lastStartUpCall = QStringLiteral("InterfaceGetPendingOrderAuditProcedureData");
        for (int waited = 0; !relay.Answered(lastStartUpCall) && client.state() == QProcess::Running &&
                             waited < GuardMs;
             waited += 20)
            QThread::msleep(20);
        ASSERT_TRUE(relay.Answered(lastStartUpCall))
            << "calls: " << relay.Calls().join(u' ').toStdString() << "\nprogram's output:\n"
            << programErrors().toStdString();
        const QStringList calls = relay.Calls();
        EXPECT_TRUE(calls.contains(QStringLiteral("ServerCheckDatabase"))) << "the account set was opened";

        ::kill(pid_t(client.processId()), c.signal);
        ASSERT_TRUE(client.waitForFinished(GuardMs)) << "the program is still running";
        const QByteArray errors = programErrors();
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(client.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains("QPixmap")) << errors.toStdString();

        // The main window tore down in its order: its open tabs were kept for the employee's next
        // start in the account set.
        const QString tabsKey = QStringLiteral("LastVisibleModuleNoList_demo_%1").arg(c.employeeNo, 4, 10, QLatin1Char('0'));
        EXPECT_FALSE(FindIniValue(program.DataTree(), tabsKey).isEmpty());
    }
}

// On an X display without a window manager (a bare virtual display, as `TESMORA_RUN_XVFB=1
// ./run.sh` gives) nothing acts on the main window's request to be maximised: the program lays
// it over the screen itself, titled with the program's own name from its first showing.
TEST_F(ProgramExitTest, OnABareDisplayTheMainWindowFillsTheScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "Xvfb and xwininfo are needed";
    QProcess display;
    display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    ASSERT_TRUE(display.waitForStarted(GuardMs));
    QByteArray number;
    for (int waited = 0; !number.contains('\n') && waited < GuardMs; waited += 50) {
        display.waitForReadyRead(50);
        number += display.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
    const QString name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    struct TEnd {
        QProcess &process;
        ~TEnd()
        {
            process.terminate();
            process.waitForFinished(5000);
        }
    } endDisplay{display};

    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRpcRelay relay(server.Port());
    TInstalledProgram program;
    ASSERT_TRUE(program.ok);
    const TDataFolders saved = DataFolders();
    DataFolders() = ComputeDataFolders(program.bin, true, QString(), program.root.path());
    CreateDataFolders(DataFolders());
    WriteAutoLoginConfig(server.Host(), relay.Port(), 3, QStringLiteral("1234"));
    DataFolders() = saved;

    QProcess client;
    QProcessEnvironment environment = program.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), name);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    client.setProcessEnvironment(environment);
    client.setWorkingDirectory(program.root.path());
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(program.root.filePath(QStringLiteral("stderr.txt")));
    client.start(program.Executable(), {});
    ASSERT_TRUE(client.waitForStarted(GuardMs));

    // The top-level windows of the display: "0x... "title": ("tesmora" "tesmora")  WxH+X+Y ...".
    const auto windows = [&] {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), name, QStringLiteral("-root"),
                                                QStringLiteral("-children")});
        info.waitForFinished(GuardMs);
        return QString::fromUtf8(info.readAllStandardOutput()).split(u'\n');
    };
    const auto mainWindowLine = [&] {
        for (const QString &line : windows())
            if (line.contains(QStringLiteral("(\"tesmora\" \"tesmora\")")) && line.contains(QStringLiteral(" v")) &&
                !line.contains(QStringLiteral("\"tesmora\":")))
                return line;
        return QString();
    };
    // Titled with the edition from the first showing, before the log-in ends.
    QString line;
    for (int waited = 0; (line = mainWindowLine()).isEmpty() && waited < GuardMs; waited += 100)
        QThread::msleep(100);
    ASSERT_FALSE(line.isEmpty()) << windows().join(u'\n').toStdString();
    const QString lastStartUpCall = QStringLiteral("InterfaceGetPendingOrderAuditProcedureData");
    for (int waited = 0; !relay.Answered(lastStartUpCall) && client.state() == QProcess::Running && waited < GuardMs;
         waited += 20)
        QThread::msleep(20);
    ASSERT_TRUE(relay.Answered(lastStartUpCall));
    for (int waited = 0; !(line = mainWindowLine()).contains(QStringLiteral("1366x768+0+0")) && waited < 10'000;
         waited += 100)
        QThread::msleep(100);
    EXPECT_TRUE(line.contains(QStringLiteral("1366x768+0+0"))) << line.toStdString();

    ::kill(pid_t(client.processId()), SIGTERM);
    EXPECT_TRUE(client.waitForFinished(GuardMs));
}
