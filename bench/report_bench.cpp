// The report screen's paths at report sizes, each figure against a baseline timed in turn
// with it in every repeat of the same run. One section per path:
//  1. the stand-in's reply to a report search (method 14, InterfaceGetModuleDataAndRefData)
//     for the stock-movement report ("frmReportWarehouse") over a year of movements (the demo
//     account set grown by --movements rows, 1,000,000 by default), from the call to the
//     packed reply, against reading the same statement (composed and adapted as the stand-in
//     runs it) straight from SQLite: once as a bare typed read (each cell by the type SQLite
//     holds it in), once read into a packet by the same encoder and packed at the level the
//     stand-in sends (what the reply cannot do without);
//  2. (room) the screen's display of a search's rows (ShowReportResult: percentages, the
//     reference fill, charts, a filter) on 1,000,000 rows against decoding their packet;
//  3. (room) a 100,000-row cross table (1,000 × 100 keys) against one hash pass over the rows;
//  4. (room) the allocation of parent payments over 100,000 rows against sorting them.
// Prints the minimum and median of every ratio over the repeats with its goal beside it, of
// wall time and ("cpu_") of this thread's CPU time; nothing here asserts on time.
//
// Options: "--small" (what ctest runs: 10,000 movements, 2 repeats; it shows that the program
// runs, its figures mean nothing), "--movements=N", "--repeats=N" (5 by default), "--verbose"
// (every repeat and the statement).
#include "appserver/appservermethods.h"
#include "appserver/memoryreuse.h"
#include "appserver/modulequery.h"
#include "appserver/modulesync.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/sqlitepacket.h"
#include "foundation/packing.h"
#include "metadata/core/moduleselectsql.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
bool Verbose = false;

template <class F>
double SecondsOf(F &&body)
{
    const auto start = TClock::now();
    body();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A measure's wall time and the CPU time of this thread (user and system) over it: on a
// shared machine the other loads stretch the first and leave the second as it is.
struct TTimes {
    std::vector<double> wall, cpu;
    template <class F>
    void Time(F &&body)
    {
        const double cpuStart = ThreadCpuSeconds();
        wall.push_back(SecondsOf(body));
        cpu.push_back(ThreadCpuSeconds() - cpuStart);
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Min(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Three significant digits at any size: a ratio far below one never prints as 0.00.
std::string Figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 0.1 ? "%.2f" : "%.3g", v);
    return text;
}

// "RATIO <name> <size> min <x> median <y> goal <g> (median <a> ms / <b> ms)", the ratio of
// each repeat taken between the two figures timed in that repeat.
void PrintRatio(const char *name, const std::string &size, const std::vector<double> &what,
                const std::vector<double> &base, const char *goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < what.size() && i < base.size(); ++i) {
        ratios.push_back(what[i] / base[i]);
        if (Verbose)
            std::printf("  %s repeat %zu: %s ms / %s ms\n", name, i + 1, Figure(what[i] * 1000).c_str(),
                        Figure(base[i] * 1000).c_str());
    }
    std::printf("RATIO %s %s min %s median %s goal %s (median %s ms / %s ms)\n", name, size.c_str(),
                Figure(Min(ratios)).c_str(), Figure(Median(ratios)).c_str(), goal,
                Figure(Median(what) * 1000).c_str(), Figure(Median(base) * 1000).c_str());
    std::fflush(stdout);
}

struct TBenchOptions {
    int64_t movements = 1000000;
    int repeats = 5;
};

// ---- 1. the stand-in's report reply --------------------------------------------------

// Every row of the statement, each cell read by its SQLite type; returns a sum of what was
// read, so nothing is left out.
qint64 TypedRead(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "report_bench: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    const int columns = sqlite3_column_count(st);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sum += qint64(reinterpret_cast<quintptr>(sqlite3_column_text(st, c)) & 1) + sqlite3_column_bytes(st, c);
                break;
            case SQLITE_BLOB:
                sum += qint64(reinterpret_cast<quintptr>(sqlite3_column_blob(st, c)) & 1) + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}

// The demo account set grown by the movements, and the search a client of the stock-movement
// report sends for the whole year.
struct TMovementDemo {
    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    TSqliteDatabase *db = nullptr;
    qint64 code = 0;
    int32_t report = 0;
    QString where;  // the report's date condition over the year
    QString stamps; // the client's cache stamps of the report's reference modules: all current
    QByteArray sql; // the statement the reply runs, as SQLite runs it
    qint64 rows = 0;

    explicit TMovementDemo(int64_t movements)
    {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        // Without the stand-in's bound on one statement's time: the figures are about how
        // long the reply takes, and a million rows on a busy machine can pass the default
        // bound (the first pass's time is printed beside it).
        config.queryTimeLimit = std::chrono::milliseconds(0);
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        code = demo->code;
        db = &methods->Store().Database(code);
        TSeedScale scale{0, 0, 0, 0, 0, movements};
        const TSeedScaleResult grown = ScaleDemoAccountSet(db->Handle(), scale);
        report = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmReportWarehouse"));
        // The year the movements span: the twelve months up to the newest order's month.
        TSqliteStatement newest = db->Prepare(QStringLiteral("select max(OrderDate) from SaleOrder"));
        newest.Step();
        const QDate last = QDate::fromString(newest.Text(0).left(10), Qt::ISODate);
        const QDate end(last.year(), last.month(), last.daysInMonth());
        const QDate begin = QDate(last.year(), last.month(), 1).addMonths(-11);
        where = QStringLiteral(" and a.OrderDate >='%1 00:00:00' and a.OrderDate <='%2 23:59:59'")
                    .arg(begin.toString(Qt::ISODate), end.toString(Qt::ISODate));
        const TModuleQuery query = Query();
        const TModuleSync sync(methods->Model(), query);
        QStringList list;
        const QString now = methods->Clock().Stamp();
        for (int i = 0, n = int(sync.SyncList(report, false).size()); i < n; ++i)
            list << now;
        stamps = list.join(u',');
        const QString tsql = query.Compose(report, 1, TModuleStatement::WithReferences, {where, {}, {}, {}}, *db);
        sql = query.Prepare(*db, tsql).Sql().toUtf8();
        TSqliteStatement count =
            db->Prepare(QStringLiteral("select count(*) from (") + QString::fromUtf8(sql) + u')');
        count.Step();
        rows = count.Int64(0);
        std::printf("stock movements: %lld added in %lld orders; the report lists %lld rows for the year (%s)\n",
                    qlonglong(grown.Movements), qlonglong(grown.MovementOrders), rows, qPrintable(where));
        if (Verbose)
            std::printf("statement:\n%s\n", sql.constData());
    }
    TModuleQuery Query() const { return TModuleQuery(methods->Model(), methods->Clock()); }

    // Method 14 as a client of the report calls it: the report's rows, then its reference
    // modules' removed and changed rows (none: the client's stamps are current), packed.
    TRpcPacket Reply() const
    {
        qint32 version = 0;
        return methods->InterfaceGetModuleDataAndRefData(version, code, report, false, stamps, where, {}, {}, {});
    }

    // The same statement read straight from SQLite into a packet by the stand-in's encoder,
    // typed as the reply types it, and packed at the level the stand-in sends.
    QByteArray ReadEncodedPacked() const
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db->Handle(), sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            std::abort();
        TSqliteStatement statement(db->Handle(), st);
        const TModuleMetadata &md = methods->Model().Metadata();
        const int32_t module = report;
        const QByteArray packet = SqlitePacket::ToPacket(statement, [&md, module](const QString &column) {
            const TModuleFieldClass *field = md.Fields.GetModuleField(module, 1, column);
            if (!field)
                return QString();
            if (!field->FieldDataTypeCode.isEmpty())
                return field->FieldDataTypeCode;
            int32_t refModule = field->RefModuleNo;
            QString name = GetModuleFieldOriName(*field);
            TModuleFieldClass *final = nullptr;
            return md.Fields.FollowFieldReference(refModule, name, final) && final ? final->FieldDataTypeCode
                                                                                   : QString();
        });
        return CompressVariantData(TPacketVariant(packet), PackLevelFast).value_or(QByteArray());
    }
};

