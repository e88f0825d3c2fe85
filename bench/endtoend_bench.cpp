// What a user waits for, end to end: the real client (the main window started by the
// automatic log-in, the list and report screens opened as the menu opens them) against the
// real stand-in started with --scale, from the click to the rows painted, beside the same
// rows read by SQLite from the stand-in's own file:
//  - the SKU list ("frmGoodsSKU") and the goods list with its category tree ("frmGoods"):
//    opened from the menu with the base-data cache empty (the whole table comes from the
//    server; "_opened"), and "搜索" pressed on the open list ("_searched"), against a typed read
//    of the stored statement of the module's table (and of the category table); beside it the
//    same opening against a read of every table it loaded ("_of_tables_loaded": the SKU list
//    loads the goods, colours and sizes whose names it shows), and against a read of the rows
//    as the list shows them ("_of_rows_shown": the list's statement with its reference columns
//    read through joins, as the stand-in composes it for a list); and, printed for
//    information, the opening less the time the stand-in spent answering its calls
//    ("_opened_less_standin": what the client itself adds to the wait);
//  - the sale-order list ("frmSaleOrder") of every order (the date range emptied), the search
//    button pressed, against a typed read of the statement the stand-in composes from the
//    texts the screen sent (read from the stand-in's query log);
//  - the stock-movement report ("frmReportWarehouse") over every movement (the date boxes
//    emptied), the search button pressed, against the same read of its statement; beside it
//    the call alone (the stand-in's reply received and decoded into a dataset of its own,
//    "_call"), and the client's memory for the report at its peak against the decoded rows
//    it holds afterwards (goal: at most 3 times).
// Each list is measured at three sizes, the stand-in started once per size (its start-up,
// the growing of the demo included, is timed and printed): 10,000, 100,000 and 1,000,000
// rows, where the million is the SKU list's and the report's ("goods" stays at 100,000 and
// the sale orders are not grown at that size). Every sale order is a stock movement too
// (three rows each), so the report is measured on a stand-in grown without sale orders:
// its rows are the size's movements and the demo's own. Goal of every list: at most 2.5 times.
// Every repeat times the screen and then its baseline, one after the other, so that both
// see the same machine; each ratio is taken within a repeat and printed as its minimum and
// median over the repeats ("RATIO <name> <rows> min <x> median <y> goal <g> ..."). The
// stand-in runs without its bound on one statement's time: the figures are about the cost
// of the work, and a bound is a matter of the server's rules ("--server-time-limit" keeps it).
// Nothing here asserts on time.
//
//   endtoend_bench [--sizes 10000,100000,1000000] [--repeats N] [--only TEXT] [--quick]
//                  [--server-time-limit] [--verbose]
//
// "--quick" (what ctest runs: it shows that the program works) one size of 1,000 rows and
// one repeat; "--only TEXT" the lists whose name holds TEXT (or one of several, comma-separated).
#include "appserver/appservermethods.h"
#include "appserver/queries/modulequery.h"
#include "basedata/basedatalistform.h"
#include "bench/demorig.h"
#include "platform/memoryreuse.h"
#include "bench/gridpaint.h"
#include "bench/wallratios.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "reports/basereportform.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/startup/cachedataservices.h"
#include "tests/support/heappeak.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TOptions {
    std::vector<long long> sizes{10000, 100000, 1000000};
    long long repeats = 3;
    std::string only;
    bool serverTimeLimit = false;
};
TOptions g_options;

constexpr long long LargestGoods = 100000;
constexpr long long LargestSaleOrders = 100000;
constexpr char Goal[] = "2.5";

volatile long long g_sink = 0; // what the timed paths give, so that none is left out
void keep(long long value)
{
    g_sink = g_sink + value;
}

// ---- the statements the stand-in runs, composed by its own code -----------------------------

