// AddressMap_Build over LINK lines and subnets, then IP-ADDRESS overrides;
// 1x and 10x the input.
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times AddressMap_Build on a generated configuration. Each subnet, link and address override is
// written as a text line and sent through the parser into one NodeInput, which is filled before
// the loop and shared by all iterations. Every iteration builds into an empty map and node list.
// The scale multiplies the three kinds of line alike, and log messages go to a sink that drops
// them.
void addLine(NodeInput *store, const QByteArray &line)
{
    // A line the parser refuses is not counted.
    if (IO_ParseParameterLine(line.constData(), store))
        ++store->lineCount;
}

std::unique_ptr<NodeInput> makeStore(int scale)
{
    ConfigLog::setSink([](const QString &, bool) {});
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    const int subnets = 1000 * scale;
    const int links = 20000 * scale;
    int node = 1;
    for (int s = 0; s < subnets; ++s) {
        // The index is spread over the octets: s = 300 gives N8-20.1.44.0.
        const QByteArray net = "N8-" + QByteArray::number(20 + s / 65536) + "." + QByteArray::number((s / 256) % 256)
                               + "." + QByteArray::number(s % 256) + ".0";
        addLine(store.get(), "SUBNET " + net + " { " + QByteArray::number(node) + " thru "
                                 + QByteArray::number(node + 49) + " }");
        // Each subnet gets its own 50 nodes. After the loop node is one past the highest number,
        // so node - 1 is the node count, 50,000 at scale 1.
        node += 50;
    }
    for (int l = 0; l < links; ++l) {
        const uint32_t base = 0x0A000000u + uint32_t(l) * 4u;
        const QByteArray net = "N2-" + QByteArray::number(base >> 24) + "." + QByteArray::number((base >> 16) & 255)
                               + "." + QByteArray::number((base >> 8) & 255) + "." + QByteArray::number(base & 255);
        addLine(store.get(), "LINK " + net + " { " + QByteArray::number(1 + (l * 7919) % (node - 1)) + ", "
                                 + QByteArray::number(1 + (l * 104729) % (node - 1)) + " }");
    }
    for (int o = 0; o < 10000 * scale; ++o) {
        const uint32_t a = 0xAC000000u + uint32_t(o);
        addLine(store.get(), "[" + QByteArray::number(1 + o % (node - 1)) + "] IP-ADDRESS[0] "
                                 + QByteArray::number(a >> 24) + "." + QByteArray::number((a >> 16) & 255) + "."
                                 + QByteArray::number((a >> 8) & 255) + "." + QByteArray::number(a & 255));
    }
    return store;
}

void BM_AddressMapBuild(benchmark::State &state)
{
    auto store = makeStore(int(state.range(0)));
    for (auto _ : state) {
        AddressMap map;
        AddressMapNodeList ids;
        AddressMap_Build(store.get(), &ids, &map);
        benchmark::DoNotOptimize(map.addresses.size());
    }
}
BENCHMARK(BM_AddressMapBuild)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
