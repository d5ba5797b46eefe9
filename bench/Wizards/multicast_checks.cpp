// The multicast editor's duplicate, overlap and whole-table checks over a
// shown group of 100 and 1,000 passing rows of 100 nodes, beside a loop over
// every ordered pair comparing two integers.

#include "MulticastBenchScenario.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

MulticastBenchScenario &multicastChecksScenario(int rows)
{
    static std::map<int, std::unique_ptr<MulticastBenchScenario>> built;
    std::unique_ptr<MulticastBenchScenario> &s = built[rows];
    if (!s) {
        s = std::make_unique<MulticastBenchScenario>(100);
        SMulticastGroupTable table;
        table.insert(QStringLiteral("225.000.000.001"), s->rows(rows));
        s->scenario->setMulticastGroupTable(table);
        s->editor->showEditor();
    }
    return *s;
}

void BM_MulticastChecks(benchmark::State &state)
{
    benchLibraryApplication();
    MulticastBenchScenario &s = multicastChecksScenario(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.editor->checkDuplicateEntries());
        benchmark::DoNotOptimize(s.editor->checkOverlappingEntries());
        benchmark::DoNotOptimize(s.editor->validateMemberships());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MulticastChecks)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// What every ordered pair costs at the least.
void BM_MulticastPairBaseline(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<long long> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = i * 10;
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                hits += i != j && values[i] == values[j];
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_MulticastPairBaseline)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