// The stand-in's methods on an unscaled demo in a folder of their own: the schema and
// metadata are those of the scaled stand-in, so the statements they compose are its statements.
class TComposer {
public:
    TComposer()
    {
        TAppServerConfig config;
        config.dataFolder = m_dir.path();
        m_methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = m_methods->Registry().FindByName(m_methods->DemoAccountSetName());
        m_db = &m_methods->Store().Database(demo->code);
    }
    int32_t ModuleNo(const QString &code) const
    {
        return m_methods->Model().Metadata().Modules.GetModuleNoByCode(code);
    }
    // The SQLite text of a module's main-table statement.
    QByteArray Statement(int32_t moduleNo, TModuleStatement kind, const TClientSqlTexts &texts) const
    {
        const TModuleQuery query(m_methods->Model(), m_methods->Clock());
        const QString tsql = query.Compose(moduleNo, 1, kind, texts, *m_db);
        return query.Prepare(*m_db, tsql).Sql().toUtf8();
    }
    // The rows a statement gives on the unscaled demo.
    long long Rows(const QByteArray &sql) const
    {
        TSqliteStatement count = m_db->Prepare(QStringLiteral("select count(*) from (") + QString::fromUtf8(sql) + u')');
        return count.Step() ? count.Int64(0) : -1;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TAppServerMethods> m_methods;
    TSqliteDatabase *m_db = nullptr;
};

// ---- the client on the scaled stand-in ---------------------------------------------------------

class TEndToEndRig : public TDemoRig {
public:
    TEndToEndRig() : TDemoRig("endtoend_bench") {}
    ~TEndToEndRig() override
    {
        if (m_file)
            sqlite3_close(m_file);
    }

    // Starts the stand-in with the scale (its start-up timed) and the client against it.
    bool Start(const QString &scale)
    {
        QStringList arguments{QStringLiteral("--scale"), scale};
        if (!g_options.serverTimeLimit)
            arguments << QStringLiteral("--query-time-limit") << QStringLiteral("0");
        QElapsedTimer clock;
        clock.start();
        server = std::make_unique<TAppServerProcess>(arguments);
        if (server->Port() <= 0)
            return fail("the stand-in did not start");
        std::printf("START stand-in --scale %s: %.1f s to its first answer\n", qPrintable(scale),
                    double(clock.elapsed()) / 1000);
        std::fflush(stdout);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        RegisterOrderScreens(*env->context.FormFactory);
        RegisterReportScreens(*env->context.FormFactory);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        main = std::make_unique<TfrmMain>(env->context);
        if (!main->Created())
            return fail("the main window was not made");
        main->resize(1366, 768);
        main->show();
        if (!RunUntil([&] { return main->Started() || env->terminations > 0; }) || !main->Started())
            return fail("the start-up did not finish");
        const QString file = QDir(server->DataFolder())
                                 .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return fail("the stand-in's database file did not open");
        sqlite3_busy_timeout(m_file, 5000);
        return true;
    }

    sqlite3 *File() const { return m_file; }

    // Opens a module's screen as the menu does; null when it does not open as a T.
    template <class T> T *Open(const QString &code)
    {
        if (!env->context.Forms->OpenModuleByCode(code, QString()))
            return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<T *>(env->context.Forms->FindFormByName(code));
    }
    // Closes and destroys a screen, so that the next opening builds it again.
    void Discard(QWidget *form)
    {
        if (!form)
            return;
        form->close();
        delete form;
        QCoreApplication::processEvents();
    }

    // The stand-in's log of the module-data queries, on only while a search's texts are read
    // (nothing reads its output in between).
    void LogQueries(bool on) { server->Command(QStringLiteral("log-queries %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"))); }
    // The client texts of the next module-data query of the module that the stand-in logged.
    TClientSqlTexts LoggedTexts(int32_t moduleNo, bool report)
    {
        QString line = server->WaitForLine(QStringLiteral("received 14 %1 ").arg(moduleNo));
        const auto text = [&](const QString &name) {
            const qsizetype from = line.indexOf(name + QStringLiteral("=["));
            if (from < 0)
                return QString();
            const qsizetype begin = from + name.size() + 2;
            const qsizetype end = name == u"groupby" ? line.lastIndexOf(u']') : line.indexOf(QStringLiteral("] groupby=["));
            QString t = line.mid(begin, end - begin);
            return t.replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        };
        TClientSqlTexts texts;
        texts.Where = text(QStringLiteral("where"));
        texts.GroupBy = text(QStringLiteral("groupby"));
        texts.WhereContinuesStatement = report;
        return texts;
    }
private:
    sqlite3 *m_file = nullptr;
};

