// Interactive addressing: N devices placed one at a time as the canvas
// places them (pool member, then a placeholder link to the default wireless
// subnet), then N - 1 links chaining them, each addressed and added with a
// membership refresh. The cost per element must stay flat as N grows.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_AddressingInteractive(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        QList<SNode3D *> devices;
        for (int i = 0; i < n; ++i) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            manager->attachToPointToPointSubnet(device);
            devices.append(device);
        }
        for (int i = 0; i + 1 < n; ++i) {
            auto *link = new SLink3D(devices.at(i), devices.at(i + 1), SComponentKind::NoLink);
            manager->assignLinkAddress(link);
            scenario->addLink(link);
        }
        benchmark::DoNotOptimize(scenario->links().size());
        state.PauseTiming();
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AddressingInteractive)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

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
