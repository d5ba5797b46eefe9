// Random-waypoint generation against the end time: 100 nodes with no pause
// on a 1500 m square at 1 to 10 m/s, up to an end time T and then 10 T. The
// destinations grow with the end time, so should the time.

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

// Each benchmark run parses the mobility parameters once into a store that its iterations share,
// then times SetNodePositions filling a fresh array of node records with waypoints up to the end
// time. Records, counts, terrain and generator are rebuilt inside the timed loop, so that small
// setup cost is part of the figure.
constexpr int kWaypointNodes = 100;

std::unique_ptr<NodeInput> waypointStore()
{
    const QStringList lines{QStringLiteral("MOBILITY-WP-PAUSE 0S"), QStringLiteral("MOBILITY-WP-MIN-SPEED 1"),
                            QStringLiteral("MOBILITY-WP-MAX-SPEED 10")};
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    for (const QString &line : lines) {
        const QByteArray bytes = line.toLatin1();
        // The caller advances lineCount, and only for a line the parser accepts, so the loop below
        // stays within the accepted lines.
        if (IO_ParseParameterLine(bytes.constData(), store.get()))
            ++store->lineCount;
    }
    for (int i = 0; i < store->lineCount; ++i)
        if (store->instanceIndexes[i] == -1)
            store->instanceIndexes[i] = 0;
    return store;
}

// T in seconds as the argument.
void BM_Waypoints(benchmark::State &state)
{
    // Seconds become nanoseconds: 36000 gives 36,000,000,000,000, which needs the 64-bit LL
    // factor.
    const std::int64_t endTime = state.range(0) * 1000000000LL;
    auto store = waypointStore();
    std::int64_t destinations = 0;
    for (auto _ : state) {
        std::vector<NodePlacementRecord> records(kWaypointNodes);
        std::int32_t counts[kPlacementKindCount] = {};
        for (int i = 0; i < kWaypointNodes; ++i) {
            NodePlacementRecord &r = records[size_t(i)];
            r.nodeId = i + 1;
            r.placementKind = PLACEMENT_RANDOM;
            r.mobility.model = MOBILITY_RANDOM_WAYPOINT;
            // The seed depends on the node id and constants alone, so each iteration starts a node
            // from the same seed.
            RANDOM_SeedFromTable(r.mobility.seed, 2, unsigned(r.nodeId), 0, 0);
        }
        counts[PLACEMENT_RANDOM] = kWaypointNodes;
        TerrainData terrain;
        terrain.dimensions.common.c1 = 1500;
        terrain.dimensions.common.c2 = 1500;
        RandomState generator = RANDOM_SeedTableEntry(2);
        SetNodePositions(kWaypointNodes, records.data(), counts, &terrain, store.get(), generator, endTime);
        // Reset per iteration, so the counter reports one pass and not the sum over passes.
        destinations = 0;
        for (const NodePlacementRecord &r : records)
            destinations += r.mobility.destinationCount;
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["destinations"] = double(destinations);
}
BENCHMARK(BM_Waypoints)->Arg(36000)->Arg(360000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