// Paints the grid's visible rows now, as the next frame would.
void paint(TDBGridEh *grid)
{
    if (grid && grid->isVisible())
        grid->viewport()->repaint();
}

// ---- the figures -----------------------------------------------------------------------------

using TTimed = std::function<std::optional<double>()>;

struct TFigure {
    std::string name;
    long long rows;
    TTimed what;
    TTimed base;
    // Further baselines timed in the same repeats, each printed under its own name.
    std::vector<std::pair<std::string, TTimed>> also = {};
    // Printed for information ("INFO"), with no goal.
    bool information = false;
};

// Whether "--only" lets the figure run: its name holds one of the comma-separated texts.
bool chosen(const std::string &name)
{
    if (g_options.only.empty())
        return true;
    for (const QString &part : QString::fromStdString(g_options.only).split(u',', Qt::SkipEmptyParts))
        if (name.find(part.toStdString()) != std::string::npos)
            return true;
    return false;
}

void runFigure(const TFigure &figure)
{
    if (!chosen(figure.name))
        return;
    std::vector<double> what, base;
    std::vector<std::vector<double>> also(figure.also.size());
    for (long long i = 0; i < g_options.repeats; ++i) {
        const std::optional<double> w = figure.what();
        const std::optional<double> b = w ? figure.base() : std::nullopt;
        if (!w || !b) {
            std::printf("FAILED %s %lld\n", figure.name.c_str(), figure.rows);
            break;
        }
        what.push_back(*w);
        base.push_back(*b);
        for (size_t k = 0; k < figure.also.size(); ++k)
            if (figure.also[k].second)
                if (const std::optional<double> a = figure.also[k].second())
                    also[k].push_back(*a);
    }
    if (!what.empty() && figure.information)
        PrintInformation(figure.name.c_str(), std::to_string(figure.rows), what, base);
    else if (!what.empty())
        PrintRatio(figure.name.c_str(), std::to_string(figure.rows), what, base, Goal);
    for (size_t k = 0; k < figure.also.size(); ++k)
        if (!also[k].empty() && also[k].size() == what.size())
            PrintRatio(figure.also[k].first.c_str(), std::to_string(figure.rows), what, also[k], Goal);
}

std::optional<double> failed(const char *what)
{
    std::fprintf(stderr, "endtoend_bench: %s\n", what);
    return std::nullopt;
}

// A typed read of every statement from the stand-in's file.
TTimed sqliteRead(TEndToEndRig &rig, std::vector<QByteArray> statements)
{
    return [&rig, statements]() -> std::optional<double> {
        return SecondsOf([&] {
            for (const QByteArray &sql : statements)
                keep(TypedRead(rig.File(), sql));
        });
    };
}

// The first display of a base-data list, the cache emptied before: from the menu's opening
// to the first paint of the grid's rows (the screen's own, or the event loop's when the
// screen leaves it to that). lessStandIn: less the time the stand-in spent answering the
// opening's calls, which is what the client itself adds to the wait (the stand-in runs on
// the same cores; a user's application server answers on its own machine).
TTimed baseDataList(TEndToEndRig &rig, const QString &code, bool lessStandIn = false)
{
    return [&rig, code, lessStandIn]() -> std::optional<double> {
        rig.EmptyCache();
        TfrmBaseData *form = nullptr;
        bool painted = false;
        const TGridPaintWatch watch;
        const qint64 answeringBefore = lessStandIn ? rig.Server().AnsweringNs() : 0;
        const double seconds = SecondsOf([&] {
            if (!rig.Context().Forms->OpenModuleByCode(code, QString()))
                return;
            form = qobject_cast<TfrmBaseData *>(rig.Context().Forms->FindFormByName(code));
            painted = form && watch.UntilPainted(form->dbgDetail);
        });
        const qint64 answeringAfter = lessStandIn ? rig.Server().AnsweringNs() : 0;
        const bool shown = painted && form && form->dtsBaseData && form->dtsBaseData->Active() &&
                           !form->dtsBaseData->IsEmpty();
        if (shown)
            keep(form->dtsBaseData->RecordCount());
        if (shown && BenchVerbose())
            std::printf("  %s: %d rows shown\n", qPrintable(code), form->dtsBaseData->RecordCount());
        rig.Discard(form);
        if (!shown)
            return failed("a base-data list did not open with rows");
        if (answeringBefore < 0 || answeringAfter < answeringBefore)
            return failed("the stand-in did not tell how long it spent answering");
        return seconds - double(answeringAfter - answeringBefore) / 1e9;
    };
}

