// tesmora-appserver: the stand-in application server for development, tests and demos.
//
//   tesmora-appserver [--listen 127.0.0.1] [--port 605] [--data DIR] [--version 653]
//                     [--seed DIR] [--seed-overlay DIR] [--system-data DIR] [--no-demo] [--no-client-create]
//                     [--exe-download-link URL] [--exe-zip-download-base URL]
//                     [--drop-first-attempt] [--query-time-limit MS] [--max-connections N]
//                     [--max-buffered-bytes N] [--frame-idle-time-out MS]
//                     [--scale goods=N,skus=N[,customers=N][,saleorders=N][,largesaleorder=N][,movements=N]]
//                     [--http-port N] [--hosted] [--ocr-token TEXT] [--tax-pages-base URL]
//                     [--demo-month YYYY-MM[-DDTHH:MM:SS]] [--session-idle-time S] [--log-in-first-wait MS]
//
// Started on a data folder that lacks it, the server makes the demo account set from the
// seed built into it (or from --seed DIR); its name and password are the seed's settings
// "DemoAccountSetName" and "DemoAccountSetPassword". --seed-overlay DIR replaces the seed's
// tables by the namesakes in DIR (appserver/seed/partner holds a partner company for the
// exchange of orders: its own account-set name, password and company). With --scale the demo account set
// made now is grown by that many goods, SKUs, customers and sale orders (benchmark volumes).
// --http-port N is the port of the server's web pages that clients are told (0 without it);
// --hosted makes the server say it runs as the maker's hosted service.
// --ocr-token TEXT is the OCR service's access token handed to clients (none without it:
// clients get empty text and send no picture).
// --tax-pages-base URL serves the demo's tax-bureau query pages from that base (path kept).
// --demo-month YYYY-MM[-DDTHH:MM:SS] moves the demo's dates by whole months so that its newest
// business day falls in that month (the run command gives the current moment, so that lists
// opening on "this month" show the demo's orders); what happened (orders, audits, approvals,
// edit stamps) and would then lie after the moment given is dated at that moment.
//
// The first line of output is "listening <address>:<port>" (with --port 0 the port the
// system chose). Lines on standard input steer it from a test: "drop [METHOD]" (close
// the connection of the next call, or of the next call of METHOD, before it runs, without an answer), "stall" (never answer the next call),
// "version N" (answer another protocol version), "clock YYYY-MM-DD HH:MM:SS" (stop the
// server clock at that second), "clock run" (the computer's clock again), "saveresult N"
// (the next SaveBaseData or SaveGoodsWithSKU answers N and saves nothing), "calls" (prints "calls N", the
// number of calls that reached a method so far), "ocr-token-calls" (prints "ocr-token-calls N",
// how many times clients asked for the OCR access token), "answering" (prints "answering N", the
// nanoseconds spent so far between reading requests and writing their answers), "log-queries on|off" (while on, every
// module-data query prints "received 14 <module> where=[<text>] groupby=[<text>]"), "quit",
// and three switches that show a save
// is all or nothing:
//   "drop-reply [METHOD]"  run the next call to its end (its work committed), then close its
//                          connection without the answer. METHOD (a name such as
//                          InterfaceApplyUpdateOrder, or a number such as 19) limits it to the
//                          next call of that method, so that the reads a client makes first
//                          pass; without it the next call of any method.
//   "fail-inside"          the next order-writing call (saving, deleting, counting a print of
//                          an order) or two-table save (InterfaceApplyUpdatesPair) raises
//                          after its first write; its transaction rolls back and the client
//                          gets the error.
//   "crash-inside"         the process ends abruptly (exit status 70) at that point, before the
//                          commit; started again on the same data folder the server holds
//                          nothing of that call.
//   "hold-inside"          the next order-writing call waits at that point, inside its
//                          transaction, until "release-inside" (tests of what runs beside a
//                          write under way).
// Each is acknowledged with "ok <command>"; arming one twice breaks two calls. A fired switch
// prints "dropped <method>", "stalled <method>", "dropped reply <method>", "failed inside
// <method>", "crashing inside <method>" or "holding inside <method>".
#include "appserver/net/appserver.h"
#include "appserver/appservermethods.h"
#include "appserver/memoryreuse.h"
#include "platform/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

void Say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reads command lines from standard input as they arrive, without blocking the loop.
class TControlChannel {
public:
    TControlChannel(TAppServer &server, TAppServerMethods &methods) : m_server(server), m_methods(methods)
    {
        m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { Read(); });
    }
    ~TControlChannel() { delete m_notifier; }

