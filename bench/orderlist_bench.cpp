// The grouped sale-order list (one row per order: what the order screen lists when its
// 显示【明细表】 box is unticked; by default it lists one row per detail row) on the demo
// company grown to 10,000 and to 100,000 sale orders of three detail rows each, answered as
// the list method answers it (its rows grouped in memory), timed at both sizes. Prints the
// cost per order at each size and their ratio (1 when the list grows linearly with the
// orders), with the same list ungrouped (one row per detail row, the screen's default) and
// the same list grouped by the composed statement itself beside it, and the grouped list
// against a plain grouped read of the same orders (each order's own columns with its
// detail's quantities and amounts summed, no reference joined). Medians of repeats taken in
// turns; nothing here asserts on time.
//
//   orderlist_bench [--small N] [--large N] [--repeats N] [--plan]
//
// --small, --large: the sale orders of the two sizes (10,000 and 100,000); --repeats: runs
// of each statement per size (5); --plan: print SQLite's plan of the grouped statement.
#include "appserver/appservermethods.h"
#include "appserver/memoryreuse.h"
#include "appserver/queries/modulequery.h"
#include "appserver/seed/seedscaler.h"
#include "bench/countarguments.h"
#include "bench/wallratios.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TOptions {
    long long small = 10000;
    long long large = 100000;
    long long repeats = 5;
};

struct TSizeFigures {
    long long orders = 0;
    double grouped = 0;   // seconds, median
    double statement = 0; // seconds, median: grouped by the composed statement
    double ungrouped = 0; // seconds, median
    double plain = 0;     // seconds, median
};

// The plain grouped read: every sale order's own columns and its detail's sums.
const char *const PlainGroupedRead =
    "select a.*, sum(b.Quantity), sum(b.PreTaxAmount), sum(b.TaxAmount), sum(b.Amount) "
    "from SaleOrder a join SaleOrderDetail b on b.OrderNo=a.OrderNo group by a.OrderNo";

