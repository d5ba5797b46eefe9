// A whole load of generated scenarios with the project catalogue: subnets,
// links and switches, ten node-qualified keys per node, five
// interface-qualified keys per interface, network-qualified and
// scenario-wide lines and array elements. 10x the devices should cost at
// most 12x the time: the component pass must not scan the whole store per
// element.

#include "BenchBatchMain.h"
#include "ParameterScenario.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_LoadScenario(benchmark::State &state)
{
    const int devices = int(state.range(0));
    QTemporaryDir dir;
    const QString path = ParameterScenario::benchLoadScenario(dir, devices);
    SVisualizerApp *app = SVisualizerApp::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        state.ResumeTiming();
        bool loaded = false;
        try {
            loaded = SFileIOHandler::instance()->loadScenario(path, scenario);
        } catch (const SFileIOException &e) {
            e.handle();
        }
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    state.SetComplexityN(devices);
}
BENCHMARK(BM_LoadScenario)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, false);
}
