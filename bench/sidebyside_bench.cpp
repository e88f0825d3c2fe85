// A second client's small call while another client's heavy report runs on the stand-in,
// against the same call on the idle stand-in, timed in turns in every repeat of the same run.
// The stand-in (its TCP server, in this process) holds the demo company grown by a year of
// stock movements; the heavy client asks for the stock-movement report over that year
// (method 14, "frmReportWarehouse") again and again while the small calls are timed, each
// client on a connection of its own through the real proxy. Two small calls: a table of the
// account set (the colours, method 8) and the echo (ServerTest3). Prints the minimum and
// median of each ratio over the repeats with its goal beside it; nothing here asserts on time.
//
//   sidebyside_bench [--movements N] [--repeats N] [--calls N] [--small] [--verbose]
//
// --movements: stock-movement rows added (300,000); --repeats: turns (5); --calls: small
// calls timed per turn and side (50); --small: what ctest runs, to show the program runs
// (20,000 movements, 2 repeats, 10 calls; its figures mean nothing).
#include "appserver/appservermethods.h"
#include "appserver/memoryreuse.h"
#include "appserver/queries/modulesync.h"
#include "appserver/seed/seedscaler.h"
#include "bench/benchlogin.h"
#include "bench/countarguments.h"
#include "bench/standinthread.h"
#include "bench/wallratios.h"
#include "platform/rpc/rpcconnection.h"
#include "server/servermethodsbaseclient.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct TOptions {
    long long movements = 300000;
    long long repeats = 5;
    long long calls = 50;
};

// A client of its own: a connection to the stand-in and the proxy on it.
struct TClient {
    TRpcConnection connection;
    std::unique_ptr<TServerMethodsBaseClient> proxy;

    explicit TClient(int port)
    {
        connection.SetHostName(QStringLiteral("127.0.0.1"));
        connection.SetPort(port);
        connection.Open();
        proxy = std::make_unique<TServerMethodsBaseClient>(connection);
        LogInDemoAdministrator(*proxy, QStringLiteral("demo"), "sidebyside_bench");
    }
};

// The demo company grown by the movements, and the report search a client of the
// stock-movement report sends for their year.
struct TDemo {
    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    int32_t report = 0;
    int32_t colors = 0;
    QString where;
    QString stamps;

    explicit TDemo(long long movements)
    {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        config.queryTimeLimit = std::chrono::milliseconds(0); // the report is meant to take long
        methods = std::make_unique<TAppServerMethods>(config);
        code = methods->Registry().FindByName(methods->DemoAccountSetName())->code;
        TSqliteDatabase &db = methods->Store().Database(code);
        const TSeedScaleResult grown = ScaleDemoAccountSet(db.Handle(), TSeedScale{0, 0, 0, 0, 0, movements});
        const TModuleMetadata &md = methods->Model().Metadata();
        report = md.Modules.GetModuleNoByCode(QStringLiteral("frmReportWarehouse"));
        colors = md.Modules.GetModuleNoByCode(QStringLiteral("frmColor"));
        TSqliteStatement newest = db.Prepare(QStringLiteral("select max(OrderDate) from SaleOrder"));
        newest.Step();
        const QDate last = QDate::fromString(newest.Text(0).left(10), Qt::ISODate);
        const QDate end(last.year(), last.month(), last.daysInMonth());
        const QDate begin = QDate(last.year(), last.month(), 1).addMonths(-11);
        where = QStringLiteral(" and a.OrderDate >='%1 00:00:00' and a.OrderDate <='%2 23:59:59'")
                    .arg(begin.toString(Qt::ISODate), end.toString(Qt::ISODate));
        const TModuleQuery query(methods->Model(), methods->Clock());
        const TModuleSync sync(methods->Model(), query);
        QStringList list;
        for (int i = 0, n = int(sync.SyncList(report, false).size()); i < n; ++i)
            list << methods->Clock().Stamp();
        stamps = list.join(u',');
        std::printf("stock movements: %lld added in %lld orders\n", qlonglong(grown.Movements),
                    qlonglong(grown.MovementOrders));
    }
};

