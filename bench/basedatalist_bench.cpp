// Speed of the base-data list screen, driven offscreen through its public routines on the
// real stand-in (started with --scale, by default 100,000 goods and 1,000,000 SKUs more than
// the demo), each figure against a baseline measured in the same run:
//  - the first display of "frmGoodsSKU" and of "frmGoods" with its category tree, the cache
//    emptied before each, against unpacking and decoding the same reply packets (the module's
//    table, and the category table for the tree): at most 4 times; and, printed for
//    information, the same displays less the time the stand-in spent answering their calls
//    (what the client itself adds to the wait);
//  - a second search with nothing changed against the data set engine's own copy of the
//    cached table and its sort by the list's sort fields: at most 2 times;
//  - one character typed into a search input against the engine's own filter by the same
//    filter text: at most 1.5 times;
//  - a click on a title against the engine's own sort by that column of the same rows in
//    the order the list stores them, the order its sort starts from: at most 1.3 times.
// Every repeat times the screen's path and then its baseline, one after the other, so that
// both see the same machine; each ratio is taken within a repeat and printed as its minimum
// and median over the repeats ("RATIO <name> <rows> min <x> median <y> goal <g> ..."), the
// median being the figure the goal is for. Nothing here asserts on time.
//
//   basedatalist_bench [--goods N] [--skus N] [--repeats N] [--only TEXT] [--verbose]
//
// "--only TEXT" runs the ratios whose name holds TEXT; "--verbose" prints every repeat.
#include "basedata/basedatalistform.h"
#include "bench/countarguments.h"
#include "bench/demorig.h"
#include "platform/memoryreuse.h"
#include "bench/wallratios.h"
#include "foundation/datasetfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/servercall.h"
#include "server/wrapperhelpers.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"

#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TScale {
    long long goods = 100000;
    long long skus = 1000000;
    long long repeats = 5;
};
TScale g_scale;

class TListRig : public TDemoRig {
public:
    TListRig() : TDemoRig("basedatalist_bench") {}
    bool Start()
    {
        return StartDemo(QStringLiteral("goods=%1,skus=%2").arg(g_scale.goods).arg(g_scale.skus));
    }

    TBaseDataCache *Cache() { return BaseFormCacheOf(env->context); }
    int32_t ModuleNo(const QString &code) { return env->context.Metadata.Modules.GetModuleNoByCode(code); }

    // Opens the module's list screen; null when the module does not open as one.
    TfrmBaseData *Open(const QString &code)
    {
        if (!env->context.Forms->OpenModuleByCode(code, QString()))
            return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<TfrmBaseData *>(env->context.Forms->FindFormByName(code));
    }
    // Closes and destroys the screen, so that the next opening builds it again.
    void Discard(TfrmBaseData *form)
    {
        if (!form)
            return;
        form->close();
        delete form;
        QCoreApplication::processEvents();
    }
    // The packed full-load reply of a module's table, as the server sends it.
    TPacketVariant TableReply(int32_t moduleNo)
    {
        TServerCallContext &call = env->context.Call;
        qint32 version = ClientVersionNo;
        return GetServerMethods(call).InterfaceGetModuleTableData(version, call.UserDatabaseCode, moduleNo, QString());
    }
};

TListRig *g_rig = nullptr;

volatile long long g_sink = 0; // what the timed paths give, so that none is left out
void keep(long long value)
{
    g_sink = g_sink + value;
}

// A timed path: seconds per run, each run's setup untimed; nothing when its screen or data
// is missing (the reason printed).
using TTimed = std::function<std::optional<double>()>;

std::optional<double> missing(const char *what)
{
    std::fprintf(stderr, "basedatalist_bench: %s\n", what);
    return std::nullopt;
}

template <class Setup, class Body> double secondsPerRun(int runs, Setup &&setup, Body &&body)
{
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        setup();
        total += SecondsOf(body);
    }
    return total / runs;
}

// ---- first display against unpacking and decoding the same replies ------------------------

