// The report screen's paths at report sizes, each figure against a baseline timed in turn
// with it in every repeat of the same run. One section per path:
//  1. the stand-in's reply to a report search (method 14, InterfaceGetModuleDataAndRefData)
//     for the stock-movement report ("frmReportWarehouse") over a year of movements (the demo
//     account set grown by --movements rows, 1,000,000 by default), from the call to the
//     packed reply, against reading the same statement (composed and adapted as the stand-in
//     runs it) straight from SQLite: once as a bare typed read (each cell by the type SQLite
//     holds it in), once read into a packet by the same encoder and packed at the level the
//     stand-in sends (what the reply cannot do without);
//  2. the report screen's display of a search's rows (ShowReportResult: percentages, the
//     reference fill, charts, a filter) on 1,000,000 rows of the sale-delivery report (the
//     demo company's rows on the stand-in, repeated) against decoding their packet;
//  3. a 100,000-row cross table (1,000 × 100 keys, one value), filled and totalled, against
//     one hash pass over the rows summing each key pair;
//  4. the allocation of parent payments over 100,000 rows of the unfinished sale-payment
//     report (about ten rows to a parent) against sorting the same rows by parent order, and
//     against that sort with one edit writing each row's two results and the sort back;
//  5. the memory the report screen takes for the stock-movement report over every date with
//     the --movements rows on a stand-in of its own (from the click to the shown rows: the
//     reply, its decoding, the shaping, the reference fill, the charts), at its peak, against
//     the decoded rows it holds afterwards: the heap in use (sampled every millisecond) and
//     the process's resident memory (its peak reset before the search).
// Prints the minimum and median of every ratio over the repeats with its goal beside it, of
// wall time and ("cpu_") of this thread's CPU time; nothing here asserts on time.
//
// Options: "--small" (what ctest runs; it shows that the program runs, its figures mean
// nothing: 10,000 movements, about 2,000 rows shown, 1,000 cross-table rows, 2,000 payment
// rows, 2 repeats), "--movements=N", "--display-rows=N" (section 2), "--repeats=N" (5 by default), "--verbose"
// (every repeat and the statement), "--only=N" (one section: 1 to 5).
#include "appserver/appservermethods.h"
#include "bench/demorig.h"
#include "appserver/memoryreuse.h"
#include "appserver/queries/modulequery.h"
#include "appserver/queries/modulesync.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/sql/sqlitepacket.h"
#include "foundation/currencyarithmetic.h"
#include "foundation/datasetfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduleselectsql.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/panel.h"
#include "metadata/cache/moduledataloader.h"
#include "reports/basereportform.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "reports/crosstable.h"
#include "reports/paymentallocation.h"

#include "bench/wallratios.h"
#include "platform/widgets/datetimeediteh.h"
#include "tests/support/heappeak.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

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

struct TBenchOptions {
    int only = 0;                 // one section only; 0: every one
    int64_t movements = 1000000;
    int repeats = 5;
    int displayRows = 1000000;    // 2. the rows the report screen shows
    int crossRowKeys = 1000;      // 3. the cross table's row keys
    int crossColumnKeys = 100;    //    and its column keys, one row per pair
    int allocationRows = 100000;  // 4. the unpaid-payment report's rows
};

// ---- 1. the stand-in's report reply --------------------------------------------------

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
        if (BenchVerbose())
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

// ---- 2. ShowReportResult on 1,000,000 rows vs decoding their packet -------------------

