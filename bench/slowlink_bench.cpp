// A clerk's day over a slow link: the real client (the main window started by the automatic
// log-in, the screens opened as the menu opens them, their buttons pressed through their
// own routines) against the real stand-in through a delaying proxy (delayingproxy.h) at
// 0 ms (loopback), 50 ms and 100 ms round trip. Per action it prints the round trips the
// proxy saw, the calls the stand-in ran and the time, and against the same action on
// loopback the time added per round trip of the link:
//   log-in            a second start on the same data folder (the client's copies of the
//                     system tables and its settings file from the last start), its dialogs
//                     confirmed at once;
//   open order list   the sale-order screen opened (its default order and this month's list);
//   open one order    a stored order opened from the list;
//   new order         "新增" and the customer chosen;
//   enter 20 rows     20 detail rows of the demo's SKUs typed into the grid;
//   save              "保存" of the 20-row order;
//   audit             "审核" of it;
//   stock report      the stock-movement report opened (its first search);
//   supplier list     the supplier list opened, the first base-data list of the day whose
//                     tables the cache does not hold yet.
// Goals: the log-in adds at most 6 round trips' time to loopback when the copies are current;
// every other action at most 3 round trips. Prints "RATIO <action> at <n> ms: extra time
// / round trip <x> (goal <= <g>)" lines with the minimum and median over the repeats;
// nothing here asserts on time.
//
//   slowlink_bench [--repeats N] [--rtt 50,100] [--quick]
//
// "--quick" (what ctest runs: it shows that the program works) one repeat at 0 and 10 ms.
#include "basedata/basedatalistform.h"
#include "bench/confirmatonce.h"
#include "bench/countarguments.h"
#include "bench/delayingproxy.h"
#include "bench/repeatsummary.h"
#include "foundation/fieldfunctions.h"
#include "platform/dataset/recordset.h"
#include "orders/screen/baseorderform.h"
#include "reports/basereportform.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/e2e/systemdatacopies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString StockReport = QStringLiteral("frmReportWarehouse");
const QString SupplierList = QStringLiteral("frmSupplier");
const QString StoredSaleOrderNo = QStringLiteral("2406180001");
constexpr int DetailRows = 20;

struct TActionGoal {
    const char *name;
    double goal; // round trips' time the action may add to loopback
};
const TActionGoal Actions[] = {
    {"log-in", 6},        {"open order list", 3}, {"open one order", 3}, {"new order", 3},
    {"enter 20 rows", 3}, {"save", 3},            {"audit", 3},          {"stock report", 3},
    {"supplier list", 3},
};

struct TMeasure {
    double ms = 0;
    long long trips = 0;
    long long calls = 0;
};
// action -> round-trip time -> one measure per repeat
std::map<std::string, std::map<int, std::vector<TMeasure>>> g_measures;

// The demo's SKUs a clerk types: goods neither tracked by unique code nor by shelf life.
struct TSku {
    int goods, color, size;
};
const TSku Skus[] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}};

class TSlowLinkRig {
public:
    bool Start()
    {
        server = std::make_unique<TAppServerProcess>();
        if (server->Port() <= 0)
            return fail("the stand-in did not start");
        server->Command(QStringLiteral("clock 2024-06-20 10:00:00"));
        proxy = std::make_unique<TDelayingProxy>(server->Port());
        if (proxy->Port() <= 0)
            return fail("the proxy did not listen");
        // A first start fills the client's copies of the system tables.
        return LogIn() || fail("the first start-up did not finish");
    }

    // The last day's window closed (its log-out is the closing window's, not the next
    // start's).
    void CloseWindow()
    {
        CloseScreens();
        main.reset();
    }

    // A new main window on a new context whose data folder holds the copies of the last one.
    bool LogIn()
    {
        CloseWindow();
        const QString previous = env ? DataFolders().SystemDataFolder : QString();
        const QString previousConfig = env ? DataFolders().ConfigIniFileName : QString();
        auto next = std::make_unique<TShellTestContext>();
        if (!previous.isEmpty()) {
            CopySystemDataFiles(previous);
            CopyConfigIni(previousConfig);
        }
        env = std::move(next);
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        RegisterOrderScreens(*env->context.FormFactory);
        RegisterReportScreens(*env->context.FormFactory);
        WriteAutoLoginConfig(QStringLiteral("127.0.0.1"), proxy->Port(), 1, QStringLiteral("admin"));
        main = std::make_unique<TfrmMain>(env->context);
        if (!main->Created())
            return false;
        main->resize(1366, 768);
        main->show();
        return RunUntil([&] { return main->Started() || env->terminations > 0; }) && main->Started();
    }

    void CloseScreens()
    {
        for (QPointer<QWidget> &w : screens)
            delete w.data();
        screens.clear();
        order = nullptr;
        QCoreApplication::processEvents();
    }

