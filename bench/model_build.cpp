// Adding N devices to a scenario without views: the free-id search must
// use the id index, so the cost per device stays flat as N grows.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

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

// Closing a scenario of N devices: the scenario drops its tables whole
// instead of taking each device out of them, so each device must cost the
// same whatever N is.
static void BM_TearDown(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int i = 0; i < n; ++i)
            scenario->addNode(new SNode3D(0, scenario->rootHierarchy()));
        state.ResumeTiming();
        app->removeScenario(scenario);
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