// The sale-delivery report's screen on the stand-in's demo company: the rows of its search
// over every date, repeated up to the display's row count and held as a packet; each repeat
// loads them into the screen, sets a filter that keeps them all, and times the display. The report's first sum field is given a share-of-total
// column, as a report that shows percentages has, so that the display computes it too.
void MeasureReportDisplay(const TBenchOptions &options)
{
    const QString code = QStringLiteral("frmReportSaleOrder");
    TModalDriver driver; // a message box never waits for a user
    TDemoRig rig("report_bench");
    if (!rig.StartDemo(QString())) {
        std::printf("SKIP report_display: the stand-in or the main window did not start\n");
        return;
    }
    TAppContext &context = rig.Context();
    TModuleMetadata &md = context.Metadata;
    const int32_t moduleNo = md.Modules.GetModuleNoByCode(code);
    QString sumField;
    int serial = 0;
    for (const TModuleFieldClass *field : md.Fields.TableFields(moduleNo, 1)) {
        serial = std::max(serial, field->SerialNo);
        if (sumField.isEmpty() && field->SumFlag && field->VisibleFlag)
            sumField = field->FieldName;
    }
    if (sumField.isEmpty()) {
        std::printf("SKIP report_display: %s has no sum field\n", qPrintable(code));
        return;
    }
    const QString percentageField = sumField + QStringLiteral("Percentage");
    TModuleFieldClass *percentage = md.Fields.AppendModuleField(moduleNo, 1, percentageField, serial);
    percentage->FieldCaption = QStringLiteral("占比");
    percentage->IsPercentageField = true;
    percentage->VisibleFlag = false;
    md.Fields.CreateHash();
    // The program registers its report screen at start-up; the rig's services leave it out.
    if (!context.Forms->HasScreen(code))
        RegisterReportScreens(*context.FormFactory);
    TModuleForm *form = nullptr;
    auto *screen = context.Forms->OpenModule(*md.Modules.GetModuleByCode(code), QString(), &form)
                       ? qobject_cast<TfrmBaseReport *>(form)
                       : nullptr;
    if (!screen || !screen->dtsReport) {
        std::printf("SKIP report_display: %s does not open as a report screen\n", qPrintable(code));
        return;
    }
    // Its first search runs once it is shown.
    RunUntil([screen] { return screen->FormIsInitialized && screen->btnSearch->text().contains(u'\r'); });
    // The report's rows as its search brings them, over every date (the panel's default
    // range is this month, which the demo company's orders lie before).
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache || !TModuleDataLoader(*cache).FetchModuleDataAndRefData(*screen->dtsReport, moduleNo, QString(),
                                                                        QString(), QString(), QString())) {
        std::printf("SKIP report_display: the search of %s failed\n", qPrintable(code));
        return;
    }
    TClientDataSet &searched = *screen->dtsReport;
    searched.SetFiltered(false);
    const int searchedRows = searched.Active() ? searched.RecordCount() : 0;
    if (searchedRows == 0) {
        std::printf("SKIP report_display: the search of %s found no rows\n", qPrintable(code));
        return;
    }
    // The searched rows again and again, the share-of-total column added.
    QByteArray packet;
    {
        TFieldDef share;
        share.Name = percentageField;
        share.DataType = TFieldType::Float;
        const std::vector<TFieldDef> extra{share};
        TClientDataSet rows;
        CopyDataSetKeepAfterOpen(searched, rows, searched.FindField(percentageField) ? nullptr : &extra);
        while (rows.RecordCount() < options.displayRows)
            rows.AppendRowsFrom(searched);
        rows.MergeChangeLog();
        packet = rows.Data();
    }
    // Keeps about every row: the display works with a filter on, as after typing in the panel.
    const QString filter = sumField + QStringLiteral(" >= -1000000000");
    TTimes display, decoding;
    int rowCount = 0;
    bool charted = false;
    for (int r = 0; r < options.repeats; ++r) {
        {
            TClientDataSet decoded;
            decoding.Time([&] { decoded.SetData(packet); });
            rowCount = decoded.RecordCount();
        }
        screen->dtsReport->SetData(packet);
        SetDataSetFilter(*screen->dtsReport, filter);
        display.Time([&] { screen->ShowReportResult(); });
        charted = !screen->pnlChart->isHidden();
        QCoreApplication::processEvents();
    }
    const std::string size = "rows " + std::to_string(rowCount);
    std::printf("report display of %s: %d rows (%d in its search), %lld bytes of packet; percentages of %s, "
                "filter \"%s\", line chart %s\n",
                qPrintable(code), rowCount, searchedRows, qlonglong(packet.size()), qPrintable(sumField),
                qPrintable(filter), charted ? "drawn" : "not drawn");
    for (const TSeenMessage &m : driver.Messages)
        std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
    PrintRatio("report_display_vs_decode", size, display.wall, decoding.wall, "<= 5");
    PrintRatio("cpu_report_display_vs_decode", size, display.cpu, decoding.cpu, "<= 5");
    screen->close();
    delete screen;
    QCoreApplication::processEvents();
}

