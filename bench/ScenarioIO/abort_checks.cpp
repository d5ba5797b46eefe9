// What the cancellation checks cost a load: the 5,000-device scenario of
// load_parameters loaded with the checks (events processed at most every
// 50 ms, the cancel flag read once per parameter list) and without them. The
// loads with checks should take at most 1.05x the time of those without.

#include "BenchBatchMain.h"
#include "ParameterScenario.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// state.range(0): the devices; state.range(1): 1 with the checks, 0 without.
void BM_LoadWithAbortChecks(benchmark::State &state)
{
    const int devices = int(state.range(0));
    const bool checks = state.range(1) != 0;
    QTemporaryDir dir;
    const QString path = ParameterScenario::benchLoadScenario(dir, devices);
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileInputHandler::setAbortChecksEnabled(checks);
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
        state.PauseTiming();
        if (!loaded)
            state.SkipWithError("the generated scenario did not load");
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    SFileInputHandler::setAbortChecksEnabled(true);
}
// Without, then with: a warm catalogue and heap for both.
BENCHMARK(BM_LoadWithAbortChecks)
    ->ArgNames({"devices", "checks"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, false);
}