    bool OpenOrderList()
    {
        CloseScreens();
        order = open<TfrmBaseOrder>(SaleOrder);
        if (!order || !order->MP)
            return false;
        for (int table : {1, 2})
            for (TModuleFieldClass *f : env->context.Metadata.Fields.TableFields(order->MP->ModuleNo, table))
                f->RequiredFlag = false; // the bench's order fills what it needs, not every field
        return order->dtsOrderList && order->dtsOrderList->Active();
    }
    bool OpenOneOrder()
    {
        order->SwitchPageAndOpenOrderNo(StoredSaleOrderNo);
        return order->strBasePrivateKeyFieldValue == StoredSaleOrderNo;
    }
    bool NewOrder()
    {
        order->btnAddClick();
        put(*order->dtsMain, order->MP->CustomerNoField, QStringLiteral("6"));
        put(*order->dtsMain, order->MP->WarehouseNoField, QStringLiteral("1"));
        // Audited at once, without the scanning a warehouse would do first.
        if (TField *scan = order->dtsMain->FindField(order->MP->NeedScanFlagField)) {
            EditIfBrowsing(*order->dtsMain);
            scan->SetAsBoolean(false);
            PostIfEditing(*order->dtsMain);
        }
        return order->OrderIsInEditing();
    }
    bool EnterRows()
    {
        TClientDataSet &d = *order->dtsDetail;
        for (int i = 0; i < DetailRows; ++i) {
            const TSku &sku = Skus[i % std::size(Skus)];
            d.Append();
            for (const auto &[name, value] : {std::pair{u"GoodsNo", sku.goods}, std::pair{u"ColorNo", sku.color},
                                              std::pair{u"SizeNo", sku.size}, std::pair{u"Quantity", 1},
                                              std::pair{u"Price", 10}}) {
                EditIfBrowsing(d); // a field's change rule may have posted the row
                d.FieldByName(QString::fromUtf16(name)).SetAsString(QString::number(value));
            }
            PostIfEditing(d);
        }
        return d.RecordCount() == DetailRows;
    }
    bool Save()
    {
        order->btnSaveClick();
        return !order->OrderIsInEditing() && !order->strBasePrivateKeyFieldValue.isEmpty();
    }
    bool Audit()
    {
        order->btnAuditClick();
        TField *flag = order->dtsMain->FindField(order->MP->AuditFlagField);
        return flag && flag->AsBoolean();
    }
    // Not measured: the audit taken back, so that the next day finds the same stock.
    bool Unaudit()
    {
        order->btnUnauditClick();
        return true;
    }
    bool OpenSupplierList()
    {
        auto *list = open<TfrmBaseData>(SupplierList);
        return list && list->dtsBaseData && list->dtsBaseData->Active() && !list->dtsBaseData->IsEmpty();
    }

    bool OpenStockReport()
    {
        auto *report = open<TfrmBaseReport>(StockReport);
        return report && RunUntil([report] {
                   return report->FormIsInitialized &&
                          (!report->btnSearch || report->btnSearch->text().contains(u'\n'));
               });
    }