TSizeFigures Measure(long long orders, long long repeats, bool plan)
{
    QTemporaryDir dir;
    TAppServerConfig config;
    config.dataFolder = dir.path();
    config.queryTimeLimit = std::chrono::milliseconds(0);
    config.demoScale = TSeedScale{0, 0, 0, orders, 0, 0};
    TAppServerMethods methods(config);
    const qint64 code = methods.Registry().FindByName(methods.DemoAccountSetName())->code;
    TSqliteDatabase &db = methods.Store().Database(code);
    const TModuleMetadata &md = methods.Model().Metadata();
    const TModuleClass *saleOrder = md.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"));
    if (!saleOrder) {
        std::fprintf(stderr, "orderlist_bench: the demo has no sale-order module\n");
        std::exit(1);
    }
    // The order screen lists through the order's report module when it has one.
    const TModuleClass *list = saleOrder->ReportModuleNo ? md.Modules.GetModuleByNo(saleOrder->ReportModuleNo) : nullptr;
    if (!list)
        list = saleOrder;
    const bool report = list->ModuleTypeCode == QLatin1String("Report");
    const TModuleQuery query(methods.Model(), methods.Clock());
    TModuleQuery byStatement(methods.Model(), methods.Clock());
    byStatement.SetGroupOrdersInMemory(false);
    // The order screen groups its list by "OrderNo" unless it shows the detail rows.
    const TClientSqlTexts grouped{QString(), QStringLiteral("OrderNo"), QString(), QString(), report};
    const TClientSqlTexts ungrouped{QString(), QString(), QString(), QString(), report};
    if (plan) {
        TSqliteStatement statement =
            query.Prepare(db, query.Compose(list->ModuleNo, 1, TModuleStatement::WithReferences, grouped, db));
        TSqliteStatement steps = db.Prepare(QStringLiteral("explain query plan ") + statement.Sql());
        std::printf("plan at %lld orders:\n", orders);
        while (steps.Step())
            std::printf("  %s\n", qUtf8Printable(steps.Text(3)));
    }
    qsizetype bytes = 0; // of the grouped list's packet
    const auto run = [&](const TClientSqlTexts &texts) {
        const qsizetype size = query.Packet(db, list->ModuleNo, 1, TModuleStatement::WithReferences, texts).size();
        if (&texts == &grouped)
            bytes = size;
    };
    qsizetype statementBytes = 0;
    const auto runStatement = [&] {
        statementBytes = byStatement.Packet(db, list->ModuleNo, 1, TModuleStatement::WithReferences, grouped).size();
    };
    run(grouped); // once to warm the file's pages
    long long plainRows = 0;
    const auto readPlain = [&] {
        TSqliteStatement statement = db.Prepare(QString::fromLatin1(PlainGroupedRead));
        plainRows = 0;
        while (statement.Step()) {
            for (int c = 0; c < statement.ColumnCount(); ++c)
                (void)statement.Text(c);
            ++plainRows;
        }
    };
    std::vector<double> groupedRuns, statementRuns, ungroupedRuns, plainRuns;
    for (long long r = 0; r < repeats; ++r) {
        groupedRuns.push_back(SecondsOf([&] { run(grouped); }));
        statementRuns.push_back(SecondsOf(runStatement));
        ungroupedRuns.push_back(SecondsOf([&] { run(ungrouped); }));
        plainRuns.push_back(SecondsOf(readPlain));
    }
    std::printf("%lld orders (list module %d): grouped %s ms, grouped by the statement %s ms, ungrouped %s ms, plain "
                "grouped read %s ms (%lld rows); grouped packet %lld bytes (%s the statement's)\n",
                orders, list->ModuleNo, Figure(Median(groupedRuns) * 1000).c_str(),
                Figure(Median(statementRuns) * 1000).c_str(), Figure(Median(ungroupedRuns) * 1000).c_str(),
                Figure(Median(plainRuns) * 1000).c_str(), plainRows, qlonglong(bytes),
                bytes == statementBytes ? "as long as" : "NOT as long as");
    return {orders, Median(groupedRuns), Median(statementRuns), Median(ungroupedRuns), Median(plainRuns)};
}

} // namespace

int main(int argc, char **argv)
{
    KeepFreedMemoryForReuse();
    TOptions options;
    bool plan = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plan") == 0)
            plan = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!TakeCountArguments(argc, argv,
                            {{"--small", &options.small}, {"--large", &options.large}, {"--repeats", &options.repeats}},
                            "orderlist_bench"))
        return 2;
    if (argc > 1 || options.repeats < 1 || options.small < 1 || options.large < options.small) {
        std::fprintf(stderr, "usage: orderlist_bench [--small N] [--large N] [--repeats N] [--plan]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const TSizeFigures small = Measure(options.small, options.repeats, plan);
    const TSizeFigures large = Measure(options.large, options.repeats, plan);
    const auto perOrderUs = [](double seconds, long long orders) { return seconds * 1e6 / double(orders); };
    for (const TSizeFigures &f : {small, large})
        std::printf("per order at %lld orders: grouped %s us, ungrouped %s us\n", f.orders,
                    Figure(perOrderUs(f.grouped, f.orders)).c_str(), Figure(perOrderUs(f.ungrouped, f.orders)).c_str());
    for (const TSizeFigures &f : {small, large})
        std::printf("RATIO grouped list / plain grouped read at %lld orders: %s (goal <= 2); grouped by the statement: "
                    "%s\n",
                    f.orders, Figure(f.grouped / f.plain).c_str(), Figure(f.statement / f.plain).c_str());
    std::printf("growth of the cost per order from %lld to %lld orders: grouped %s, ungrouped %s (goal: grouped "
                "about 1, linear)\n",
                small.orders, large.orders,
                Figure(perOrderUs(large.grouped, large.orders) / perOrderUs(small.grouped, small.orders)).c_str(),
                Figure(perOrderUs(large.ungrouped, large.orders) / perOrderUs(small.ungrouped, small.orders)).c_str());
    return 0;
}