// lessStandIn: the display less the time the stand-in spent answering its calls, which is
// what the client itself adds to the wait (the stand-in runs on the same cores; a user's
// application server answers on its own machine, at its own speed).
std::optional<double> firstDisplay(const QString &module, bool lessStandIn = false)
{
    g_rig->EmptyCache();
    TfrmBaseData *form = nullptr;
    const qint64 answeringBefore = lessStandIn ? g_rig->Server().AnsweringNs() : 0;
    const double seconds = SecondsOf([&] { form = g_rig->Open(module); });
    const qint64 answeringAfter = lessStandIn ? g_rig->Server().AnsweringNs() : 0;
    const bool shown = form && form->dtsBaseData && form->dtsBaseData->Active();
    if (shown)
        keep(form->dtsBaseData->RecordCount());
    g_rig->Discard(form);
    if (!shown)
        return missing("the module did not open as its list screen with rows");
    if (answeringBefore < 0 || answeringAfter < answeringBefore)
        return missing("the stand-in did not tell how long it spent answering");
    return seconds - double(answeringAfter - answeringBefore) / 1e9;
}

// The replies are fetched once, before the first repeat times them.
TTimed unpackDecode(const char *code, const char *treeCode)
{
    auto replies = std::make_shared<std::vector<TPacketVariant>>();
    return [=]() -> std::optional<double> {
        if (replies->empty()) {
            replies->push_back(g_rig->TableReply(g_rig->ModuleNo(QString::fromLatin1(code))));
            if (treeCode)
                replies->push_back(g_rig->TableReply(g_rig->ModuleNo(QString::fromLatin1(treeCode))));
        }
        return SecondsOf([&] {
            for (const TPacketVariant &reply : *replies) {
                TClientDataSet decoded;
                ServerWrappers::LoadReply(decoded, reply);
                keep(decoded.RecordCount());
            }
        });
    };
}

// ---- a shown SKU list: second search, typing, title click -----------------------------------

// The first plain text input of the search panel (a field's control; the pick-list edits
// with a button come after).
QLineEdit *searchInput(TfrmBaseData *form)
{
    if (!form->pnlSearch)
        return nullptr;
    QLineEdit *withButton = nullptr;
    for (QLineEdit *edit : form->pnlSearch->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!edit->isVisibleTo(form->pnlSearch) || !edit->isEnabled() || edit->isReadOnly())
            continue;
        if (!qobject_cast<TButtonEdit *>(edit))
            return edit;
        if (!withButton)
            withButton = edit;
    }
    return withButton;
}

constexpr char TypedCharacter[] = "1";

// The title of the SKU text column: the first click marks it ascending, the next
// descending, the third takes the mark off.
int titleColumn(TfrmBaseData *form)
{
    const int sku = form->dbgDetail->findColumn(QStringLiteral("SKU"));
    return sku >= 0 ? sku : 0;
}

// The SKU list opened once for the figures after the first displays, with the engine's own
// copies of its rows the baselines work on.
struct TShownList {
    TfrmBaseData *form = nullptr;
    QLineEdit *edit = nullptr;
    QString filter;         // what the typed character makes of the list's filter
    QString titleField;     // the field of the clicked title
    TRecordSet filterRows;  // the listed rows, for the engine's filter
    TRecordSet storedOrder; // the same in the order the list stores them
    TRecordSet shownOrder;  // and in the order it shows after the title clicks, taken then
    bool shownTaken = false;

    bool Open()
    {
        form = g_rig->Open(QStringLiteral("frmGoodsSKU"));
        if (!form || !form->dtsBaseData || !form->dtsBaseData->Active() || !form->dbgDetail)
            return false;
        edit = searchInput(form);
        if (!edit)
            return false;
        {
            const THeldEvent quiet(edit, THeldEvent::Change);
            edit->setText(QString::fromLatin1(TypedCharacter));
            filter = form->BuildFilterCondition();
            edit->clear();
        }
        titleField = form->dbgDetail->columns().at(titleColumn(form)).fieldName;
        // The same options as the list's: its filter ignores letter case.
        CopyDataSetWith(*form->dtsBaseData, filterRows);
        filterRows.SetFilterOptions(form->dtsBaseData->FilterOptions());
        const QString shown = form->dtsBaseData->Sort();
        ClearDataSetSort(*form->dtsBaseData);
        CopyDataSetWith(*form->dtsBaseData, storedOrder);
        if (!shown.isEmpty())
            SortDataSet(*form->dtsBaseData, shown);
        storedOrder.SetFilterOptions(form->dtsBaseData->FilterOptions());
        return true;
    }
};