// The codes of the module tables the base-data cache holds now.
QStringList cachedTables(TEndToEndRig &rig)
{
    QStringList codes;
    auto *services = dynamic_cast<TCacheDataServices *>(rig.Context().DataServices.get());
    if (!services)
        return codes;
    TBaseDataCache &cache = services->Cache();
    for (const auto &module : rig.Context().Metadata.Modules.Items())
        if (const TBaseDataCacheSlot *slot = cache.Slot(module->ModuleNo); slot && slot->DataSet.Active())
            codes << module->ModuleCode;
    return codes;
}

// A read of the list's statements and of every other table its first opening loaded into the
// emptied cache (the SKU list shows its goods', colours' and sizes' names, so it loads those
// tables as well): the tables are known after the first timed opening, and a repeat that
// finds none beyond the list's own gives no figure.
TTimed sqliteReadOfTablesLoaded(TEndToEndRig &rig, const TComposer &composer, std::vector<QByteArray> statements,
                                QStringList listed)
{
    rig.EmptyCache();
    const QStringList before = cachedTables(rig);
    auto read = std::make_shared<std::optional<TTimed>>();
    return [&rig, &composer, statements, listed, before, read]() -> std::optional<double> {
        if (!*read) {
            std::vector<QByteArray> all = statements;
            for (const QString &code : cachedTables(rig)) {
                if (before.contains(code) || listed.contains(code) || composer.ModuleNo(code) <= 0)
                    continue;
                all.push_back(composer.Statement(composer.ModuleNo(code), TModuleStatement::NullReferences, {}));
                if (BenchVerbose())
                    std::printf("  also read: %s\n", qPrintable(code));
            }
            *read = all.size() > statements.size() ? sqliteRead(rig, all) : TTimed();
        }
        return **read ? (**read)() : std::nullopt;
    };
}

void measureBaseDataList(TEndToEndRig &rig, const TComposer &composer, const std::string &name, const QString &code,
                         const QString &treeCode, long long rows)
{
    const auto statementsOf = [&](TModuleStatement kind) {
        std::vector<QByteArray> statements{composer.Statement(composer.ModuleNo(code), kind, {})};
        if (!treeCode.isEmpty())
            statements.push_back(composer.Statement(composer.ModuleNo(treeCode), kind, {}));
        return statements;
    };
    const std::vector<QByteArray> statements = statementsOf(TModuleStatement::NullReferences);
    // The rows as the list shows them: the statement the stand-in composes for a list, whose
    // reference columns (the SKU's goods code and name, colour and size names, the goods'
    // category, brand and unit names) are read through joins of the tables they name, so that
    // SQLite does the lookups the client's reference fill does from its cache.
    const std::vector<QByteArray> shown = statementsOf(TModuleStatement::WithReferences);
    if (BenchVerbose())
        for (const QByteArray &sql : shown)
            std::printf("  rows shown: %s\n", sql.constData());
    const std::string opened = name + "_opened_vs_sqlite";
    if (chosen(opened))
        runFigure({opened,
                   rows,
                   baseDataList(rig, code),
                   sqliteRead(rig, statements),
                   {{opened + "_of_tables_loaded", sqliteReadOfTablesLoaded(rig, composer, statements, {code, treeCode})},
                    {opened + "_of_rows_shown", sqliteRead(rig, shown)}}});
    // The same opening less the stand-in's answering, for information.
    const std::string less = name + "_opened_less_standin_vs_sqlite";
    if (chosen(less))
        runFigure({less, rows, baseDataList(rig, code, true), sqliteRead(rig, statements), {}, true});
    // "搜索" on the open list: the server sends what changed since the cache's stamps (here
    // nothing), and the list is made again from the cache.
    const std::string searched = name + "_searched_vs_sqlite";
    if (!chosen(searched))
        return;
    TfrmBaseData *form = rig.Open<TfrmBaseData>(code);
    if (!form || !form->dtsBaseData) {
        failed("a base-data list did not open");
        return;
    }
    runFigure({searched, rows,
               [form]() -> std::optional<double> {
                   bool painted = false;
                   const TGridPaintWatch watch;
                   const double seconds = SecondsOf([&] {
                       form->btnSearchClick();
                       painted = watch.UntilPainted(form->dbgDetail);
                   });
                   if (!painted || !form->dtsBaseData->Active() || form->dtsBaseData->IsEmpty())
                       return failed("a base-data list's search showed no rows");
                   keep(form->dtsBaseData->RecordCount());
                   return seconds;
               },
               sqliteRead(rig, statements)});
    rig.Discard(form);
}

