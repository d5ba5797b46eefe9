// The indexed look-ups over a generated store: every node has its own line
// for 20 parameters, plus subnet-qualified and unqualified lines; each node
// reads all 20 through the indexed search. 5,000 and 50,000 nodes.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Fills a parameter store with generated lines, indexes it, and times one look-up for each pair of
// node and parameter. For 5,000 nodes the store is offered 20 * (1 + 100 + 5,000) = 102,020 lines,
// and a timed pass makes 100,000 look-ups. Filling and indexing happen before the timed loop. The
// index is cleared before each build because it is reached through a shared handler that outlives
// a single run, and it is built only once all lines are in.
std::unique_ptr<SFileInputHandler> makeLoader(int nodes)
{
    ConfigLog::setSink([](const QString &, bool) {});
    auto loader = std::make_unique<SFileInputHandler>(QStringLiteral("bench.config"));
    NodeInput *store = loader->nodeInput();
    for (int p = 0; p < 20; ++p) {
        const QByteArray name = "PARAMETER-" + QByteArray::number(p);
        QByteArray line = name + " default";
        if (IO_ParseParameterLine(line.constData(), store))
            ++store->lineCount;
        for (int s = 0; s < 100; ++s) {
            line = "[N8-10." + QByteArray::number(s / 250) + "." + QByteArray::number(s % 250) + ".0] " + name + " subnet";
            if (IO_ParseParameterLine(line.constData(), store))
                ++store->lineCount;
        }
        for (int n = 1; n <= nodes; ++n) {
            line = "[" + QByteArray::number(n) + "] " + name + " node" + QByteArray::number(n);
            if (IO_ParseParameterLine(line.constData(), store))
                ++store->lineCount;
        }
    }
    SFileIOHandler::instance()->clearParameterIndex();
    loader->groupLinesByName();
    loader->buildParameterIndex();
    return loader;
}

void BM_IndexedLookups(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    auto loader = makeLoader(nodes);
    const NodeInput *store = loader->nodeInput();
    char value[64];
    for (auto _ : state) {
        for (int n = 1; n <= nodes; ++n) {
            for (int p = 0; p < 20; ++p) {
                // The name is put together inside the timed loop, so the result includes this
                // small allocation as well as the search.
                const QByteArray name = "PARAMETER-" + QByteArray::number(p);
                bool found = false, qualified = false;
                int level = LevelNone;
                IO_FindIndexedParameterIpv4(uint32_t(n), 0x0A000001u + uint32_t(n), store, name.constData(), -1,
                                            false, &found, &qualified, value, &level, int(sizeof value));
                benchmark::DoNotOptimize(found);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * nodes * 20);
}
BENCHMARK(BM_IndexedLookups)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