    ~TSlowLinkRig()
    {
        CloseScreens();
        main.reset();
        env.reset();
        proxy.reset();
        server.reset();
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TDelayingProxy> proxy;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;

private:
    template <class T> T *open(const QString &code)
    {
        if (!env->context.Forms->OpenModuleByCode(code, QString()))
            return nullptr;
        QCoreApplication::processEvents();
        auto *form = qobject_cast<T *>(env->context.Forms->FindFormByName(code));
        if (form)
            screens << QPointer<QWidget>(form);
        return form;
    }
    static void put(TClientDataSet &master, const QString &field, const QString &value)
    {
        EditIfBrowsing(master);
        master.FieldByName(field).SetAsString(value);
        PostIfEditing(master);
    }
    static bool fail(const char *what)
    {
        std::fprintf(stderr, "slowlink_bench: %s\n", what);
        return false;
    }

    QList<QPointer<QWidget>> screens;
    TfrmBaseOrder *order = nullptr;
};

// Runs one action, measured; false when it did not do what it should.
bool measure(TSlowLinkRig &rig, const char *action, int rtt, const std::function<bool()> &run)
{
    const long long trips = rig.proxy->RoundTrips();
    const long long calls = rig.server->ExecutedCalls();
    QElapsedTimer timer;
    timer.start();
    const bool ok = run();
    TMeasure m;
    m.ms = double(timer.nsecsElapsed()) / 1e6;
    m.trips = rig.proxy->RoundTrips() - trips;
    m.calls = rig.server->ExecutedCalls() - calls;
    g_measures[action][rtt].push_back(m);
    if (!ok)
        std::fprintf(stderr, "slowlink_bench: \"%s\" at %d ms did not finish as it should\n", action, rtt);
    return ok;
}

bool runDay(TSlowLinkRig &rig, int rtt)
{
    rig.proxy->SetOneWayDelay(std::chrono::milliseconds(rtt / 2));
    rig.CloseWindow();
    return measure(rig, "log-in", rtt, [&] { return rig.LogIn(); }) &&
           measure(rig, "open order list", rtt, [&] { return rig.OpenOrderList(); }) &&
           measure(rig, "open one order", rtt, [&] { return rig.OpenOneOrder(); }) &&
           measure(rig, "new order", rtt, [&] { return rig.NewOrder(); }) &&
           measure(rig, "enter 20 rows", rtt, [&] { return rig.EnterRows(); }) &&
           measure(rig, "save", rtt, [&] { return rig.Save(); }) &&
           measure(rig, "audit", rtt, [&] { return rig.Audit(); }) &&
           measure(rig, "stock report", rtt, [&] { return rig.OpenStockReport(); }) &&
           measure(rig, "supplier list", rtt, [&] { return rig.OpenSupplierList(); }) && rig.Unaudit();
}

std::vector<int> parseRtts(const char *text)
{
    std::vector<int> out;
    for (const QString &part : QString::fromLocal8Bit(text).split(u',', Qt::SkipEmptyParts))
        out.push_back(part.toInt());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    long long repeats = 3;
    const bool quick = TakeSwitchArgument(argc, argv, "--quick");
    std::vector<int> rtts{50, 100};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rtt") == 0) {
            rtts = parseRtts(argv[i + 1]);
            for (int j = i; j + 2 < argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    if (!TakeCountArguments(argc, argv, {{"--repeats", &repeats}}, "slowlink_bench") || argc > 1 || repeats < 1) {
        std::fprintf(stderr, "usage: slowlink_bench [--repeats N] [--rtt 50,100] [--quick]\n");
        return 2;
    }
    if (quick) {
        repeats = 1;
        rtts = {10};
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetInDevelopmentMode(false);
    TConfirmAtOnce confirm;
    app.installEventFilter(&confirm);
    TModalDriver driver; // a message box never waits for a user
    int result = 0;
    {
        TSlowLinkRig rig;
        if (!rig.Start())
            return 1;
        for (long long r = 0; r < repeats && result == 0; ++r)
            for (const int rtt : [&] {
                     std::vector<int> all{0};
                     all.insert(all.end(), rtts.begin(), rtts.end());
                     return all;
                 }())
                if (!runDay(rig, rtt))
                    result = 1;
    }
    std::printf("%-16s %6s %6s", "action", "trips", "calls");
    std::printf(" %9s", "0 ms");
    for (const int rtt : rtts)
        std::printf(" %9s", (std::to_string(rtt) + " ms").c_str());
    std::printf("   (median seconds over %lld repeats)\n", repeats);
    for (const TActionGoal &a : Actions) {
        auto &byRtt = g_measures[a.name];
        if (byRtt[0].empty())
            continue;
        const auto median = [](const std::vector<TMeasure> &ms, auto member) {
            std::vector<double> v;
            for (const TMeasure &m : ms)
                v.push_back(double(m.*member));
            return SummariseRepeats(v).median;
        };
        std::printf("%-16s %6.0f %6.0f", a.name, median(byRtt[0], &TMeasure::trips), median(byRtt[0], &TMeasure::calls));
        for (const int rtt : std::vector<int>{0})
            std::printf(" %9.3f", median(byRtt[rtt], &TMeasure::ms) / 1000);
        for (const int rtt : rtts)
            std::printf(" %9.3f", median(byRtt[rtt], &TMeasure::ms) / 1000);
        std::printf("\n");
    }
    for (const TActionGoal &a : Actions)
        for (const int rtt : rtts) {
            auto &byRtt = g_measures[a.name];
            const std::vector<TMeasure> &base = byRtt[0];
            const std::vector<TMeasure> &slow = byRtt[rtt];
            if (base.empty() || slow.size() != base.size() || rtt <= 0)
                continue;
            // Within a repeat: the time the link added, in round trips of the link.
            std::vector<double> extra;
            std::vector<double> ratio;
            for (size_t i = 0; i < base.size(); ++i) {
                extra.push_back((slow[i].ms - base[i].ms) / rtt);
                ratio.push_back(base[i].ms > 0 ? slow[i].ms / base[i].ms : 0);
            }
            const TRepeatSummary e = SummariseRepeats(extra);
            const TRepeatSummary t = SummariseRepeats(ratio);
            std::printf("RATIO %s at %d ms: extra time / round trip min %.1f median %.1f (goal <= %.0f); "
                        "time / loopback median %.2f; %lld round trips, %lld calls\n",
                        a.name, rtt, e.min, e.median, a.goal, t.median, slow.front().trips, slow.front().calls);
        }
    for (const TSeenMessage &m : driver.Messages)
        std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
    return result;
}