// The sale-order list of every order, the search button pressed on the open screen.
void measureSaleOrderList(TEndToEndRig &rig, const TComposer &composer, long long rows)
{
    const std::string name = "sale_order_list_vs_sqlite";
    if (!chosen(name))
        return;
    TfrmBaseOrder *screen = rig.Open<TfrmBaseOrder>(QStringLiteral("frmSaleOrder"));
    if (!screen || !screen->pnlOrderListSearchControl || !screen->dtsOrderList) {
        failed("the sale-order screen did not open with its list");
        return;
    }
    for (TDateTimeEditEh *date : screen->pnlOrderListSearchControl->findChildren<TDateTimeEditEh *>())
        date->setValue(std::nullopt);
    const auto search = [screen] {
        screen->btnSearchOrderListClick();
        QCoreApplication::processEvents();
        paint(screen->dbgOrderList);
    };
    // A first search for the statement's texts; its rows also bring the cache up to date, as
    // a user's list has it after the screen's first search.
    rig.LogQueries(true);
    search();
    const int32_t moduleNo = screen->OrderListModule ? screen->OrderListModule->ModuleNo : screen->MP->ModuleNo;
    const TClientSqlTexts texts = rig.LoggedTexts(moduleNo, false);
    rig.LogQueries(false);
    if (BenchVerbose())
        std::printf("sale-order list: where=[%s] groupby=[%s], %d rows\n", qPrintable(texts.Where),
                    qPrintable(texts.GroupBy), screen->dtsOrderList->RecordCount());
    const QByteArray statement = composer.Statement(moduleNo, TModuleStatement::WithReferences, texts);
    std::printf("ROWS sale-order list of %lld orders added: %d rows shown\n", rows, screen->dtsOrderList->RecordCount());
    runFigure({name, rows,
               [&]() -> std::optional<double> {
                   const double seconds = SecondsOf(search);
                   if (!screen->dtsOrderList->Active() || screen->dtsOrderList->IsEmpty())
                       return failed("the sale-order list showed no rows");
                   keep(screen->dtsOrderList->RecordCount());
                   return seconds;
               },
               sqliteRead(rig, {statement})});
    rig.Discard(screen);
}