// Made at its first use, gone before the rig.
std::unique_ptr<TShownList> g_shown;
bool g_shownTried = false;

TShownList *shownList()
{
    if (!g_shownTried) {
        g_shownTried = true;
        g_shown = std::make_unique<TShownList>();
        if (!g_shown->Open()) {
            g_shown.reset();
            missing("frmGoodsSKU did not open as its list screen with rows and a search input");
        }
    }
    return g_shown.get();
}

std::optional<double> secondSearch()
{
    TShownList *list = shownList();
    if (!list)
        return std::nullopt;
    return SecondsOf([&] {
        list->form->procSearch();
        keep(list->form->dtsBaseData->RecordCount());
    });
}

// The engine copies the cached table and sorts the copy by the list's sort.
std::optional<double> copyAndSort()
{
    TShownList *list = shownList();
    TBaseDataCache *cache = g_rig->Cache();
    TBaseDataRecordSet *cached = nullptr;
    if (!list || !cache ||
        !cache->GetCachedBaseDataSet(g_rig->ModuleNo(QStringLiteral("frmGoodsSKU")), cached))
        return missing("no cached SKU table");
    const QString sort = list->form->dtsBaseData->Sort();
    return SecondsOf([&] {
        TRecordSet copy;
        CopyDataSetWith(*cached, copy);
        if (!sort.isEmpty())
            SortDataSet(copy, sort);
        keep(copy.RecordCount());
    });
}

constexpr int ShortRuns = 3; // runs per repeat of the figures of a few milliseconds

void clearSearchInput(TShownList &list)
{
    {
        const THeldEvent quiet(list.edit, THeldEvent::Change);
        list.edit->clear();
    }
    list.form->EditControlChange(list.edit);
}

std::optional<double> typeOneCharacter()
{
    TShownList *list = shownList();
    if (!list)
        return std::nullopt;
    // The change handler of the input filters the list.
    const double seconds = secondsPerRun(
        ShortRuns, [&] { clearSearchInput(*list); },
        [&] {
            list->edit->setText(QString::fromLatin1(TypedCharacter));
            keep(list->form->dtsBaseData->RecordCount());
        });
    clearSearchInput(*list);
    return seconds;
}

// The engine filters a copy of the listed rows by the text the typed character gives.
std::optional<double> engineFilter()
{
    TShownList *list = shownList();
    if (!list)
        return std::nullopt;
    TRecordSet &rows = list->filterRows;
    return secondsPerRun(
        ShortRuns, [] {},
        [&] {
            rows.SetFiltered(false);
            rows.SetFilter(list->filter);
            rows.SetFiltered(true);
            keep(rows.RecordCount());
        });
}

std::optional<double> titleClick()
{
    TShownList *list = shownList();
    if (!list)
        return std::nullopt;
    TfrmBaseData *form = list->form;
    const int column = titleColumn(form);
    return secondsPerRun(
        ShortRuns,
        [&] {
            form->dbgDetail->column(column).sortMarker = TSortMarker::None;
            form->dbgDetail->applyColumns();
        },
        [&] {
            form->dbgDetail->toggleSortMarker(column, false);
            keep(form->dtsBaseData->RecordCount());
        });
}

// The engine's sort by the clicked column of one of the list's copies.
std::optional<double> engineSort(TRecordSet TShownList::*copy)
{
    TShownList *list = shownList();
    if (!list)
        return std::nullopt;
    TRecordSet &rows = list->*copy;
    if (copy == &TShownList::shownOrder && !list->shownTaken) {
        list->shownTaken = true;
        CopyDataSetWith(*list->form->dtsBaseData, rows);
        rows.SetFilterOptions(list->form->dtsBaseData->FilterOptions());
    }
    return secondsPerRun(
        ShortRuns, [&] { ClearDataSetSort(rows); },
        [&] {
            SortDataSet(rows, list->titleField + QStringLiteral(" ASC"));
            keep(rows.RecordCount());
        });
}

