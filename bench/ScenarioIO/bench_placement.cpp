// Placement and mobility generation of a loaded scenario: mixed placement
// kinds for N devices with their node position file, and group mobility for
// many groups (each group parsed once per run).

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/ParameterLookup.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    // As the loader makes them: room for every device, each record made once
    // in its place.
    BenchPlacementRun run;
    run.records.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        NodePlacementRecord &r = run.records.emplace_back();
        r.nodeId = i + 1;
        r.placementKind = kinds[i % kindCount];
        r.mobility.model = model;
        RANDOM_SeedFromTable(r.mobility.seed, 2, unsigned(r.nodeId), 0, 0);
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

// A scenario file that names a node position file holding every device's
// initial position, and a waypoint for each FILE-placed one, as the writer
// leaves it. The FILE-placed devices are every kindCount-th from fileSlot.
struct BenchPositionScenario
{
    QTemporaryDir dir;
    QByteArray configPath;

    BenchPositionScenario(int n, int kindCount, int fileSlot)
    {
        const QString positions = dir.filePath(QStringLiteral("bench.nodes"));
        QByteArray text;
        text.reserve(n * 40);
        for (int id = 1; id <= n; ++id) {
            const QByteArray x = QByteArray::number((id * 37) % 100000);
            const QByteArray y = QByteArray::number((id * 91) % 100000);
            text += QByteArray::number(id) + " 0 (" + x + ", " + y + ", 0) 0 0\n";
            if ((id - 1) % kindCount == fileSlot)
                text += QByteArray::number(id) + " 10S (" + y + ", " + x + ", 0)\n";
        }
        QFile file(positions);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        const QString config = dir.filePath(QStringLiteral("bench.config"));
        QFile scenario(config);
        if (scenario.open(QIODevice::WriteOnly))
            scenario.write("VERSION 5.1\nNODE-POSITION-FILE " + positions.toLocal8Bit() + "\n");
        configPath = config.toLocal8Bit();
    }
};

// The store as the loader reads it: the scenario file with its side files,
// the position file among them.
std::unique_ptr<NodeInput> benchReadScenario(const QByteArray &path)
{
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    IO_CacheConfigurationFile(store.get(), path.constData());
    for (int i = 0; i < store->lineCount; ++i)
        if (store->instanceIndexes[i] == -1)
            store->instanceIndexes[i] = 0;
    return store;
}

void BM_PlacementMixed(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int kinds[] = {PLACEMENT_RANDOM, PLACEMENT_UNIFORM, PLACEMENT_GRID, PLACEMENT_FILE, PLACEMENT_EXTERNAL};
    const BenchPositionScenario scenario(n, 5, 3);
    int placed = 0;
    int fromFile = 0;
    for (auto _ : state) {
        auto store = benchReadScenario(scenario.configPath);
        BenchPlacementRun run = benchPlacementRecords(n, kinds, 5, MOBILITY_NONE);
        TerrainData terrain = benchPlacementTerrain();
        RandomState generator = RANDOM_SeedTableEntry(2);
        SetNodePositions(n, run.records.data(), run.counts, &terrain, store.get(), generator, 0);
        benchmark::DoNotOptimize(run.records.data());
        state.PauseTiming();
        placed = 0;
        fromFile = 0;
        for (const NodePlacementRecord &r : run.records) {
            placed += r.mobility.current.sequenceNumber != -1 ? 1 : 0;
            fromFile += r.placementKind == PLACEMENT_FILE
                    && r.mobility.current.position.common.c1 == double((r.nodeId * 37) % 100000)
                ? 1
                : 0;
        }
        state.ResumeTiming();
    }
    // Every device placed, a fifth of them from the file; anything else means
    // the run measured something other than placement.
    state.counters["placed"] = placed;
    state.counters["fromFile"] = fromFile;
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