// The stock-movement report over every movement, the search button pressed. `movements`:
// the movements the stand-in was grown by, each a row of the report beside the demo's own.
void measureMovementReport(TEndToEndRig &rig, const TComposer &composer, long long movements)
{
    const std::string name = "stock_movement_report_vs_sqlite";
    if (!chosen(name))
        return;
    TfrmBaseReport *report = rig.Open<TfrmBaseReport>(QStringLiteral("frmReportWarehouse"));
    if (!report || !report->pnlSearch || !report->dtsReport) {
        failed("the stock-movement report did not open");
        return;
    }
    // The first show searches this month; its rows come before the dates are emptied.
    RunUntil([report] {
        return report->FormIsInitialized && (!report->btnSearch || report->btnSearch->text().contains(u'\n'));
    });
    const int32_t moduleNo = report->MP->ModuleNo;
    for (TDateTimeEditEh *date : report->pnlSearch->findChildren<TDateTimeEditEh *>())
        date->setValue(std::nullopt);
    const auto search = [report] {
        report->SearchReport();
        QCoreApplication::processEvents();
        paint(report->dbgReport);
    };
    rig.LogQueries(true);
    search();
    const TClientSqlTexts texts = rig.LoggedTexts(moduleNo, true);
    rig.LogQueries(false);
    if (BenchVerbose())
        std::printf("stock-movement report: where=[%s] groupby=[%s], %d rows\n", qPrintable(texts.Where),
                    qPrintable(texts.GroupBy), report->dtsReport->RecordCount());
    const QByteArray statement = composer.Statement(moduleNo, TModuleStatement::WithReferences, texts);
    // One row per movement: the demo's rows and the added ones, nothing more.
    const long long demoRows = composer.Rows(statement);
    const long long shown = report->dtsReport->RecordCount();
    std::printf("ROWS stock-movement report of %lld movements added: %lld rows shown (%lld expected: the demo's %lld "
                "and one a movement)\n",
                movements, shown, movements + demoRows, demoRows);
    if (shown != movements + demoRows)
        std::printf("FAILED %s %lld: %lld rows shown, %lld expected\n", name.c_str(), movements, shown,
                    movements + demoRows);
    runFigure({name, movements,
               [&]() -> std::optional<double> {
                   const double seconds = SecondsOf(search);
                   if (!report->dtsReport->Active() || report->dtsReport->IsEmpty())
                       return failed("the stock-movement report showed no rows");
                   keep(report->dtsReport->RecordCount());
                   return seconds;
               },
               sqliteRead(rig, {statement})});

    // The call alone: the stand-in's reply (its statement, encoding and packing), the way
    // over the socket, unpacking and decoding into a dataset; what the whole search takes
    // beyond it is the screen's display of the rows.
    TBaseDataCache *cache = BaseFormCacheOf(rig.Context());
    const QString where = report->BuildReportWhereText(), groupBy = report->GetGroupByField();
    if (cache && chosen("stock_movement_report_call_vs_sqlite"))
        runFigure({"stock_movement_report_call_vs_sqlite", movements,
                   [&]() -> std::optional<double> {
                       TClientDataSet rows;
                       bool answered = false;
                       const double seconds = SecondsOf([&] {
                           answered = TModuleDataLoader(*cache).FetchModuleDataAndRefData(rows, moduleNo, where,
                                                                                          groupBy, QString(), QString());
                       });
                       if (!answered || !rows.Active() || rows.RecordCount() != shown)
                           return failed("the stock-movement report's call gave other rows");
                       return seconds;
                   },
                   sqliteRead(rig, {statement})});

    // The client's memory for the report: a search with no rows held before (the base-data
    // cache already up to date), its peak against the decoded rows it holds afterwards, as the
    // heap in use (sampled every millisecond) and as the resident memory's peak.
    if (chosen("stock_movement_report_memory")) {
        report->dtsReport->Close();
        QCoreApplication::processEvents();
        const size_t residentBefore = ProcessStatusBytes("VmRSS");
        const bool peakReset = ResetPeakResidentMemory();
        size_t heapPeak = 0;
        {
            THeapPeak heap;
            search();
            heapPeak = heap.Stop();
        }
        const size_t residentPeak = ProcessStatusBytes("VmHWM");
        const size_t decoded = report->dtsReport->Active() ? report->dtsReport->Storage().memoryBytes() : 0;
        if (decoded == 0) {
            failed("the stock-movement report showed no rows for its memory");
        } else {
            const double mb = 1024.0 * 1024.0;
            std::printf("MEMORY stock-movement report of %lld movements: %d rows, %s MB decoded; heap peak %s MB above "
                        "the start; resident %s MB before, peak %s MB%s\n",
                        movements, report->dtsReport->RecordCount(), Figure(double(decoded) / mb).c_str(),
                        Figure(double(heapPeak) / mb).c_str(), Figure(double(residentBefore) / mb).c_str(),
                        Figure(double(residentPeak) / mb).c_str(), peakReset ? "" : " (peak not reset: since the start)");
            const double heapRatio = double(heapPeak) / double(decoded);
            std::printf("RATIO stock_movement_report_memory_heap_peak_vs_decoded %lld min %s median %s goal 3\n",
                        movements, Figure(heapRatio).c_str(), Figure(heapRatio).c_str());
            if (peakReset && residentPeak > residentBefore) {
                const double residentRatio = double(residentPeak - residentBefore) / double(decoded);
                std::printf("RATIO stock_movement_report_memory_resident_peak_vs_decoded %lld min %s median %s goal 3\n",
                            movements, Figure(residentRatio).c_str(), Figure(residentRatio).c_str());
            }
            std::fflush(stdout);
        }
    }
    rig.Discard(report);
}