struct TFigure {
    const char *name;
    long long rows;
    const char *goal; // empty: printed for information
    TTimed what;
    TTimed base;
};

// Runs each figure's repeats, the path and then its baseline in every one.
void runFigures(const std::vector<TFigure> &figures, const std::string &only)
{
    for (const TFigure &figure : figures) {
        if (!only.empty() && std::string(figure.name).find(only) == std::string::npos)
            continue;
        std::vector<double> what, base;
        for (long long i = 0; i < g_scale.repeats; ++i) {
            const std::optional<double> w = figure.what();
            const std::optional<double> b = w ? figure.base() : std::nullopt;
            if (!w || !b)
                break;
            what.push_back(*w);
            base.push_back(*b);
        }
        if (what.empty())
            continue;
        if (*figure.goal)
            PrintRatio(figure.name, std::to_string(figure.rows), what, base, figure.goal);
        else
            PrintInformation(figure.name, std::to_string(figure.rows), what, base);
    }
}

// "--only TEXT" taken out of the arguments.
std::string takeOnly(int &argc, char **argv)
{
    std::string only;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strncmp(argv[i], "--only=", 7) == 0)
            only = argv[i] + 7;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return only;
}

} // namespace

int main(int argc, char **argv)
{
    // The client keeps the memory it frees as the program does (its main() says so first).
    KeepFreedMemoryForReuse();
    const std::string only = takeOnly(argc, argv);
    BenchVerbose() = TakeSwitchArgument(argc, argv, "--verbose");
    if (const int exitCode = StartScreenBench(
            argc, argv,
            {{"--goods", &g_scale.goods}, {"--skus", &g_scale.skus}, {"--repeats", &g_scale.repeats}},
            "basedatalist_bench"))
        return exitCode;
    g_scale.repeats = std::max(1LL, g_scale.repeats);
    std::printf("SCALE goods=%lld skus=%lld (added to the demo), %lld repeats\n", g_scale.goods, g_scale.skus,
                g_scale.repeats);
    int result = 0;
    {
        TModalDriver driver; // a message box never waits for a user
        TListRig rig;
        g_rig = &rig;
        if (!rig.Start()) {
            result = 1;
        } else {
            const long long skus = g_scale.skus, goods = g_scale.goods;
            const std::vector<TFigure> figures{
                {"first_display_skus_vs_unpack_decode", skus, "4",
                 [] { return firstDisplay(QStringLiteral("frmGoodsSKU")); },
                 unpackDecode("frmGoodsSKU", nullptr)},
                {"first_display_goods_with_tree_vs_unpack_decode", goods, "4",
                 [] { return firstDisplay(QStringLiteral("frmGoods")); },
                 unpackDecode("frmGoods", "frmGoodsType")},
                // No goal: the two displays above less the stand-in's answering.
                {"first_display_skus_less_standin_vs_unpack_decode", skus, "",
                 [] { return firstDisplay(QStringLiteral("frmGoodsSKU"), true); },
                 unpackDecode("frmGoodsSKU", nullptr)},
                {"first_display_goods_with_tree_less_standin_vs_unpack_decode", goods, "",
                 [] { return firstDisplay(QStringLiteral("frmGoods"), true); },
                 unpackDecode("frmGoods", "frmGoodsType")},
                {"second_search_vs_copy_and_sort", skus, "2", secondSearch, copyAndSort},
                {"typed_character_vs_engine_filter", skus, "1.5", typeOneCharacter, engineFilter},
                {"title_click_vs_engine_sort", skus, "1.3", titleClick,
                 [] { return engineSort(&TShownList::storedOrder); }},
                // No goal: the engine's sort of a copy made in the order the list shows,
                // which after a click on the title already stands sorted by that column and
                // takes the engine one pass to recognise.
                {"engine_sort_shown_vs_stored_order", skus, "",
                 [] { return engineSort(&TShownList::shownOrder); },
                 [] { return engineSort(&TShownList::storedOrder); }},
            };
            runFigures(figures, only);
            g_shown.reset();
            for (const TSeenMessage &m : driver.Messages)
                std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        }
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    return result;
}
