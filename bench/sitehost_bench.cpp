// The invoice screen's same-site rule on host names of many labels, as a hostile page may link
// to: the cost per label at 8,000 labels against the cost per label at 80 (a ratio near 1 is
// linear; the square of the labels would give 100), next to lowering the same host's letters,
// the least any reading of the name costs.
#include "bench/ratioreporter.h"
#include "checkinvoice/invoicepagefill.h"

#include <QString>
#include <QStringList>
#include <string>

namespace {

QString HostOf(int labels)
{
    QStringList parts;
    for (int i = 0; i < labels; ++i)
        parts << QStringLiteral("a%1").arg(i % 10);
    parts << QStringLiteral("chinatax") << QStringLiteral("gov") << QStringLiteral("cn");
    return parts.join(u'.');
}

void BM_SiteOfHost(benchmark::State &state)
{
    const QString host = HostOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SiteOfHost(host));
}

void BM_LowerHost(benchmark::State &state)
{
    const QString host = HostOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(host.toLower());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (int labels : {80, 8000}) {
        benchmark::RegisterBenchmark("BM_LowerHost", BM_LowerHost)->Arg(labels);
        benchmark::RegisterBenchmark("BM_SiteOfHost", BM_SiteOfHost)->Arg(labels);
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Per label: the time at 8,000 labels over 100 times the time at 80.
    const auto perLabel = [&](const char *name) {
        const auto small = reporter.seconds.find(std::string(name) + "/80");
        const auto large = reporter.seconds.find(std::string(name) + "/8000");
        return small == reporter.seconds.end() || large == reporter.seconds.end() || small->second <= 0
                   ? 0.0
                   : large->second / (100 * small->second);
    };
    std::printf("RATIO site_of_host_per_label_8000_vs_80 %.2f (limit 3.0)\n", perLabel("BM_SiteOfHost"));
    std::printf("RATIO lower_host_per_label_8000_vs_80 %.2f (baseline)\n", perLabel("BM_LowerHost"));
    return 0;
}
