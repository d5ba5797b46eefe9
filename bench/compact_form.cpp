// The compact form of the list dialog for 5,000 and 50,000 ids.

#include "Wizards/SRangeEditorDialog.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

static void BM_CompactForm(benchmark::State &state)
{
    // Every third id left out, so that runs and single ids alternate.
    QStringList ids;
    for (int id = 1; ids.size() < state.range(0); ++id)
        if (id % 3 != 0)
            ids << QString::number(id);
    const QString list = ids.join(QLatin1Char(' '));
    for (auto _ : state)
        benchmark::DoNotOptimize(SRangeEditorDialog::compactRangeList(list));
}
BENCHMARK(BM_CompactForm)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
