// Placement and mobility generation of a loaded scenario: mixed placement
// kinds for N devices, and group mobility for many groups (each group
// parsed once per run).

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/ParameterLookup.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<NodeInput> benchPlacementStore(const QStringList &lines)
{
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    for (const QString &line : lines) {
        const QByteArray bytes = line.toLatin1();
        if (IO_ParseParameterLine(bytes.constData(), store.get()))
            ++store->lineCount;
    }
    // As the loader leaves them: a line without an index counts as index 0.
    for (int i = 0; i < store->lineCount; ++i)
        if (store->instanceIndexes[i] == -1)
            store->instanceIndexes[i] = 0;
    return store;
}

struct BenchPlacementRun
{
    std::vector<NodePlacementRecord> records;
    std::int32_t counts[kPlacementKindCount] = {};
};

BenchPlacementRun benchPlacementRecords(int n, const int *kinds, int kindCount, int model)
{
    BenchPlacementRun run;
    run.records.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        NodePlacementRecord &r = run.records[size_t(i)];
        r.nodeId = i + 1;
        r.placementKind = kinds[i % kindCount];
        r.mobility = std::make_unique<MobilityData>();
        r.mobility->model = model;
        RANDOM_SeedFromTable(r.mobility->seed, 2, unsigned(r.nodeId), 0, 0);
        ++run.counts[r.placementKind];
    }
    return run;
}

TerrainData benchPlacementTerrain()
{
    TerrainData terrain;
    terrain.dimensions.common.c1 = 100000;
    terrain.dimensions.common.c2 = 100000;
    return terrain;
}

void BM_PlacementMixed(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int kinds[] = {PLACEMENT_RANDOM, PLACEMENT_UNIFORM, PLACEMENT_GRID, PLACEMENT_EXTERNAL};
    auto store = benchPlacementStore({});
    for (auto _ : state) {
        BenchPlacementRun run = benchPlacementRecords(n, kinds, 4, MOBILITY_NONE);
        TerrainData terrain = benchPlacementTerrain();
        RandomState generator = RANDOM_SeedTableEntry(2);
        SetNodePositions(n, run.records.data(), run.counts, &terrain, store.get(), generator, 0);
        benchmark::DoNotOptimize(run.records.data());
    }
}
BENCHMARK(BM_PlacementMixed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N nodes in N / 100 groups of 100, in a file of about 20 lines per node
// (the devices' own qualified parameters), placed as the loader places them:
// without a name index of its own around the run.
void BM_GroupMobility(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int groups = n / 100;
    QStringList lines{QStringLiteral("NUM-MOBILITY-GROUPS %1").arg(groups),
                      QStringLiteral("MOBILITY-GROUP-PAUSE 10S"), QStringLiteral("MOBILITY-GROUP-MIN-SPEED 1"),
                      QStringLiteral("MOBILITY-GROUP-MAX-SPEED 5"), QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE 0S"),
                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED 1"),
                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED 2")};
    for (int g = 0; g < groups; ++g) {
        lines << QStringLiteral("MOBILITY-GROUP[%1] { %2 thru %3 }").arg(g).arg(g * 100 + 1).arg(g * 100 + 100)
              << QStringLiteral("GROUP-AREA[%1] (0, 0, 0) (1000, 1000, 0)").arg(g)
              << QStringLiteral("GROUP-NODE-PLACEMENT[%1] RANDOM").arg(g);
    }
    static const char *const deviceNames[] = {"HOSTNAME", "NODE-PLACEMENT", "MOBILITY", "PHY-MODEL",
                                              "MAC-PROTOCOL", "ROUTING-PROTOCOL", "NETWORK-PROTOCOL",
                                              "ANTENNA-MODEL", "PHY-RX-MODEL", "PHY-TX-POWER",
                                              "IP-QUEUE-PRIORITY-QUEUE-SIZE", "IP-QUEUE-TYPE", "IP-QUEUE-SCHEDULER",
                                              "APP-LAYER-STATISTICS", "TCP-STATISTICS", "UDP-STATISTICS",
                                              "ROUTING-STATISTICS", "NETWORK-LAYER-STATISTICS",
                                              "MAC-LAYER-STATISTICS", "PHY-LAYER-STATISTICS"};
    for (const char *name : deviceNames)
        for (int id = 1; id <= n; ++id)
            lines << QStringLiteral("[%1] %2 value%1").arg(id).arg(QLatin1String(name));
    auto store = benchPlacementStore(lines);
    const int kinds[] = {PLACEMENT_GROUP};
    for (auto _ : state) {
        BenchPlacementRun run = benchPlacementRecords(n, kinds, 1, MOBILITY_GROUP);
        TerrainData terrain = benchPlacementTerrain();
        RandomState generator = RANDOM_SeedTableEntry(2);
        SetNodePositions(n, run.records.data(), run.counts, &terrain, store.get(), generator, 60000000000LL);
        benchmark::DoNotOptimize(run.records.data());
    }
}
BENCHMARK(BM_GroupMobility)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