private:
    // The methods' state is shared with the calls that run on the connections' threads:
    // a command that reads or changes it waits for the call under way, if any.
    template <class TWork>
    decltype(auto) Locked(TWork &&work)
    {
        return m_server.WhileNoCallRuns(std::forward<TWork>(work));
    }

    void Read()
    {
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            m_notifier->setEnabled(false); // standard input closed: nothing more will come
            return;
        }
        m_pending.append(chunk, got);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            Run(line);
        }
    }

    void Run(const QString &line)
    {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString &command = words[0];
        bool ok = true;
        if (command == u"drop" && words.size() <= 2) {
            m_server.ArmDrop(words.value(1));
        } else if (command == u"stall" && words.size() == 1) {
            m_server.ArmStall();
        } else if (command == u"drop-reply" && words.size() <= 2) {
            m_server.ArmDropReply(words.value(1));
        } else if (command == u"fail-inside" && words.size() == 1) {
            Locked([&] { m_methods.WriteFault().Arm(TWriteFault::TKind::Fail); });
        } else if (command == u"crash-inside" && words.size() == 1) {
            Locked([&] { m_methods.WriteFault().Arm(TWriteFault::TKind::Crash); });
        } else if (command == u"hold-inside" && words.size() == 1) {
            Locked([&] { m_methods.WriteFault().Arm(TWriteFault::TKind::Hold); });
        } else if (command == u"release-inside" && words.size() == 1) {
            // Not while no call runs: the call it lets go is one that runs.
            m_methods.WriteFault().Release();
        } else if (command == u"version" && words.size() == 2) {
            const int version = words[1].toInt(&ok);
            if (ok)
                Locked([&] { m_methods.SetVersionNo(version); });
        } else if (command == u"clock" && words.size() == 2 && words[1] == u"run") {
            Locked([&] { m_methods.Clock().Run(); });
        } else if (command == u"clock" && words.size() == 3) {
            const QDateTime at = QDateTime::fromString(words[1] + u' ' + words[2], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            ok = at.isValid();
            if (ok)
                Locked([&] { m_methods.Clock().Stop(at); });
        } else if (command == u"saveresult" && words.size() == 2) {
            const qint32 result = words[1].toInt(&ok);
            if (ok)
                Locked([&] { m_methods.ArmSaveResult(result); });
        } else if (command == u"log-queries" && words.size() == 2 && (words[1] == u"on" || words[1] == u"off")) {
            Locked([&] {
                if (words[1] == u"on")
                    m_methods.SetQueryLog([](const QString &line) { Say(line); });
                else
                    m_methods.SetQueryLog({});
            });
        } else if (command == u"calls" && words.size() == 1) {
            Say(QStringLiteral("calls %1").arg(m_server.ExecutedCalls()));
        } else if (command == u"answering" && words.size() == 1) {
            Say(QStringLiteral("answering %1").arg(m_server.AnsweringNs()));
        } else if (command == u"ocr-token-calls" && words.size() == 1) {
            Say(QStringLiteral("ocr-token-calls %1").arg(Locked([&] { return m_methods.OcrTokenCalls(); })));
        } else if (command == u"quit" && words.size() == 1) {
            Say(QStringLiteral("ok quit"));
            QCoreApplication::quit();
            return;
        } else {
            ok = false;
        }
        Say((ok ? QStringLiteral("ok ") : QStringLiteral("unknown ")) + line);
    }

    TAppServer &m_server;
    TAppServerMethods &m_methods;
    QSocketNotifier *m_notifier;
    QByteArray m_pending;
};

