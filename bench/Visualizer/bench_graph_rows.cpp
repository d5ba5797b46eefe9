// Live graph tables: sorting the rows by the X series, as every repaint of
// an aggregate graph does, on tables with many equal time stamps.
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <benchmark/benchmark.h>

#include <random>

static void BM_GraphSortRows(benchmark::State &state)
{
    const unsigned rows = unsigned(state.range(0));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> stamp(0, int(rows / 4));
    CGraphDataSet source;
    for (int s = 0; s < 5; ++s)
        source.addSeries(rows, QStringLiteral("series"), Qt::black);
    for (unsigned r = 0; r < rows; ++r) {
        source.setValue(r, 0, stamp(random));
        for (int s = 1; s < 5; ++s)
            source.setValue(r, s, r * s);
    }
    for (auto _ : state) {
        state.PauseTiming();
        CGraphDataSet data;
        for (int s = 0; s < 5; ++s)
            data.addSeries(rows, QStringLiteral("series"), Qt::black);
        data.copyValuesFrom(source);
        state.ResumeTiming();
        data.sortRows(0, true);
        benchmark::DoNotOptimize(data.value(0, 1));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GraphSortRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
