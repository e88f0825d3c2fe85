// Start-up of the client, each figure against a baseline measured the same way in the same
// run, on the offscreen platform:
//  - from process start to the main window logged in against the stand-in (the demo account
//    set), every dialog of the start-up (server, account set, employee) confirmed the moment
//    its countdown runs; the main window's fixed 500 ms delay before its start-up is reported
//    apart. The baseline: a process that shows an empty Qt Widgets window, from process start
//    to the window exposed. Measured twice: a first start on a computer (a data folder of its
//    own each time) and a later start (the folder an earlier start left, as every later start
//    on a computer finds it);
//  - the client's resident memory after log-in with the demo account set, and with the demo
//    grown by --goods and --skus (the stand-in's --scale) once the SKU table is loaded into the
//    base-data cache, against the bytes of the decoded rows.
// Both start-ups run as child processes of this program (the same binary in another mode),
// taking turns; a child stamps its milestones on the system's monotonic clock, which the
// parent shares, so the parent's own reading adds nothing. Prints "RATIO" lines with the
// minimum and median over the repeats; nothing here asserts on time.
//
//   startup_bench [--repeats N] [--goods N] [--skus N]
#include "bench/confirmatonce.h"
#include "bench/countarguments.h"
#include "bench/repeatsummary.h"
#include "metadata/cache/basedatacache.h"
#include "shell/baseform/baseformservices.h"
#include "tests/e2e/demomainwindow.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// The main window's delay between being shown and starting up.
constexpr double FixedDelayMs = 500;

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 ResidentBytes()
{
    FILE *file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    long long size = 0;
    long long resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

void Say(const char *key, qint64 value)
{
    std::printf("%s %lld\n", key, static_cast<long long>(value));
    std::fflush(stdout);
}

// ---- the children ---------------------------------------------------------------------

int EmptyWindowChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1366, 768);
    window.show();
    if (!RunUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return 1;
    Say("ready", MonotonicNs());
    return 0;
}

// argv: --child-main <port> <load SKUs: 0|1> [<data folder>]
// Without a data folder the start is a first one on a computer of its own (no copies of the
// system tables, no language table, no account-set code remembered); with one, the folder
// an earlier start left is used again, as every later start on a computer does.
int MainWindowChild(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const int port = std::atoi(argv[2]);
    const bool loadSkus = std::atoi(argv[3]) != 0;
    const QString folder = argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString();
    QApplication app(argc, argv);
    TConfirmAtOnce confirm;
    app.installEventFilter(&confirm);
    auto env = std::make_unique<TShellTestContext>();
    if (!folder.isEmpty()) {
        env->context.Settings.DataFolderBase = folder;
        DataFolders() = ComputeDataFolders(folder, true, QString(), QDir::homePath());
        CreateDataFolders(DataFolders());
        WriteApplicationTypeFile(DataFolders().SystemDataFolder);
    }
    env->UseCacheDataServices();
    InstallProgramServices(env->context);
    WriteAutoLoginConfig(QStringLiteral("127.0.0.1"), port, 1, QStringLiteral("admin"));
    auto main = std::make_unique<TfrmMain>(env->context);
    if (!main->Created())
        return 1;
    main->resize(1366, 768);
    Say("showing", MonotonicNs());
    main->show();
    if (!RunUntil([&] { return main->Started() || env->terminations > 0; }) || !main->Started())
        return 1;
    Say("ready", MonotonicNs());
    Say("resident", ResidentBytes());
    if (loadSkus) {
        TBaseDataRecordSet *skus = nullptr;
        TBaseDataCache *cache = BaseFormCacheOf(env->context);
        if (!cache ||
            !cache->GetCachedBaseDataSet(
                env->context.Metadata.Modules.GetModuleNoByCode(QStringLiteral("frmGoodsSKU")), skus) ||
            !skus)
            return 1;
        Say("rows", skus->RecordCount());
        Say("decoded", qint64(skus->MemoryBytes()));
        Say("resident-loaded", ResidentBytes());
    }
    main.reset();
    env.reset();
    return 0;
}

// ---- the parent -----------------------------------------------------------------------

struct TChildRun {
    bool ok = false;
    double readyMs = 0;    // process start to ready
    double showingMs = -1; // process start to the main window being shown
    qint64 resident = -1;
    qint64 residentLoaded = -1;
    qint64 decoded = -1;
    qint64 rows = -1;
};