void MeasureReportReply(const TBenchOptions &options)
{
    TMovementDemo demo(options.movements);
    const std::string size = "rows " + std::to_string(demo.rows);
    TTimes typed, encoded, reply;
    TRpcPacket packet;
    QByteArray baseline;
    // The first pass maps the pages every later one reuses and reads the file into the page
    // cache: shown apart, left out of the ratios.
    const double firstTyped = SecondsOf([&] { benchmark::DoNotOptimize(TypedRead(demo.db->Handle(), demo.sql)); });
    const double firstReply = SecondsOf([&] { packet = demo.Reply(); });
    std::printf("FIRST report_reply %s: %s ms, typed read %s ms (the stand-in's bound on one statement: %d ms)\n",
                size.c_str(), Figure(firstReply * 1000).c_str(), Figure(firstTyped * 1000).c_str(),
                TAppServerConfig::DefaultQueryTimeLimitMs);
    for (int r = 0; r < options.repeats; ++r) {
        typed.Time([&] { benchmark::DoNotOptimize(TypedRead(demo.db->Handle(), demo.sql)); });
        baseline.clear();
        encoded.Time([&] { baseline = demo.ReadEncodedPacked(); });
        packet.reset(); // as the server drops a reply once sent
        reply.Time([&] { packet = demo.Reply(); });
    }
    std::printf("report reply %lld bytes packed; the rows alone read, encoded and packed %lld bytes\n",
                qlonglong(packet ? packet->size() : 0), qlonglong(baseline.size()));
    PrintRatio("report_reply_vs_typed_read", size, reply.wall, typed.wall, "none");
    PrintRatio("report_reply_vs_read_encoded_packed", size, reply.wall, encoded.wall, "<= 1.5");
    PrintRatio("read_encoded_packed_vs_typed_read", size, encoded.wall, typed.wall, "none");
    PrintRatio("cpu_report_reply_vs_typed_read", size, reply.cpu, typed.cpu, "none");
    PrintRatio("cpu_report_reply_vs_read_encoded_packed", size, reply.cpu, encoded.cpu, "<= 1.5");
    PrintRatio("cpu_read_encoded_packed_vs_typed_read", size, encoded.cpu, typed.cpu, "none");
}

// ---- 2. (room) ShowReportResult on 1,000,000 rows vs decoding their packet ------------

// ---- 3. (room) a 100,000-row cross table vs one hash pass -----------------------------

// ---- 4. (room) allocation of 100,000 rows vs sorting them -----------------------------

} // namespace

int main(int argc, char **argv)
{
    // As the stand-in runs.
    KeepFreedMemoryForReuse();
    TBenchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            options.movements = 10000;
            options.repeats = 2;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            Verbose = true;
        } else if (std::strncmp(argv[i], "--repeats=", 10) == 0) {
            options.repeats = std::max(1, std::atoi(argv[i] + 10));
        } else if (std::strncmp(argv[i], "--movements=", 12) == 0) {
            options.movements = std::max<int64_t>(1, std::atoll(argv[i] + 12));
        } else {
            std::fprintf(stderr, "report_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    MeasureReportReply(options); // 1.
    // Sections 2-4 run here, in their order, each taking its sizes from `options`.
    return 0;
}
