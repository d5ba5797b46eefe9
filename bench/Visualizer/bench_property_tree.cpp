// Rebuilding the left dock's scenario tree: every device with two
// interfaces and two queues on each, every expanded state stored. The
// states and interface items are looked up per device, so the rebuild
// grows with the device count.

#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Times buildPropertyTree on a scenario prepared once before the timed loop, so the set-up stays
// out of the figures. The benchmark adds the devices first, then join closes them into a ring, and
// the interfaces are collected after that, because the queues and expanded states are stored under
// the interface indexes found there. A link enters the scenario only once the address manager has
// accepted it.
static void join(S3DVisualizerScenario *scenario, SNode3D *a, SNode3D *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
    // A refused link has not been handed to the scenario yet, so it is deleted here.
    if (!scenario->subnetAddressManager()->assignLinkAddress(link)) {
        delete link;
        return;
    }
    scenario->addLink(link, false);
    link->setHierarchy(scenario->rootHierarchy());
}

static void BM_BuildPropertyTree(benchmark::State &state)
{
    const int count = int(state.range(0));
    SLeftScenarioPropertyWidget panel;
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    QList<SNode3D *> devices;
    for (int i = 0; i < count; ++i) {
        auto *device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
        devices.append(device);
    }
    // A ring: every device has two links, so two interfaces.
    for (int i = 0; i < count; ++i)
        join(scenario, devices.at(i), devices.at((i + 1) % count));
    // Runs after the ring is closed, since the interfaces come from the links.
    for (SNode3D *device : devices) {
        QList<SInterface *> interfaces;
        device->collectInterfaces(interfaces);
        for (SInterface *interface : interfaces) {
            device->queues() << new SQueue(0, interface->index(), 0, 10, 0)
                             << new SQueue(1, interface->index(), 1, 10, 0);
            scenario->setItemExpanded(device, interface->index(), true);
        }
        // Passing -1 where the inner loop passes an interface index stores one more state for the
        // device beside those of its interfaces.
        scenario->setItemExpanded(device, -1, true);
    }
    scenario->setNodesExpanded(true);
    // last() needs a non-empty list, which the registered sizes of 1,000 and 10,000 guarantee.
    scenario->setSelectionPath(devices.last()->name() + QStringLiteral("+Interface 1+Queue 1"));
    for (auto _ : state)
        scenario->buildPropertyTree();
    state.SetComplexityN(count);
    app->removeScenario(scenario);
}
BENCHMARK(BM_BuildPropertyTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is built, so the variable must be set
    // before; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
