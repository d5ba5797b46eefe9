// 100,000 topology look-ups (link between two devices, link leaving a
// device, direction of a device's link, subnet holding a device) on
// scenarios of 1,000 and 10,000 linked devices. A look-up must cost about
// the same whatever the size, and answer what a walk of the lists gives.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLookUps = 100000;

struct Network
{
    S3DVisualizerScenario *scenario = nullptr;
    QList<int> ids;

    explicit Network(int n)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        QList<SNode3D *> devices;
        for (int i = 0; i < n; ++i) {
            auto *device = new SNode3D(0, root);
            scenario->addNode(device);
            device->setDisplayPosition(i % 100, i / 100, 0);
            devices.append(device);
            ids.append(device->id());
        }
        // Pairs joined by a link; every tenth device on a wired subnet.
        SSubnet3D *subnet = nullptr;
        for (int i = 0; i < n; ++i) {
            if (i % 2 == 1) {
                auto *link = new SLink3D(devices.at(i - 1), devices.at(i), SComponentKind::NoLink, true);
                scenario->subnetAddressManager()->assignLinkAddress(link);
                scenario->addLink(link, false);
            }
            if (i % 100 == 0) {
                subnet = new SSubnet3D(SComponentKind::WiredSubnet, root);
                scenario->subnetAddressManager()->assignPointAddress(subnet);
                scenario->addSubnet(subnet);
            }
            if (i % 10 == 0)
                scenario->addLink(new SLink3D(devices.at(i), subnet, SComponentKind::SubnetLink));
        }
    }
    ~Network() { SVisualizerApp::instance()->removeScenario(scenario); }
};

// The walks of the lists the answers must equal.
SLink3D *walkBetween(const S3DVisualizerScenario *s, int a, int b)
{
    for (SLink3D *link : s->links())
        if ((link->sourceId() == a && link->destinationId() == b) || (link->sourceId() == b && link->destinationId() == a))
            return link;
    return nullptr;
}

SLink3D *walkFrom(const S3DVisualizerScenario *s, int id, int number)
{
    for (SLink3D *link : s->links())
        if (link->sourceId() == id && link->sourceEndNumber() == number)
            return link;
    return nullptr;
}

SSubnet3D *walkSubnet(const S3DVisualizerScenario *s, int id)
{
    for (SSubnet3D *subnet : s->subnets())
        if (subnet->hasMember(id))
            return subnet;
    return nullptr;
}

} // namespace

static void BM_TopologyLookUps(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto network = std::make_unique<Network>(n);
    S3DVisualizerScenario *s = network->scenario;
    QRandomGenerator random(7);
    QList<int> picks;
    for (int i = 0; i < kLookUps; ++i)
        picks.append(network->ids.at(int(random.bounded(n))));
    // Outside the timing: a sample of answers against the walks.
    for (int i = 0; i < 200; ++i) {
        const int id = picks.at(i);
        if (s->findLinkBetween(id, id + 1) != walkBetween(s, id, id + 1) || s->findLinkFromInterface(id, 0) != walkFrom(s, id, 0)
            || s->subnetContainingNode(id) != walkSubnet(s, id)) {
            state.SkipWithError("a look-up differs from the list walk");
            return;
        }
    }
    const int kind = int(state.range(1));
    for (auto _ : state) {
        for (int i = 0; i < kLookUps; ++i) {
            const int id = picks.at(i);
            switch (kind) {
            case 0: benchmark::DoNotOptimize(s->findLinkBetween(id, id + 1)); break;
            case 1: benchmark::DoNotOptimize(s->findLinkFromInterface(id, 0)); break;
            case 2: benchmark::DoNotOptimize(s->linkDirectionAt(id, 0)); break;
            default: benchmark::DoNotOptimize(s->subnetContainingNode(id)); break;
            }
        }
    }
    state.SetComplexityN(n);
}
// The second argument picks the look-up: link between, link from, link
// direction, subnet holding.
BENCHMARK(BM_TopologyLookUps)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
