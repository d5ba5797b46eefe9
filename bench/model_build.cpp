// Adding N devices to a scenario without views: the free-id search must
// use the id index, so the cost per device stays flat as N grows.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QPointer>

#include <benchmark/benchmark.h>

static void BM_AddDevices(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int i = 0; i < n; ++i)
            scenario->addNode(new SNode3D(0, scenario->rootHierarchy()));
        benchmark::DoNotOptimize(scenario->nodes().size());
        state.PauseTiming();
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AddDevices)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// Closing a scenario of N devices the way its tab closes: the root
// hierarchy goes and takes every element along, then the scenario. The
// devices are joined to one subnet, so each loses a link on the way; a
// scenario that is going neither re-links nor renumbers anything, so each
// device must cost the same whatever N is.
static void BM_TearDown(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
        manager->assignPointAddress(subnet);
        scenario->addSubnet(subnet);
        for (int i = 0; i < n; ++i) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            auto *link = new SLink3D(device, subnet, SComponentKind::NoLink, true);
            manager->assignLinkAddress(link);
            scenario->addLink(link, true);
            link->setHierarchy(scenario->rootHierarchy());
        }
        QPointer<S3DVisualizerScenario> closing(scenario);
        state.ResumeTiming();
        delete scenario->rootHierarchy();
        state.PauseTiming();
        if (closing)
            state.SkipWithError("deleting the root hierarchy left the scenario open");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TearDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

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