// Every list at one size, on a stand-in of its own.
bool measureSize(const TComposer &composer, long long size)
{
    const long long goods = std::min(size, LargestGoods);
    const bool orders = size <= LargestSaleOrders;
    QString scale = QStringLiteral("goods=%1,skus=%2,movements=%3").arg(goods).arg(size).arg(size);
    if (orders)
        scale += QStringLiteral(",saleorders=%1").arg(size);
    TModalDriver driver; // a message box never waits for a user
    TEndToEndRig rig;
    if (!rig.Start(scale))
        return false;
    measureBaseDataList(rig, composer, "sku_list", QStringLiteral("frmGoodsSKU"), QString(), size);
    if (goods == size)
        measureBaseDataList(rig, composer, "goods_list", QStringLiteral("frmGoods"),
                            QStringLiteral("frmGoodsType"), goods);
    if (orders)
        measureSaleOrderList(rig, composer, size);
    // Without sale orders added the same stand-in serves the report.
    if (!orders)
        measureMovementReport(rig, composer, size);
    for (const TSeenMessage &m : driver.Messages)
        std::printf("MESSAGE %s %s\n", m.title.toUtf8().constData(), m.detail.left(200).toUtf8().constData());
    return true;
}

// The stock-movement report at one size on a stand-in of its own when the lists' stand-in
// holds added sale orders, whose rows would be the report's rows too.
bool measureReportSize(const TComposer &composer, long long size)
{
    if (size > LargestSaleOrders || !chosen("stock_movement_report"))
        return true;
    const long long goods = std::min(size, LargestGoods);
    TModalDriver driver;
    TEndToEndRig rig;
    if (!rig.Start(QStringLiteral("goods=%1,skus=%2,movements=%3").arg(goods).arg(size).arg(size)))
        return false;
    measureMovementReport(rig, composer, size);
    for (const TSeenMessage &m : driver.Messages)
        std::printf("MESSAGE %s %s\n", m.title.toUtf8().constData(), m.detail.left(200).toUtf8().constData());
    return true;
}

// Takes the bench's own options out of the arguments.
bool takeOptions(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](const char *name) -> const char * {
            const std::string prefix = std::string(name) + "=";
            if (a == name && i + 1 < argc)
                return argv[++i];
            if (a.rfind(prefix, 0) == 0)
                return argv[i] + prefix.size();
            return nullptr;
        };
        if (const char *v = value("--sizes")) {
            g_options.sizes.clear();
            for (const QString &part : QString::fromLatin1(v).split(u',', Qt::SkipEmptyParts))
                g_options.sizes.push_back(part.toLongLong());
        } else if (const char *v = value("--repeats")) {
            g_options.repeats = std::max(1LL, std::atoll(v));
        } else if (const char *v = value("--only")) {
            g_options.only = v;
        } else if (a == "--quick") {
            g_options.sizes = {1000};
            g_options.repeats = 1;
        } else if (a == "--server-time-limit") {
            g_options.serverTimeLimit = true;
        } else if (a == "--verbose") {
            BenchVerbose() = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    for (long long size : g_options.sizes)
        if (size <= 0) {
            std::fprintf(stderr, "endtoend_bench: bad --sizes\n");
            return false;
        }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The client keeps the memory it frees as the program does (its main() says so first).
    KeepFreedMemoryForReuse();
    if (!takeOptions(argc, argv))
        return 2;
    if (const int exitCode = StartScreenBench(argc, argv, {}, "endtoend_bench"))
        return exitCode;
    std::printf("SIZES");
    for (long long size : g_options.sizes)
        std::printf(" %lld", size);
    std::printf(", %lld repeats, the stand-in's statement time limit %s\n", g_options.repeats,
                g_options.serverTimeLimit ? "kept" : "off");
    int result = 0;
    {
        const TComposer composer;
        for (long long size : g_options.sizes) {
            if (!measureSize(composer, size))
                result = 1;
            if (!measureReportSize(composer, size))
                result = 1;
        }
    }
    benchmark::Shutdown();
    return result;
}