// ---- 3. a 100,000-row cross table vs one hash pass -------------------------------------

// One row per pair of a row key and a column key, in a shuffled order, with a money value.
std::unique_ptr<TClientDataSet> CrossTableRows(int rowKeys, int columnKeys)
{
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(size_t(rowKeys) * size_t(columnKeys));
    for (int r = 0; r < rowKeys; ++r)
        for (int c = 0; c < columnKeys; ++c)
            pairs.emplace_back(r, c);
    std::mt19937 random(19);
    std::shuffle(pairs.begin(), pairs.end(), random);
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("CustomerName"), TFieldType::String, 40);
    ds->FieldDefs().Add(QStringLiteral("GoodsName"), TFieldType::String, 40);
    ds->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
    ds->CreateDataSet();
    TField &customer = ds->FieldByName(QStringLiteral("CustomerName"));
    TField &goods = ds->FieldByName(QStringLiteral("GoodsName"));
    TField &amount = ds->FieldByName(QStringLiteral("Amount"));
    std::uniform_int_distribution<int64_t> cents(1, 1000000);
    for (const auto &[r, c] : pairs) {
        ds->Append();
        customer.SetAsString(QStringLiteral("客户%1").arg(r, 4, 10, QLatin1Char('0')));
        goods.SetAsString(QStringLiteral("G%1").arg(c, 3, 10, QLatin1Char('0')));
        amount.SetAsCurrency(TCurrency::fromRaw(cents(random) * 100));
        ds->Post();
    }
    ds->MergeChangeLog();
    ds->First();
    return ds;
}

// The baseline: every row read once by view position as the table reads it, its value added
// to the sum of its key pair; returns the number of pairs.
qsizetype HashPass(TClientDataSet &ds, int rowKey, int columnKey, int value)
{
    QHash<std::pair<QString, QString>, TCurrency> sums;
    const int count = ds.ViewCount();
    for (int pos = 0; pos < count; ++pos) {
        TCurrency &sum = sums[{ds.TextAt(pos, rowKey), ds.TextAt(pos, columnKey)}];
        sum = CurrencyMath::Add(sum, StrToCurrZero(ds.TextAt(pos, value)));
    }
    return sums.size();
}

void MeasureCrossTable(const TBenchOptions &options)
{
    auto ds = CrossTableRows(options.crossRowKeys, options.crossColumnKeys);
    const std::string size = "rows " + std::to_string(ds->RecordCount()) + " (" +
                             std::to_string(options.crossRowKeys) + " x " + std::to_string(options.crossColumnKeys) +
                             " keys)";
    const int rowKey = ds->FieldByName(QStringLiteral("CustomerName")).Index();
    const int columnKey = ds->FieldByName(QStringLiteral("GoodsName")).Index();
    const int value = ds->FieldByName(QStringLiteral("Amount")).Index();
    TTimes table, hash;
    TCrossTableModel grid;
    qsizetype pairs = 0;
    for (int r = 0; r < options.repeats; ++r) {
        hash.Time([&] { pairs = HashPass(*ds, rowKey, columnKey, value); });
        table.Time([&] {
            FillCrossTable(*ds, grid, QStringLiteral("CustomerName"), QStringLiteral("GoodsName"),
                           QStringLiteral("Amount"), false);
            AddCrossTableTotals(grid);
        });
    }
    if (grid.RowCount() != options.crossRowKeys + 2 || grid.ColCount() != options.crossColumnKeys + 2 ||
        pairs != qsizetype(options.crossRowKeys) * options.crossColumnKeys) {
        std::fprintf(stderr, "report_bench: the cross table has %d x %d cells for %lld pairs\n", grid.RowCount(),
                     grid.ColCount(), qlonglong(pairs));
        std::abort();
    }
    PrintRatio("cross_table_vs_hash_pass", size, table.wall, hash.wall, "<= 3");
    PrintRatio("cpu_cross_table_vs_hash_pass", size, table.cpu, hash.cpu, "<= 3");
}

