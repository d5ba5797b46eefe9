// refreshAndApply over 500 and 5,000 nodes of four interfaces with 100
// groups of 20 memberships.

#include "MulticastBenchScenario.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Times refreshAndApply on an editor whose scenario is built once per node count and reused by
// later calls. The group table is set before the first timed refresh.
MulticastBenchScenario &multicastRefreshScenario(int nodes)
{
    static std::map<int, std::unique_ptr<MulticastBenchScenario>> built;
    std::unique_ptr<MulticastBenchScenario> &s = built[nodes];
    if (!s) {
        s = std::make_unique<MulticastBenchScenario>(nodes);
        SMulticastGroupTable table;
        for (int g = 0; g < 100; ++g) {
            QList<SMulticastMembership> list = s->rows(20);
            // Seven shares no factor with 500 or 5,000, so the rows spread without early repeats:
            // 500 nodes get four memberships each, while with 5,000 the 2,000 rows fall on 2,000
            // different nodes.
            for (int k = 0; k < list.size(); ++k)
                list[k].nodeId = s->ids.at((g * 20 + k) * 7 % nodes);
            table.insert(QStringLiteral("225.000.%1.%2").arg(g / 10, 3, 10, QLatin1Char('0')).arg(g % 10, 3, 10, QLatin1Char('0')),
                         list);
        }
        s->scenario->setMulticastGroupTable(table);
    }
    return *s;
}

void BM_MulticastRefresh(benchmark::State &state)
{
    benchLibraryApplication();
    MulticastBenchScenario &s = multicastRefreshScenario(int(state.range(0)));
    for (auto _ : state)
        s.editor->refreshAndApply();
}
BENCHMARK(BM_MulticastRefresh)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
