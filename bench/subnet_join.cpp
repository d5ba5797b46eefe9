// A wired subnet (its network with room) joined by M devices one by one:
// each join addresses one link on the subnet's network.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_SubnetJoin(benchmark::State &state)
{
    const int m = int(state.range(0));
    for (auto _ : state) {
        // Every iteration gets its own scenario, so the subnet starts without links and the joins
        // never add to those of an earlier iteration. The set-up stays outside the timing.
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
        manager->assignPointAddress(subnet);
        scenario->addSubnet(subnet);
        subnet->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"), 0));
        subnet->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.0.0.0"), 0));
        QList<SNode3D *> devices;
        // The devices are in the scenario before the clock resumes, so the figure covers creating,
        // addressing and adding the links alone.
        for (int i = 0; i < m; ++i) {
            devices.append(new SNode3D(0, scenario->rootHierarchy()));
            scenario->addNode(devices.last());
        }
        state.ResumeTiming();
        for (SNode3D *device : std::as_const(devices)) {
            auto *link = new SLink3D(device, subnet, SComponentKind::NoLink);
            // The link is addressed before it is added, as one join after another fills the same
            // network.
            manager->assignLinkAddress(link);
            scenario->addLink(link, true);
        }
        benchmark::DoNotOptimize(subnet->subnetAddress()->links().size());
        state.PauseTiming();
        // Removed while the clock is paused, so tearing down m devices and links is not counted as
        // joining.
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    // With m as the size, joins of constant cost give a linear fit, while a scan of the existing
    // links at each join would tend towards quadratic.
    state.SetComplexityN(m);
}
BENCHMARK(BM_SubnetJoin)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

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