// "YYYY-MM": the last second of that month; "YYYY-MM-DDTHH:MM:SS" (or with a space): that
// moment. Invalid for anything else.
QDateTime ParseDemoNow(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() == 7) {
        const QDate first = QDate::fromString(t + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        return first.isValid() ? QDateTime(QDate(first.year(), first.month(), first.daysInMonth()), QTime(23, 59, 59))
                               : QDateTime();
    }
    QString stamp = t;
    if (stamp.size() == 19 && stamp[10] == u' ')
        stamp[10] = u'T';
    return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

int main(int argc, char **argv)
{
    KeepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesmora-appserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in application server of the Tesmora client."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("605"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the SQLite files."),
                                  QStringLiteral("dir"), QStringLiteral("tesmora-appserver-data"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Protocol version to answer."),
                                     QStringLiteral("n"), QStringLiteral("653"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Folder of the seed tables (default: built in)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption seedOverlay(
        QStringLiteral("seed-overlay"),
        QStringLiteral("Folder of seed tables that replace the seed's namesakes (another company)."),
        QStringLiteral("dir"));
    const QCommandLineOption systemData(QStringLiteral("system-data"),
                                        QStringLiteral("Folder of system tables to serve instead of the seed's (tests)."),
                                        QStringLiteral("dir"));
    const QCommandLineOption noDemo(QStringLiteral("no-demo"), QStringLiteral("Do not make the demo account set."));
    const QCommandLineOption noClientCreate(QStringLiteral("no-client-create"),
                                            QStringLiteral("Refuse account sets created by clients."));
    const QCommandLineOption exeLink(QStringLiteral("exe-download-link"),
                                     QStringLiteral("Download link of the client program."), QStringLiteral("url"));
    const QCommandLineOption zipBase(QStringLiteral("exe-zip-download-base"),
                                     QStringLiteral("Folder address of the upgrade archives (<base>/<type>.zip)."),
                                     QStringLiteral("url"));
    const QCommandLineOption dropFirst(QStringLiteral("drop-first-attempt"),
                                       QStringLiteral("Drop the first call (test switch)."));
    const QCommandLineOption queryTimeLimit(
        QStringLiteral("query-time-limit"),
        QStringLiteral("Longest run of one statement composed from a client's texts, in ms (0: no limit)."),
        QStringLiteral("ms"), QString::number(TAppServerConfig::DefaultQueryTimeLimitMs));
    const TAppServerLimits defaults;
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Open connections at most; a new one closes the idlest (default: from the descriptor limit)."),
        QStringLiteral("n"), QString::number(defaults.maxConnections));
    const QCommandLineOption maxBuffered(QStringLiteral("max-buffered-bytes"),
                                         QStringLiteral("Bytes of incomplete frames held across all connections."),
                                         QStringLiteral("n"), QString::number(defaults.maxBufferedBytes));
    const QCommandLineOption frameIdle(
        QStringLiteral("frame-idle-time-out"),
        QStringLiteral("A connection holding an incomplete frame is closed after this many ms without a byte."),
        QStringLiteral("ms"), QString::number(defaults.incompleteFrameIdleMs));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Grow the demo account set made now: goods=N,skus=N,customers=N,saleorders=N,"
                                                  "largesaleorder=N."),
                                   QStringLiteral("counts"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"),
                                      QStringLiteral("Port of the server's web pages told to clients (0: none)."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption hosted(QStringLiteral("hosted"),
                                    QStringLiteral("Say the server runs as the maker's hosted service."));
    const QCommandLineOption ocrToken(QStringLiteral("ocr-token"),
                                      QStringLiteral("The OCR service's access token handed to clients (default: none)."),
                                      QStringLiteral("text"));
    const QCommandLineOption taxPagesBase(QStringLiteral("tax-pages-base"),
                                          QStringLiteral("Base address of the demo's tax-bureau query pages."),
                                          QStringLiteral("url"));
    const QCommandLineOption demoMonth(
        QStringLiteral("demo-month"),
        QStringLiteral("Move the demo's dates by whole months so that its newest business day falls in this month; "
                       "what happened and would lie after the given moment is dated at that moment."),
        QStringLiteral("YYYY-MM[-DDTHH:MM:SS]"));
    const QCommandLineOption sessionIdle(
        QStringLiteral("session-idle-time"),
        QStringLiteral("A session unused this many seconds has ended; its client logs in again."), QStringLiteral("s"),
        QString::number(TLogInSettings().idleSeconds));
    const QCommandLineOption firstWait(
        QStringLiteral("log-in-first-wait"),
        QStringLiteral("After the free failed log-ins of a name from one place, the first wait (ms); each further "
                       "failure doubles it, up to the longest."),
        QStringLiteral("ms"), QString::number(TLogInSettings().firstDelayMs));
    parser.addOptions({listen, port, data, version, seed, seedOverlay, systemData, noDemo, noClientCreate, exeLink, zipBase, dropFirst,
                       queryTimeLimit, maxConnections, maxBuffered, frameIdle, scale, httpPort, hosted, ocrToken, taxPagesBase,
                       demoMonth, sessionIdle, firstWait});
    parser.process(app);

    bool portOk = false;
    bool versionOk = false;
    const uint portNo = parser.value(port).toUInt(&portOk);
    const int versionNo = parser.value(version).toInt(&versionOk);
    const QHostAddress address(parser.value(listen));
    if (!portOk || portNo > 65535 || !versionOk || address.isNull()) {
        std::fprintf(stderr, "tesmora-appserver: bad --listen, --port or --version\n");
        return 2;
    }
    bool httpPortOk = false;
    const uint httpPortNo = parser.value(httpPort).toUInt(&httpPortOk);
    if (!httpPortOk || httpPortNo > 65535) {
        std::fprintf(stderr, "tesmora-appserver: bad --http-port\n");
        return 2;
    }
    QDateTime demoNow;
    if (parser.isSet(demoMonth)) {
        demoNow = ParseDemoNow(parser.value(demoMonth));
        if (!demoNow.isValid()) {
            std::fprintf(stderr, "tesmora-appserver: bad --demo-month (YYYY-MM or YYYY-MM-DDTHH:MM:SS)\n");
            return 2;
        }
    }
    bool limitsOk[4] = {};
    const int queryLimitMs = parser.value(queryTimeLimit).toInt(&limitsOk[0]);
    TAppServerLimits limits;
    limits.maxConnections = parser.value(maxConnections).toInt(&limitsOk[1]);
    limits.maxBufferedBytes = parser.value(maxBuffered).toLongLong(&limitsOk[2]);
    limits.incompleteFrameIdleMs = parser.value(frameIdle).toInt(&limitsOk[3]);
    if (!limitsOk[0] || !limitsOk[1] || !limitsOk[2] || !limitsOk[3] || queryLimitMs < 0 || limits.maxConnections < 0 ||
        limits.maxBufferedBytes < 1 || limits.incompleteFrameIdleMs < 1) {
        std::fprintf(stderr, "tesmora-appserver: bad --query-time-limit, --max-connections, --max-buffered-bytes or "
                             "--frame-idle-time-out\n");
        return 2;
    }

    bool idleOk = false;
    const qint64 idleSeconds = parser.value(sessionIdle).toLongLong(&idleOk);
    if (!idleOk || idleSeconds < 1) {
        std::fprintf(stderr, "tesmora-appserver: bad --session-idle-time\n");
        return 2;
    }
    bool firstWaitOk = false;
    const qint64 firstWaitMs = parser.value(firstWait).toLongLong(&firstWaitOk);
    if (!firstWaitOk || firstWaitMs < 1 || firstWaitMs > 3600 * 1000) {
        std::fprintf(stderr, "tesmora-appserver: bad --log-in-first-wait\n");
        return 2;
    }

    try {
        TAppServerConfig config;
        config.logIns.idleSeconds = idleSeconds;
        config.logIns.firstDelayMs = firstWaitMs;
        config.logIns.longestDelayMs = std::max(config.logIns.longestDelayMs, firstWaitMs);
        config.dataFolder = parser.value(data);
        if (!QDir().mkpath(config.dataFolder))
            throw EAppError(QStringLiteral("Cannot create the data folder %1.").arg(config.dataFolder));
        config.seedFolder = parser.value(seed);
        config.seedOverlayFolder = parser.value(seedOverlay);
        config.systemDataFolder = parser.value(systemData);
        config.createDemo = !parser.isSet(noDemo);
        config.versionNo = versionNo;
        if (parser.isSet(noClientCreate))
            config.allowClientCreate = false;
        config.exeDownloadLink = parser.value(exeLink);
        config.taxPagesBase = parser.value(taxPagesBase);
        config.exeZipDownloadBase = parser.value(zipBase);
        config.queryTimeLimit = std::chrono::milliseconds(queryLimitMs);
        if (parser.isSet(scale))
            config.demoScale = ParseSeedScale(parser.value(scale));
        config.httpPortNo = qint32(httpPortNo);
        config.hosted = parser.isSet(hosted);
        config.ocrAccessToken = parser.value(ocrToken);
        config.demoNow = demoNow;

        TAppServerMethods methods(config);
        TAppServer server(methods, limits);
        server.SetEventSink(Say);
        methods.WriteFault().SetEventSink(Say);
        if (parser.isSet(dropFirst))
            server.ArmDrop();
        server.Listen(address, quint16(portNo));
        Say(QStringLiteral("listening %1:%2").arg(server.Address().toString()).arg(server.Port()));
        TControlChannel control(server, methods);
        return app.exec();
    } catch (const EAppError &e) {
        std::fprintf(stderr, "tesmora-appserver: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
