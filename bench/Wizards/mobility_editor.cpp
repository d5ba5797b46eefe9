// The Mobility Waypoint Editor opened on 100 and 1,000 devices of 500
// waypoints each: ten times the devices in at most fifteen times the time,
// and the larger opening at most twice the building of its node list alone
// (the waypoints are copied when an owner is first shown).

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SWaypointWizard.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QListWidget>

namespace {

struct BenchMobileDevices
{
    S3DVisualizerScenario *scenario = nullptr;

    explicit BenchMobileDevices(int devices)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int d = 1; d <= devices; ++d) {
            auto *device = new SNode3D(d, scenario->rootHierarchy());
            scenario->addNode(device);
            for (int w = 0; w < 500; ++w) {
                auto *waypoint = new SWayPoint;
                waypoint->setHierarchy(device->hierarchy());
                device->addWaypoint(waypoint);
                waypoint->setTimeText(QString::number(w + 1));
            }
        }
    }
    ~BenchMobileDevices() { SVisualizerApp::instance()->removeScenario(scenario); }
};

void BM_MobilityEditorOpen(benchmark::State &state)
{
    benchLoaderApplication();
    BenchMobileDevices f(int(state.range(0)));
    SWaypointWizard::setRunner([](SWaypointWizard *) { return 0; });
    for (auto _ : state) {
        SWaypointWizard editor(nullptr, nullptr);
        benchmark::DoNotOptimize(editor.listWidget()->count());
    }
    SWaypointWizard::setRunner({});
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MobilityEditorOpen)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The node list alone: one item per device, by name.
void BM_MobilityNodeList(benchmark::State &state)
{
    benchLoaderApplication();
    BenchMobileDevices f(int(state.range(0)));
    for (auto _ : state) {
        QListWidget list;
        for (SAbstractComponent *device : f.scenario->componentsOfType(SComponentKind::Device))
            list.addItem(device->name());
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_MobilityNodeList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
