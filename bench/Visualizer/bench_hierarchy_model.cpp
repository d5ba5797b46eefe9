// Filling a hierarchy from a platform whose one unit makes N devices on a
// grid: the cost per device must stay flat as N grows.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Times the making of a hierarchy from a named platform, together with adding it to its scenario.
// The platforms come from files that main writes into a temporary home before any benchmark runs.
// The benchmark sizes, the names built from them and the platforms in that file have to agree:
// size 500 asks for "Grid500", so a new size needs a platform of its own there.
static void BM_HierarchyModel(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString model = QStringLiteral("Grid%1").arg(n);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets a fresh scenario, so devices of earlier passes do not add to the cost;
        // making and removing it is not timed.
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        scenario->configGlobal()->setGridUnit(10);
        state.ResumeTiming();
        auto *h = new SHierarchy(-1, scenario, scenario->rootHierarchy(), nullptr, &model);
        scenario->addHierarchy(h);
        benchmark::DoNotOptimize(scenario->nodes().size());
        state.PauseTiming();
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
// Complexity fits a growth curve to the times of the two sizes, using the count given to
// SetComplexityN.
BENCHMARK(BM_HierarchyModel)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/gui/devices"));
    // The units in the platforms file below refer to the name Radio defined here, so rename it in
    // both.
    QFile models(home.path() + QStringLiteral("/gui/devices/default.device-models"));
    if (models.open(QIODevice::WriteOnly))
        models.write("ROUTER-MODEL[0] Radio\n#%TYPE[0] DEVICE\n");
    models.close();
    QFile platforms(home.path() + QStringLiteral("/gui/devices/default.platforms"));
    if (platforms.open(QIODevice::WriteOnly))
        platforms.write("<platforms>\n"
                        " <platform name=\"Grid500\"><unit name=\"Radio\" pop=\"500\" dist=\"GRID\"/></platform>\n"
                        " <platform name=\"Grid5000\"><unit name=\"Radio\" pop=\"5000\" dist=\"GRID\"/></platform>\n"
                        "</platforms>\n");
    // Closing writes out what is still buffered, so the files are complete before anything reads
    // them.
    platforms.close();
    qputenv("KELIO_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
