// Speed of the base-data picker, driven offscreen through its public routines on the real
// stand-in grown by --scale (by default 100,000 goods and 92 customers more than the demo's
// 8), each figure against a baseline measured in the same run:
//  - a second selection from "frmGoods" against the first: at most 0.2 times. The first
//    loads the module (the cache emptied before it, as at the program's first selection),
//    builds the selection form and fills it; the second finds the kept form with its rows,
//    asks the server once whether the module changed and neither builds nor reloads it. The
//    stand-in's call count says how many calls the second selection made ("CALLS ..."). For
//    information, the same against a first selection whose cache is already loaded;
//  - the floating list of a goods edit (over 100,000 rows) against that of a customer edit
//    (over 100 rows): at most 2 times, since it lists at most 25 lines whatever the rows.
// Each modal selection is closed by a timer as soon as its dialog shows. Prints
// "RATIO <name> <value> (limit <n>)" lines after the benchmarks; nothing here asserts on time.
//
//   basedatapicker_bench [--goods N] [--customers N] [benchmark options]
#include "basedata/basedatalistform.h"
#include "basedata/basedatapicker.h"
#include "bench/countarguments.h"
#include "bench/demorig.h"
#include "bench/ratioreporter.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlprops.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/popups/popupwindows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct TScale {
    long long goods = 100000;
    long long customers = 92;
};
TScale g_scale;

