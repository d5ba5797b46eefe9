// The keyword model from the shipped catalogue and from one ten times its
// size: the build looks every keyword and value up in hashes, never in the
// model, so ten times the parameters cost about ten times the time.

#include "CatalogueVariables.h"

#include "CodeView/SCVSmartDB.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_SmartDB(benchmark::State &state)
{
    const CatalogueVariables variables(int(state.range(0)));
    for (auto _ : state) {
        SCVSmartDB db(variables.list());
        benchmark::DoNotOptimize(db.model());
    }
    state.counters["parameters"] = double(variables.list().size());
}

} // namespace

BENCHMARK(BM_SmartDB)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