TChildRun RunChild(const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = MonotonicNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    TChildRun run;
    if (!child.waitForFinished(600'000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return run;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        const qint64 value = words[1].toLongLong();
        if (words[0] == "ready")
            run.readyMs = double(value - start) / 1e6;
        else if (words[0] == "showing")
            run.showingMs = double(value - start) / 1e6;
        else if (words[0] == "resident")
            run.resident = value;
        else if (words[0] == "resident-loaded")
            run.residentLoaded = value;
        else if (words[0] == "decoded")
            run.decoded = value;
        else if (words[0] == "rows")
            run.rows = value;
    }
    run.ok = run.readyMs > 0;
    return run;
}

double Mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Turns of the main window's start against the empty window's, taking turns; prints each
// turn and a RATIO line, with the two parts it divides: the main window's start less its fixed
// delay and the empty window's start (what both processes do to start: loading the libraries,
// Qt's set-up, the first window shown). False when a start did not finish.
bool RunTurns(long long repeats, const QStringList &mainArguments, const QStringList &emptyArguments,
              const char *what, const char *key)
{
    std::vector<double> ratios;
    std::vector<double> totals;
    std::vector<double> lessDelay;
    std::vector<double> empties;
    std::printf("start-up to the logged-in main window vs an empty Qt Widgets window, from process start, %s:\n",
                what);
    for (long long r = 0; r < repeats; ++r) {
        TChildRun empty;
        TChildRun main;
        if (r % 2) {
            main = RunChild(mainArguments);
            empty = RunChild(emptyArguments);
        } else {
            empty = RunChild(emptyArguments);
            main = RunChild(mainArguments);
        }
        if (!empty.ok || !main.ok) {
            std::fprintf(stderr, "startup_bench: a start-up did not finish\n");
            return false;
        }
        const double own = main.readyMs - FixedDelayMs;
        totals.push_back(main.readyMs);
        lessDelay.push_back(own);
        empties.push_back(empty.readyMs);
        ratios.push_back(own / empty.readyMs);
        std::printf(
            " turn %lld: main window %.0f ms (shown at %.0f ms; less the fixed %.0f ms delay: %.0f ms), "
            "empty window %.0f ms: ratio %.2f\n",
            r + 1, main.readyMs, main.showingMs, FixedDelayMs, own, empty.readyMs, own / empty.readyMs);
    }
    const TRepeatSummary ratio = SummariseRepeats(ratios);
    const TRepeatSummary total = SummariseRepeats(totals);
    const TRepeatSummary own = SummariseRepeats(lessDelay);
    const TRepeatSummary empty = SummariseRepeats(empties);
    std::printf(
        "RATIO %s start-up to the logged-in main window less its fixed %.0f ms delay / an empty window's start: "
        "min %.2f, median %.2f (no goal set; main window %.0f ms at the median, %.0f ms without the delay; "
        "empty window %.0f ms)\n",
        key, FixedDelayMs, ratio.min, ratio.median, total.median, own.median, empty.median);
    return true;
}

int Parent(int argc, char **argv)
{
    long long repeats = 5;
    long long goods = 100000;
    long long skus = 1000000;
    if (!TakeCountArguments(argc, argv, {{"--repeats", &repeats}, {"--goods", &goods}, {"--skus", &skus}},
                            "startup_bench") ||
        argc > 1 || repeats < 1) {
        std::fprintf(stderr, "usage: startup_bench [--repeats N] [--goods N] [--skus N]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);

    // ---- start-up against an empty window
    TAppServerProcess demo;
    if (demo.Port() <= 0) {
        std::fprintf(stderr, "startup_bench: the stand-in did not start\n");
        return 1;
    }
    const QStringList mainArguments{QStringLiteral("--child-main"), QString::number(demo.Port()),
                                    QStringLiteral("0")};
    const QStringList emptyArguments{QStringLiteral("--child-empty")};
    // A first turn of each unmeasured: the files the processes load are then cached alike.
    if (!RunChild(emptyArguments).ok || !RunChild(mainArguments).ok) {
        std::fprintf(stderr, "startup_bench: a start-up did not finish\n");
        return 1;
    }
    if (!RunTurns(repeats, mainArguments, emptyArguments,
                  "a first start on this computer (no copies of the system tables, no language table, no "
                  "account-set code remembered)",
                  "first"))
        return 1;
    // A later start, as every start after the first on a computer: the data folder an
    // unmeasured start left (the system tables' copies current, the language table there,
    // the account set's code remembered) is used again by every turn.
    QTemporaryDir kept;
    const QStringList laterArguments = mainArguments + QStringList{kept.path()};
    if (!kept.isValid() || !RunChild(laterArguments).ok) {
        std::fprintf(stderr, "startup_bench: a start-up did not finish\n");
        return 1;
    }
    if (!RunTurns(repeats, laterArguments, emptyArguments,
                  "a later start (the client's copies current, the account set's code remembered)", "later"))
        return 1;

    // ---- resident memory
    const TChildRun demoMemory = RunChild(mainArguments);
    if (!demoMemory.ok) {
        std::fprintf(stderr, "startup_bench: a start-up did not finish\n");
        return 1;
    }
    std::printf("MEMORY resident after log-in with the demo account set: %.1f MB\n", Mb(demoMemory.resident));
    const TChildRun laterMemory = RunChild(laterArguments);
    if (!laterMemory.ok) {
        std::fprintf(stderr, "startup_bench: a start-up did not finish\n");
        return 1;
    }
    std::printf("MEMORY resident after a later log-in with the demo account set: %.1f MB\n",
                Mb(laterMemory.resident));

    TAppServerProcess grown(
        {QStringLiteral("--scale"), QStringLiteral("goods=%1,skus=%2").arg(goods).arg(skus)});
    if (grown.Port() <= 0) {
        std::fprintf(stderr, "startup_bench: the grown stand-in did not start\n");
        return 1;
    }
    const TChildRun loaded =
        RunChild({QStringLiteral("--child-main"), QString::number(grown.Port()), QStringLiteral("1")});
    if (!loaded.ok || loaded.decoded <= 0) {
        std::fprintf(stderr, "startup_bench: the SKU table was not loaded\n");
        return 1;
    }
    const qint64 growth = loaded.residentLoaded - loaded.resident;
    std::printf(
        "MEMORY resident after log-in with %lld more SKUs: %.1f MB; with the SKU table of %lld rows loaded: "
        "%.1f MB (grown by %.1f MB)\n",
        skus, Mb(loaded.resident), loaded.rows, Mb(loaded.residentLoaded), Mb(growth));
    std::printf(
        "RATIO resident growth from loading the SKU table / its decoded rows (%.1f MB): %.2f (no goal set)\n",
        Mb(loaded.decoded), double(growth) / double(loaded.decoded));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child-empty") == 0)
        return EmptyWindowChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--child-main") == 0)
        return MainWindowChild(argc, argv);
    return Parent(argc, argv);
}