// Seconds of each of `calls` small calls.
template <class F>
std::vector<double> Each(long long calls, F &&call)
{
    std::vector<double> seconds;
    for (long long i = 0; i < calls; ++i)
        seconds.push_back(SecondsOf(call));
    return seconds;
}

// Runs the report again and again on a client of its own while it lives; the small calls
// are timed only once its first request is out.
class THeavyClient {
public:
    THeavyClient(const TDemo &demo, int port)
    {
        m_thread = std::thread([this, &demo, port] {
            TClient client(port);
            while (!m_stop) {
                qint32 version = 653;
                m_started = true;
                const TRpcPacket reply = client.proxy->InterfaceGetModuleDataAndRefData(
                    version, demo.code, demo.report, false, demo.stamps, demo.where, {}, {}, {});
                m_bytes = reply ? reply->size() : 0;
                ++m_reports;
            }
        });
        while (!m_started)
            std::this_thread::yield();
    }
    ~THeavyClient()
    {
        m_stop = true;
        m_thread.join();
    }
    long long Reports() const { return m_reports; }
    qsizetype Bytes() const { return m_bytes; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    std::atomic<long long> m_reports{0};
    std::atomic<qsizetype> m_bytes{0};
};

} // namespace

int main(int argc, char **argv)
{
    KeepFreedMemoryForReuse();
    TOptions options;
    bool smallRun = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            smallRun = true;
        else if (std::strcmp(argv[i], "--verbose") == 0)
            BenchVerbose() = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (smallRun)
        options = {20000, 2, 10};
    if (!TakeCountArguments(argc, argv,
                            {{"--movements", &options.movements}, {"--repeats", &options.repeats},
                             {"--calls", &options.calls}},
                            "sidebyside_bench"))
        return 2;
    if (argc > 1 || options.repeats < 1 || options.calls < 1) {
        std::fprintf(stderr, "usage: sidebyside_bench [--movements N] [--repeats N] [--calls N] [--small] [--verbose]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);

    TDemo demo(options.movements);
    TServerThread server(*demo.methods);
    TClient second(server.Port());
    const auto colors = [&] {
        qint32 version = 653;
        const TRpcPacket rows = second.proxy->InterfaceGetModuleTableData(version, demo.code, demo.colors, QString());
        if (!rows || rows->isEmpty())
            std::abort();
    };
    const auto echo = [&] {
        if (second.proxy->ServerTest3(QStringLiteral("ping")) != u"ping")
            std::abort();
    };
    // The heavy report once alone, so its time is known beside the small calls'.
    double reportSeconds = 0;
    {
        TClient heavy(server.Port());
        reportSeconds = SecondsOf([&] {
            qint32 version = 653;
            heavy.proxy->InterfaceGetModuleDataAndRefData(version, demo.code, demo.report, false, demo.stamps,
                                                          demo.where, {}, {}, {});
        });
    }
    colors();
    echo();

    std::vector<double> idleColors, busyColors, idleEcho, busyEcho;
    long long reports = 0;
    for (long long r = 0; r < options.repeats; ++r) {
        idleColors.push_back(Median(Each(options.calls, colors)));
        idleEcho.push_back(Median(Each(options.calls, echo)));
        {
            const THeavyClient heavy(demo, server.Port());
            busyColors.push_back(Median(Each(options.calls, colors)));
            busyEcho.push_back(Median(Each(options.calls, echo)));
            reports += heavy.Reports();
        }
    }
    std::printf("heavy report alone: %s ms; reports finished while small calls were timed: %lld over %lld repeats\n",
                Figure(reportSeconds * 1000).c_str(), reports, options.repeats);
    const std::string size = "movements " + std::to_string(options.movements);
    PrintRatio("small_table_call_beside_report_vs_idle", size, busyColors, idleColors, "<= 2");
    PrintRatio("echo_beside_report_vs_idle", size, busyEcho, idleEcho, "<= 2");
    return 0;
}
