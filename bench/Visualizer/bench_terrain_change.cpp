// A smaller terrain with N devices, half of them left outside: finding and
// relocating them must cost the same per device as N grows.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Only the switch to the small size is timed. The loop body shrinks the terrain, so the large size
// and the starting positions are put back while the clock is paused; otherwise the second
// iteration would begin on an already shrunk terrain.
static void BM_TerrainDimensionChange(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SConfigGlobal *settings = scenario->configGlobal();
    settings->updateHierarchyBounds();
    const QString large = QStringLiteral("(2000, 2000)");
    const QString small = QStringLiteral("(1000, 1000)");
    settings->setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-DIMENSIONS"), large, 0));
    QList<SNode3D *> devices;
    for (int i = 0; i < n; ++i) {
        auto *device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
        devices.append(device);
    }
    for (auto _ : state) {
        state.PauseTiming();
        settings->setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-DIMENSIONS"), large, 0));
        // Positions depend on i alone, so every iteration starts from the same layout: device 200
        // goes to (200, 1400), device 1500 to (1500, 500). The pattern repeats after 2000 devices,
        // so with 10000 each spot holds five.
        for (int i = 0; i < n; ++i)
            devices.at(i)->setPosition(double(i % 2000), double((i * 7) % 2000), 0);
        state.ResumeTiming();
        settings->setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-DIMENSIONS"), small, 0));
        benchmark::DoNotOptimize(devices.first()->absolutePosition().x);
    }
    // Gives the Complexity() fit requested at registration its N.
    state.SetComplexityN(n);
    // The library may call this function several times per size, and scenarios left in the shared
    // application would pile up.
    app->removeScenario(scenario);
}
BENCHMARK(BM_TerrainDimensionChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