class TPickerRig : public TDemoRig {
public:
    TPickerRig() : TDemoRig("basedatapicker_bench") {}
    bool Start()
    {
        if (!StartDemo(QStringLiteral("goods=%1,skus=0,customers=%2").arg(g_scale.goods).arg(g_scale.customers)))
            return false;
        // Any selection dialog closes as soon as it shows.
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && dialog->findChild<TfrmBaseData *>())
                dialog->reject();
        });
        closer.start();
        return true;
    }

    const TModuleClass *Module(const QString &code) { return env->context.Metadata.Modules.GetModuleByCode(code); }

    // Forgets the module's selection form and its own screen, so that the next selection
    // builds them again.
    void DiscardSelectForm(const QString &code)
    {
        for (const QString &name : {SelectFormName(code), code})
            delete env->context.Forms->FindFormByName(name);
        Settle();
    }
    // Lets the delayed after-show steps of hidden forms run outside the measured time.
    static void Settle()
    {
        QEventLoop loop;
        QTimer::singleShot(2 * 64 + 20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // A plain reference edit on the main window whose field refers to the module.
    TButtonEdit *ReferenceEdit(const TModuleClass &module)
    {
        auto field = std::make_unique<TModuleFieldClass>();
        field->FieldName = QStringLiteral("BenchName");
        field->RefModuleNo = module.ModuleNo;
        field->ControlTypeCode = QStringLiteral("PopUpBox");
        TButtonEdit *edit = CreateButtonEdit(main.get(), main.get(), 0, 0, 200, 24, QVariant(), QString(), QString(),
                                             QString(), QString(), TKeyEvent(), TNotifyEvent());
        SetHelpContextObject(edit, field.get());
        fields.push_back(std::move(field));
        return edit;
    }

    ~TPickerRig() override { closer.stop(); }

private:
    std::vector<std::unique_ptr<TModuleFieldClass>> fields;
    QTimer closer;
};

TPickerRig *g_rig = nullptr;
qint64 g_secondSelectionCalls = -1;
int g_goodsRows = 0;
int g_customerRows = 0;

// ---- the first and the second selection ---------------------------------------------------

void BM_FirstSelection(benchmark::State &state, bool coldCache)
{
    const TModuleClass *goods = g_rig->Module(QStringLiteral("frmGoods"));
    if (!goods) {
        state.SkipWithError("no goods module");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        g_rig->DiscardSelectForm(goods->ModuleCode);
        if (coldCache)
            g_rig->EmptyCache();
        state.ResumeTiming();
        QString key;
        SelectBaseDataKeyOnly(g_rig->Context(), goods->ModuleNo, key);
        state.PauseTiming();
        auto *list = qobject_cast<TfrmBaseData *>(g_rig->Context().Forms->FindFormByName(SelectFormName(goods->ModuleCode)));
        if (!list || !list->dtsBaseData->Active()) {
            state.SkipWithError("the selection form has no rows");
            break;
        }
        g_goodsRows = list->dtsBaseData->RecordCount();
        g_rig->Settle();
        state.ResumeTiming();
    }
}

void BM_SecondSelection(benchmark::State &state)
{
    const TModuleClass *goods = g_rig->Module(QStringLiteral("frmGoods"));
    if (!goods || !GetModuleSelectForm(g_rig->Context(), goods->ModuleCode)) {
        state.SkipWithError("no goods selection form");
        return;
    }
    g_rig->Settle();
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = g_rig->Server().ExecutedCalls();
        state.ResumeTiming();
        QString key;
        SelectBaseDataKeyOnly(g_rig->Context(), goods->ModuleNo, key);
        state.PauseTiming();
        g_secondSelectionCalls = g_rig->Server().ExecutedCalls() - before;
        g_rig->Settle();
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_FirstSelection, warm_cache, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSelection, cold_cache, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondSelection)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- the floating list over many rows and over few --------------------------------------------

void BM_FloatingList(benchmark::State &state, const char *code)
{
    const TModuleClass *module = g_rig->Module(QString::fromLatin1(code));
    TfrmBaseData *list =
        module ? qobject_cast<TfrmBaseData *>(GetModuleSelectForm(g_rig->Context(), module->ModuleCode)) : nullptr;
    if (!list || !list->dtsBaseData->Active()) {
        state.SkipWithError("no selection form with rows");
        return;
    }
    (module->ModuleCode == u"frmGoods" ? g_goodsRows : g_customerRows) = list->dtsBaseData->RecordCount();
    TButtonEdit *edit = g_rig->ReferenceEdit(*module);
    for (auto _ : state) {
        TBaseSelectClass::PopupBaseDataToSelect(edit);
        state.PauseTiming();
        TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
        if (!popup || !popup->isVisible()) {
            state.SkipWithError("the floating list did not show");
            break;
        }
        popup->hide();
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_FloatingList, goods, "frmGoods")->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloatingList, customers, "frmCustomer")->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (const int exitCode = StartScreenBench(argc, argv, {{"--goods", &g_scale.goods}, {"--customers", &g_scale.customers}}, "basedatapicker_bench"))
        return exitCode;
    InstallPopupWindows();
    std::printf("SCALE goods=%lld customers=%lld (added to the demo)\n", g_scale.goods, g_scale.customers);
    int result = 0;
    {
        TModalDriver driver; // a message box never waits for a user
        TPickerRig rig;
        g_rig = &rig;
        if (!rig.Start()) {
            result = 1;
        } else {
            // The goods cache is loaded once before the first selection is measured.
            if (const TModuleClass *goods = rig.Module(QStringLiteral("frmGoods")))
                GetModuleSelectForm(rig.Context(), goods->ModuleCode);
            TRatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            auto &s = reporter.seconds;
            auto ratio = [&reporter](const char *name, const std::string &num, const std::string &den, double limit) {
                reporter.PrintRatio(name, num, den, limit, 3);
            };
            std::printf("ROWS goods=%d customers=%d\n", g_goodsRows, g_customerRows);
            std::printf("CALLS second_selection=%lld\n", static_cast<long long>(g_secondSelectionCalls));
            ratio("second_selection_vs_first", "BM_SecondSelection/iterations:5",
                  "BM_FirstSelection/cold_cache/iterations:3", 0.2);
            if (s.count("BM_SecondSelection/iterations:5") && s["BM_FirstSelection/warm_cache/iterations:3"] > 0)
                std::printf("INFO second_selection_vs_first_with_loaded_cache %.3f\n",
                            s["BM_SecondSelection/iterations:5"] / s["BM_FirstSelection/warm_cache/iterations:3"]);
            ratio("floating_list_goods_vs_customers", "BM_FloatingList/goods/iterations:20",
                  "BM_FloatingList/customers/iterations:20", 2);
            for (const TSeenMessage &m : driver.Messages)
                std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        }
        g_rig = nullptr;
    }
    UninstallPopupWindows();
    benchmark::Shutdown();
    return result;
}