// ---- 4. allocation of 100,000 rows vs sorting them -------------------------------------

// The unfinished sale-payment report with its five role fields as its metadata names them.
TModuleClass UnpaidPaymentReport()
{
    TModuleClass m;
    m.ModuleCode = QStringLiteral("frmReportSaleOrderPaymentUnfinished");
    m.ParentOrderNoField = QStringLiteral("ParentOrderNo");
    m.ParentOrderFinishAmountField = QStringLiteral("ParentOrderFinishAmount");
    m.UnFinishAmountField = QStringLiteral("UnFinishAmount");
    m.AmountField = QStringLiteral("Amount");
    m.AccountPaymentAmountField = QStringLiteral("AccountPaymentAmount");
    return m;
}

// The report's rows as the server sends them, in order-number order: about ten rows to a
// parent order, the parents shuffled over the rows, one row in a hundred without a parent;
// every row of a parent carries the parent's payment. Returned as a packet, so each repeat
// loads the same rows afresh.
QByteArray UnpaidPaymentRows(int rows)
{
    const int parents = std::max(1, rows / 10);
    std::mt19937 random(4);
    std::vector<int> parentOfRow(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        parentOfRow[size_t(i)] = i % parents;
    std::shuffle(parentOfRow.begin(), parentOfRow.end(), random);
    std::uniform_int_distribution<int64_t> money(100, 100000); // 1.00 to 1,000.00 in cents
    std::vector<TCurrency> parentPaid(static_cast<size_t>(parents));
    for (TCurrency &p : parentPaid)
        p = TCurrency::fromRaw(money(random) * 500); // about half of a parent's ten rows
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::Largeint);
    ds.FieldDefs().Add(QStringLiteral("ParentOrderNo"), TFieldType::Largeint);
    ds.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("AccountPaymentAmount"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("ParentOrderFinishAmount"), TFieldType::FMTBcd, 4).Precision = 18;
    ds.FieldDefs().Add(QStringLiteral("UnFinishAmount"), TFieldType::FMTBcd, 4).Precision = 18;
    ds.CreateDataSet();
    TField &orderNo = ds.FieldByName(QStringLiteral("OrderNo"));
    TField &parentNo = ds.FieldByName(QStringLiteral("ParentOrderNo"));
    TField &amount = ds.FieldByName(QStringLiteral("Amount"));
    TField &paid = ds.FieldByName(QStringLiteral("AccountPaymentAmount"));
    TField &parentFinish = ds.FieldByName(QStringLiteral("ParentOrderFinishAmount"));
    TField &unfinish = ds.FieldByName(QStringLiteral("UnFinishAmount"));
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        orderNo.SetAsLargeInt(2026000000 + i);
        const TCurrency a = TCurrency::fromRaw(money(random) * 100);
        amount.SetAsCurrency(a);
        const TCurrency y = TCurrency::fromRaw(a.raw / 10 * int64_t(i % 3)); // none, a tenth or a fifth
        paid.SetAsCurrency(y);
        unfinish.SetAsCurrency(CurrencyMath::Sub(a, y));
        if (i % 100 != 99) {
            const int p = parentOfRow[size_t(i)];
            parentNo.SetAsLargeInt(2025000000 + p);
            parentFinish.SetAsCurrency(parentPaid[size_t(p)]);
        } else {
            parentFinish.SetAsCurrency(TCurrency{});
        }
        ds.Post();
    }
    ds.MergeChangeLog();
    return ds.Data();
}

// The sort a baseline timed was made: the rows' parent orders never go down.
void CheckSortedByParent(TClientDataSet &rows)
{
    const int parent = rows.FieldByName(QStringLiteral("ParentOrderNo")).Index();
    qint64 last = -1;
    for (int pos = 0, n = rows.ViewCount(); pos < n; ++pos) {
        const qint64 p = rows.IsNullAt(pos, parent) ? -1 : rows.ValueAt(pos, parent).toLongLong();
        if (p < last) {
            std::fprintf(stderr, "report_bench: the rows are not sorted by parent order at %d\n", pos);
            std::abort();
        }
        last = p;
    }
}

// The least an allocation has to do besides its arithmetic: the rows sorted by parent order,
// both of a row's results written in one edit of every row, the rows sorted back by order
// number.
void SortAndWriteShares(TClientDataSet &rows)
{
    TField &amount = rows.FieldByName(QStringLiteral("Amount"));
    TField &parentFinish = rows.FieldByName(QStringLiteral("ParentOrderFinishAmount"));
    TField &unfinish = rows.FieldByName(QStringLiteral("UnFinishAmount"));
    SortDataSet(rows, QStringLiteral("ParentOrderNo ASC"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        rows.Edit();
        parentFinish.SetAsCurrency(amount.AsCurrency());
        unfinish.Clear();
        rows.Post();
    }
    SortDataSet(rows, QStringLiteral("OrderNo ASC"));
    rows.First();
}

void MeasurePaymentAllocation(const TBenchOptions &options)
{
    const QByteArray packet = UnpaidPaymentRows(options.allocationRows);
    const TModuleClass module = UnpaidPaymentReport();
    const std::string size = "rows " + std::to_string(options.allocationRows);
    TTimes allocation, sorting, writing;
    TClientDataSet rows;
    for (int r = 0; r < options.repeats; ++r) {
        rows.SetData(packet);
        sorting.Time([&] { SortDataSet(rows, QStringLiteral("ParentOrderNo ASC")); });
        CheckSortedByParent(rows);
        rows.SetData(packet);
        writing.Time([&] { SortAndWriteShares(rows); });
        rows.SetData(packet);
        allocation.Time([&] { AllocateParentPayments(module, rows); });
    }
    // The rows were handed their shares: the first row's open amount was rewritten or
    // cleared, and they are back in order-number order.
    rows.First();
    if (rows.RecordCount() != options.allocationRows ||
        rows.FieldByName(QStringLiteral("OrderNo")).AsLargeInt() != 2026000000) {
        std::fprintf(stderr, "report_bench: the allocation left %d rows out of order\n", rows.RecordCount());
        std::abort();
    }
    // Against the bare sort no goal: the allocation edits every row, which a sort does not.
    PrintRatio("payment_allocation_vs_sort", size, allocation.wall, sorting.wall, "none");
    PrintRatio("payment_allocation_vs_sort_and_write", size, allocation.wall, writing.wall, "<= 3");
    PrintRatio("cpu_payment_allocation_vs_sort", size, allocation.cpu, sorting.cpu, "none");
    PrintRatio("cpu_payment_allocation_vs_sort_and_write", size, allocation.cpu, writing.cpu, "<= 3");
}

// ---- 5. the report screen's memory for the stock-movement report ---------------------



// The demo rig with the stand-in started with arguments of its own.
class TScaledReportRig : public TDemoRig {
public:
    TScaledReportRig() : TDemoRig("report_bench") {}
    bool Start(const QStringList &serverArguments) { return StartDemoWith(serverArguments); }
};

void MeasureReportMemory(const TBenchOptions &options)
{
    const QString code = QStringLiteral("frmReportWarehouse");
    TModalDriver driver;
    TScaledReportRig rig;
    // Without the stand-in's bound on one statement: the figure is the client's memory, and
    // a busy machine can pass the bound on a million rows.
    if (!rig.Start({QStringLiteral("--scale"), QStringLiteral("movements=%1").arg(options.movements),
                    QStringLiteral("--query-time-limit"), QStringLiteral("0")})) {
        std::printf("SKIP report_memory: the stand-in or the main window did not start\n");
        return;
    }
    TAppContext &context = rig.Context();
    if (!context.Forms->HasScreen(code))
        RegisterReportScreens(*context.FormFactory);
    TModuleForm *form = nullptr;
    const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(code);
    auto *screen = module && context.Forms->OpenModule(*module, QString(), &form)
                       ? qobject_cast<TfrmBaseReport *>(form)
                       : nullptr;
    if (!screen || !screen->dtsReport) {
        std::printf("SKIP report_memory: %s does not open as a report screen\n", qPrintable(code));
        return;
    }
    // Its first search (this month) runs once it is shown; then every date, as a user
    // empties the date boxes.
    RunUntil([screen] { return screen->FormIsInitialized && screen->btnSearch->text().contains(u'\r'); });
    for (TDateTimeEditEh *edit : screen->pnlSearch->findChildren<TDateTimeEditEh *>())
        edit->setValue(std::nullopt);
    QCoreApplication::processEvents();
    const size_t residentBefore = ProcessStatusBytes("VmRSS");
    const bool peakReset = ResetPeakResidentMemory();
    size_t heapPeak = 0;
    const double seconds = SecondsOf([&] {
        THeapPeak heap;
        screen->SearchReport();
        heapPeak = heap.Stop();
    });
    const size_t residentPeak = ProcessStatusBytes("VmHWM");
    const int rows = screen->dtsReport->Active() ? screen->dtsReport->RecordCount() : 0;
    const size_t decoded = screen->dtsReport->Active() ? screen->dtsReport->Storage().memoryBytes() : 0;
    for (const TSeenMessage &m : driver.Messages)
        std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
    if (rows == 0 || decoded == 0) {
        std::printf("SKIP report_memory: the search of %s showed no rows\n", qPrintable(code));
        return;
    }
    const double mb = 1024.0 * 1024.0;
    std::printf("report memory of %s: %d rows in %s s, %s MB decoded; heap peak %s MB above the start; resident "
                "memory %s MB before, peak %s MB%s\n",
                qPrintable(code), rows, Figure(seconds).c_str(), Figure(double(decoded) / mb).c_str(),
                Figure(double(heapPeak) / mb).c_str(), Figure(double(residentBefore) / mb).c_str(),
                Figure(double(residentPeak) / mb).c_str(), peakReset ? "" : " (peak not reset: since the start)");
    const std::string size = "rows " + std::to_string(rows);
    const double heapRatio = double(heapPeak) / double(decoded);
    std::printf("RATIO report_memory_heap_peak_vs_decoded %s min %s median %s goal <= 3\n", size.c_str(),
                Figure(heapRatio).c_str(), Figure(heapRatio).c_str());
    if (peakReset && residentPeak > residentBefore) {
        const double residentRatio = double(residentPeak - residentBefore) / double(decoded);
        std::printf("RATIO report_memory_resident_peak_vs_decoded %s min %s median %s goal <= 3\n", size.c_str(),
                    Figure(residentRatio).c_str(), Figure(residentRatio).c_str());
    }
    std::fflush(stdout);
    screen->close();
    delete screen;
    QCoreApplication::processEvents();
}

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
            options.displayRows = 2000;
            options.crossRowKeys = 50;
            options.crossColumnKeys = 20;
            options.allocationRows = 2000;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            BenchVerbose() = true;
        } else if (std::strncmp(argv[i], "--repeats=", 10) == 0) {
            options.repeats = std::max(1, std::atoi(argv[i] + 10));
        } else if (std::strncmp(argv[i], "--display-rows=", 15) == 0) {
            options.displayRows = std::max(1, std::atoi(argv[i] + 15));
        } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
            options.only = std::atoi(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--movements=", 12) == 0) {
            options.movements = std::max<int64_t>(1, std::atoll(argv[i] + 12));
        } else {
            std::fprintf(stderr, "report_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const auto runs = [&options](int section) { return options.only == 0 || options.only == section; };
    if (runs(1))
        MeasureReportReply(options);
    // The screen's sections need the application, offscreen, as the program runs in tests.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApp();
    SetInDevelopmentMode(true);
    if (runs(2))
        MeasureReportDisplay(options);
    if (runs(3))
        MeasureCrossTable(options);
    if (runs(4))
        MeasurePaymentAllocation(options);
    if (runs(5))
        MeasureReportMemory(options);
    return 0;
}
